// The fourteen standard fonts: their numbers and names, the recognition of
// their names in loaded documents, and their built-in metrics (widths,
// box, ascent, descent and the published kerning pairs).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fonts/Encodings.h"
#include "fonts/FontMetrics.h"

namespace kestrel {

constexpr int32_t kStandardFontCount = 14;

enum TStandardFontID : int32_t {
  kCourier = 0,
  kCourierBold = 1,
  kCourierBoldOblique = 2,
  kCourierOblique = 3,
  kHelvetica = 4,
  kHelveticaBold = 5,
  kHelveticaBoldOblique = 6,
  kHelveticaOblique = 7,
  kTimesRoman = 8,
  kTimesBold = 9,
  kTimesItalic = 10,
  kTimesBoldItalic = 11,
  kSymbol = 12,
  kZapfDingbats = 13,
};

constexpr bool IsStandardFontID(int32_t id) {
  return id >= 0 && id < kStandardFontCount;
}
// IDs 0 to 11 are the Latin fonts; Symbol and ZapfDingbats have their own
// encodings.
constexpr bool IsLatinStandardFont(int32_t id) {
  return id >= 0 && id < kSymbol;
}

// The PostScript name ("Helvetica-Bold"); empty for another ID.
std::string_view StandardFontName(int32_t id);

// The encoding a new standard font uses: WinAnsiEncoding for the Latin
// fonts, the font's own encoding for Symbol and ZapfDingbats.
TSimpleEncoding StandardFontEncoding(int32_t id);

// The standard font a loaded font's /BaseFont name stands for: its own
// name or one of the names other producers use for it ("Arial,Bold",
// "TimesNewRomanPS-BoldMT", ...). The name must equal one of the accepted
// names; -1 when it is none of them.
int32_t FindStandardFont(std::string_view baseFont);

// The accepted names of a font as one string, each name followed by "*";
// empty for another ID.
std::string_view StandardFontAcceptedNames(int32_t id);

// Width of a code of the font's own encoding as a new font gets it: for the
// Latin fonts the WinAnsiEncoding glyph of the code (160, the no-break
// space, as the space); for Symbol and ZapfDingbats the glyph of their own
// encoding. 0 for a code without a glyph or another ID.
int32_t StandardCharWidth(int32_t id, int32_t code);

// Width of a row of the Latin glyph table (Encodings.h) in a Latin font;
// 0 for Symbol, ZapfDingbats or another row.
int32_t StandardGlyphWidth(int32_t id, int32_t latinRow);

// The kerning pairs of the published metrics between two codes of a Latin
// encoding (amount positive when the second character moves towards the
// first); 0 when the font has no such pair. An index and a binary search
// over the few pairs of the first glyph.
int32_t StandardKerning(int32_t id, TSimpleEncoding encoding, uint8_t first, uint8_t second);

// All those pairs of the font, keyed by the codes of a Latin encoding and
// sorted, ready for TFontMetrics::SetKerningPairs; empty for Symbol,
// ZapfDingbats, Courier and encodings that are not Latin.
std::vector<TKerningPair> StandardKerningPairs(int32_t id, TSimpleEncoding encoding);

// Which codes a standard font's widths cover.
enum class TStandardWidthRange {
  // A font added to a document: 24 to 255 for the Latin fonts, 32 to 254
  // for Symbol and ZapfDingbats.
  NewFont,
  // A loaded font recognized by its name: 24 to 255 for every font.
  RecognizedFont,
};

// The metrics a standard font starts with: widths by code over the range
// (StandardCharWidth), box, ascent and descent, no kerning pairs. Nothing
// for another ID.
std::optional<TFontMetrics> NewStandardFontMetrics(
    int32_t id, TStandardWidthRange range = TStandardWidthRange::NewFont);

}  // namespace kestrel
