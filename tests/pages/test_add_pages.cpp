// Adding pages: at the end, at the front and after a page deep in a nested
// tree, with every ancestor's count kept right and the library's page form,
// and a pool that does not grow when pages come and go.
#include <gtest/gtest.h>

#include <vector>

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

// Root 2 holds node 3, which holds node 4, which holds pages 5 and 6; page 7
// hangs from the root directly.
Bytes NestedTreeFile() {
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
  return pdf.Text();
}

TEST(AddPages, InsertingDeepInANestedTreeCountsEveryAncestor) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(NestedTreeFile()), 1);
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

// Pages added one at a time deep in a nested tree, then taken out again
// through the objects (there is no page deletion yet): the node's "Kids"
// shrinks, the "Count" of it and of every ancestor goes back down, and the
// table entries that own the removed pages and their content streams let go
// of them. Each round leaves the pool exactly as large as the first did.
TEST(AddPages, AddingThenRemovingThousandsOfPagesKeepsThePoolBounded) {
  TPDFDocument doc;
  ASSERT_TRUE(ReadFromText(doc, NestedTreeFile()));
  TPDFPageTree* tree = &TPDFPageTree::Of(doc);
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* node = doc.ResolveIndirect(4, 0)->AsDictionary();
  TPDFDictionary* nodes[] = {node, doc.ResolveIndirect(3, 0)->AsDictionary(), doc.PagesRoot()};
  tree->ForEachPage([](TPDFDictionary*, int32_t) {});  // every page loaded
  const int start = pool.ObjectCount();
  const int32_t pages = 1000;
  int afterFirst = 0;
  for (int round = 0; round < 3; ++round) {
    for (int32_t i = 1; i <= pages; ++i) ASSERT_EQ(3 + i, tree->AddPages(2, 1));
    TPDFArray* kids = node->GetValue("Kids")->AsArray();
    ASSERT_EQ(pages + 2, kids->Count());
    std::vector<TPDFIndObj*> owners;
    for (int i = pages; i >= 1; --i) {
      const TPDFIndRef* ref = kids->Item(i)->AsIndRef();
      TPDFDictionary* page = ref->Resolve()->AsDictionary();
      const TPDFArray* contents = page->GetValue("Contents")->AsArray();
      for (const TPDFObject* layer : contents->Items()) {
        const TPDFIndRef* layerRef = layer->AsIndRef();
        owners.push_back(doc.FindIndirect(layerRef->Number, layerRef->Generation));
      }
      owners.push_back(doc.FindIndirect(ref->Number, ref->Generation));
      kids->Delete(i);
    }
    for (TPDFDictionary* counted : nodes)
      counted->SetValueByName("Count", pool.NewNumber(counted->GetInteger("Count", 0) - pages));
    for (TPDFIndObj* owner : owners) owner->Unload();
    tree->ClearPageCache();
    ASSERT_EQ(3, tree->PageCount());
    ASSERT_EQ(1, tree->SelectPage(3));
    EXPECT_DOUBLE_EQ(500, tree->PageWidth());
    if (round == 0) afterFirst = pool.ObjectCount();
    EXPECT_EQ(afterFirst, pool.ObjectCount()) << "round " << round;
  }
  // What the first round added for good, once: the shared names of the new
  // pages' keys, and the marked layer that selecting a loaded page gives it.
  EXPECT_LE(afterFirst - start, 20);
}

}  // namespace
