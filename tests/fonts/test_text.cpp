// Text objects byte for byte: the pending text state and when it is
// written, shared text objects, alignment, kerning arrays, colours,
// highlights and underlines, several lines, rotation, arcs, styles,
// measuring, and bad input that must never reach the content stream as an
// invalid number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <regex>
#include <string>

#include "frame/API.h"
#include "support/DrawnContent.h"

using namespace kestrel;
using kestrel::testing::CountOf;
using kestrel::testing::DrawnSince;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Every token outside strings is a number, a name or an operator: never
// "nan", "inf" or an exponent.
bool OperandsAreValid(const Bytes& content) {
  // Strings are cut out first so that their bytes, which may hold anything, are not split into
  // tokens; each string leaves a single space, so the tokens on either side stay apart.
  Bytes outside;
  int depth = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (depth > 0) {
      // Inside a string a backslash skips the next byte, so an escaped parenthesis does not change
      // the nesting depth. Unescaped parentheses nest, as in "(a(b)c)".
      if (c == '\\') ++i;
      else if (c == '(') ++depth;
      else if (c == ')') --depth;
      continue;
    }
    if (c == '(') {
      ++depth;
      outside += ' ';
      continue;
    }
    outside += c;
  }
  // Accepts signed plain decimals such as "-2", "1." or ".5", names starting with a slash,
  // operator words made of letters, "*" and "'", and lone brackets. "1e300" matches none of these.
  static const std::regex token("-?([0-9]+\\.?[0-9]*|\\.[0-9]+)|/[!-~]+|[A-Za-z*']+|\\[|\\]");
  std::size_t start = 0;
  while (start < outside.size()) {
    // Brackets are separators as well as tokens, so "[1.5" splits into "" and "1.5"; the empty
    // pieces are skipped below. At the end of the text, npos makes substr take the rest.
    const std::size_t end = outside.find_first_of(" \n[]", start);
    const Bytes word = outside.substr(start, end - start);
    if (!word.empty() && !std::regex_match(word, token)) {
      ADD_FAILURE() << "bad token \"" << word << "\" in\n" << content;
      return false;
    }
    if (end == Bytes::npos) break;
    start = end + 1;
  }
  return true;
}

// A fresh instance with Helvetica selected and the page's content so far.
struct Fixture {
  // Each test gets its own instance, so settings left pending by one test cannot leak into
  // another.
  TKestrel0712 api;
  Bytes before;
  Bytes font;
  Fixture() {
    api.AddStandardFont(4);
    font = "/" + api.FontReference() + " 12 Tf\n";
    // Taken after the font is added, so Drawn returns only what the test itself wrote.
    before = api.GetPageContent();
  }
  Bytes Drawn() { return DrawnSince(api, before); }
};

TEST(TextObject, FirstTextWritesTheWholeStateThenTheTextObject) {
  Fixture f;
  ASSERT_EQ(1, f.api.DrawText(100, 700, "Hi"));
  // The expected bytes fix the order of the first full write: mode, font, fill colour, scaling,
  // rise, then word and character spacing, all ahead of BT.
  EXPECT_EQ("0 Tr\n" + f.font + "0 0 0 rg\n100 Tz\n0 Ts\n0 Tw 0 Tc\nBT\n1 0 0 1 100 700 Tm\n(Hi)Tj\nET\n",
            f.Drawn());
}

TEST(TextObject, TwoTextsInARowShareOneTextObject) {
  Fixture f;
  f.api.DrawText(10, 10, "a");
  f.api.DrawText(10, 30, "b");
  const Bytes drawn = f.Drawn();
  EXPECT_EQ(1, CountOf(drawn, "BT\n"));
  EXPECT_EQ(1, CountOf(drawn, "ET\n"));
  EXPECT_NE(Bytes::npos, drawn.find("(a)Tj\n1 0 0 1 10 30 Tm\n(b)Tj\nET\n"));
  // A setting in between writes its operator outside, so a new object starts.
  f.api.SetTextColor(2, -1, 0.5);
  f.api.DrawText(10, 50, "c");
  EXPECT_NE(Bytes::npos, f.Drawn().find("ET\n1 0 0.5 rg\nBT\n1 0 0 1 10 50 Tm\n(c)Tj\n"));
}

TEST(TextObject, SettersWriteOnlyWhatChangedInFrontOfTheNextText) {
  Fixture f;
  f.api.DrawText(0, 0, "x");
  // Taken after the first text, so only the settings that changed show up in Drawn.
  f.before = f.api.GetPageContent();
  f.api.SetTextSize(20);
  f.api.SetTextScaling(50);
  f.api.SetTextRise(3);
  f.api.SetTextCharSpacing(1.5);
  f.api.SetTextWordSpacing(2);
  f.api.SetTextMode(1);
  f.api.DrawText(0, 0, "y");
  const Bytes size = "/" + f.api.FontReference() + " 20 Tf\n";
  // A stroking mode brings the pending stroke settings along.
  EXPECT_EQ("1 Tr\n0 0 0 RG\n1 w\n[] 0 d\n" + size +
                "0 0 0 rg\n50 Tz\n3 Ts\n1.5 Tc 2 Tw\nBT\n1 0 0 1 0 0 Tm\n(y)Tj\nET\n",
            f.Drawn());
  EXPECT_DOUBLE_EQ(20, f.api.GetTextSize());
}

TEST(TextObject, SelectingAFontAgainSetsTheSizeBackTo12) {
  Fixture f;
  f.api.SetTextSize(20);
  // Selecting the font that is already selected still succeeds and resets the size from 20 to 12.
  EXPECT_EQ(1, f.api.SelectFont(f.api.SelectedFont()));
  EXPECT_DOUBLE_EQ(12, f.api.GetTextSize());
  for (double size : {0.0, -5.0}) {
    f.api.SetTextSize(size);
    // Zero and negative sizes are not refused; both become 1.
    EXPECT_DOUBLE_EQ(1, f.api.GetTextSize()) << size;
  }
  // Sizes that could not be written are refused.
  f.api.SetTextSize(30);
  // Each refusal returns 0 and leaves the earlier size of 30 in place.
  for (double size : {kNaN, kInf, 1e300}) EXPECT_EQ(0, f.api.SetTextSize(size)) << size;
  EXPECT_DOUBLE_EQ(30, f.api.GetTextSize());
}

TEST(TextObject, AlignmentMovesTheStartByTheTextWidth) {
  Fixture f;
  const double width = f.api.GetTextWidth("Wide");
  // 12 * 2278 / 1000 = 27.336. Right alignment starts at 300 - 27.336 = 272.664, and centring at
  // 300 - 13.668 = 286.332.
  EXPECT_NEAR(12 * (944 + 556 + 222 + 556) / 1000.0, width, 1e-9);
  f.api.SetTextAlign(2);
  f.api.DrawText(300, 500, "Wide");
  f.api.SetTextAlign(1);
  f.api.DrawText(300, 480, "Wide");
  const Bytes drawn = f.Drawn();
  EXPECT_NE(Bytes::npos, drawn.find("1 0 0 1 272.664 500 Tm\n")) << drawn;
  EXPECT_NE(Bytes::npos, drawn.find("1 0 0 1 286.332 480 Tm\n")) << drawn;
  // Any other value means left.
  f.api.SetTextAlign(9);
  f.api.DrawText(300, 460, "Wide");
  EXPECT_NE(Bytes::npos, f.Drawn().find("1 0 0 1 300 460 Tm\n"));
}

TEST(TextObject, KerningAppliedWritesTheAmountsBetweenRuns) {
  Fixture f;
  EXPECT_EQ(0, f.api.GetKerning("AV"));
  EXPECT_EQ(0, f.api.FontHasKerning());
  // Only two-character pairs are accepted, as the refusal of "AVA" below shows.
  EXPECT_EQ(1, f.api.SetKerning("AV", 80));
  EXPECT_EQ(1, f.api.SetKerning("VA", 70));
  EXPECT_EQ(80, f.api.GetKerning("AV"));
  EXPECT_EQ(1, f.api.FontHasKerning());
  EXPECT_EQ(0, f.api.SetKerning("AVA", 1));
  EXPECT_EQ(0, f.api.GetKerning("A"));
  // UseKerning accepts only 0 and 1 here.
  EXPECT_EQ(0, f.api.UseKerning(3));
  EXPECT_EQ(1, f.api.UseKerning(1));
  f.api.DrawText(10, 10, "AVAx");
  // Each amount goes in front of the run it moves. No pair is set for "Ax", so "Ax" stays one run.
  EXPECT_NE(Bytes::npos, f.Drawn().find("[\n(A)\n80 (V)\n70 (Ax)] TJ\nET\n")) << f.Drawn();
  // Kerning stays applied on the next page.
  f.api.NewPage();
  // A new page has different content, so the snapshot is taken again before measuring what is
  // drawn on it.
  f.before = f.api.GetPageContent();
  f.api.DrawText(10, 10, "AV");
  EXPECT_NE(Bytes::npos, f.Drawn().find("[\n(A)\n80 (V)] TJ\n"));
  f.api.UseKerning(0);
  f.api.DrawText(10, 10, "AV");
  EXPECT_NE(Bytes::npos, f.Drawn().find("(AV)Tj\n"));
}

TEST(TextObject, CharactersTheFontCannotShowAreDropped) {
  Fixture f;
  // The explicit length keeps the embedded zero byte. Splitting the literal stops "\xADb" from
  // being read as one hex escape.
  const Bytes withZero("a\xAD" "b\x00\x01\x17z", 7);
  f.api.DrawText(10, 10, withZero);
  f.api.DrawText(10, 30, "(\\)");
  const Bytes drawn = f.Drawn();
  EXPECT_NE(Bytes::npos, drawn.find("(abz)Tj\n")) << drawn;
  // Parentheses and backslashes inside the text are escaped, so the string stays balanced.
  EXPECT_NE(Bytes::npos, drawn.find("(\\(\\\\\\))Tj\n")) << drawn;
  // Nothing to draw writes nothing.
  const Bytes now = f.api.GetPageContent();
  EXPECT_EQ(1, f.api.DrawText(10, 10, ""));
  EXPECT_EQ(1, f.api.AppendText(""));
  // The empty calls return 1 but leave the content byte for byte the same.
  EXPECT_EQ(now, f.api.GetPageContent());
}

TEST(TextObject, HighlightIsABoxBehindAndUnderlinesAreLinesUnder) {
  Fixture f;
  f.api.SetTextHighlight(1);
  f.api.SetTextUnderline(2);
  f.api.SetTextUnderlineColor(1, 0, 0);
  f.api.SetFillColor(0, 0, 1);
  f.api.DrawText(100, 400, "Hi");
  const Bytes drawn = f.Drawn();
  // Width 12 * (722 + 222) / 1000 = 11.328; box height 12 * 1156 / 1000.
  const std::size_t box = drawn.find("0.5 0.5 0.5 rg\n");
  // The box starts half a unit left of the text and is one unit wider: 11.328 + 1 = 12.328. Its
  // height equals the line height of 13.872.
  const std::size_t rect = drawn.find("99.5 397.3 12.328 13.872 re\nf\n");
  const std::size_t text = drawn.find("BT\n");
  const std::size_t line1 = drawn.find("1 0 0 RG\n");
  ASSERT_NE(Bytes::npos, box) << drawn;
  ASSERT_NE(Bytes::npos, rect) << drawn;
  EXPECT_LT(box, rect);
  // Highlight colour and box come before BT so the letters paint over them; the underline stroke
  // comes after ET.
  EXPECT_LT(rect, text);
  EXPECT_LT(text, line1);
  EXPECT_NE(Bytes::npos, drawn.find("0.75 w 0 J 0 j\n[] 0 d\n100 398.5 m 111.328 398.5 l S\n"))
      << drawn;
  EXPECT_NE(Bytes::npos, drawn.find("100 397 m 111.328 397 l S\n")) << drawn;
  // The fill and stroke settings come back for the next drawing.
  f.before = f.api.GetPageContent();
  f.api.DrawBox(0, 100, 10, 10, 2);
  // The highlight changed the fill and the underline changed the stroke colour and width, so the
  // next drawing writes the user's own settings again.
  EXPECT_EQ("0 0 0 RG\n0 0 1 rg\n1 w\n[] 0 d\n0 90 10 10 re\nB\n", f.Drawn());
}

TEST(TextObject, UnderlineStylesSitWhereTheirKindSays) {
  struct Case {
    int style;
    double y;
  } cases[] = {{1, 398.5}, {3, 403.6}, {4, 400 + 12 * 0.718 + 1.5}};
  for (const Case& c : cases) {
    Fixture f;
    f.api.SetTextUnderline(c.style);
    f.api.SetTextUnderlineDash(2, 1);
    f.api.DrawText(100, 400, "H");
    const Bytes drawn = f.Drawn();
    char line[80];
    // The line ends at 100 + 8.664 = 108.664.
    std::snprintf(line, sizeof line, "100 %g m 108.664 %g l S\n", c.y, c.y);
    EXPECT_NE(Bytes::npos, drawn.find(line)) << c.style << "\n" << drawn;
    // The dash of (2, 1) is written scaled by 0.75, giving [1.5 0.75].
    EXPECT_NE(Bytes::npos, drawn.find("[ 1.5 0.75 ] 0 d\n")) << drawn;
  }
}

TEST(TextObject, ColoursOfEveryKind) {
  Fixture f;
  f.api.AddSeparationColor("Gold", 0, 0.2, 0.8, 0);
  // A separation colour must have been added by name first; "Silver" was never added, so it is
  // refused.
  EXPECT_EQ(0, f.api.SetTextColorSep("Silver", 1));
  EXPECT_EQ(1, f.api.SetTextColorSep("Gold", 0.5));
  f.api.DrawText(0, 0, "a");
  // The black component of 2 is clamped to 1.
  f.api.SetTextColorCMYK(0, 1, 0, 2);
  f.api.DrawText(0, 0, "b");
  EXPECT_EQ(0, f.api.SetTextShader("none"));
  f.api.NewRGBAxialShader("sky", 0, 0, 1, 1, 1, 100, 0, 0, 0, 1, 1);
  EXPECT_EQ(1, f.api.SetTextShader("sky"));
  f.api.DrawText(0, 0, "c");
  const Bytes drawn = f.Drawn();
  // The resource name ends in eight hex digits, matched loosely because its value is not fixed
  // here.
  EXPECT_TRUE(std::regex_search(drawn, std::regex("/KestrelCS[0-9a-f]{8} cs 0.5 scn\n")))
      << drawn;
  EXPECT_NE(Bytes::npos, drawn.find("0 1 0 1 k\n"));
  EXPECT_TRUE(std::regex_search(drawn, std::regex("/Pattern cs /KestrelShader[0-9a-f]{8} scn\n")));
}

TEST(TextObject, SeveralLinesMoveDownByTheLineHeight) {
  Fixture f;
  f.api.SetTextHighlight(1);
  EXPECT_EQ(1, f.api.DrawMultiLineText(100, 500, "|", "a||b"));
  const Bytes drawn = f.Drawn();
  // Line height 12 * 1156 / 1000 = 13.872; three lines, the middle empty.
  EXPECT_NE(Bytes::npos, drawn.find("BT\n1 0 0 1 100 513.872 Tm\n13.872 TL\n(a)'\n()'\n(b)'\nET\n"))
      << drawn;
  // Boxes for the first and third line only, 2 L apart.
  EXPECT_EQ(2, CountOf(drawn, " re\n"));
  EXPECT_NE(Bytes::npos, drawn.find("99.5 497.3 7.672 13.872 re\n"));
  // 497.3 - 469.556 = 27.744, which is two line heights.
  EXPECT_NE(Bytes::npos, drawn.find("99.5 469.556 7.672 13.872 re\n"));
  // Empty text still succeeds.
  EXPECT_EQ(1, f.api.DrawMultiLineText(100, 500, "|", ""));
  // Right alignment places each line by its own width.
  f.api.SetTextHighlight(0);
  f.api.SetTextAlign(2);
  f.api.DrawMultiLineText(100, 500, "\n", "ab\nW");
  // The width of "ab" is 13.344, so it starts at 86.656. The second line starts at 100 - 11.328
  // and sits one line height lower, at 486.128.
  EXPECT_NE(Bytes::npos, f.api.GetPageContent().find("1 0 0 1 86.656 500 Tm\n(ab)Tj\n1 0 0 1 88.672 486.128 Tm\n(W)Tj\n"));
}

TEST(TextObject, RotatedTextTurnsAboutItsStartAndTurnsBack) {
  Fixture f;
  EXPECT_EQ(0, f.api.DrawRotatedText(100, 200, 361, "x"));
  // Angles outside 0..360, and NaN, are refused.
  EXPECT_EQ(0, f.api.DrawRotatedText(100, 200, -1, "x"));
  EXPECT_EQ(0, f.api.DrawRotatedText(100, 200, kNaN, "x"));
  EXPECT_EQ(1, f.api.DrawRotatedText(100, 200, 90, "x"));
  const Bytes drawn = f.Drawn();
  EXPECT_NE(Bytes::npos, drawn.find("0 1 -1 0 100 200 cm\n")) << drawn;
  EXPECT_NE(Bytes::npos, drawn.find("1 0 0 1 0 0 Tm\n(x)Tj\nET\n0 -1 1 0 0 0 cm\n1 0 0 1 -100 -200 cm\n"))
      << drawn;
  EXPECT_EQ(0, CountOf(drawn, "q\n"));
  f.before = f.api.GetPageContent();
  f.api.DrawRotatedText(0, 0, 30, "x");
  // For 30 degrees, cos 30 is 0.8660254 and sin 30 is 0.5.
  EXPECT_NE(Bytes::npos, f.Drawn().find("0.8660254 0.5 -0.5 0.8660254 0 0 cm\n")) << f.Drawn();
}

TEST(TextObject, TextOnAnArcPutsEachCharacterOnTheCircle) {
  Fixture f;
  EXPECT_EQ(0, f.api.DrawTextArc(300, 400, 100, 0, "ab", 2));
  // Orientation 2 is refused, and so is a radius of 0.
  EXPECT_EQ(0, f.api.DrawTextArc(300, 400, 0, 0, "ab", 0));
  EXPECT_EQ(1, f.api.DrawTextArc(300, 400, 100, 0, "HH", 0));
  const Bytes drawn = f.Drawn();
  // Each of the two characters gets its own text object.
  EXPECT_EQ(2, CountOf(drawn, "BT\n"));
  // The first "H" (8.664 wide) starts left of the top of the circle, turned
  // clockwise by half its span.
  const double w = 8.664, span = w * 360 / (2 * std::numbers::pi * 100);
  const double u = (90 - span / 2) * std::numbers::pi / 180;
  const double x = 300 + 100 * std::cos(u) - w / 2 * std::sin(u);
  const double y = 400 + 100 * std::sin(u) + w / 2 * std::cos(u);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(drawn, m, std::regex("([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) "
                                                     "([-0-9.]+) ([-0-9.]+) cm\n")));
  // The first two entries of cm are cos and -sin of half the span, which is a clockwise turn.
  EXPECT_NEAR(std::cos(span / 2 * std::numbers::pi / 180), std::stod(m[1]), 1e-6);
  EXPECT_NEAR(-std::sin(span / 2 * std::numbers::pi / 180), std::stod(m[2]), 1e-6);
  EXPECT_NEAR(x, std::stod(m[5]), 1e-6);
  EXPECT_NEAR(y, std::stod(m[6]), 1e-6);
}

TEST(TextObject, SpacedTextDrawsEachCharacterAtItsStep) {
  Fixture f;
  f.api.DrawSpacedText(100, 50, 20, "a\xADz");
  const Bytes drawn = f.Drawn();
  // The dropped \xAD still uses a step, so "z" lands at 100 + 2 * 20 = 140.
  EXPECT_NE(Bytes::npos, drawn.find("1 0 0 1 100 50 Tm\n(a)Tj\n1 0 0 1 140 50 Tm\n(z)Tj\n"))
      << drawn;
}

TEST(TextObject, AppendedTextContinuesWhereTheLastEnded) {
  Fixture f;
  f.api.DrawText(100, 50, "ab");
  f.api.AppendSpace(1);
  f.api.AppendText("c");
  // This is 100 + 13.344 + 13.872 = 127.216. AppendSpace(1) moves on by 13.872, the same value
  // GetTextHeight gives at size 12.
  const double next = 100 + 12 * (556 * 2) / 1000.0 + 12 * 1156 / 1000.0;
  char tm[64];
  std::snprintf(tm, sizeof tm, "1 0 0 1 %g 50 Tm\n(c)Tj\n", next);
  EXPECT_NE(Bytes::npos, f.Drawn().find(tm)) << f.Drawn();
}

TEST(TextObject, StylesBringBackWhatTheySaved) {
  Fixture f;
  const int32_t helvetica = f.api.SelectedFont();
  f.api.SetTextSize(30);
  f.api.SetTextColor(1, 0, 0);
  f.api.SetTextUnderline(1);
  f.api.SaveStyle("title");
  f.api.AddStandardFont(8);
  // Another font and cleared formatting make sure that ApplyStyle itself is what brings back the
  // font, size, colour and underline.
  f.api.ClearTextFormatting();
  EXPECT_EQ(0, f.api.ApplyStyle("nothing"));
  EXPECT_EQ(1, f.api.ApplyStyle("title"));
  EXPECT_EQ(helvetica, f.api.SelectedFont());
  EXPECT_DOUBLE_EQ(30, f.api.GetTextSize());
  f.before = f.api.GetPageContent();
  f.api.DrawText(0, 100, "A");
  const Bytes drawn = f.Drawn();
  EXPECT_NE(Bytes::npos, drawn.find("1 0 0 rg\n")) << drawn;
  // " l S" comes from the underline saved in the style.
  EXPECT_NE(Bytes::npos, drawn.find(" l S\n")) << drawn;
  EXPECT_EQ(1, f.api.RemoveStyle("title"));
  // After the style is removed, both removing it again and applying it fail.
  EXPECT_EQ(0, f.api.RemoveStyle("title"));
  EXPECT_EQ(0, f.api.ApplyStyle("title"));
}

TEST(TextObject, AStateRestoredByLoadStateIsWrittenAgain) {
  Fixture f;
  f.api.SaveState();
  f.api.DrawText(0, 0, "a");
  f.api.LoadState();
  f.before = f.api.GetPageContent();
  f.api.DrawText(0, 0, "b");
  // Inside "q" ... "Q" the font was set; after "Q" it is set again.
  EXPECT_EQ(0u, f.Drawn().find("0 Tr\n" + f.font)) << f.Drawn();
}

TEST(TextMeasure, MeasuresFollowTheFontSizeAndUnits) {
  TKestrel0712 api;
  // Measuring with no font makes Helvetica.
  EXPECT_NEAR(12 * 1156 / 1000.0, api.GetTextHeight(), 1e-9);
  EXPECT_EQ(1, api.FontCount());
  EXPECT_EQ("Helvetica", api.FontName());
  api.SetTextSize(10);
  EXPECT_NEAR(7.18, api.GetTextAscent(), 1e-9);
  EXPECT_NEAR(-2.07, api.GetTextDescent(), 1e-9);
  const double edges[] = {0, -1.66, 9.31, 10, -2.25, 0};
  // Edges 0 and 5 give 0; edges 1 to 4 give the box of the text at size 10.
  for (int edge = 0; edge <= 5; ++edge) EXPECT_NEAR(edges[edge], api.GetTextBound(edge), 1e-9);
  EXPECT_NEAR(10 * (667 + 278) / 1000.0, api.GetTextWidth("A "), 1e-9);
  api.SetTextCharSpacing(1);
  api.SetTextWordSpacing(2);
  api.SetTextScaling(50);
  // The two characters add 1 each of character spacing, the one space adds 2 of word spacing, and
  // 50% scaling halves the total: 6.725.
  EXPECT_NEAR((9.45 + 2 + 2) * 0.5, api.GetTextWidth("A "), 1e-9);
  api.SetMeasurementUnits(2);  // inches
  // Unit setting 2 divides the width in points by 72.
  EXPECT_NEAR((9.45 + 2 + 2) * 0.5 / 72, api.GetTextWidth("A "), 1e-9);
}

TEST(TextMeasure, ANewDocumentWithASizeSetDrawsAtThatSize) {
  TKestrel0712 api;
  EXPECT_DOUBLE_EQ(12, api.GetTextSize());
  api.SetTextSize(20);
  api.DrawText(10, 10, "a");
  // A size set before any font exists is kept for the font made when drawing.
  EXPECT_NE(Bytes::npos, api.GetPageContent().find(" 20 Tf\n"));
}

TEST(TextInput, BadNumbersNeverReachTheContent) {
  TKestrel0712 api;
  // 0, -0.0 and 1e-300 are included because small or signed zero values can come out as "-0" or
  // with an exponent.
  const double bad[] = {kNaN, kInf, -kInf, 1e300, -1e300, 0, -0.0, 1e-300};
  for (double v : bad) {
    api.SetTextSize(v);
    api.SetTextCharSpacing(v);
    api.SetTextWordSpacing(v);
    api.SetTextScaling(v);
    api.SetTextRise(v);
    api.SetTextSpacing(v);
    api.SetTextColor(v, v, v);
    api.SetTextUnderline(2);
    api.SetTextHighlight(2);
    api.SetTextUnderlineDash(v, v);
    api.DrawText(v, v, "ab");
    // Valid draws between the bad ones make any bad pending setting reach the content.
    api.DrawText(10, 10, "ab");
    api.DrawRotatedText(10, 10, 45, "ab");
    api.DrawTextArc(100, 100, v, v, "ab", 1);
    api.DrawTextArc(100, 100, 50, v, "ab", 0);
    api.DrawMultiLineText(10, v, "|", "a|b");
    api.DrawSpacedText(10, 10, v, "abc");
    api.AppendSpace(v);
    api.AppendText("c");
  }
  api.SetTextAlign(4);
  api.DrawMultiLineText(10, 10, "|", "a b|c");
  const Bytes content = api.GetPageContent();
  EXPECT_TRUE(OperandsAreValid(content));
  // Every text object that was opened is also closed, whatever was refused along the way.
  EXPECT_EQ(CountOf(content, "BT\n"), CountOf(content, "ET\n"));
}

}  // namespace
