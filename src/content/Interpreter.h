// Reading page content: one interpreter that keeps the graphics state and
// tells a device what the content does (paths painted, text shown, images
// and forms drawn, resources used). Devices are what reading is for: a
// list of used resources, text extraction, rendering; each overrides the
// callbacks it needs.
//
// The interpreter works from a TResolver, the page (or form) dictionary and
// its resources only, so that it serves loaded documents and files read in
// place alike. Hostile content meets the named limits of Limits.h: operand
// count, nesting of saved states and of forms; a form that draws itself is
// stopped at its first repeat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "content/ContentLexer.h"
#include "content/Resolver.h"
#include "content/TextFont.h"
#include "objects/Structure.h"

namespace kestrel {

// a b c d e f: x' = a x + c y + e, y' = b x + d y + f.
struct TMatrix {
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

  // This matrix applied first, then `then` (the PDF order "this x then").
  TMatrix Then(const TMatrix& then) const;
  void Apply(double x, double y, double& outX, double& outY) const {
    outX = A * x + C * y + E;
    outY = B * x + D * y + F;
  }
  bool operator==(const TMatrix&) const = default;
};

// A colour as set: the space's name (a device space, or the resource name
// given to "cs"/"CS") and the components; a pattern's resource name for
// pattern colours.
struct TContentColor {
  Bytes Space = "DeviceGray";
  std::vector<double> Components{0};
  Bytes Pattern;
};

struct TGraphicsState {
  TMatrix CTM;
  double LineWidth = 1;
  int LineCap = 0;
  int LineJoin = 0;
  double MiterLimit = 10;
  std::vector<double> Dash;
  double DashPhase = 0;
  Bytes RenderingIntent;
  double Flatness = 0;
  TContentColor Stroke, Fill;
  // Text state.
  Bytes FontName;  // the resource name given to Tf
  const TTextFont* Font = nullptr;
  double FontSize = 0;
  double CharSpacing = 0;       // Tc
  double WordSpacing = 0;       // Tw
  double HorizontalScale = 1;   // Tz / 100
  double Leading = 0;           // TL
  double Rise = 0;              // Ts
  int RenderMode = 0;           // Tr
};

enum class PathSegmentKind : uint8_t { MoveTo, LineTo, CurveTo, Close };

struct TPathSegment {
  PathSegmentKind Kind;
  // Points in user space at the time (the CTM applies): one for MoveTo and
  // LineTo, three for CurveTo ("v" and "y" written out in full).
  std::array<double, 6> Points{};
};

struct TPathPaint {
  bool Stroke = false;
  bool Fill = false;
  bool EvenOdd = false;   // the fill rule
  bool Clip = false;      // "W" or "W*" came before the painting operator
  bool ClipEvenOdd = false;
};

// One glyph of a shown string.
struct TShownGlyph {
  uint32_t Code = 0;
  std::size_t Offset = 0;  // where its code starts in the string
  std::size_t Length = 0;  // bytes of its code
  // Glyph origin and size on the page: the text rendering matrix (font
  // size, horizontal scale and rise, times the text matrix, times the CTM).
  TMatrix Rendering;
  // How far the pen moved in unscaled text space units (width times size
  // plus spacing, times the horizontal scale); vertical fonts move down.
  double Advance = 0;
};

// A string shown by Tj, ', " or an item of TJ; a string of more than
// limits::kMaxGlyphsPerShow glyphs comes in several calls, each with the
// glyphs of its part (their offsets still count in the whole string).
struct TShownText {
  Bytes FontName;                  // resource name of the current font
  const TTextFont* Font = nullptr;  // nullptr: the built-in fallback was used
  std::string_view String;         // the string's bytes (valid during the call)
  std::vector<TShownGlyph> Glyphs;
};

// The resource dictionary a name was looked up in, and who holds it: the
// object number of the page, page tree node or form XObject whose
// "Resources" it is (0 when that holder is a direct object).
struct TResourceScope {
  const TPDFDictionary* Resources = nullptr;
  int32_t Holder = 0;
};

// A resource the content used: the category ("Font", "XObject",
// "ColorSpace", "ExtGState", "Shading", "Pattern", "Properties"), its name,
// the value as written in the resource dictionary (a reference, usually)
// and the object it names.
struct TResourceRef {
  std::string_view Category;
  std::string_view Name;
  const TPDFObject* Written = nullptr;
  const TPDFObject* Object = nullptr;
  int32_t ObjectNumber = 0;  // 0 when the value is direct
};

class TContentDevice {
 public:
  virtual ~TContentDevice() = default;

  // A path ended by a painting operator (or "n"); with paint.Clip it also
  // clips.
  virtual void PathPainted(const std::vector<TPathSegment>&, const TPathPaint&,
                           const TGraphicsState&) {}
  virtual void TextShown(const TShownText&, const TGraphicsState&) {}
  // An image XObject drawn with "Do" (the unit square under the CTM).
  virtual void ImageDrawn(const TResourceRef&, const TPDFStream&, const TGraphicsState&) {}
  // An inline image ("BI" ... "EI"), with the resources the content is read
  // with (for a colour space it names).
  virtual void InlineImageDrawn(const TContentValue&, const TGraphicsState&,
                                const TResourceScope&) {}
  // A form XObject about to be drawn (the CTM already includes its
  // "Matrix"); false skips it. EndForm follows every BeginForm that
  // returned true.
  virtual bool BeginForm(const TResourceRef&, const TPDFStream&, const TGraphicsState&,
                         const std::array<double, 4>& /*bbox*/) {
    return true;
  }
  virtual void EndForm(const TResourceRef&) {}
  // "q" saved the graphics state; "Q" restored a saved one (a "Q" with
  // nothing saved, or one matching a "q" past the depth limit, is not
  // reported). Devices that keep state of their own (a clip) follow these.
  virtual void StateSaved() {}
  virtual void StateRestored() {}
  virtual void ShadingPainted(const TResourceRef&, const TGraphicsState&) {}
  // Colour space set with "cs"/"CS" (stroke true for "CS"); `space` is
  // nullptr for a device space or one the resources do not have.
  virtual void ColorSpaceSet(std::string_view, const TPDFObject* /*space*/, bool /*stroke*/) {}
  virtual void ExtGStateSet(const TResourceRef&, const TGraphicsState&) {}
  // Marked content: BMC/BDC (properties nullptr for BMC; a dictionary
  // operand, or a name resolved through "Properties": `resolved`), EMC,
  // MP/DP.
  virtual void BeginMarked(std::string_view /*tag*/, const TContentValue* /*properties*/,
                           const TPDFObject* /*resolved*/) {}
  virtual void EndMarked() {}
  virtual void MarkPoint(std::string_view /*tag*/, const TContentValue* /*properties*/,
                         const TPDFObject* /*resolved*/) {}
  // Every name found in a resource dictionary, whatever it was used for.
  virtual void ResourceUsed(const TResourceScope&, const TResourceRef&) {}
  // A name the resources lack (or whose object does not fit its use).
  virtual void ResourceMissing(const TResourceScope&, std::string_view /*category*/,
                               std::string_view /*name*/) {}
};

// What one run came across: counts for reports and tests.
struct TInterpretStats {
  std::size_t Operators = 0;
  std::size_t UnknownOperators = 0;
  std::size_t OperandErrors = 0;   // an operator without the operands it needs
  std::size_t UnbalancedRestores = 0;  // "Q" with nothing saved
  // A form repeating itself, nested too deeply, or past the run's budget.
  std::size_t FormsSkipped = 0;
  std::size_t UndecodableStreams = 0;
};

class TContentInterpreter {
 public:
  // `fonts` may be nullptr: strings are then read as one-byte codes
  // (two-byte codes for a "Type0" font), with the widths of a simple font's
  // "Widths" array where it has one, "DW" (or 1000) for Type0 fonts, and
  // half an em otherwise.
  TContentInterpreter(TResolver& resolver, TContentDevice& device, TFontSource* fonts = nullptr);
  ~TContentInterpreter();

  // Interprets a page: its "Contents" (one stream, or an array of streams
  // read as one with whitespace between) with its resources (inherited
  // through "Parent" when the page has none). The graphics state starts
  // fresh with the CTM `ctm`.
  void RunPage(const TPDFDictionary& page, const TMatrix& ctm = TMatrix());
  // Interprets content text with the resources given (nullptr: none).
  // `holder` is the object number reported for that dictionary.
  void Run(std::string_view content, const TPDFDictionary* resources, int32_t holder = 0,
           const TMatrix& ctm = TMatrix());

  // How many bytes of form content a run may go through in all, each form
  // counted every time it is drawn (limits::kMaxFormContentPerRun unless
  // set lower).
  void SetFormContentBudget(std::size_t bytes) { formBudget_ = bytes; }

  const TInterpretStats& Stats() const { return stats_; }
  const TGraphicsState& State() const { return gs_; }
  // Saved states at the moment (what "q" pushed and "Q" has not popped).
  std::size_t SavedStates() const { return stack_.size(); }
  const TMatrix& TextMatrix() const { return tm_; }
  const TMatrix& TextLineMatrix() const { return tlm_; }

  // The resources a page uses: its own "Resources", or the nearest
  // ancestor's through "Parent"; `holder` gets the object number of the
  // dictionary that has them. nullptr when none has any.
  static const TPDFDictionary* PageResources(TResolver& resolver, const TPDFDictionary& page,
                                             int32_t& holder);
  // A page's content text: its streams decoded and joined with a line feed
  // between. False when one of them could not be decoded completely (what
  // could is still there).
  static bool PageContent(TResolver& resolver, const TPDFDictionary& page, Bytes& out);

 private:
  class TFallbackFont;
  struct TSaved;

  void Execute(const TContentValue& op);
  void RunText(std::string_view content);
  // Operand `i` counted from the first of the last `count` operands.
  bool HaveNumbers(std::size_t count) const;
  double Num(std::size_t count, std::size_t i) const;
  const TContentValue* Operand(std::size_t count, std::size_t i) const;
  const TContentValue* LastName() const;

  bool FindResource(std::string_view category, std::string_view name, TResourceRef& ref,
                    TPDFObject*& object);
  void SetFont(std::string_view name, double size);
  void ShowText(const TContentValue& string);
  void ShowArray(const TContentValue& array);
  void DrawXObject(std::string_view name);
  void DrawForm(const TResourceRef& ref, const TPDFStream& form);
  void SetColorSpace(bool stroke);
  void SetColor(bool stroke, bool named);
  void PaintPath(const TPathPaint& paint);
  void Save();
  void Restore();
  void NextLine(double tx, double ty);
  const TTextFont* FontFromDictionary(const TPDFDictionary& dict, int32_t number);

  TResolver& resolver_;
  TContentDevice& device_;
  TFontSource* fonts_;
  TGraphicsState gs_;
  std::vector<TGraphicsState> stack_;
  int phantomSaves_ = 0;  // "q" past the depth limit, still to be matched
  TMatrix tm_, tlm_;
  std::vector<TContentValue> operands_;
  std::vector<TPathSegment> path_;
  double currentX_ = 0, currentY_ = 0;
  bool pendingClip_ = false, pendingClipEvenOdd_ = false;
  TResourceScope scope_;
  // Forms being drawn, by their stream object: a repeat is a loop.
  std::vector<const TPDFStream*> activeForms_;
  // Fallback fonts, one per font dictionary.
  std::map<const TPDFDictionary*, std::unique_ptr<TFallbackFont>> fallback_;
  TInterpretStats stats_;
  std::size_t formBudget_;
  std::size_t formBytesLeft_ = 0;
};

}  // namespace kestrel
