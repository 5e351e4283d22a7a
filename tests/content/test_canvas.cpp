// Canvases: a form XObject drawn on like a page (shapes, text, an image, a
// captured page), placed on a page and judged by the outside readers and by
// its pixels; and the state scope, after which the host's settings are
// written again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Canvas.h"
#include "content/Shapes.h"
#include "fonts/Text.h"
#include "frame/API.h"
#include "images/Image.h"
#include "images/ImageFiles.h"
#include "pages/Capture.h"
#include "support/DrawnContent.h"
#include "support/OutsideTools.h"

using namespace kestrel;
using kestrel::testing::Raster;

namespace {

constexpr int kDpi = 36;  // one pixel is two points
constexpr double kPageHeight = 792;

int GreyAt(const Raster& r, double x, double y) {
  return r.At(static_cast<int>(x / 2), static_cast<int>((kPageHeight - y) / 2));
}

// Dark pixels in the box x0..x1, y0..y1 (PDF points on the page, y up).
int DarkPixels(const Raster& r, double x0, double y0, double x1, double y1) {
  int dark = 0;
  for (double y = y0; y <= y1; y += 2)
    for (double x = x0; x <= x1; x += 2)
      if (GreyAt(r, x, y) < 60) ++dark;
  return dark;
}

TEST(FormCanvas, TakesShapesTextImagesAndCapturedPagesAndShowsThemWherePlaced) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  // Page 2, painted black all over, becomes a captured page.
  ASSERT_NE(api.NewPage(), 0);
  api.SetFillColor(0, 0, 0);
  ASSERT_EQ(1, api.DrawBox(0, 792, 612, 792, 1));
  const int32_t capture = api.CapturePage(2);
  ASSERT_NE(capture, 0);
  ASSERT_EQ(api.PageCount(), 1);
  // A black 2 by 2 grey image, and Helvetica at 40 points.
  const Bytes png = kestrel::testing::MakePng(2, 2, 8, 0, {Bytes(2, '\0'), Bytes(2, '\0')});
  ASSERT_NE(api.AddImageFromString(png, 1), 0);
  ASSERT_NE(api.AddStandardFont(4), 0);
  ASSERT_EQ(1, api.SetTextSize(40));
  api.SetFillColor(0, 0, 0);

  // The form: 400 by 400 points. Its settings start as the page's (black
  // fill). Each drawing gets a quarter of it.
  TPDFFormCanvas form(doc, 0, 0, 400, 400);
  ASSERT_NE(form.Number(), 0);
  EXPECT_TRUE(DrawBoxPt(form, 10, 390, 80, 80, 1));
  EXPECT_TRUE(TPDFText::Of(doc).DrawText(form, 110, 320, "MMMM"));
  EXPECT_TRUE(TPDFImageList::Of(doc).Draw(form, 10, 200, 80, 80));
  EXPECT_TRUE(TPDFCaptureList::Of(doc).Draw(form, capture, 110, 200, 80, 80));
  ASSERT_TRUE(form.Finish());
  // The form names what it draws in its own resources.
  TPDFDictionary* resources = form.Resources(false);
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(resources->GetValue("Font", true), nullptr);
  TPDFObject* xobjects = resources->GetValue("XObject", true);
  ASSERT_NE(xobjects, nullptr);
  ASSERT_NE(xobjects->AsDictionary(), nullptr);
  EXPECT_EQ(xobjects->AsDictionary()->Entries().size(), 2u);

  // Placed on the page with its lower-left corner at (100, 100).
  TPDFCanvas& page = TPDFCanvases::Of(doc).Current();
  ASSERT_TRUE(page.AddResource("XObject", "KestrelTestForm", form.NewReference()));
  page.Out().Op("q").Number(1).Number(0).Number(0).Number(1).Number(100).Number(100).Op("cm");
  page.Out().Name("KestrelTestForm").Op("Do").Op("Q");
  page.ContentChanged();

  const auto path = kestrel::testing::OutputPath("kestrel-content", "form-canvas.pdf");
  ASSERT_EQ(1, api.SaveToFile(path.string()));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path.string()));
  const Raster r = kestrel::testing::RenderPage(path.string(), 1, kDpi, false);
  ASSERT_FALSE(r.Empty());
  struct Area {
    const char* what;
    double x0, y0, x1, y1;
    int minimumDark;
  };
  // Page coordinates: the form's plus 100. Whole areas for the box, the
  // image and the capture (inset by a pixel); the text's ink only in part.
  const std::vector<Area> inked = {{"box", 114, 414, 186, 486, 1200},
                                   {"text", 210, 420, 343, 449, 100},
                                   {"image", 114, 224, 186, 296, 1200},
                                   {"captured page", 214, 224, 286, 296, 1200}};
  for (const Area& a : inked)
    EXPECT_GE(DarkPixels(r, a.x0, a.y0, a.x1, a.y1), a.minimumDark) << a.what;
  // Nothing where the form draws nothing, nor outside it.
  for (const Area& a : std::vector<Area>{{"form's empty quarter", 310, 120, 490, 300, 0},
                                         {"outside the form", 20, 20, 90, 700, 0}})
    EXPECT_EQ(DarkPixels(r, a.x0, a.y0, a.x1, a.y1), 0) << a.what;
}

TEST(StateScope, TheHostsSettingsAreWrittenAgainAfterIt) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_NE(api.AddStandardFont(4), 0);
  api.SetTextSize(20);
  api.SetTextColor(0, 1, 0);
  api.SetTextScaling(90);
  api.SetTextRise(2);
  api.SetTextCharSpacing(1.5);
  api.SetTextWordSpacing(2.5);
  api.SetTextMode(1);
  api.SetFillColor(1, 0, 0);
  api.SetLineColor(0, 0, 1);
  api.SetLineWidth(3);
  api.SetLineDash(4, 2);
  // Everything written once; drawn again, nothing needs writing again.
  ASSERT_EQ(1, api.DrawText(10, 700, "A"));
  ASSERT_EQ(1, api.DrawBox(10, 600, 50, 50, 2));
  Bytes before = api.GetPageContent();
  ASSERT_EQ(1, api.DrawText(10, 500, "A"));
  ASSERT_EQ(1, api.DrawBox(10, 400, 50, 50, 2));
  const Bytes plain = kestrel::testing::DrawnSince(api, before);

  // A drawing inside a scope changes every setting, some by raw operators
  // (as a barcode would), some through the canvas.
  TPDFCanvas& canvas = TPDFCanvases::Of(doc).Current();
  before = api.GetPageContent();
  {
    TStateScope scope(canvas);
    canvas.Out().Line("0 0 0 rg 0 0 0 RG 7 w 1 J [] 0 d");
    canvas.Out().Line("BT /F9 5 Tf 0 Tc 0 Tw 100 Tz 0 Ts 0 Tr ET");
    canvas.SetPendingOperator(TPendingState::FillColor, "0.5 g");
    canvas.SetLineWidthPoints(9);
    EXPECT_TRUE(DrawBoxPt(canvas, 100, 300, 20, 20, 2));
  }
  ASSERT_EQ(1, api.DrawText(10, 300, "A"));
  ASSERT_EQ(1, api.DrawBox(10, 200, 50, 50, 2));
  const Bytes after = kestrel::testing::DrawnSince(api, before);
  const std::size_t restored = after.find("Q\n");
  ASSERT_NE(restored, Bytes::npos) << after;
  const Bytes next = after.substr(restored);

  // What the host set, written again after the scope and not before it.
  const std::vector<std::string> settings = {
      " 20 Tf", "0 1 0 rg", "90 Tz",    "2 Ts",     "1.5 Tc", "2.5 Tw",
      "1 Tr",   "1 0 0 rg", "0 0 1 RG", "3 w 0 J", "[ 4 2 ] 0 d"};
  for (const std::string& s : settings) {
    EXPECT_NE(next.find(s), Bytes::npos) << s << " missing after the scope in:\n" << next;
    // The fill and text colours alternate anyway.
    if (s != "1 0 0 rg" && s != "0 1 0 rg") {
      EXPECT_EQ(plain.find(s), Bytes::npos) << s << " written again without a scope";
    }
  }
  // The changes made through the canvas inside the scope stay inside it.
  EXPECT_EQ(next.find("0.5 g"), Bytes::npos) << next;
  EXPECT_EQ(next.find("9 w"), Bytes::npos) << next;
}

}  // namespace
