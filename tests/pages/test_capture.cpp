// Capturing pages as form XObjects: what the XObject holds, the page that
// leaves the tree, and pages without a usable box, which must stay as they
// are.
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>

#include "document/Document.h"
#include "document/Load.h"
#include "pages/Capture.h"
#include "pages/PageTree.h"
#include "support/Objects.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;
using kestrel::testing::Text;

namespace {

// Three pages; page 2 has two content streams, its own crop box and a
// transparency group, and inherits its media box and resources (object 9)
// from the root. `page2` replaces page 2's dictionary entries.
std::string ThreePages(const std::string& page2 =
                           "/Contents [ 6 0 R 7 0 R ] /CropBox [ 50 60 250 360 ] "
                           "/Group << /S /Transparency >>",
                       const std::string& rootBox = "/MediaBox [ 0 0 400 500 ]") {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /Resources 9 0 R " +
                     rootBox + " >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R " + page2 + " >>")
      .Object(5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>")
      .Stream(6, "", "0 0 1 rg")
      .Stream(7, "", "0 0 100 100 re f")
      .Stream(8, "", "0 g")
      .Object(9, "<< /ProcSet [ /PDF ] >>")
      .XRefTable()
      .Trailer("/Size 10 /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

class CaptureTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) { ASSERT_TRUE(ReadFromText(doc, text)); }
  TPDFPageTree& tree() { return TPDFPageTree::Of(doc); }
  TPDFDocument doc;
};

TEST_F(CaptureTest, APageOfAOnePageDocumentIsNotCaptured) {
  doc.InitNewDocument();
  const std::size_t objects = doc.IndirectObjects().size();
  EXPECT_EQ(TPDFCaptureList::Of(doc).Capture(1, 0), 0);
  EXPECT_EQ(tree().PageCount(), 1);
  EXPECT_EQ(doc.IndirectObjects().size(), objects);
}

TEST_F(CaptureTest, TheCapturedPageBecomesAFormAndLeavesTheTree) {
  Load(ThreePages());
  TPDFCaptureList& captures = TPDFCaptureList::Of(doc);
  for (int32_t bad : {0, 4, -1}) EXPECT_EQ(captures.Capture(bad, 0), 0) << bad;
  const int32_t id = captures.Capture(2, 1);
  ASSERT_NE(id, 0);
  const TPDFCapturedPage* capture = captures.Find(id);
  ASSERT_NE(capture, nullptr);
  EXPECT_TRUE(std::regex_match(capture->Name, std::regex("KestrelXO[0-9a-f]{8}")));
  EXPECT_EQ(capture->Width, 200);
  EXPECT_EQ(capture->Height, 300);
  EXPECT_EQ(capture->XOffset, 50);
  EXPECT_EQ(capture->YOffset, 60);

  TPDFStream* form = doc.ResolveIndirect(capture->Number, capture->Generation)->AsStream();
  ASSERT_NE(form, nullptr);
  TPDFDictionary* dict = form->Dictionary();
  EXPECT_EQ(Text(dict->GetValue("Type")), "/XObject");
  EXPECT_EQ(Text(dict->GetValue("Subtype")), "/Form");
  EXPECT_EQ(Text(dict->GetValue("FormType")), "1");
  EXPECT_EQ(Text(dict->GetValue("BBox")), "[ 50 60 250 360 ]");
  EXPECT_EQ(Text(dict->GetValue("Resources")), "9 0 R");
  EXPECT_EQ(Text(dict->GetValue("Filter")), "[ /FlateDecode ]");
  EXPECT_EQ(Text(dict->GetValue("Group")), "<<\n/S /Transparency\n>>\n");
  // The page's layers joined one space apart: its two streams and the empty
  // layer its selection added for drawing.
  EXPECT_EQ(form->DecodedData(), "q\n0 0 1 rg 0 0 100 100 re f \nQ\n");

  // Page 2 left the tree: the page that was third is selected as page 2.
  EXPECT_EQ(tree().PageCount(), 2);
  EXPECT_EQ(tree().SelectedPage(), 2);
  EXPECT_EQ(tree().SelectedPageDictionary()->IndirectNumber, 5);
  EXPECT_EQ(Text(doc.PagesRoot()->GetValue("Kids")), "[ 3 0 R 5 0 R ]");
  // It still exists, with what it inherited written on it.
  TPDFDictionary* page = doc.ResolveIndirect(4, 0)->AsDictionary();
  EXPECT_EQ(Text(page->GetValue("MediaBox")), "[ 0 0 400 500 ]");
  EXPECT_EQ(Text(page->GetValue("Resources")), "9 0 R");
  // Its content now lives in the form only.
  TPDFArray* contents = ResolvedObject(page->GetValue("Contents"))->AsArray();
  ASSERT_EQ(contents->Count(), 1);
  EXPECT_EQ(ResolvedObject(contents->Item(0))->AsStream()->DecodedData(), "");

  // Capturing the last page selects the one before it; box mode 0 takes
  // the media box.
  const int32_t last = captures.Capture(2, 0);
  ASSERT_NE(last, 0);
  EXPECT_NE(last, id);
  EXPECT_EQ(tree().PageCount(), 1);
  EXPECT_EQ(tree().SelectedPage(), 1);
  EXPECT_EQ(captures.Find(last)->Width, 400);
  // The stream it shared with page 1 kept its data.
  EXPECT_EQ(doc.ResolveIndirect(8, 0)->AsStream()->DecodedData(), "0 g");
  TPDFStream* second = doc.ResolveIndirect(captures.Find(last)->Number, 0)->AsStream();
  EXPECT_EQ(second->DecodedData(), "q\n0 g \nQ\n");
  EXPECT_NE(captures.Find(last)->Name, capture->Name);
  // One page left: no more captures.
  EXPECT_EQ(captures.Capture(1, 0), 0);
  // Identifiers belong to their document.
  TPDFDocument other;
  other.InitNewDocument();
  EXPECT_EQ(TPDFCaptureList::Of(other).Find(id), nullptr);
  EXPECT_EQ(captures.Find(0), nullptr);
}

TEST_F(CaptureTest, PagesWithoutAUsableBoxStayAsTheyAre) {
  struct Case {
    const char* page2;
    const char* rootBox;
    int32_t boxMode;
  };
  const Case cases[] = {
      {"/Contents 6 0 R", "", 0},                                   // no box anywhere
      {"/Contents 6 0 R /MediaBox [ 0 0 0 792 ]", "", 0},           // no width
      {"/Contents 6 0 R /MediaBox [ 10 20 300 20 ]", "", 0},        // no height
      {"/Contents 6 0 R /MediaBox [ 0 0 612 ]", "", 0},             // three numbers
      {"/Contents 6 0 R /MediaBox [ (a) 0 612 792 ]", "", 0},       // not a number
      {"/Contents 6 0 R /MediaBox 9 0 R", "", 0},                   // not an array
      {"/Contents 6 0 R /CropBox [ 5 5 5 5 ]", "/MediaBox [ 0 0 400 500 ]", 1},
  };
  for (const Case& c : cases) {
    Load(ThreePages(c.page2, c.rootBox));
    const std::size_t objects = doc.IndirectObjects().size();
    EXPECT_EQ(TPDFCaptureList::Of(doc).Capture(2, c.boxMode), 0) << c.page2;
    EXPECT_EQ(tree().PageCount(), 3) << c.page2;
    EXPECT_EQ(doc.IndirectObjects().size(), objects) << c.page2;
    TPDFDictionary* page = doc.ResolveIndirect(4, 0)->AsDictionary();
    EXPECT_EQ(Text(page->GetValue("Contents")), "6 0 R") << c.page2;
    EXPECT_EQ(page->GetValue("Resources"), nullptr) << c.page2;
    EXPECT_EQ(ResolvedObject(page->GetValue("Contents"))->AsStream()->DecodedData(), "0 0 1 rg");
  }
}

// A new document of three pages with page 2 captured (box mode 1, so
// that a page with a crop box is captured by it); page 1 selected.
struct Drawn {
  explicit Drawn(const char* cropBox = nullptr) {
    doc.InitNewDocument();
    TPDFPageTree& tree = TPDFPageTree::Of(doc);
    tree.AddPages(2, 2);
    if (cropBox) tree.FindPage(2)->SetValueByName("CropBox", doc.Pool().Parse(cropBox));
    id = TPDFCaptureList::Of(doc).Capture(2, 1);
    name = id ? TPDFCaptureList::Of(doc).Find(id)->Name : "";
    tree.SelectPage(1);
  }
  // What the drawing calls wrote on page 1.
  std::string Content() {
    TPDFPageTree& tree = TPDFPageTree::Of(doc);
    tree.SelectPage(1);
    return tree.PageContent();
  }
  TPDFDocument doc;
  int32_t id = 0;
  std::string name;
};

TEST(DrawCapturedPage, WritesTheScaleTenfoldAndTheBoxCornerAtTheGivenPoint) {
  Drawn drawn;
  ASSERT_NE(drawn.id, 0);
  TPDFCaptureList& captures = TPDFCaptureList::Of(drawn.doc);
  ASSERT_TRUE(captures.Draw(drawn.id, 0, 792, 612, 792));
  EXPECT_EQ(drawn.Content(),
            "q\n10 0 0 10 0 0 cm\n0.1 0 0 0.1 0 0 cm\n/" + drawn.name + " Do\nQ\n");
  TPDFDictionary* page = TPDFPageTree::Of(drawn.doc).FindPage(1);
  TPDFObject* resources = ResolvedObject(page->GetValue("Resources"));
  TPDFDictionary* xobjects =
      ResolvedObject(resources->AsDictionary()->GetValue("XObject"))->AsDictionary();
  EXPECT_EQ(Text(xobjects->GetValue(drawn.name)),
            std::to_string(captures.Find(drawn.id)->Number) + " 0 R");
}

TEST(DrawCapturedPage, TurnedDrawingsPlaceTheBoxCornerAtTheGivenPoint) {
  struct Case {
    const char* cropBox;
    double left, top, width, height, angle;
    const char* matrices;  // the two lines before "0.1 0 0 0.1 0 0 cm"
  };
  const Case cases[] = {
      {nullptr, 100, 200, 306, 396, 90, "0 1 -1 0  100 200 cm\n5 0 0 5 0 0 cm\n"},
      // A box that does not start at 0 0 is moved by its offsets first.
      {"[ 50 60 250 360 ]", 100, 200, 100, 150, 0, "1 0 0 1  100 200 cm\n5 0 0 5 -25 -30 cm\n"},
      {"[ 50 60 250 360 ]", 10, 20, 200, 300, 180, "-1 0 0 -1  10 20 cm\n10 0 0 10 -50 -60 cm\n"},
  };
  for (const Case& c : cases) {
    Drawn drawn(c.cropBox);
    ASSERT_NE(drawn.id, 0);
    ASSERT_TRUE(TPDFCaptureList::Of(drawn.doc)
                    .DrawRotated(drawn.id, c.left, c.top, c.width, c.height, c.angle));
    EXPECT_EQ(drawn.Content(), std::string("q\n") + c.matrices + "0.1 0 0 0.1 0 0 cm\n/" +
                                   drawn.name + " Do\nQ\n")
        << c.angle;
  }
  // The plain drawing subtracts the offsets the same way.
  Drawn offset("[ 50 60 250 360 ]");
  ASSERT_TRUE(TPDFCaptureList::Of(offset.doc).Draw(offset.id, 100, 350, 100, 150));
  EXPECT_EQ(offset.Content(), "q\n5 0 0 5 75 170 cm\n0.1 0 0 0.1 0 0 cm\n/" + offset.name +
                                  " Do\nQ\n");
}

TEST(DrawCapturedPage, OnlyCapturesOfTheDocumentAndFiniteNumbers) {
  Drawn drawn;
  Drawn other;
  TPDFCaptureList& captures = TPDFCaptureList::Of(drawn.doc);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int32_t bad : {0, -1, other.id, drawn.id + 1000}) {
    EXPECT_FALSE(captures.Draw(bad, 0, 792, 612, 792)) << bad;
    EXPECT_FALSE(captures.DrawRotated(bad, 0, 0, 612, 792, 0)) << bad;
  }
  EXPECT_FALSE(captures.Draw(drawn.id, nan, 792, 612, 792));
  EXPECT_FALSE(captures.Draw(drawn.id, 0, inf, 612, 792));
  EXPECT_FALSE(captures.DrawRotated(drawn.id, 0, 0, 612, 792, inf));
  EXPECT_FALSE(captures.DrawRotated(drawn.id, 0, 0, nan, 792, 0));
  // Nothing was written (the layer reads as one line end).
  EXPECT_EQ(drawn.Content(), "\n");
}

}  // namespace
