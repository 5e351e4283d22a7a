// The built-in tables of the fourteen standard fonts and of the simple
// encodings, made by tools/gen_font_tables.py from the published font
// metrics files and glyph lists (StandardFontTables.gen.cpp; rerun the tool
// after changing it, a test fails while the file is stale).
//
// These are raw constant arrays; StandardFonts.h and Encodings.h are the
// interface that the rest of the library uses.
#pragma once

#include <cstdint>

namespace kestrel::font_tables {

// Rows of the Latin glyph table: the glyphs of PDFDocEncoding, sorted by
// glyph name.
constexpr int kLatinGlyphCount = 229;
constexpr int kStandardFontCount = 14;
constexpr int kLatinFontCount = 12;
// StandardEncoding, MacRomanEncoding, WinAnsiEncoding, PDFDocEncoding,
// Symbol's and ZapfDingbats' own encodings, in this order.
constexpr int kSimpleEncodingCount = 6;
constexpr int kLatinEncodingCount = 4;
// No glyph in kLatinRowByCode, no name in kBuiltInGlyphs.
constexpr uint8_t kNoRow = 255;
constexpr uint16_t kNoName = 0xFFFF;

struct TLatinGlyphRow {
  uint16_t Name;  // offset into kGlyphNames
  uint16_t Unicode;
  int16_t Codes[kLatinEncodingCount];  // -1 where the encoding has no code for the glyph
};

struct TBuiltInGlyph {
  uint16_t Name;  // offset into kGlyphNames, kNoName for a code without a glyph
  uint16_t Unicode;
  uint16_t Width;
};

struct TStandardFontRow {
  const char* Name;
  int16_t BBoxLeft, BBoxBottom, BBoxRight, BBoxTop;
  int16_t Ascent, Descent;
  int8_t Widths;   // row of kLatinWidths; -1 for Symbol and ZapfDingbats
  int8_t Kerning;  // set of kKerningIndex, -1 when the font has no pairs
};

struct TUnicodeCode {
  uint16_t Unicode;
  uint8_t Code;
};

extern const char kGlyphNames[];
extern const TLatinGlyphRow kLatinGlyphs[kLatinGlyphCount];
extern const uint8_t kLatinRowByCode[kLatinEncodingCount][256];
extern const uint16_t kLatinWidths[][kLatinGlyphCount];
extern const TBuiltInGlyph kBuiltInGlyphs[2][256];  // Symbol, ZapfDingbats
extern const TStandardFontRow kStandardFonts[kStandardFontCount];
extern const uint16_t kEncodingUnicode[kSimpleEncodingCount][256];
extern const uint16_t kUnicodeToCodeStart[kSimpleEncodingCount + 1];
extern const TUnicodeCode kUnicodeToCode[];
extern const uint16_t kKerningIndex[][kLatinGlyphCount + 1];
extern const uint8_t kKerningSecond[];
extern const int16_t kKerningAmount[];

}  // namespace kestrel::font_tables
