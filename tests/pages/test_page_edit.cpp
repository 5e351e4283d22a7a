// Copying, deleting, moving and hiding pages: the pages that result, the
// counts of every node, the selection afterwards, and what deleting pages
// does to the streams they used.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageEdit.h"
#include "pages/PageTestDocs.h"
#include "pages/PageTree.h"
#include "support/PdfText.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

using Tagged = std::vector<int>;

TEST(DeletePages, RangesAreClampedAndOnePageAlwaysStays) {
  struct Case {
    int32_t start, count, result;
    Tagged left;
  };
  const Case cases[] = {
      {2, 2, 3, {1, 4, 5}},        {4, 10, 3, {1, 2, 3}},   {1, 5, 1, {5}},
      {1, INT32_MAX, 1, {5}},      {1, 0, 4, {2, 3, 4, 5}}, {5, -3, 4, {1, 2, 3, 4}},
      {0, 1, 0, {1, 2, 3, 4, 5}},  {6, 1, 0, {1, 2, 3, 4, 5}},
      {-1, 2, 0, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    ASSERT_EQ(api.LoadFromString(FlatDocument(5)), 1);
    api.SelectPage(3);
    EXPECT_EQ(api.DeletePages(c.start, c.count), c.result) << c.start << "+" << c.count;
    EXPECT_EQ(Tags(api), c.left) << c.start << "+" << c.count;
    EXPECT_EQ(api.SelectedPage(), c.result ? 1 : 3);
  }
  // A one-page document keeps its page.
  TKestrel0712 api;
  EXPECT_EQ(api.DeletePages(1, 1), 0);
  EXPECT_EQ(api.PageCount(), 1);
}

TEST(DeletePages, NestedTreeKeepsEveryCount) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(NestedDocument()), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  EXPECT_EQ(api.DeletePages(2, 3), 3);  // tags 2, 3 and 4: across A, the root and C
  EXPECT_EQ(Tags(api), (Tagged{1, 5, 6}));
  EXPECT_EQ(FreshTags(api), (Tagged{1, 5, 6}));
  CheckTreeCounts(doc, doc.PagesRoot());
  // Node A lost one page, C one, B one through C.
  EXPECT_EQ(doc.ResolveIndirect(3, 0)->AsDictionary()->GetInteger("Count", 0), 1);
  EXPECT_EQ(doc.ResolveIndirect(5, 0)->AsDictionary()->GetInteger("Count", 0), 1);
  EXPECT_EQ(doc.ResolveIndirect(4, 0)->AsDictionary()->GetInteger("Count", 0), 2);
}

// Four pages that share streams in every way a remaining page can reach
// one: directly, through a form XObject, through an annotation's
// appearance, through a content stream used by two pages, and through
// resources inherited from a "Pages" node.
std::string SharingDocument() {
  PdfText pdf;
  const std::string image =
      "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8";
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R ] /Count 6 "
                 "/MediaBox [ 0 0 100 100 ] >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R /Resources << /XObject << "
                 "/Only 20 0 R /Shared 21 0 R /Logo 24 0 R >> /Font << /F1 40 0 R >> >> >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R "
                 "/Resources << /XObject << /Im 22 0 R >> >> >>")
      .Object(5, "<< /Type /Page /Parent 2 0 R /Contents 12 0 R /Annots [ 50 0 R ] "
                 "/Resources << /XObject << /Shared 21 0 R >> >> >>")
      .Object(6, "<< /Type /Page /Parent 2 0 R /Contents [ 11 0 R 13 0 R ] "
                 "/Resources << /XObject << /Form 23 0 R >> >> >>")
      .Object(7, "<< /Type /Pages /Parent 2 0 R /Kids [ 8 0 R 9 0 R ] /Count 2 "
                 "/Resources << /XObject << /Node 25 0 R >> >> >>")
      .Object(8, "<< /Type /Page /Parent 7 0 R /Contents 14 0 R >>")
      .Object(9, "<< /Type /Page /Parent 7 0 R /Contents 15 0 R >>")
      .Stream(10, "", "q 10 0 0 10 0 0 cm /Only Do Q")
      .Stream(11, "", "0 0 1 rg 0 0 50 50 re f")
      .Stream(12, "", "q 10 0 0 10 0 0 cm /Shared Do Q")
      .Stream(13, "", "q 10 0 0 10 20 20 cm /Form Do Q")
      .Stream(14, "", "q 10 0 0 10 0 0 cm /Node Do Q")
      .Stream(15, "", "q 10 0 0 10 0 0 cm /Node Do Q")
      .Stream(20, image, "A")
      .Stream(21, image, "B")
      .Stream(22, image, "C")
      .Stream(23, "/Type /XObject /Subtype /Form /BBox [ 0 0 1 1 ] "
                  "/Resources << /XObject << /Im 22 0 R >> >>",
              "/Im Do")
      .Stream(24, image, "D")
      .Stream(25, image, "E")
      .Object(40, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Object(50, "<< /Type /Annot /Subtype /Stamp /Rect [ 0 0 10 10 ] /AP << /N 51 0 R >> >>")
      .Stream(51, "/Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ] "
                  "/Resources << /XObject << /L 24 0 R >> >>",
              "/L Do")
      .XRefTable()
      .Trailer("/Size 52 /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

TEST(DeletePages, StreamsStillReachableAreNeverEmptied) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(SharingDocument()), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  // Pages 1 and 2, then the first page of node 7.
  ASSERT_EQ(api.DeletePages(1, 2), 4);
  ASSERT_EQ(api.DeletePages(3, 1), 3);
  FinishDeletedPages(doc);
  struct Expect {
    int32_t object;
    const char* data;
    const char* why;
  };
  const Expect expected[] = {
      {10, "", "content of deleted page 1"},
      {11, "0 0 1 rg 0 0 50 50 re f", "content deleted page 2 shares with page 4"},
      {20, "123", "image only deleted page 1 used"},
      {21, "B", "image page 3 uses too"},
      {22, "C", "image inside a form XObject of page 4"},
      {24, "D", "image inside an annotation appearance of page 3"},
      {25, "E", "image in resources inherited by the page that stays in node 7"},
      {14, "", "content of deleted page 8"},
      {15, "q 10 0 0 10 0 0 cm /Node Do Q", "content of the page that stays in node 7"},
      {23, "/Im Do", "form XObject of page 4"},
  };
  for (const Expect& e : expected) EXPECT_EQ(StreamData(doc, e.object), e.data) << e.why;
  // An emptied stream is stored plain.
  EXPECT_EQ(doc.ResolveIndirect(20, 0)->AsStream()->Dictionary()->GetInteger("Length", -1), 3);
  // The font dictionary is not a stream and stays as it was.
  EXPECT_EQ(doc.ResolveIndirect(40, 0)->AsDictionary()->GetText("BaseFont"), "Helvetica");
}

TEST(DeletePages, AStreamIsEmptiedWhenTheLastPageUsingItGoes) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(SharingDocument()), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_EQ(api.DeletePages(1, 1), 5);
  FinishDeletedPages(doc);
  EXPECT_EQ(StreamData(doc, 21), "B");  // page 3 still shows it
  ASSERT_EQ(api.DeletePages(2, 1), 4);  // page 3
  FinishDeletedPages(doc);
  EXPECT_EQ(StreamData(doc, 21), "123");
  EXPECT_EQ(StreamData(doc, 12), "");
}

TEST(DeletePages, APageListedTwiceKeepsItsStreams) {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 3 0 R ] /Count 3 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R "
                 "/Resources << /XObject << /X 20 0 R >> >> >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R >>")
      .Stream(10, "", "% twice")
      .Stream(11, "", "% once")
      .Stream(20, "/Type /XObject /Subtype /Form /BBox [ 0 0 1 1 ]", "% form")
      .XRefTable()
      .Trailer("/Size 21 /Root 1 0 R")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(pdf.Text()), 1);
  ASSERT_EQ(api.DeletePages(1, 1), 2);
  FinishDeletedPages(*api.CurrentDocument);
  EXPECT_EQ(StreamData(*api.CurrentDocument, 10), "% twice");
  EXPECT_EQ(StreamData(*api.CurrentDocument, 20), "% form");
}

TEST(DeletePages, LargeDocumentsEmptyStreamsInBatchesAndBeforeSaving) {
  // One page of many: the walk over the document waits for more deletions
  // or for the save, and the saved file has the stream emptied.
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(FlatDocument(40)), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_EQ(api.DeletePages(7, 1), 39);
  EXPECT_EQ(StreamData(doc, 107), "% page 7");
  const Bytes saved = api.SaveToString();
  EXPECT_EQ(StreamData(doc, 107), "");
  EXPECT_EQ(saved.find("% page 7"), Bytes::npos);
  EXPECT_NE(saved.find("% page 8"), Bytes::npos);
  // Deleting many pages one by one finishes batches on the way.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(api.DeletePages(1, 1), 38 - i);
  int emptied = 0;
  for (int tag = 1; tag <= 21; ++tag) emptied += StreamData(doc, 100 + tag).empty();
  EXPECT_GE(emptied, 15);
  EXPECT_EQ(Tags(api).front(), 22);
}

TEST(ClonePages, CopiesShareTheFirstLayerAndGetTheirOwn) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_EQ(api.NewPages(2), 3);
  // Page 2 gets a second layer.
  ASSERT_EQ(api.SelectPage(2), 1);
  ASSERT_EQ(api.NewLayer(), 2);
  TPDFDictionary* page2 = TPDFPageTree::Of(doc).FindPage(2);
  TPDFArray* layers = page2->GetValue("Contents")->AsArray();
  const int32_t firstLayer = layers->Item(0)->AsIndRef()->Number;

  EXPECT_EQ(api.ClonePages(2, 3, 2), 1);
  EXPECT_EQ(api.PageCount(), 7);
  EXPECT_EQ(api.SelectedPage(), 4);
  TPDFDictionary* copy = TPDFPageTree::Of(doc).FindPage(4);
  ASSERT_NE(copy, page2);
  const TPDFArray* copied = copy->GetValue("Contents")->AsArray();
  ASSERT_EQ(copied->Count(), 2);
  EXPECT_EQ(copied->Item(0)->AsIndRef()->Number, firstLayer);
  TPDFStream* fresh = copied->Item(1)->AsIndRef()->Resolve()->AsStream();
  EXPECT_EQ(fresh->RawData(), "");
  EXPECT_EQ(fresh->Dictionary()->GetText("LC"), "Kstl");
  EXPECT_EQ(copy->GetValue("Parent")->Serialize(), "1 0 R");
  // The source page is untouched, and each copy has a layer of its own.
  EXPECT_EQ(layers->Count(), 2);
  const int32_t fourth = TPDFPageTree::Of(doc).FindPage(6)->GetValue("Contents")->AsArray()->Item(1)
                             ->AsIndRef()->Number;
  EXPECT_NE(fourth, fresh->IndirectNumber);
  CheckTreeCounts(doc, doc.PagesRoot());
}

TEST(ClonePages, RangesOutsideTheDocumentFail) {
  struct Case {
    int32_t first, last, repeat, result, pages;
  };
  const Case cases[] = {{2, 1, 1, 0, 3}, {0, 1, 1, 0, 3}, {1, 4, 1, 0, 3}, {3, 3, 1, 1, 4},
                        {1, 3, 0, 1, 3}, {1, 3, -5, 1, 3}, {1, 1, INT32_MAX, 0, 3}};
  for (const Case& c : cases) {
    TKestrel0712 api;
    api.NewPages(2);
    EXPECT_EQ(api.ClonePages(c.first, c.last, c.repeat), c.result)
        << c.first << ".." << c.last << " x" << c.repeat;
    EXPECT_EQ(api.PageCount(), c.pages);
  }
}

TEST(ClonePages, CopiesKeepWhatTheyInheritedBelowTheRoot) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(NestedDocument()), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_EQ(api.ClonePages(1, 4, 1), 1);
  EXPECT_EQ(Tags(api), (Tagged{1, 2, 3, 4, 5, 6, 1, 2, 3, 4}));
  struct Case {
    int32_t page;
    double width;
    int32_t rotation;
  };
  for (const Case& c : {Case{1, 300, 0}, Case{7, 300, 90}, Case{9, 612, 0}, Case{10, 612, 0}}) {
    ASSERT_EQ(api.SelectPage(c.page), 1);
    EXPECT_DOUBLE_EQ(api.PageWidth(), c.width) << c.page;
    EXPECT_EQ(api.PageRotation(), c.rotation) << c.page;
  }
  TPDFDictionary* copy = TPDFPageTree::Of(doc).FindPage(7);
  EXPECT_EQ(copy->GetValue("Resources")->Serialize(), "<<\n/XObject <<\n/Inh 30 0 R\n>>\n>>\n");
  // Pages whose node was the root take nothing extra.
  EXPECT_EQ(TPDFPageTree::Of(doc).FindPage(9)->GetValue("MediaBox"), nullptr);
  CheckTreeCounts(doc, doc.PagesRoot());
}

TEST(ClonePages, CopiesGetLayersByTheSelectionsRules) {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R 6 0 R ] /Count 4 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents << /Not /AStream >> >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R /Contents [ 7 0 R 10 0 R ] >>")
      .Object(5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>")
      .Object(6, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>")
      .Object(7, "42")
      .Stream(8, "", "% single")
      .Object(9, "[ 8 0 R ]")
      .Stream(10, "", "% second")
      .XRefTable()
      .Trailer("/Size 11 /Root 1 0 R")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(pdf.Text()), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_EQ(api.ClonePages(1, 4, 1), 1);
  auto firstLayers = [&](int32_t number) {
    const TPDFArray* layers =
        TPDFPageTree::Of(doc).FindPage(number)->GetValue("Contents")->AsArray();
    std::string text;
    for (const TPDFObject* item : layers->Items()) {
      TPDFStream* s = item->AsIndRef()->Resolve()->AsStream();
      text += s ? "[" + s->RawData() + "]" : "?";
    }
    return text;
  };
  // Each copy is selected, which gives it layers by the selection's rules
  // (an element that is not a stream is replaced by an empty one, and a
  // last layer the library did not write gets an empty one after it), and
  // then gets its own new layer.
  EXPECT_EQ(firstLayers(5), "[][]");              // a dictionary
  EXPECT_EQ(firstLayers(6), "[][][]");            // first element not a stream
  EXPECT_EQ(firstLayers(7), "[% single][][]");    // one stream from the file
  EXPECT_EQ(firstLayers(8), "[% single][][]");    // an indirect array
  // The indirect array the source page uses is not changed.
  EXPECT_EQ(doc.ResolveIndirect(9, 0)->Serialize(), "[ 8 0 R ]");
}

TEST(MovePage, EveryPlaceInAFlatTree) {
  for (int32_t from = 1; from <= 4; ++from) {
    for (int32_t to = 0; to <= 5; ++to) {
      TKestrel0712 api;
      ASSERT_EQ(api.LoadFromString(FlatDocument(4)), 1);
      ASSERT_EQ(api.SelectPage(from), 1);
      Tagged expected{1, 2, 3, 4};
      const bool valid = to >= 1 && to <= 4 && to != from;
      if (valid) {
        expected.erase(expected.begin() + from - 1);
        expected.insert(expected.begin() + to - 1, from);
      }
      EXPECT_EQ(api.MovePage(to), valid ? 1 : 0) << from << " -> " << to;
      EXPECT_EQ(Tags(api), expected) << from << " -> " << to;
      EXPECT_EQ(FreshTags(api), expected) << from << " -> " << to;
      // The selection keeps its number and the moved page.
      EXPECT_EQ(api.SelectedPage(), from);
      EXPECT_EQ(TPDFPageTree::Of(*api.CurrentDocument).SelectedPageDictionary()->GetInteger("Tag", 0),
                from);
    }
  }
}

TEST(MovePage, AcrossNodesTheCountsAndParentFollow) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(NestedDocument()), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_EQ(api.SelectPage(1), 1);
  ASSERT_EQ(api.MovePage(4), 1);  // from A into C, before tag 5
  EXPECT_EQ(Tags(api), (Tagged{2, 3, 4, 1, 5, 6}));
  CheckTreeCounts(doc, doc.PagesRoot());
  TPDFDictionary* moved = TPDFPageTree::Of(doc).SelectedPageDictionary();
  EXPECT_EQ(moved->GetValue("Parent")->Serialize(), "5 0 R");
  EXPECT_EQ(TPDFPageTree::Of(doc).SelectedParent(), doc.ResolveIndirect(5, 0));
  // The selected page keeps number 1 but is the moved one: it goes last,
  // right after tag 6 in B.
  ASSERT_EQ(api.MovePage(6), 1);
  EXPECT_EQ(Tags(api), (Tagged{2, 3, 4, 5, 6, 1}));
  CheckTreeCounts(doc, doc.PagesRoot());
  EXPECT_EQ(moved->GetValue("Parent")->Serialize(), "4 0 R");
  // Hiding acts on the moved page too; then the page under number 1 is
  // selected.
  ASSERT_EQ(api.HidePage(), 1);
  EXPECT_EQ(Tags(api), (Tagged{2, 3, 4, 5, 6}));
  EXPECT_EQ(TPDFPageTree::Of(doc).SelectedPageDictionary()->GetInteger("Tag", 0), 2);
}

TEST(HidePage, TheNextPageOrTheLastIsSelected) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(FlatDocument(3)), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  TPDFDictionary* second = TPDFPageTree::Of(doc).FindPage(2);
  api.SelectPage(2);
  EXPECT_EQ(api.HidePage(), 1);
  EXPECT_EQ(Tags(api), (Tagged{1, 3}));
  EXPECT_EQ(api.SelectedPage(), 2);
  EXPECT_EQ(TPDFPageTree::Of(doc).SelectedPageDictionary()->GetInteger("Tag", 0), 3);
  EXPECT_EQ(second->GetInteger("Tag", 0), 2);  // its objects stay
  EXPECT_EQ(api.HidePage(), 1);                // the last one
  EXPECT_EQ(api.SelectedPage(), 1);
  EXPECT_EQ(api.HidePage(), 0);  // never the only page
  EXPECT_EQ(Tags(api), (Tagged{1}));
}

// Random inserts, deletes, moves, hides and copies on the nested tree, with
// nodes split at the library's sizes and at tiny ones (which splits nodes
// all the time).
class PageTreeEdits : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PageTreeEdits, RandomEditsAgreeWithAListAndWithFreshLookups) {
  std::mt19937 random(20240611);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(NestedDocument()), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  tree.Index().LargestNode = GetParam().first;
  tree.Index().GroupSize = GetParam().second;
  Tagged model{1, 2, 3, 4, 5, 6};
  int nextTag = 7;
  for (int step = 0; step < 250; ++step) {
    const int pages = static_cast<int>(model.size());
    const int op = pick(0, 4);
    if (op == 0 && pages < 60) {
      const int at = pick(1, pages + 1), count = pick(1, 3);
      ASSERT_EQ(api.InsertPages(at, count), pages + count);
      for (int k = 0; k < count; ++k) {
        tree.FindPage(at + k)->SetValueByName("Tag", doc.Pool().NewNumber(nextTag));
        model.insert(model.begin() + at - 1 + k, nextTag++);
      }
    } else if (op == 1 && pages > 1) {
      const int start = pick(1, pages), count = pick(1, 3);
      const int n = std::min({count, pages - start + 1, pages - 1});
      ASSERT_EQ(api.DeletePages(start, count), pages - n);
      model.erase(model.begin() + start - 1, model.begin() + start - 1 + n);
    } else if (op == 2 && pages > 1) {
      const int from = pick(1, pages);
      int to = pick(1, pages);
      if (to == from) to = from == 1 ? 2 : from - 1;
      ASSERT_EQ(api.SelectPage(from), 1);
      ASSERT_EQ(api.MovePage(to), 1);
      const int tag = model[from - 1];
      model.erase(model.begin() + from - 1);
      model.insert(model.begin() + to - 1, tag);
    } else if (op == 3 && pages > 1) {
      const int page = pick(1, pages);
      ASSERT_EQ(api.SelectPage(page), 1);
      ASSERT_EQ(api.HidePage(), 1);
      model.erase(model.begin() + page - 1);
    } else if (op == 4 && pages < 60) {
      const int first = pick(1, pages), last = pick(first, std::min(pages, first + 2));
      ASSERT_EQ(api.ClonePages(first, last, 1), 1);
      model.insert(model.end(), model.begin() + first - 1, model.begin() + last);
    }
    ASSERT_EQ(Tags(api), model) << "step " << step;
    if (step % 10 == 0) {
      ASSERT_EQ(FreshTags(api), model) << "step " << step;
      CheckTreeCounts(doc, doc.PagesRoot());
    }
  }
  // And the file it makes reads back the same.
  ASSERT_EQ(api.LoadFromString(api.SaveToString()), 1);
  EXPECT_EQ(Tags(api), model);
}
INSTANTIATE_TEST_SUITE_P(NodeSizes, PageTreeEdits,
                         ::testing::Values(std::pair{2048, 256}, std::pair{5, 2}, std::pair{8, 3}));

TEST(PageTreeEdits, LargeNodesAreSplitKeepingEveryPageNumber) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_EQ(api.NewPages(4999), 5000);
  // Adding pages split the root into nodes of 256 pages.
  const TPDFArray* kids = doc.PagesRoot()->GetValue("Kids")->AsArray();
  EXPECT_EQ(kids->Count(), 20);
  CheckTreeCounts(doc, doc.PagesRoot());
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  std::vector<TPDFDictionary*> pages;
  for (int32_t n = 1; n <= 5000; ++n) pages.push_back(tree.FindPage(n));
  tree.ClearPageCache();
  for (int32_t n = 1; n <= 5000; n += 7) ASSERT_EQ(tree.FindPage(n), pages[n - 1]) << n;
  // Pages still go where they are asked to.
  ASSERT_EQ(api.SelectPage(4000), 1);
  ASSERT_EQ(api.MovePage(3), 1);
  EXPECT_EQ(tree.FindPage(3), pages[3999]);
  EXPECT_EQ(tree.FindPage(4000), pages[3998]);
  ASSERT_EQ(api.DeletePages(1000, 2000), 3000);
  EXPECT_EQ(tree.FindPage(1000), pages[2998]);  // one place on, for the moved page
  CheckTreeCounts(doc, doc.PagesRoot());
}

}  // namespace
