// Glyph-outline subsets: characters, codes, glyph procedures, widths and
// the ToUnicode map, from made-up outlines and from a real face.
#include <gtest/gtest.h>

#include <string>

#include "fonts/OutlineSubset.h"
#include "fonts/TrueType.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

using namespace kestrel;
using namespace kestrel::platform;

namespace {

// A square of side 100 with an advance of 600 for every character but
// those without a glyph ('?' and U+4E00 here).
bool Square(char16_t c, TGlyphOutline& o) {
  if (c == u'?' || c == u'\u4E00') return false;
  o = TGlyphOutline();
  o.AdvanceWidth = 600;
  TOutlineContour contour;
  contour.Start = {0, 0};
  contour.Segments.push_back({TOutlineSegmentKind::Line, {{100, 0}, {100, 100}, {0, 100}}});
  o.Contours.push_back(contour);
  return true;
}

}  // namespace

// SubsetCharacters drops repeats and keeps first-seen order, so "AbA" gives "Ab"; the second half
// of the test expects it to stop after 255 characters.
TEST(OutlineSubset, CharactersAreTakenOnceInOrderUpTo255) {
  EXPECT_EQ(u"Ab", SubsetCharacters(u"AbA"));
  std::u16string many;
  // 300 distinct characters from U+0100 up, written twice, so every repeat comes after all the
  // firsts and only the first 255 of them should be kept.
  for (char16_t c = 0x100; c < 0x100 + 300; ++c) many += c;
  const std::u16string got = SubsetCharacters(many + many);
  ASSERT_EQ(255u, got.size());
  EXPECT_EQ(many.substr(0, 255), got);
}

TEST(OutlineSubset, CodesFollowTheSystemCodePageThenCountDownFrom255) {
  // Traced expectations: 'A' and 'b' keep their code-page bytes 65 and 98, U+00E9 keeps 0xE9, and
  // the characters the test expects outside the code page (U+0416, U+0417, U+20AC) take 255, 254,
  // 253 in the order they are first met; '?' gets no glyph from Square.
  const TOutlineSubset s = BuildOutlineSubset(u"AbA\u0416\u0417\u00E9\u20AC?", Square);
  ASSERT_EQ(6u, s.Glyphs.size()) << "'?' has no glyph and is left out";
  struct Case {
    char16_t c;
    const char* name;
    int32_t code;
  } cases[] = {{u'A', "Kestrel0041", 65},        {u'b', "Kestrel0062", 98},
               {u'\u0416', "Kestrel0416", 255}, {u'\u0417', "Kestrel0417", 254},
               {u'\u00E9', "Kestrel00E9", 0xE9}, {u'\u20AC', "Kestrel20AC", 253}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(cases[i].c, s.Glyphs[i].Character);
    EXPECT_EQ(cases[i].name, s.Glyphs[i].Name);
    EXPECT_EQ(cases[i].code, s.Glyphs[i].Code) << cases[i].name;
    // GlyphAtCode is the reverse map, from a code back to the glyph's index in Glyphs.
    EXPECT_EQ(static_cast<int32_t>(i), s.GlyphAtCode[static_cast<std::size_t>(cases[i].code)]);
  }
  EXPECT_EQ(65, s.FirstChar);
  EXPECT_EQ(255, s.LastChar);
  // Widths spans FirstChar to LastChar: 255 - 65 + 1 = 191 entries, indexed by code - 65, so
  // Widths[1] is code 66 ('B', not in the subset, width 0) and Widths[33] is 'b'.
  ASSERT_EQ(191u, s.Widths.size());
  EXPECT_EQ(600, s.Widths[0]);
  EXPECT_EQ(0, s.Widths[1]);
  EXPECT_EQ(600, s.Widths[98 - 65]);
  // FontBox is expected to be the union of the glyph boxes, here every glyph's 0 0 100 100 square.
  EXPECT_EQ((std::array<int32_t, 4>{0, 0, 100, 100}), s.FontBox);
}

TEST(OutlineSubset, TakenCodesCountDownFrom255To1) {
  // 255 characters past Latin-1 fill every code from 255 down to 1.
  std::u16string chars;
  // U+0400 to U+04FE: 255 characters, none with a code-page byte, so the codes run 255, 254, ...
  // down to 1 and code 0 is never handed out.
  for (char16_t c = 0x400; c < 0x400 + 255; ++c) chars += c;
  const TOutlineSubset s = BuildOutlineSubset(chars, Square);
  ASSERT_EQ(255u, s.Glyphs.size());
  EXPECT_EQ(255, s.Glyphs[0].Code);
  EXPECT_EQ(1, s.Glyphs[254].Code);
  EXPECT_EQ(1, s.FirstChar);
  EXPECT_EQ(255, s.LastChar);
  // Latin-1 characters that the system code page lacks all ask for '?':
  // the first gets it, the others the highest free codes.
  const TOutlineSubset q = BuildOutlineSubset(u"\u0081\u008D\u0416?", Square);
  ASSERT_EQ(3u, q.Glyphs.size());
  EXPECT_EQ('?', q.Glyphs[0].Code);
  EXPECT_EQ(255, q.Glyphs[1].Code);
  EXPECT_EQ(254, q.Glyphs[2].Code);
}

TEST(OutlineSubset, GlyphProceduresAreFilledPathsWithTwoDecimals) {
  // A line, then a quadratic B-spline with two control points: it passes
  // through their midpoint (50, 150) and ends at (0, 100).
  TGlyphOutline o;
  o.AdvanceWidth = 612;
  TOutlineContour c;
  c.Start = {0, 0};
  c.Segments.push_back({TOutlineSegmentKind::Line, {{100, 0}, {100, 100}}});
  // With two control points the first quadratic piece ends at their midpoint; raised to a cubic,
  // the control points are start + 2/3 (control - start) and end + 2/3 (control - end): from
  // (100,100) via (100,150) to (50,150) that gives (100,133.33) and (83.33,150).
  c.Segments.push_back({TOutlineSegmentKind::QSpline, {{100, 150}, {0, 150}, {0, 100}}});
  o.Contours.push_back(c);
  TOutlineContour cubic;
  cubic.Start = {10.126, -20.5};
  cubic.Segments.push_back({TOutlineSegmentKind::Cubic, {{20, -20}, {30, -10}, {40, 0}}});
  o.Contours.push_back(cubic);
  std::array<int32_t, 4> box{};
  // Decimals are cut, not rounded (16.666 gives 16.66, 10.126 gives 10.12), while the d1 box takes
  // -20.5 down to -21; each contour closes with h and a single f fills all of them.
  EXPECT_EQ("612 0 0 -21 100 150 d1\n"
            "0 0 m\n100 0 l\n100 100 l\n"
            "100 133.33 83.33 150 50 150 c\n"
            "16.66 150 0 133.33 0 100 c\nh\n"
            "10.12 -20.5 m\n20 -20 30 -10 40 0 c\nh\nf\n",
            GlyphProcedure(o, box));
  // The box is also written to the out-parameter, which the caller keeps per glyph.
  EXPECT_EQ((std::array<int32_t, 4>{0, -21, 100, 150}), box);

  // An outline without contours gets the inverted box 1000 1000 0 0 and a procedure holding only
  // the fill.
  TGlyphOutline space;
  space.AdvanceWidth = 278;
  EXPECT_EQ("278 0 1000 1000 0 0 d1\nf\n", GlyphProcedure(space, box));
}

TEST(OutlineSubset, ToUnicodeMapsEachCodeInBlocksOfFifty) {
  // Input order is "bA", yet the bfchar entries come out in code order, 0x41 before 0x62.
  const TOutlineSubset two = BuildOutlineSubset(u"bA", Square);
  EXPECT_EQ(
      "%!PS-Adobe-3.0 Resource-CMap\r/CIDInit /ProcSet findresource begin\n12 dict begin\n\n"
      "begincmap\n/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n/Ordering () def\n"
      "/Supplement 0 def\nend def\n\n/CMapName /Adobe--000 def\n/CMapType 2 def\n\nWMode 0 def\n\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
      "2 beginbfchar\n<41> <0041>\n<62> <0062>\nendbfchar\n"
      "\nendcmap\nCMapName currentdict /CMap\ndefineresource pop\nend\nend",
      two.ToUnicodeMap());
  std::u16string chars;
  // 60 characters from U+3041 take codes 255 down to 196 (0xC4); written in code order, the first
  // block of 50 covers C4 to F5 and the second the remaining 10, F6 to FF. Code 255 - k holds
  // U+3041 + k, so F5 (k = 10) holds U+304B.
  for (char16_t c = 0x3041; c < 0x3041 + 60; ++c) chars += c;
  const std::string map = BuildOutlineSubset(chars, Square).ToUnicodeMap();
  // Codes 255 down to 196 (C4), written in code order.
  EXPECT_NE(std::string::npos, map.find("\n50 beginbfchar\n<C4> <307C>\n"));
  EXPECT_NE(std::string::npos, map.find("<F5> <304B>\nendbfchar\n10 beginbfchar\n<F6> <304A>\n"));
  EXPECT_NE(std::string::npos, map.find("<FF> <3041>\nendbfchar\n\nendcmap"));
}

TEST(OutlineSubset, AnInstalledFacesOutlinesBecomeGlyphProcedures) {
  const std::string path = std::string(KESTREL_SHARED_DIR) + "/corpus/fontfiles/LiberationSans-Regular.ttf";
  // Registering the font file lets OpenSystemFont find the face by its family name.
  auto registration = RegisterFontFile(path, SystemTempPath() + "KestrelTempFont.fot",
                                       CheckedFontFamily);
  ASSERT_TRUE(registration);
  auto font = OpenSystemFont("Liberation Sans", TFontStyle::Regular, charset::kRussian);
  ASSERT_TRUE(font);
  // The callback forwards to the face's own outlines, so a character the face lacks (U+4E2D here)
  // returns false and is dropped.
  const TOutlineSubset s = BuildOutlineSubset(u"O \u0416\u4E2D", [&](char16_t c, TGlyphOutline& o) {
    return font->GlyphOutline(c, o);
  });
  ASSERT_EQ(3u, s.Glyphs.size()) << "the Chinese character is not in the face";
  const TSubsetGlyph& o = s.Glyphs[0];
  EXPECT_EQ(79, o.Code);
  EXPECT_NEAR(778, o.Width, 1);
  // Two closed rings, curves only where the outline is quadratic.
  std::size_t rings = 0;
  // Each closed contour ends in an "h" line; 'O' has an outer and an inner ring. Incrementing at
  // after a match moves the search past it.
  for (std::size_t at = 0; (at = o.Procedure.find("\nh\n", at)) != std::string::npos; ++at) ++rings;
  EXPECT_EQ(2u, rings);
  EXPECT_NE(std::string::npos, o.Procedure.find(" c\n"));
  // The procedure starts with the d1 line, whose first number is the glyph's width.
  EXPECT_EQ(0u, o.Procedure.find(std::to_string(o.Width) + " 0 "));
  EXPECT_GT(o.Box[3], 690);
  EXPECT_LT(o.Box[1], 0);
  EXPECT_EQ("Kestrel0020", s.Glyphs[1].Name);
  EXPECT_EQ(32, s.Glyphs[1].Code);
  // The space has no contours, so its box is the inverted one seen in GlyphProcedures.
  EXPECT_EQ((std::array<int32_t, 4>{1000, 1000, 0, 0}), s.Glyphs[1].Box);
  // U+0416 is the first character without a code-page byte, so it takes 255.
  EXPECT_EQ(255, s.Glyphs[2].Code);
  EXPECT_EQ(32, s.FirstChar);
  EXPECT_EQ(255, s.LastChar);
}
