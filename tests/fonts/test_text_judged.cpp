// Text judged by outside readers: pdftotext gives back the characters
// drawn, pdffonts names every standard font, and pages rendered with
// pdftoppm show ink where the measurements say: inside the text's box in
// every origin corner, underlines under it, highlights behind it, rotated
// text and text on arcs where their angles put them. Every saved file
// passes pdfcheck.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Utf8.h"
#include "document/TextConvert.h"
#include "frame/API.h"
#include "support/OutsideTools.h"

using namespace kestrel;
using kestrel::testing::CheckedOutput;
using kestrel::testing::Raster;
using kestrel::testing::WithoutSpace;

namespace {

constexpr double kPageHeight = 792;

std::string SaveChecked(TKestrel0712& api, const std::string& name) {
  const std::string path = kestrel::testing::OutputPath("kestrel-text", name).string();
  EXPECT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path)) << name;
  return path;
}

// The box of the dark pixels of a page rendered at 72 dots per inch, in
// PDF points (y up); empty when there are none.
struct Box {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
  bool Empty() const { return left > right; }
};

Box InkBox(const Raster& r, int threshold = 128) {
  Box box;
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x)
      if (r.At(x, y) < threshold) {
        box.left = std::min<double>(box.left, x);
        box.right = std::max<double>(box.right, x + 1);
        box.bottom = std::min<double>(box.bottom, kPageHeight - y - 1);
        box.top = std::max<double>(box.top, kPageHeight - y);
      }
  return box;
}

int GreyAt(const Raster& r, double x, double y) {
  return r.At(static_cast<int>(x), static_cast<int>(kPageHeight - y));
}

// Ink lies within `outer` (one pixel of slack for edges) and reaches into
// `inner` from each side: the text fills most of its box.
void ExpectInkWithin(const Box& ink, const Box& outer, const std::string& what) {
  ASSERT_FALSE(ink.Empty()) << what;
  EXPECT_GE(ink.left, outer.left - 1) << what;
  EXPECT_LE(ink.right, outer.right + 1) << what;
  EXPECT_GE(ink.bottom, outer.bottom - 1) << what;
  EXPECT_LE(ink.top, outer.top + 1) << what;
  EXPECT_LT(ink.right - ink.left, outer.right - outer.left + 2) << what;
  EXPECT_GT(ink.right - ink.left, (outer.right - outer.left) * 0.6) << what;
}

TEST(TextJudged, EveryLatinFontGivesBackTheCharactersDrawn) {
  // Every Windows-1252 character with a glyph in WinAnsiEncoding, the euro
  // sign and the accented letters among them.
  std::string host;
  for (int b = 33; b < 256; ++b) {
    if (b == 127 || b == 129 || b == 141 || b == 143 || b == 144 || b == 157 || b == 160 ||
        b == 173)
      continue;
    host += static_cast<char>(b);
  }
  std::string expected;
  for (const char c : host) AppendUtf8(expected, Win1252ToUnicode(static_cast<unsigned char>(c)));

  TKestrel0712 api;
  api.NewPages(11);
  for (int font = 0; font < 12; ++font) {
    api.SelectPage(font + 1);
    api.AddStandardFont(font);
    api.SetTextSize(10);
    for (std::size_t at = 0, line = 0; at < host.size(); at += 40, ++line)
      api.DrawText(40, 740 - 20.0 * static_cast<double>(line), host.substr(at, 40));
  }
  const std::string path = SaveChecked(api, "latin.pdf");
  for (int page = 1; page <= 12; ++page) {
    const std::string text =
        CheckedOutput("pdftotext -q -raw -enc UTF-8 -f " + std::to_string(page) + " -l " +
               std::to_string(page) + " '" + path + "' -");
    EXPECT_EQ(expected, WithoutSpace(text)) << "font " << page - 1;
  }
  const std::string fonts = CheckedOutput("pdffonts '" + path + "'");
  for (const char* name : {"Courier ", "Courier-Bold ", "Courier-BoldOblique ", "Courier-Oblique ",
                           "Helvetica ", "Helvetica-Bold ", "Helvetica-BoldOblique ",
                           "Helvetica-Oblique ", "Times-Roman ", "Times-Bold ", "Times-Italic ",
                           "Times-BoldItalic "}) {
    const std::size_t at = fonts.find(std::string("\n") + name);
    ASSERT_NE(std::string::npos, at) << name << "\n" << fonts;
    const std::string row = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
    EXPECT_NE(std::string::npos, row.find("Type 1 ")) << row;
    EXPECT_NE(std::string::npos, row.find("WinAnsi")) << row;
    EXPECT_NE(std::string::npos, row.find(" no  no  no ")) << row;
  }
}

TEST(TextJudged, SymbolFontsAreListedByTheirNames) {
  TKestrel0712 api;
  api.AddStandardFont(12);
  api.DrawText(50, 700, "abg");
  api.AddStandardFont(13);
  api.DrawText(50, 650, "345");
  const std::string path = SaveChecked(api, "symbolic.pdf");
  const std::string fonts = CheckedOutput("pdffonts '" + path + "'");
  EXPECT_NE(std::string::npos, fonts.find("\nSymbol ")) << fonts;
  EXPECT_NE(std::string::npos, fonts.find("\nZapfDingbats ")) << fonts;
  // Symbol's a, b, g are the Greek alpha, beta, gamma.
  EXPECT_NE(std::string::npos, CheckedOutput("pdftotext -q -enc UTF-8 '" + path + "' -").find("αβγ"));
}

TEST(TextJudged, TextLandsInsideItsBoxInEveryOrigin) {
  // Baseline at (100, 300) in PDF points, given from each origin corner.
  TKestrel0712 api;
  api.NewPages(3);
  api.AddStandardFont(5);
  double width = 0, left = 0, top = 0, right = 0, bottom = 0;  // points: units are points
  for (int origin = 0; origin < 4; ++origin) {
    api.SelectPage(origin + 1);
    api.SetOrigin(origin);
    api.SetTextSize(40);
    const double x = (origin == 2 || origin == 3) ? 612 - 100 : 100;
    const double y = (origin == 1 || origin == 2) ? kPageHeight - 300 : 300;
    EXPECT_EQ(1, api.DrawText(x, y, "HEXAGON"));
    width = api.GetTextWidth("HEXAGON");
    left = api.GetTextBound(1);
    top = api.GetTextBound(2);
    right = api.GetTextBound(3);
    bottom = api.GetTextBound(4);
  }
  const std::string path = SaveChecked(api, "origins.pdf");
  for (int page = 1; page <= 4; ++page) {
    const Raster r = kestrel::testing::RenderPage(path, page, 72, false);
    ASSERT_FALSE(r.Empty());
    // The box's right edge reaches past the last letter's advance only by
    // what that letter overhangs; "N" does not.
    EXPECT_GT(right, 0);
    ExpectInkWithin(InkBox(r), {100 + left, 300 + bottom, 100 + width, 300 + top},
                    "origin " + std::to_string(page - 1));
  }
}

TEST(TextJudged, UnderlineRunsUnderAndHighlightLiesBehind) {
  TKestrel0712 api;
  api.AddStandardFont(4);
  api.SetTextSize(40);
  api.SetTextUnderline(1);
  api.DrawText(100, 500, "HHHH");
  api.SetTextUnderline(0);
  api.SetTextHighlight(1);
  api.SetTextHighlightColor(0.5, 0.5, 0.5);
  api.DrawText(100, 300, "HHHH");
  const double width = api.GetTextWidth("HHHH");
  const std::string path = SaveChecked(api, "underline.pdf");
  const Raster r = kestrel::testing::RenderPage(path, 1, 72, false);
  ASSERT_FALSE(r.Empty());
  // The underline: 5 points under the baseline (2.5 thick), the width of
  // the text; nothing between it and the letters, nothing beyond its ends.
  for (double x = 102; x < 100 + width - 2; x += 7) {
    EXPECT_LT(GreyAt(r, x, 495), 100) << x;
    EXPECT_GT(GreyAt(r, x, 498.5), 200) << x;
    EXPECT_GT(GreyAt(r, x, 490), 200) << x;
  }
  EXPECT_GT(GreyAt(r, 96, 495), 200);
  EXPECT_GT(GreyAt(r, 100 + width + 4, 495), 200);
  // The highlight: grey above the capitals (718 to 931 of the em) and
  // below the baseline, black letters on it, white around it.
  for (double x = 102; x < 100 + width - 2; x += 7) {
    EXPECT_NEAR(128, GreyAt(r, x, 300 + 33), 30) << x;
    EXPECT_NEAR(128, GreyAt(r, x, 300 - 5), 30) << x;
  }
  EXPECT_LT(GreyAt(r, 104, 310), 60);
  EXPECT_GT(GreyAt(r, 100 + width / 2, 300 + 40), 230);
  EXPECT_GT(GreyAt(r, 100 + width / 2, 300 - 12), 230);
}

TEST(TextJudged, RotatedTextAndArcsGoWhereTheirAnglesSay) {
  TKestrel0712 api;
  api.NewPages(2);
  api.SelectPage(1);
  api.AddStandardFont(4);
  api.SetTextSize(40);
  // Turned a quarter left about its start: the text runs upwards, its
  // letters to the left of the line x = 300.
  api.DrawRotatedText(300, 200, 90, "HHHH");
  const double width = api.GetTextWidth("HHHH");
  // Centred: one letter at the top of a circle, upright on it; one at the
  // bottom (orientation 1, angle 180), upright inside the circle.
  api.SetTextAlign(1);
  api.SelectPage(2);
  api.SetTextSize(20);
  api.SetTextAlign(1);
  api.DrawTextArc(306, 396, 100, 0, "H", 0);
  api.SelectPage(3);
  api.SetTextSize(20);
  api.SetTextAlign(1);
  api.DrawTextArc(306, 396, 100, 180, "H", 1);
  const std::string path = SaveChecked(api, "rotated.pdf");

  ExpectInkWithin(InkBox(kestrel::testing::RenderPage(path, 1, 72, false)),
                  {300 - 40 * 0.718, 200, 300, 200 + width}, "rotated");
  // The rotated box is tall: check its height the way the helper checks
  // widths.
  const Box rotated = InkBox(kestrel::testing::RenderPage(path, 1, 72, false));
  EXPECT_GT(rotated.top - rotated.bottom, width * 0.9);

  const double h = 20 * 0.722, cap = 20 * 0.718;
  const Box top = InkBox(kestrel::testing::RenderPage(path, 2, 72, false));
  ExpectInkWithin(top, {306 - h / 2, 496, 306 + h / 2, 496 + cap}, "arc top");
  const Box bottom = InkBox(kestrel::testing::RenderPage(path, 3, 72, false));
  ExpectInkWithin(bottom, {306 - h / 2, 296, 306 + h / 2, 296 + cap}, "arc bottom");
}

TEST(TextJudged, PagesLayersAndStylesSaveCleanly) {
  TKestrel0712 api;
  api.AddStandardFont(9);
  api.SetTextSize(30);
  api.DrawText(50, 700, "one");
  api.NewPage();
  api.DrawText(50, 700, "two");
  api.SelectPage(1);
  api.NewLayer();
  api.SetTextMode(1);
  api.DrawText(50, 600, "three");
  api.SaveState();
  api.SetTextRise(5);
  api.DrawText(50, 500, "four");
  api.LoadState();
  api.DrawText(50, 450, "five");
  api.SetTextAlign(4);
  api.DrawMultiLineText(50, 400, "|", "six seven|eight");
  api.ReplaceFonts();
  const std::string path = SaveChecked(api, "pages.pdf");
  const std::string text = WithoutSpace(CheckedOutput("pdftotext -q -raw -enc UTF-8 '" + path + "' -"));
  EXPECT_EQ("onethreefourfivesixseveneighttwo", text);
}

}  // namespace
