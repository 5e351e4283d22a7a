/*
 * Implements TPDFFont, which stores only the number and generation of its font dictionary and
 * resolves them through the document on each access. Readers go from FontObject to FontDict, which
 * is the first descendant for loaded composite fonts, and then to Descriptor. Text encoding defers
 * to the metrics, except for loaded composite CID fonts, which map host bytes through a table that
 * SetUnicodeCodes builds from ToUnicode pairs. The setters change the dictionary when it can be
 * found and still succeed when it cannot; SetCharWidth updates the metrics first.
 */
#include "fonts/Font.h"

#include <unordered_map>

#include "document/TextConvert.h"

namespace kestrel {

namespace {

// Indexed by SetEncoding's values 0 to 4; value 5 removes the entry instead.
constexpr std::string_view kEncodingNames[] = {"StandardEncoding", "MacRomanEncoding",
                                               "WinAnsiEncoding", "PDFDocEncoding",
                                               "MacExpertEncoding"};

}  // namespace

TPDFFont::TPDFFont(TPDFDocument& document, TFontKind kind) : Kind(kind), document_(&document) {
  // -1 in a byte's slot means the byte has no source code, and EncodeText drops it.
  codeOfByte_.fill(-1);
}

bool TPDFFont::SetDictionary(TPDFDictionary* dict) {
  // On failure the dictionary is released here, so callers never free it after a false return.
  const TPDFIndObj* entry = document_->AddIndirect(dict);
  if (!entry) {
    if (dict) dict->Release();
    return false;
  }
  FontNumber = entry->Number;
  FontGeneration = entry->Generation;
  return true;
}

TPDFDictionary* TPDFFont::FontObject() const {
  // A number of 0 or below means no dictionary has been set yet.
  if (FontNumber <= 0) return nullptr;
  TPDFObject* obj = document_->ResolveIndirect(FontNumber, FontGeneration);
  // A resolved object that is not a dictionary also gives nothing.
  return obj ? obj->AsDictionary() : nullptr;
}

TPDFDictionary* TPDFFont::FontDict() const {
  TPDFDictionary* font = FontObject();
  // Non-composite fonts read and write the top-level dictionary itself.
  if (!font || !UsesDescendant) return font;
  TPDFObject* list = font->GetValue("DescendantFonts", true);
  const TPDFArray* descendants = list ? list->AsArray() : nullptr;
  // A missing or empty DescendantFonts gives nothing, with no fallback to the Type0 dictionary.
  if (!descendants || descendants->Count() == 0) return nullptr;
  return ResolvedDictionary(descendants->Item(0));
}

TPDFDictionary* TPDFFont::Descriptor() const {
  TPDFDictionary* dict = FontDict();
  return dict ? ResolvedDictionary(dict->GetValue("FontDescriptor")) : nullptr;
}

std::string TPDFFont::EncodeText(std::string_view text) const {
  if (Kind != TFontKind::CompositeCIDType0 && Kind != TFontKind::CompositeCIDType2)
    return Metrics.EncodeText(text);
  std::string out;
  // Without ToUnicode pairs each host byte b becomes the bytes 0, b; for example "A" (0x41)
  // becomes 0x00 0x41.
  if (!hasUnicodeCodes_) {
    out.reserve(text.size() * 2);
    for (const char c : text) {
      out += '\0';
      out += c;
    }
    return out;
  }
  // Each mapped byte appends its whole source code, whatever its length; unmapped bytes are
  // dropped.
  for (const char c : text) {
    const int32_t index = codeOfByte_[static_cast<unsigned char>(c)];
    if (index >= 0) out += sourceCodes_[static_cast<std::size_t>(index)];
  }
  return out;
}

void TPDFFont::SetUnicodeCodes(const std::vector<std::pair<Bytes, Bytes>>& pairs) {
  // Everything is reset, so a second call replaces the mapping; an empty list returns EncodeText
  // to the two-byte path.
  hasUnicodeCodes_ = !pairs.empty();
  codeOfByte_.fill(-1);
  sourceCodes_.clear();
  // Host text is Windows-1252: each byte stands for its Unicode character,
  // which the map names as one UTF-16 unit.
  std::unordered_map<char16_t, uint8_t> byteOf;
  // emplace keeps the first byte for a Unicode value that several bytes share.
  for (int b = 0; b < 256; ++b) byteOf.emplace(Win1252ToUnicode(static_cast<unsigned char>(b)),
                                               static_cast<uint8_t>(b));
  for (const auto& [source, destination] : pairs) {
    // Only destinations of exactly one big-endian UTF-16 unit can match a host character. For
    // example, 0x00 0xE9 gives U+00E9, which is host byte 0xE9.
    if (destination.size() != 2) continue;
    const auto unit = static_cast<char16_t>((static_cast<unsigned char>(destination[0]) << 8) |
                                            static_cast<unsigned char>(destination[1]));
    const auto found = byteOf.find(unit);
    // A byte that is already mapped keeps its first pair, so file order settles duplicates.
    if (found == byteOf.end() || codeOfByte_[found->second] >= 0) continue;
    codeOfByte_[found->second] = static_cast<int32_t>(sourceCodes_.size());
    sourceCodes_.push_back(source);
  }
}

bool TPDFFont::SetCharWidth(int32_t code, int32_t width) {
  // The metrics check the code's range first; the dictionary is written only after they accept it.
  if (TwoByteCodes() || !Metrics.SetCharWidth(code, width)) return false;
  TPDFDictionary* dict = FontDict();
  // Without a dictionary only the metrics change, and the call still succeeds.
  if (!dict) return true;
  TPDFStructure& pool = document_->Pool();
  TPDFObject* value = dict->GetValue("Widths", true);
  if (TPDFArray* widths = value ? value->AsArray() : nullptr) {
    // The array's first element belongs to the dictionary's own
    // "FirstChar" (a recognized standard font keeps its file's range).
    const TPDFObject* first = dict->GetValue("FirstChar", true);
    // A missing or non-numeric FirstChar falls back to the metrics' value. For example, with
    // FirstChar 32, code 65 writes element 33.
    const int64_t firstChar = first && first->AsNumeric() ? first->AsNumeric()->AsInteger()
                                                           : Metrics.FirstChar;
    const int64_t index = static_cast<int64_t>(code) - firstChar;
    // A code outside the array, or a non-numeric element, leaves the dictionary unchanged but
    // still returns true.
    if (index >= 0 && index < widths->Count())
      if (TPDFNumeric* number = widths->Item(static_cast<int>(index))->AsNumeric())
        number->SetValue(width);
    return true;
  }
  // Without a Widths array, all three entries are written from the metrics' current range and
  // widths.
  dict->SetValueByName("FirstChar", pool.NewNumber(Metrics.FirstChar));
  dict->SetValueByName("LastChar", pool.NewNumber(Metrics.LastChar));
  dict->SetValueByName(
      "Widths",
      pool.NewNumberArray(Metrics.Widths, static_cast<int>(Metrics.Widths.size()) - 1));
  return true;
}

bool TPDFFont::SetEncoding(int32_t encoding) {
  // Only 0 to 5 are accepted.
  if (encoding < 0 || encoding > 5) return false;
  const TPDFDictionary* font = FontObject();
  // The Subtype is checked on the top-level object, because FontDict of a composite font is the
  // descendant, which is not /Type0.
  if (font && font->GetText("Subtype") == "Type0") return false;
  TPDFDictionary* dict = FontDict();
  if (!dict) return true;
  // The old entry always goes first, so value 5 leaves no Encoding at all.
  dict->RemoveKey("Encoding");
  if (encoding < 5)
    dict->SetValueByName("Encoding", document_->Pool().NewName(kEncodingNames[encoding]));
  return true;
}

void TPDFFont::SetFlags(int32_t fixed, int32_t serif, int32_t symbolic, int32_t script,
                        int32_t italic, int32_t allCap, int32_t smallCap, int32_t forceBold) {
  // Bits are fixed 1, serif 2, symbolic 4, script 8, nonsymbolic 32, italic 64, allCap 65536,
  // smallCap 131072 and forceBold 262144, and exactly one of symbolic and nonsymbolic is set. For
  // example, serif italic non-symbolic gives 32+2+64 = 98.
  int32_t flags = symbolic ? 4 : 32;
  if (fixed) flags += 1;
  if (serif) flags += 2;
  if (script) flags += 8;
  if (italic) flags += 64;
  if (allCap) flags += 65536;
  if (smallCap) flags += 131072;
  if (forceBold) flags += 262144;
  TPDFDictionary* descriptor = Descriptor();
  if (!descriptor) return;
  // An existing numeric Flags is changed in place; a missing or non-numeric one is replaced by a
  // new number.
  if (TPDFObject* value = descriptor->GetValue("Flags"))
    if (TPDFNumeric* number = value->AsNumeric()) {
      number->SetValue(flags);
      return;
    }
  descriptor->SetValueByName("Flags", document_->Pool().NewNumber(flags));
}

TPDFStream* TPDFFont::EmbeddedProgram(bool trueTypeOnly) const {
  const TPDFDictionary* dict = FontDict();
  if (!dict) return nullptr;
  const Bytes subtype = dict->GetText("Subtype");
  const char* key = nullptr;
  if (subtype == "TrueType") key = "FontFile2";
  if (subtype == "Type1" && !trueTypeOnly) key = "FontFile";
  // Subtypes other than /TrueType and /Type1 have no key, and trueTypeOnly also excludes /Type1.
  if (!key) return nullptr;
  const TPDFDictionary* descriptor = Descriptor();
  TPDFObject* program = descriptor ? descriptor->GetValue(key, true) : nullptr;
  // A missing program, or one that is not a stream, gives nothing.
  return program ? program->AsStream() : nullptr;
}

}  // namespace kestrel
