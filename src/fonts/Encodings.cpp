/*
 * Answers lookups on the simple one-byte encodings from the static tables in StandardFontTables.
 * Code to Unicode is a direct index. Unicode to code is a binary search over each encoding's
 * sorted slice of one shared pair array. Glyph names are offsets into one string pool. The four
 * Latin encodings name codes through the shared Latin glyph table via a per-encoding code-to-row
 * index, while Symbol and ZapfDingbats read their own built-in glyph tables. HostTextToCodes
 * chains Win1252ToUnicode and UnicodeToCode, and every function taking an encoding checks it
 * before indexing a table with it.
 */
#include "fonts/Encodings.h"

#include <algorithm>
#include <cstring>

#include "document/TextConvert.h"
#include "fonts/StandardFontTables.h"

namespace kestrel {

namespace ft = font_tables;

namespace {

// The enum's number is the row used in every per-encoding table.
std::size_t Index(TSimpleEncoding encoding) {
  return static_cast<std::size_t>(encoding);
}

// Values cast from integers past the tables' count are refused here before any table is indexed.
bool Known(TSimpleEncoding encoding) {
  return Index(encoding) < ft::kSimpleEncodingCount;
}

// Names are NUL-terminated strings packed into kGlyphNames and addressed by offset; kNoName gives
// an empty view, and the view points into the pool rather than copying.
std::string_view NameAt(uint16_t offset) {
  if (offset == ft::kNoName) return {};
  const char* name = ft::kGlyphNames + offset;
  return std::string_view(name, std::strlen(name));
}

}  // namespace

char32_t CodeToUnicode(TSimpleEncoding encoding, uint8_t code) {
  // An unknown encoding gives 0, the same answer as a code with no glyph.
  if (!Known(encoding)) return 0;
  return ft::kEncodingUnicode[Index(encoding)][code];
}

int32_t UnicodeToCode(TSimpleEncoding encoding, char32_t value) {
  // Zero is CodeToUnicode's no-glyph value, so it is refused; only values up to 0xFFFF are
  // searched.
  if (!Known(encoding) || value == 0 || value > 0xFFFF) return -1;
  // kUnicodeToCodeStart holds a start per encoding plus one past the last, so encoding i owns
  // entries start[i] up to start[i+1], which lower_bound needs sorted by Unicode.
  const ft::TUnicodeCode* begin = ft::kUnicodeToCode + ft::kUnicodeToCodeStart[Index(encoding)];
  const ft::TUnicodeCode* end = ft::kUnicodeToCode + ft::kUnicodeToCodeStart[Index(encoding) + 1];
  const ft::TUnicodeCode* found = std::lower_bound(
      begin, end, value, [](const ft::TUnicodeCode& e, char32_t v) { return e.Unicode < v; });
  // lower_bound returns the first entry not below the value; it is a match only when equal, and
  // among equal adjacent entries the first is taken.
  if (found == end || found->Unicode != value) return -1;
  return found->Code;
}

std::string_view GlyphName(TSimpleEncoding encoding, uint8_t code) {
  // Latin codes are named through their table row, so a code the row index leaves out gives an
  // empty name.
  if (IsLatinEncoding(encoding)) {
    const int32_t row = LatinGlyphRow(encoding, code);
    return row < 0 ? std::string_view() : NameAt(ft::kLatinGlyphs[row].Name);
  }
  if (!Known(encoding)) return {};
  // Symbol reads built-in table 0; the other known non-Latin encoding, ZapfDingbats, reads table
  // 1.
  const int font = encoding == TSimpleEncoding::Symbol ? 0 : 1;
  return NameAt(ft::kBuiltInGlyphs[font][code].Name);
}

std::string HostTextToCodes(TSimpleEncoding encoding, std::string_view host) {
  // WinAnsi, Symbol and ZapfDingbats pass the host bytes through unchanged; an unknown encoding
  // gives an empty string.
  if (encoding == TSimpleEncoding::WinAnsi || !IsLatinEncoding(encoding))
    return Known(encoding) ? std::string(host) : std::string();
  std::string out;
  out.reserve(host.size());
  for (const char c : host) {
    const char32_t value = Win1252ToUnicode(static_cast<unsigned char>(c));
    int32_t code = UnicodeToCode(encoding, value);
    // For example, host byte 0xA0 becomes U+00A0; if the encoding has no code for it, the space's
    // code is used instead.
    if (code < 0 && value == 0xA0) code = UnicodeToCode(encoding, U' ');
    if (code < 0 && value == 0xAD) code = UnicodeToCode(encoding, U'-');
    // Characters still without a code are dropped, so the result can be shorter than the input.
    if (code >= 0) out += static_cast<char>(code);
  }
  return out;
}

TLatinGlyph LatinGlyph(int32_t row) {
  TLatinGlyph glyph;
  // Outside 0 to kLatinGlyphCount - 1 the default row comes back: empty name, Unicode 0, all four
  // codes -1.
  if (row < 0 || row >= kLatinGlyphCount) return glyph;
  const ft::TLatinGlyphRow& r = ft::kLatinGlyphs[row];
  glyph.Name = NameAt(r.Name);
  glyph.Unicode = r.Unicode;
  std::copy(std::begin(r.Codes), std::end(r.Codes), glyph.Codes);
  return glyph;
}

int32_t LatinGlyphRow(TSimpleEncoding encoding, uint8_t code) {
  if (!IsLatinEncoding(encoding)) return -1;
  // kNoRow marks codes without a glyph; a uint8_t row holds every row number up to 228.
  const uint8_t row = ft::kLatinRowByCode[Index(encoding)][code];
  return row == ft::kNoRow ? -1 : row;
}

int32_t FindLatinGlyph(std::string_view name) {
  // The rows are sorted by name (byte order).
  const ft::TLatinGlyphRow* begin = ft::kLatinGlyphs;
  const ft::TLatinGlyphRow* end = begin + ft::kLatinGlyphCount;
  // Comparing string_views orders bytes the same way the rows are sorted, so lower_bound finds the
  // first row not below the name.
  const ft::TLatinGlyphRow* found = std::lower_bound(
      begin, end, name,
      [](const ft::TLatinGlyphRow& r, std::string_view n) { return NameAt(r.Name) < n; });
  if (found == end || NameAt(found->Name) != name) return -1;
  // The offset from the table start is the row number that LatinGlyph accepts.
  return static_cast<int32_t>(found - begin);
}

// The public count must equal the table's, or LatinGlyph's range check and FindLatinGlyph's search
// would disagree with the data.
static_assert(kLatinGlyphCount == ft::kLatinGlyphCount);

}  // namespace kestrel
