// The built-in tables of the standard fonts: the numbers the library is
// documented to report, the published metrics files they were made from,
// and the Latin glyph table against the library's text conversion.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "document/TextConvert.h"
#include "fonts/Encodings.h"
#include "fonts/StandardFonts.h"

using namespace kestrel;

namespace {

struct MetricsRow {
  int32_t id;
  const char* name;
  int32_t left, bottom, right, top, ascent, descent;
};

// The standard font table as documented (box left, bottom, right, top).
const MetricsRow kDocumented[] = {
    {0, "Courier", -28, -250, 628, 805, 629, -157},
    {1, "Courier-Bold", -113, -250, 749, 801, 626, -142},
    {2, "Courier-BoldOblique", -56, -250, 868, 801, 626, -142},
    {3, "Courier-Oblique", -28, -250, 742, 805, 629, -157},
    {4, "Helvetica", -166, -225, 1000, 931, 718, -207},
    {5, "Helvetica-Bold", -170, -228, 1003, 962, 718, -207},
    {6, "Helvetica-BoldOblique", -174, -228, 1114, 962, 718, -207},
    {7, "Helvetica-Oblique", -170, -225, 1116, 931, 718, -207},
    {8, "Times-Roman", -168, -218, 1000, 898, 683, -217},
    {9, "Times-Bold", -168, -218, 1000, 935, 676, -205},
    {10, "Times-Italic", -169, -217, 1010, 883, 683, -205},
    {11, "Times-BoldItalic", -200, -218, 996, 921, 699, -205},
    {12, "Symbol", -180, -293, 1090, 1010, 699, -205},
    {13, "ZapfDingbats", -180, -293, 1090, 1010, 699, -205},
};

TEST(StandardFonts, NamesBoxesAscentsAndDescentsAreTheDocumentedTable) {
  for (const MetricsRow& row : kDocumented) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.name, StandardFontName(row.id));
    const auto metrics = NewStandardFontMetrics(row.id);
    ASSERT_TRUE(metrics.has_value());
    EXPECT_EQ(std::make_tuple(row.left, row.bottom, row.right, row.top),
              std::make_tuple(metrics->BBoxLeft, metrics->BBoxBottom, metrics->BBoxRight,
                              metrics->BBoxTop));
    EXPECT_EQ(row.ascent, metrics->Ascent);
    EXPECT_EQ(row.descent, metrics->Descent);
  }
  for (int32_t id : {-1, 14, 1000}) {
    EXPECT_FALSE(NewStandardFontMetrics(id).has_value()) << id;
    EXPECT_EQ("", StandardFontName(id));
    EXPECT_EQ(0, StandardCharWidth(id, 'A'));
  }
}

TEST(StandardFonts, WidthsQuotedInTheDocumentation) {
  const int32_t space = FindLatinGlyph("space");
  for (int32_t id = kCourier; id <= kCourierOblique; ++id)
    for (int32_t row = 0; row < kLatinGlyphCount; ++row)
      ASSERT_EQ(600, StandardGlyphWidth(id, row)) << id << " " << LatinGlyph(row).Name;
  for (int32_t id = kHelvetica; id <= kHelveticaOblique; ++id)
    EXPECT_EQ(278, StandardGlyphWidth(id, space)) << id;
  for (int32_t id = kTimesRoman; id <= kTimesBoldItalic; ++id)
    EXPECT_EQ(250, StandardGlyphWidth(id, space)) << id;

  struct Case {
    int32_t id;
    int32_t code;  // WinAnsiEncoding
    int32_t width;
  };
  const Case cases[] = {
      {kHelvetica, 'A', 667},
      {kHelveticaBold, 'A', 722},
      {kTimesRoman, 'A', 722},
      {kTimesItalic, 'A', 611},
      {kHelvetica, 'W', 944},
      {kTimesBold, 'W', 1000},
      {kHelvetica, 'i', 222},
      {kHelveticaBold, 'i', 278},
      {kHelvetica, 128, 556},
      // Symbol and ZapfDingbats in their own encodings, codes 32 to 36.
      {kSymbol, 32, 250},
      {kSymbol, 33, 333},
      {kSymbol, 34, 713},
      {kSymbol, 35, 500},
      {kSymbol, 36, 549},
      {kZapfDingbats, 32, 278},
      {kZapfDingbats, 33, 974},
      {kZapfDingbats, 34, 961},
      {kZapfDingbats, 35, 974},
      {kZapfDingbats, 36, 980},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.width, StandardCharWidth(c.id, c.code)) << c.id << " " << c.code;
}

TEST(StandardFonts, NewFontWidthRangesAndTheDocumentedEdgeCases) {
  const auto helvetica = NewStandardFontMetrics(kHelvetica);
  ASSERT_TRUE(helvetica.has_value());
  EXPECT_EQ(24, helvetica->FirstChar);
  EXPECT_EQ(255, helvetica->LastChar);
  EXPECT_EQ(232u, helvetica->Widths.size());
  EXPECT_EQ(667, helvetica->CharWidth(65));
  EXPECT_EQ(278, helvetica->CharWidth(160));  // the no-break space is measured as a space
  EXPECT_EQ(0, helvetica->CharWidth(173));    // no glyph of the table has WinAnsi code 173
  EXPECT_EQ(0, helvetica->CharWidth(20));
  EXPECT_EQ("ab", helvetica->EncodeText("a\xAD"
                                        "b"));
  EXPECT_EQ("Tx", helvetica->EncodeText(std::string("\x01T\x17\x00x", 5)));
  // Standard fonts start without kerning pairs.
  EXPECT_FALSE(helvetica->HasKerning());
  EXPECT_EQ(0, helvetica->Kerning('A', 'V'));

  for (int32_t id : {kSymbol, kZapfDingbats}) {
    const auto added = NewStandardFontMetrics(id);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(32, added->FirstChar);
    EXPECT_EQ(254, added->LastChar);
    EXPECT_EQ(223u, added->Widths.size());
    // Recognized in a loaded document: codes 24 to 255, the codes outside
    // the font's own 32 to 254 with width 0.
    const auto loaded = NewStandardFontMetrics(id, TStandardWidthRange::RecognizedFont);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(24, loaded->FirstChar);
    EXPECT_EQ(255, loaded->LastChar);
    EXPECT_EQ(232u, loaded->Widths.size());
    for (int32_t code = 24; code <= 255; ++code)
      EXPECT_EQ(code >= 32 && code <= 254 ? added->CharWidth(code) : 0, loaded->CharWidth(code))
          << id << " " << code;
  }
  const auto times = NewStandardFontMetrics(kTimesRoman, TStandardWidthRange::RecognizedFont);
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(NewStandardFontMetrics(kTimesRoman)->Widths, times->Widths);
}

TEST(StandardFonts, LoadedFontNamesAreRecognized) {
  struct Case {
    const char* name;
    int32_t id;
  };
  const Case cases[] = {
      {"Arial,Bold", kHelveticaBold},
      {"Arial", kHelvetica},
      {"ArialMT", kHelvetica},
      {"Helvetica-Italic", kHelveticaOblique},
      {"CourierNewPS-BoldItalicMT", kCourierBoldOblique},
      {"TimesNewRoman", kTimesRoman},
      {"TimesNewRomanPS-BoldItalicMT", kTimesBoldItalic},
      {"Times-Italic", kTimesItalic},
      {"Symbol", kSymbol},
      {"ZapfDingbats", kZapfDingbats},
      // Only whole names count: an empty name or a piece of one is no
      // standard font.
      {"", -1},
      {"Bold", -1},
      {"MT", -1},
      {"Courier-", -1},
      {"Helvetica-Narrow", -1},
      {"ABCDEF+Arial", -1},
      {"arial", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.id, FindStandardFont(c.name)) << c.name;
  for (int32_t id = 0; id < kStandardFontCount; ++id) {
    EXPECT_EQ(id, FindStandardFont(StandardFontName(id)));
    // Every accepted name leads back to its font.
    std::string_view names = StandardFontAcceptedNames(id);
    ASSERT_FALSE(names.empty());
    ASSERT_EQ('*', names.back());
    while (!names.empty()) {
      const std::size_t end = names.find('*');
      EXPECT_EQ(id, FindStandardFont(names.substr(0, end))) << names.substr(0, end);
      names.remove_prefix(end + 1);
    }
  }
}

TEST(LatinGlyphTable, RowsAreThePdfDocGlyphsInNameOrder) {
  const char* first[] = {"A",     "AE",     "Aacute", "Acircumflex", "Adieresis", "Agrave",
                         "Aring", "Atilde", "B",      "C",           "Ccedilla",  "D"};
  for (int32_t row = 0; row < 12; ++row) EXPECT_EQ(first[row], LatinGlyph(row).Name);
  int inWinAnsi = 0, inPdfDoc = 0;
  std::set<int> seen[4];
  for (int32_t row = 0; row < kLatinGlyphCount; ++row) {
    const TLatinGlyph glyph = LatinGlyph(row);
    if (row > 0) {
      EXPECT_LT(LatinGlyph(row - 1).Name, glyph.Name);
    }
    EXPECT_EQ(row, FindLatinGlyph(glyph.Name));
    inWinAnsi += glyph.Codes[2] >= 0;
    inPdfDoc += glyph.Codes[3] >= 0;
    for (int column = 0; column < 4; ++column) {
      if (glyph.Codes[column] < 0) continue;
      EXPECT_TRUE(seen[column].insert(glyph.Codes[column]).second)
          << "code " << glyph.Codes[column] << " twice in column " << column;
      EXPECT_EQ(row, LatinGlyphRow(static_cast<TSimpleEncoding>(column),
                                   static_cast<uint8_t>(glyph.Codes[column])));
    }
  }
  EXPECT_EQ(216, inWinAnsi);
  EXPECT_EQ(229, inPdfDoc);
  EXPECT_EQ(149u, seen[0].size());  // StandardEncoding
  EXPECT_EQ("", LatinGlyph(229).Name);
  EXPECT_EQ("", LatinGlyph(-1).Name);
  EXPECT_EQ(-1, FindLatinGlyph("uni20AC"));
  EXPECT_EQ(-1, FindLatinGlyph(""));
}

TEST(LatinGlyphTable, CodesOfWellKnownGlyphs) {
  struct Case {
    const char* name;
    char32_t unicode;
    int16_t standard, macRoman, winAnsi, pdfDoc;
  };
  // Where the encodings disagree most: quotes, the euro and currency signs,
  // ligatures and the glyphs only PDFDocEncoding has.
  const Case cases[] = {
      {"quoteright", 0x2019, 0x27, 0xD5, 0x92, 0x90},
      {"quotesingle", 0x27, 0xA9, 0x27, 0x27, 0x27},
      {"grave", 0x60, 0xC1, 0x60, 0x60, 0x60},
      {"currency", 0xA4, 0xA8, 0xDB, 0xA4, 0xA4},
      {"Euro", 0x20AC, -1, -1, 0x80, 0xA0},
      {"fi", 0xFB01, 0xAE, 0xDE, -1, 0x93},
      {"minus", 0x2212, -1, -1, -1, 0x8A},
      {"Lslash", 0x141, 0xE8, -1, -1, 0x95},
      {"dotlessi", 0x131, 0xF5, 0xF5, -1, 0x9A},
      {"eacute", 0xE9, -1, 0x8E, 0xE9, 0xE9},
      {"space", 0x20, 0x20, 0x20, 0x20, 0x20},
      {"hyphen", 0x2D, 0x2D, 0x2D, 0x2D, 0x2D},
      {"mu", 0xB5, -1, 0xB5, 0xB5, 0xB5},
  };
  for (const Case& c : cases) {
    const TLatinGlyph glyph = LatinGlyph(FindLatinGlyph(c.name));
    ASSERT_EQ(c.name, glyph.Name);
    EXPECT_EQ(c.unicode, glyph.Unicode) << c.name;
    EXPECT_EQ(std::make_tuple(c.standard, c.macRoman, c.winAnsi, c.pdfDoc),
              std::make_tuple(glyph.Codes[0], glyph.Codes[1], glyph.Codes[2], glyph.Codes[3]))
        << c.name;
  }
}

// The WinAnsiEncoding and PDFDocEncoding columns against the conversion
// between host text and PDF text strings: a glyph of both encodings has
// the host byte and the PDF byte that the conversion pairs; a glyph only
// PDFDocEncoding has is paired with a host byte that shows no character
// (a control, an unassigned byte, the no-break space or the soft hyphen).
TEST(LatinGlyphTable, AgreesWithTheHostTextConversion) {
  for (int32_t row = 0; row < kLatinGlyphCount; ++row) {
    const TLatinGlyph glyph = LatinGlyph(row);
    SCOPED_TRACE(std::string(glyph.Name));
    const auto pdf = static_cast<unsigned char>(glyph.Codes[3]);
    if (glyph.Codes[2] >= 0) {
      const auto host = static_cast<unsigned char>(glyph.Codes[2]);
      EXPECT_EQ(pdf, Win1252ToPdfDoc(host));
      EXPECT_EQ(glyph.Unicode, Win1252ToUnicode(host));
    } else {
      const char16_t hostCharacter = Win1252ToUnicode(PdfDocToWin1252(pdf));
      EXPECT_TRUE(hostCharacter < 0x20 || (hostCharacter >= 0x80 && hostCharacter <= 0xA0) ||
                  hostCharacter == 0xAD)
          << std::hex << int(hostCharacter);
    }
  }
}

// A small reader of the published metrics files, independent of the
// generator: widths by glyph name and by code, and the kerning pairs.
struct AfmFile {
  std::map<std::string, int> widthByName;
  std::map<int, int> widthByCode;
  std::vector<std::tuple<std::string, std::string, int>> kerning;
};

AfmFile ReadAfm(const std::string& fontName) {
  AfmFile afm;
  std::ifstream in(std::string(KESTREL_SHARED_DIR) + "/data/afm/" + fontName + ".afm");
  EXPECT_TRUE(in.good()) << fontName;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "C") {
      int code = 0, width = 0;
      std::string semicolon, wx, n, name;
      words >> code >> semicolon >> wx >> width >> semicolon >> n >> name;
      EXPECT_EQ("WX", wx);
      EXPECT_EQ("N", n);
      afm.widthByName[name] = width;
      if (code >= 0) afm.widthByCode[code] = width;
    } else if (key == "KPX") {
      std::string first, second;
      int amount = 0;
      words >> first >> second >> amount;
      afm.kerning.emplace_back(first, second, amount);
    }
  }
  return afm;
}

TEST(StandardFonts, EveryWidthAndKerningPairIsTheMetricsFiles) {
  for (int32_t id = 0; id < kStandardFontCount; ++id) {
    const std::string name(StandardFontName(id));
    SCOPED_TRACE(name);
    const AfmFile afm = ReadAfm(name);
    if (IsLatinStandardFont(id)) {
      for (int32_t row = 0; row < kLatinGlyphCount; ++row) {
        const std::string glyph(LatinGlyph(row).Name);
        ASSERT_EQ(1u, afm.widthByName.count(glyph)) << glyph;
        ASSERT_EQ(afm.widthByName.at(glyph), StandardGlyphWidth(id, row)) << glyph;
      }
    } else {
      for (int32_t code = 0; code < 256; ++code) {
        const auto found = afm.widthByCode.find(code);
        EXPECT_EQ(found == afm.widthByCode.end() ? 0 : found->second, StandardCharWidth(id, code))
            << code;
      }
    }
    // Pairs between glyphs of the table, read through PDFDocEncoding (which
    // has every glyph of the table); the sign turns so that positive amounts
    // move the second glyph closer.
    std::size_t expected = 0;
    for (const auto& [first, second, amount] : afm.kerning) {
      const TLatinGlyph a = LatinGlyph(FindLatinGlyph(first));
      const TLatinGlyph b = LatinGlyph(FindLatinGlyph(second));
      if (a.Name.empty() || b.Name.empty() || amount == 0) continue;
      ++expected;
      ASSERT_EQ(-amount,
                StandardKerning(id, TSimpleEncoding::PDFDoc, static_cast<uint8_t>(a.Codes[3]),
                                static_cast<uint8_t>(b.Codes[3])))
          << first << " " << second;
    }
    const std::vector<TKerningPair> pairs = StandardKerningPairs(id, TSimpleEncoding::PDFDoc);
    EXPECT_EQ(expected, pairs.size());
    for (std::size_t i = 1; i < pairs.size(); ++i)
      ASSERT_LT(pairs[i - 1].PairKey, pairs[i].PairKey);
  }
}

TEST(StandardFonts, PublishedKerningByEncoding) {
  EXPECT_EQ(70, StandardKerning(kHelvetica, TSimpleEncoding::WinAnsi, 'A', 'V'));
  EXPECT_EQ(70, StandardKerning(kHelveticaOblique, TSimpleEncoding::WinAnsi, 'A', 'V'));
  EXPECT_EQ(0, StandardKerning(kHelvetica, TSimpleEncoding::WinAnsi, 'V', 'X'));
  EXPECT_EQ(0, StandardKerning(kCourier, TSimpleEncoding::WinAnsi, 'A', 'V'));
  EXPECT_EQ(0, StandardKerning(kHelvetica, TSimpleEncoding::Symbol, 'A', 'V'));
  EXPECT_EQ(0, StandardKerning(99, TSimpleEncoding::WinAnsi, 'A', 'V'));
  // The same glyph pair under the codes of two encodings: "L" and the right
  // single quote (WinAnsi 0x92, StandardEncoding 0x27).
  const int32_t lQuote = StandardKerning(kTimesRoman, TSimpleEncoding::WinAnsi, 'L', 0x92);
  EXPECT_GT(lQuote, 0);
  EXPECT_EQ(lQuote, StandardKerning(kTimesRoman, TSimpleEncoding::Standard, 'L', 0x27));
  // Ready for a font's own list.
  TFontMetrics metrics = *NewStandardFontMetrics(kHelvetica);
  metrics.SetKerningPairs(StandardKerningPairs(kHelvetica, TSimpleEncoding::WinAnsi));
  EXPECT_EQ(70, metrics.Kerning('A', 'V'));
  EXPECT_TRUE(StandardKerningPairs(kSymbol, TSimpleEncoding::WinAnsi).empty());
  EXPECT_TRUE(StandardKerningPairs(kHelvetica, TSimpleEncoding::ZapfDingbats).empty());
}

}  // namespace
