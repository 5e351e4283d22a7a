// How fields look and behave: the default appearance string ("DA") with
// its font, size and colour, the widget's "MK", "BS" and "H", its flags,
// descriptions and actions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/TextConvert.h"
#include "fonts/FontList.h"
#include "forms/Form.h"
#include "pages/GraphicsResources.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {

// One operator of an appearance string with the operands before it (the
// operator is empty for operands left at the end).
struct TAppearanceOp {
  std::vector<Bytes> Operands;
  Bytes Op;
};

// Sorts a token by its first character. Callers pass only tokens of at least one character, so
// token[0] is always readable. Any token that starts in another way counts as an operator and
// closes the current group.
bool IsOperand(const Bytes& token) {
  const char c = token[0];
  return c == '/' || c == '(' || c == '<' || c == '[' || c == ']' || c == '-' || c == '+' ||
         c == '.' || (c >= '0' && c <= '9');
}

// Splits a "DA" string into groups, each ending at an operator. The list starts with one empty
// group, and each operator closes the current group and opens a new one, so the last group holds
// any trailing operands with an empty Op. Example: "/Helv 12 Tf 0 g" gives {/Helv 12, Tf}, {0, g}
// and an empty final group.
std::vector<TAppearanceOp> ParseAppearance(std::string_view da) {
  std::vector<TAppearanceOp> ops(1);
  std::size_t i = 0;
  while (i < da.size()) {
    const char c = da[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0') {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    // A literal string runs to its matching close bracket. Nested brackets raise the depth, and a
    // backslash skips the next character so an escaped bracket does not count.
    if (c == '(') {
      for (int depth = 1; end < da.size() && depth > 0; ++end) {
        if (da[end] == '\\') ++end;
        else if (da[end] == '(') ++depth;
        else if (da[end] == ')') --depth;
      }
    } else {
      while (end < da.size() && !std::strchr(" \t\r\n\f/[]()<>", da[end]) && da[end] != '\0') ++end;
    }
    // A backslash as the last character moves end past the string's size, so end is clamped before
    // the substring is taken.
    Bytes token(da.substr(i, std::min(end, da.size()) - i));
    i = end;
    if (IsOperand(token)) {
      ops.back().Operands.push_back(std::move(token));
    } else {
      ops.back().Op = std::move(token);
      ops.emplace_back();
    }
  }
  return ops;
}

// Joins all operands and operators with single spaces. The original whitespace is not kept, and an
// empty group adds nothing.
Bytes WriteAppearance(const std::vector<TAppearanceOp>& ops) {
  Bytes out;
  for (const TAppearanceOp& op : ops) {
    for (const Bytes& operand : op.Operands) out += (out.empty() ? "" : " ") + operand;
    if (!op.Op.empty()) out += (out.empty() ? "" : " ") + op.Op;
  }
  return out;
}

bool IsColorOp(const Bytes& op) {
  return op == "g" || op == "rg" || op == "k" || op == "sc" || op == "scn" || op == "cs";
}

// The last "Tf" with a font name and a size; nothing when there is none.
const TAppearanceOp* FontOp(const std::vector<TAppearanceOp>& ops) {
  for (auto it = ops.rbegin(); it != ops.rend(); ++it)
    if (it->Op == "Tf" && it->Operands.size() >= 2 && it->Operands[it->Operands.size() - 2][0] == '/')
      return &*it;
  return nullptr;
}

// A number as PDF writes it (sign, digits, one point); 0 for anything
// else. Read by hand: the host's locale plays no part.
double NumberOf(const Bytes& token) {
  std::size_t i = 0;
  double sign = 1;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) sign = token[i++] == '-' ? -1 : 1;
  double value = 0, scale = 0;
  bool digits = false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        scale /= 10;
        value += (c - '0') * scale;
      }
    } else {
      return 0;
    }
  }
  return digits && std::isfinite(value) ? sign * value : 0;
}

Bytes NameToken(std::string_view name) {
  Bytes out;
  AppendNameText(out, name);
  return out;
}

// Short names of the standard fonts in appearance strings, and their
// base fonts.
constexpr std::string_view kStandardShort[] = {"Cour", "CoBo", "CoBO", "CoOb", "Helv",
                                               "HeBo", "HeBO", "HeOb", "Time", "TiBo",
                                               "TiIt", "TiBI", "Symb", "ZaDb"};
// This array runs parallel to kStandardShort: index i pairs a short name with its base font, for
// 14 entries in each.
constexpr std::string_view kStandardBase[] = {
    "Courier",     "Courier-Bold",  "Courier-BoldOblique", "Courier-Oblique",
    "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold",    "Times-Italic",        "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

// Values from 0 to 4294967295 keep their 32-bit pattern, so a stored 4294967295 reads back as -1
// and 3.7 reads back as 3. Negative or larger values go through AsInteger, and a missing or
// non-numeric entry gives the fallback.
int32_t IntegerEntry(TPDFDictionary* dict, std::string_view key, int32_t fallback) {
  const TPDFObject* v = dict ? dict->GetValue(key, true) : nullptr;
  const TPDFNumeric* n = v ? v->AsNumeric() : nullptr;
  if (!n) return fallback;
  const double d = n->Value();
  if (d >= 0 && d <= 4294967295.0) return static_cast<int32_t>(static_cast<uint32_t>(d));
  return n->AsInteger();
}

}  // namespace

// ---------------------------------------------------------------- "DA"

Bytes TPDFForm::Appearance(const TPDFField& field) {
  // The entry is read through Inherited, not only from the field's own dictionary. A value that is
  // not a string gives an empty result.
  const TPDFObject* da = Inherited(field, "DA");
  return da && da->AsString() ? da->AsString()->Value() : Bytes();
}

void TPDFForm::SetAppearance(TPDFField& field, std::string_view da) {
  // Writes to the field's own dictionary. Nothing happens when the field has none.
  if (TPDFDictionary* dict = Dictionary(field)) dict->SetValueByName("DA", document_.Pool().NewString(da));
}

Bytes TPDFForm::FontName(const TPDFField& field) {
  const std::vector<TAppearanceOp> ops = ParseAppearance(Appearance(field));
  const TAppearanceOp* tf = FontOp(ops);
  TPDFDictionary* resources = Resources(false);
  TPDFDictionary* fonts = resources ? ResolvedDictionary(resources->GetValue("Font")) : nullptr;
  if (!tf || !fonts) return {};
  // The font operand is parsed as an object so the name's text can be used as the key into the
  // form's Font resources. The parsed object is released only after the lookup is done.
  TPDFObject* parsed = document_.Pool().Parse(tf->Operands[tf->Operands.size() - 2]);
  const TPDFName* name = parsed ? parsed->AsName() : nullptr;
  TPDFDictionary* font = name ? ResolvedDictionary(fonts->GetValue(name->Value())) : nullptr;
  if (parsed) parsed->Release();
  const TPDFObject* base = font ? font->GetValue("BaseFont", true) : nullptr;
  // Gives the BaseFont of the named font resource. It is empty when there is no Tf, no Font
  // resources, no such entry, or no BaseFont name.
  return base && base->AsName() ? base->AsName()->Value() : Bytes();
}

double TPDFForm::TextSize(const TPDFField& field) {
  const std::vector<TAppearanceOp> ops = ParseAppearance(Appearance(field));
  const TAppearanceOp* tf = FontOp(ops);
  // Gives 0 both when there is no Tf and when the size token cannot be read.
  return tf ? NumberOf(tf->Operands.back()) : 0;
}

bool TPDFForm::SetFont(TPDFField& field, std::string_view resourceName) {
  if (!Dictionary(field)) return false;
  const Bytes da = Appearance(field);
  std::vector<TAppearanceOp> ops = ParseAppearance(da);
  const Bytes name = NameToken(resourceName);
  // Casting away const is allowed here because ops is not const. Only the font operand changes, so
  // an existing size is kept.
  if (const TAppearanceOp* tf = FontOp(ops)) {
    TAppearanceOp& op = const_cast<TAppearanceOp&>(*tf);
    op.Operands[op.Operands.size() - 2] = name;
    SetAppearance(field, WriteAppearance(ops));
  } else if (WriteAppearance(ops).empty()) {
    SetAppearance(field, name + " 0 Tf 0 0 0 rg");
  } else {
    // Other content, for example "0 g", gets a Tf appended: "0 g /F1 0 Tf".
    SetAppearance(field, da + " " + name + " 0 Tf");
  }
  Refresh(field);
  return true;
}

bool TPDFForm::SetStandardFont(TPDFField& field, int32_t standardFont) {
  // Only indexes 0 to 13 are accepted, matching the 14 entries of the two parallel name arrays.
  if (standardFont < 0 || standardFont > 13 || !Dictionary(field) || !FormDictionary()) return false;
  const std::size_t i = static_cast<std::size_t>(standardFont);
  // The short name is entered in the form's fonts when it is not there, so
  // that the appearance string names a font the file has.
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* fonts = DictionaryEntry(pool, Resources(true), "Font");
  // An entry that already has this short name is reused as it is, without checking its base font.
  if (!fonts->GetValue(kStandardShort[i])) {
    TPDFDictionary* font = pool.NewDictionary();
    font->SetValueByName("Type", pool.SharedName("Font"));
    font->SetValueByName("Subtype", pool.SharedName("Type1"));
    font->SetValueByName("BaseFont", pool.SharedName(kStandardBase[i]));
    // WinAnsiEncoding is set for the first twelve fonts only, so "Symb" and "ZaDb" get no Encoding
    // entry.
    if (i < 12) font->SetValueByName("Encoding", pool.SharedName("WinAnsiEncoding"));
    TPDFIndRef* ref = document_.MakeReference(font);
    if (!ref) return false;
    fonts->SetValueByName(kStandardShort[i], ref);
  }
  return SetFont(field, kStandardShort[i]);
}

bool TPDFForm::SetTextSize(TPDFField& field, double size) {
  if (!Dictionary(field) || !std::isfinite(size) || !FormDictionary()) return false;
  // Makes sure the form has at least one font before a size is written.
  if (FormFontCount() == 0) AddFormFont(TPDFFontList::Of(document_).AddStandardFont(4));
  const Bytes number = FormatNumber(size, document_.Pool().Precision());
  const Bytes da = Appearance(field);
  std::vector<TAppearanceOp> ops = ParseAppearance(da);
  if (const TAppearanceOp* tf = FontOp(ops)) {
    const_cast<TAppearanceOp&>(*tf).Operands.back() = number;
    SetAppearance(field, WriteAppearance(ops));
  } else {
    TPDFDictionary* resources = Resources(false);
    TPDFDictionary* fonts = resources ? ResolvedDictionary(resources->GetValue("Font")) : nullptr;
    // Without a Tf, the size is paired with the first font in the form's resources, or with
    // "/Helv" when there are none. Example: DA "0 g", size 10 and first font F1 give "0 g /F1 10
    // Tf".
    const Bytes font =
        fonts && fonts->Count() > 0 ? NameToken(fonts->Entries().front().Key->Value()) : Bytes("/Helv");
    if (WriteAppearance(ops).empty())
      SetAppearance(field, font + " " + number + " Tf 0 0 0 rg");
    else
      SetAppearance(field, da + " " + font + " " + number + " Tf");
  }
  Refresh(field);
  return true;
}

double TPDFForm::Color(const TPDFField& field, int32_t component) {
  const std::vector<TAppearanceOp> ops = ParseAppearance(Appearance(field));
  // Only the last colour operator counts, searching from the end. "cs" is skipped because it names
  // a colour space and carries no components.
  for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
    if (!IsColorOp(it->Op) || it->Op == "cs") continue;
    std::vector<double> values;
    for (const Bytes& operand : it->Operands)
      if (operand[0] != '/') values.push_back(NumberOf(operand));
    // Components are numbered from 1. Example: "/Helv 0 Tf 1 0 0 rg" with component 1 gives 1, and
    // component 4 gives 0.
    return component >= 1 && component <= static_cast<int32_t>(values.size())
               ? values[static_cast<std::size_t>(component - 1)]
               : 0;
  }
  return 0;
}

namespace {

// The separation colour's resource entered in the form's "DR"
// "ColorSpace"; its name, or empty when the document has no such colour.
Bytes EnterSeparation(TPDFDocument& doc, TPDFDictionary* resources, std::string_view colorName) {
  // Gives empty when the document has no separation colour of that name or when there are no
  // resources. An existing ColorSpace entry under the same resource name is left unchanged.
  const TPDFResourceEntry* entry = TPDFGraphicsResources::Of(doc).FindSeparationColor(colorName);
  if (!entry || !resources) return {};
  TPDFDictionary* spaces = DictionaryEntry(doc.Pool(), resources, "ColorSpace");
  if (!spaces->GetValue(entry->ResourceName))
    spaces->SetValueByName(entry->ResourceName, doc.Pool().NewReference(entry->Number, entry->Generation));
  return entry->ResourceName;
}

}  // namespace

bool TPDFForm::SetColor(TPDFField& field, const std::vector<double>& components,
                        std::string_view separation) {
  if (!Dictionary(field) || !FormDictionary()) return false;
  // Every component is checked before anything is written, so a non-finite value leaves "DA"
  // unchanged.
  for (double v : components)
    if (!std::isfinite(v)) return false;
  const int precision = document_.Pool().Precision();
  Bytes color;
  for (double v : components) color += FormatNumber(v, precision) + " ";
  if (!separation.empty()) {
    const Bytes name = EnterSeparation(document_, Resources(true), separation);
    if (name.empty()) return false;
    color = NameToken(name) + " cs " + color + "scn";
  } else {
    // Four components give "k". Any other count gives "rg".
    color += components.size() == 4 ? "k" : "rg";
  }
  std::vector<TAppearanceOp> ops = ParseAppearance(Appearance(field));
  std::vector<TAppearanceOp> kept;
  // Every colour operator is dropped with its operands, including an earlier "cs", so the new
  // colour is the only one left.
  for (TAppearanceOp& op : ops)
    if (!IsColorOp(op.Op)) kept.push_back(std::move(op));
  Bytes da = WriteAppearance(kept);
  if (da.empty()) {
    TPDFDictionary* resources = Resources(false);
    TPDFDictionary* fonts = resources ? ResolvedDictionary(resources->GetValue("Font")) : nullptr;
    // When nothing but colour was left, the first form font at size 0 is put in front so the
    // string still has a Tf.
    if (fonts && fonts->Count() > 0) da = NameToken(fonts->Entries().front().Key->Value()) + " 0 Tf";
  }
  // Example: "/Helv 12 Tf 0 g" with {1, 0, 0} becomes "/Helv 12 Tf 1 0 0 rg".
  SetAppearance(field, da.empty() ? color : da + " " + color);
  Refresh(field);
  return true;
}

// ---------------------------------------------------------------- "MK", "BS", "H"

TPDFDictionary* TPDFForm::Look(TPDFField& field, bool make) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return nullptr;
  // Without make, gives the existing "MK" or null. With make, an "MK" dictionary is entered when
  // missing.
  if (!make) return ResolvedDictionary(dict->GetValue("MK"));
  return DictionaryEntry(document_.Pool(), dict, "MK");
}

bool TPDFForm::SetLookColor(TPDFField& field, bool background, const std::vector<double>& components,
                            std::string_view separation) {
  // Checks run before "MK" is created, so a failed call adds nothing to the field.
  for (double v : components)
    if (!std::isfinite(v)) return false;
  Bytes name;
  if (!separation.empty()) {
    if (!FormDictionary()) return false;
    name = EnterSeparation(document_, Resources(true), separation);
    if (name.empty()) return false;
  }
  TPDFDictionary* mk = Look(field, true);
  if (!mk) return false;
  TPDFStructure& pool = document_.Pool();
  mk->SetValueByName(background ? "BG" : "BC",
                     pool.NewNumberArray(components, static_cast<int>(components.size()) - 1));
  // The separation's resource name is stored under its own key next to "BG" or "BC".
  if (!name.empty())
    mk->SetValueByName(background ? "KestrelBGColorSpace" : "KestrelBCColorSpace", pool.NewName(name));
  Refresh(field);
  return true;
}

double TPDFForm::LookColor(TPDFField& field, bool background, int32_t component) {
  TPDFDictionary* mk = Look(field, false);
  TPDFArray* color = mk ? ResolvedArray(mk->GetValue(background ? "BG" : "BC")) : nullptr;
  // Components are numbered from 1. A missing array, an index out of range, or a non-numeric item
  // gives 0.
  if (!color || component < 1 || component > color->Count()) return 0;
  const TPDFObject* v = ResolvedObject(color->Item(component - 1));
  return v && v->AsNumeric() && std::isfinite(v->AsNumeric()->Value()) ? v->AsNumeric()->Value() : 0;
}

bool TPDFForm::SetBorderStyle(TPDFField& field, int32_t style, double width, double on, double off) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict || !std::isfinite(width) || !std::isfinite(on) || !std::isfinite(off)) return false;
  static constexpr std::string_view kStyles[] = {"S", "D", "B", "I", "U"};
  // A style out of range falls back to 0, which writes "S".
  if (style < 0 || style > 4) style = 0;
  TPDFStructure& pool = document_.Pool();
  TPDFPainter& painter = TPDFPainter::Of(document_);
  // A new dictionary replaces the whole "BS" on every call, so a dash array from an earlier style
  // is dropped. Lengths are converted to points by the painter.
  TPDFDictionary* bs = pool.NewDictionary();
  bs->SetValueByName("Type", pool.SharedName("Border"));
  bs->SetValueByName("W", pool.NewNumber(painter.LengthToPoints(width)));
  bs->SetValueByName("S", pool.SharedName(kStyles[style]));
  if (style == 1)
    bs->SetValueByName("D", pool.NewNumberArray(std::vector<double>{painter.LengthToPoints(on),
                                                                    painter.LengthToPoints(off)},
                                                1));
  dict->SetValueByName("BS", bs);
  Refresh(field);
  return true;
}

namespace {

TPDFDictionary* ReadableBorder(TPDFDictionary* dict) {
  TPDFDictionary* bs = dict ? ResolvedDictionary(dict->GetValue("BS")) : nullptr;
  if (!bs) return nullptr;
  const TPDFObject* type = bs->GetValue("Type", true);
  // A "BS" whose Type is anything other than "Border" is ignored, while a missing Type is
  // accepted.
  if (type && !(type->AsName() && type->AsName()->Value() == "Border")) return nullptr;
  return bs;
}

Bytes BorderName(TPDFDictionary* bs) {
  const TPDFObject* s = bs ? bs->GetValue("S", true) : nullptr;
  // A missing or non-name "S" reads as "S".
  return s && s->AsName() ? s->AsName()->Value() : Bytes("S");
}

}  // namespace

int32_t TPDFForm::BorderStyle(TPDFField& field) {
  const Bytes s = BorderName(ReadableBorder(Dictionary(field)));
  // Reverses the kStyles order used by SetBorderStyle. Unknown names give 0.
  return s == "D" ? 1 : s == "B" ? 2 : s == "I" ? 3 : s == "U" ? 4 : 0;
}

// Key 1 is the width. Keys 2 and 3 are the dash's on and off lengths, read only for style "D" with
// exactly two dash entries. Values are converted back from points.
double TPDFForm::BorderProperty(TPDFField& field, int32_t key) {
  TPDFDictionary* bs = ReadableBorder(Dictionary(field));
  if (!bs) return 0;
  TPDFPainter& painter = TPDFPainter::Of(document_);
  auto number = [&](TPDFObject* v) {
    v = ResolvedObject(v);
    return v && v->AsNumeric() && std::isfinite(v->AsNumeric()->Value())
               ? painter.LengthFromPoints(v->AsNumeric()->Value())
               : 0.0;
  };
  if (key == 1) return number(bs->GetValue("W"));
  if ((key == 2 || key == 3) && BorderName(bs) == "D") {
    TPDFArray* dash = ResolvedArray(bs->GetValue("D"));
    if (dash && dash->Count() == 2) return number(dash->Item(key - 2));
  }
  return 0;
}

bool TPDFForm::SetCaption(TPDFField& field, std::string_view caption) {
  TPDFDictionary* mk = Look(field, true);
  if (!mk) return false;
  mk->SetValueByName("CA", NewText(caption));
  return true;
}

Bytes TPDFForm::Caption(TPDFField& field) {
  TPDFDictionary* mk = Look(field, false);
  const TPDFObject* ca = mk ? mk->GetValue("CA", true) : nullptr;
  return ca && ca->AsString() ? PdfTextToHost(ca->AsString()->Value()) : Bytes();
}

bool TPDFForm::SetRotation(TPDFField& field, int32_t angle) {
  // Any multiple of 90 passes, including -90 and 450, and is stored as given.
  if (angle % 90 != 0) return false;
  TPDFDictionary* mk = Look(field, true);
  if (!mk) return false;
  mk->SetValueByName("R", document_.Pool().NewNumber(angle));
  Refresh(field);
  return true;
}

int32_t TPDFForm::Rotation(TPDFField& field) { return IntegerEntry(Look(field, false), "R", 0); }

bool TPDFForm::SetIcon(TPDFField& field, int32_t iconType, int32_t number, int32_t generation) {
  static constexpr std::string_view kKeys[] = {"I", "RI", "IX"};
  // iconType picks "I", "RI" or "IX". Object number 0 is rejected.
  if (iconType < 0 || iconType > 2 || !number) return false;
  TPDFDictionary* mk = Look(field, true);
  if (!mk) return false;
  mk->SetValueByName(kKeys[iconType], document_.Pool().NewReference(number, generation));
  return true;
}

bool TPDFForm::SetIconStyle(TPDFField& field, int32_t placement, int32_t horizontal,
                            int32_t vertical, int32_t scaleType, int32_t scaleWhen) {
  TPDFDictionary* mk = Look(field, true);
  if (!mk) return false;
  TPDFStructure& pool = document_.Pool();
  static constexpr std::string_view kWhen[] = {"A", "B", "S", "N"};
  // A placement outside 0 to 6 is stored as 0.
  mk->SetValueByName("TP", pool.NewNumber(placement < 0 || placement > 6 ? 0 : placement));
  TPDFDictionary* fit = pool.NewDictionary();
  fit->SetValueByName("SW", pool.SharedName(scaleWhen >= 0 && scaleWhen <= 3 ? kWhen[scaleWhen] : "A"));
  fit->SetValueByName("S", pool.SharedName(scaleType == 1 ? "P" : "A"));
  // Percentages are clamped to 0 to 100 and turned into fractions, so 25 gives 0.25 and 150 gives
  // 1.0.
  auto share = [](int32_t v) { return std::min(std::max(v, 0), 100) / 100.0; };
  fit->SetValueByName("A", pool.NewNumberArray(std::vector<double>{share(horizontal), share(vertical)}, 1));
  mk->SetValueByName("IF", fit);
  return true;
}

bool TPDFForm::SetHighlightMode(TPDFField& field, int32_t mode) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  static constexpr std::string_view kModes[] = {"N", "I", "O", "P"};
  // A mode outside 0 to 3 is stored as "N".
  dict->SetValueByName("H", document_.Pool().SharedName(mode >= 0 && mode <= 3 ? kModes[mode] : "N"));
  return true;
}

// ---------------------------------------------------------------- flags

int32_t TPDFForm::AnnotFlags(TPDFField& field) { return IntegerEntry(Dictionary(field), "F", 0); }

bool TPDFForm::SetAnnotFlags(TPDFField& field, int32_t flags) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  // The flags are stored as an unsigned value, so -1 becomes 4294967295. IntegerEntry reads that
  // back as -1.
  dict->SetValueByName("F", document_.Pool().NewNumber(static_cast<double>(static_cast<uint32_t>(flags))));
  Refresh(field);
  return true;
}

bool TPDFForm::Visible(TPDFField& field) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  // A field with no "F" entry counts as visible.
  if (!dict->GetValue("F")) return true;
  // 38 is 2 | 4 | 32, the three bits SetVisibility controls. Visible means neither 2 nor 32 is
  // set.
  const int32_t f = AnnotFlags(field) & 38;
  return f == 0 || f == 4;
}

bool TPDFForm::Printable(TPDFField& field) {
  const int32_t f = AnnotFlags(field) & 38;
  // Printable means bit 4 is set and bit 2 is not, with bit 32 either way.
  return f == 4 || f == 36;
}

bool TPDFForm::SetVisibility(TPDFField& field, bool visible, bool printable) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  // Bits other than 2, 4 and 32 are kept. Results: visible and printable give 4, visible only
  // gives 0, printable only gives 36, and neither gives 34.
  int32_t f = dict->GetValue("F") ? AnnotFlags(field) : 0;
  f &= ~(2 | 4 | 32);
  if (!visible && !printable) f |= 2;
  if (printable) f |= 4;
  if (!visible) f |= 32;
  dict->SetValueByName("F", document_.Pool().NewNumber(f));
  return true;
}

bool TPDFForm::SetReadOnly(TPDFField& field, bool readOnly) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  int32_t ff = IntegerEntry(dict, "Ff", 0);
  // Only bit 1 of "Ff" changes.
  ff = readOnly ? (ff | 1) : (ff & ~1);
  dict->SetValueByName("Ff", document_.Pool().NewNumber(static_cast<double>(static_cast<uint32_t>(ff))));
  return true;
}

namespace {

// The flag bits each type takes part in.
bool Allowed(int32_t type, int bit) {
  // Bit numbers count from 1, as in Bit. A type not listed allows no bits.
  switch (type) {
    case kFieldText:
      return bit == 13 || bit == 14 || bit == 21 || bit == 23 || bit == 24 || bit == 25 || bit == 28;
    case kFieldPushButton:
    case kFieldCheckBox:
    case kFieldRadioGroup:
      return bit == 16 || bit == 17 || bit == 26;
    case kFieldChoice:
      return bit == 18 || bit == 19 || bit == 20 || bit == 22 || bit == 23 || bit == 27;
    default:
      return false;
  }
}

// Example: Bit(13) is 1 << 12, which is 4096.
uint32_t Bit(int n) { return uint32_t{1} << (n - 1); }

}  // namespace

int32_t TPDFForm::TextFlag(TPDFField& field, int32_t kind) {
  static constexpr int kBits[] = {13, 14, 21, 23, 24, 25};
  // kind 1 to 6 maps to bits 13, 14, 21, 23, 24 and 25. The result is 1 only when the field's type
  // allows the bit and the bit is set.
  if (kind < 1 || kind > 6 || !Dictionary(field)) return 0;
  const int bit = kBits[kind - 1];
  return Allowed(Type(field), bit) && (static_cast<uint32_t>(Flags(field)) & Bit(bit)) ? 1 : 0;
}

bool TPDFForm::SetTextFlags(TPDFField& field, int32_t multiline, int32_t password,
                            int32_t fileSelect, int32_t doNotSpellCheck, int32_t doNotScroll) {
  if (!Dictionary(field) || Type(field) != kFieldText) return false;
  uint32_t ff = static_cast<uint32_t>(Flags(field));
  const std::pair<int32_t, int> settings[] = {
      {multiline, 13}, {password, 14}, {fileSelect, 21}, {doNotSpellCheck, 23}, {doNotScroll, 24}};
  // Only a value of exactly 1 sets a bit; any other value, such as 2, clears it.
  for (auto [value, bit] : settings) ff = value == 1 ? (ff | Bit(bit)) : (ff & ~Bit(bit));
  // Bit 25 is always cleared here, so SetComb must be called after this for the bit to stay set.
  ff &= ~Bit(25);
  return SetFlags(field, static_cast<int32_t>(ff));
}

bool TPDFForm::SetComb(TPDFField& field, bool comb) {
  if (!Dictionary(field)) return false;
  uint32_t ff = static_cast<uint32_t>(Flags(field));
  // Only bit 25 changes, and the field's type is not checked.
  ff = comb ? (ff | Bit(25)) : (ff & ~Bit(25));
  return SetFlags(field, static_cast<int32_t>(ff));
}

bool TPDFForm::SetAlignment(TPDFField& field, int32_t alignment) {
  TPDFDictionary* dict = Dictionary(field);
  // Only alignments 0 to 3 are stored in "Q".
  if (!dict || alignment < 0 || alignment > 3) return false;
  dict->SetValueByName("Q", document_.Pool().NewNumber(alignment));
  Refresh(field);
  return true;
}

// ---------------------------------------------------------------- descriptions and actions

Bytes TPDFForm::Description(TPDFField& field) {
  TPDFDictionary* dict = Dictionary(field);
  const TPDFObject* tu = dict ? dict->GetValue("TU", true) : nullptr;
  // Gives empty when "TU" is missing or not a string.
  return tu && tu->AsString() ? PdfTextToHost(tu->AsString()->Value()) : Bytes();
}

bool TPDFForm::SetDescription(TPDFField& field, std::string_view description) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  dict->SetValueByName("TU", NewText(description));
  return true;
}

TPDFDictionary* TPDFForm::Action(TPDFField& field, std::string_view trigger) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return nullptr;
  // Trigger "U" reads the field's "A" entry. Every other trigger is looked up in "AA".
  if (trigger == "U") return ResolvedDictionary(dict->GetValue("A"));
  TPDFDictionary* aa = ResolvedDictionary(dict->GetValue("AA"));
  return aa ? ResolvedDictionary(aa->GetValue(trigger)) : nullptr;
}

bool TPDFForm::SetAction(TPDFField& field, std::string_view trigger, TPDFDictionary* action) {
  TPDFDictionary* dict = Dictionary(field);
  // The action is handed over to this call: on failure it is released here, and on success it is
  // stored in the field.
  if (!dict || trigger.empty()) {
    if (action) action->Release();
    return false;
  }
  // "AA" is entered even when the trigger is "U", which stores into "A".
  TPDFDictionary* aa = DictionaryEntry(document_.Pool(), dict, "AA");
  if (trigger == "U")
    dict->SetValueByName("A", action);
  else
    aa->SetValueByName(trigger, action);
  return true;
}

}  // namespace kestrel
