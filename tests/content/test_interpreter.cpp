// The content interpreter: the graphics state stack and the CTM, text
// positioning and advance, form XObjects (their matrix, their own or the
// parent's resources, a form drawing itself), missing resources, and the
// resource-usage device over a small file read by the loader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Limits.h"
#include "content/DocumentResolver.h"
#include "content/Interpreter.h"
#include "content/ResourceUsage.h"
#include "document/Document.h"
#include "document/Load.h"
#include "support/PdfText.h"

namespace kestrel {
namespace {

using testing::PdfText;

// Records what the interpreter reports.
struct Recorder : TContentDevice {
  std::vector<TMatrix> pathCTMs;
  std::vector<TPathPaint> paints;
  std::vector<std::vector<TPathSegment>> paths;
  std::vector<TShownGlyph> glyphs;
  std::vector<std::string> events;

  void PathPainted(const std::vector<TPathSegment>& path, const TPathPaint& paint,
                   const TGraphicsState& gs) override {
    pathCTMs.push_back(gs.CTM);
    paints.push_back(paint);
    paths.push_back(path);
  }
  void TextShown(const TShownText& text, const TGraphicsState&) override {
    glyphs.insert(glyphs.end(), text.Glyphs.begin(), text.Glyphs.end());
  }
  void ImageDrawn(const TResourceRef& ref, const TPDFStream&, const TGraphicsState& gs) override {
    events.push_back("image " + std::string(ref.Name) + " at " + Point(gs.CTM));
  }
  bool BeginForm(const TResourceRef& ref, const TPDFStream&, const TGraphicsState& gs,
                 const std::array<double, 4>& box) override {
    events.push_back("form " + std::string(ref.Name) + " at " + Point(gs.CTM) + " box " +
                     std::to_string(static_cast<int>(box[2])));
    return true;
  }
  void EndForm(const TResourceRef& ref) override { events.push_back("end " + std::string(ref.Name)); }
  void ResourceMissing(const TResourceScope&, std::string_view category,
                       std::string_view name) override {
    events.push_back("missing " + std::string(category) + " " + std::string(name));
  }
  void BeginMarked(std::string_view tag, const TContentValue*, const TPDFObject* resolved) override {
    events.push_back("bdc " + std::string(tag) + (resolved ? " resolved" : ""));
  }
  void EndMarked() override { events.push_back("emc"); }

  static std::string Point(const TMatrix& m) {
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g x%g", m.E, m.F, m.A);
    return text;
  }
};

// A document read by the loader, for resolving resources.
struct Fixture {
  TPDFDocument doc;
  TDocumentResolver resolver{doc};

  explicit Fixture(const PdfText& pdf) { EXPECT_TRUE(ReadFromText(doc, pdf.Text())); }
  TPDFDictionary* Dict(int number) {
    TPDFObject* obj = doc.ResolveIndirect(number, 0);
    return obj ? obj->AsDictionary() : nullptr;
  }
};

std::string Zeros(int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += "0 ";
  return out;
}

// Pages 2 holds the resources every page inherits; page 3's content is two
// streams; 5 is a font with widths, 6 an image, 7 a form drawing 6 and
// itself, 8 a form without resources drawing "Im0" (its parent's).
PdfText ResourceFile(std::string_view content1, std::string_view content2 = "") {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2,
              "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R >> "
              "/XObject << /Im0 6 0 R /Fm1 7 0 R /Fm2 8 0 R >> /ExtGState << /GS1 << /LW 3 >> >> "
              "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000ffffff>] >> "
              "/Properties << /MC0 << /Title (x) >> >> /Pattern << /P0 9 0 R >> "
              "/Shading << /Sh0 10 0 R >> >> >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 11 0 R] >>")
      .Stream(4, "", content1)
      .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /Widths [250 " +
                     Zeros(32) + "600 700] >>")
      .Stream(6, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                 "/ColorSpace /DeviceGray",
              "x")
      .Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 0 1 50 50] "
                 "/Resources << /XObject << /Im1 6 0 R /Fm1 7 0 R >> >>",
              "q /Im1 Do Q /Fm1 Do /F1 1 Tf")
      .Stream(8, "/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "/Im0 Do")
      .Object(9, "<< /PatternType 2 /Shading 10 0 R >>")
      .Object(10, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] >>")
      .Stream(11, "", content2)
      .XRefTable()
      .Trailer("/Size 12 /Root 1 0 R")
      .StartXRef();
  return pdf;
}

TEST(ContentInterpreter, KeepsTheGraphicsStateStackAndTheCTM) {
  Fixture f(ResourceFile(""));
  Recorder rec;
  TContentInterpreter interp(f.resolver, rec);
  interp.Run(
      "2 0 0 2 10 20 cm q 1 0 0 1 5 5 cm 3 w 0 0 m 1 1 l S Q 0 0 m 4 4 l S Q Q "
      "0 0 10 10 re W n 1 2 3 4 re f* 0 0 m 1 0 1 1 v h B",
      f.Dict(2)->GetValue("Resources", true)->AsDictionary());
  ASSERT_EQ(rec.pathCTMs.size(), 5u);
  EXPECT_EQ(rec.pathCTMs[0], (TMatrix{2, 0, 0, 2, 20, 30}));
  EXPECT_EQ(rec.pathCTMs[1], (TMatrix{2, 0, 0, 2, 10, 20}));
  EXPECT_EQ(interp.Stats().UnbalancedRestores, 2u);
  EXPECT_EQ(interp.State().LineWidth, 1);  // "3 w" was inside q/Q
  // "re" is four sides and a close; "W n" clips without painting.
  EXPECT_EQ(rec.paths[2].size(), 5u);
  EXPECT_TRUE(rec.paints[2].Clip && !rec.paints[2].Fill && !rec.paints[2].Stroke);
  EXPECT_TRUE(rec.paints[3].Fill && rec.paints[3].EvenOdd && !rec.paints[3].Clip);
  // "v" takes the current point as its first control point.
  ASSERT_EQ(rec.paths[4].size(), 3u);
  EXPECT_EQ(rec.paths[4][1].Points, (std::array<double, 6>{0, 0, 1, 0, 1, 1}));
  EXPECT_TRUE(rec.paints[4].Fill && rec.paints[4].Stroke);

  // Saves past the depth limit are counted, not kept, and their "Q" match.
  const int extra = 10;
  std::string deep;
  for (int k = 0; k < limits::kMaxGraphicsStateDepth + extra; ++k) deep += "q ";
  deep += "2 0 0 2 0 0 cm ";
  for (int k = 0; k < limits::kMaxGraphicsStateDepth + extra; ++k) deep += "Q ";
  deep += "0 0 m S";
  TContentInterpreter deepInterp(f.resolver, rec);
  deepInterp.Run(deep, nullptr);
  EXPECT_EQ(deepInterp.Stats().UnbalancedRestores, 0u);
  EXPECT_EQ(deepInterp.SavedStates(), 0u);
  EXPECT_EQ(rec.pathCTMs.back(), TMatrix());
}

TEST(ContentInterpreter, PlacesGlyphsByWidthsSpacingAndTextMatrices) {
  Fixture f(ResourceFile(""));
  const TPDFDictionary* resources = f.Dict(2)->GetValue("Resources", true)->AsDictionary();
  // Font F1: "A" is 600 wide, "B" 700, the space 250; glyph origins in
  // user space (x,y) after the text operators.
  const struct {
    const char* content;
    std::vector<std::pair<double, double>> origins;
  } cases[] = {
      {"BT /F1 10 Tf 100 200 Td (AB) Tj ET", {{100, 200}, {106, 200}}},
      {"BT /F1 10 Tf 2 Tc 1 0 0 1 100 200 Tm (AB) Tj ET", {{100, 200}, {108, 200}}},
      {"BT /F1 10 Tf 100 200 Td [(A) -1000 (B) 500 (A)] TJ ET",
       {{100, 200}, {116, 200}, {118, 200}}},
      {"BT /F1 10 Tf 5 Tw (A A) Tj ET", {{0, 0}, {6, 0}, {13.5, 0}}},
      {"BT /F1 10 Tf 50 Tz (AB) Tj ET", {{0, 0}, {3, 0}}},
      {"BT /F1 10 Tf 14 TL 10 20 Td T* (A) Tj (B) ' ET", {{10, 6}, {10, -8}}},
      {"BT /F1 10 Tf 10 20 TD T* (A) Tj ET", {{10, 40}}},
      {"BT /F1 10 Tf 1 2 (A) \" (A) Tj ET", {{0, 0}, {8, 0}}},
      {"2 0 0 2 0 0 cm BT /F1 10 Tf 5 5 Td 3 Ts (A) Tj ET", {{10, 16}}},
      {"BT /F1 10 Tf 0 1 -1 0 50 50 Tm (AB) Tj ET", {{50, 50}, {50, 56}}},
      // Without a font: one-byte codes half an em wide.
      {"BT (AB) Tj ET", {{0, 0}, {0, 0}}},
      {"BT /Nope 10 Tf (AB) Tj ET", {{0, 0}, {5, 0}}},
  };
  for (const auto& c : cases) {
    Recorder rec;
    TContentInterpreter interp(f.resolver, rec);
    interp.Run(c.content, resources);
    std::vector<std::pair<double, double>> got;
    for (const TShownGlyph& g : rec.glyphs) {
      double x = 0, y = 0;
      g.Rendering.Apply(0, 0, x, y);
      got.emplace_back(std::round(x * 1000) / 1000, std::round(y * 1000) / 1000);
    }
    EXPECT_EQ(got, c.origins) << c.content;
  }

  // A string longer than the per-call limit comes in parts; the pen moves
  // over all of it.
  struct Calls : TContentDevice {
    std::vector<std::size_t> sizes;
    void TextShown(const TShownText& text, const TGraphicsState&) override {
      sizes.push_back(text.Glyphs.size());
    }
  } calls;
  TContentInterpreter interp(f.resolver, calls);
  interp.Run("BT /F1 1 Tf (" + std::string(limits::kMaxGlyphsPerShow + 3, 'A') + ") Tj ET",
             resources);
  EXPECT_EQ(calls.sizes, (std::vector<std::size_t>{limits::kMaxGlyphsPerShow, 3}));
  EXPECT_NEAR(interp.TextMatrix().E, 0.6 * (limits::kMaxGlyphsPerShow + 3), 1e-6);
}

TEST(ContentInterpreter, EntersFormsWithTheirMatrixAndResourcesAndStopsALoop) {
  Fixture f(ResourceFile(""));
  const TPDFDictionary* resources = f.Dict(2)->GetValue("Resources", true)->AsDictionary();
  Recorder rec;
  TContentInterpreter interp(f.resolver, rec);
  interp.Run(
      "q 2 0 0 2 0 0 cm /Fm1 Do Q /Fm2 Do /Im0 Do /Missing Do /Nothing sh /F9 1 Tf "
      "/Tag /MC0 BDC EMC /Tag /MC9 BDC EMC",
      resources);
  const std::vector<std::string> expected = {
      "form Fm1 at 100,100 x2 box 10",
      "image Im1 at 100,100 x2",  // from the form's own resources
      // Fm1 drawing itself is stopped; F1 is not in the form's resources
      "missing Font F1",
      "end Fm1",
      "form Fm2 at 0,0 x1 box 20",
      "image Im0 at 0,0 x1",  // a form without resources uses its parent's
      "end Fm2",
      "image Im0 at 0,0 x1",
      "missing XObject Missing",
      "missing Shading Nothing",
      "missing Font F9",
      "bdc Tag resolved",
      "emc",
      "missing Properties MC9",
      "bdc Tag",
      "emc",
  };
  EXPECT_EQ(rec.events, expected);
  EXPECT_EQ(interp.Stats().FormsSkipped, 1u);
}

TEST(ResourceUsage, ListsWhatAPageUsesWithInheritedResourcesAndForms) {
  Fixture f(ResourceFile(
      "q /GS1 gs /CS0 cs 1 sc /Pattern cs /P0 scn 0 0 1 1 re f /Sh0 sh Q",
      "BT /F1 12 Tf (A) Tj /F1 10 Tf (B) Tj ET /Fm1 Do BI /W 1 /H 1 /CS /G /BPC 8 ID x EI"));
  TResourceUsage usage = PageResourceUsage(f.resolver, *f.Dict(3));
  std::vector<std::string> uses;
  for (const TResourceUse& u : usage.Uses())
    uses.push_back(u.Category + " " + u.Name + " " + std::to_string(u.ObjectNumber) + " in " +
                   std::to_string(u.Holder) + " x" + std::to_string(u.Count));
  const std::vector<std::string> expected = {
      "ExtGState GS1 0 in 2 x1", "ColorSpace CS0 0 in 2 x1", "Pattern P0 9 in 2 x1",
      "Shading Sh0 10 in 2 x1",  "Font F1 5 in 2 x2",       "XObject Fm1 7 in 2 x1",
      "XObject Im1 6 in 7 x1",   "XObject Fm1 7 in 7 x1",
  };
  EXPECT_EQ(uses, expected);
  ASSERT_EQ(usage.Images().size(), 2u);
  EXPECT_EQ(usage.Images()[0].Name, "Im1");
  EXPECT_EQ(usage.Images()[0].ObjectNumber, 6);
  EXPECT_EQ(usage.Images()[0].FormPath, std::vector<Bytes>{"Fm1"});
  EXPECT_TRUE(usage.Images()[1].Inline);
  EXPECT_TRUE(usage.Images()[1].FormPath.empty());
  // F1 inside Fm1 is not declared by Fm1's own resources.
  EXPECT_EQ(usage.Missing(), (std::vector<std::pair<Bytes, Bytes>>{{"Font", "F1"}}));
  EXPECT_EQ(usage.Find("Font", "F2"), nullptr);
}

}  // namespace
}  // namespace kestrel
