// Page trees of loaded files that lie: loops, nodes that are their own
// parent, counts that are negative, huge or wrong, kids that are not
// dictionaries, media boxes that are not four numbers, contents that are
// not streams. Every page call gives its defined result or a clean 0, and
// the document still saves and loads.
#include <gtest/gtest.h>

#include <functional>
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

// Catalog 1, root 2 with `root` entries, then the given objects.
std::string Fixture(const std::string& root,
                    const std::vector<std::pair<int, std::string>>& objects) {
  // Builds the fixture text: header, catalog 1, root 2 holding the given `root` entries, then each
  // object, an xref table and a trailer. Objects can come in any order, since only the highest
  // number feeds the trailer.
  PdfText pdf;
  pdf.Header().Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages " + root + " >>");
  // Starting at 2 keeps /Size covering the catalog and root even when `objects` is empty.
  int highest = 2;
  for (const auto& [number, body] : objects) {
    pdf.Object(number, body);
    highest = std::max(highest, number);
  }
  // /Size is one past the highest object: with objects 3 to 6 the trailer reads "/Size 7".
  pdf.XRefTable().Trailer("/Size " + std::to_string(highest + 1) + " /Root 1 0 R").StartXRef();
  return pdf.Text();
}

// `extra` lands just before the closing brackets, so Page(1, "3 0 R") gives "<< /Type /Page
// /Parent 3 0 R /Tag 1  >>".
std::string Page(int tag, const std::string& parent, const std::string& extra = "") {
  return "<< /Type /Page /Parent " + parent + " /Tag " + std::to_string(tag) + " " + extra + " >>";
}

// Every page call once, on whatever the tree gives; results must stay in
// their ranges. Returns the page count at the end.
int32_t ExerciseEveryCall(TKestrel0712& api) {
  // The count is read once. The loop is capped at 20 so that it does a bounded amount of work
  // whatever count the tree reports.
  const int32_t pages = api.PageCount();
  for (int32_t n = 1; n <= std::min(pages, 20); ++n) {
    // A number the tree cannot find may select nothing (0). The calls below still run on whatever
    // is selected, and only their ranges are checked.
    const int32_t selected = api.SelectPage(n);
    EXPECT_TRUE(selected == 0 || selected == 1);
    EXPECT_GE(api.PageWidth(), 0);
    for (int32_t box = 1; box <= 5; ++box) {
      const int32_t has = api.HasPageBox(box);
      EXPECT_TRUE(has >= 0 && has <= 2);
      // Box kinds 1 to 5 and indexes 0 to 5; the values are ignored, and each call only has to
      // return.
      for (int32_t d = 0; d <= 5; ++d) api.GetPageBox(box, d);
    }
    api.PageRotation();
    api.GetPageLabel(n);
    api.GetPageJavaScript("O");
  }
  // RotatePage must give 1 exactly when a page ended up selected and 0 otherwise.
  api.SelectPage(1);
  EXPECT_EQ(api.RotatePage(90), api.SelectedPage() > 0 ? 1 : 0);
  api.SetCropBox(1, 2, 3, 4);
  api.SetPageSize("A5");
  api.PageJavaScriptAction("O", "x();");
  api.SetPageTransparencyGroup(1, 1, 1);
  api.AddPageLabels(1, 2, 1, "p");
  // Clone, move and hide may fail on a broken tree, but never give more than 1.
  EXPECT_TRUE(api.ClonePages(1, 1, 1) <= 1);
  api.SelectPage(1);
  EXPECT_TRUE(api.MovePage(2) <= 1);
  EXPECT_TRUE(api.HidePage() <= 1);
  // DeletePages gives the page count left, or 0 when nothing changed (see the cases below), so it
  // is never negative.
  const int32_t left = api.DeletePages(1, 1);
  EXPECT_GE(left, 0);
  api.InsertPages(1, 1);
  // The deletions are finished before the count is read. The caller saves, reloads and expects
  // this same count.
  FinishDeletedPages(*api.CurrentDocument);
  return api.PageCount();
}

// One broken tree: its name for the trace, the file text, and checks run on the freshly loaded
// file.
struct Case {
  const char* name;
  std::string text;
  std::function<void(TKestrel0712&)> check;
};

TEST(BadPageTrees, EveryCallEndsCleanly) {
  const Case cases[] = {
      {"a node that lists itself",
       Fixture("/Kids [ 3 0 R ] /Count 3",
               {{3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 3 0 R 5 0 R ] /Count 3 >>"},
                {4, Page(1, "3 0 R")},
                {5, Page(2, "3 0 R")}}),
       [](TKestrel0712& api) {
         // Every number leads down the loop to the first page.
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 1, 1}));
         // Deleting page 2 from the three-page loop leaves 2.
         EXPECT_EQ(api.DeletePages(2, 1), 2);
       }},
      {"a node that lists the root",
       Fixture("/Kids [ 3 0 R 6 0 R ] /Count 4",
               {{3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 2 0 R ] /Count 3 >>"},
                {4, Page(1, "3 0 R")},
                {6, Page(2, "2 0 R")}}),
       [](TKestrel0712& api) {
         // The first three numbers all lead to tag 1 through the loop back to the root; number 4
         // reaches the root's second kid, tag 2.
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 1, 1, 2}));
         ASSERT_EQ(api.SelectPage(4), 1);
         EXPECT_EQ(api.MovePage(1), 1);
       }},
      {"a node that is its own parent",
       Fixture("/Kids [ 3 0 R ] /Count 2",
               {{3, "<< /Type /Pages /Parent 3 0 R /Kids [ 4 0 R 5 0 R ] /Count 2 "
                    "/MediaBox [ 0 0 300 300 ] >>"},
                {4, Page(1, "3 0 R")},
                {5, Page(2, "3 0 R")}}),
       [](TKestrel0712& api) {
         // The width comes from node 3's media box, even though the node names itself as its
         // parent.
         EXPECT_DOUBLE_EQ(api.PageWidth(), 300);
         // Counts change along the path that found the page, once per node.
         EXPECT_EQ(api.InsertPages(2, 1), 3);
         TPDFDictionary* node = api.CurrentDocument->ResolveIndirect(3, 0)->AsDictionary();
         // Node 3 and the root each go from 2 to 3, once each.
         EXPECT_EQ(node->GetInteger("Count", 0), 3);
         EXPECT_EQ(api.CurrentDocument->PagesRoot()->GetInteger("Count", 0), 3);
         // Deleting page 1 leaves 2 pages, and node 3's count drops back to 2.
         EXPECT_EQ(api.DeletePages(1, 1), 2);
         EXPECT_EQ(node->GetInteger("Count", 0), 2);
         // A copy keeps the size it took from the node.
         EXPECT_EQ(api.ClonePages(2, 2, 1), 1);
         EXPECT_DOUBLE_EQ(api.PageWidth(), 300);
         // Index 2 of the media box is its width.
         EXPECT_EQ(api.GetPageBox(1, 2), 300);
         EXPECT_EQ(api.HasPageBox(1), 1);
       }},
      {"a negative count",
       Fixture("/Kids [ 3 0 R 4 0 R ] /Count -3", {{3, Page(1, "2 0 R")}, {4, Page(2, "2 0 R")}}),
       [](TKestrel0712& api) {
         // With a negative count the tree has no pages, so every call that needs one gives 0.
         EXPECT_EQ(api.PageCount(), 0);
         EXPECT_EQ(api.SelectPage(1), 0);
         EXPECT_EQ(api.DeletePages(1, 1), 0);
         EXPECT_EQ(api.ClonePages(1, 1, 1), 0);
         EXPECT_EQ(api.MovePage(1), 0);
         EXPECT_EQ(api.HidePage(), 0);
         EXPECT_EQ(api.RotatePage(90), 0);
         EXPECT_EQ(api.SetPageDimensions(100, 100), 0);
         EXPECT_EQ(api.GetPageBox(1, 2), 0);
       }},
      {"a huge count on a node",
       Fixture("/Kids [ 3 0 R 6 0 R ] /Count 3",
               {{3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 5 0 R ] /Count 2147483647 >>"},
                {4, Page(1, "3 0 R")},
                {5, Page(2, "3 0 R")},
                {6, Page(3, "2 0 R")}}),
       [](TKestrel0712& api) {
         // Node 3's huge count swallows every number past its two pages, so the root's third kid
         // (tag 3) is never reached: -1.
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 2, -1}));
         EXPECT_EQ(api.DeletePages(2, 2), 0);  // page 3 cannot be found: nothing changes
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 2, -1}));
         // Deleting page 1 gives 2; the unreachable third stays unreachable.
         EXPECT_EQ(api.DeletePages(1, 1), 2);
         EXPECT_EQ(Tags(api), (std::vector<int>{2, -1}));
         ASSERT_EQ(api.SelectPage(1), 1);
         EXPECT_EQ(api.MovePage(2), 0);  // the place behind it is not found
         // Cloning page 1 still works, even with the count pointing at a missing page.
         EXPECT_EQ(api.ClonePages(1, 1, 3), 1);
       }},
      {"counts that are too small",
       Fixture("/Kids [ 3 0 R 6 0 R ] /Count 2",
               {{3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 5 0 R ] /Count 1 >>"},
                {4, Page(1, "3 0 R")},
                {5, Page(2, "3 0 R")},
                {6, Page(3, "2 0 R")}}),
       [](TKestrel0712& api) {
         // Node 3 counts only its first kid, so number 2 goes to the root's next kid (tag 3). The
         // page with tag 2 is never found.
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 3}));
         EXPECT_EQ(api.ClonePages(1, 2, 1), 1);
         // Copies of the two found pages, tags 1 and 3, are added at the end.
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 3, 1, 3}));
         ASSERT_EQ(api.SelectPage(1), 1);
         // Page 1 moves behind page 2.
         EXPECT_EQ(api.MovePage(2), 1);
         EXPECT_EQ(Tags(api), (std::vector<int>{3, 1, 1, 3}));
       }},
      {"a root count a little beyond the pages",
       Fixture("/Kids [ 3 0 R 4 0 R ] /Count 3", {{3, Page(1, "2 0 R")}, {4, Page(2, "2 0 R")}}),
       [](TKestrel0712& api) {
         // The range reaches page 3, which cannot be found, so nothing is deleted and the result
         // is 0.
         EXPECT_EQ(api.DeletePages(1, 3), 0);
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 2, -1}));
         ASSERT_EQ(api.SelectPage(1), 1);
         EXPECT_EQ(api.MovePage(3), 0);
         // The result is the count left, 2, which still includes the unfound third number.
         EXPECT_EQ(api.DeletePages(2, 1), 2);
         EXPECT_EQ(Tags(api), (std::vector<int>{1, -1}));
         EXPECT_EQ(api.DeletePages(1, 1), 0);  // no other page can be found: the last stays
         EXPECT_EQ(Tags(api), (std::vector<int>{1, -1}));
       }},
      {"a root count beyond what the file can hold",
       Fixture("/Kids [ 3 0 R 4 0 R ] /Count 50", {{3, Page(1, "2 0 R")}, {4, Page(2, "2 0 R")}}),
       [](TKestrel0712& api) {
         // The pages are counted; changing the tree writes that count.
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 2}));
         // The result is 1, and the root's count is written as 1 rather than 49.
         EXPECT_EQ(api.DeletePages(1, 5), 1);
         EXPECT_EQ(Tags(api), (std::vector<int>{2}));
         EXPECT_EQ(api.CurrentDocument->PagesRoot()->GetInteger("Count", 0), 1);
         // Two new pages after the one left give 3.
         EXPECT_EQ(api.NewPages(2), 3);
       }},
      {"kids that are not page dictionaries",
       Fixture("/Kids [ 5 0 R (text) 3 0 R 99 0 R << /Type /Page >> 6 0 R 4 0 R ] /Count 2",
               {{3, Page(1, "2 0 R")},
                {4, Page(2, "2 0 R")},
                {5, "42"},
                {6, "<< /Type /Annot >>"}}),
       [](TKestrel0712& api) {
         // Kids that are not page dictionaries are skipped, so only objects 3 and 4 count as
         // pages.
         EXPECT_EQ(Tags(api), (std::vector<int>{1, 2}));
         ASSERT_EQ(api.SelectPage(2), 1);
         EXPECT_EQ(api.MovePage(1), 1);
         EXPECT_EQ(Tags(api), (std::vector<int>{2, 1}));
         // The moved page's reference goes right before the one it passed. The non-page entries
         // keep their places.
         EXPECT_EQ(api.CurrentDocument->PagesRoot()->GetValue("Kids")->Serialize(),
                   "[ 5 0 R (text) 4 0 R 3 0 R 99 0 R <<\n/Type /Page\n>>\n6 0 R ]");
         // Deleting page 2 leaves 1; hiding then gives 0 here.
         EXPECT_EQ(api.DeletePages(2, 1), 1);
         EXPECT_EQ(api.HidePage(), 0);
       }},
      {"media boxes that are not four numbers",
       Fixture("/Kids [ 3 0 R 4 0 R 5 0 R 6 0 R ] /Count 4",
               {{3, Page(1, "2 0 R", "/MediaBox [ 0 0 100 ]")},
                {4, Page(2, "2 0 R", "/MediaBox [ /a /b /c /d ]")},
                {5, Page(3, "2 0 R", "/MediaBox (A4)")},
                {6, Page(4, "2 0 R", "/MediaBox [ 0 0 100 200 300 ]")}}),
       [](TKestrel0712& api) {
         // [0 0 100] reads as width 100 and height 0, names read as 0, and five numbers read as
         // their first four. The string box is replaced by the 612 x 792 default.
         const double widths[] = {100, 0, 612, 100};
         const double heights[] = {0, 0, 792, 200};
         // Only the third page's box (the default written for it) reads.
         const double defaultBox[] = {0, 792, 612, 792, 612, 0};
         for (int32_t n = 1; n <= 4; ++n) {
           ASSERT_EQ(api.SelectPage(n), 1);
           EXPECT_DOUBLE_EQ(api.PageWidth(), widths[n - 1]) << n;
           EXPECT_DOUBLE_EQ(api.PageHeight(), heights[n - 1]) << n;
           for (int32_t d = 0; d <= 5; ++d)
             EXPECT_EQ(api.GetPageBox(1, d), n == 3 ? defaultBox[d] : 0) << n << "/" << d;
           // Setting dimensions succeeds on every page; index 3, the height, then reads 60.
           EXPECT_EQ(api.SetPageDimensions(50, 60), 1);
           EXPECT_EQ(api.GetPageBox(1, 3), 60);
         }
       }},
      {"contents that are not streams",
       Fixture("/Kids [ 3 0 R 4 0 R 5 0 R 6 0 R ] /Count 4",
               {{3, Page(1, "2 0 R", "/Contents << /Length 0 >>")},
                {4, Page(2, "2 0 R", "/Contents [ 7 0 R null (text) 8 0 R ]")},
                {5, Page(3, "2 0 R", "/Contents 7 0 R")},
                {6, Page(4, "2 0 R", "/Contents 8 0 R")},
                {7, "42"},
                {8, "<< /Length 5 >>\nstream\n% one\nendstream"}}),
       [](TKestrel0712& api) {
         // Cloning all four pages once gives 8.
         EXPECT_EQ(api.ClonePages(1, 4, 1), 1);
         // Deleting pages 1 to 3 of the 8 leaves 5.
         EXPECT_EQ(api.DeletePages(1, 3), 5);
         FinishDeletedPages(*api.CurrentDocument);
         // Page 4 still shows the stream the deleted page 2 had too.
         EXPECT_EQ(StreamData(*api.CurrentDocument, 8), "% one");
         // The non-stream object 7 keeps its value after the deletions.
         EXPECT_EQ(api.CurrentDocument->ResolveIndirect(7, 0)->Serialize(), "42");
       }},
  };
  // Each case loads twice. The checks' edits are then thrown away before ExerciseEveryCall runs on
  // a fresh copy, and the result must survive a save and reload with its page count unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKestrel0712 api;
    ASSERT_EQ(api.LoadFromString(c.text), 1);
    c.check(api);
    ASSERT_EQ(api.LoadFromString(c.text), 1);
    const int32_t pages = ExerciseEveryCall(api);
    ASSERT_EQ(api.LoadFromString(api.SaveToString()), 1);
    EXPECT_EQ(api.PageCount(), pages);
  }
}

}  // namespace
