// The caller's coordinate system: units, origin corners, scale, and the
// page's resource entries that drawing calls make.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

using namespace kestrel;

namespace {

// On a 612 x 792 page, the point (10, 20) in each unit and origin, as PDF
// points.
TEST(Coordinates, EachUnitAndOriginConvertsToPoints) {
  struct Case {
    int32_t units, origin;
    double x, y;  // expected points
  };
  const double mm = 72 / 25.4;
  const Case cases[] = {
      {0, 0, 10, 20},           {0, 1, 10, 792 - 20},          {0, 2, 612 - 10, 792 - 20},
      {0, 3, 612 - 10, 20},     {1, 0, 10 * mm, 20 * mm},      {1, 1, 10 * mm, 792 - 20 * mm},
      {2, 2, 612 - 720, 792 - 1440}, {2, 3, 612 - 720, 1440}, {7, 0, 10, 20},  // unknown unit: points
      {0, 9, 10, 20},           {0, -1, 10, 20},  // unknown origin: bottom left
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    api.SetMeasurementUnits(c.units);
    api.SetOrigin(c.origin);
    TPDFPainter& painter = TPDFPainter::Of(*api.CurrentDocument);
    EXPECT_NEAR(c.x, painter.XToPoints(10), 1e-9) << c.units << "/" << c.origin;
    EXPECT_NEAR(c.y, painter.YToPoints(20), 1e-9) << c.units << "/" << c.origin;
    // Back again, and lengths never depend on the origin.
    EXPECT_NEAR(10, painter.XFromPoints(painter.XToPoints(10)), 1e-9);
    EXPECT_NEAR(20, painter.YFromPoints(painter.YToPoints(20)), 1e-9);
    EXPECT_NEAR(painter.LengthToPoints(5), c.units == 1 ? 5 * mm : c.units == 2 ? 360 : 5, 1e-9);
    EXPECT_EQ(api.GetOrigin(), (c.origin < 0 || c.origin > 3) ? 0 : c.origin);
  }
}

TEST(Coordinates, PageSizeIsReportedInTheCurrentUnits) {
  TKestrel0712 api;
  EXPECT_DOUBLE_EQ(612, api.PageWidth());
  api.SetMeasurementUnits(2);
  EXPECT_DOUBLE_EQ(8.5, api.PageWidth());
  EXPECT_DOUBLE_EQ(11, api.PageHeight());
  api.SetMeasurementUnits(1);
  EXPECT_NEAR(215.9, api.PageWidth(), 1e-9);
}

TEST(Coordinates, ScaleAndMultiplyRejectWhatCannotBeAUnit) {
  TKestrel0712 api;
  TPDFPainter& painter = TPDFPainter::Of(*api.CurrentDocument);
  EXPECT_EQ(1, api.SetScale(2));  // a unit is two points
  EXPECT_DOUBLE_EQ(20, painter.LengthToPoints(10));
  EXPECT_EQ(1, api.MultiplyScale(3));  // now six points
  EXPECT_DOUBLE_EQ(60, painter.LengthToPoints(10));
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {0.0, -1.0, inf, std::nan(""), 1e-320}) {
    EXPECT_EQ(0, api.SetScale(bad)) << bad;
    EXPECT_EQ(0, api.MultiplyScale(bad)) << bad;
  }
  EXPECT_EQ(0, api.MultiplyScale(1e-310));  // would overflow the factor
  EXPECT_DOUBLE_EQ(60, painter.LengthToPoints(10));
}

TEST(Coordinates, PrecisionAcceptsTwoToEight) {
  TKestrel0712 api;
  for (int32_t p : {1, 9, -4}) EXPECT_EQ(0, api.SetPrecision(p));
  EXPECT_EQ(1, api.SetPrecision(2));
  EXPECT_EQ(2, api.CurrentDocument->Pool().Precision());
  EXPECT_EQ("0.00", api.CurrentDocument->Pool().PrecisionPattern());
}

TEST(PageResources, EntriesGoWhereTheyBelongAndNameOneObject) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  TPDFStructure& pool = doc.Pool();
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  TPDFDictionary* page = tree.SelectedPageDictionary();
  EXPECT_TRUE(tree.AddResource("Font", "F1", pool.NewReference(7, 0)));
  EXPECT_TRUE(tree.AddResource("Font", "F1", pool.NewReference(7, 0)));  // same: stays
  EXPECT_TRUE(tree.AddResource("XObject", "X1", pool.NewReference(8, 0)));
  EXPECT_EQ("<<\n/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\n/Font <<\n/F1 7 0 R\n>>\n"
            "/XObject <<\n/X1 8 0 R\n>>\n>>\n",
            page->GetValue("Resources")->Serialize());
  // Another object under the same name replaces the entry.
  EXPECT_TRUE(tree.AddResource("Font", "F1", pool.NewReference(9, 0)));
  EXPECT_EQ("9 0 R", page->GetValue("Resources")->AsDictionary()->GetValue("Font")->AsDictionary()
                         ->GetValue("F1")->Serialize());
  // A kind entry that is not a dictionary is made one.
  page->GetValue("Resources")->AsDictionary()->SetValueByName("Pattern", pool.NewNumber(3));
  EXPECT_TRUE(tree.AddResource("Pattern", "P1", pool.NewReference(10, 0)));
  EXPECT_EQ("<<\n/P1 10 0 R\n>>\n",
            page->GetValue("Resources")->AsDictionary()->GetValue("Pattern")->Serialize());

  // A page without resources of its own uses its parent node's.
  page->RemoveKey("Resources");
  TPDFDictionary* inherited = pool.NewDictionary();
  doc.PagesRoot()->SetValueByName("Resources", inherited);
  EXPECT_TRUE(tree.AddResource("ExtGState", "G1", pool.NewReference(11, 0)));
  EXPECT_EQ(nullptr, page->GetValue("Resources"));
  EXPECT_EQ("<<\n/ExtGState <<\n/G1 11 0 R\n>>\n>>\n", inherited->Serialize());
}

}  // namespace
