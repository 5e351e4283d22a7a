// Markup text: the measures of a table of layouts, drawn text judged by
// pdftotext's word boxes, pdffonts, qpdf's view of the links and pdftoppm's
// pixels, a long article continued over several boxes without losing a
// word, the host's settings given back, and hostile markup.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/API.h"
#include "support/DrawnContent.h"
#include "support/OutsideTools.h"

using namespace kestrel;
using kestrel::testing::CheckedOutput;
using kestrel::testing::CountOf;
using kestrel::testing::DrawnSince;

namespace {

// Helvetica: one line (font box 1156 units) at `size` points.
double Line(double size) { return 1156 * size / 1000.0; }

std::string SaveChecked(TKestrel0712& api, const std::string& name) {
  const std::string path = kestrel::testing::OutputPath("kestrel-html", name).string();
  EXPECT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path)) << name;
  return path;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST(HtmlText, MeasuresFollowTheMarkup) {
  struct Case {
    const char* markup;
    double height;
    int lines;
  };
  const Case cases[] = {
      {"a", Line(10), 1},
      {"a<br><br>b", 3 * Line(10), 3},  // an empty line of the default height between
      {"<font size=3>x</font>", Line(8), 1},
      {"<font size=12pt>x</font>", Line(12), 1},
      {"<p>a</p><p>b</p>", 2 * Line(10) + 5, 2},  // only the second paragraph moves down
      {"<p spacing=4pt>a<br>b</p>", 2 * Line(10) + 8, 2},
      // bold's font box is taller (1190 units)
      {"<b>unclosed <i>overlapping</b> tags</i></u></u> <zz>&bogus;", 11.9, 1},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    EXPECT_NEAR(c.height, api.GetHTMLTextHeight(500, c.markup), 1e-6) << c.markup;
    EXPECT_EQ(c.lines, api.GetHTMLTextLineCount(500, c.markup)) << c.markup;
  }
  TKestrel0712 api;
  EXPECT_EQ(0, api.GetHTMLTextHeight(0, "a"));
  EXPECT_EQ(0, api.GetHTMLTextLineCount(-1, "a"));
  EXPECT_EQ(0, api.DrawHTMLText(10, 10, 0, "a"));
  EXPECT_EQ("", api.DrawHTMLTextBox(10, 10, 0, 100, "a"));
  // Widths: the widest line, and wrapping keeps every line within the width.
  const double one = api.GetHTMLTextWidth(1000, "hello world");
  EXPECT_NEAR(one, api.GetHTMLTextWidth(1000, "hello<br>hello world"), 1e-9);
  EXPECT_LE(api.GetHTMLTextWidth(60, "hello world hello world hello world"), 60 + 1e-9);
  EXPECT_EQ(3, api.GetHTMLTextLineCount(60, "hello world hello world hello world"));
  // Measuring draws nothing.
  const Bytes before = api.GetPageContent();
  api.GetHTMLTextHeight(100, "<a href=page:1>x</a>");
  EXPECT_EQ(before, api.GetPageContent());
}

TEST(HtmlTextJudged, WordsFontsLinksAndColoursAsReadersSeeThem) {
  TKestrel0712 api;
  api.NewPage();
  api.SelectPage(1);
  const std::string markup =
      "<p align=justified>alpha beta gamma delta epsilon zeta eta theta iota kappa lambda "
      "mu nu xi omicron pi rho sigma tau upsilon</p><b>bold</b> <i>italic</i> <b><i>both</i></b> "
      "<font color=red size=20pt>red</font> <span background=#0000FF>onblue</span> "
      "<a href=page:2,500>jump</a> x<sup>2</sup>";
  ASSERT_EQ(1, api.DrawHTMLText(50, 750, 200, markup));
  const std::string path = SaveChecked(api, "judged.pdf");

  const std::string text = CheckedOutput("pdftotext -f 1 -l 1 '" + path + "' -");
  const std::vector<std::string> expected = Words(
      "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
      "rho sigma tau upsilon bold italic both red onblue jump x 2");
  std::vector<std::string> got = Words(text);
  EXPECT_EQ(expected, got) << text;

  // Justified lines end at the right edge of the box (x 250).
  const std::string boxes = CheckedOutput("pdftotext -bbox-layout -f 1 -l 1 '" + path + "' -");
  static const std::regex line("<line xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(boxes, m, line)) << boxes;
  EXPECT_NEAR(50, std::stod(m[1]), 0.5);
  EXPECT_NEAR(250, std::stod(m[2]), 1.0);

  const std::string fonts = CheckedOutput("pdffonts '" + path + "'");
  for (const char* name : {"Helvetica ", "Helvetica-Bold ", "Helvetica-Oblique ",
                           "Helvetica-BoldOblique "})
    EXPECT_NE(std::string::npos, fonts.find(name)) << name << "\n" << fonts;

  const std::string json = CheckedOutput("qpdf --json '" + path + "'");
  EXPECT_EQ(1, CountOf(json, "\"/Subtype\": \"/Link\"")) << json.substr(0, 2000);
  EXPECT_NE(std::string::npos, json.find("\"/XYZ\",\n")) << "destination";
  EXPECT_NE(std::string::npos, json.find("500")) << "destination height";

  // The word on blue has blue around it, the red word red pixels.
  const auto page = kestrel::testing::RenderPage(path, 1, 72, true);
  ASSERT_FALSE(page.Empty());
  int blue = 0, red = 0;
  for (int y = 0; y < page.Height; ++y) {
    for (int x = 0; x < page.Width; ++x) {
      const int r = page.At(x, y, 0), g = page.At(x, y, 1), b = page.At(x, y, 2);
      if (b > 200 && r < 60 && g < 60) ++blue;
      if (r > 200 && g < 60 && b < 60) ++red;
    }
  }
  EXPECT_GT(blue, 50);
  EXPECT_GT(red, 20);
}

TEST(HtmlTextJudged, ArticleContinuedOverBoxesLosesNoWord) {
  std::string article, plain;
  for (int i = 0; i < 120; ++i) {
    const std::string n = std::to_string(i);
    article += "<b>w" + n + "</b> a" + n + " <i>e" + n + "</i> <u>u" + n + "</u> ";
    plain += "w" + n + " a" + n + " e" + n + " u" + n + " ";
    if (i % 17 == 0) {
      article += "&lt;b&gt;k" + n + " <br>";
      plain += "<b>k" + n + " ";
    }
  }
  TKestrel0712 api;
  const double full = api.GetHTMLTextHeight(150, article);
  // A box exactly as high as the text needs holds all of it.
  {
    TKestrel0712 one;
    const Bytes rest = one.DrawHTMLTextBox(20, 780, 150, full, article);
    EXPECT_TRUE(rest.empty() || (rest.rfind("<stack><!--", 0) == 0 &&
                                 rest.find("</stack>") + 8 == rest.size()))
        << rest.substr(0, 200);
  }
  Bytes rest = article;
  int boxes = 0;
  for (; !rest.empty() && boxes < 50; ++boxes) {
    if (boxes > 0) api.NewPage();
    rest = api.DrawHTMLTextBox(20, 780, 150, 200, rest);
    if (!rest.empty()) {
      EXPECT_EQ(0u, rest.rfind("<stack><!--", 0));
    }
    if (rest.size() < 200 && rest.find("--></stack>") + 11 == rest.size()) break;
  }
  EXPECT_GT(boxes, 2);
  const std::string path = SaveChecked(api, "article.pdf");
  const std::string text = CheckedOutput("pdftotext '" + path + "' -");
  EXPECT_EQ(Words(plain), Words(text));
  // The bold style was carried from box to box: one bold font resource.
  EXPECT_NE(std::string::npos, CheckedOutput("pdffonts '" + path + "'").find("Helvetica-Bold"));
}

TEST(HtmlText, HostSettingsComeBackAndHostileMarkupEnds) {
  TKestrel0712 api;
  api.AddStandardFont(0);  // Courier
  api.SetTextSize(14);
  api.SetTextColor(0, 0.5, 0);
  api.DrawText(10, 10, "before");
  const Bytes before = api.GetPageContent();
  api.DrawHTMLText(10, 700, 300, "<font color=#ff0000 size=30pt><u>x</u></font> <p align=justified>a b c d</p>");
  api.DrawText(10, 30, "after");
  const Bytes after = DrawnSince(api, before);
  const std::size_t at = after.rfind("BT");
  ASSERT_NE(std::string::npos, at);
  const std::size_t head = after.rfind("ET", at);
  const Bytes prelude = after.substr(head == Bytes::npos ? 0 : head, std::string::npos);
  // The host's green, its font at 14, no spacing or rise are written again.
  EXPECT_NE(std::string::npos, prelude.find("0 0.5 0 rg")) << prelude;
  EXPECT_NE(std::string::npos, prelude.find(" 14 Tf")) << prelude;
  EXPECT_NE(std::string::npos, prelude.find("0 Tw")) << prelude;
  EXPECT_NE(std::string::npos, prelude.find("0 Ts")) << prelude;

  // A character wider than the width ends; a forged state block with an
  // unknown font and an absurd size; UTF-16 text; stray brackets.
  const char* hostile[] = {
      "<font size=400pt>WWWW</font>",
      "<stack><!--00000003DEADBEEF99999999##ff0000        U00000002-->junk--></stack>text",
      "<stack><!--99999999-->",
      "a > b < c <<<>>> <font color=#12 size=-5>d</font><font size=9999999999pt>e</font>",
      "<ul><li>one<li>two</ul><ol><li>three</ol><kstlsbr hyphen=true>z",
  };
  for (const char* h : hostile) {
    EXPECT_EQ(1, api.DrawHTMLText(10, 500, 20, h)) << h;
    const Bytes rest = api.DrawHTMLTextBox(10, 500, 20, 30, h);
    EXPECT_LT(rest.size(), std::string(h).size() + 2000) << h;
  }
  const std::string wide("\xFE\xFF\0a\0<\0b\0r\0>\0b\0&\0l\0t\0;", 22);
  EXPECT_EQ(2, api.GetHTMLTextLineCount(500, wide));
  EXPECT_EQ(1, api.GetHTMLTextLineCount(500, wide.substr(0, 4)));
  SaveChecked(api, "hostile.pdf");
}

TEST(HtmlText, FontSlotsTakeDocumentFontsOnly) {
  TKestrel0712 api;
  const int courier = api.AddStandardFont(0);
  const int times = api.AddStandardFont(8);
  EXPECT_EQ(0, api.SetHTMLNormalFont("", 12345));
  EXPECT_EQ(1, api.SetHTMLNormalFont("", courier));  // fills all four slots
  EXPECT_EQ(1, api.SetHTMLBoldFont("", times));
  api.DrawHTMLText(10, 700, 300, "plain <b>bold</b> <i>italic</i>");
  const std::string path = SaveChecked(api, "slots.pdf");
  const std::string fonts = CheckedOutput("pdffonts '" + path + "'");
  EXPECT_NE(std::string::npos, fonts.find("Courier")) << fonts;
  EXPECT_NE(std::string::npos, fonts.find("Times-Roman")) << fonts;
  EXPECT_EQ(std::string::npos, fonts.find("Helvetica-Bold")) << fonts;
  EXPECT_EQ(Words("plain bold italic"), Words(CheckedOutput("pdftotext '" + path + "' -")));
}

}  // namespace
