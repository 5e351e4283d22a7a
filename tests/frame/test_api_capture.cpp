// Merging, copying and extracting pages through the API object: which
// documents may be merged, what the instance's document list looks like
// afterwards, and how page ranges are read from the host's arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "frame/API.h"
#include "frame/OutsideTools.h"
#include "pages/PageTree.h"
#include "support/PdfText.h"

using namespace kestrel;
using namespace kestrel::testing;
namespace fs = std::filesystem;

namespace {

// Five pages told apart by their widths: 101 to 105 points.
std::string FivePages() {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R ] /Count 5 >>");
  for (int n = 3; n <= 7; ++n)
    pdf.Object(n, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 " + std::to_string(98 + n) +
                      " 200 ] >>");
  pdf.XRefTable().Trailer("/Size 8 /Root 1 0 R").StartXRef();
  return pdf.Text();
}

class ApiPages : public ::testing::Test {
 protected:
  // The widths of the selected document's pages, in page order.
  std::vector<int> Widths() {
    std::vector<int> widths;
    const int32_t count = api.PageCount();
    for (int32_t p = 1; p <= count; ++p) {
      EXPECT_EQ(api.SelectPage(p), 1);
      widths.push_back(static_cast<int>(api.PageWidth()));
    }
    return widths;
  }
  // Loads the five-page fixture; its identifier.
  int32_t LoadFive() {
    EXPECT_EQ(api.LoadFromString(FivePages()), 1);
    return api.SelectedDocument();
  }

  TKestrel0712 api;
};

TEST_F(ApiPages, MergeDocumentTakesOnlyAnotherDocumentOfThisInstance) {
  const int32_t mine = api.SelectedDocument();
  TKestrel0712 other;
  const int32_t released = api.NewDocument();
  ASSERT_EQ(api.RemoveDocument(released), 1);
  ASSERT_EQ(api.SelectDocument(mine), 1);
  for (int32_t id : {mine, 0, -7, released, other.SelectedDocument()}) {
    api.ErrorCode = 55;
    EXPECT_EQ(api.MergeDocument(id), 0) << id;
    EXPECT_EQ(api.LastErrorCode(), 0) << id;
  }
  EXPECT_EQ(api.DocumentCount(), 1);
  EXPECT_EQ(api.PageCount(), 1);
  EXPECT_EQ(other.DocumentCount(), 1);
}

TEST_F(ApiPages, MergeDocumentAppendsAndReleasesTheSource) {
  const int32_t mine = api.SelectedDocument();
  const int32_t five = LoadFive();
  ASSERT_EQ(api.SelectDocument(mine), 1);
  ASSERT_EQ(api.SetInformation(6, "Someone else"), 1);
  ASSERT_EQ(api.MergeDocument(five), 1);
  EXPECT_EQ(api.DocumentCount(), 1);
  EXPECT_EQ(api.SelectedDocument(), mine);
  EXPECT_EQ(api.SelectDocument(five), 0);
  EXPECT_EQ(Widths(), (std::vector<int>{612, 101, 102, 103, 104, 105}));
  EXPECT_EQ(api.GetInformation(6), kDefaultProducer);
  const fs::path dir = FreshFolder("api-merge");
  ASSERT_EQ(api.SaveToFile((dir / "merged.pdf").string()), 1);
  EXPECT_EQ(PdfCheck(dir / "merged.pdf"), "");
}

TEST_F(ApiPages, EncryptedDocumentsTakePartOnceOpened) {
  const fs::path dir = FreshFolder("api-merge-encrypted");
  // A file the empty password opens is read decrypted.
  const std::string open =
      std::string(KESTREL_SHARED_DIR) + "/corpus/encrypted/rc4-128-v4-cryptfilter-empty-pw.pdf";
  const int32_t mine = api.SelectedDocument();
  ASSERT_EQ(api.LoadFromFile(open), 1);
  const int32_t opened = api.SelectedDocument();
  const int32_t pages = api.PageCount();
  ASSERT_EQ(api.SelectDocument(mine), 1);
  ASSERT_EQ(api.MergeDocument(opened), 1);
  EXPECT_EQ(api.PageCount(), 1 + pages);
  ASSERT_EQ(api.SaveToFile((dir / "merged.pdf").string()), 1);
  EXPECT_EQ(PdfCheck(dir / "merged.pdf"), "");
  const ToolResult ours = RunTool("pdftotext -q -f 2 " + Quoted(dir / "merged.pdf") + " -");
  const ToolResult theirs = RunTool("pdftotext -q " + Quoted(open) + " -");
  EXPECT_FALSE(theirs.Output.empty());
  EXPECT_EQ(ours.Output, theirs.Output);

  // One that needs a password is left alone until it is given.
  ASSERT_EQ(api.LoadFromString(FivePages()), 1);
  ASSERT_EQ(api.Encrypt("owner", "user", 2, api.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 1);
  ASSERT_EQ(api.SaveToFile((dir / "locked.pdf").string()), 1);
  ASSERT_EQ(api.LoadFromFile((dir / "locked.pdf").string()), 1);
  const int32_t locked = api.SelectedDocument();
  ASSERT_EQ(api.SelectDocument(mine), 1);
  const int32_t before = api.PageCount();
  EXPECT_EQ(api.MergeDocument(locked), 0);
  EXPECT_EQ(api.CopyPageRanges(locked, "1"), 0);
  EXPECT_EQ(api.PageCount(), before);
  ASSERT_EQ(api.SelectDocument(locked), 1);
  EXPECT_EQ(api.ExtractPageRanges("1"), 0);
  ASSERT_NE(api.SetPassword("user"), 0);
  EXPECT_EQ(api.ExtractPageRanges("2"), 1);
  EXPECT_EQ(Widths(), std::vector<int>{102});
  ASSERT_EQ(api.SelectDocument(mine), 1);
  EXPECT_EQ(api.CopyPageRanges(locked, "5"), 1);
  EXPECT_EQ(api.PageCount(), before + 1);
}

TEST_F(ApiPages, CopyPageRangesAppendsTheListedPages) {
  const int32_t mine = api.SelectedDocument();
  const int32_t five = LoadFive();
  ASSERT_EQ(api.SelectDocument(mine), 1);
  struct Case {
    const char* ranges;
    std::vector<int> appended;
  };
  const Case cases[] = {
      {"2,4-6,x", {102, 104, 105, 612}},
      {"3,1", {103, 101}},
      {"5-3", {105}},
      {"1,99999999999", {101, 612}},
  };
  std::vector<int> expected = Widths();
  for (const Case& c : cases) {
    ASSERT_EQ(api.CopyPageRanges(five, c.ranges), 1) << c.ranges;
    expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(Widths(), expected) << c.ranges;
  }
  for (const char* junk : {"", "x", ",-,", "0"}) EXPECT_EQ(api.CopyPageRanges(five, junk), 0);
  EXPECT_EQ(api.CopyPageRanges(mine, "1"), 0);
  EXPECT_EQ(api.CopyPageRanges(123456, "1"), 0);
  EXPECT_EQ(Widths(), expected);
  // The source is only read.
  ASSERT_EQ(api.SelectDocument(five), 1);
  EXPECT_EQ(Widths(), (std::vector<int>{101, 102, 103, 104, 105}));
}

TEST_F(ApiPages, ExtractPagesClampsItsRange) {
  struct Case {
    int32_t start, count;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {2, 2, {102, 103}}, {4, 10, {104, 105}}, {9, 1, {105}},      {0, 2, {101, 102}},
      {3, 0, {103}},      {3, -5, {103}},      {1, INT32_MAX, {101, 102, 103, 104, 105}},
  };
  const int32_t five = LoadFive();
  for (const Case& c : cases) {
    ASSERT_EQ(api.SelectDocument(five), 1);
    const int32_t documents = api.DocumentCount();
    ASSERT_EQ(api.ExtractPages(c.start, c.count), 1) << c.start << " " << c.count;
    EXPECT_EQ(api.DocumentCount(), documents + 1);
    EXPECT_NE(api.SelectedDocument(), five);
    EXPECT_EQ(Widths(), c.widths) << c.start << " " << c.count;
  }
}

TEST_F(ApiPages, ExtractPageRangesLoadsTheCopyAsAnotherDocument) {
  const int32_t five = LoadFive();
  ASSERT_EQ(api.ExtractPageRanges("4,2,2"), 1);
  const int32_t extract = api.SelectedDocument();
  EXPECT_NE(extract, five);
  EXPECT_EQ(Widths(), (std::vector<int>{104, 102, 102}));
  EXPECT_EQ(api.GetInformation(5), kDefaultProducer);
  // The copy came back through a saved file: its objects are loaded ones.
  EXPECT_FALSE(api.CurrentDocument->SourceText.empty());
  ASSERT_EQ(api.SelectDocument(five), 1);
  EXPECT_EQ(Widths(), (std::vector<int>{101, 102, 103, 104, 105}));
  const int32_t documents = api.DocumentCount();
  for (const char* junk : {"", "none", "-0", ","}) {
    EXPECT_EQ(api.ExtractPageRanges(junk), 0) << junk;
    EXPECT_EQ(api.SelectedDocument(), five);
  }
  EXPECT_EQ(api.DocumentCount(), documents);
}

}  // namespace
