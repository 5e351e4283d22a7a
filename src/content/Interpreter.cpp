/*
 * Runs a content stream against a TContentDevice: the lexer's tokens are gathered as operands
 * until an operator arrives, and Execute looks the operator up and changes the graphics state,
 * text matrices or current path, or reports a drawing event to the device. Named resources are
 * looked up in the current resource scope through the resolver, and each lookup, found or missing,
 * is reported to the device. Form XObjects run recursively through RunText with their own stacks,
 * bounded by nesting depth and a per-run budget of decoded bytes. Fonts come from the optional
 * font source or a cached fallback font. Problems are counted in stats_ instead of stopping the
 * run.
 */
#include "content/Interpreter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "Limits.h"

namespace kestrel {

namespace {

// One entry per operator the interpreter recognises; every entry is reachable through the table in
// Operators().
enum class Op : uint8_t {
  // general graphics state
  w, J, j, M, d, ri, i, gs, q, Q, cm,
  // path construction and painting
  m, l, c, v, y, h, re, S, s, f, F, fstar, B, Bstar, b, bstar, n, W, Wstar,
  // colour
  CS, cs, SC, SCN, sc, scn, G, g, RG, rg, K, k,
  // text
  BT, ET, Tc, Tw, Tz, TL, Tf, Tr, Ts, Td, TD, Tm, Tstar, Tj, TJ, quote, dquote,
  // Type 3 glyphs, XObjects, shading, marked content, compatibility
  d0, d1, Do, sh, MP, DP, BMC, BDC, EMC, BX, EX,
};

// Built once on first call; the string_view keys point at literals, so they stay valid for the
// whole program.
const std::unordered_map<std::string_view, Op>& Operators() {
  static const std::unordered_map<std::string_view, Op> table = {
      {"w", Op::w},     {"J", Op::J},       {"j", Op::j},     {"M", Op::M},
      {"d", Op::d},     {"ri", Op::ri},     {"i", Op::i},     {"gs", Op::gs},
      {"q", Op::q},     {"Q", Op::Q},       {"cm", Op::cm},   {"m", Op::m},
      {"l", Op::l},     {"c", Op::c},       {"v", Op::v},     {"y", Op::y},
      {"h", Op::h},     {"re", Op::re},     {"S", Op::S},     {"s", Op::s},
      {"f", Op::f},     {"F", Op::F},       {"f*", Op::fstar}, {"B", Op::B},
      {"B*", Op::Bstar}, {"b", Op::b},      {"b*", Op::bstar}, {"n", Op::n},
      {"W", Op::W},     {"W*", Op::Wstar},  {"CS", Op::CS},   {"cs", Op::cs},
      {"SC", Op::SC},   {"SCN", Op::SCN},   {"sc", Op::sc},   {"scn", Op::scn},
      {"G", Op::G},     {"g", Op::g},       {"RG", Op::RG},   {"rg", Op::rg},
      {"K", Op::K},     {"k", Op::k},       {"BT", Op::BT},   {"ET", Op::ET},
      {"Tc", Op::Tc},   {"Tw", Op::Tw},     {"Tz", Op::Tz},   {"TL", Op::TL},
      {"Tf", Op::Tf},   {"Tr", Op::Tr},     {"Ts", Op::Ts},   {"Td", Op::Td},
      {"TD", Op::TD},   {"Tm", Op::Tm},     {"T*", Op::Tstar}, {"Tj", Op::Tj},
      {"TJ", Op::TJ},   {"'", Op::quote},   {"\"", Op::dquote}, {"d0", Op::d0},
      {"d1", Op::d1},   {"Do", Op::Do},     {"sh", Op::sh},   {"MP", Op::MP},
      {"DP", Op::DP},   {"BMC", Op::BMC},   {"BDC", Op::BDC}, {"EMC", Op::EMC},
      {"BX", Op::BX},   {"EX", Op::EX},
  };
  return table;
}

// Put in front of Then, it moves within the space of the matrix on the right: Translation(5,
// 0).Then(tm) shifts the origin 5 units along tm's x axis.
TMatrix Translation(double tx, double ty) {
  return TMatrix{1, 0, 0, 1, tx, ty};
}

// Numbers from a file can be anything; the state keeps finite ones.
double Finite(double v) {
  // NaN and infinities become 0, so a value such as 1e400, read as infinity, cannot spread into
  // matrices and widths.
  return std::isfinite(v) ? v : 0;
}

const TPDFDictionary* AsDictionary(const TPDFObject* obj) {
  return obj ? obj->AsDictionary() : nullptr;
}

// Spaces selected by name without a ColorSpace resource lookup.
bool IsDeviceSpace(std::string_view name) {
  return name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK" || name == "Pattern";
}

// Names an inline image may give its colour space without the resources.
bool IsInlineDeviceSpace(std::string_view name) {
  return IsDeviceSpace(name) || name == "G" || name == "RGB" || name == "CMYK" || name == "I" ||
         name == "Indexed";
}

// The colour a newly selected space starts with: black in each device space (gray 0, RGB 0 0 0,
// CMYK 0 0 0 1), nothing for Pattern since its colour is a pattern name, and a single 0 for any
// other space.
std::vector<double> InitialComponents(std::string_view space) {
  if (space == "DeviceRGB") return {0, 0, 0};
  if (space == "DeviceCMYK") return {0, 0, 0, 1};
  if (space == "Pattern") return {};
  return {0};
}

}  // namespace

// Matrices use the row-vector form [A B 0; C D 0; E F 1], so the product maps a point through this
// first and then t. Example: Translation(2, 0).Then(scale 3) gives A=3, D=3, E=6, which sends (1,
// 0) to (9, 0).
TMatrix TMatrix::Then(const TMatrix& t) const {
  return TMatrix{A * t.A + B * t.C,       A * t.B + B * t.D,       C * t.A + D * t.C,
                 C * t.B + D * t.D,       E * t.A + F * t.C + t.E, E * t.B + F * t.D + t.F};
}

// The font used without a font source, or when the source cannot read a
// font: one-byte codes (two-byte codes for a Type0 font), widths from
// "Widths" and "FirstChar" where the dictionary has them, "DW" (default
// 1000) for a Type0 font, and half an em for everything else.
class TContentInterpreter::TFallbackFont final : public TTextFont {
 public:
  // Used for kNoFont when no font is set: one-byte codes and half an em for every code.
  TFallbackFont() = default;
  TFallbackFont(TResolver& resolver, const TPDFDictionary& dict) {
    if (const TPDFName* base = AsName(resolver.Follow(dict.GetValue("BaseFont"))))
      name_ = base->Value();
    const TPDFName* subtype = AsName(resolver.Follow(dict.GetValue("Subtype")));
    // A Type0 font reads two-byte codes and gives every code the descendant's DW; its Widths are
    // never read.
    if (subtype && subtype->Value() == "Type0") {
      twoBytes_ = true;
      // 1 em until DW says otherwise.
      defaultWidth_ = 1;
      // DW sits in the descendant font.
      const TPDFObject* kids = resolver.Follow(dict.GetValue("DescendantFonts"));
      const TPDFArray* list = kids ? kids->AsArray() : nullptr;
      const TPDFDictionary* cid =
          list && list->Count() > 0 ? AsDictionary(resolver.Follow(list->Item(0))) : nullptr;
      if (cid) {
        const TPDFObject* dw = resolver.Follow(cid->GetValue("DW"));
        // Thousandths to em: a DW of 500 gives 0.5.
        if (dw && dw->AsNumeric()) defaultWidth_ = Finite(dw->AsNumeric()->Value()) / 1000;
      }
      return;
    }
    const TPDFObject* widths = resolver.Follow(dict.GetValue("Widths"));
    const TPDFObject* first = resolver.Follow(dict.GetValue("FirstChar"));
    if (const TPDFArray* list = widths ? widths->AsArray() : nullptr) {
      // Without FirstChar the first width belongs to code 0.
      firstChar_ = first && first->AsNumeric() ? first->AsNumeric()->AsInteger() : 0;
      // At most 256 widths are kept, since codes are one byte here.
      const int count = std::min(list->Count(), 256);
      for (int k = 0; k < count; ++k) {
        const TPDFObject* w = resolver.Follow(list->Item(k));
        // A non-numeric entry gives width 0. With FirstChar 32 and Widths [250 ...], code 32 gets
        // 0.25 em.
        widths_.push_back(w && w->AsNumeric() ? Finite(w->AsNumeric()->Value()) / 1000 : 0);
      }
    }
  }

  // Reads one code at pos and moves pos past it; false only when pos is at the end. A single byte
  // left over in a two-byte font is read as a one-byte code.
  bool NextCode(std::string_view bytes, std::size_t& pos, uint32_t& code,
                std::size_t& length) const override {
    if (pos >= bytes.size()) return false;
    length = twoBytes_ && pos + 1 < bytes.size() ? 2 : 1;
    code = static_cast<unsigned char>(bytes[pos]);
    // Big-endian: bytes 0x01 0x2A give code 0x012A.
    if (length == 2) code = code << 8 | static_cast<unsigned char>(bytes[pos + 1]);
    pos += length;
    return true;
  }
  // Width in ems. A code outside Widths gets the default: with FirstChar 32 and three widths, code
  // 35 gives index 3, out of range, so 0.5.
  double Width(uint32_t code) const override {
    if (twoBytes_) return defaultWidth_;
    // Done in 64 bits so a code below FirstChar gives a negative index instead of wrapping.
    const int64_t index = static_cast<int64_t>(code) - firstChar_;
    if (!widths_.empty() && index >= 0 && index < static_cast<int64_t>(widths_.size()))
      return widths_[static_cast<std::size_t>(index)];
    return defaultWidth_;
  }
  // This font has no Unicode mapping; every code gives an empty string.
  std::string Unicode(uint32_t) const override { return {}; }
  std::string_view Name() const override { return name_; }

 private:
  static const TPDFName* AsName(const TPDFObject* obj) { return obj ? obj->AsName() : nullptr; }

  bool twoBytes_ = false;
  // Half an em, or the DW value for a Type0 font.
  double defaultWidth_ = 0.5;
  int32_t firstChar_ = 0;
  // Widths already divided by 1000, indexed by code minus firstChar_.
  std::vector<double> widths_;
  Bytes name_;
};

// fonts may be null, in which case every font is a fallback font. The form budget given to each
// run comes from the limits.
TContentInterpreter::TContentInterpreter(TResolver& resolver, TContentDevice& device,
                                         TFontSource* fonts)
    : resolver_(resolver),
      device_(device),
      fonts_(fonts),
      formBudget_(limits::kMaxFormContentPerRun) {}

TContentInterpreter::~TContentInterpreter() = default;

// Walks from the page up the Parent chain and returns the first Resources dictionary it finds, so
// a page inherits resources from its ancestors. holder gets the object number of the node that
// owns them, or 0 for a direct node. The depth bound also ends a Parent cycle; when nothing is
// found the result is null and holder 0.
const TPDFDictionary* TContentInterpreter::PageResources(TResolver& resolver,
                                                         const TPDFDictionary& page,
                                                         int32_t& holder) {
  const TPDFDictionary* node = &page;
  for (int depth = 0; node && depth <= limits::kMaxPageTreeDepth; ++depth) {
    if (const TPDFDictionary* res = AsDictionary(resolver.Follow(node->GetValue("Resources")))) {
      holder = node->IsIndirect ? node->IndirectNumber : 0;
      return res;
    }
    node = AsDictionary(resolver.Follow(node->GetValue("Parent")));
  }
  holder = 0;
  return nullptr;
}

// Joins the decoded Contents stream, or each stream of a Contents array in order, into out. Items
// that are not streams are skipped, and a page without Contents gives empty content and true.
// Returns false if any stream decoded only partly or the joined data was cut at
// kMaxDecodedStreamSize.
bool TContentInterpreter::PageContent(TResolver& resolver, const TPDFDictionary& page,
                                      Bytes& out) {
  out.clear();
  const TPDFObject* contents = resolver.Follow(page.GetValue("Contents"));
  if (!contents) return true;
  bool whole = true;
  auto add = [&](const TPDFObject* item) {
    const TPDFStream* stream = item ? item->AsStream() : nullptr;
    if (!stream) return;
    Bytes data;
    if (!resolver.DecodedData(*stream, data)) whole = false;
    // The newline keeps the last token of one stream from joining the first token of the next.
    if (!out.empty()) out += '\n';
    // An array naming one large stream again and again is held to the
    // size of one decoded stream.
    const std::size_t room = limits::kMaxDecodedStreamSize - std::min(out.size(), limits::kMaxDecodedStreamSize);
    if (data.size() > room) whole = false;
    out.append(data, 0, std::min(data.size(), room));
  };
  if (const TPDFArray* list = contents->AsArray()) {
    for (TPDFObject* item : list->Items()) {
      // Once full, the remaining items are not decoded at all.
      if (out.size() >= limits::kMaxDecodedStreamSize) break;
      add(resolver.Follow(item));
    }
  } else {
    add(contents);
  }
  return whole;
}

void TContentInterpreter::RunPage(const TPDFDictionary& page, const TMatrix& ctm) {
  int32_t holder = 0;
  const TPDFDictionary* resources = PageResources(resolver_, page, holder);
  Bytes content;
  // Content that decoded only partly is still run.
  if (!PageContent(resolver_, page, content)) ++stats_.UndecodableStreams;
  Run(content, resources, holder, ctm);
}

// Resets every per-run field so one interpreter can run page after page, and refills the form
// budget. stats_ and the fallback font cache are kept across runs.
void TContentInterpreter::Run(std::string_view content, const TPDFDictionary* resources,
                              int32_t holder, const TMatrix& ctm) {
  gs_ = TGraphicsState();
  gs_.CTM = ctm;
  stack_.clear();
  phantomSaves_ = 0;
  tm_ = tlm_ = TMatrix();
  path_.clear();
  pendingClip_ = false;
  scope_ = TResourceScope{resources, holder};
  activeForms_.clear();
  formBytesLeft_ = formBudget_;
  RunText(content);
}

// Operands pile up until an operator arrives; Execute reads them from the end of operands_, and
// they are then cleared. Also called by DrawForm for a form's content.
void TContentInterpreter::RunText(std::string_view content) {
  TContentLexer lexer(content);
  TContentValue token;
  operands_.clear();
  while (lexer.Next(token)) {
    if (token.Kind == ContentKind::Operator) {
      Execute(token);
      operands_.clear();
    } else if (token.Kind == ContentKind::InlineImage) {
      ++stats_.Operators;
      // The CS key is tried first; if it is not a name, the ColorSpace key is tried. The lookup
      // only reports the resource to the device, and its result is not used here.
      if (const TContentValue* cs = token.Find("CS")) {
        if (!cs->IsName()) cs = token.Find("ColorSpace");
        if (cs && cs->IsName() && !IsInlineDeviceSpace(cs->Text)) {
          TResourceRef ref;
          TPDFObject* object = nullptr;
          FindResource("ColorSpace", cs->Text, ref, object);
        }
      } else if (const TContentValue* space = token.Find("ColorSpace")) {
        if (space->IsName() && !IsInlineDeviceSpace(space->Text)) {
          TResourceRef ref;
          TPDFObject* object = nullptr;
          FindResource("ColorSpace", space->Text, ref, object);
        }
      }
      // The device sees the image whether or not its colour space was found.
      device_.InlineImageDrawn(token, gs_, scope_);
      operands_.clear();
    } else {
      // Broken content may pile up operands: the waiting ones are dropped.
      if (operands_.size() >= limits::kMaxContentOperands) operands_.clear();
      operands_.push_back(std::move(token));
      // Resets the moved-from token so the lexer fills a fresh value.
      token = TContentValue();
    }
  }
}

// Only the last count operands are checked, since each operator takes its operands from the end:
// with operands 1 2 3 and count 2, only 2 and 3 are checked.
bool TContentInterpreter::HaveNumbers(std::size_t count) const {
  if (operands_.size() < count) return false;
  for (std::size_t k = operands_.size() - count; k < operands_.size(); ++k)
    if (!operands_[k].IsNumber()) return false;
  return true;
}

// index counts within the last count operands: with operands 1 2 3, Num(2, 0) is 2. There is no
// bounds check, so callers check HaveNumbers(count) first.
double TContentInterpreter::Num(std::size_t count, std::size_t index) const {
  return Finite(operands_[operands_.size() - count + index].Number);
}

// Null when there are fewer than count operands; index must be below count.
const TContentValue* TContentInterpreter::Operand(std::size_t count, std::size_t index) const {
  if (operands_.size() < count) return nullptr;
  return &operands_[operands_.size() - count + index];
}

const TContentValue* TContentInterpreter::LastName() const {
  if (operands_.empty() || !operands_.back().IsName()) return nullptr;
  return &operands_.back();
}

// Looks name up in the category subdictionary of the current scope's resources. A missing
// subdictionary, a missing entry or a null object is reported with ResourceMissing and gives
// false. On success ref holds both the entry as written, possibly an indirect reference, and the
// followed object; ObjectNumber is 0 for a direct entry.
bool TContentInterpreter::FindResource(std::string_view category, std::string_view name,
                                       TResourceRef& ref, TPDFObject*& object) {
  object = nullptr;
  const TPDFDictionary* group =
      scope_.Resources ? AsDictionary(resolver_.Follow(scope_.Resources->GetValue(category)))
                       : nullptr;
  TPDFObject* written = group ? group->GetValue(name) : nullptr;
  object = resolver_.Follow(written);
  if (!object || object->Is(ObjKind::Null)) {
    object = nullptr;
    device_.ResourceMissing(scope_, category, name);
    return false;
  }
  ref.Category = category;
  ref.Name = name;
  ref.Written = written;
  ref.Object = object;
  // written is non-null here, because following it gave an object.
  const TPDFIndRef* indirect = written->AsIndRef();
  ref.ObjectNumber = indirect ? indirect->Number : 0;
  device_.ResourceUsed(scope_, ref);
  return true;
}

// The font source is asked first. Otherwise one fallback font per dictionary address is built and
// kept in fallback_, so the pointer stored in gs_.Font stays valid for the interpreter's lifetime,
// and a Tf naming the same dictionary again reuses it.
const TTextFont* TContentInterpreter::FontFromDictionary(const TPDFDictionary& dict,
                                                         int32_t number) {
  if (fonts_)
    if (const TTextFont* font = fonts_->FontFor(dict, number)) return font;
  std::unique_ptr<TFallbackFont>& slot = fallback_[&dict];
  if (!slot) slot = std::make_unique<TFallbackFont>(resolver_, dict);
  return slot.get();
}

// The name and size are kept even when the resource is missing or is not a dictionary; Font then
// stays null and ShowText uses kNoFont.
void TContentInterpreter::SetFont(std::string_view name, double size) {
  gs_.FontName.assign(name);
  gs_.FontSize = Finite(size);
  gs_.Font = nullptr;
  TResourceRef ref;
  TPDFObject* object = nullptr;
  if (!FindResource("Font", name, ref, object)) return;
  if (const TPDFDictionary* dict = object->AsDictionary())
    gs_.Font = FontFromDictionary(*dict, ref.ObjectNumber);
}

// For each code, the glyph's rendering matrix is scale × Tm × CTM, and Tm then moves by the
// advance. Horizontally the advance is (w × Tfs + Tc + Tw) × Th: width 0.5, size 12, no spacing
// and Th 1 give 6, or 3 with Tz 50. Vertically Tm moves down by size plus spacing, and widths are
// not used.
void TContentInterpreter::ShowText(const TContentValue& string) {
  static const TFallbackFont kNoFont;
  const TTextFont* font = gs_.Font ? gs_.Font : &kNoFont;
  const bool vertical = font->Vertical();
  const std::string_view bytes = string.Text;
  TShownText shown;
  shown.FontName = gs_.FontName;
  shown.Font = gs_.Font;
  shown.String = bytes;
  std::size_t pos = 0;
  uint32_t code = 0;
  std::size_t length = 0;
  // Font size times horizontal scale on x, font size on y, and the rise shifts y.
  const TMatrix scale{gs_.FontSize * gs_.HorizontalScale, 0, 0, gs_.FontSize, 0, gs_.Rise};
  while (pos < bytes.size()) {
    const std::size_t at = pos;
    // Stops if the font reads no code or does not move forward, so a font returning a zero length
    // cannot loop forever.
    if (!font->NextCode(bytes, pos, code, length) || pos <= at) break;
    TShownGlyph glyph;
    glyph.Code = code;
    glyph.Offset = at;
    glyph.Length = pos - at;
    glyph.Rendering = scale.Then(tm_).Then(gs_.CTM);
    const double spacing =
        gs_.CharSpacing + (font->IsWordSpace(code, glyph.Length) ? gs_.WordSpacing : 0);
    const double width = Finite(font->Width(code));
    if (vertical) {
      glyph.Advance = -(gs_.FontSize + spacing);
      tm_ = Translation(0, glyph.Advance).Then(tm_);
    } else {
      glyph.Advance = (width * gs_.FontSize + spacing) * gs_.HorizontalScale;
      tm_ = Translation(glyph.Advance, 0).Then(tm_);
    }
    shown.Glyphs.push_back(glyph);
    // Glyphs are sent in chunks of at most kMaxGlyphsPerShow. The final call always happens, with
    // an empty list if the string was empty or the last chunk was just sent.
    if (shown.Glyphs.size() >= limits::kMaxGlyphsPerShow) {
      device_.TextShown(shown, gs_);
      shown.Glyphs.clear();
    }
  }
  device_.TextShown(shown, gs_);
}

// Strings are shown in turn; numbers move Tm back by thousandths of text space: -250 at size 10
// shifts +2.5, times Th when horizontal. Other items are ignored. Here vertical is false when no
// font is set, since gs_.Font is read directly.
void TContentInterpreter::ShowArray(const TContentValue& array) {
  const bool vertical = gs_.Font && gs_.Font->Vertical();
  for (const TContentValue& item : array.Items) {
    if (item.Kind == ContentKind::String) {
      ShowText(item);
    } else if (item.IsNumber()) {
      const double shift = -Finite(item.Number) / 1000 * gs_.FontSize;
      tm_ = vertical ? Translation(0, shift).Then(tm_)
                     : Translation(shift * gs_.HorizontalScale, 0).Then(tm_);
    }
  }
}

// Moves the line matrix within its own space and starts Tm at the new line; Td, TD, T*, ' and "
// all go through here.
void TContentInterpreter::NextLine(double tx, double ty) {
  tlm_ = Translation(tx, ty).Then(tlm_);
  tm_ = tlm_;
}

// Past the depth limit a q is counted instead of pushed, and the device is not told, so the
// matching Q can later pop nothing and q/Q stay paired.
void TContentInterpreter::Save() {
  if (stack_.size() >= static_cast<std::size_t>(limits::kMaxGraphicsStateDepth)) {
    ++phantomSaves_;
    return;
  }
  stack_.push_back(gs_);
  device_.StateSaved();
}

// Counted saves are undone first, since they are the most recent q's. A Q with nothing saved is
// counted and otherwise ignored.
void TContentInterpreter::Restore() {
  if (phantomSaves_ > 0) {
    --phantomSaves_;
  } else if (stack_.empty()) {
    ++stats_.UnbalancedRestores;
  } else {
    gs_ = std::move(stack_.back());
    stack_.pop_back();
    device_.StateRestored();
  }
}

// A clip set by W or W* applies to this painting operator only; the path and the clip flags are
// cleared afterwards. With n, the device gets a clip and no painting.
void TContentInterpreter::PaintPath(const TPathPaint& given) {
  TPathPaint paint = given;
  paint.Clip = pendingClip_;
  paint.ClipEvenOdd = pendingClipEvenOdd_;
  device_.PathPainted(path_, paint, gs_);
  path_.clear();
  pendingClip_ = pendingClipEvenOdd_ = false;
}

// The last name operand selects the space, and components are reset to its starting colour. Names
// other than device spaces are looked up under ColorSpace, and the device gets the resolved
// object, or null for device spaces and missing resources.
void TContentInterpreter::SetColorSpace(bool stroke) {
  const TContentValue* name = LastName();
  if (!name) {
    ++stats_.OperandErrors;
    return;
  }
  TContentColor& color = stroke ? gs_.Stroke : gs_.Fill;
  color.Space = name->Text;
  color.Pattern.clear();
  color.Components = InitialComponents(name->Text);
  const TPDFObject* space = nullptr;
  if (!IsDeviceSpace(name->Text)) {
    TResourceRef ref;
    TPDFObject* object = nullptr;
    if (FindResource("ColorSpace", name->Text, ref, object)) space = object;
  }
  device_.ColorSpaceSet(name->Text, space, stroke);
}

// Components are the run of numbers just before the end, or just before a trailing name for SCN
// and scn. Example: 0.2 0.4 /P1 scn gives Pattern P1 and components {0.2, 0.4}. The count is not
// checked against the space, and with no numbers the components are empty.
void TContentInterpreter::SetColor(bool stroke, bool named) {
  TContentColor& color = stroke ? gs_.Stroke : gs_.Fill;
  std::size_t end = operands_.size();
  color.Pattern.clear();
  if (named && !operands_.empty() && operands_.back().IsName()) {
    --end;
    color.Pattern = operands_.back().Text;
    TResourceRef ref;
    TPDFObject* object = nullptr;
    FindResource("Pattern", color.Pattern, ref, object);
  }
  std::size_t begin = end;
  while (begin > 0 && operands_[begin - 1].IsNumber()) --begin;
  color.Components.clear();
  for (std::size_t k = begin; k < end; ++k) color.Components.push_back(Finite(operands_[k].Number));
}

// Images go to the device and forms are run; a missing Subtype or any other subtype is ignored.
void TContentInterpreter::DrawXObject(std::string_view name) {
  TResourceRef ref;
  TPDFObject* object = nullptr;
  if (!FindResource("XObject", name, ref, object)) return;
  const TPDFStream* stream = object->AsStream();
  if (!stream || !stream->Dictionary()) return;
  const TPDFObject* subtype = resolver_.Follow(stream->Dictionary()->GetValue("Subtype"));
  const TPDFName* kind = subtype ? subtype->AsName() : nullptr;
  if (!kind) return;
  if (kind->Value() == "Image") {
    device_.ImageDrawn(ref, *stream, gs_);
  } else if (kind->Value() == "Form") {
    DrawForm(ref, *stream);
  }
}

// Skips the form when the budget is spent, nesting is too deep, or the same form is already
// running, which stops a form from drawing itself forever. A Matrix that is not 6 numbers gives
// the identity; a BBox that is not 4 numbers gives zeros.
void TContentInterpreter::DrawForm(const TResourceRef& ref, const TPDFStream& form) {
  if (formBytesLeft_ == 0 ||
      activeForms_.size() >= static_cast<std::size_t>(limits::kMaxFormDepth) ||
      std::find(activeForms_.begin(), activeForms_.end(), &form) != activeForms_.end()) {
    ++stats_.FormsSkipped;
    return;
  }
  const TPDFDictionary& dict = *form.Dictionary();
  // True only for an array of exactly count numbers; out may be partly filled on false, but
  // callers read it only on true.
  auto numbers = [&](std::string_view key, std::size_t count, std::vector<double>& out) {
    const TPDFObject* value = resolver_.Follow(dict.GetValue(key));
    const TPDFArray* array = value ? value->AsArray() : nullptr;
    if (!array || array->Count() != static_cast<int>(count)) return false;
    for (TPDFObject* item : array->Items()) {
      const TPDFObject* number = resolver_.Follow(item);
      if (!number || !number->AsNumeric()) return false;
      out.push_back(Finite(number->AsNumeric()->Value()));
    }
    return true;
  };
  std::vector<double> m, box;
  TMatrix matrix;
  if (numbers("Matrix", 6, m)) matrix = TMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
  std::array<double, 4> bbox{0, 0, 0, 0};
  if (numbers("BBox", 4, box)) bbox = {box[0], box[1], box[2], box[3]};

  const TGraphicsState outerState = gs_;
  // The form's matrix goes in front, mapping form space into the current user space.
  gs_.CTM = matrix.Then(gs_.CTM);
  // A form the device declines gets no EndForm, and the state goes back as it was.
  if (!device_.BeginForm(ref, form, gs_, bbox)) {
    gs_ = outerState;
    return;
  }
  Bytes content;
  if (!resolver_.DecodedData(form, content)) ++stats_.UndecodableStreams;
  // Content larger than the remaining budget is not run, and the budget drops to zero.
  if (content.size() > formBytesLeft_) {
    // The budget is spent: no later form is decoded either.
    formBytesLeft_ = 0;
    ++stats_.FormsSkipped;
    gs_ = outerState;
    device_.EndForm(ref);
    return;
  }
  // The budget covers all forms in one run: with 1000 bytes, forms of 600 and then 500 bytes run
  // the first and skip the second and every later one.
  formBytesLeft_ -= content.size();

  // The form runs with its own stacks: its "Q" cannot restore what the
  // page saved, and what it leaves saved is dropped behind it.
  const TResourceScope outerScope = scope_;
  // A form without its own Resources keeps the outer scope. The holder is the form's object
  // number, or the number from the resource entry when the stream is not marked indirect.
  if (const TPDFDictionary* own = AsDictionary(resolver_.Follow(dict.GetValue("Resources"))))
    scope_ = TResourceScope{own, form.IsIndirect ? form.IndirectNumber : ref.ObjectNumber};
  std::vector<TGraphicsState> outerStack;
  outerStack.swap(stack_);
  std::vector<TContentValue> outerOperands;
  outerOperands.swap(operands_);
  std::vector<TPathSegment> outerPath;
  outerPath.swap(path_);
  const int outerPhantoms = phantomSaves_;
  const TMatrix outerTm = tm_, outerTlm = tlm_;
  const bool outerClip = pendingClip_, outerClipEvenOdd = pendingClipEvenOdd_;
  phantomSaves_ = 0;
  pendingClip_ = pendingClipEvenOdd_ = false;

  // Pushed before running so a form that draws itself is found in the check above.
  activeForms_.push_back(&form);
  RunText(content);
  activeForms_.pop_back();

  scope_ = outerScope;
  stack_.swap(outerStack);
  operands_.swap(outerOperands);
  path_.swap(outerPath);
  phantomSaves_ = outerPhantoms;
  tm_ = outerTm;
  tlm_ = outerTlm;
  pendingClip_ = outerClip;
  pendingClipEvenOdd_ = outerClipEvenOdd;
  // Graphics state changes made inside the form do not leak out of it.
  gs_ = outerState;
  device_.EndForm(ref);
}

// Each token counts as an operator; unknown ones are counted and skipped, and the caller still
// clears their operands. A shortage or wrong type of operands increments OperandErrors and skips
// the operator.
void TContentInterpreter::Execute(const TContentValue& token) {
  ++stats_.Operators;
  const auto& table = Operators();
  const auto found = table.find(token.Text);
  if (found == table.end()) {
    ++stats_.UnknownOperators;
    return;
  }
  // Checks that the last `count` operands are numbers.
  auto need = [&](std::size_t count) {
    if (HaveNumbers(count)) return true;
    ++stats_.OperandErrors;
    return false;
  };
  // Appends a segment holding the given coordinates; the last pair becomes the current point,
  // which v reads.
  auto point = [&](PathSegmentKind kind, std::initializer_list<double> xy) {
    TPathSegment seg{kind, {}};
    std::copy(xy.begin(), xy.end(), seg.Points.begin());
    path_.push_back(seg);
    if (xy.size() >= 2) {
      currentX_ = *(xy.end() - 2);
      currentY_ = *(xy.end() - 1);
    }
  };
  switch (found->second) {
    case Op::w:
      if (need(1)) gs_.LineWidth = Num(1, 0);
      break;
    case Op::J:
      // Rounded to a whole number, as are the join, the rendering mode and LC and LJ in gs.
      if (need(1)) gs_.LineCap = RoundToInt32(Num(1, 0));
      break;
    case Op::j:
      if (need(1)) gs_.LineJoin = RoundToInt32(Num(1, 0));
      break;
    case Op::M:
      if (need(1)) gs_.MiterLimit = Num(1, 0);
      break;
    // Takes the dash array and then the phase; array entries that are not numbers are dropped.
    case Op::d: {
      const TContentValue* array = Operand(2, 0);
      if (!array || array->Kind != ContentKind::Array || !HaveNumbers(1)) {
        ++stats_.OperandErrors;
        break;
      }
      gs_.Dash.clear();
      for (const TContentValue& item : array->Items)
        if (item.IsNumber()) gs_.Dash.push_back(Finite(item.Number));
      gs_.DashPhase = Num(1, 0);
      break;
    }
    case Op::ri:
      if (const TContentValue* name = LastName()) gs_.RenderingIntent = name->Text;
      break;
    case Op::i:
      if (need(1)) gs_.Flatness = Num(1, 0);
      break;
    case Op::gs: {
      const TContentValue* name = LastName();
      if (!name) {
        ++stats_.OperandErrors;
        break;
      }
      TResourceRef ref;
      TPDFObject* object = nullptr;
      if (!FindResource("ExtGState", name->Text, ref, object)) break;
      if (const TPDFDictionary* dict = object->AsDictionary()) {
        auto number = [&](std::string_view key, double& into) {
          const TPDFObject* v = resolver_.Follow(dict->GetValue(key));
          if (v && v->AsNumeric()) into = Finite(v->AsNumeric()->Value());
        };
        number("LW", gs_.LineWidth);
        number("ML", gs_.MiterLimit);
        // Read as doubles and rounded, so absent entries keep the current values.
        double cap = gs_.LineCap, join = gs_.LineJoin;
        number("LC", cap);
        number("LJ", join);
        gs_.LineCap = RoundToInt32(cap);
        gs_.LineJoin = RoundToInt32(join);
        // "Font" [font size]: a font without a resource name.
        const TPDFObject* fontEntry = resolver_.Follow(dict->GetValue("Font"));
        const TPDFArray* font = fontEntry ? fontEntry->AsArray() : nullptr;
        // Sets the font straight from the dictionary; FontName is cleared since no resource name
        // exists.
        if (font && font->Count() == 2) {
          TPDFObject* fontRef = font->Item(0);
          const TPDFDictionary* fontDict = AsDictionary(resolver_.Follow(fontRef));
          const TPDFObject* size = resolver_.Follow(font->Item(1));
          if (fontDict && size && size->AsNumeric()) {
            const TPDFIndRef* indirect = fontRef->AsIndRef();
            gs_.Font = FontFromDictionary(*fontDict, indirect ? indirect->Number : 0);
            gs_.FontName.clear();
            gs_.FontSize = Finite(size->AsNumeric()->Value());
          }
        }
      }
      // The device is told whenever the resource was found, even if it is not a dictionary.
      device_.ExtGStateSet(ref, gs_);
      break;
    }
    case Op::q:
      Save();
      break;
    case Op::Q:
      Restore();
      break;
    case Op::cm:
      // The new matrix goes in front: CTM becomes M × CTM.
      if (need(6))
        gs_.CTM = TMatrix{Num(6, 0), Num(6, 1), Num(6, 2), Num(6, 3), Num(6, 4), Num(6, 5)}.Then(
            gs_.CTM);
      break;
    case Op::m:
      if (need(2)) point(PathSegmentKind::MoveTo, {Num(2, 0), Num(2, 1)});
      break;
    case Op::l:
      if (need(2)) point(PathSegmentKind::LineTo, {Num(2, 0), Num(2, 1)});
      break;
    case Op::c:
      if (need(6))
        point(PathSegmentKind::CurveTo,
              {Num(6, 0), Num(6, 1), Num(6, 2), Num(6, 3), Num(6, 4), Num(6, 5)});
      break;
    case Op::v:
      if (need(4))
        point(PathSegmentKind::CurveTo,
              {currentX_, currentY_, Num(4, 0), Num(4, 1), Num(4, 2), Num(4, 3)});
      break;
    case Op::y:
      if (need(4))
        point(PathSegmentKind::CurveTo,
              {Num(4, 0), Num(4, 1), Num(4, 2), Num(4, 3), Num(4, 2), Num(4, 3)});
      break;
    case Op::h:
      path_.push_back(TPathSegment{PathSegmentKind::Close, {}});
      break;
    case Op::re:
      if (need(4)) {
        const double x = Num(4, 0), yy = Num(4, 1), wd = Num(4, 2), ht = Num(4, 3);
        point(PathSegmentKind::MoveTo, {x, yy});
        point(PathSegmentKind::LineTo, {x + wd, yy});
        point(PathSegmentKind::LineTo, {x + wd, yy + ht});
        point(PathSegmentKind::LineTo, {x, yy + ht});
        path_.push_back(TPathSegment{PathSegmentKind::Close, {}});
        // After re the current point is the rectangle's start (x, y), not its last corner.
        currentX_ = x;
        currentY_ = yy;
      }
      break;
    case Op::S:
      PaintPath({.Stroke = true});
      break;
    case Op::s:
      path_.push_back(TPathSegment{PathSegmentKind::Close, {}});
      PaintPath({.Stroke = true});
      break;
    case Op::f:
    case Op::F:
      PaintPath({.Fill = true});
      break;
    case Op::fstar:
      PaintPath({.Fill = true, .EvenOdd = true});
      break;
    case Op::B:
      PaintPath({.Stroke = true, .Fill = true});
      break;
    case Op::Bstar:
      PaintPath({.Stroke = true, .Fill = true, .EvenOdd = true});
      break;
    case Op::b:
      path_.push_back(TPathSegment{PathSegmentKind::Close, {}});
      PaintPath({.Stroke = true, .Fill = true});
      break;
    case Op::bstar:
      path_.push_back(TPathSegment{PathSegmentKind::Close, {}});
      PaintPath({.Stroke = true, .Fill = true, .EvenOdd = true});
      break;
    case Op::n:
      PaintPath({});
      break;
    case Op::W:
      pendingClip_ = true;
      // W and W* only mark the clip; it takes effect at the next painting operator.
      pendingClipEvenOdd_ = false;
      break;
    case Op::Wstar:
      pendingClip_ = pendingClipEvenOdd_ = true;
      break;
    case Op::CS:
    case Op::cs:
      SetColorSpace(found->second == Op::CS);
      break;
    case Op::SC:
    case Op::sc:
      SetColor(found->second == Op::SC, false);
      break;
    case Op::SCN:
    case Op::scn:
      SetColor(found->second == Op::SCN, true);
      break;
    case Op::G:
    case Op::g:
      if (need(1)) {
        TContentColor& color = found->second == Op::G ? gs_.Stroke : gs_.Fill;
        // Replaces the whole colour, including its space and pattern.
        color = TContentColor{"DeviceGray", {Num(1, 0)}, {}};
      }
      break;
    case Op::RG:
    case Op::rg:
      if (need(3)) {
        TContentColor& color = found->second == Op::RG ? gs_.Stroke : gs_.Fill;
        color = TContentColor{"DeviceRGB", {Num(3, 0), Num(3, 1), Num(3, 2)}, {}};
      }
      break;
    case Op::K:
    case Op::k:
      if (need(4)) {
        TContentColor& color = found->second == Op::K ? gs_.Stroke : gs_.Fill;
        color = TContentColor{"DeviceCMYK", {Num(4, 0), Num(4, 1), Num(4, 2), Num(4, 3)}, {}};
      }
      break;
    case Op::BT:
      // BT resets both text matrices; ET does nothing, so they persist after it.
      tm_ = tlm_ = TMatrix();
      break;
    case Op::ET:
      break;
    case Op::Tc:
      if (need(1)) gs_.CharSpacing = Num(1, 0);
      break;
    case Op::Tw:
      if (need(1)) gs_.WordSpacing = Num(1, 0);
      break;
    case Op::Tz:
      // A percentage becomes a fraction: Tz 50 gives 0.5.
      if (need(1)) gs_.HorizontalScale = Num(1, 0) / 100;
      break;
    case Op::TL:
      if (need(1)) gs_.Leading = Num(1, 0);
      break;
    case Op::Tf: {
      const TContentValue* name = Operand(2, 0);
      if (!name || !name->IsName() || !HaveNumbers(1)) {
        ++stats_.OperandErrors;
        break;
      }
      SetFont(name->Text, Num(1, 0));
      break;
    }
    case Op::Tr:
      if (need(1)) gs_.RenderMode = RoundToInt32(Num(1, 0));
      break;
    case Op::Ts:
      if (need(1)) gs_.Rise = Num(1, 0);
      break;
    case Op::Td:
      if (need(2)) NextLine(Num(2, 0), Num(2, 1));
      break;
    case Op::TD:
      if (need(2)) {
        // TD also sets the leading to minus ty: 0 -14 TD gives leading 14.
        gs_.Leading = -Num(2, 1);
        NextLine(Num(2, 0), Num(2, 1));
      }
      break;
    case Op::Tm:
      if (need(6)) tm_ = tlm_ = TMatrix{Num(6, 0), Num(6, 1), Num(6, 2), Num(6, 3), Num(6, 4), Num(6, 5)};
      break;
    case Op::Tstar:
      // Moves down by the leading.
      NextLine(0, -gs_.Leading);
      break;
    case Op::Tj:
    case Op::quote:
    case Op::dquote: {
      if (operands_.empty() || operands_.back().Kind != ContentKind::String) {
        ++stats_.OperandErrors;
        break;
      }
      if (found->second == Op::dquote) {
        // For " the operands are word spacing, character spacing and the string, in that order.
        if (operands_.size() < 3 || !Operand(3, 0)->IsNumber() || !Operand(3, 1)->IsNumber()) {
          ++stats_.OperandErrors;
          break;
        }
        gs_.WordSpacing = Finite(Operand(3, 0)->Number);
        gs_.CharSpacing = Finite(Operand(3, 1)->Number);
      }
      // ' and " move to the next line before showing.
      if (found->second != Op::Tj) NextLine(0, -gs_.Leading);
      ShowText(operands_.back());
      break;
    }
    case Op::TJ:
      if (operands_.empty() || operands_.back().Kind != ContentKind::Array) {
        ++stats_.OperandErrors;
        break;
      }
      ShowArray(operands_.back());
      break;
    case Op::Do:
      if (const TContentValue* name = LastName()) {
        DrawXObject(name->Text);
      } else {
        ++stats_.OperandErrors;
      }
      break;
    case Op::sh:
      if (const TContentValue* name = LastName()) {
        TResourceRef ref;
        TPDFObject* object = nullptr;
        if (FindResource("Shading", name->Text, ref, object)) device_.ShadingPainted(ref, gs_);
      } else {
        ++stats_.OperandErrors;
      }
      break;
    case Op::MP:
    case Op::BMC:
      if (const TContentValue* tag = LastName()) {
        if (found->second == Op::MP) {
          device_.MarkPoint(tag->Text, nullptr, nullptr);
        } else {
          device_.BeginMarked(tag->Text, nullptr, nullptr);
        }
      } else {
        ++stats_.OperandErrors;
        // A BMC without a name still opens a section so a later EMC has one to close.
        if (found->second == Op::BMC) device_.BeginMarked({}, nullptr, nullptr);
      }
      break;
    case Op::DP:
    case Op::BDC: {
      const TContentValue* tag = Operand(2, 0);
      const TContentValue* properties = Operand(2, 1);
      if (!tag || !tag->IsName()) {
        ++stats_.OperandErrors;
        // Keeps BDC and EMC paired for the device.
        if (found->second == Op::BDC) device_.BeginMarked({}, nullptr, nullptr);
        break;
      }
      const TPDFObject* resolved = nullptr;
      // A name is looked up under Properties; an inline dictionary is passed as it is, with no
      // resolved object.
      if (properties->IsName()) {
        TResourceRef ref;
        TPDFObject* object = nullptr;
        if (FindResource("Properties", properties->Text, ref, object)) resolved = object;
      }
      if (found->second == Op::DP) {
        device_.MarkPoint(tag->Text, properties, resolved);
      } else {
        device_.BeginMarked(tag->Text, properties, resolved);
      }
      break;
    }
    case Op::EMC:
      device_.EndMarked();
      break;
    // Accepted without effect.
    case Op::d0:
    case Op::d1:
    case Op::BX:
    case Op::EX:
      break;
  }
}

}  // namespace kestrel
