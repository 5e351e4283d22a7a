// Placing images on pages: the operators written for each way of placing
// them, where they land when the page is rendered with pdftoppm (every
// origin and unit, rotated and fitted), and an image swapped for another on
// one page.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "document/Document.h"
#include "frame/API.h"
#include "images/Image.h"
#include "pages/PageTree.h"
#include "support/DrawnContent.h"
#include "support/OriginsAndUnits.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

constexpr int kDpi = 72;  // one pixel a point
constexpr double kPageHeight = 792;

// A picture `w` by `h` pixels whose top row is black and every other row
// mid grey, so that both its extent and which way up it lies show on the
// page.
Bytes TopRowBlackPng(int w, int h) {
  std::vector<Bytes> rows{Bytes(static_cast<std::size_t>(w), '\0')};
  for (int y = 1; y < h; ++y) rows.push_back(Bytes(static_cast<std::size_t>(w), '\x80'));
  return MakePng(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, 0, rows);
}

Bytes ResourceNameOf(TKestrel0712& api) {
  return TPDFImageList::Of(*api.CurrentDocument).Selected()->ResourceName;
}

// The content drawn since `before` was read.
// Grey level at a point in PDF points (y up).
int GreyAt(const Raster& r, double x, double y) {
  return r.At(static_cast<int>(x), static_cast<int>(kPageHeight - y));
}

// An area in PDF points: where the black top row of the picture lies, and
// the whole picture.
struct Box {
  double x0, y0, x1, y1;
};

// Checks that the picture covers `whole` (grey or black inside, white just
// outside) and that its black row lies along the given side: 'T', 'B', 'L'
// or 'R' of the box.
void ExpectPicture(const Raster& r, Box whole, char blackSide, const std::string& what) {
  const double cx = (whole.x0 + whole.x1) / 2, cy = (whole.y0 + whole.y1) / 2;
  const double in = 3;  // points inside an edge
  // White just outside every edge.
  for (auto [x, y] : {std::pair{whole.x0 - in, cy}, {whole.x1 + in, cy}, {cx, whole.y0 - in},
                      {cx, whole.y1 + in}})
    EXPECT_GT(GreyAt(r, x, y), 235) << what << " outside at " << x << "," << y;
  // Inside: black along the black side, grey across from it and in the middle.
  struct Probe {
    double x, y;
  } black{}, across{};
  switch (blackSide) {
    case 'T':
      black = {cx, whole.y1 - 1}, across = {cx, whole.y0 + in};
      break;
    case 'B':
      black = {cx, whole.y0 + 1}, across = {cx, whole.y1 - in};
      break;
    case 'L':
      black = {whole.x0 + 1, cy}, across = {whole.x1 - in, cy};
      break;
    default:
      black = {whole.x1 - 1, cy}, across = {whole.x0 + in, cy};
      break;
  }
  EXPECT_LT(GreyAt(r, black.x, black.y), 60) << what << " black side " << blackSide;
  for (Probe p : {across, Probe{cx, cy}}) {
    const int grey = GreyAt(r, p.x, p.y);
    EXPECT_TRUE(grey > 100 && grey < 160) << what << " grey " << grey << " at " << p.x << ","
                                          << p.y;
  }
}

}  // namespace

// ---------------------------------------------------------------- operators

TEST(ImagePlacement, EachWayOfPlacingWritesItsMatricesAndTheImage) {
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(TopRowBlackPng(400, 200), 1), 0);
  const Bytes name = ResourceNameOf(api);
  const Bytes doName = "/" + name + " Do\n";
  const struct {
    const char* what;
    std::function<int32_t()> place;
    Bytes written;
  } cases[] = {
      {"DrawImage", [&] { return api.DrawImage(100, 700, 200, 100); },
       "q\n200 0 0 100 100 600 cm\n" + doName + "Q\n"},
      {"DrawScaledImage", [&] { return api.DrawScaledImage(10, 500, 0.25); },
       "q\n100 0 0 50 10 450 cm\n" + doName + "Q\n"},
      {"DrawRotatedImage", [&] { return api.DrawRotatedImage(50, 60, 40, 20, 90); },
       "q\n0 1 -1 0 50 60 cm\n40 0 0 20 0 0 cm\n" + doName + "Q\n"},
      // 400 by 200 pixels into a 100 by 100 box, in the middle: 100 by 50,
      // 25 below the top of the box.
      {"FitImage", [&] { return api.FitImage(300, 400, 100, 100, 0, 1, 0); },
       "q\n100 0 0 50 300 325 cm\n" + doName + "Q\n"},
      {"FitImage turned", [&] { return api.FitImage(300, 400, 100, 100, 2, 0, 3); },
       "q\n-1 0 0 -1 400 400 cm\n100 0 0 50 0 0 cm\n" + doName + "Q\n"},
  };
  for (const auto& c : cases) {
    const Bytes before = api.GetPageContent();
    EXPECT_EQ(c.place(), 1) << c.what;
    EXPECT_EQ(DrawnSince(api, before), c.written) << c.what;
  }
  // The page's resources name the image's XObject.
  TPDFDictionary* page = TPDFPageTree::Of(*api.CurrentDocument).SelectedPageDictionary();
  ASSERT_NE(page, nullptr);
  TPDFObject* resources = page->GetValue("Resources", true);
  ASSERT_NE(resources, nullptr);
  TPDFObject* xobjects = resources->AsDictionary()->GetValue("XObject", true);
  ASSERT_NE(xobjects, nullptr);
  EXPECT_EQ(xobjects->Serialize(),
            "<<\n/" + name + " " +
                std::to_string(TPDFImageList::Of(*api.CurrentDocument).Selected()->ObjectNumber) +
                " 0 R\n>>\n");
  const std::string path = OutputPath("kestrel-image-placement", "operators.pdf").string();
  ASSERT_EQ(api.SaveToFile(path), 1);
  EXPECT_EQ(RunPdfCheck(path), "");
}

TEST(ImagePlacement, UnitsAndOriginConvertThePositionAndSize) {
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(TopRowBlackPng(4, 2), 1), 0);
  const Bytes doName = "/" + ResourceNameOf(api) + " Do\n";
  api.SetMeasurementUnits(2);  // inches
  api.SetOrigin(1);            // top left
  Bytes before = api.GetPageContent();
  ASSERT_EQ(api.DrawImage(1, 2, 3, 0.5), 1);
  EXPECT_EQ(DrawnSince(api, before), "q\n216 0 0 36 72 612 cm\n" + doName + "Q\n");
  // The scale is points a pixel whatever the units.
  before = api.GetPageContent();
  ASSERT_EQ(api.DrawScaledImage(1, 2, 10), 1);
  EXPECT_EQ(DrawnSince(api, before), "q\n40 0 0 20 72 628 cm\n" + doName + "Q\n");
}

TEST(ImagePlacement, AStencilMaskIsPaintedInTheFillColourSetInsideItsOwnState) {
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(MakePng(8, 1, 1, 0, {Bytes(1, '\x0F')}), 1), 0);
  ASSERT_EQ(api.SetImageAsMask(1), 1);
  const Bytes doName = "/" + ResourceNameOf(api) + " Do\n";
  api.SetFillColor(1, 0, 0);
  Bytes before = api.GetPageContent();
  ASSERT_EQ(api.DrawImage(0, 100, 80, 10), 1);
  EXPECT_EQ(DrawnSince(api, before), "q\n1 0 0 rg\n80 0 0 10 0 90 cm\n" + doName + "Q\n");
  // The colour was set inside "q" ... "Q": it is still pending for the next
  // drawing, and for the next stencil.
  before = api.GetPageContent();
  ASSERT_EQ(api.DrawImage(0, 200, 80, 10), 1);
  EXPECT_EQ(DrawnSince(api, before), "q\n1 0 0 rg\n80 0 0 10 0 190 cm\n" + doName + "Q\n");
  before = api.GetPageContent();
  api.DrawBox(0, 300, 10, 10, 1);
  EXPECT_NE(DrawnSince(api, before).find("1 0 0 rg\n"), Bytes::npos);
  // Now written, it is not repeated; an image that is no stencil never
  // writes it.
  before = api.GetPageContent();
  ASSERT_EQ(api.DrawImage(0, 400, 80, 10), 1);
  EXPECT_EQ(DrawnSince(api, before), "q\n80 0 0 10 0 390 cm\n" + doName + "Q\n");
  ASSERT_NE(api.AddImageFromString(TopRowBlackPng(2, 2), 1), 0);
  api.SetFillColor(0, 1, 0);
  before = api.GetPageContent();
  ASSERT_EQ(api.DrawImage(0, 500, 10, 10), 1);
  EXPECT_EQ(DrawnSince(api, before).find("rg"), Bytes::npos);
}

TEST(ImagePlacement, BadArgumentsWriteNothing) {
  TKestrel0712 api;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ASSERT_NE(api.AddImageFromString(TopRowBlackPng(4, 2), 1), 0);
  const Bytes before = api.GetPageContent();
  const struct {
    const char* what;
    std::function<int32_t()> place;
  } cases[] = {
      {"NaN left", [&] { return api.DrawImage(nan, 100, 10, 10); }},
      {"infinite height", [&] { return api.DrawImage(0, 100, 10, inf); }},
      {"huge scale", [&] { return api.DrawScaledImage(0, 100, 1e308); }},
      {"NaN angle", [&] { return api.DrawRotatedImage(0, 100, 10, 10, nan); }},
      {"infinite angle", [&] { return api.DrawRotatedImage(0, 100, 10, 10, inf); }},
      {"alignment 3", [&] { return api.FitImage(0, 100, 10, 10, 3, 0, 0); }},
      {"alignment -1", [&] { return api.FitImage(0, 100, 10, 10, 0, -1, 0); }},
      {"rotation 4", [&] { return api.FitImage(0, 100, 10, 10, 0, 0, 4); }},
      {"box without width", [&] { return api.FitImage(0, 100, 0, 10, 0, 0, 0); }},
      {"box of negative height", [&] { return api.FitImage(0, 100, 10, -10, 0, 0, 0); }},
      {"NaN box", [&] { return api.FitImage(0, 100, nan, 10, 0, 0, 0); }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.place(), 0) << c.what;
  EXPECT_EQ(api.GetPageContent(), before);
}

// ---------------------------------------------------------------- rendering

TEST(ImagePlacement, ImagesLandWhereEachOriginAndUnitPutsThem) {
  // On every page the picture covers x 100..250 and y 200..300 in PDF
  // points, its black row at the top, given from each corner in each unit.
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(TopRowBlackPng(30, 20), 1), 0);
  PlaceInEveryOriginAndUnit(api, [&](double left, double top, double width, double height) {
    EXPECT_EQ(api.DrawImage(left, top, width, height), 1);
  });
  const auto path = OutputPath("kestrel-image-placement", "origins.pdf").string();
  ASSERT_EQ(api.SaveToFile(path), 1);
  EXPECT_EQ(RunPdfCheck(path), "");
  for (int p = 1; p <= 12; ++p) {
    const Raster r = RenderPage(path, p, kDpi, false);
    ASSERT_FALSE(r.Empty());
    ExpectPicture(r, {100, 200, 250, 300}, 'T', OriginAndUnitOfPage(p));
  }
}

TEST(ImagePlacement, RotatedImagesTurnAboutTheirLowerLeftCorner) {
  const struct {
    double angle;
    Box whole;
    char black;
  } cases[] = {
      // 100 by 50 points with its lower-left corner at (300, 300).
      {0, {300, 300, 400, 350}, 'T'},
      {90, {250, 300, 300, 400}, 'L'},
      {180, {200, 250, 300, 300}, 'B'},
      {-90, {300, 200, 350, 300}, 'R'},
      {270, {300, 200, 350, 300}, 'R'},
  };
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(TopRowBlackPng(40, 10), 1), 0);
  api.NewPages(static_cast<int32_t>(std::size(cases)) - 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    api.SelectPage(static_cast<int32_t>(i + 1));
    EXPECT_EQ(api.DrawRotatedImage(300, 300, 100, 50, cases[i].angle), 1);
  }
  const auto path = OutputPath("kestrel-image-placement", "rotated.pdf").string();
  ASSERT_EQ(api.SaveToFile(path), 1);
  EXPECT_EQ(RunPdfCheck(path), "");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Raster r = RenderPage(path, static_cast<int>(i + 1), kDpi, false);
    ASSERT_FALSE(r.Empty());
    ExpectPicture(r, cases[i].whole, cases[i].black,
                  "angle " + std::to_string(cases[i].angle));
  }
}

TEST(ImagePlacement, FittedImagesKeepTheirShapeInsideTheBoxInEveryAlignmentAndTurn) {
  // A picture 8 by 4 pixels into the box x 100..300, y 400..500 (200 by
  // 100 points, top left at (100, 500)).
  const struct {
    int hAlign, vAlign, rotate;
    Box whole;
    char black;
  } cases[] = {
      // Upright: 200 by 100 fills the box whatever the alignment.
      {0, 0, 0, {100, 400, 300, 500}, 'T'},
      {2, 2, 0, {100, 400, 300, 500}, 'T'},
      // Turned a quarter: 4 across by 8 down, scaled to 50 by 100.
      {0, 0, 1, {100, 400, 150, 500}, 'L'},
      {1, 0, 1, {175, 400, 225, 500}, 'L'},
      {2, 1, 2, {250, 400, 300, 500}, 'R'},
      // Upside down.
      {1, 2, 3, {100, 400, 300, 500}, 'B'},
  };
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(TopRowBlackPng(8, 4), 1), 0);
  api.NewPages(static_cast<int32_t>(std::size(cases)) - 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    api.SelectPage(static_cast<int32_t>(i + 1));
    const auto& c = cases[i];
    EXPECT_EQ(api.FitImage(100, 500, 200, 100, c.hAlign, c.vAlign, c.rotate), 1);
  }
  const auto path = OutputPath("kestrel-image-placement", "fitted.pdf").string();
  ASSERT_EQ(api.SaveToFile(path), 1);
  EXPECT_EQ(RunPdfCheck(path), "");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const Raster r = RenderPage(path, static_cast<int>(i + 1), kDpi, false);
    ASSERT_FALSE(r.Empty());
    ExpectPicture(r, c.whole, c.black,
                  "align " + std::to_string(c.hAlign) + "," + std::to_string(c.vAlign) +
                      " turn " + std::to_string(c.rotate));
  }
}

TEST(ImagePlacement, FittingCountsPixelsOfUnequalResolutionsAsTheirShape) {
  // A JPEG whose JFIF header gives 100 by 200 dots per inch: its 40 pixels
  // across are as wide as 80 of the vertical resolution's, so fitted into a
  // 100 by 100 box it is 100 wide and 37.5 high.
  Bytes jpeg = Bytes("\xFF\xD8", 2) + JfifSegment(1, 100, 200) + JpegFrame(40, 30, 1) +
               Bytes("\xFF\xD9", 2);
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(jpeg, 1), 0);
  const Bytes before = api.GetPageContent();
  ASSERT_EQ(api.FitImage(0, 100, 100, 100, 0, 0, 0), 1);
  EXPECT_NE(DrawnSince(api, before).find("\n100 0 0 37.5 0 62.5 cm\n"), Bytes::npos);
}

// ---------------------------------------------------------------- replacing

TEST(ImageReplace, ThePageShowsTheNewImageWhereItShowedTheOld) {
  TKestrel0712 api;
  const Bytes black = MakePng(2, 2, 8, 0, {Bytes(2, '\0'), Bytes(2, '\0')});
  const Bytes grey = MakePng(2, 2, 8, 0, {Bytes(2, '\x80'), Bytes(2, '\x80')});
  const int32_t oldImage = api.AddImageFromString(black, 1);
  const int32_t newImage = api.AddImageFromString(grey, 1);
  const int32_t unused = api.AddImageFromString(grey, 1);
  api.NewPages(2);
  for (int32_t p : {1, 2}) {
    api.SelectPage(p);
    api.SelectImage(oldImage);
    ASSERT_EQ(api.DrawImage(100, 700, 100, 100), 1);
  }
  api.SelectPage(1);
  EXPECT_EQ(api.ReplaceImage(unused, newImage), 0);  // not on the page
  EXPECT_EQ(api.ReplaceImage(oldImage, 999999), 0);
  EXPECT_EQ(api.ReplaceImage(999999, newImage), 0);
  EXPECT_EQ(api.ReplaceImage(oldImage, newImage), 1);
  EXPECT_EQ(api.ReplaceImage(oldImage, newImage), 0);  // no longer on the page

  // After the swap both images still draw as themselves, here on page 3.
  api.SelectPage(3);
  api.SelectImage(oldImage);
  ASSERT_EQ(api.DrawImage(100, 700, 100, 100), 1);
  api.SelectImage(newImage);
  ASSERT_EQ(api.DrawImage(300, 700, 100, 100), 1);

  const auto path = OutputPath("kestrel-image-placement", "replaced.pdf").string();
  ASSERT_EQ(api.SaveToFile(path), 1);
  EXPECT_EQ(RunPdfCheck(path), "");
  auto greyAt = [&](int page, double x) {
    const Raster r = RenderPage(path, page, kDpi, false);
    return GreyAt(r, x, 650);
  };
  EXPECT_GT(greyAt(1, 150), 100);  // the new, grey image
  EXPECT_LT(greyAt(2, 150), 40);   // other pages keep the old, black one
  EXPECT_LT(greyAt(3, 150), 40);
  EXPECT_GT(greyAt(3, 350), 100);
}

// Pages of a loaded file often share their resources: one object named by
// several pages, or the resources of their "Pages" node. Swapping the image
// on one page leaves the others showing the old one.
TEST(ImageReplace, PagesSharingTheirResourcesKeepTheOldImageElsewhere) {
  struct Case {
    const char* what;
    const char* pages;      // the "Pages" node's extra entries
    const char* resources;  // each page's "Resources" entry
  };
  const Case cases[] = {
      {"one resource object", "", "/Resources 5 0 R"},
      {"the parent's resources", "/Resources 5 0 R", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdfText file;
    file.Header()
        .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, std::string("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 ") + c.pages + " >>");
    for (int page : {3, 4})
      file.Object(page, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] ") +
                            c.resources + " >>");
    file.Object(5, "<< /ProcSet [/PDF /ImageB] >>").XRefTable().Trailer("/Size 6 /Root 1 0 R");
    file.StartXRef();

    TKestrel0712 api;
    ASSERT_EQ(api.LoadFromString(file.Text()), 1);
    const int32_t black =
        api.AddImageFromString(MakePng(2, 2, 8, 0, {Bytes(2, '\0'), Bytes(2, '\0')}), 1);
    const int32_t grey =
        api.AddImageFromString(MakePng(2, 2, 8, 0, {Bytes(2, '\x80'), Bytes(2, '\x80')}), 1);
    api.SelectImage(black);
    for (int32_t p : {1, 2}) {
      ASSERT_EQ(api.SelectPage(p), 1);
      ASSERT_EQ(api.DrawImage(100, 700, 100, 100), 1);
    }
    ASSERT_EQ(api.SelectPage(1), 1);
    EXPECT_EQ(api.ReplaceImage(black, grey), 1);

    const auto path = OutputPath("kestrel-image-placement", "replaced-shared.pdf").string();
    ASSERT_EQ(api.SaveToFile(path), 1);
    EXPECT_EQ(RunPdfCheck(path), "");
    EXPECT_GT(GreyAt(RenderPage(path, 1, kDpi, false), 150, 650), 100);
    EXPECT_LT(GreyAt(RenderPage(path, 2, kDpi, false), 150, 650), 40);
  }
}
