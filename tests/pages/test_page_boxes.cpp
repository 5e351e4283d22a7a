// Page sizes (named and given), page boxes with inheritance in every unit
// and origin, the crop box, and rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTestDocs.h"
#include "pages/PageTree.h"
#include "support/PdfText.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// 72 points to the inch over 25.4 mm to the inch, about 2.8346 points per millimetre.
constexpr double kPointsPerMm = 72 / 25.4;

TPDFDictionary* SelectedPage(TKestrel0712& api) {
  return TPDFPageTree::Of(*api.CurrentDocument).SelectedPageDictionary();
}

// Names match in any case. A failed name returns 0 and leaves the fresh page at 215.9 x 279.4 mm,
// which shows that a new page starts at Letter size. LANDSCAPE swaps width and height, except for
// LEDGER.
TEST(PageSize, NamedPaperSizes) {
  struct Case {
    const char* name;
    int32_t result;
    double widthMm, heightMm;
  };
  const Case cases[] = {
      {"A4", 1, 210, 297},
      {"a4 landscape", 1, 297, 210},
      {"LANDSCAPE  a4", 1, 297, 210},
      {"Letter", 1, 215.9, 279.4},
      {"LEDGER", 1, 431.8, 279.4},
      {"ledger landscape", 1, 431.8, 279.4},  // never turned
      {"TABLOID LANDSCAPE", 1, 431.8, 279.4},
      {"isob10", 1, 31, 44},
      {"C7", 1, 81, 114},
      {"DL", 1, 110, 220},
      {"A11", 0, 215.9, 279.4},
      {"", 0, 215.9, 279.4},
      {" A4", 0, 215.9, 279.4},  // spaces are trimmed only around "LANDSCAPE"
      {"A4 PORTRAIT", 0, 215.9, 279.4},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    EXPECT_EQ(api.SetPageSize(c.name), c.result) << c.name;
    EXPECT_NEAR(api.PageWidth(), c.widthMm * kPointsPerMm, 1e-9) << c.name;
    EXPECT_NEAR(api.PageHeight(), c.heightMm * kPointsPerMm, 1e-9) << c.name;
  }
  TKestrel0712 api;
  api.SetPageSize("a4 landscape");
  // Both boxes are written, with numbers cut to four decimals: 297 mm is 841.88976 points, which
  // is written as 841.8897 and not rounded up to 841.8898.
  EXPECT_EQ(SelectedPage(api)->GetValue("MediaBox")->Serialize(), "[ 0 0 841.8897 595.2755 ]");
  EXPECT_EQ(SelectedPage(api)->GetValue("CropBox")->Serialize(), "[ 0 0 841.8897 595.2755 ]");
}

TEST(PageSize, DimensionsInTheCurrentUnitsAndWhatCannotBeASize) {
  TKestrel0712 api;
  api.SetMeasurementUnits(1);
  EXPECT_EQ(api.SetPageDimensions(100, 50), 1);
  EXPECT_NEAR(api.PageWidth(), 100, 1e-9);
  EXPECT_NEAR(api.PageHeight(), 50, 1e-9);
  // With units 1 the API reads in millimetres, while the page tree keeps points: 100 mm is about
  // 283.46 points.
  EXPECT_NEAR(TPDFPageTree::Of(*api.CurrentDocument).PageWidth(), 100 * kPointsPerMm, 1e-9);

  // A size that does not read back as given leaves the page's own boxes as
  // they were, whatever they were.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 /MediaBox [ 0 0 500 500 ] >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 10 20 210 320 ] /CropBox [ 15 25 200 300 ] >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R >>")
      .XRefTable()
      .Trailer("/Size 5 /Root 1 0 R")
      .StartXRef();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bad[][2] = {{-100, 200}, {100, -200}, {nan, 100}, {100, INFINITY}};
  for (const auto& size : bad) {
    // Reloading on each round gives every bad size the same starting boxes.
    ASSERT_EQ(api.LoadFromString(pdf.Text()), 1);
    EXPECT_EQ(api.SetPageDimensions(size[0], size[1]), 0) << size[0] << " x " << size[1];
    EXPECT_EQ(SelectedPage(api)->GetValue("MediaBox")->Serialize(), "[ 10 20 210 320 ]");
    EXPECT_EQ(SelectedPage(api)->GetValue("CropBox")->Serialize(), "[ 15 25 200 300 ]");
    // The page tree's width comes from the media box, 210 - 10 = 200, not from the crop box, which
    // is 185 wide.
    EXPECT_DOUBLE_EQ(TPDFPageTree::Of(*api.CurrentDocument).PageWidth(), 200);
    // A page that inherits its size gets no boxes of its own.
    ASSERT_EQ(api.SelectPage(2), 1);
    EXPECT_EQ(api.SetPageDimensions(size[0], size[1]), 0);
    EXPECT_EQ(SelectedPage(api)->GetValue("MediaBox"), nullptr);
    EXPECT_EQ(SelectedPage(api)->GetValue("CropBox"), nullptr);
    // Page 2 still reads the 500-point width it inherits from its node.
    EXPECT_DOUBLE_EQ(TPDFPageTree::Of(*api.CurrentDocument).PageWidth(), 500);
  }
}

// One page whose boxes come from everywhere: its own media box (given with
// the corners swapped), a crop box from its node, a bleed box from the root
// through a reference, no trim box, and an art box of three numbers.
std::string BoxesDocument() {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /BleedBox 5 0 R >>")
      .Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 1 "
                 "/CropBox [ 20 30 180 280 ] >>")
      .Object(4, "<< /Type /Page /Parent 3 0 R /MediaBox [ 200 300 0 0 ] /ArtBox [ 1 2 3 ] >>")
      .Object(5, "[ 10 10 190 290 ]")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

// Boxes 1 to 5 are media, crop, bleed, trim and art; dimensions 0 to 5 are left, top, width,
// height, right and bottom. The media box [200 300 0 0] reads as left 0, top 300, right 200,
// bottom 0, and the missing trim box falls back to the crop box.
TEST(PageBoxes, EachBoxInheritedOrFallingBack) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(BoxesDocument()), 1);
  struct Case {
    int32_t box;
    double left, top, width, height, right, bottom;
  };
  const Case cases[] = {
      {1, 0, 300, 200, 300, 200, 0},   {2, 20, 280, 160, 250, 180, 30},
      {3, 10, 290, 180, 280, 190, 10}, {4, 20, 280, 160, 250, 180, 30},  // crop box
      {5, 0, 0, 0, 0, 0, 0},                                               // not four numbers
  };
  for (const Case& c : cases) {
    const double expected[] = {c.left, c.top, c.width, c.height, c.right, c.bottom};
    for (int32_t d = 0; d <= 5; ++d) EXPECT_DOUBLE_EQ(api.GetPageBox(c.box, d), expected[d]) << c.box << "/" << d;
  }
  // A box number outside 1 to 5 or a dimension outside 0 to 5 gives 0.
  for (const auto& [box, dimension] : {std::pair{0, 0}, {6, 0}, {1, -1}, {1, 6}})
    EXPECT_EQ(api.GetPageBox(box, dimension), 0);
  // Own, inherited directly or through a reference, absent.
  const int32_t has[] = {1, 2, 2, 0, 1};
  // HasPageBox gives 1 for an entry on the page itself and 2 for an inherited one. The
  // three-number art box still counts as present.
  for (int32_t box = 1; box <= 5; ++box) EXPECT_EQ(api.HasPageBox(box), has[box - 1]) << box;
  EXPECT_EQ(api.HasPageBox(0), 0);
  EXPECT_EQ(api.HasPageBox(6), 0);
}

// Units 0, 1 and 2 are points, millimetres and inches. Origin 1 measures down from the top, so top
// 300 - 280 = 20. Origin 2 measures left from the right edge, so left 200 - 20 = 180.
TEST(PageBoxes, ReadInEveryUnitAndOrigin) {
  // The crop box [20 30 180 280] of a 200 x 300 page.
  struct Case {
    int32_t units, origin;
    double left, top, width, right, bottom;
  };
  const double mm = 25.4 / 72;
  const Case cases[] = {
      {0, 0, 20, 280, 160, 180, 30},
      {0, 1, 20, 20, 160, 180, 270},
      {0, 2, 180, 20, 160, 20, 270},
      {0, 3, 180, 280, 160, 20, 30},
      {1, 1, 20 * mm, 20 * mm, 160 * mm, 180 * mm, 270 * mm},
      {2, 2, 180.0 / 72, 20.0 / 72, 160.0 / 72, 20.0 / 72, 270.0 / 72},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    ASSERT_EQ(api.LoadFromString(BoxesDocument()), 1);
    api.SetMeasurementUnits(c.units);
    api.SetOrigin(c.origin);
    // The height is always 280 - 30 = 250 points; scaling the width by 250/160 keeps it in the
    // units of each case.
    const double expected[] = {c.left, c.top, c.width, c.width * 250 / 160, c.right, c.bottom};
    for (int32_t d = 0; d <= 5; ++d)
      EXPECT_NEAR(api.GetPageBox(2, d), expected[d], 1e-9) << c.units << "/" << c.origin << "/" << d;
  }
}

// With origin 0, top 20 and height 40 give a bottom of 20 - 40 = -20. With origin 1, the top is
// 792 - 20 = 772. With origin 2, the left is 612 - 10 = 602 and the width runs on to 632.
TEST(PageBoxes, CropBoxFromTheCallersCorner) {
  struct Case {
    int32_t units, origin;
    const char* box;
  };
  // Left 10, top 20, width 30, height 40 on a 612 x 792 page.
  const Case cases[] = {
      {0, 0, "[ 10 -20 40 20 ]"},
      {0, 1, "[ 10 732 40 772 ]"},
      {0, 2, "[ 602 732 632 772 ]"},
      {1, 0, "[ 28.3464 -56.6929 113.3858 56.6929 ]"},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    api.SetMeasurementUnits(c.units);
    api.SetOrigin(c.origin);
    EXPECT_EQ(api.SetCropBox(10, 20, 30, 40), 1);
    EXPECT_EQ(SelectedPage(api)->GetValue("CropBox")->Serialize(), c.box);
    EXPECT_EQ(api.HasPageBox(2), 1);
  }
}

// Any multiple of 90 is taken and stored unreduced, so 450 stays 450; any other angle returns 0
// and the page keeps 0.
TEST(PageRotation, MultiplesOfNinetyAsGiven) {
  struct Case {
    int32_t angle, result, written;
  };
  const Case cases[] = {{90, 1, 90},   {-90, 1, -90}, {450, 1, 450}, {0, 1, 0},
                        {45, 0, 0},    {91, 0, 0},    {-1, 0, 0},    {INT32_MIN, 0, 0}};
  for (const Case& c : cases) {
    TKestrel0712 api;
    api.NewPage();
    EXPECT_EQ(api.RotatePage(c.angle), c.result) << c.angle;
    EXPECT_EQ(api.PageRotation(), c.written) << c.angle;
  }
  // Only the page's own entry counts, not a node's.
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(NestedDocument()), 1);
  EXPECT_EQ(api.PageRotation(), 0);
  EXPECT_EQ(api.RotatePage(180), 1);
  EXPECT_EQ(api.PageRotation(), 180);
}

}  // namespace
