// Adding pages: at the end, at the front and after a page deep in a nested
// tree, with every ancestor's count kept right and the library's page form.
#include <gtest/gtest.h>

#include "document/Document.h"
#include "document/Load.h"
#include "frame/API.h"
#include "pages/PageTree.h"
#include "support/PdfText.h"

using namespace kestrel;

namespace {

TEST(AddPages, NewPagesAppendInTheLibrarysFormAndSelectTheFirst) {
  TKestrel0712 api;
  EXPECT_EQ(api.NewPages(0), 0);
  EXPECT_EQ(api.NewPages(100000), 0);
  EXPECT_EQ(api.NewPages(2), 3);
  EXPECT_EQ(api.SelectedPage(), 2);
  EXPECT_EQ(api.NewPage(), 4);
  EXPECT_EQ(api.SelectedPage(), 4);
  TPDFDocument& doc = *api.CurrentDocument;
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetText("Type"), "Page");
  EXPECT_EQ(page->GetText("MediaBox"), "[ 0 0 612 792 ]");
  EXPECT_EQ(page->GetText("CropBox"), "[ 0 0 612 792 ]");
  EXPECT_EQ(page->GetInteger("Rotate", -1), 0);
  EXPECT_EQ(page->GetValue("Parent")->Serialize(), "1 0 R");
  EXPECT_EQ(page->GetValue("Resources")->Serialize(),
            "<<\n/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\n>>\n");
  const TPDFArray* contents = page->GetValue("Contents")->AsArray();
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->Count(), 1);
  TPDFStream* layer = contents->Item(0)->AsIndRef()->Resolve()->AsStream();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Dictionary()->GetText("LC"), "Kstl");
  EXPECT_EQ(layer->RawData(), "");
  EXPECT_EQ(doc.PagesRoot()->GetInteger("Count", 0), 4);
}

TEST(AddPages, InsertingDeepInANestedTreeCountsEveryAncestor) {
  // Root 2 holds node 3, which holds node 4, which holds pages 5 and 6;
  // page 7 hangs from the root directly.
  kestrel::testing::PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 7 0 R ] /Count 3 >>")
      .Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 2 >>")
      .Object(4, "<< /Type /Pages /Parent 3 0 R /Kids [ 5 0 R 6 0 R ] /Count 2 >>")
      .Object(5, "<< /Type /Page /Parent 4 0 R /MediaBox [ 0 0 100 200 ] >>")
      .Object(6, "<< /Type /Page /Parent 4 0 R /MediaBox [ 0 0 300 400 ] >>")
      .Object(7, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 500 600 ] >>")
      .XRefTable()
      .Trailer("/Size 8 /Root 1 0 R")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(pdf.Text()), 1);
  ASSERT_EQ(api.SelectPage(2), 1);
  // Two pages after page 1, of the selected page's size (page 2: 300 x 400).
  EXPECT_EQ(api.InsertPages(2, 2), 5);
  EXPECT_EQ(api.SelectedPage(), 2);
  EXPECT_DOUBLE_EQ(api.PageWidth(), 300);
  TPDFDocument& doc = *api.CurrentDocument;
  EXPECT_EQ(doc.ResolveIndirect(4, 0)->AsDictionary()->GetInteger("Count", 0), 4);
  EXPECT_EQ(doc.ResolveIndirect(3, 0)->AsDictionary()->GetInteger("Count", 0), 4);
  EXPECT_EQ(doc.PagesRoot()->GetInteger("Count", 0), 5);
  EXPECT_EQ(TPDFPageTree::Of(doc).SelectedPageDictionary()->GetValue("Parent")->Serialize(), "4 0 R");
  // The old pages moved along.
  const std::pair<int, double> widths[] = {{1, 100}, {4, 300}, {5, 500}};
  for (auto [page, width] : widths) {
    ASSERT_EQ(api.SelectPage(page), 1);
    EXPECT_DOUBLE_EQ(api.PageWidth(), width) << "page " << page;
  }
  // At the front and at the very end; nowhere else past the end.
  EXPECT_EQ(api.InsertPages(1, 1), 6);
  EXPECT_EQ(api.InsertPages(7, 1), 7);
  EXPECT_EQ(api.InsertPages(9, 1), 0);
  EXPECT_EQ(api.InsertPages(0, 1), 0);
  EXPECT_EQ(api.InsertPages(1, 10000), 0);
  // The result is still a readable file with the same pages.
  ASSERT_EQ(api.LoadFromString(api.SaveToString()), 1);
  EXPECT_EQ(api.PageCount(), 7);
  for (int page = 1; page <= 7; ++page) EXPECT_EQ(api.SelectPage(page), 1) << page;
}

}  // namespace
