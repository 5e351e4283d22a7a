// Field appearances drawn by the library, judged by pdftoppm with the form
// asking for no appearances of the viewer's own: what shows is what the
// library drew. 36 dots per inch, one pixel two points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/Compress.h"
#include "forms/Form.h"
#include "frame/API.h"
#include "support/Judges.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::Raster;

namespace {

constexpr int kDpi = 36;

// Pixels that are not white in the box x0..x1, y0..y1 (points from the top).
int Ink(const Raster& r, double x0, double y0, double x1, double y1) {
  int ink = 0;
  for (int y = static_cast<int>(y0 / 2); y < static_cast<int>(y1 / 2); ++y)
    for (int x = static_cast<int>(x0 / 2); x < static_cast<int>(x1 / 2); ++x)
      ink += r.At(x, y) < 200 ? 1 : 0;
  return ink;
}

// The decoded content of a state of the widget's normal appearance.
std::string StateContent(TKestrel0712& api, int32_t index, const char* state) {
  TPDFForm& form = TPDFForm::Of(*api.CurrentDocument);
  TPDFDictionary* dict = form.Dictionary(*form.At(index));
  TPDFDictionary* ap = dict ? ResolvedDictionary(dict->GetValue("AP")) : nullptr;
  TPDFDictionary* normal = ap ? ResolvedDictionary(ap->GetValue("N")) : nullptr;
  TPDFObject* stream = normal ? normal->GetValue(state, true) : nullptr;
  Bytes text;
  if (!stream || !stream->AsStream() || !DecodeContentStream(*stream->AsStream(), text)) return "";
  return text;
}

TEST(CheckStyles, EachStyleDrawsItsOffAndOnStatesInsideTheBox) {
  // Five 100-point boxes in a row, one per style; the first file shows them
  // off, the second on.
  TKestrel0712 api;
  api.SetOrigin(1);
  int32_t fields[5];
  for (int style = 0; style < 5; ++style) {
    fields[style] = api.NewFormField(("box" + std::to_string(style)).c_str(), 3);
    ASSERT_NE(0, fields[style]);
    ASSERT_EQ(1, api.SetFormFieldBounds(fields[style], 10 + 115 * style, 50, 100, 100));
    ASSERT_EQ(1, api.SetFormFieldCheckStyle(fields[style], style, 1)) << style;
  }
  for (auto [style, position] : {std::pair{5, 1}, {-1, 1}, {0, 3}, {0, -1}})
    EXPECT_EQ(0, api.SetFormFieldCheckStyle(fields[0], style, position));
  EXPECT_EQ(0, api.SetFormFieldCheckStyle(99, 0, 1));
  ASSERT_EQ(1, api.SetNeedAppearances(0));
  Raster looks[2];
  for (int on = 0; on < 2; ++on) {
    if (on) {
      for (int32_t f : fields) ASSERT_EQ(1, api.SetFormFieldValue(f, "Yes"));
    }
    ASSERT_EQ(1, api.SetNeedAppearances(0));
    const auto path =
        kestrel::testing::OutputPath("kestrel-appearance", on ? "checks-on.pdf" : "checks-off.pdf")
            .string();
    ASSERT_EQ(1, api.SaveToFile(path));
    EXPECT_EQ("", kestrel::testing::RunPdfCheck(path));
    looks[on] = kestrel::testing::RenderPage(path, 1, kDpi, false);
    ASSERT_FALSE(looks[on].Empty());
  }
  for (int style = 0; style < 5; ++style) {
    const double left = 10 + 115 * style;
    const int off = Ink(looks[0], left, 50, left + 100, 150);
    const int on = Ink(looks[1], left, 50, left + 100, 150);
    EXPECT_GT(off, 60) << "style " << style << ": the off state shows its frame";
    EXPECT_GT(on, off + 40) << "style " << style << ": the on state adds its mark";
    // The mark sits in the middle fifth of the box.
    EXPECT_GT(Ink(looks[1], left + 35, 85, left + 65, 115), Ink(looks[0], left + 35, 85, left + 65, 115))
        << style;
  }
  // Nothing outside the boxes.
  EXPECT_EQ(0, Ink(looks[1], 0, 160, 600, 700));
}

TEST(CheckStyles, ASmallBoxTakesItsSquareFromTheShorterSide) {
  // 20 by 10, check style in the centre: s = 10, u = 1, centre (10, 5).
  TKestrel0712 api;
  const int32_t f = api.NewFormField("small", 3);
  ASSERT_EQ(1, api.SetFormFieldBounds(f, 100, 700, 20, 10));
  ASSERT_EQ(1, api.SetFormFieldCheckStyle(f, 1, 1));
  const std::string off = StateContent(api, f, "Off");
  const std::string on = StateContent(api, f, "Yes");
  EXPECT_EQ(0u, off.find("q ")) << off;
  EXPECT_NE(std::string::npos, off.find("5.5 0.5 9 9 re")) << off;
  EXPECT_EQ(0u, on.find(off.substr(0, off.size() - 2))) << "on repeats the off drawing:\n" << on;
  EXPECT_NE(std::string::npos, on.find("8 4.5 m")) << on;
  EXPECT_NE(std::string::npos, on.find("12 6.5 l")) << on;
  EXPECT_EQ(" Q", on.substr(on.size() - 2)) << on;
  // Left and right positions move the centre to s/2 and width - s/2.
  ASSERT_EQ(1, api.SetFormFieldCheckStyle(f, 2, 2));
  EXPECT_NE(std::string::npos, StateContent(api, f, "Off").find("10.5 5 m")) << "circle from x 15 - 4.5";
  // An existing pair of states keeps the on state's name.
  TPDFForm& form = TPDFForm::Of(*api.CurrentDocument);
  TPDFDictionary* normal = ResolvedDictionary(
      ResolvedDictionary(form.Dictionary(*form.At(f))->GetValue("AP"))->GetValue("N"));
  ASSERT_NE(nullptr, normal);
  EXPECT_EQ(2u, normal->Entries().size());
}

TEST(CheckStyles, RemovingAppearancesClearsTheFieldAndItsKids) {
  TKestrel0712 api;
  const int32_t radio = api.NewFormField("r", 4);
  ASSERT_NE(0, api.AddFormFieldSub(radio, "One"));
  const int32_t box = api.NewFormField("b", 3);
  EXPECT_EQ(1, api.RemoveAppearanceStream(radio));
  EXPECT_EQ(1, api.RemoveAppearanceStream(box));
  TPDFForm& form = TPDFForm::Of(*api.CurrentDocument);
  for (int32_t i = 1; i <= form.Count(); ++i)
    EXPECT_EQ(nullptr, form.Dictionary(*form.At(i))->GetValue("AP")) << i;
}

Raster SaveAndRender(TKestrel0712& api, const std::string& name) {
  const auto path = kestrel::testing::OutputPath("kestrel-appearance", name).string();
  EXPECT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path)) << name;
  EXPECT_EQ("", kestrel::testing::QpdfFindings(path)) << name;
  return kestrel::testing::RenderPage(path, 1, kDpi, false);
}

// Whether two renderings agree in the box (points from the top), pixel by
// pixel within anti-aliasing: at most 3% of the pixels differ by more than
// 64 grey levels.
void ExpectSameLook(const Raster& a, const Raster& b, double x0, double y0, double x1, double y1,
                    const std::string& what) {
  int differ = 0, total = 0, inkA = 0;
  for (int y = static_cast<int>(y0 / 2); y < static_cast<int>(y1 / 2); ++y)
    for (int x = static_cast<int>(x0 / 2); x < static_cast<int>(x1 / 2); ++x) {
      ++total;
      inkA += a.At(x, y) < 200 ? 1 : 0;
      differ += std::abs(a.At(x, y) - b.At(x, y)) > 64 ? 1 : 0;
    }
  EXPECT_GT(inkA, 0) << what << ": nothing drawn to compare";
  EXPECT_LE(differ * 100, total * 3) << what << ": " << differ << " of " << total << " differ";
}

// Widgets whose appearances carry their own matrices: a 100 by 20 text
// field drawn upright (object 6), the same field turned a quarter (its box
// 20 by 100 under [0 1 -1 0 20 0], object 7), a check box on (8), and the
// field "pair" whose two kid widgets share one appearance (9, 10, 11).
std::string FlattenFixture() {
  kestrel::testing::PdfText pdf;
  const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 ";
  pdf.Header("1.7")
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                 "/Annots [6 0 R 7 0 R 8 0 R 10 0 R 11 0 R] >>")
      // The page's own content leaves a changed matrix behind.
      .Stream(4, "", "2 0 0 2 0 0 cm 0.5 g 0 0 10 10 re f")
      .Object(5, "<< /Fields [6 0 R 7 0 R 8 0 R 9 0 R] /DA (/Helv 0 Tf 0 g) "
                 "/DR << /Font << /Helv 14 0 R >> >> >>")
      .Object(6, "<< " + widget + "/FT /Tx /T (up) /V (x) /Rect [100 600 200 620] "
                 "/AP << /N 15 0 R >> >>")
      .Object(7, "<< " + widget + "/FT /Tx /T (turned) /V (x) /Rect [100 500 200 520] "
                 "/AP << /N 16 0 R >> >>")
      .Object(8, "<< " + widget + "/FT /Btn /T (tick) /V /Yes /AS /Yes /Rect [300 600 340 640] "
                 "/AP << /N << /Yes 17 0 R /Off 15 0 R >> >> >>")
      .Object(9, "<< /FT /Tx /T (pair) /V (x) /Kids [10 0 R 11 0 R] >>")
      .Object(10, "<< " + widget + "/Parent 9 0 R /Rect [100 400 200 420] /AP << /N 15 0 R >> >>")
      .Object(11, "<< " + widget + "/Parent 9 0 R /Rect [300 400 400 420] /AP << /N 15 0 R >> >>")
      .Object(14, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      // A dark block at the left end, a thin frame all round.
      .Stream(15, "/Type /XObject /Subtype /Form /BBox [0 0 100 20]",
              "0 g 0 0 30 20 re f 1 w 0.5 0.5 99 19 re S")
      // The same look drawn in a box turned a quarter: its x runs up.
      .Stream(16, "/Type /XObject /Subtype /Form /BBox [0 0 20 100] /Matrix [0 -1 1 0 0 20]",
              "0 g 0 70 20 30 re f")
      .Stream(17, "/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 g 10 10 20 20 re f")
      .XRefSubsections()
      .Trailer("/Size 18 /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

TEST(Flattening, EachWidgetLooksTheSameDrawnIntoItsPage) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(FlattenFixture()));
  ASSERT_EQ(6, api.FormFieldCount());  // pair's kids are fields of their own
  const Raster before = SaveAndRender(api, "flatten-before.pdf");
  ASSERT_FALSE(before.Empty());
  // Flattened from the last so that the indexes stay put; "pair" (4) goes
  // with both its widgets.
  for (int32_t index : {4, 3, 2, 1}) EXPECT_EQ(1, api.FlattenFormField(index)) << index;
  EXPECT_EQ(0, api.FormFieldCount());
  const auto path = kestrel::testing::OutputPath("kestrel-appearance", "flatten-after.pdf").string();
  const Raster after = SaveAndRender(api, "flatten-after.pdf");
  ASSERT_FALSE(after.Empty());
  struct Box {
    const char* what;
    double x0, y0, x1, y1;  // points from the top
  };
  for (const Box& b : {Box{"upright", 100, 172, 200, 192}, Box{"turned", 100, 272, 200, 292},
                       Box{"check box", 300, 152, 340, 192}, Box{"kid 1", 100, 372, 200, 392},
                       Box{"kid 2", 300, 372, 400, 392}, Box{"page content", 0, 772, 20, 792}})
    ExpectSameLook(before, after, b.x0, b.y0, b.x1, b.y1, b.what);
  // No widget is left on the page nor in the form.
  const std::string left = kestrel::testing::CheckedOutput(
      "qpdf --json=2 --json-key=pages --json-key=acroform " + path +
      " | python3 -c 'import json,sys\n"
      "j=json.load(sys.stdin)\n"
      "print(len(j[\"acroform\"][\"fields\"]), sum(len(p.get(\"annotations\",[])) for p in j[\"pages\"]))'");
  EXPECT_EQ("0 0\n", left);
}

TEST(Flattening, AFieldThatCannotBeDrawnWholeIsKept) {
  // A widget on no page, one with an appearance box of no area, one whose
  // matrix squashes its box flat, and a signature field.
  kestrel::testing::PdfText pdf;
  pdf.Header("1.7")
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R 8 0 R 9 0 R] >>")
      .Object(5, "<< /Fields [6 0 R 7 0 R 8 0 R 9 0 R] >>")
      .Object(6, "<< /Subtype /Widget /FT /Tx /T (nowhere) /Rect [0 0 10 10] /AP << /N 15 0 R >> >>")
      .Object(7, "<< /Subtype /Widget /P 3 0 R /FT /Tx /T (flat) /Rect [0 0 10 10] /AP << /N 16 0 R >> >>")
      .Object(8, "<< /Subtype /Widget /P 3 0 R /FT /Tx /T (squashed) /Rect [0 0 10 10] "
                 "/AP << /N 17 0 R >> >>")
      .Object(9, "<< /Subtype /Widget /P 3 0 R /FT /Sig /T (sig) /Rect [0 0 10 10] /AP << /N 15 0 R >> >>")
      .Stream(15, "/Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 10 10 re f")
      .Stream(16, "/Subtype /Form /BBox [0 0 10 0]", "0 g 0 0 10 10 re f")
      .Stream(17, "/Subtype /Form /BBox [0 0 10 10] /Matrix [1 1 1 1 0 0]", "0 g 0 0 10 10 re f")
      .XRefSubsections()
      .Trailer("/Size 18 /Root 1 0 R")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(pdf.Text()));
  ASSERT_EQ(4, api.FormFieldCount());
  for (int32_t index = 1; index <= 4; ++index) EXPECT_EQ(0, api.FlattenFormField(index)) << index;
  EXPECT_EQ(0, api.FlattenFormField(0));
  EXPECT_EQ(0, api.FlattenFormField(5));
  EXPECT_EQ(4, api.FormFieldCount());
  EXPECT_EQ(std::string::npos, api.GetPageContent().find("Do"));
}

}  // namespace
