// Drawings judged by their looks: pages are saved, checked by the outside
// readers and rendered with pdftoppm, and the pixels must be dark, light or
// coloured where the drawing says. 36 dots per inch: one pixel is two
// points, rows counted from the top of the page.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <string>

#include "frame/API.h"
#include "support/OriginsAndUnits.h"
#include "support/OutsideTools.h"

using namespace kestrel;
using kestrel::testing::Raster;

namespace {

constexpr int kDpi = 36;
constexpr double kPageHeight = 792;

// Saves the document, checks it with the outside readers and renders page
// `page`.
Raster SaveAndRender(TKestrel0712& api, const std::string& name, int page, bool color) {
  const auto path = kestrel::testing::OutputPath("kestrel-rendering", name);
  EXPECT_EQ(1, api.SaveToFile(path.string()));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path.string())) << name;
  Raster raster = kestrel::testing::RenderPage(path.string(), page, kDpi, color);
  EXPECT_FALSE(raster.Empty()) << "pdftoppm could not render " << name;
  return raster;
}

// The grey level at a point given in PDF points (y up).
int GreyAt(const Raster& r, double x, double y) {
  return r.At(static_cast<int>(x / 2), static_cast<int>((kPageHeight - y) / 2));
}

bool Dark(const Raster& r, double x, double y) { return GreyAt(r, x, y) < 60; }
bool White(const Raster& r, double x, double y) { return GreyAt(r, x, y) > 235; }

TEST(Rendering, ABoxLandsWhereEachOriginAndUnitPutsIt) {
  // On every page the same box, x 100..250 and y 200..300 in PDF points,
  // given from each origin corner in each unit.
  TKestrel0712 api;
  kestrel::testing::PlaceInEveryOriginAndUnit(
      api, [&](double left, double top, double width, double height) {
        api.SetFillColor(0, 0, 0);
        EXPECT_EQ(1, api.DrawBox(left, top, width, height, 1));
      });
  const auto path = kestrel::testing::OutputPath("kestrel-rendering", "origins.pdf");
  ASSERT_EQ(1, api.SaveToFile(path.string()));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path.string()));
  for (int p = 1; p <= 12; ++p) {
    const Raster r = kestrel::testing::RenderPage(path.string(), p, kDpi, false);
    ASSERT_FALSE(r.Empty());
    const std::string which = kestrel::testing::OriginAndUnitOfPage(p);
    EXPECT_TRUE(Dark(r, 175, 250)) << which;
    EXPECT_TRUE(Dark(r, 105, 205)) << which;
    EXPECT_TRUE(Dark(r, 245, 295)) << which;
    for (auto [x, y] : {std::pair{92.0, 250.0}, {258.0, 250.0}, {175.0, 192.0}, {175.0, 308.0},
                        {175.0, 542.0}, {437.0, 250.0}})
      EXPECT_TRUE(White(r, x, y)) << which << " at " << x << "," << y;
  }
}

TEST(Rendering, ACircleIsFilledInsideAndNotAtTheCornersOfItsBox) {
  TKestrel0712 api;
  api.SetFillColor(0, 0, 0);
  api.DrawCircle(306, 396, 100, 1);
  const Raster r = SaveAndRender(api, "circle.pdf", 1, false);
  for (auto [x, y] : {std::pair{306.0, 396.0}, {216.0, 396.0}, {396.0, 396.0}, {306.0, 306.0},
                      {306.0, 486.0}, {370.0, 460.0}})
    EXPECT_TRUE(Dark(r, x, y)) << x << "," << y;
  for (auto [x, y] : {std::pair{212.0, 302.0}, {400.0, 302.0}, {212.0, 490.0}, {400.0, 490.0},
                      {300.0, 510.0}})
    EXPECT_TRUE(White(r, x, y)) << x << "," << y;
}

TEST(Rendering, ADashedLineShowsGapsAndAClipStopsAFill) {
  TKestrel0712 api;
  api.SetLineWidth(10);
  api.SetLineDash(20, 20);
  api.DrawLine(100, 600, 500, 600);
  // A clip to the square 100..200, then the whole page filled black.
  api.SaveState();
  api.StartPath(100, 100);
  api.AddLineToPath(200, 100);
  api.AddLineToPath(200, 200);
  api.AddLineToPath(100, 200);
  api.ClosePath();
  api.SetClippingPath();
  api.SetFillColor(0, 0, 0);
  api.DrawBox(0, 792, 612, 792, 1);
  api.LoadState();
  const Raster r = SaveAndRender(api, "dash-clip.pdf", 1, false);
  for (double x : {110.0, 150.0, 190.0, 470.0}) EXPECT_TRUE(Dark(r, x, 600)) << x;
  for (double x : {130.0, 170.0, 210.0, 490.0}) EXPECT_TRUE(White(r, x, 600)) << x;
  EXPECT_TRUE(Dark(r, 150, 150));
  for (auto [x, y] : {std::pair{50.0, 50.0}, {250.0, 150.0}, {150.0, 250.0}, {400.0, 400.0}})
    EXPECT_TRUE(White(r, x, y)) << x << "," << y;
}

TEST(Rendering, HalfTransparentBlackOnWhiteIsMidGrey) {
  TKestrel0712 api;
  api.SetFillColor(0, 0, 0);
  api.DrawBox(100, 300, 100, 100, 1);
  api.SetTransparency(50);
  api.DrawBox(300, 300, 100, 100, 1);
  const Raster r = SaveAndRender(api, "transparency.pdf", 1, false);
  EXPECT_TRUE(Dark(r, 150, 250));
  EXPECT_NEAR(GreyAt(r, 350, 250), 128, 12);
  EXPECT_TRUE(White(r, 250, 250));
}

TEST(Rendering, CMYKSeparationAndShadedColoursComeOutAsNamed) {
  TKestrel0712 api;
  api.SetFillColorCMYK(0, 1, 1, 0);  // red
  api.DrawBox(50, 750, 100, 100, 1);
  api.AddSeparationColor("Process Cyan", 1, 0, 0, 0);
  api.SetFillColorSep("Process Cyan", 1);
  api.DrawBox(200, 750, 100, 100, 1);
  api.SetFillColorSep("Process Cyan", 0.3);
  api.DrawBox(350, 750, 100, 100, 1);
  api.SetLineColor(0, 0, 1);
  api.SetLineWidth(8);
  api.DrawBox(50, 550, 100, 100, 0);  // a blue frame, white inside
  api.NewRGBAxialShader("Dusk", 200, 500, 1, 0, 0, 500, 500, 0, 0, 1, 1);
  api.SetFillShader("Dusk");
  api.DrawBox(200, 550, 300, 100, 1);
  const Raster r = SaveAndRender(api, "colours.pdf", 1, true);
  auto rgb = [&](double x, double y) {
    const int px = static_cast<int>(x / 2), py = static_cast<int>((kPageHeight - y) / 2);
    return std::array<int, 3>{r.At(px, py, 0), r.At(px, py, 1), r.At(px, py, 2)};
  };
  const auto red = rgb(100, 700);
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[1], 90);
  EXPECT_LT(red[2], 90);
  const auto cyan = rgb(250, 700);
  EXPECT_LT(cyan[0], 90);
  EXPECT_GT(cyan[1], 140);
  EXPECT_GT(cyan[2], 200);
  const auto tint = rgb(400, 700);  // a light cyan: red well above the full ink's
  EXPECT_GT(tint[0], cyan[0] + 80);
  EXPECT_GT(tint[2], 200);
  const auto frame = rgb(50, 500);
  EXPECT_LT(frame[0], 90);
  EXPECT_GT(frame[2], 200);
  const auto inside = rgb(100, 500);
  EXPECT_GT(inside[0] + inside[1] + inside[2], 3 * 235);
  const auto left = rgb(210, 500), right = rgb(490, 500);
  EXPECT_GT(left[0], left[2] + 120);
  EXPECT_GT(right[2], right[0] + 120);
}

TEST(Rendering, ArcsAndRoundedBoxesCoverWhatTheyShould) {
  TKestrel0712 api;
  api.SetFillColor(0, 0, 0);
  // A pie of the quarter from 12 to 3 o'clock around (300, 400).
  api.DrawArc(300, 400, 100, 0, 90, 1, 1);
  api.DrawRoundedBox(50, 200, 200, 100, 30, 1);
  api.SetOrigin(1);
  api.DrawEllipse(450, 200, 200, 100, 1);  // centre 200 below the top edge
  const Raster r = SaveAndRender(api, "arcs.pdf", 1, false);
  EXPECT_TRUE(Dark(r, 340, 440));
  EXPECT_TRUE(White(r, 260, 440));  // the quarter left of 12 o'clock
  EXPECT_TRUE(White(r, 340, 360));  // the quarter below 3 o'clock
  EXPECT_TRUE(White(r, 385, 485));  // beyond the arc
  EXPECT_TRUE(Dark(r, 150, 150));
  EXPECT_TRUE(Dark(r, 60, 150));
  EXPECT_TRUE(White(r, 53, 197));  // a rounded corner
  EXPECT_TRUE(Dark(r, 450, 592));
  EXPECT_TRUE(Dark(r, 540, 592));
  EXPECT_TRUE(White(r, 360, 640));  // outside the ellipse, inside its box
}

TEST(OutsideReaders, BadInputLeavesAPageEveryReaderAccepts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  TKestrel0712 api;
  api.SaveState();
  api.SetLineWidth(1e300);
  api.SetLineDash(nan, 1);
  api.SetCustomLineDash("0.00001,5", 0);
  api.SetLineCap(3);
  api.SetLineJoin(3);
  api.SetFillColor(nan, inf, -1);
  api.DrawBox(1e300, -1e300, -5, 1e20, 2);
  api.DrawCircle(10, 10, -1e200, 2);
  api.DrawArc(100, 100, 1e200, 0, 360, 1, 3);
  api.DrawArc(100, 100, 0, 30, 30, 0, 0);
  api.DrawEllipticArc(100, 100, -4, 1e-300, 90, 270, 1, 9);
  api.DrawRoundedBox(10, 10, -20, 30, 1e30, 1);
  api.StartPath(10, 10);
  api.AddArcToPath(10, 10, 90);
  api.AddArcToPath(20, 20, -720);
  api.DrawPath(42);
  api.AddSeparationColor("S", nan, 2, -1, 1);
  api.SetLineColorSep("S", inf);
  api.DrawLine(0, 0, 1e16, 1e-16);
  api.SaveState();
  api.LoadState();
  api.LoadState();
  api.LoadState();
  api.SaveState();  // left open
  const auto path = kestrel::testing::OutputPath("kestrel-rendering", "bad-input.pdf");
  ASSERT_EQ(1, api.SaveToFile(path.string()));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path.string()));
}

}  // namespace
