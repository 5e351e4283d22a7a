/*
 * Reads a loaded simple or composite font dictionary into a TReadFont that turns shown bytes into
 * codes, and codes into CIDs, widths and Unicode text. Read picks the kind from Subtype and calls
 * ReadSimple or ReadComposite, then ReadToUnicode. Only after that does it fill fallback text,
 * since it must see whether anything gave text. NextCode splits bytes by the code space ranges,
 * CID and Width use the CID ranges and width tables, and Unicode tries ToUnicode pairs, then
 * ranges, then glyph-name text. TReadFontSource keeps one read font per font dictionary.
 */
#include "fonts/ReadFont.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Limits.h"
#include "Utf8.h"
#include "fonts/CodePages.h"
#include "fonts/Encodings.h"
#include "fonts/StandardFonts.h"
#include "fonts/Type1.h"
#include "objects/Parser.h"

namespace kestrel {

namespace {

// ---------------------------------------------------------------- glyph names

// Glyph name -> character for every name the library's tables hold: the
// Latin glyph table, the Symbol and ZapfDingbats encodings and the
// Differences arrays of the code pages (each name with its code's
// character in that page).
const std::unordered_map<std::string_view, char32_t>& KnownGlyphNames() {
  // Built once on first use; emplace keeps the first entry for a name, so a name in the Latin
  // glyph table wins over the same name in the Symbol, ZapfDingbats or code page tables.
  static const std::unordered_map<std::string_view, char32_t> names = [] {
    std::unordered_map<std::string_view, char32_t> map;
    for (int32_t row = 0; row < kLatinGlyphCount; ++row) {
      const TLatinGlyph glyph = LatinGlyph(row);
      map.emplace(glyph.Name, glyph.Unicode);
    }
    for (const TSimpleEncoding encoding : {TSimpleEncoding::Symbol, TSimpleEncoding::ZapfDingbats})
      for (int code = 0; code < 256; ++code) {
        const std::string_view name = GlyphName(encoding, static_cast<uint8_t>(code));
        const char32_t c = CodeToUnicode(encoding, static_cast<uint8_t>(code));
        if (!name.empty() && c != 0) map.emplace(name, c);
      }
    for (const int32_t page :
         {437, 850, 852, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000}) {
      const std::string_view text = CodePageDifferences(page);
      // In Differences text a number sets the code and each following name takes it and moves it
      // up by one; names before any number (code -1) or past 255 are skipped but still counted.
      int32_t code = -1;
      std::size_t at = 0;
      while (at < text.size()) {
        if (text[at] == '/') {
          const std::size_t start = ++at;
          while (at < text.size() && text[at] != ' ' && text[at] != '/' && text[at] != ']') ++at;
          if (code >= 0 && code < 256) {
            const char32_t c = CodePageCharacter(page, static_cast<uint8_t>(code));
            if (c != 0) map.emplace(text.substr(start, at - start), c);
          }
          ++code;
        } else if (text[at] >= '0' && text[at] <= '9') {
          code = 0;
          // Accumulation stops once the value reaches 1000, so a long run of digits cannot
          // overflow code.
          while (at < text.size() && text[at] >= '0' && text[at] <= '9' && code < 1000)
            code = code * 10 + (text[at++] - '0');
        } else {
          ++at;
        }
      }
    }
    return map;
  }();
  return names;
}

// Hexadecimal digits as a number; false for anything else.
bool HexNumber(std::string_view digits, uint32_t& value) {
  // Empty digits give true with value 0; the callers pass four to six digits, so the value fits.
  value = 0;
  for (const char c : digits) {
    const int v = HexValue(static_cast<unsigned char>(c));
    if (v < 0) return false;
    value = value * 16 + static_cast<uint32_t>(v);
  }
  return true;
}

// Unicode scalar values only: at most 10FFFF and not a surrogate.
bool IsCharacter(uint32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// One component of a glyph name (no "." suffix, no "_").
std::string ComponentText(std::string_view name) {
  std::string text;
  const auto& known = KnownGlyphNames();
  // Known names come first, then uni groups, then u with four to six digits: uni00410042 gives AB,
  // u1F600 gives U+1F600, and one bad group in a uni name gives empty text.
  if (const auto found = known.find(name); found != known.end()) {
    AppendUtf8(text, found->second);
    return text;
  }
  uint32_t value = 0;
  // Three letters plus whole groups of four: sizes 7, 11, 15 and so on.
  if (name.size() >= 7 && (name.size() - 3) % 4 == 0 && name.substr(0, 3) == "uni") {
    for (std::size_t at = 3; at < name.size(); at += 4) {
      if (!HexNumber(name.substr(at, 4), value) || !IsCharacter(value)) return {};
      AppendUtf8(text, value);
    }
    return text;
  }
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && HexNumber(name.substr(1), value) &&
      IsCharacter(value)) {
    AppendUtf8(text, value);
  }
  return text;
}

// UTF-16BE text as UTF-8: pairs of surrogates joined, a lone surrogate and
// the noncharacters FFFE and FFFF as U+FFFD; a single byte is taken as a character of its own.
std::string Utf16ToUtf8(std::u16string_view units) {
  std::string text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Trace D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0xFFFE || unit == 0xFFFF) {
      AppendUtf8(text, 0xFFFD);
    } else {
      AppendUtf8(text, unit);
    }
  }
  return text;
}

std::u16string Utf16Units(const Bytes& bytes) {
  std::u16string units;
  // Otherwise bytes pair up big-endian, an odd trailing byte is dropped and at most
  // limits::kMaxToUnicodeUnits units are kept.
  if (bytes.size() == 1) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[0]));
    return units;
  }
  for (std::size_t i = 0; i + 1 < bytes.size() && units.size() < limits::kMaxToUnicodeUnits; i += 2)
    units += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                   static_cast<unsigned char>(bytes[i + 1]));
  return units;
}

// The range holding `code` in a list sorted by Low (of ranges that
// overlap, the one starting nearest below the code); nullptr for none.
const TReadFont::TCodeRange* FindRange(const std::vector<TReadFont::TCodeRange>& ranges,
                                       uint32_t code) {
  // upper_bound finds the first range starting above code, so the one before starts at or below
  // it; among equal Low it is the last in file order. Ranges 10-20 and 15-18 with code 19 give
  // nullptr, since only 15-18 is checked.
  auto after =
      std::upper_bound(ranges.begin(), ranges.end(), code,
                       [](uint32_t c, const TReadFont::TCodeRange& r) { return c < r.Low; });
  if (after == ranges.begin()) return nullptr;
  --after;
  return code <= after->High ? &*after : nullptr;
}

void SortRanges(std::vector<TReadFont::TCodeRange>& ranges) {
  // Stable, so ranges sharing a Low keep file order for FindRange.
  std::stable_sort(
      ranges.begin(), ranges.end(),
      [](const TReadFont::TCodeRange& a, const TReadFont::TCodeRange& b) { return a.Low < b.Low; });
}

// ---------------------------------------------------------------- maps

class TToUnicodeReader : public TCMapVisitor {
 public:
  TToUnicodeReader(std::unordered_map<uint32_t, std::string>& chars,
                   std::vector<TReadFont::TCodeRange>& ranges, std::vector<std::u16string>& texts)
      : chars_(chars), ranges_(ranges), texts_(texts) {}
  // A later pair for the same code replaces an earlier one.
  void Char(const Bytes& code, const Bytes& text) override {
    uint32_t value = 0;
    if (!CMapCodeValue(code, value)) return;
    ++count_;
    chars_[value] = Utf16ToUtf8(Utf16Units(text));
  }
  void Range(const Bytes& low, const Bytes& high, const Bytes& text) override {
    TReadFont::TCodeRange range;
    std::u16string units = Utf16Units(text);
    // Ranges with empty destinations or unreadable codes are dropped, so every stored text has a
    // last unit for Unicode to count up.
    if (units.empty() || !CMapCodeValue(low, range.Low) || !CMapCodeValue(high, range.High)) return;
    ++count_;
    // Value indexes texts_, where the destination's units are kept.
    range.Value = static_cast<uint32_t>(texts_.size());
    texts_.push_back(std::move(units));
    ranges_.push_back(range);
  }
  // Pairs and ranges count together against the limit.
  bool Full() const override { return count_ >= limits::kMaxCMapMappings; }

 private:
  std::unordered_map<uint32_t, std::string>& chars_;
  std::vector<TReadFont::TCodeRange>& ranges_;
  std::vector<std::u16string>& texts_;
  std::size_t count_ = 0;
};

class TCidMapReader : public TCMapVisitor {
 public:
  TCidMapReader(std::vector<TReadFont::TCodeSpace>& space, std::vector<TReadFont::TCodeRange>& cids,
                bool& vertical)
      : space_(space), cids_(cids), vertical_(vertical) {}
  void CodeSpace(const Bytes& low, const Bytes& high) override {
    // Only equal-length bounds of one to four bytes are kept, up to
    // limits::kMaxCMapCodeSpaceRanges ranges; NextCode compares them byte by byte.
    if (low.size() != high.size() || low.empty() || low.size() > 4 ||
        space_.size() >= limits::kMaxCMapCodeSpaceRanges)
      return;
    TReadFont::TCodeSpace range;
    range.Length = static_cast<uint8_t>(low.size());
    for (std::size_t i = 0; i < low.size(); ++i) {
      range.Low[i] = static_cast<uint8_t>(low[i]);
      range.High[i] = static_cast<uint8_t>(high[i]);
    }
    space_.push_back(range);
  }
  void Cid(const Bytes& low, const Bytes& high, uint32_t cid) override {
    TReadFont::TCodeRange range;
    if (!CMapCodeValue(low, range.Low) || !CMapCodeValue(high, range.High)) return;
    // Value is the CID of Low; CID adds the code's offset from Low.
    range.Value = cid;
    cids_.push_back(range);
  }
  void Vertical() override { vertical_ = true; }
  bool Full() const override { return cids_.size() >= limits::kMaxCMapMappings; }

 private:
  std::vector<TReadFont::TCodeSpace>& space_;
  std::vector<TReadFont::TCodeRange>& cids_;
  bool& vertical_;
};

// ---------------------------------------------------------------- encodings

bool EncodingByName(std::string_view name, TSimpleEncoding& encoding) {
  if (name == "StandardEncoding")
    encoding = TSimpleEncoding::Standard;
  else if (name == "WinAnsiEncoding")
    encoding = TSimpleEncoding::WinAnsi;
  else if (name == "MacRomanEncoding")
    encoding = TSimpleEncoding::MacRoman;
  else if (name == "PDFDocEncoding")
    encoding = TSimpleEncoding::PDFDoc;
  else
    return false;
  return true;
}

// The glyph names of an encoding's codes.
void SetEncodingNames(TSimpleEncoding encoding, std::array<std::string, 256>& names) {
  for (int code = 0; code < 256; ++code)
    names[static_cast<std::size_t>(code)] = GlyphName(encoding, static_cast<uint8_t>(code));
  if (encoding == TSimpleEncoding::WinAnsi) {
    // 160 and 173 take the names of the characters they show.
    names[160] = "space";
    names[173] = "hyphen";
    // Its unused codes above 40 (octal) show the bullet.
    for (const int code : {127, 129, 141, 143, 144, 157})
      names[static_cast<std::size_t>(code)] = "bullet";
  }
  if (encoding == TSimpleEncoding::MacRoman) names[202] = "space";
}

// The built-in encoding of an embedded Type 1 program ("FontFile"), read
// from its clear text; false when there is none to read.
bool ProgramEncoding(const TPDFDictionary* descriptor, TResolver& resolver,
                     std::array<std::string, 256>& names) {
  if (!descriptor) return false;
  TPDFObject* file = resolver.Follow(descriptor->GetValue("FontFile"));
  TPDFStream* stream = file ? file->AsStream() : nullptr;
  if (!stream) return false;
  Bytes data;
  resolver.DecodedData(*stream, data);
  double length1 = 0;
  // Length1 is the length of the program's clear-text part; when missing, not positive or not
  // below the data size, the whole data is searched.
  std::size_t clear = data.size();
  if (FontNumber(
          stream->Dictionary()->GetValue("Length1"),
          [&](TPDFObject* v) { return resolver.Follow(v); }, length1) &&
      length1 > 0 && length1 < static_cast<double>(data.size()))
    clear = static_cast<std::size_t>(length1);
  const TType1Header header = ReadType1Header(std::string_view(data).substr(0, clear));
  if (header.StandardEncoding) {
    SetEncodingNames(TSimpleEncoding::Standard, names);
    return true;
  }
  bool any = false;
  // An encoding of only empty or .notdef names counts as none, so the caller falls back to
  // StandardEncoding.
  for (const std::string& name : header.Encoding) any = any || (!name.empty() && name != ".notdef");
  if (!any) return false;
  names = header.Encoding;
  return true;
}

}  // namespace

std::string GlyphNameText(std::string_view name) {
  // Everything from the first '.' is dropped and the rest split at '_': f_i.alt gives fi, while
  // .notdef gives empty text.
  name = name.substr(0, name.find('.'));
  if (name.empty()) return {};
  std::string text;
  std::size_t at = 0;
  // The loop runs once past the last '_', so a trailing or doubled '_' gives an empty part and the
  // whole name gives empty text.
  while (at <= name.size()) {
    const std::size_t stop = std::min(name.find('_', at), name.size());
    const std::string part = ComponentText(name.substr(at, stop - at));
    if (part.empty()) return {};
    text += part;
    at = stop + 1;
  }
  return text;
}

// ---------------------------------------------------------------- the font

std::unique_ptr<TReadFont> TReadFont::Read(const TPDFDictionary& dict, TResolver& resolver) {
  const TFollow follow = [&](TPDFObject* v) { return resolver.Follow(v); };
  const Bytes subtype = FontName(dict, "Subtype", follow);
  // CIDFonts are read only through their Type0 parent; alone they give nullptr.
  if (subtype == "CIDFontType0" || subtype == "CIDFontType2") return nullptr;
  std::unique_ptr<TReadFont> font(new TReadFont());
  if (subtype == "Type0") {
    font->kind_ = TKind::Composite;
    font->ReadComposite(dict, resolver);
  } else {
    // Any other Subtype, or none, is read as Type 1.
    font->kind_ = subtype == "Type3"      ? TKind::Type3
                  : subtype == "TrueType" ? TKind::TrueType
                                          : TKind::Type1;
    font->ReadSimple(dict, resolver);
  }
  // Runs after both readers and before the fallback below, which tests what it found.
  font->ReadToUnicode(dict, resolver);
  // A simple font whose names and map give no text at all shows its
  // codes: each code stands for the Windows-1252 character of its byte.
  if (font->kind_ != TKind::Composite && font->unicodeChars_.empty() &&
      font->unicodeRanges_.empty() &&
      std::all_of(font->encodingText_.begin(), font->encodingText_.end(),
                  [](const std::string& text) { return text.empty(); }))
    for (int code = 32; code < 256; ++code)
      if (const char32_t c = CodeToUnicode(TSimpleEncoding::WinAnsi, static_cast<uint8_t>(code)))
        AppendUtf8(font->encodingText_[static_cast<std::size_t>(code)], c);
  return font;
}

void TReadFont::ReadDescriptorMetrics(const TPDFDictionary* descriptor, const TFollow& follow) {
  if (!descriptor) return;
  double ascent = 0, descent = 0;
  const bool hasAscent = FontNumber(descriptor->GetValue("Ascent"), follow, ascent);
  const bool hasDescent = FontNumber(descriptor->GetValue("Descent"), follow, descent);
  // Fonts that say 0 for both say nothing.
  if (hasAscent && hasDescent && ascent == 0 && descent == 0) return;
  // The Type 3 matrix's vertical scale turns glyph units into text units, 0.001 when it is zero:
  // an Ascent of 800 gives 0.8.
  const double scale = std::abs(matrix_[3]) > 0 ? matrix_[3] : 0.001;
  if (hasAscent) ascent_ = ascent * scale;
  if (hasDescent) descent_ = descent * scale;
}

void TReadFont::ReadSimple(const TPDFDictionary& dict, TResolver& resolver) {
  const TFollow follow = [&](TPDFObject* v) { return resolver.Follow(v); };
  // A Type 3 font is named by Name, the others by BaseFont.
  name_ = FontName(dict, kind_ == TKind::Type3 ? "Name" : "BaseFont", follow);
  if (kind_ == TKind::Type3) {
    if (TPDFObject* value = follow(dict.GetValue("FontMatrix")))
      if (const TPDFArray* numbers = value->AsArray(); numbers && numbers->Count() == 6) {
        std::array<double, 6> m{};
        bool all = true;
        for (int i = 0; i < 6 && all; ++i)
          all = FontNumber(numbers->Item(i), follow, m[static_cast<std::size_t>(i)]);
        // A matrix that flattens glyphs to nothing or blows them up past
        // any use is no matrix.
        const double det = m[0] * m[3] - m[1] * m[2];
        // Must come before ReadDescriptorMetrics below, which scales by matrix_[3]. [0.001 0 0
        // 0.001 0 0] has determinant 1e-6 and is kept; any non-number drops the whole matrix.
        if (all && std::abs(det) > 1e-12 && std::abs(m[0]) < 1e6 && std::abs(m[3]) < 1e6)
          matrix_ = m;
      }
  }
  const TPDFDictionary* descriptor = nullptr;
  if (TPDFObject* value = follow(dict.GetValue("FontDescriptor")))
    descriptor = value->AsDictionary();
  ReadDescriptorMetrics(descriptor, follow);
  // MissingWidth serves simple-font codes outside the Widths array in Width.
  if (descriptor) FontNumber(descriptor->GetValue("MissingWidth"), follow, missingWidth_);

  bool hasArray = false;
  widths_ = ReadSimpleWidths(dict, follow, hasArray);
  const int32_t standard = kind_ == TKind::Type3 ? -1 : FindStandardFont(name_);

  // The encoding: base encoding, then Differences.
  std::array<std::string, 256> names;
  TPDFObject* encodingValue = follow(dict.GetValue("Encoding"));
  const TPDFDictionary* encodingDict = encodingValue ? encodingValue->AsDictionary() : nullptr;
  Bytes baseName;
  // A name gives the base encoding; a dictionary's BaseEncoding replaces it.
  if (encodingValue && encodingValue->AsName()) baseName = encodingValue->AsName()->Value();
  if (encodingDict) baseName = FontName(*encodingDict, "BaseEncoding", follow);
  TSimpleEncoding base = TSimpleEncoding::Standard;
  // Order: a named encoding, then the Symbol or ZapfDingbats built-in one, then the embedded Type
  // 1 program's own, then StandardEncoding; Type 3 fonts stop before the last two, leaving empty
  // names.
  if (EncodingByName(baseName, base)) {
    SetEncodingNames(base, names);
  } else if (standard == kSymbol || standard == kZapfDingbats) {
    SetEncodingNames(StandardFontEncoding(standard), names);
  } else if (kind_ != TKind::Type3 && !ProgramEncoding(descriptor, resolver, names)) {
    // (A Type 3 font has no built-in encoding: its Differences are all.)
    SetEncodingNames(TSimpleEncoding::Standard, names);
  }
  if (encodingDict)
    if (TPDFObject* value = follow(encodingDict->GetValue("Differences")))
      if (const TPDFArray* differences = value->AsArray()) {
        // Non-integral numbers are truncated; numbers outside 0 to 255 set -1, so names are
        // skipped until the next number.
        int64_t code = -1;
        for (int i = 0; i < differences->Count(); ++i) {
          TPDFObject* item = follow(differences->Item(i));
          double number = 0;
          if (item && item->AsName()) {
            if (code >= 0 && code < 256)
              names[static_cast<std::size_t>(code)] = item->AsName()->Value();
            if (code >= 0) ++code;
          } else if (FontNumber(item, follow, number)) {
            code = number >= 0 && number < 256 ? static_cast<int64_t>(number) : -1;
          }
        }
      }
  // An empty or unknown final glyph name gives the code empty text.
  for (std::size_t code = 0; code < 256; ++code) encodingText_[code] = GlyphNameText(names[code]);
  glyphNames_ = names;

  // The standard fonts' own widths where the file gives none.
  if (!hasArray && IsStandardFontID(standard)) {
    widths_ = TCodeWidths();
    widths_.FirstChar = 0;
    widths_.LastChar = 255;
    widths_.Widths.assign(256, 0);
    widths_.Given.assign(256, true);
    for (int code = 0; code < 256; ++code) {
      double width = 0;
      if (IsLatinStandardFont(standard)) {
        const int32_t row = FindLatinGlyph(names[static_cast<std::size_t>(code)]);
        if (row >= 0) width = StandardGlyphWidth(standard, row);
      } else {
        width = StandardCharWidth(standard, code);
      }
      widths_.Widths[static_cast<std::size_t>(code)] = width;
    }
    // Standard metrics fill ascent and descent only when the font has no descriptor.
    if (!descriptor)
      if (const auto metrics = NewStandardFontMetrics(standard)) {
        ascent_ = metrics->Ascent * 0.001;
        descent_ = metrics->Descent * 0.001;
      }
  }
}

void TReadFont::ReadComposite(const TPDFDictionary& dict, TResolver& resolver) {
  const TFollow follow = [&](TPDFObject* v) { return resolver.Follow(v); };
  name_ = FontName(dict, "BaseFont", follow);

  // The CMap: a predefined name or an embedded stream.
  TPDFObject* encoding = follow(dict.GetValue("Encoding"));
  if (encoding && encoding->AsName()) {
    const Bytes cmap = encoding->AsName()->Value();
    // A predefined name ending -V writes vertically; Uni names with -UCS2- or -UTF16-, such as
    // UniGB-UCS2-H, have codes that Unicode reads as UTF-16 units as a last resort.
    vertical_ = cmap.size() >= 2 && cmap.compare(cmap.size() - 2, 2, "-V") == 0;
    unicodeCodes_ = cmap.rfind("Uni", 0) == 0 &&
                    (cmap.find("-UCS2-") != Bytes::npos || cmap.find("-UTF16-") != Bytes::npos);
  } else if (TPDFStream* stream = encoding ? encoding->AsStream() : nullptr) {
    Bytes data;
    resolver.DecodedData(*stream, data);
    // WMode overrides what the map said about direction, and sorting lets FindRange search;
    // identity_ is cleared only here, which makes CID look codes up in cidRanges_.
    TCidMapReader reader(codeSpace_, cidRanges_, vertical_);
    ReadCMap(data, reader);
    double mode = 0;
    if (FontNumber(stream->Dictionary()->GetValue("WMode"), follow, mode)) vertical_ = mode == 1;
    SortRanges(cidRanges_);
    identity_ = false;
  }
  // Without any read range, each two bytes form one code.
  if (codeSpace_.empty()) {
    TCodeSpace two;
    two.Length = 2;
    two.High = {0xFF, 0xFF, 0, 0};
    codeSpace_.push_back(two);
  }

  // The descendant font: widths, metrics, system info.
  TPDFObject* list = follow(dict.GetValue("DescendantFonts"));
  const TPDFArray* descendants = list ? list->AsArray() : nullptr;
  // Only the first descendant is read; without it the font keeps its default widths and metrics.
  TPDFObject* first =
      descendants && descendants->Count() > 0 ? follow(descendants->Item(0)) : nullptr;
  const TPDFDictionary* descendant = first ? first->AsDictionary() : nullptr;
  if (!descendant) return;
  FontNumber(descendant->GetValue("DW"), follow, defaultWidth_);
  if (TPDFObject* value = follow(descendant->GetValue("W")))
    if (const TPDFArray* w = value->AsArray()) cidWidths_ = ReadCompositeWidths(*w, follow);
  // Only whether W2 or DW2 is present is recorded.
  verticalMetrics_ = descendant->GetValue("W2") || descendant->GetValue("DW2");
  if (TPDFObject* value = follow(descendant->GetValue("CIDSystemInfo")))
    if (const TPDFDictionary* info = value->AsDictionary()) {
      registry_ = FontName(*info, "Registry", follow);
      ordering_ = FontName(*info, "Ordering", follow);
      double supplement = 0;
      if (FontNumber(info->GetValue("Supplement"), follow, supplement))
        supplement_ = RoundToInt32(supplement);
    }
  const TPDFDictionary* descriptor = nullptr;
  if (TPDFObject* value = follow(descendant->GetValue("FontDescriptor")))
    descriptor = value->AsDictionary();
  ReadDescriptorMetrics(descriptor, follow);
}

void TReadFont::ReadToUnicode(const TPDFDictionary& dict, TResolver& resolver) {
  TPDFObject* map = resolver.Follow(dict.GetValue("ToUnicode"));
  TPDFStream* stream = map ? map->AsStream() : nullptr;
  if (!stream) return;
  Bytes data;
  resolver.DecodedData(*stream, data);
  TToUnicodeReader reader(unicodeChars_, unicodeRanges_, rangeText_);
  ReadCMap(data, reader);
  // Sorted so Unicode can find ranges by binary search.
  SortRanges(unicodeRanges_);
}

namespace {

// The `n` bytes at `pos` as one big-endian code; `pos` moves behind them.
void TakeCode(std::string_view bytes, std::size_t n, std::size_t& pos, uint32_t& code,
              std::size_t& length) {
  // Trace bytes 81 40 with n = 2: code 0x8140, length 2. Callers keep pos + n within the bytes.
  code = 0;
  for (std::size_t i = 0; i < n; ++i)
    code = (code << 8) | static_cast<unsigned char>(bytes[pos + i]);
  length = n;
  pos += n;
}

}  // namespace

bool TReadFont::NextCode(std::string_view bytes, std::size_t& pos, uint32_t& code,
                         std::size_t& length) const {
  if (pos >= bytes.size()) return false;
  if (kind_ != TKind::Composite) {
    code = static_cast<unsigned char>(bytes[pos]);
    length = 1;
    ++pos;
    return true;
  }
  // The shortest code that some code space range holds.
  const std::size_t left = bytes.size() - pos;
  // Lengths are tried shortest first, each against the ranges in read order: with ranges 00-80 and
  // 8140-9FFC, 41 gives one byte and 81 40 gives 0x8140.
  for (std::size_t n = 1; n <= 4 && n <= left; ++n) {
    for (const TCodeSpace& range : codeSpace_) {
      if (range.Length != n) continue;
      bool inside = true;
      for (std::size_t i = 0; i < n && inside; ++i) {
        const auto b = static_cast<unsigned char>(bytes[pos + i]);
        inside = b >= range.Low[i] && b <= range.High[i];
      }
      if (!inside) continue;
      TakeCode(bytes, n, pos, code, length);
      return true;
    }
  }
  // No range holds it: as many bytes as the shortest range whose first
  // byte fits (the shortest range at all otherwise), as a code that
  // selects nothing.
  std::size_t n = 4;
  // Trace 81 FF with the same ranges: 00-80 does not fit, leaving 1, then 8140-9FFC fits the lead
  // byte and resets n to 2; once any fits, only fitting ranges can shorten it.
  bool firstFits = false;
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  for (const TCodeSpace& range : codeSpace_) {
    const bool fits = lead >= range.Low[0] && lead <= range.High[0];
    if (fits && !firstFits)
      n = range.Length;
    else if (fits == firstFits)
      n = std::min<std::size_t>(n, range.Length);
    firstFits = firstFits || fits;
  }
  // Never more than the bytes left, never less than one, so pos always advances.
  n = std::max<std::size_t>(1, std::min(n, left));
  TakeCode(bytes, n, pos, code, length);
  return true;
}

uint32_t TReadFont::CID(uint32_t code) const {
  // Simple fonts, and composite ones while identity_ is set, pass codes through. A range 8140-817E
  // at CID 633 gives code 8142 CID 635; a code in no range gives CID 0.
  if (kind_ != TKind::Composite || identity_) return code;
  const TCodeRange* range = FindRange(cidRanges_, code);
  return range ? range->Value + (code - range->Low) : 0;
}

double TReadFont::Width(uint32_t code) const {
  if (kind_ == TKind::Composite) {
    const uint32_t cid = CID(code);
    double width = defaultWidth_;
    // A W entry counts only where it was given; otherwise DW. Both are in thousandths, so 500
    // gives 0.5.
    if (cidWidths_.Has(cid) && cidWidths_.Given[cid - static_cast<uint32_t>(cidWidths_.FirstChar)])
      width = cidWidths_.At(cid);
    return width * 0.001;
  }
  // Simple widths are scaled by the matrix's horizontal factor.
  const double width = widths_.Has(code) ? widths_.At(code) : missingWidth_;
  return width * matrix_[0];
}

std::string TReadFont::Unicode(uint32_t code) const {
  // Order: ToUnicode pairs, ToUnicode ranges, glyph-name text for simple fonts, then the code
  // itself for UCS-2 or UTF-16 CMaps; empty when none gives anything.
  if (const auto found = unicodeChars_.find(code); found != unicodeChars_.end())
    return found->second;
  if (const TCodeRange* range = FindRange(unicodeRanges_, code)) {
    std::u16string units = rangeText_[range->Value];
    // The last destination unit counts up with the code: range 20-7E to 0020 gives code 41 the
    // unit 0041, 'A'.
    units.back() = static_cast<char16_t>(units.back() + (code - range->Low));
    return Utf16ToUtf8(units);
  }
  if (kind_ != TKind::Composite && code < 256) return encodingText_[code];
  if (unicodeCodes_ && code <= 0xFFFF)
    return Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(code)));
  return {};
}

// ---------------------------------------------------------------- the source

const TTextFont* TReadFontSource::FontFor(const TPDFDictionary& fontDictionary,
                                          int32_t objectNumber) {
  // Numbered fonts are keyed by number alone; direct dictionaries (number 0 or less) also by their
  // address.
  const std::pair<int32_t, const TPDFDictionary*> key{objectNumber,
                                                      objectNumber > 0 ? nullptr : &fontDictionary};
  auto found = fonts_.find(key);
  if (found == fonts_.end())
    found = fonts_.emplace(key, TReadFont::Read(fontDictionary, resolver_)).first;
  return found->second.get();
}

}  // namespace kestrel
