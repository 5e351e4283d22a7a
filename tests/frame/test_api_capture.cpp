// Merging, copying and extracting pages through the API object: which
// documents may be merged, what the instance's document list looks like
// afterwards, and how page ranges are read from the host's arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
  EXPECT_EQ(api.CapturePage(1), 0);
  EXPECT_EQ(api.PageCount(), 5);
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
  ASSERT_TRUE(api.CurrentDocument->Source);
  EXPECT_GT(api.CurrentDocument->Source->Size(), 0u);
  ASSERT_EQ(api.SelectDocument(five), 1);
  EXPECT_EQ(Widths(), (std::vector<int>{101, 102, 103, 104, 105}));
  const int32_t documents = api.DocumentCount();
  for (const char* junk : {"", "none", "-0", ","}) {
    EXPECT_EQ(api.ExtractPageRanges(junk), 0) << junk;
    EXPECT_EQ(api.SelectedDocument(), five);
  }
  EXPECT_EQ(api.DocumentCount(), documents);
}

// A document of two pages whose second page is black inside `area`
// (x0 y0 x1 y1, points) and carries `extra` entries; the second page
// captured with `boxMode`, the first one selected. The capture's
// identifier.
int32_t CaptureBlackPage(TKestrel0712& api, const std::string& area, const std::string& extra,
                         int32_t boxMode) {
  EXPECT_EQ(api.NewPage(), 2);
  EXPECT_EQ(api.SetPageContent("0 g " + area + " re f"), 1);
  if (!extra.empty()) {
    TPDFDictionary* page = TPDFPageTree::Of(*api.CurrentDocument).FindPage(2);
    TPDFObject* entries = api.CurrentDocument->Pool().Parse("<< " + extra + " >>");
    for (const auto& e : entries->AsDictionary()->Entries())
      page->SetValueByName(e.Key->Value(), api.CurrentDocument->Pool().Parse(e.Value->Serialize()));
  }
  const int32_t id = api.CapturePageEx(2, boxMode);
  EXPECT_NE(id, 0);
  EXPECT_EQ(api.SelectPage(1), 1);
  return id;
}

// The gray value at point (x, y) of a 72 dpi rendering of a 792-point high
// page.
int At(const GrayImage& image, double x, double y) {
  return image.At(static_cast<int>(x), static_cast<int>(792 - y));
}

TEST_F(ApiPages, CapturedPagesRenderWhereTheyAreDrawn) {
  const fs::path dir = FreshFolder("api-capture-render");
  // The whole page black, drawn at a quarter of its size with its top-left
  // corner at (100, 700), and turned a quarter to the left with its
  // lower-left corner at (400, 100).
  const int32_t id = CaptureBlackPage(api, "0 0 612 792", "", 0);
  ASSERT_EQ(api.DrawCapturedPage(id, 100, 700, 153, 198), 1);
  ASSERT_EQ(api.DrawRotatedCapturedPage(id, 400, 100, 153, 198, 90), 1);
  ASSERT_EQ(api.SaveToFile((dir / "quarter.pdf").string()), 1);
  EXPECT_EQ(PdfCheck(dir / "quarter.pdf"), "");
  const GrayImage image = RenderGray(dir / "quarter.pdf", 1, 72);
  ASSERT_EQ(image.Width, 612);
  struct Probe {
    double x, y;
    bool black;
  };
  const Probe probes[] = {
      // Plain: x 100..253, y 502..700.
      {176, 601, true}, {102, 698, true}, {251, 504, true},
      {95, 601, false}, {258, 601, false}, {176, 705, false}, {176, 497, false},
      // Turned: x 202..400, y 100..253.
      {301, 176, true}, {204, 102, true}, {398, 251, true},
      {197, 176, false}, {405, 176, false}, {301, 95, false}, {301, 258, false},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(At(image, p.x, p.y) < 64, p.black) << p.x << " " << p.y << ": " << At(image, p.x, p.y);
}

TEST_F(ApiPages, ATurnedCaptureOfACropBoxStartsAtTheGivenPoint) {
  // Black inside the crop box [100 100 300 400] only; captured by its crop
  // box and drawn unturned and turned with the box's corner at (50, 50).
  const fs::path dir = FreshFolder("api-capture-crop");
  const int32_t id =
      CaptureBlackPage(api, "100 100 200 300", "/CropBox [ 100 100 300 400 ]", 1);
  ASSERT_EQ(api.DrawRotatedCapturedPage(id, 50, 50, 200, 300, 0), 1);
  ASSERT_EQ(api.DrawRotatedCapturedPage(id, 560, 450, 200, 300, 90), 1);
  ASSERT_EQ(api.SaveToFile((dir / "crop.pdf").string()), 1);
  const GrayImage image = RenderGray(dir / "crop.pdf", 1, 72);
  ASSERT_EQ(image.Width, 612);
  struct Probe {
    double x, y;
    bool black;
  };
  const Probe probes[] = {
      // Unturned: x 50..250, y 50..350.
      {52, 52, true}, {248, 348, true}, {150, 200, true},
      {45, 200, false}, {255, 200, false}, {150, 45, false}, {150, 355, false},
      // Turned: x 260..560, y 450..650.
      {558, 452, true}, {262, 648, true}, {410, 550, true},
      {255, 550, false}, {565, 550, false}, {410, 445, false}, {410, 655, false},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(At(image, p.x, p.y) < 64, p.black) << p.x << " " << p.y << ": " << At(image, p.x, p.y);
}

TEST_F(ApiPages, ARealPageCapturedRendersLikeTheSourceAtAQuarter) {
  const fs::path dir = FreshFolder("api-capture-corpus");
  const fs::path source = fs::path(KESTREL_SHARED_DIR) / "corpus/text/tracemonkey-paper.pdf";
  ASSERT_EQ(api.LoadFromFile(source.string()), 1);
  const int32_t last = api.NewPage();
  ASSERT_GT(last, 2);
  const int32_t id = api.CapturePage(1);
  ASSERT_NE(id, 0);
  ASSERT_EQ(api.PageCount(), last - 1);
  ASSERT_EQ(api.SelectPage(last - 1), 1);
  // A quarter of the page's size at the top left, and turned a quarter to
  // the left with its lower-left corner at (612, 396).
  ASSERT_EQ(api.DrawCapturedPage(id, 0, 792, 153, 198), 1);
  ASSERT_EQ(api.DrawRotatedCapturedPage(id, 612, 396, 153, 198, 90), 1);
  ASSERT_EQ(api.SaveToFile((dir / "drawn.pdf").string()), 1);
  EXPECT_EQ(PdfCheck(dir / "drawn.pdf"), "");
  const GrayImage drawn = RenderGray(dir / "drawn.pdf", last - 1, 72);
  const GrayImage small = RenderGray(source, 1, 18);
  ASSERT_EQ(drawn.Width, 612);
  ASSERT_EQ(small.Width, 153);
  ASSERT_EQ(small.Height, 198);
  // The page has text to compare: enough dark pixels.
  int dark = 0;
  for (char c : small.Pixels) dark += static_cast<unsigned char>(c) < 200;
  ASSERT_GT(dark, 1000);
  // The source at a quarter against each drawing, in blocks of 6 by 6
  // pixels (turned text is rasterized a little differently), and against
  // wrong places for scale: an empty area, and the turned drawing read
  // unturned or mirrored.
  auto blocks = [&](const std::function<int(int, int)>& drawnAt) {
    constexpr int kBlock = 6;
    double total = 0;
    int count = 0;
    for (int by = 0; by + kBlock <= small.Height; by += kBlock)
      for (int bx = 0; bx + kBlock <= small.Width; bx += kBlock) {
        double a = 0, b = 0;
        for (int j = 0; j < kBlock; ++j)
          for (int i = 0; i < kBlock; ++i) {
            a += small.At(bx + i, by + j);
            b += drawnAt(bx + i, by + j);
          }
        total += std::abs(a - b) / (kBlock * kBlock);
        ++count;
      }
    return total / count;
  };
  const double plain = blocks([&](int x, int y) { return drawn.At(x, y); });
  const double turned = blocks([&](int x, int y) { return drawn.At(414 + y, 395 - x); });
  const double empty = blocks([&](int x, int y) { return drawn.At(200 + x, 550 + y); });
  const double unturned = blocks([&](int x, int y) { return drawn.At(414 + x, 243 + y); });
  const double mirrored =
      blocks([&](int x, int y) { return drawn.At(414 + y, 395 - (small.Width - 1 - x)); });
  EXPECT_LT(plain, 1);
  EXPECT_LT(turned, 4);
  for (double wrong : {empty, unturned, mirrored}) EXPECT_GT(wrong, 2 * turned);
}

}  // namespace
