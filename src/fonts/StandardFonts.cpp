/*
 * Answers questions about the fourteen standard fonts from the generated constant tables: names
 * and name matching, widths by code or by Latin glyph row, kerning between two codes, and the
 * metrics a font starts with. A Latin font goes from an encoding and a code to a row of the shared
 * Latin glyph table (LatinGlyphRow), and from that row into its own width row and kerning set.
 * Symbol and ZapfDingbats skip the Latin table and read their own built-in glyph table by code. No
 * state is kept. Most functions check the ID first and give 0, an empty value or nothing for one
 * out of range.
 */
#include "fonts/StandardFonts.h"

#include <algorithm>
#include <utility>

#include "fonts/StandardFontTables.h"

namespace kestrel {

namespace ft = font_tables;

namespace {

// The header's IDs index kStandardFonts directly, and Symbol's ID must be where the Latin fonts
// end, or the width and kerning lookups would read the wrong rows.
static_assert(kStandardFontCount == ft::kStandardFontCount);
static_assert(kSymbol == ft::kLatinFontCount);

// The names loaded documents use for each standard font, each followed by
// "*": the font's own name first, then the names of the matching faces of
// other producers.
constexpr std::string_view kAcceptedNames[kStandardFontCount] = {
    "Courier*CourierNew*CourierNewPSMT*",
    "Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS-BoldMT*",
    "Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*"
    "CourierNewPS-BoldItalicMT*",
    "Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*CourierNewPS-ItalicMT*",
    "Helvetica*Arial*ArialMT*",
    "Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-BoldMT*",
    "Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*"
    "Arial,BoldItalic*Arial-BoldItalicMT*",
    "Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*"
    "Arial-ItalicMT*",
    "Times-Roman*TimesNewRoman*TimesNewRomanPS*TimesNewRomanPSMT*",
    "Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*"
    "TimesNewRomanPS-BoldMT*",
    "Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*"
    "TimesNewRomanPS-ItalicMT*",
    "Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*"
    "TimesNewRomanPS-BoldItalic*TimesNewRomanPS-BoldItalicMT*",
    "Symbol*",
    "ZapfDingbats*",
};

// No range check here: each caller tests the ID before calling.
const ft::TStandardFontRow& Row(int32_t id) {
  return ft::kStandardFonts[id];
}

}  // namespace

std::string_view StandardFontName(int32_t id) {
  return IsStandardFontID(id) ? std::string_view(Row(id).Name) : std::string_view();
}

TSimpleEncoding StandardFontEncoding(int32_t id) {
  if (id == kSymbol) return TSimpleEncoding::Symbol;
  // Any other ID, one out of range included, falls through to WinAnsi.
  if (id == kZapfDingbats) return TSimpleEncoding::ZapfDingbats;
  return TSimpleEncoding::WinAnsi;
}

int32_t FindStandardFont(std::string_view baseFont) {
  if (baseFont.empty()) return -1;
  for (int32_t id = 0; id < kStandardFontCount; ++id) {
    std::string_view names = kAcceptedNames[id];
    // Each accepted-names string ends with "*", so find always succeeds, and remove_prefix(end +
    // 1) drops one name and its star. For "Helvetica*Arial*ArialMT*" the loop compares
    // "Helvetica", then "Arial", then "ArialMT", and stops when the string is used up. Matching is
    // exact and case-sensitive, and the first font in ID order that matches wins.
    while (!names.empty()) {
      const std::size_t end = names.find('*');
      if (names.substr(0, end) == baseFont) return id;
      names.remove_prefix(end + 1);
    }
  }
  return -1;
}

std::string_view StandardFontAcceptedNames(int32_t id) {
  return IsStandardFontID(id) ? kAcceptedNames[id] : std::string_view();
}

int32_t StandardCharWidth(int32_t id, int32_t code) {
  if (!IsStandardFontID(id) || code < 0 || code > 255) return 0;
  // Symbol (12) and ZapfDingbats (13) become rows 0 and 1 of kBuiltInGlyphs through id - kSymbol.
  if (!IsLatinStandardFont(id)) return ft::kBuiltInGlyphs[id - kSymbol][code].Width;
  // The no-break space is measured as the space, code 32.
  if (code == 160) code = ' ';
  // A WinAnsi code without a glyph gives a row that StandardGlyphWidth rejects, so its width comes
  // out 0.
  return StandardGlyphWidth(id,
                            LatinGlyphRow(TSimpleEncoding::WinAnsi, static_cast<uint8_t>(code)));
}

int32_t StandardGlyphWidth(int32_t id, int32_t latinRow) {
  if (!IsLatinStandardFont(id) || latinRow < 0 || latinRow >= kLatinGlyphCount) return 0;
  // Row(id).Widths picks the font's row in kLatinWidths, and the glyph row picks the column.
  return ft::kLatinWidths[Row(id).Widths][latinRow];
}

namespace {

// The pairs of a kerning set whose first glyph is `row`: [begin, end) in
// kKerningSecond and kKerningAmount.
std::pair<int, int> PairsOf(int set, int row) {
  // kKerningIndex has one entry more than there are glyph rows, so row + 1 is a valid end even for
  // the last row.
  return {ft::kKerningIndex[set][row], ft::kKerningIndex[set][row + 1]};
}

}  // namespace

int32_t StandardKerning(int32_t id, TSimpleEncoding encoding, uint8_t first, uint8_t second) {
  if (!IsStandardFontID(id) || Row(id).Kerning < 0) return 0;
  const int32_t a = LatinGlyphRow(encoding, first);
  const int32_t b = LatinGlyphRow(encoding, second);
  if (a < 0 || b < 0) return 0;
  const auto [begin, end] = PairsOf(Row(id).Kerning, a);
  // Within one first glyph, the seconds are sorted by glyph row, so lower_bound finds b or the
  // place it would be. The amount sits at the same index in kKerningAmount.
  const uint8_t* found = std::lower_bound(ft::kKerningSecond + begin, ft::kKerningSecond + end,
                                          static_cast<uint8_t>(b));
  if (found == ft::kKerningSecond + end || *found != b) return 0;
  return ft::kKerningAmount[found - ft::kKerningSecond];
}

std::vector<TKerningPair> StandardKerningPairs(int32_t id, TSimpleEncoding encoding) {
  std::vector<TKerningPair> pairs;
  // Only the Latin encodings have a column in the glyph table's Codes. The enum value doubles as
  // that column.
  if (!IsStandardFontID(id) || Row(id).Kerning < 0 || !IsLatinEncoding(encoding)) return pairs;
  const int set = Row(id).Kerning;
  const auto column = static_cast<std::size_t>(encoding);
  for (int a = 0; a < kLatinGlyphCount; ++a) {
    const int16_t firstCode = ft::kLatinGlyphs[a].Codes[column];
    if (firstCode < 0) continue;
    const auto [begin, end] = PairsOf(set, a);
    for (int k = begin; k < end; ++k) {
      // A pair is kept only when both glyphs have a code in this encoding. The other pairs are
      // dropped.
      const int16_t secondCode = ft::kLatinGlyphs[ft::kKerningSecond[k]].Codes[column];
      if (secondCode >= 0)
        pairs.push_back(
            {KerningPairKey(static_cast<uint32_t>(firstCode), static_cast<uint32_t>(secondCode)),
             ft::kKerningAmount[k]});
    }
  }
  // Pairs come out in the order of the first glyph's row, not by code, so they are sorted by key
  // here.
  std::sort(pairs.begin(), pairs.end(),
            [](const TKerningPair& x, const TKerningPair& y) { return x.PairKey < y.PairKey; });
  return pairs;
}

std::optional<TFontMetrics> NewStandardFontMetrics(int32_t id, TStandardWidthRange range) {
  if (!IsStandardFontID(id)) return std::nullopt;
  TFontMetrics metrics;
  // Only a new Symbol or ZapfDingbats font gets the 32 to 254 range. A new Helvetica gets 24 to
  // 255, which is 232 widths, and a new Symbol font gets 223.
  const bool ownRange = range == TStandardWidthRange::NewFont && !IsLatinStandardFont(id);
  metrics.FirstChar = ownRange ? 32 : 24;
  metrics.LastChar = ownRange ? 254 : 255;
  metrics.Widths.reserve(static_cast<std::size_t>(metrics.LastChar - metrics.FirstChar + 1));
  for (int32_t code = metrics.FirstChar; code <= metrics.LastChar; ++code)
    metrics.Widths.push_back(StandardCharWidth(id, code));
  const ft::TStandardFontRow& row = Row(id);
  metrics.Ascent = row.Ascent;
  metrics.Descent = row.Descent;
  metrics.BBoxLeft = row.BBoxLeft;
  metrics.BBoxTop = row.BBoxTop;
  metrics.BBoxRight = row.BBoxRight;
  metrics.BBoxBottom = row.BBoxBottom;
  return metrics;
}

}  // namespace kestrel
