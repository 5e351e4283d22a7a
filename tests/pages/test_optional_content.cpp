// Optional content groups judged from outside: pages are rendered by
// pdftoppm and by mutool with each group shown or hidden, and qpdf reads the
// catalog's "OCProperties" back (tests/pages/oc_props.py prints it with the
// groups by name). 36 dots per inch, one pixel two points, rows from the
// top of the page.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/API.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::Raster;

namespace {

// MutoolRender passes "-r 36" as literal text rather than this constant, so a change of resolution
// has to be made in both places or the two pictures stop lining up pixel for pixel.
constexpr int kDpi = 36;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string Props(const std::string& path) {
  // The tests search the helper's printed text for whole lines such as "OCGs A B C" or "D OFF B",
  // so any change to its output format changes what each expectation here means.
  return kestrel::testing::CheckedOutput("python3 " KESTREL_SOURCE_DIR "/tests/pages/oc_props.py " +
                                         Quoted(path));
}

// mutool's picture of the page, grey, as pdftoppm's.
Raster MutoolRender(const std::string& path, int page) {
  // The picture is written beside the PDF with ".pgm" appended, so each saved file keeps its own
  // picture and a later render does not overwrite an earlier one.
  const std::string out = path + ".pgm";
  int status = 0;
  // "-c gray" gives one byte per pixel, the same layout as pdftoppm's grey picture, so DarkAt can
  // compare both at the same index.
  kestrel::testing::CommandOutput("mutool draw -q -r 36 -c gray -o " + Quoted(out) + " " +
                                      Quoted(path) + " " + std::to_string(page),
                                  status);
  Raster r;
  std::ifstream in(out, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  // A binary PGM header is "P5", width, height and maximum value. A failed command, a short header
  // or another format all return an empty Raster, which SaveAndRender then reports.
  if (status != 0 || !(in >> magic >> r.Width >> r.Height >> maxValue) || magic != "P5") return {};
  // Skips the one whitespace byte that ends the header. Without this, that byte would be read as
  // the first pixel and the size check below would fail by one.
  in.get();
  r.Channels = 1;
  r.Pixels.assign(std::istreambuf_iterator<char>(in), {});
  // One byte per pixel is required. The 400 x 200 point page of LoadedGroups is 200 x 100 pixels,
  // so 20000 bytes. Anything else, such as two bytes per sample, gives an empty Raster.
  if (r.Pixels.size() != static_cast<size_t>(r.Width) * r.Height) return {};
  return r;
}

// Whether the point (x, y) in points from the top left is dark in both
// renderers' pictures; fails the test when they disagree.
bool DarkAt(const Raster& a, const Raster& b, double x, double y) {
  // Points become pixels by halving and truncating, so the point (175, 75) reads pixel (87, 37).
  const int px = static_cast<int>(x / 2), py = static_cast<int>(y / 2);
  // A value below 80 of 255 counts as dark. The boxes are black and are sampled at their centres,
  // so edge smoothing never decides the answer.
  const bool da = a.At(px, py) < 80, db = b.At(px, py) < 80;
  EXPECT_EQ(da, db) << "pdftoppm and mutool disagree at " << x << "," << y;
  return da;
}

// Pixels that are not white in the box (points from the top left).
int Ink(const Raster& r, double x0, double y0, double x1, double y1) {
  int ink = 0;
  // The box is half-open in pixels. The box 450..550 by 50..150 points covers columns 225..274 and
  // rows 25..74, 2500 pixels, and any value under 245 counts as ink.
  for (int y = static_cast<int>(y0 / 2); y < static_cast<int>(y1 / 2); ++y)
    for (int x = static_cast<int>(x0 / 2); x < static_cast<int>(x1 / 2); ++x)
      ink += r.At(x, y) < 245 ? 1 : 0;
  return ink;
}

struct Rendered {
  Raster Poppler, Mupdf;
};

Rendered SaveAndRender(TKestrel0712& api, const std::string& name) {
  // The tests rebuild the same directory and name later to hand the saved file to Props or qpdf,
  // so the names passed here must match those.
  const auto path = kestrel::testing::OutputPath("kestrel-optional", name).string();
  EXPECT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path)) << name;
  Rendered r{kestrel::testing::RenderPage(path, 1, kDpi, false), MutoolRender(path, 1)};
  EXPECT_FALSE(r.Poppler.Empty() || r.Mupdf.Empty()) << name;
  return r;
}

// A page with three black squares, each drawn in its own layer given to
// its own group: A at x 50, B at x 150, C at x 250 (y 50..100 from the top).
struct ThreeGroups {
  TKestrel0712 api;
  int32_t ids[3] = {0, 0, 0};
  ThreeGroups() {
    // Origin 1 makes the y given to DrawBox count down from the top, the same way as the
    // renderers' rows and the y of 75 that Shown samples.
    api.SetOrigin(1);
    const char* names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      // The first box goes into the page's starting layer and each later box into a new layer, so
      // each group marks only its own box.
      if (i > 0) api.NewLayer();
      api.SetFillColor(0, 0, 0);
      // Each box is 50 points square, so the centres are at x 75, 175 and 275 and y 75, which is
      // where Shown samples.
      api.DrawBox(50 + 100 * i, 50, 50, 50, 1);
      ids[i] = api.NewOptionalContentGroup(names[i]);
      EXPECT_NE(0, ids[i]);
      EXPECT_EQ(1, api.SetLayerOptional(ids[i]));
    }
  }
  std::vector<bool> Shown(const std::string& name) {
    const Rendered r = SaveAndRender(api, name);
    std::vector<bool> shown;
    for (int i = 0; i < 3; ++i) shown.push_back(DarkAt(r.Poppler, r.Mupdf, 75 + 100 * i, 75));
    return shown;
  }
};

TEST(OptionalContent, GroupsAreMadeNamedListedAndMarkTheirLayers) {
  ThreeGroups t;
  EXPECT_EQ(3, t.api.OptionalContentGroupCount());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.api.GetOptionalContentGroupID(i + 1), t.ids[i]);
    EXPECT_EQ(t.api.GetOptionalContentGroupName(t.ids[i]), std::string(1, "ABC"[i]));
  }
  for (int32_t bad : {0, -1, 4}) EXPECT_EQ(0, t.api.GetOptionalContentGroupID(bad));
  for (int32_t bad : {0, 123456789}) {
    EXPECT_EQ("", t.api.GetOptionalContentGroupName(bad));
    EXPECT_EQ(0, t.api.SetLayerOptional(bad));
    EXPECT_EQ(0, t.api.SetOptionalContentGroupVisible(bad, 0));
  }
  // The last layer holds the box wrapped in the group's marked content.
  const std::string content = t.api.GetPageContent();
  // The marked-content wrapper opens the content at offset 0, and its property name begins with
  // "KestrelOCG".
  EXPECT_EQ(0u, content.find("q /OC /KestrelOCG")) << content;
  EXPECT_NE(std::string::npos, content.find(" BDC ")) << content;
  EXPECT_NE(std::string::npos, content.find(" EMC Q")) << content;
  EXPECT_EQ(t.Shown("all.pdf"), (std::vector<bool>{true, true, true}));
  const auto path = kestrel::testing::OutputPath("kestrel-optional", "all.pdf").string();
  const std::string props = Props(path);
  EXPECT_NE(std::string::npos, props.find("OCGs A B C\n")) << props;
  EXPECT_NE(std::string::npos, props.find("D Order A B C\n")) << props;
  // Each "indirect" line the script prints must name a reference; "indirect no" would mean a part
  // is held directly.
  EXPECT_NE(std::string::npos, props.find("indirect ")) << props;
  EXPECT_EQ(std::string::npos, props.find("indirect no")) << props;
  // pdfinfo must report 1.5, the PDF version that introduced optional content.
  EXPECT_EQ("1.5", kestrel::testing::WithoutSpace(kestrel::testing::CheckedOutput(
                       "pdfinfo " + Quoted(path) + " | sed -n 's/^PDF version://p'")));
}

TEST(OptionalContent, VisibilityShowsAndHidesEachGroupInTwoRenderers) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> calls;  // group index, Visible
    std::vector<bool> shown;
    const char* off;
  };
  const Case cases[] = {
      {"hide-b", {{1, 0}}, {true, false, true}, "D OFF B\n"},
      {"hide-b-twice", {{1, 0}, {1, 0}}, {true, false, true}, "D OFF B\n"},
      {"hide-then-show", {{1, 0}, {1, 1}}, {true, true, true}, "D OFF \n"},
      {"hide-a-c", {{0, 0}, {2, 0}}, {false, true, false}, "D OFF A C\n"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh document, so no hidden group carries over. The case name also names
    // its saved file.
    ThreeGroups t;
    for (auto [group, visible] : c.calls)
      EXPECT_EQ(1, t.api.SetOptionalContentGroupVisible(t.ids[group], visible));
    EXPECT_EQ(t.Shown(std::string(c.name) + ".pdf"), c.shown) << c.name;
    const std::string props = Props(
        kestrel::testing::OutputPath("kestrel-optional", std::string(c.name) + ".pdf").string());
    EXPECT_NE(std::string::npos, props.find(c.off)) << c.name << "\n" << props;
    EXPECT_NE(std::string::npos, props.find("D BaseState /ON")) << c.name << "\n" << props;
  }
}

// A loaded file whose properties, configuration and arrays are all held by
// reference, with every group off but A, three groups in a nested "Order",
// and, with `alternate`, an alternate configuration naming B (which mutool
// shows instead of the default one, so the renderers see none).
std::string LoadedGroups(bool alternate) {
  // The content below uses default PDF coordinates, counted from the bottom. On this
  // 200-point-high page, y 100..150 is 50..100 from the top, so samples at y 75 hit the box
  // centres.
  kestrel::testing::PdfText pdf;
  pdf.Header("1.5")
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties 5 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 200 ] /Contents 4 0 R "
              "/Resources << /Properties << /a 10 0 R /b 11 0 R /c 12 0 R >> >> >>")
      .Stream(4, "",
              "/OC /a BDC 50 100 50 50 re f EMC\n/OC /b BDC 150 100 50 50 re f EMC\n"
              "/OC /c BDC 250 100 50 50 re f EMC\n")
      .Object(5, std::string("<< /OCGs 6 0 R /D 7 0 R ") +
                     (alternate ? "/Configs [ << /Name (alt) /OFF [ 11 0 R ] >> ] >>" : ">>"))
      .Object(6, "[ 10 0 R 11 0 R 12 0 R ]")
      .Object(7, "<< /BaseState /OFF /ON [ 10 0 R ] /Order 8 0 R >>")
      .Object(8, "[ 10 0 R 9 0 R ]")
      .Object(9, "[ (sub) 11 0 R 12 0 R ]")
      .Object(10, "<< /Type /OCG /Name (A) >>")
      .Object(11, "<< /Type /OCG /Name (B) >>")
      .Object(12, "<< /Type /OCG /Name (C) >>")
      .XRefTable()
      .Trailer("/Size 13 /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

TEST(OptionalContent, ShowingOneGroupOfAnAllOffFileKeepsTheOthersHidden) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(LoadedGroups(false)));
  ASSERT_EQ(3, api.OptionalContentGroupCount());
  // Position 2 is B because the file's OCGs array lists A, B and C in that order.
  const int32_t b = api.GetOptionalContentGroupID(2);
  ASSERT_EQ("B", api.GetOptionalContentGroupName(b));
  {
    const Rendered r = SaveAndRender(api, "loaded-before.pdf");
    // At first only A shows: the base state is OFF and only A is in the ON list.
    EXPECT_TRUE(DarkAt(r.Poppler, r.Mupdf, 75, 75));
    EXPECT_FALSE(DarkAt(r.Poppler, r.Mupdf, 175, 75));
    EXPECT_FALSE(DarkAt(r.Poppler, r.Mupdf, 275, 75));
  }
  ASSERT_EQ(1, api.SetOptionalContentGroupVisible(b, 1));
  const Rendered r = SaveAndRender(api, "loaded-show-b.pdf");
  EXPECT_TRUE(DarkAt(r.Poppler, r.Mupdf, 75, 75));
  EXPECT_TRUE(DarkAt(r.Poppler, r.Mupdf, 175, 75));
  // Showing B must not switch on the whole base state.
  EXPECT_FALSE(DarkAt(r.Poppler, r.Mupdf, 275, 75)) << "C was hidden and must stay so";
  const std::string props =
      Props(kestrel::testing::OutputPath("kestrel-optional", "loaded-show-b.pdf").string());
  EXPECT_NE(std::string::npos, props.find("D OFF C\n")) << props;
  EXPECT_EQ(std::string::npos, props.find("D ON")) << props;
  EXPECT_NE(std::string::npos, props.find("indirect 5 0 R")) << props;
  // A new group joins the arrays the file holds by reference.
  ASSERT_NE(0, api.NewOptionalContentGroup("D"));
  EXPECT_EQ(4, api.OptionalContentGroupCount());
}

TEST(OptionalContent, DeletingAGroupRemovesItEverywhereItIsNamed) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(LoadedGroups(true)));
  const int32_t b = api.GetOptionalContentGroupID(2);
  // B is hidden first so that it is in the default OFF list before it is deleted.
  ASSERT_EQ(1, api.SetOptionalContentGroupVisible(b, 0));
  ASSERT_EQ(1, api.DeleteOptionalContentGroup(b));
  EXPECT_EQ(2, api.OptionalContentGroupCount());
  // Positions close up after a deletion, so C moves from 3 to 2.
  EXPECT_EQ("C", api.GetOptionalContentGroupName(api.GetOptionalContentGroupID(2)));
  const auto path = kestrel::testing::OutputPath("kestrel-optional", "deleted.pdf").string();
  ASSERT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path));
  const std::string props = Props(path);
  EXPECT_NE(std::string::npos, props.find("D OFF C\n")) << props;
  EXPECT_NE(std::string::npos, props.find("OCGs A C\n")) << props;
  EXPECT_NE(std::string::npos, props.find("D Order A [sub C]\n")) << props;
  // The alternate configuration's OFF list named only B, so it now prints empty.
  EXPECT_NE(std::string::npos, props.find("C OFF \n")) << props;
  // No "OCGs" at all: nothing to delete from.
  TKestrel0712 fresh;
  // A fresh document has no optional content, so the B identifier from the loaded document deletes
  // nothing there.
  EXPECT_EQ(0, fresh.DeleteOptionalContentGroup(b));
  EXPECT_EQ(0, fresh.OptionalContentGroupCount());
}

TEST(OptionalContent, CapturedPagesImagesAndWidgetsFollowTheirGroup) {
  TKestrel0712 api;
  api.SetOrigin(1);
  ASSERT_EQ(2, api.NewPages(1));
  api.SelectPage(2);
  api.SetFillColor(0, 0, 0);
  // Page 2 is filled black from edge to edge, so any drawing of its capture is black at its
  // centre.
  api.DrawBox(0, 0, 612, 792, 1);
  const int32_t capture = api.CapturePage(2);
  ASSERT_NE(0, capture);
  api.SelectPage(1);
  ASSERT_EQ(1, api.DrawCapturedPage(capture, 50, 50, 100, 100));
  const int32_t hidden = api.NewOptionalContentGroup("hidden");
  const int32_t shown = api.NewOptionalContentGroup("shown");
  EXPECT_EQ(0, api.SetCapturedPageOptional(capture + 1000, hidden));
  EXPECT_EQ(0, api.SetCapturedPageOptional(capture, 0));
  EXPECT_EQ(1, api.SetCapturedPageOptional(capture, hidden));
  ASSERT_EQ(1, api.DrawCapturedPage(capture, 250, 50, 100, 100));
  EXPECT_EQ(1, api.SetOptionalContentGroupVisible(hidden, 0));
  EXPECT_EQ(0, api.SetImageOptional(hidden)) << "no image selected";
  ASSERT_NE(0, api.AddImageFromFile(KESTREL_SHARED_DIR "/corpus/imagefiles/bmp-rgb24.bmp", 1));
  ASSERT_EQ(1, api.DrawImage(450, 50, 100, 100));
  EXPECT_EQ(0, api.SetImageOptional(0));
  EXPECT_EQ(1, api.SetImageOptional(hidden));
  const int32_t field = api.NewFormField("f", 1);
  ASSERT_NE(0, field);
  EXPECT_EQ(0, api.SetFormFieldOptional(field + 5, shown));
  EXPECT_EQ(0, api.SetFormFieldOptional(field, 0));
  EXPECT_EQ(1, api.SetFormFieldOptional(field, shown));
  const Rendered r = SaveAndRender(api, "captured.pdf");
  // Both drawings use the one XObject, so both follow its group.
  EXPECT_FALSE(DarkAt(r.Poppler, r.Mupdf, 100, 100));
  EXPECT_FALSE(DarkAt(r.Poppler, r.Mupdf, 300, 100));
  // The image box covers 2500 pixels, and none of them may be inked while its group is hidden.
  EXPECT_EQ(0, Ink(r.Poppler, 450, 50, 550, 150));
  EXPECT_EQ(0, Ink(r.Mupdf, 450, 50, 550, 150));
  EXPECT_EQ(1, api.SetOptionalContentGroupVisible(hidden, 1));
  const Rendered again = SaveAndRender(api, "captured-shown.pdf");
  EXPECT_TRUE(DarkAt(again.Poppler, again.Mupdf, 100, 100));
  EXPECT_TRUE(DarkAt(again.Poppler, again.Mupdf, 300, 100));
  EXPECT_GT(Ink(again.Poppler, 450, 50, 550, 150), 100) << "the image shows with its group";
  EXPECT_GT(Ink(again.Mupdf, 450, 50, 550, 150), 100);
  const auto path = kestrel::testing::OutputPath("kestrel-optional", "captured-shown.pdf").string();
  // qpdf's JSON version 2 keys objects as "obj:" plus a reference. The script takes the first
  // object with "/FT /Tx", follows its "/OC" reference and prints that group's "/Name".
  const std::string widgetGroup = kestrel::testing::CheckedOutput(
      "qpdf --json=2 --json-key=qpdf " + Quoted(path) +
      " | python3 -c 'import json,sys\n"
      "o=json.load(sys.stdin)[\"qpdf\"][1]\n"
      "w=[v[\"value\"] for v in o.values() if isinstance(v.get(\"value\"),dict) and "
      "v[\"value\"].get(\"/FT\")==\"/Tx\"][0]\n"
      "print(o[\"obj:\"+w[\"/OC\"]][\"value\"][\"/Name\"])'");
  // qpdf marks a text string with "u:", so this checks that the widget's group is the one named
  // "shown".
  EXPECT_EQ("u:shown\n", widgetGroup);
}

}  // namespace
