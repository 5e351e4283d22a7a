// Capturing pages as form XObjects: what the XObject holds, the page that
// leaves the tree, and pages without a usable box, which must stay as they
// are.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "document/Document.h"
#include "document/Load.h"
#include "pages/Capture.h"
#include "pages/PageTree.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

std::string Text(const TPDFObject* obj) { return obj ? obj->Serialize() : "(none)"; }

TPDFObject* Resolved(TPDFObject* obj) {
  if (TPDFIndRef* ref = obj ? obj->AsIndRef() : nullptr) return ref->Resolve();
  return obj;
}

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
  EXPECT_EQ(form->DecodedData(), "q\n0 0 1 rg 0 0 100 100 re f\nQ\n");

  // Page 2 left the tree: the page that was third is selected as page 2.
  EXPECT_EQ(tree().PageCount(), 2);
  EXPECT_EQ(tree().SelectedPage(), 2);
  EXPECT_EQ(tree().SelectedPageDictionary()->IndirectNumber, 5);
  EXPECT_EQ(Text(doc.PagesRoot()->GetValue("Kids")), "[ 3 0 R 5 0 R ]");
  // It still exists, with what it inherited written on it.
  TPDFDictionary* page = doc.ResolveIndirect(4, 0)->AsDictionary();
  EXPECT_EQ(Text(page->GetValue("MediaBox")), "[ 0 0 400 500 ]");
  EXPECT_EQ(Text(page->GetValue("Resources")), "9 0 R");

  // Capturing the last page selects the one before it; box mode 0 takes
  // the media box.
  const int32_t last = captures.Capture(2, 0);
  ASSERT_NE(last, 0);
  EXPECT_NE(last, id);
  EXPECT_EQ(tree().PageCount(), 1);
  EXPECT_EQ(tree().SelectedPage(), 1);
  EXPECT_EQ(captures.Find(last)->Width, 400);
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
    EXPECT_EQ(Resolved(page->GetValue("Contents"))->AsStream()->DecodedData(), "0 0 1 rg");
  }
}

}  // namespace
