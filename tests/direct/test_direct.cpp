// Files worked on in place: pages found as qpdf orders them, changes
// appended as an update that leaves the old bytes alone, complete copies,
// page subsets against qpdf's own, and hostile files refused cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/API.h"
#include "support/Judges.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

const std::string kCorpus = std::string(KESTREL_SHARED_DIR) + "/corpus/";

// Binary mode keeps every byte as written, so the before-and-after comparisons in the update tests
// are exact.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// All tests here reuse a few output names, so each case overwrites the file the previous case
// wrote.
std::string Output(const std::string& name) {
  return kestrel::testing::OutputPath("direct", name).string();
}

// The object numbers of the pages in order, as qpdf lists them.
std::vector<int> QpdfPageObjects(const std::string& path) {
  // The qpdf exit status is ignored. If qpdf or python3 fails, the output is empty and the result
  // is an empty list, which is why callers assert that it is not empty before comparing.
  int status = 0;
  const std::string json = kestrel::testing::CommandOutput(
      "qpdf --json=2 --json-key=pages '" + path + "' | python3 -c \"import json,sys; "
      "print(' '.join(p['object'].split()[0] for p in json.load(sys.stdin)['pages']))\"",
      status);
  std::vector<int> numbers;
  std::istringstream in(json);
  // Each page object arrives as its first word (for "5 0 R" the python prints 5), and reading
  // stops at the first token that is not an integer.
  for (int n; in >> n;) numbers.push_back(n);
  return numbers;
}

// A page tree of two levels with inherited boxes, resources and rotation:
// root 2 [ node 3 [ 5 6 ], 4, node 7 [ 8 ] ], contents 9; 7 turns its page.
PdfText TreeFile(bool endWithLineEnd = true) {
  // Tree order gives pages 5, 6, 4, 8. Object 4 has its own 300x400 box, the others inherit
  // 600x800 from the root, and only 8 inherits /Rotate 90, from node 7.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 7 0 R ] /Count 4 /MediaBox [ 0 0 600 800 ] "
                 "/Resources << >> >>")
      .Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [ 5 0 R 6 0 R ] /Count 2 >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 400 ] /Contents 9 0 R >>")
      .Object(5, "<< /Type /Page /Parent 3 0 R /Contents 9 0 R >>")
      .Object(6, "<< /Type /Page /Parent 3 0 R /Contents 9 0 R >>")
      .Object(7, "<< /Type /Pages /Parent 2 0 R /Kids [ 8 0 R ] /Count 1 /Rotate 90 >>")
      .Object(8, "<< /Type /Page /Parent 7 0 R /Contents 9 0 R >>")
      .Stream(9, "", "0 0 m 100 100 l S")
      .Object(10, "<< /Title (Tree) >>")
      .XRefTable()
      .Trailer("/Size 11 /Root 1 0 R /Info 10 0 R");
  // The tail is written by hand rather than through StartXRef, so the file can end with or without
  // a line end after %%EOF. The update test appends to both forms.
  pdf.Raw("startxref\n" + std::to_string(pdf.LastXRef()) +
          (endWithLineEnd ? "\n%%EOF\n" : "\n%%EOF"));
  return pdf;
}

std::string WriteFixture(const PdfText& pdf, const std::string& name) {
  const std::string path = Output(name);
  std::ofstream(path, std::ios::binary) << pdf.Text();
  return path;
}

TEST(DirectPages, FoundInTreeOrderWithInheritedBoxesAndTurns) {
  const std::string path = WriteFixture(TreeFile(), "tree.pdf");
  TKestrel0712 api;
  const int32_t file = api.DAOpenFile(path, "");
  ASSERT_NE(file, 0);
  EXPECT_EQ(api.DAGetPageCount(file), 4);
  struct Case {
    int page, object;
    double width, height;
    int rotation;
  };
  // Traced from the tree: page 3 is object 4 with its own box, and page 4 is object 8 with the
  // root's box and node 7's turn.
  const Case cases[] = {{1, 5, 600, 800, 0}, {2, 6, 600, 800, 0}, {3, 4, 300, 400, 0},
                        {4, 8, 600, 800, 90}};
  // In order (the sibling shortcut), then backwards (walks from the root).
  for (const bool backwards : {false, true}) {
    for (int i = 0; i < 4; ++i) {
      // Going backwards asks for page 4 first, so no page is found right after its neighbour.
      const Case& c = cases[backwards ? 3 - i : i];
      const int32_t ref = api.DAFindPage(file, c.page);
      EXPECT_EQ(ref, c.object) << "page " << c.page;
      EXPECT_EQ(api.DAGetPageWidth(file, ref), c.width);
      EXPECT_EQ(api.DAGetPageHeight(file, ref), c.height);
      EXPECT_EQ(api.DAPageRotation(file, ref), c.rotation);
    }
  }
  // Page numbers start at 1; zero, negative and past-the-count numbers all give 0.
  for (const int page : {0, -1, 5}) EXPECT_EQ(api.DAFindPage(file, page), 0);
  // References that are not pages: a node, the catalog, nothing.
  for (const int ref : {2, 1, 99, 0}) EXPECT_EQ(api.DARotatePage(file, ref, 90, 0), 0);
  EXPECT_EQ(api.DAGetInformation(file, "Title"), "Tree");
  // A handle closes once. Closing it again returns 0, and a closed handle reports zero pages.
  EXPECT_EQ(api.DACloseFile(file), 1);
  EXPECT_EQ(api.DACloseFile(file), 0);
  EXPECT_EQ(api.DAGetPageCount(file), 0);
}

TEST(DirectPages, CorpusPagesFoundAsQpdfOrdersThem) {
  for (const char* name : {"structure/hybrid-xref.pdf", "structure/linearized-objstm-206pages.pdf",
                           "structure/incremental-xref-streams-acrobat.pdf",
                           "large/pgfmanual-1321pages.pdf"}) {
    SCOPED_TRACE(name);
    // The pages come from qpdf and not from the file, so the order checked is the one qpdf reads
    // from the same tree.
    const std::vector<int> expected = QpdfPageObjects(kCorpus + name);
    ASSERT_FALSE(expected.empty());
    TKestrel0712 api;
    const int32_t file = api.DAOpenFile(kCorpus + name, "");
    ASSERT_NE(file, 0);
    ASSERT_EQ(api.DAGetPageCount(file), static_cast<int>(expected.size()));
    std::vector<int> found;
    for (int page = 1; page <= static_cast<int>(expected.size()); ++page)
      found.push_back(api.DAFindPage(file, page));
    // After the forward pass, the pass that follows asks from the last page down in steps of 97.
    // For 206 pages that is 206, 109 and 12.
    EXPECT_EQ(found, expected);
    // Out of order the walk finds the same pages.
    for (int page = static_cast<int>(expected.size()); page >= 1; page -= 97)
      EXPECT_EQ(api.DAFindPage(file, page), expected[page - 1]);
    api.DACloseFile(file);
  }
}

// Both trailer endings are covered, since the update is appended directly after whatever the file
// ends with.
TEST(DirectUpdate, AppendedChangesLeaveTheOldBytesAndReadBack) {
  for (const bool lineEnd : {true, false}) {
    SCOPED_TRACE(lineEnd ? "ends with a line end" : "ends without one");
    const std::string path = WriteFixture(TreeFile(lineEnd), "update.pdf");
    const std::string before = ReadAll(path);
    TKestrel0712 api;
    const int32_t file = api.DAOpenFile(path, "");
    ASSERT_NE(file, 0);
    // A turn of 45 is refused with 0. The read-back below expects page 1 at 270, so only the
    // second call takes effect.
    EXPECT_EQ(api.DARotatePage(file, api.DAFindPage(file, 1), 45, 0), 0);
    EXPECT_EQ(api.DARotatePage(file, api.DAFindPage(file, 1), 270, 1), 1);
    // Page 4 is object 8; its width is read back as 200 while it keeps the 90 it inherits from
    // node 7.
    EXPECT_EQ(api.DASetPageSize(file, api.DAFindPage(file, 4), 200, 100), 1);
    // Appending also closes the handle, as the zero page count on the next line shows.
    ASSERT_EQ(api.DAAppendFile(file), 1);
    EXPECT_EQ(api.DAGetPageCount(file), 0);  // closed

    const std::string after = ReadAll(path);
    ASSERT_GT(after.size(), before.size());
    // The old file must be an exact prefix of the new one: the update only adds bytes after it.
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(kestrel::testing::QpdfFindings(path), "");
    // Read back in place and by loading the file.
    TKestrel0712 again;
    // The same file is read twice: through the in-place handle and through the full loader on the
    // same instance, and both must agree.
    const int32_t reopened = again.DAOpenFile(path, "");
    ASSERT_NE(reopened, 0);
    ASSERT_EQ(again.LoadFromFile(path), 1);
    ASSERT_EQ(again.PageCount(), 4);
    const struct {
      int page, rotation;
      double width;
    } expected[] = {{1, 270, 600}, {2, 0, 600}, {3, 0, 300}, {4, 90, 200}};
    // Page 1 carries the 270 set above, and page 4 the new 200 width together with its inherited
    // 90. Pages 2 and 3 are unchanged.
    for (const auto& e : expected) {
      const int32_t ref = again.DAFindPage(reopened, e.page);
      EXPECT_EQ(again.DAPageRotation(reopened, ref), e.rotation) << "page " << e.page;
      EXPECT_EQ(again.DAGetPageWidth(reopened, ref), e.width) << "page " << e.page;
      ASSERT_EQ(again.SelectPage(e.page), 1);
      EXPECT_DOUBLE_EQ(again.PageWidth(), e.width) << "page " << e.page;
    }
  }
}

// Page tree edits, each appended to a fresh copy of the tree and judged by
// qpdf: its order of pages, a check without warnings, and what a moved page
// inherited still in force.
TEST(DirectUpdate, PageTreeEditsGiveTheOrderQpdfReads) {
  // In the table below, page and target are object numbers, not page positions, so hiding 6
  // removes page 2.
  enum Edit { kHide, kMoveBefore, kMoveAfter, kNew };
  // Result 1 means done and 0 means refused; the order list is unchanged after a refusal. A new
  // page returns its object number: 11 is the first number past the trailer's /Size 11.
  const struct {
    const char* what;
    Edit edit;
    int page, target;
    int result;
    std::vector<int> order;
  } cases[] = {
      {"hide page 2", kHide, 6, 0, 1, {5, 4, 8}},
      {"last before first, across nodes", kMoveBefore, 8, 5, 1, {8, 5, 6, 4}},
      {"first after third", kMoveAfter, 5, 4, 1, {6, 4, 5, 8}},
      {"second before first, one parent", kMoveBefore, 6, 5, 1, {6, 5, 4, 8}},
      {"onto itself", kMoveBefore, 5, 5, 0, {5, 6, 4, 8}},
      {"onto a page not there", kMoveAfter, 5, 99, 0, {5, 6, 4, 8}},
      {"a new page", kNew, 0, 0, 11, {5, 6, 4, 8, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a freshly written tree, because edit.pdf was changed by the previous
    // case's append.
    const std::string path = WriteFixture(TreeFile(), "edit.pdf");
    TKestrel0712 api;
    const int32_t file = api.DAOpenFile(path, "");
    ASSERT_NE(file, 0);
    // Page 1 is object 5, whose content is stream 9; this confirms the fixture reads correctly
    // before any edit.
    EXPECT_EQ(api.DAGetPageContent(file, api.DAFindPage(file, 1)), "0 0 m 100 100 l S");
    int result = 0;
    switch (c.edit) {
      case kHide: result = api.DAHidePage(file, c.page); break;
      case kMoveBefore: result = api.DAMovePage(file, c.page, c.target, 0); break;
      case kMoveAfter: result = api.DAMovePage(file, c.page, c.target, 1); break;
      case kNew: result = api.DANewPage(file); break;
    }
    EXPECT_EQ(result, c.result);
    // The handle's page count reflects the edit before anything is written.
    EXPECT_EQ(api.DAGetPageCount(file), static_cast<int>(c.order.size()));
    ASSERT_EQ(api.DAAppendFile(file), 1);
    EXPECT_EQ(kestrel::testing::QpdfFindings(path), "");
    EXPECT_EQ(QpdfPageObjects(path), c.order);
    TKestrel0712 again;
    const int32_t reopened = again.DAOpenFile(path, "");
    for (int page = 1; page <= static_cast<int>(c.order.size()); ++page) {
      const int32_t ref = again.DAFindPage(reopened, page);
      EXPECT_EQ(ref, c.order[page - 1]);
      // Only object 8 is turned, even after moving across nodes, so a moved page keeps what it
      // inherited. Object 4 keeps its own 300 width, and the new page 11 is 612 wide rather than
      // the root's 600.
      EXPECT_EQ(again.DAPageRotation(reopened, ref), ref == 8 ? 90 : 0);
      EXPECT_EQ(again.DAGetPageWidth(reopened, ref), ref == 4 ? 300 : ref == 11 ? 612 : 600);
    }
  }
}

TEST(DirectUpdate, EncryptedFilesOpenWithTheirPasswordsAndKeepTheirEncryption) {
  const struct {
    const char* name;
    const char* password;
  } cases[] = {{"rc4-40-r2.pdf", "view"},
               {"rc4-128-r3.pdf", "master"},
               {"aes-128-v4-empty-pw.pdf", ""},
               {"aes-256-r6-acrobat.pdf", "view"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The corpus file is copied, so the update is appended to the copy. Owner write permission is
    // added in case the copy keeps a read-only mode from its source.
    const std::string path = Output("encrypted-update.pdf");
    std::filesystem::copy_file(kCorpus + "encrypted/" + c.name, path,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    TKestrel0712 api;
    // The wrong-password refusal is checked only for files whose password is not empty.
    if (*c.password) {
      EXPECT_EQ(api.DAOpenFile(path, "wrong"), 0);
    }
    const int32_t file = api.DAOpenFile(path, c.password);
    ASSERT_NE(file, 0);
    const std::string before = ReadAll(path);
    ASSERT_EQ(api.DARotatePage(file, api.DAFindPage(file, 2), 90, 0), 1);
    ASSERT_EQ(api.DAAppendFile(file), 1);
    const std::string after = ReadAll(path);
    EXPECT_EQ(after.substr(0, before.size()), before);
    int status = 0;
    // The password is passed to qpdf, so its check has to read the appended objects in the file's
    // own encryption.
    const std::string check = kestrel::testing::CommandOutput(
        "qpdf --check --password='" + std::string(c.password) + "' '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    EXPECT_NE(check.find("\nR = "), std::string::npos) << check;  // still encrypted
    TKestrel0712 again;
    const int32_t reopened = again.DAOpenFile(path, c.password);
    ASSERT_NE(reopened, 0);
    EXPECT_EQ(again.DAPageRotation(reopened, again.DAFindPage(reopened, 2)), 90);
  }
}

TEST(DirectCopy, CompleteCopiesOfCorpusFilesPassQpdfWithoutUpdateKeys) {
  for (const char* name : {"structure/hybrid-xref.pdf", "structure/incremental-3-revisions.pdf",
                           "structure/incremental-xref-streams-acrobat.pdf",
                           "structure/xref-stream-nondefault-widths.pdf"}) {
    SCOPED_TRACE(name);
    const std::string out = Output("copy.pdf");
    TKestrel0712 api;
    const int32_t file = api.DAOpenFile(kCorpus + name, "");
    ASSERT_NE(file, 0);
    const int pages = api.DAGetPageCount(file);
    EXPECT_EQ(api.DARotatePage(file, api.DAFindPage(file, 1), 90, 0), 1);
    // A second save from the same handle returns 0 and sets the direct-access error code.
    ASSERT_EQ(api.DASaveAsFile(file, out), 1);
    EXPECT_EQ(api.DASaveAsFile(file, out), 0);
    EXPECT_EQ(api.LastErrorCode(), errors::kDirectAccessId);
    EXPECT_EQ(kestrel::testing::QpdfFindings(out), "");
    const std::string text = ReadAll(out);
    // Only the last trailer is examined; having neither /XRefStm nor /Prev means the copy is a
    // single revision rather than a chain of updates.
    const std::string trailer = text.substr(text.rfind("trailer"));
    EXPECT_EQ(trailer.find("/XRefStm"), std::string::npos);
    EXPECT_EQ(trailer.find("/Prev"), std::string::npos);
    TKestrel0712 again;
    ASSERT_EQ(again.LoadFromFile(out), 1);
    EXPECT_EQ(again.PageCount(), pages);
    ASSERT_EQ(again.SelectPage(1), 1);
    // The 90 read back here comes from the rotation applied before the save.
    EXPECT_EQ(again.PageRotation(), 90);
  }
}

// Every corpus file that opens without a password opens in place and copies
// to a file qpdf reads with the same number of pages (the largest files left
// out for time). Damaged files whose table lies copy what the table gives;
// they are only required to copy.
TEST(DirectCopy, EveryCorpusFileOpensAndCopies) {
  int copied = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus)) {
    // Files over 8 MiB (8u << 20 = 8,388,608 bytes) are skipped.
    if (entry.path().extension() != ".pdf" || entry.file_size() > (8u << 20)) continue;
    const std::string name = entry.path().string();
    SCOPED_TRACE(name);
    TKestrel0712 api;
    const int32_t file = api.DAOpenFile(name, "");
    if (!file) {
      // Only files that need a password, or that qpdf cannot read either.
      int status = 0;
      kestrel::testing::CommandOutput("qpdf --check '" + name + "' >/dev/null 2>&1", status);
      // A file may fail to open only if qpdf also rejects it or it lies under the encrypted
      // folder.
      EXPECT_TRUE(status != 0 || name.find("/encrypted/") != std::string::npos);
      continue;
    }
    const int pages = api.DAGetPageCount(file);
    const std::string out = Output("corpus-copy.pdf");
    ASSERT_EQ(api.DASaveAsFile(file, out), 1);
    int status = 0;
    const std::string count =
        kestrel::testing::CommandOutput("qpdf --show-npages '" + out + "' 2>/dev/null", status);
    // Damaged files copy what their table gives, so their page count is not compared.
    if (name.find("/damaged/") == std::string::npos) {
      EXPECT_EQ(count, std::to_string(pages) + "\n");
    }
    ++copied;
  }
  // The lower bound makes sure the walk actually found and copied a substantial part of the
  // corpus.
  EXPECT_GT(copied, 60);
}

// The text of every page, as pdftotext reads it.
std::vector<std::string> PageTexts(const std::string& path) {
  int status = 0;
  const std::string text =
      kestrel::testing::CommandOutput("pdftotext -layout '" + path + "' -", status);
  std::vector<std::string> pages;
  std::string::size_type at = 0;
  // pdftotext ends each page with a form feed; text after the last one is dropped. A failed run
  // gives no pages.
  for (auto next = text.find('\f'); next != std::string::npos; next = text.find('\f', at)) {
    pages.push_back(text.substr(at, next - at));
    at = next + 1;
  }
  return pages;
}

TEST(DirectSubsets, PagesInTheOrderQpdfPutsThem) {
  const std::string input = kCorpus + "structure/hybrid-xref.pdf";  // "Potato N" on page N + 1
  struct Case {
    const char* ranges;  // ours
    const char* qpdf;    // the same pages as qpdf takes them
    int pages;
  };
  // Our ranges come out in document order, as qpdf's sorted list shows: "5,2-4" yields pages 2
  // through 5. Unreadable parts such as "x1" and the empty item are dropped, so "x1,,3" keeps
  // pages 1 and 3.
  const Case cases[] = {{"5,2-4", "2-5", 4}, {"30,7,20-22", "7,20-22,30", 5},
                        {"x1,,3", "1,3", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ranges);
    const std::string ours = Output("subset.pdf");
    const std::string theirs = Output("subset-qpdf.pdf");
    TKestrel0712 api;
    ASSERT_EQ(api.ExtractFilePages(input, ours, c.ranges), 1);
    EXPECT_EQ(api.LastErrorCode(), 0);
    EXPECT_EQ(kestrel::testing::QpdfFindings(ours), "");
    kestrel::testing::CheckedOutput("qpdf --empty --pages '" + input + "' " + c.qpdf + " -- '" +
                                    theirs + "'");
    // The subset must be smaller than the whole input file.
    EXPECT_LT(std::filesystem::file_size(ours), std::filesystem::file_size(input));
    const std::vector<std::string> got = PageTexts(ours);
    EXPECT_EQ(got.size(), static_cast<std::size_t>(c.pages));
    EXPECT_EQ(got, PageTexts(theirs));
  }
  TKestrel0712 api;
  // A missing input gives 0 and sets the input-file error code.
  EXPECT_EQ(api.ExtractFilePages(kCorpus + "missing.pdf", Output("none.pdf"), "1"), 0);
  EXPECT_EQ(api.LastErrorCode(), errors::kInputFile);
}

TEST(DirectHostile, DamagedFilesGiveZeroAndStayUntouched) {
  // Node 3 names node 2 and itself as kids and no page exists, although both claim a count of 5.
  PdfText loop;
  loop.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 5 >>")
      .Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [ 2 0 R 3 0 R ] /Count 5 >>")
      .XRefTable()
      .Trailer("/Size 4 /Root 1 0 R")
      .StartXRef();
  const std::string good = TreeFile().Text();
  const struct {
    const char* name;
    std::string text;
    bool opens;
  } cases[] = {{"loop", loop.Text(), true},
               {"truncated", good.substr(0, good.size() / 2), false},
               {"xref-past-end", good.substr(0, good.rfind("startxref")) + "startxref\n99999999\n%%EOF\n",
                false},
               {"not-pdf", "hello", false},
               {"empty", "", false}};
  // The loop file opens because its table is sound; the truncated, misplaced-table, non-PDF and
  // empty files do not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Output(std::string(c.name) + ".pdf");
    std::ofstream(path, std::ios::binary) << c.text;
    TKestrel0712 api;
    const int32_t file = api.DAOpenFile(path, "");
    EXPECT_EQ(file != 0, c.opens);
    if (file) {
      for (int page = 1; page <= 5; ++page) EXPECT_EQ(api.DAFindPage(file, page), 0);
      EXPECT_EQ(api.DACloseFile(file), 1);
    }
    // Extraction reports 1 for the loop file even though none of its five claimed pages is found.
    EXPECT_EQ(api.ExtractFilePages(path, Output("hostile-out.pdf"), "1-3"), c.opens ? 1 : 0);
    // Neither opening nor extracting may write to the input file.
    EXPECT_EQ(ReadAll(path), c.text);
  }
}

}  // namespace
