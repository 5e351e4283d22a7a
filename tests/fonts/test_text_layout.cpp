// Text laid out in a width: where lines break (spaces, the break string,
// words cut), how high wrapped text is, how many lines a box keeps, sizes
// fitted to boxes, and boxes on other canvases. Drawn boxes are judged by
// pdftotext's word boxes (every word inside the box, lines as computed) and
// turned boxes by pdftoppm's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "content/Canvas.h"
#include "fonts/TextLayout.h"
#include "frame/API.h"
#include "support/DrawnContent.h"
#include "support/OutsideTools.h"

using namespace kestrel;
using kestrel::testing::CheckedOutput;
using kestrel::testing::CountOf;
using kestrel::testing::DrawnSince;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Helvetica at 12 points: the letter W, and one line (font box 1156 units).
constexpr double kW = 944 * 12 / 1000.0;
constexpr double kLine = 1156 * 12 / 1000.0;

const char kParagraph[] =
    "The quick brown fox jumps over the lazy dog while five boxing wizards jump "
    "quickly and a sphinx of black quartz judges my vow.\r\nPack my box with five "
    "dozen liquor jugs; how vexingly quick daft zebras jump.";

std::string SaveChecked(TKestrel0712& api, const std::string& name) {
  const std::string path = kestrel::testing::OutputPath("kestrel-layout", name).string();
  EXPECT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path)) << name;
  return path;
}

struct Word {
  double xMin, yMin, xMax, yMax;  // pdftotext's: y measured down from the top
  std::string text;
};
using Line = std::vector<Word>;

// The lines of words pdftotext finds on a page.
std::vector<Line> WordLines(const std::string& path, int page) {
  const std::string out = CheckedOutput("pdftotext -bbox-layout -f " + std::to_string(page) +
                                        " -l " + std::to_string(page) + " '" + path + "' -");
  static const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)"
      "</word>");
  std::vector<Line> lines;
  std::size_t at = 0;
  while ((at = out.find("<line ", at)) != std::string::npos) {
    const std::size_t end = out.find("</line>", at);
    const std::string text = out.substr(at, end - at);
    Line line;
    for (std::sregex_iterator m(text.begin(), text.end(), word), e; m != e; ++m)
      line.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]),
                      std::stod((*m)[4]), (*m)[5]});
    lines.push_back(line);
    at = end;
  }
  return lines;
}

std::string Joined(const Line& line) {
  std::string text;
  for (const Word& w : line) text += (text.empty() ? "" : " ") + w.text;
  return text;
}

// The lines GetWrappedText computes, without trailing spaces.
std::vector<std::string> ComputedLines(TKestrel0712& api, double width, const std::string& text) {
  const std::string wrapped = api.GetWrappedText(width, "\n", text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = wrapped.find('\n'); at != std::string::npos;
       at = wrapped.find('\n', start)) {
    std::string line = wrapped.substr(start, at - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    start = at + 1;
  }
  return lines;
}

// Every word lies inside the box (PDF points, y up; half a point of slack).
void ExpectWordsInside(const std::vector<Line>& lines, double left, double top, double width,
                       double height, const std::string& what) {
  const double pageTop = 792;
  for (const Line& line : lines)
    for (const Word& w : line) {
      EXPECT_GE(w.xMin, left - 0.5) << what << ": " << w.text;
      EXPECT_LE(w.xMax, left + width + 0.5) << what << ": " << w.text;
      EXPECT_GE(w.yMin, pageTop - top - 0.5) << what << ": " << w.text;
      EXPECT_LE(w.yMax, pageTop - top + height + 0.5) << what << ": " << w.text;
    }
}

TEST(TextLayout, LinesBreakAtSpacesBreakStringsAndInsideWordsTooWide) {
  struct Case {
    const char* what;
    double width;
    std::string text;
    std::string wrapped;        // GetWrappedText with "|"
    std::string withBreaks;     // GetWrappedTextBreakString with "|"
  };
  const std::vector<Case> cases = {
      {"words that fit share a line", 50, "aaa bbb ccc", "aaa bbb|ccc|", "aaa bbb|ccc|"},
      {"spaces after an automatic break go", 50, "aaa bbb     ccc", "aaa bbb|ccc|",
       "aaa bbb|ccc|"},
      {"spaces before a break string leave one", 50, "a    \r\nb", "a |b|", "a \r\n|b|"},
      {"two break strings give an empty line", 50, "a\r\n\r\nb", "a||b|", "a\r\n|\r\n|b|"},
      {"a closing break string ends a paragraph", 50, "a\r\n", "a|", "a\r\n|"},
      {"a word too wide is cut", 3 * kW + 0.5, "WWWWWWWWWW", "WWW|WWW|WWW|W|",
       "WWW|WWW|WWW|W|"},
      {"the cut rest starts the next line", 3 * kW + 0.5, "ab WWWWW", "ab|WWW|WW|",
       "ab|WWW|WW|"},
      {"one character a line in the narrowest box", kW + 0.01, "WWW", "W|W|W|", "W|W|W|"},
      {"empty text", 50, "", "", ""},
      {"only spaces", 50, "    ", "", ""},
      {"width of the letter W", kW, "a", "", ""},
      {"width 0", 0, "a", "", ""},
      {"negative width", -10, "a", "", ""},
      {"width not a number", kNaN, "a", "", ""},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    EXPECT_EQ(c.wrapped, api.GetWrappedText(c.width, "|", c.text)) << c.what;
    EXPECT_EQ(c.withBreaks, api.GetWrappedTextBreakString(c.width, "|", c.text)) << c.what;
    EXPECT_EQ(CountOf(c.wrapped, "|"), api.GetWrappedTextLineCount(c.width, c.text)) << c.what;
  }
  // A break string longer than the text, and one of the host's own.
  TKestrel0712 api;
  ASSERT_EQ(1, api.SetBreakString("<br><br>"));
  EXPECT_EQ("ab|", api.GetWrappedText(50, "|", "ab"));
  EXPECT_EQ("a<br><br>|b|", api.GetWrappedTextBreakString(50, "|", "a<br><br>b"));
  // CR LF is no break now, and Helvetica has no glyphs for them.
  EXPECT_EQ("ab|", api.GetWrappedText(50, "|", "a\r\nb"));
  ASSERT_EQ(1, api.SetBreakString(""));
  EXPECT_EQ("aaa bbb|ccc|", api.GetWrappedText(50, "|", "aaa bbb ccc"));
}

TEST(TextLayout, HeightAndLinesKeptFollowTheFontBoxAndLineSpacing) {
  TKestrel0712 api;
  EXPECT_DOUBLE_EQ(2 * kLine, api.GetWrappedTextHeight(50, "a\r\nb"));
  ASSERT_EQ(1, api.SetTextSpacing(3));
  EXPECT_DOUBLE_EQ(2 * kLine + 3, api.GetWrappedTextHeight(50, "a\r\nb"));
  ASSERT_EQ(1, api.SetTextSpacing(0));
  EXPECT_EQ(0, api.GetWrappedTextHeight(kW, "a\r\nb"));
  // Millimetres.
  api.SetMeasurementUnits(1);
  EXPECT_NEAR(2 * kLine * 25.4 / 72, api.GetWrappedTextHeight(50, "a\r\nb"), 1e-9);
  api.SetMeasurementUnits(0);

  const std::string tenLines = "a\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na";
  struct Case {
    const char* what;
    double width, height;
    std::string text;
    int32_t options, lines;
  };
  const std::vector<Case> cases = {
      {"ten lines, room for three", 100, 3 * kLine + 1, tenLines, 1, 3},
      {"ten lines, room for all", 100, 10 * kLine, tenLines, 0, 10},
      {"first line only", 100, 500, tenLines, 4, 1},
      {"not one line high", 100, kLine - 1, tenLines, 1, 0},
      {"empty text", 100, 100, "", 1, 1},
      {"empty lines at the end go", 100, 100, "a\r\n\r\n\r\n", 1, 1},
      {"narrower than W", kW - 0.1, 100, "a", 1, 0},
      {"options out of range", 100, 100, "a", 6, 0},
      {"negative options", 100, 100, "a", -1, 0},
      {"height not a number", 100, kNaN, "a", 1, 0},
  };
  for (const Case& c : cases) {
    TKestrel0712 fresh;
    const Bytes before = fresh.GetPageContent();
    EXPECT_EQ(c.lines, fresh.DrawTextBox(100, 700, c.width, c.height, c.text, c.options))
        << c.what;
    const Bytes drawn = DrawnSince(fresh, before);
    const bool something = c.lines > 0 && !c.text.empty();
    EXPECT_EQ(something ? c.lines : 0, CountOf(drawn, "' ") + CountOf(drawn, ")'")) << c.what;
  }
}

TEST(TextLayoutJudged, BoxesPutEveryLineWhereTheWrappingSaysInsideTheBox) {
  TKestrel0712 api;
  ASSERT_NE(api.AddStandardFont(4), 0);
  const double left = 100, top = 700, width = 180, height = 240;
  struct Case {
    const char* what;
    int32_t align, options;
  };
  const std::vector<Case> cases = {{"left, middle", 0, 0},  {"centred, top", 1, 1},
                                   {"right, bottom", 2, 2}, {"justified, top", 3, 1},
                                   {"first line only", 0, 4}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (i > 0) {
      ASSERT_NE(api.NewPage(), 0);
    }
    api.SetTextAlign(cases[i].align);
    ASSERT_EQ(1, api.DrawBox(left, top, width, height, 0));
    const int32_t drawn = api.DrawTextBox(left, top, width, height, kParagraph, cases[i].options);
    EXPECT_EQ(cases[i].options == 4 ? 1 : 8, drawn) << cases[i].what;
  }
  const std::string path = SaveChecked(api, "boxes.pdf");
  api.SetTextAlign(0);
  const std::vector<std::string> expected = ComputedLines(api, width, kParagraph);
  ASSERT_EQ(8u, expected.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<Line> lines = WordLines(path, static_cast<int>(i) + 1);
    const std::size_t count = cases[i].options == 4 ? 1 : expected.size();
    ASSERT_EQ(count, lines.size()) << cases[i].what;
    for (std::size_t l = 0; l < count; ++l)
      EXPECT_EQ(expected[l], Joined(lines[l])) << cases[i].what << " line " << l;
    ExpectWordsInside(lines, left, top, width, height, cases[i].what);
    // Where the block sits: at the top, the bottom or the middle of the box
    // (pdftotext's word boxes run from the font's ascent to its descent).
    const double first = lines.front().front().yMin, last = lines.back().front().yMax;
    const double boxTop = 792 - top, boxBottom = boxTop + height;
    const int vertical = cases[i].options % 3;
    const double off = vertical == 1   ? first - boxTop
                       : vertical == 2 ? boxBottom - last
                                       : (first + last) / 2 - (boxTop + boxBottom) / 2;
    EXPECT_LT(std::abs(off), vertical == 0 ? 4 : 5) << cases[i].what;
    // Right-aligned lines end at the box's right edge, centred ones sit
    // around its middle.
    for (const Line& line : lines) {
      const double anchor = cases[i].align == 2   ? line.back().xMax - (left + width)
                            : cases[i].align == 1 ? (line.front().xMin + line.back().xMax) / 2 -
                                                        (left + width / 2)
                                                  : 0;
      EXPECT_LT(std::abs(anchor), 1) << Joined(line);
    }
  }
}

TEST(TextLayoutJudged, WrappedTextStartsAtItsTopAndKeepsToItsWidth) {
  TKestrel0712 api;
  api.SetOrigin(1);
  ASSERT_EQ(1, api.DrawWrappedText(72, 100, 200, kParagraph));
  EXPECT_EQ(0, api.DrawWrappedText(72, 100, kW - 1, kParagraph));
  const std::string path = SaveChecked(api, "wrapped.pdf");
  const std::vector<Line> lines = WordLines(path, 1);
  const std::vector<std::string> expected = ComputedLines(api, 200, kParagraph);
  ASSERT_EQ(expected.size(), lines.size());
  for (std::size_t l = 0; l < lines.size(); ++l) EXPECT_EQ(expected[l], Joined(lines[l]));
  // The first baseline is at 100 points from the top: the words of the
  // first line reach above it and not far below.
  EXPECT_LT(lines[0][0].yMin, 100);
  EXPECT_GT(lines[0][0].yMax, 100);
  ExpectWordsInside(lines, 72, 792 - 100 + kLine, 200, 1000, "wrapped");
}

TEST(TextLayoutJudged, FittedTextShrinksIntoItsBoxAndGivesTheSizeBack) {
  TKestrel0712 api;
  ASSERT_NE(api.AddStandardFont(4), 0);
  // Already fits: drawn at the size in force.
  Bytes before = api.GetPageContent();
  ASSERT_EQ(1, api.FitTextBox(100, 750, 300, 40, "Short text", 1));
  EXPECT_EQ(1, CountOf(DrawnSince(api, before), " 12 Tf"));
  // Too long for the box at 12 points: a smaller size, then 12 again.
  ASSERT_NE(api.NewPage(), 0);
  ASSERT_EQ(1, api.FitTextBox(100, 700, 150, 60, kParagraph, 0));
  EXPECT_EQ(12, api.GetTextSize());
  const Bytes fitted = api.GetPageContent();
  const std::smatch size = [&] {
    std::smatch m;
    static const std::regex tf(" ([0-9.]+) Tf");
    EXPECT_TRUE(std::regex_search(fitted, m, tf)) << fitted;
    return m;
  }();
  const double found = std::stod(size[1]);
  EXPECT_LT(found, 12);
  // The size is the largest that fits, to a thousandth of a point (as the
  // writer's four decimals show it).
  ASSERT_EQ(1, api.SetTextSize(found));
  EXPECT_LE(api.GetWrappedTextHeight(150, kParagraph), 60);
  ASSERT_EQ(1, api.SetTextSize(found + 0.0011));
  EXPECT_GT(api.GetWrappedTextHeight(150, kParagraph), 60);
  ASSERT_EQ(1, api.SetTextSize(12));
  // Without cutting words: a long word in a narrow box shrinks until it
  // fits whole; with cutting allowed it is cut at 12 points.
  ASSERT_NE(api.NewPage(), 0);
  ASSERT_EQ(1, api.FitTextBox(100, 700, 60, 300, "Incomprehensibilities", 101));
  ASSERT_NE(api.NewPage(), 0);
  ASSERT_EQ(1, api.FitTextBox(100, 700, 60, 300, "Incomprehensibilities", 1));
  // Options out of range, and a box nothing fits into.
  EXPECT_EQ(0, api.FitTextBox(100, 700, 60, 300, "a", 3));
  EXPECT_EQ(0, api.FitTextBox(100, 700, 60, 300, "a", 99));
  EXPECT_EQ(0, api.FitTextBox(100, 700, 60, 0, "a", 1));
  EXPECT_EQ(12, api.GetTextSize());

  const std::string path = SaveChecked(api, "fitted.pdf");
  ExpectWordsInside(WordLines(path, 2), 100, 700, 150, 60, "fitted paragraph");
  const std::vector<Line> whole = WordLines(path, 3);
  ASSERT_EQ(1u, whole.size());
  EXPECT_EQ("Incomprehensibilities", Joined(whole[0]));
  ExpectWordsInside(whole, 100, 700, 60, 300, "whole word");
  EXPECT_GT(WordLines(path, 4).size(), 1u);
}

TEST(TextLayoutJudged, TurnedBoxesInkOnlyTheTurnedArea) {
  TKestrel0712 api;
  api.SetFillColor(0, 0, 0);
  // Turned a quarter counter-clockwise about (300, 400): the box's width
  // runs up from y 400 to 600, its height right from x 300 to 360.
  ASSERT_EQ(4, api.DrawRotatedTextBox(300, 400, 200, 60, 90, kParagraph, 1));
  EXPECT_EQ(0, api.DrawRotatedTextBox(300, 400, 200, 60, kNaN, kParagraph, 1));
  ASSERT_NE(api.NewPage(), 0);
  ASSERT_EQ(1, api.FitRotatedTextBox(300, 400, 200, 60, 90, kParagraph, 1));
  const std::string path = SaveChecked(api, "turned.pdf");
  for (int page = 1; page <= 2; ++page) {
    const kestrel::testing::Raster r = kestrel::testing::RenderPage(path, page, 72, false);
    ASSERT_FALSE(r.Empty());
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x)
        if (r.At(x, y) < 128) {
          x0 = std::min<double>(x0, x);
          x1 = std::max<double>(x1, x + 1);
          y0 = std::min<double>(y0, 792 - y - 1);
          y1 = std::max<double>(y1, 792 - y);
        }
    EXPECT_GE(x0, 299) << page;
    EXPECT_LE(x1, 361) << page;
    EXPECT_GE(y0, 399) << page;
    EXPECT_LE(y1, 601) << page;
    EXPECT_GT(y1 - y0, 150) << page;
  }
}

TEST(TextLayoutJudged, BoxesDrawOnAFormCanvasAsOnThePage) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_NE(api.AddStandardFont(4), 0);
  TPDFFormCanvas form(doc, 0, 0, 200, 200);
  ASSERT_NE(form.Number(), 0);
  // Top left of the form, 180 wide.
  EXPECT_EQ(8, TPDFTextLayout::Of(doc).DrawTextBox(form, 10, 190, 180, 180, kParagraph, 1));
  ASSERT_TRUE(form.Finish());
  TPDFCanvas& page = TPDFCanvases::Of(doc).Current();
  ASSERT_TRUE(page.AddResource("XObject", "KestrelTestForm", form.NewReference()));
  page.Out().Op("q").Number(1).Number(0).Number(0).Number(1).Number(100).Number(300).Op("cm");
  page.Out().Name("KestrelTestForm").Op("Do").Op("Q");
  page.ContentChanged();
  const std::string path = SaveChecked(api, "form.pdf");
  const std::vector<Line> lines = WordLines(path, 1);
  const std::vector<std::string> expected = ComputedLines(api, 180, kParagraph);
  ASSERT_EQ(expected.size(), lines.size());
  for (std::size_t l = 0; l < lines.size(); ++l) EXPECT_EQ(expected[l], Joined(lines[l]));
  ExpectWordsInside(lines, 110, 490, 180, 180, "form");
}

// UTF-16 host text (low byte first, behind FF FE) of `count` times the
// character U+65E5.
std::string Japanese(std::size_t count) {
  std::string text = "\xFF\xFE";
  for (std::size_t i = 0; i < count; ++i) text += "\xE5\x65";
  return text;
}

TEST(TextLayout, JapaneseTextWithoutSpacesIsCutByWidth) {
  TKestrel0712 api;
  ASSERT_NE(api.AddCJKFont(2), 0);
  // 200 characters, a break string, 10 characters.
  const std::string text = Japanese(200) + std::string("\r\0\n\0", 4) + Japanese(10).substr(2);
  const std::string wrapped = api.GetWrappedText(100, "|", text);
  // Two-byte units throughout, each line followed by the unit 00 7C.
  ASSERT_EQ(0u, wrapped.size() % 2);
  std::vector<std::string> lines;
  for (std::size_t start = 0, at;
       (at = wrapped.find(std::string("\0|", 2), start)) != std::string::npos; start = at + 2)
    lines.push_back(wrapped.substr(start, at - start));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(static_cast<int32_t>(lines.size()), api.GetWrappedTextLineCount(100, text));
  // A full line is the most characters whose width stays within 100
  // points; each paragraph is full lines and the rest.
  const std::size_t full = lines[0].size() / 2;
  EXPECT_LE(api.GetTextWidth(Japanese(full)), 100);
  EXPECT_GT(api.GetTextWidth(Japanese(full + 1)), 100);
  std::vector<std::size_t> expected;
  for (std::size_t paragraph : {200u, 10u})
    for (; paragraph > 0; paragraph -= std::min(paragraph, full))
      expected.push_back(std::min(paragraph, full) * 2);
  std::vector<std::size_t> sizes;
  for (const std::string& line : lines) sizes.push_back(line.size());
  EXPECT_EQ(expected, sizes);
  EXPECT_EQ(std::string("\x65\xE5", 2), lines.back().substr(0, 2));
}

}  // namespace
