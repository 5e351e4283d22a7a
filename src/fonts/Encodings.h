// The simple font encodings (one byte per character) that the library knows
// by name, and the Latin glyph table behind the four Latin ones.
//
// The Latin glyph table has one row for each glyph of PDFDocEncoding (229),
// sorted by glyph name, with the glyph's code in StandardEncoding,
// MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding. The widths of the
// twelve Latin standard fonts are kept in the same row order
// (StandardFonts.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// The first four are numbered as the font encoding setting numbers them.
enum class TSimpleEncoding : uint8_t {
  Standard = 0,
  MacRoman = 1,
  WinAnsi = 2,
  PDFDoc = 3,
  Symbol = 4,        // the Symbol font's own encoding
  ZapfDingbats = 5,  // the ZapfDingbats font's own encoding
};

constexpr bool IsLatinEncoding(TSimpleEncoding encoding) {
  return encoding <= TSimpleEncoding::PDFDoc;
}

// The Unicode value of a code; 0 when the encoding has no glyph there.
// WinAnsiEncoding is the Windows-1252 code page (160 is the no-break space,
// 173 the soft hyphen), MacRomanEncoding has the no-break space at 202.
char32_t CodeToUnicode(TSimpleEncoding encoding, uint8_t code);

// The code of a Unicode value; -1 when the encoding has none. Where two
// codes give the same value, the lower one.
int32_t UnicodeToCode(TSimpleEncoding encoding, char32_t value);

// The glyph name of a code; empty when the encoding has no glyph there.
// For the Latin encodings these are the rows of the glyph table, which
// holds one code per glyph: WinAnsiEncoding 160 and 173 and
// MacRomanEncoding 202 have no name here.
std::string_view GlyphName(TSimpleEncoding encoding, uint8_t code);

// Host text (Windows-1252) as codes of an encoding. WinAnsiEncoding is the
// host's code page, so its codes are the host bytes; for Symbol and
// ZapfDingbats the host bytes are taken as codes of the font's own
// encoding, which host text has no other way to reach. For the other Latin
// encodings each character goes through its Unicode value; characters the
// encoding lacks are dropped, except the no-break space and soft hyphen,
// which become space and hyphen.
std::string HostTextToCodes(TSimpleEncoding encoding, std::string_view host);

// One row of the Latin glyph table.
struct TLatinGlyph {
  std::string_view Name;
  char32_t Unicode = 0;
  // Code in StandardEncoding, MacRomanEncoding, WinAnsiEncoding,
  // PDFDocEncoding (index: the encoding's number); -1 for none.
  int16_t Codes[4] = {-1, -1, -1, -1};
};

constexpr int32_t kLatinGlyphCount = 229;

// Row `row` (0 to 228) of the table; an empty row outside that range.
TLatinGlyph LatinGlyph(int32_t row);
// The row of a code of a Latin encoding; -1 when the code has no glyph or
// the encoding is not a Latin one.
int32_t LatinGlyphRow(TSimpleEncoding encoding, uint8_t code);
// The row of a glyph name; -1 when the table has no such glyph.
int32_t FindLatinGlyph(std::string_view name);

}  // namespace kestrel
