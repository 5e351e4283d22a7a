// The text state the host sets (font and size, colours, spacing, scaling,
// rise, rendering mode, alignment, highlight and underline), text drawn as
// text objects on a canvas (the exported calls draw on the selected page's,
// TPDFCanvases::Current()), and text measured with the font's metrics.
//
// Setters only build operator strings and mark them pending; the next text
// object writes what is pending, once, in front of "BT". Two text calls in a
// row with nothing pending share one text object: the second takes back the
// first one's "ET". Everything is written through the canvas's operator
// writer, in its number format; highlight boxes and underlines are shapes
// (content/Shapes.h) drawn with the canvas's pending colours swapped for the
// text's. Positions arrive in the caller's units and origin and go through
// the document's TUserSpace with the canvas's size.
//
// The text state is kept in step with the canvas it was last written on:
// drawn on another canvas, all of it is written there first (and the font
// entered in that canvas's resources), and again when text comes back; a
// "Q" on that canvas (TStateScope, LoadState) marks all of it pending. The
// text colour is the canvas's own pending text colour. When the page canvas
// is reset (a page or layer selected) the state goes back to its defaults, every text
// operator is written again before the next text (so that state left by
// earlier content of the page, such as an invisible rendering mode, never
// carries over), and the selected font is selected again on the new page
// at its size. The kerning flag stays as the host set it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/Canvas.h"
#include "document/Document.h"
#include "fonts/Font.h"

namespace kestrel {

// A named snapshot of the text state.
struct TPDFStyle {
  Bytes StyleName;
  TPDFFont* TextFont = nullptr;
  double TextSize = 12;
  Bytes TextColorOperator;
  int32_t TextAlign = 0;
  double HorizontalScaling = 100;
  double CharSpacing = 0;
  double WordSpacing = 0;
  double LineSpacing = 0;
  int32_t Highlight = 0;
  int32_t Underline = 0;
  Bytes HighlightColor;
  Bytes UnderlineColor;
  double UnderlineDashOn = 0;
  double UnderlineDashOff = 0;
  int32_t TextMode = 0;
  Bytes StrokeColor;
  double LineWidth = 1;
  Bytes Dash;
  double Rise = 0;
  double UnderlineWidth = 0.75;
  double UnderlineOffset = 0;
  bool ApplyKerning = false;
};

class TPDFText : public TDocumentState {
 public:
  explicit TPDFText(TPDFDocument& document);
  static TPDFText& Of(TPDFDocument& document) { return document.State<TPDFText>(); }

  // ---- font and size
  TPDFFont* Font() const { return font_; }
  double Size() const { return size_; }
  // The font text uses, at `size` points (a size not above 0 becomes 1);
  // the font operator, text colour and fill colour become pending. Called
  // by the font list when it selects a font.
  void SetFont(TPDFFont* font, double size);
  // False, and nothing changes, for a size that is not a number or is
  // above limits::kMaxTextSize.
  bool SetSize(double size);

  // ---- setters (lengths in caller units)
  void SetColor(double red, double green, double blue);
  void SetColorCMYK(double c, double m, double y, double k);
  bool SetColorSep(std::string_view colorName, double tint);
  bool SetShader(std::string_view shaderName);
  // 0 left, 1 centre, 2 right, 3 to 5 justified; any other value means 0.
  void SetAlign(int32_t align);
  int32_t Align() const { return align_; }
  // Rendering mode 0 to 7; any other value means 0.
  void SetMode(int32_t mode);
  // The setters below refuse (false) a value that is not a finite number.
  bool SetLineSpacing(double length);
  bool SetScaling(double percent);
  bool SetRise(double points);
  bool SetCharSpacing(double length);
  bool SetWordSpacing(double length);
  // 1 rectangle, 2 rounded rectangle; any other value means none.
  void SetHighlight(int32_t highlight);
  void SetHighlightColor(double red, double green, double blue);
  void SetHighlightColorCMYK(double c, double m, double y, double k);
  bool SetHighlightColorSep(std::string_view colorName, double tint);
  // 1 single, 2 double, 3 strike-through, 4 over-line; any other value
  // means none.
  void SetUnderline(int32_t underline);
  void SetUnderlineColor(double red, double green, double blue);
  void SetUnderlineColorCMYK(double c, double m, double y, double k);
  bool SetUnderlineColorSep(std::string_view colorName, double tint);
  // Dash and gap of underlines as multiples of the underline width.
  bool SetUnderlineDash(double on, double off);
  void ClearFormatting();
  void SetApplyKerning(bool apply);
  bool ApplyKerning() const { return applyKerning_; }
  // The settings as they stand, in points (line and character spacing) and
  // percent (scaling); 0 to 5 for the alignment.
  double LineSpacing() const { return lineSpacing_; }
  double CharSpacing() const { return charSpacing_; }
  double WordSpacing() const { return wordSpacing_; }
  double Scaling() const { return scaling_; }
  // The font text is drawn in, made (standard font 4) when the document
  // has none; nothing when none can be made.
  TPDFFont* FontForText() { return TextFont(); }

  // ---- drawing (caller units and origin); host text, encoded here. False
  // for coordinates that are not finite numbers once converted.
  bool DrawText(double left, double top, std::string_view text);
  bool DrawSpacedText(double left, double top, double spacing, std::string_view text);
  // False for an angle outside 0 to 360.
  bool DrawRotatedText(double left, double top, double angle, std::string_view text);
  // False for an orientation other than 0 and 1.
  bool DrawTextArc(double centerX, double centerY, double radius, double angle,
                   std::string_view text, int32_t orientation);
  bool DrawMultiLineText(double left, double top, std::string_view delimiter,
                         std::string_view text);
  // The same on any canvas, its box measured by the document's user space.
  bool DrawText(TPDFCanvas& canvas, double left, double top, std::string_view text);
  bool DrawSpacedText(TPDFCanvas& canvas, double left, double top, double spacing,
                      std::string_view text);
  bool DrawRotatedText(TPDFCanvas& canvas, double left, double top, double angle,
                       std::string_view text);
  bool DrawTextArc(TPDFCanvas& canvas, double centerX, double centerY, double radius,
                   double angle, std::string_view text, int32_t orientation);
  bool DrawMultiLineText(TPDFCanvas& canvas, double left, double top,
                         std::string_view delimiter, std::string_view text);
  // One line of host text with its baseline starting at (x, y) in the
  // canvas's points (for drawings that place text in a space of their own),
  // aligned as the text state says.
  bool DrawTextPt(TPDFCanvas& canvas, double x, double y, std::string_view text);
  bool AppendText(std::string_view text);
  bool AppendSpace(double relativeSpace);

  // ---- the multi-line writer, in points. Lines are encoded text; a box
  // width above 0 anchors right and centred lines in the box and lets
  // justified lines fill it (a line flagged as a paragraph end is not
  // justified for alignments 3 and 5).
  struct TLine {
    std::string Encoded;
    bool ParagraphEnd = false;
  };
  void WriteLines(double x, double y, double boxWidth, const std::vector<TLine>& lines);
  void WriteLines(TPDFCanvas& canvas, double x, double y, double boxWidth,
                  const std::vector<TLine>& lines);
  // Host text cut at `delimiter` into encoded lines: each piece encoded by
  // itself; for two-byte fonts the whole text is encoded and cut at the
  // delimiter widened to two-byte units.
  std::vector<TLine> SplitLines(std::string_view text, std::string_view delimiter);

  // ---- measuring, in points (the font for text is made when needed)
  // Width of encoded text with the present size, spacing and scaling.
  double EncodedWidth(std::string_view encoded);
  double TextWidth(std::string_view text);
  // (BBoxTop - BBoxBottom), Ascent, Descent, or one box edge (1 left, 2 top,
  // 3 right, 4 bottom; 0 for another) times the size / 1000.
  double TextHeight();
  double TextAscent();
  double TextDescent();
  double TextBound(int32_t edge);

  // ---- state kept and given back by callers that draw with their own
  // settings (markup text): the state as it stands, and the same given
  // back with every text operator and every canvas setting marked pending,
  // so that the next drawing writes them all again.
  TPDFStyle CurrentStyle();
  void RestoreStyle(const TPDFStyle& style);
  // The initial text state (font and size kept), all of it pending.
  void ResetTextState();
  // Word and character spacing in points.
  void SetSpacingPoints(double word, double character);
  // Underline width and offset in points.
  void SetUnderlineGeometry(double width, double offset);
  // One line of encoded text with its left end at x and its baseline at y
  // (points), left aligned, with its highlight and underline.
  void DrawEncodedPt(TPDFCanvas& canvas, double x, double y, const std::string& encoded);

  // ---- styles
  void SaveStyle(std::string_view name);
  bool ApplyStyle(std::string_view name);
  bool RemoveStyle(std::string_view name);

 private:
  struct Pending {
    Bytes Text;
    bool Pending = false;
  };

  // The canvas the host draws on, and the document's units and origin.
  TPDFCanvas& Canvas() const;
  TUserSpace& Space() const;
  // Takes up the selected page's layers first, so that a reset that comes
  // with it happens before a setting changes or anything is written.
  void Ready();
  // The font for text, made when none is selected.
  TPDFFont* TextFont();
  void ResetState();
  void MarkAllPending();
  void SetTextColorOperators(Bytes fill, Bytes stroke);
  void UpdateSpacing();

  // Writes the pending text state and opens (or continues) a text object.
  void WritePrelude(TPDFCanvas& canvas, bool spacingFirst);
  // One line of encoded text at (x, y) in points, with its highlight and
  // underline; `align` is the alignment to use.
  void DrawLinePt(TPDFCanvas& canvas, double x, double y, const std::string& encoded,
                  int32_t align);
  // The same inside "cm" rotations about (x, y) by `angle` degrees.
  void DrawRotatedPt(TPDFCanvas& canvas, double x, double y, double angle,
                     const std::string& encoded, int32_t align);
  // The text shown: a literal string and "Tj", or a "TJ" array with the
  // kerning amounts when kerning is applied.
  void WriteShow(TPDFCanvas& canvas, const std::string& encoded);
  void Highlight(TPDFCanvas& canvas, double x, double baseline, double width);
  void Underline(TPDFCanvas& canvas, double x, double baseline, double width);
  // Width without the spacing after the last character.
  double DrawnWidth(std::string_view encoded);
  double FontUnits(int32_t value);

  TPDFDocument& document_;
  TPDFCanvases& canvases_;
  TPDFFont* font_ = nullptr;
  double size_ = 12;
  int32_t align_ = 0;
  double lineSpacing_ = 0;
  int32_t underline_ = 0;
  int32_t highlight_ = 0;
  double wordSpacing_ = 0;
  double charSpacing_ = 0;
  double scaling_ = 100;
  double rise_ = 0;
  double endX_ = 0;
  double endY_ = 0;
  bool applyKerning_ = false;
  int32_t mode_ = 0;
  double underlineWidth_ = 0.75;
  double underlineOffset_ = 0;
  double underlineDashOn_ = 0;
  double underlineDashOff_ = 0;
  Pending fontOp_, scalingOp_, riseOp_, spacingOp_, modeOp_;
  Bytes highlightColor_;
  Bytes underlineColor_;
  std::vector<TPDFStyle> styles_;
  // The canvas the text state was last written on (0: none yet).
  uint64_t canvasSerial_ = 0;
};

}  // namespace kestrel
