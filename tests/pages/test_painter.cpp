// The painter's operators, byte for byte: number format, pending settings
// and when they are written, colours, dashes, shapes, paths, graphics
// states and their resources, and bad input that must never reach the
// content stream as an invalid number or an unbalanced "Q".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/GraphicsResources.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"
#include "support/DrawnContent.h"

using namespace kestrel;
using kestrel::testing::CountOf;
using kestrel::testing::DrawnSince;

namespace {

// Not-a-number and infinite inputs, which the drawing calls below must either reject or write as a
// plain number, never as text such as "nan" or "inf".
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// True when every token of the content is a number, a name, an operator or
// a delimiter the painter writes: no "nan", "inf" or exponent ever.
bool OperandsAreValid(const Bytes& content) {
  // A token is one of the following: a signed decimal with no exponent, a slash name of printable
  // characters, a run of operator letters (including * and '), an empty or open or closing
  // bracket, or a bracketed string with no ')'. A number such as "1e20" matches no alternative as
  // a whole word, so it fails.
  static const std::regex token(
      "-?([0-9]+\\.?[0-9]*|\\.[0-9]+)|/[!-~]+|[A-Za-z*']+|\\[\\]|\\[|\\]|\\([^)]*\\)");
  std::size_t start = 0;
  while (start < content.size()) {
    // Words are split on space or newline. When no separator follows, end is npos, so the
    // substring takes the rest of the content.
    const std::size_t end = content.find_first_of(" \n", start);
    const Bytes word = content.substr(start, end - start);
    // Consecutive separators give empty words, and those are skipped rather than reported.
    if (!word.empty() && !std::regex_match(word, token)) {
      ADD_FAILURE() << "bad token \"" << word << "\" in\n" << content;
      return false;
    }
    // The words "nan" and "inf" pass as operator letters under the regex, so they are refused
    // separately here. No failure is added here; the caller's EXPECT_TRUE reports it.
    if (word == "nan" || word == "inf") return false;
    if (end == Bytes::npos) break;
    start = end + 1;
  }
  return true;
}

TEST(PainterNumbers, FormatOfTheWriter) {
  struct Case {
    double value;
    int precision;
    const char* text;
  };
  // Each number is followed by one space and written with at most `precision` decimals. Extra
  // digits are cut, not rounded (2/3 gives 0.6666), and trailing zeros are dropped. Tiny, huge,
  // NaN and infinite values all come out as "0".
  const Case cases[] = {
      {612, 4, "612 "},      {0.5, 4, "0.5 "},       {1.0 / 3, 4, "0.3333 "},
      {-2.25, 4, "-2.25 "},  {2.0 / 3, 4, "0.6666 "}, {0.000001, 8, "0 "},
      {1e16, 4, "0 "},       {kNaN, 4, "0 "},         {-kInf, 4, "0 "},
      {1.0 / 3, 2, "0.33 "}, {1.0 / 3, 8, "0.33333333 "}, {100, 2, "100 "},
  };
  for (const Case& c : cases) {
    TPDFContentWriter out(c.precision);
    out.Number(c.value);
    EXPECT_EQ(out.Text(), c.text) << c.value;
  }
  // FixedNumber always writes four decimals, and it still writes zero for 1e20. Name escapes the
  // space as #20, and String escapes the brackets and the backslash. Op appends its operator with
  // a newline, directly after the closing bracket.
  TPDFContentWriter out;
  out.FixedNumber(3).FixedNumber(1.0 / 3).FixedNumber(1e20).Name("A B").String("a(b)\\").Op("Tj");
  EXPECT_EQ(out.Text(), "3.0000 0.3333 0.0000 /A#20B (a\\(b\\)\\\\)Tj\n");
  // TakeBack removes the text only when the content ends with it. After "Tj\n" is gone the end is
  // ")", so "ET\n" is not found and nothing changes.
  EXPECT_TRUE(out.TakeBack("Tj\n"));
  EXPECT_FALSE(out.TakeBack("ET\n"));
  EXPECT_TRUE(out.EndsWith(")"));
}

TEST(PainterShapes, ExamplesOfTheirExactOperators) {
  struct Case {
    const char* name;
    std::function<void(TKestrel0712&)> draw;
    const char* written;
  };
  // Each case runs on a fresh object, so the first drawing writes the pending defaults first:
  // black stroke, white fill, width 1 and a solid dash. The box's y is its top edge in these
  // units, so y 20 with height 40 gives a bottom of -20. The last argument selects the painting: 0
  // gives S, 1 gives f and 2 gives B.
  const Case cases[] = {
      {"box on a new page", [](TKestrel0712& a) { a.DrawBox(10, 20, 30, 40, 1); },
       "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n10 -20 30 40 re\nf\n"},
      {"line from the top left",
       [](TKestrel0712& a) {
         // Origin 1 measures y down from the top of a 792-high page, so 0 becomes 792 and 100
         // becomes 692. A line writes no fill colour.
         a.SetOrigin(1);
         a.DrawLine(0, 0, 100, 100);
       },
       "0 0 0 RG\n1 w\n[] 0 d\n0 792 m 100 692 l S\n"},
      {"quarter arc",
       [](TKestrel0712& a) { a.DrawArc(100, 100, 50, 0, 90, 0, 0); },
       "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n100 150 m\n127.6142 150 150 127.6142 150 100 c\nS\n"},
      {"pie slice, filled and stroked",
       [](TKestrel0712& a) { a.DrawArc(100, 100, 50, 90, 180, 1, 2); },
       "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n100 100 m\n150 100 l\n"
       "150 72.3857 127.6142 50 100 50 c\nh\nB\n"},
      {"circle, stroked",
       [](TKestrel0712& a) { a.DrawCircle(100, 100, 10, 0); },
       "0 0 0 RG\n1 w\n[] 0 d\n90 100 m\n90 94.4771 94.4771 90 100 90 c\n"
       "105.5228 90 110 94.4771 110 100 c\n110 105.5228 105.5228 110 100 110 c\n"
       "94.4771 110 90 105.5228 90 100 c\nS\n"},
      {"ellipse, filled even with a flat height",
       [](TKestrel0712& a) { a.DrawEllipse(100, 100, 40, 0, 1); },
       "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n80 100 m\n80 100 88.9543 100 100 100 c\n"
       "111.0456 100 120 100 120 100 c\n120 100 111.0456 100 100 100 c\n"
       "88.9543 100 80 100 80 100 c\nf\n"},
      {"rounded box",
       [](TKestrel0712& a) { a.DrawRoundedBox(10, 100, 50, 40, 5, 0); },
       "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n10 65 m\n10 62.2385 12.2385 60 15 60 c\n55 60 l\n"
       "57.7614 60 60 62.2385 60 65 c\n60 95 l\n60 97.7614 57.7614 100 55 100 c\n15 100 l\n"
       "12.2385 100 10 97.7614 10 95 c\n10 65 l\nS\n"},
      {"elliptic arc, a quarter of a flat ellipse",
       [](TKestrel0712& a) { a.DrawEllipticArc(100, 100, 100, 50, 0, 90, 0, 0); },
       "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n100 125 m\n127.6142 125 150 113.8071 150 100 c\nS\n"},
      {"box in millimetres from the top right",
       [](TKestrel0712& a) {
         a.SetMeasurementUnits(1);
         a.SetOrigin(2);
         // Units 1 turn 25.4 into 72, and origin 2 measures from the top right of a 612 by 792
         // page. x becomes 612-72=540, and the bottom becomes 792-72-36=684.
         a.DrawBox(25.4, 25.4, 25.4, 12.7, 0);
       },
       "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n540 684 72 36 re\nS\n"},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    c.draw(api);
    EXPECT_EQ(api.GetPageContent(), c.written) << c.name;
  }
}

TEST(PainterShapes, ArcsRejectSweepsBeyondAFullTurn) {
  TKestrel0712 api;
  // The fifth argument is the end angle, so 0 to 400 sweeps more than a full turn; for the
  // elliptic arc, -370 to 0 does too. Both return 0 and write nothing.
  EXPECT_EQ(0, api.DrawArc(100, 100, 50, 0, 400, 0, 0));
  EXPECT_EQ(0, api.DrawEllipticArc(100, 100, 50, 20, -370, 0, 0, 0));
  // A page with nothing drawn reads back as a single newline.
  EXPECT_EQ("\n", api.GetPageContent());
  // A full turn is four quarters; a negative sweep is one curve.
  EXPECT_EQ(1, api.DrawArc(100, 100, 50, 0, 360, 0, 0));
  EXPECT_EQ(4, CountOf(api.GetPageContent(), " c\n"));
  // Going from 90 back to 0 starts at the right, (150,100), and curves up to the top, (100,150).
  EXPECT_EQ(1, api.DrawArc(100, 100, 50, 90, 0, 0, 0));
  EXPECT_EQ(5, CountOf(api.GetPageContent(), " c\n"));
  EXPECT_NE(Bytes::npos, api.GetPageContent().find("150 100 m\n150 127.6142 127.6142 150 100 150 c"));
}

// Which pending settings each kind of drawing writes, and which it leaves
// pending for the next one.
TEST(PainterPendingState, EachDrawingWritesAndClearsItsOwn) {
  // These are the four defaults, in the order every full drawing writes them.
  const Bytes all = "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n";
  struct Case {
    const char* name;
    std::function<void(TKestrel0712&)> draw;
    Bytes firstWrites;
    Bytes secondWrites;
  };
  const Case cases[] = {
      {"box", [](TKestrel0712& a) { a.DrawBox(1, 2, 3, 4, 0); }, all, ""},
      {"ellipse", [](TKestrel0712& a) { a.DrawEllipse(1, 2, 3, 4, 5); }, all, ""},
      {"path", [](TKestrel0712& a) { a.StartPath(1, 1), a.AddLineToPath(2, 2), a.DrawPath(0); },
       all, ""},
      {"arc", [](TKestrel0712& a) { a.DrawArc(9, 9, 5, 0, 10, 0, 1); }, all, ""},
      {"elliptic arc", [](TKestrel0712& a) { a.DrawEllipticArc(9, 9, 5, 3, 0, 10, 0, 1); }, all,
       ""},
      {"stroked circle", [](TKestrel0712& a) { a.DrawCircle(5, 5, 1, 0); },
       "0 0 0 RG\n1 w\n[] 0 d\n", ""},
      {"filled circle", [](TKestrel0712& a) { a.DrawCircle(5, 5, 1, 1); }, "1 1 1 rg\n", ""},
      {"circle, no painting", [](TKestrel0712& a) { a.DrawCircle(5, 5, 1, 9); }, "", ""},
      {"rounded box", [](TKestrel0712& a) { a.DrawRoundedBox(1, 9, 5, 5, 1, 2); }, all,
       "0 0 0 RG\n1 1 1 rg\n1 w\n"},
      {"line", [](TKestrel0712& a) { a.DrawLine(1, 1, 2, 2); }, "0 0 0 RG\n1 w\n[] 0 d\n", ""},
      {"clip", [](TKestrel0712& a) { a.StartPath(1, 1), a.AddLineToPath(2, 2), a.SetClippingPath(); },
       "", ""},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    c.draw(api);
    const Bytes first = api.GetPageContent();
    EXPECT_EQ(first.substr(0, c.firstWrites.size()), c.firstWrites) << c.name;
    if (!c.firstWrites.empty()) {
      // The first character after the expected settings must start a coordinate. This proves no
      // other pending setting was written before the geometry.
      EXPECT_EQ(first.find_first_of("-0123456789", c.firstWrites.size()), c.firstWrites.size())
          << c.name << ": nothing else pending written first";
    }
    // The same drawing repeated finds its settings already written. Only the case's secondWrites
    // may appear, and the fill colour must not be written again.
    c.draw(api);
    const Bytes second = DrawnSince(api, first);
    EXPECT_EQ(second.substr(0, c.secondWrites.size()), c.secondWrites) << c.name;
    EXPECT_EQ(second.find(" rg\n", c.secondWrites.size()) == Bytes::npos, true) << c.name;
  }
  // A line leaves the fill colour pending for the next fill.
  TKestrel0712 api;
  // A line writes only the stroke settings. The white fill stays pending and comes out with the
  // next filled box.
  api.DrawLine(1, 1, 2, 2);
  const Bytes before = api.GetPageContent();
  api.DrawBox(1, 2, 3, 4, 1);
  EXPECT_EQ(DrawnSince(api, before), "1 1 1 rg\n1 -2 3 4 re\nf\n");
}

TEST(PainterPendingState, SettingsWaitForTheDrawingThatNeedsThem) {
  TKestrel0712 api;
  // Each setter only records a value, so nothing reaches the page until the box needs it.
  api.SetFillColor(2, -1, 0.5);
  api.SetFillColor(0, 0, 1);  // only the last one is ever written
  // The negative black component is clamped to 0, giving "0 1 0 0 K". Width, cap and join share
  // one line, and SetLineDash(3, 2) writes dash 3 and gap 2.
  api.SetLineColorCMYK(0, 1, 0, -3);
  api.SetLineWidth(2);
  api.SetLineCap(1);
  api.SetLineJoin(2);
  api.SetLineDash(3, 2);
  EXPECT_EQ("\n", api.GetPageContent());
  api.DrawBox(0, 10, 5, 5, 2);
  EXPECT_EQ(api.GetPageContent(),
            "0 1 0 0 K\n0 0 1 rg\n2 w 1 J 2 j\n[ 3 2 ] 0 d\n0 5 5 5 re\nB\n");
  // Values out of range are clamped; short dashes make a solid line.
  TKestrel0712 other;
  // Components are clamped into 0..1, so (2, -1, 0.5) becomes "1 0 0.5". A cap of 7 falls back to
  // 0, and a 0.05 gap falls back to a solid dash.
  other.SetFillColor(2, -1, 0.5);
  other.SetLineDash(3, 0.05);
  other.SetLineCap(7);
  other.DrawBox(0, 10, 5, 5, 2);
  EXPECT_EQ(other.GetPageContent(),
            "0 0 0 RG\n1 0 0.5 rg\n1 w 0 J 0 j\n[] 0 d\n0 5 5 5 re\nB\n");
}

TEST(PainterPendingState, TheTextColourSharesTheFillColour) {
  TKestrel0712 api;
  TPDFPainter& painter = TPDFPainter::Of(*api.CurrentDocument);
  // The text colour is written as black with "rg" (see the last test), while the fill default is
  // white. Writing one therefore makes the other pending.
  painter.WritePending(TPendingState::TextColor);
  EXPECT_FALSE(painter.IsPending(TPendingState::TextColor));
  EXPECT_TRUE(painter.IsPending(TPendingState::FillColor));  // the colour changed under it
  painter.WritePending(TPendingState::FillColor);
  EXPECT_TRUE(painter.IsPending(TPendingState::TextColor));
  painter.WritePending(TPendingState::TextColor);
  // The box is stroked (mode 0), yet the text colour must still be written again afterwards.
  api.DrawBox(1, 2, 3, 4, 0);  // every box counts as a fill
  EXPECT_TRUE(painter.IsPending(TPendingState::TextColor));
  painter.WritePending(TPendingState::TextColor);
  api.SetFillColor(1, 0, 0);
  EXPECT_TRUE(painter.IsPending(TPendingState::TextColor));
  // A stencil's colour is written inside "q" ... "Q" and stays pending.
  painter.WriteOperator(TPendingState::FillColor);
  EXPECT_TRUE(painter.IsPending(TPendingState::FillColor));
  // OperatorText and LineStyleText format operands without writing them or changing what is
  // pending.
  EXPECT_EQ(painter.OperatorText({1, 0, 0.5}, "rg"), "1 0 0.5 rg");
  EXPECT_EQ(painter.LineStyleText(0.5), "0.5 w 0 J 0 j");
}

TEST(PainterPendingState, LoadStateWritesEverySettingAgain) {
  TKestrel0712 api;
  api.DrawBox(0, 10, 5, 5, 1);
  api.SaveState();
  api.SetFillColor(1, 0, 0);
  api.DrawBox(0, 10, 5, 5, 1);
  // LoadState returns 1 because a state was saved. Restoring makes every setting pending again,
  // since the stream's own state went back.
  EXPECT_EQ(1, api.LoadState());
  const Bytes before = api.GetPageContent();
  api.DrawBox(0, 20, 5, 5, 1);
  // Filled red again: the painter's settings are not rolled back.
  EXPECT_EQ(DrawnSince(api, before), "0 0 0 RG\n1 0 0 rg\n1 w\n[] 0 d\n0 15 5 5 re\nf\n");
}

// Selecting a page makes the next drawing write the defaults (1 w, white fill). Per the expected
// text, the width 3 and cap 1 set before the selection come back once the line style is written
// again.
TEST(PainterPendingState, ResetOnSelectionKeepsTheNumericLineStyle) {
  TKestrel0712 api;
  api.NewPage();
  api.SetLineWidth(3);
  api.SetLineCap(1);
  api.SetFillColor(1, 0, 0);
  api.SelectPage(1);
  api.DrawBox(0, 10, 5, 5, 1);
  EXPECT_EQ(api.GetPageContent(), "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n0 5 5 5 re\nf\n");
  api.SetLineJoin(1);
  api.DrawLine(0, 0, 1, 1);
  EXPECT_NE(api.GetPageContent().find("3 w 1 J 1 j\n0 0 m 1 1 l S\n"), Bytes::npos);
}

TEST(PainterDashes, CustomPatterns) {
  struct Case {
    const char* pattern;
    double phase;
    const char* dash;  // nullptr: rejected
  };
  // Entries are written with four fixed decimals, and the phase is cut rather than rounded
  // (1.23456 gives 1.2345). Spaces are ignored. Reading stops at a zero or a malformed entry,
  // keeping what came before it. A pattern whose first entry is unusable is rejected and leaves
  // the solid dash.
  const Case cases[] = {
      {"3,2", 0, "[ 3.0000 2.0000 ] 0.0000 d"},
      {" 1.5 , 2 ,0, 4", 1.23456, "[ 1.5000 2.0000 ] 1.2345 d"},
      {"4,2-,6", 0, "[ 4.0000 ] 0.0000 d"},
      {"2,x,3", -1, "[ 2.0000 ] -1.0000 d"},
      {"0,3", 0, nullptr},
      {"", 0, nullptr},
      {"-3", 0, nullptr},
      {"abc", 0, nullptr},
      {"0.00001", 0, nullptr},  // would be written as zero
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    EXPECT_EQ(api.SetCustomLineDash(c.pattern, c.phase), c.dash ? 1 : 0) << c.pattern;
    api.DrawLine(0, 0, 1, 1);
    const Bytes content = api.GetPageContent();
    // A rejected pattern leaves the default solid dash, "[] 0 d", in the stroke settings.
    EXPECT_NE(content.find(Bytes(c.dash ? c.dash : "[] 0 d") + "\n"), Bytes::npos) << content;
  }
  TKestrel0712 mm;
  // Units 2 turn 1 into 72, so 0.5 becomes 36 and the phase 0.25 becomes 18. Precision 2 also sets
  // the fixed decimals of the dash.
  mm.SetMeasurementUnits(2);
  mm.SetPrecision(2);
  mm.SetCustomLineDash("1,0.5", 0.25);
  mm.DrawLine(0, 0, 1, 1);
  EXPECT_NE(mm.GetPageContent().find("[ 72.00 36.00 ] 18.00 d\n"), Bytes::npos);
}

TEST(PainterPaths, PathsAreWrittenOnlyWhenPaintedOrClipped) {
  TKestrel0712 api;
  // AddLineToPath returns 1 even with no path open, and painting an empty path writes nothing at
  // all, not even settings.
  EXPECT_EQ(1, api.AddLineToPath(5, 5));  // no open path: nothing to paint
  EXPECT_EQ(1, api.DrawPath(1));
  EXPECT_EQ("\n", api.GetPageContent());
  api.StartPath(10, 10);
  api.AddLineToPath(20, 10);
  api.AddCurveToPath(25, 10, 30, 15, 30, 20);
  api.MovePath(40, 40);
  api.AddLineToPath(50, 50);
  api.ClosePath();
  // The whole path is kept until it is painted, then written in order. MovePath starts a subpath
  // with m, ClosePath adds h, and even-odd mode 2 paints with B*.
  api.DrawPathEvenOdd(2);
  EXPECT_EQ(api.GetPageContent(),
            "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n10 10 m\n20 10 l\n25 10 30 15 30 20 c\n40 40 m\n"
            "50 50 l\nh\nB*\n");
  const Bytes before = api.GetPageContent();
  api.DrawPath(1);  // the path was emptied and closed
  api.StartPath(0, 0);
  api.AddLineToPath(0, 9);
  // Clipping writes no settings and ends the path with "n". An unknown paint mode such as 5 also
  // ends the path with "n", without painting.
  api.SetClippingPathEvenOdd();
  api.StartPath(1, 1);
  api.AddLineToPath(2, 2);
  api.DrawPath(0);
  api.StartPath(1, 1);
  api.DrawPath(5);
  api.StartPath(1, 1);
  api.SetClippingPath();
  EXPECT_EQ(DrawnSince(api, before), "0 0 m\n0 9 l\nW* n\n1 1 m\n2 2 l\nS\n1 1 m\nn\n1 1 m\nW n\n");
}

TEST(PainterPaths, ArcsAddedToAPathFollowTheCurrentPoint) {
  TKestrel0712 api;
  api.StartPath(100, 150);
  // AddArcToPath takes the centre and a sweep, and its radius is the distance from the current
  // point. A positive sweep goes clockwise, and each arc moves the current point to its end.
  EXPECT_EQ(1, api.AddArcToPath(100, 100, 90));    // top to right, clockwise
  EXPECT_EQ(1, api.AddArcToPath(100, 100, -180));  // back over the top to the left
  // A zero sweep adds nothing and returns 0.
  EXPECT_EQ(0, api.AddArcToPath(100, 100, 0));
  api.DrawPath(0);
  EXPECT_EQ(api.GetPageContent(),
            "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n100 150 m\n"
            "127.6142 150 150 127.6142 150 100 c\n"
            "150 127.6142 127.6142 150 100 150 c\n"
            "72.3857 150 50 127.6142 50 100 c\nS\n");
  // With the current point at the centre there is no radius: no curve.
  TKestrel0712 centre;
  centre.StartPath(100, 100);
  EXPECT_EQ(0, centre.AddArcToPath(100, 100, 90));
  // Non-finite sweeps, and sweeps past a full turn such as 1e300 or -1e9, are all rejected.
  for (double bad : {kNaN, kInf, 1e300, -1e9}) EXPECT_EQ(0, centre.AddArcToPath(0, 0, bad));
  centre.DrawPath(0);
  EXPECT_EQ(centre.GetPageContent(), "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n100 100 m\nS\n");
}

TEST(PainterGraphicsState, TransparencyAndBlendModesShareOneStateEach) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  // A transparency of 25 is written as opacity 0.75 for both fill (ca) and stroke (CA). Every call
  // writes a "gs", but equal settings reuse one named state.
  api.SetTransparency(25);
  api.SetTransparency(25);
  api.SetTransparency(250);  // out of range: fully opaque
  api.SetBlendMode(1);
  // A blend mode of 1 is written as /Multiply, and 16 is out of range and falls back to /Normal.
  api.SetBlendMode(16);  // out of range: normal
  const Bytes content = api.GetPageContent();
  const std::regex line("/(KestrelGS[0-9a-f]{8}) gs\n");
  std::vector<Bytes> names;
  for (auto it = std::sregex_iterator(content.begin(), content.end(), line);
       it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  // There are five calls, so five "gs" operators. The two equal transparencies share a name, which
  // leaves four dictionaries in the page's ExtGState resources.
  ASSERT_EQ(names.size(), 5u) << content;
  EXPECT_EQ(names[0], names[1]);
  EXPECT_NE(names[0], names[2]);
  TPDFDictionary* states = TPDFPageTree::Of(doc)
                               .SelectedPageDictionary()
                               ->GetValue("Resources")
                               ->AsDictionary()
                               ->GetValue("ExtGState")
                               ->AsDictionary();
  ASSERT_EQ(states->Count(), 4);
  auto state = [&](const Bytes& name) { return states->GetValue(name, true)->Serialize(); };
  EXPECT_EQ(state(names[0]), "<<\n/Type /ExtGState\n/SMask /None\n/ca 0.75\n/CA 0.75\n>>\n");
  EXPECT_EQ(state(names[2]), "<<\n/Type /ExtGState\n/SMask /None\n/ca 1\n/CA 1\n>>\n");
  EXPECT_EQ(state(names[3]), "<<\n/Type /ExtGState\n/BM /Multiply\n>>\n");
  EXPECT_EQ(state(names[4]), "<<\n/Type /ExtGState\n/BM /Normal\n>>\n");
  // Another page uses the same objects under the same names.
  api.NewPage();
  api.SetTransparency(25);
  // The state for 25 is found again on the new page under the name it had before.
  EXPECT_NE(api.GetPageContent().find("/" + names[0] + " gs\n"), Bytes::npos);
}

TEST(PainterColours, SeparationColoursAndShadersAreNamedResources) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  // The four numbers after the name are the CMYK of full tint. A duplicate name or an empty name
  // returns 0.
  EXPECT_EQ(1, api.AddSeparationColor("Spot Gold", 0, 0.2, 0.8, 0.1));
  EXPECT_EQ(0, api.AddSeparationColor("Spot Gold", 1, 1, 1, 1));
  EXPECT_EQ(0, api.AddSeparationColor("", 1, 1, 1, 1));
  EXPECT_EQ(0, api.SetFillColorSep("spot gold", 1));  // names compare exactly
  EXPECT_EQ(1, api.SetFillColorSep("Spot Gold", 0.5));
  EXPECT_EQ(1, api.SetLineColorSep("Spot Gold", 2));
  const int32_t shader =
      api.NewRGBAxialShader("Sky", 0, 0, 1, 0, 0, 100, 50, 0, 0, 1, 1);
  EXPECT_NE(0, shader);
  EXPECT_EQ(0, api.NewRGBAxialShader("Sky", 0, 0, 1, 0, 0, 100, 50, 0, 0, 1, 0));
  EXPECT_EQ(0, api.SetFillShader("Sea"));
  // Separation colours replace the device colours, so this box writes no "RG" or "rg". It sets the
  // stroke with CS/SCN and the fill with cs/scn, using the tint given.
  api.DrawBox(0, 100, 10, 10, 2);
  // An unknown shader name returns 0 and changes nothing. A known one is set as a Pattern colour
  // for fill or stroke.
  EXPECT_EQ(1, api.SetFillShader("Sky"));
  EXPECT_EQ(1, api.SetLineShader("Sky"));
  api.DrawBox(0, 100, 10, 10, 2);
  const Bytes content = api.GetPageContent();
  // The second box writes only its pattern colours, because width and dash were already written
  // for the first box.
  const std::regex expected(
      "/(KestrelCS[0-9a-f]{8}) CS 2 SCN\n/\\1 cs 0.5 scn\n1 w\n\\[\\] 0 d\n0 90 10 10 re\nB\n"
      "/Pattern CS /(KestrelShader[0-9a-f]{8}) SCN\n/Pattern cs /\\2 scn\n0 90 10 10 re\nB\n");
  std::smatch names;
  ASSERT_TRUE(std::regex_match(content, names, expected)) << content;
  TPDFDictionary* resources = TPDFPageTree::Of(doc)
                                  .SelectedPageDictionary()
                                  ->GetValue("Resources")
                                  ->AsDictionary();
  TPDFObject* space = resources->GetValue("ColorSpace")->AsDictionary()->GetValue(names[1].str(), true);
  ASSERT_NE(space, nullptr);
  // The colour space is a Separation over DeviceCMYK, with the space in its name escaped as #20.
  // Its tint function is an indirect object whose number is captured for the lookup below.
  const std::regex spaceText("\\[ /Separation /Spot#20Gold /DeviceCMYK ([0-9]+) 0 R \\]");
  std::smatch function;
  const Bytes spaceSerialized = space->Serialize();
  ASSERT_TRUE(std::regex_match(spaceSerialized, function, spaceText)) << spaceSerialized;
  // The function maps tint 0 to no ink (C0) and tint 1 to the CMYK given (C1), with exponent N 1.
  EXPECT_EQ(doc.ResolveIndirect(std::stoi(function[1]), 0)->Serialize(),
            "<<\n/FunctionType 2\n/Domain [ 0 1 ]\n/Range [ 0 1 0 1 0 1 0 1 ]\n/N 1\n"
            "/C0 [ 0 0 0 0 ]\n/C1 [ 0 0.2 0.8 0.1 ]\n>>\n");
  TPDFObject* pattern =
      resources->GetValue("Pattern")->AsDictionary()->GetValue(names[2].str(), true);
  ASSERT_NE(pattern, nullptr);
  const Bytes patternText = pattern->Serialize();
  EXPECT_NE(patternText.find("/Type /Pattern\n/PatternType 2\n/Shading <<\n/ShadingType 2\n"
                             "/ColorSpace /DeviceRGB\n/Coords [ 0 0 100 50 ]\n/Domain [ 0 1 ]\n"
                             "/Extend [ true true ]\n/Function "),
            Bytes::npos)
      << patternText;
}

TEST(PainterUpdateMode, DrawingReachesThePageOnceTheModeEnds) {
  TKestrel0712 api;
  api.DrawBox(0, 10, 5, 5, 1);
  const Bytes before = api.GetPageContent();
  // While the mode is on, drawing is held back from the page. At EndPageUpdate it is appended as
  // one piece, and here it has only geometry, since the settings were already written.
  EXPECT_EQ(1, api.BeginPageUpdate());
  api.DrawBox(0, 20, 5, 5, 1);
  api.DrawLine(0, 0, 5, 5);
  EXPECT_EQ(api.GetPageContent(), before);
  EXPECT_EQ(1, api.EndPageUpdate());
  EXPECT_EQ(DrawnSince(api, before), "0 15 5 5 re\nf\n0 0 m 5 5 l S\n");
  // Selecting a page ends the mode; drawing held back goes to its page
  // first rather than being lost.
  api.NewPage();
  api.BeginPageUpdate();
  api.DrawBox(0, 30, 5, 5, 1);
  // Leaving page 2 ends the mode and writes its held-back box to page 2 before page 1 is selected.
  api.SelectPage(1);
  EXPECT_FALSE(TPDFPainter::Of(*api.CurrentDocument).UpdateMode());
  api.SelectPage(2);
  EXPECT_NE(api.GetPageContent().find("0 25 5 5 re\nf\n"), Bytes::npos);
}

TEST(PainterBadInput, NeverAnInvalidNumberOrAnUnbalancedRestore) {
  TKestrel0712 api;
  const double bad[] = {kNaN, kInf, -kInf};
  for (double b : bad) {
    EXPECT_EQ(0, api.DrawBox(b, 10, 10, 10, 1));
    EXPECT_EQ(0, api.DrawBox(10, 10, b, 10, 1));
    EXPECT_EQ(0, api.DrawCircle(10, 10, b, 1));
    EXPECT_EQ(0, api.DrawEllipse(10, b, 1, 1, 1));
    EXPECT_EQ(0, api.DrawRoundedBox(10, 10, 10, 10, b, 1));
    EXPECT_EQ(0, api.DrawLine(0, 0, b, 0));
    EXPECT_EQ(0, api.DrawArc(10, 10, 5, 0, b, 0, 0));
    EXPECT_EQ(0, api.DrawEllipticArc(10, 10, 5, 5, b, 0, 0, 0));
    EXPECT_EQ(0, api.StartPath(b, 0));
    EXPECT_EQ(0, api.AddCurveToPath(0, 0, 0, b, 0, 0));
    EXPECT_EQ(0, api.SetLineWidth(b));
  }
  EXPECT_EQ("\n", api.GetPageContent());
  EXPECT_EQ(0, api.SetLineWidth(-1));
  EXPECT_EQ(0, api.DrawEllipticArc(10, 10, 0, 5, 0, 90, 0, 0));  // no width, no ellipse
  EXPECT_EQ(0, api.LoadState());                                 // nothing saved
  // Huge and negative sizes give valid, if useless, numbers.
  api.DrawBox(1e300, 10, -5, 1e20, 1);
  api.DrawCircle(10, 10, 1e200, 0);
  api.DrawArc(10, 10, 1e200, 0, 360, 1, 3);
  api.DrawArc(10, 10, 0, 0, 0, 0, 0);
  api.DrawEllipticArc(10, 10, -4, 1e-300, 90, 270, 0, 0);
  api.SetLineDash(kNaN, 3);
  api.SetLineDash(1e300, 3);
  api.SetFillColor(kNaN, kInf, -kInf);
  api.AddSeparationColor("S", kNaN, 1, 1, 1);
  api.SetFillColorSep("S", kNaN);
  api.DrawLine(0, 0, 1, 1);
  api.SaveState();
  api.SaveState();
  api.DrawBox(0, 0, 1, 1, 7);
  const Bytes content = api.GetPageContent();
  EXPECT_TRUE(OperandsAreValid(content));
  EXPECT_EQ(content.find("[ "), Bytes::npos);  // no dash of zeros
  // Exactly one of these drawings ends its path with a bare "n".
  EXPECT_EQ(CountOf(content, "\nn\n"), 1);
  // The page stays balanced while states are open: the stored layer closes
  // them, and they are closed for real when the caller restores them.
  EXPECT_EQ(content.substr(content.size() - 4), "Q\nQ\n");
  EXPECT_EQ(1, api.LoadState());
  EXPECT_EQ(1, api.LoadState());
  // After the two real restores, a third LoadState finds nothing saved and returns 0. The page
  // then has exactly one "q" and one "Q" for each saved state.
  EXPECT_EQ(0, api.LoadState());
  const Bytes closed = api.GetPageContent();
  EXPECT_EQ(CountOf(closed, "q\n"), 2);
  EXPECT_EQ(CountOf(closed, "Q\n"), 2);
}

TEST(PainterStoring, OnlyTheChangedEndIsRewrittenWhileTheLayerIsUntouched) {
  TKestrel0712 api;
  TPDFPageTree& tree = TPDFPageTree::Of(*api.CurrentDocument);
  TPDFPainter& painter = TPDFPainter::Of(*api.CurrentDocument);
  api.DrawBox(0, 10, 5, 5, 1);
  TPDFStream* layer = tree.CurrentLayerStream();
  ASSERT_NE(layer, nullptr);
  // Text continuing a text object takes back its "ET": the layer follows.
  painter.Out().Op("BT").Op("ET");
  painter.ContentChanged();
  EXPECT_TRUE(painter.Out().TakeBack("ET\n"));
  painter.Out().Op("ET");
  painter.ContentChanged();
  EXPECT_EQ(layer->RawData(), painter.Out().Text());
  // Someone else changes the layer: the next store writes it whole.
  layer->SetData("junk", true);
  api.DrawLine(0, 0, 1, 1);
  EXPECT_EQ(layer->RawData(), painter.Out().Text());
  EXPECT_EQ(layer->Dictionary()->GetValue("Filter"), nullptr);
  EXPECT_EQ(layer->Dictionary()->GetInteger("Length", -1),
            static_cast<int32_t>(painter.Out().Size()));
}

TEST(PainterStoring, WritingBeforeAnythingElseReachesTheFirstPage) {
  // A subsystem that writes first, on a document nothing has drawn on yet:
  // the page is taken up before the write, not after it.
  TPDFDocument doc;
  ASSERT_TRUE(doc.InitNewDocument());
  TPDFPainter& painter = TPDFPainter::Of(doc);
  // The text colour is written as black, "0 0 0 rg", ahead of the text object. The page is created
  // before the write so that this comes first in the content.
  painter.WritePending(TPendingState::TextColor);
  painter.Out().Op("BT").Number(1).Number(2).Op("Td").String("Hi").Op("Tj").Op("ET");
  painter.ContentChanged();
  EXPECT_EQ(TPDFPageTree::Of(doc).PageContent(), "0 0 0 rg\nBT\n1 2 Td\n(Hi)Tj\nET\n");
}

}  // namespace
