// Outside readers judge what the page calls write: documents built by
// inserting, copying, deleting, moving, hiding, rotating, resizing and
// labelling pages pass qpdf, poppler, MuPDF and Ghostscript, and those
// readers see the pages, sizes, rotations and labels the library reports;
// pages left after deleting others from real files render exactly as
// before. (Linux only: these start the readers.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageActions.h"
#include "pages/PageLabels.h"
#include "pages/PageTestDocs.h"
#include "pages/PageTree.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

// The output of a shell command; `ok` tells whether it exited with 0.
std::string RunCommand(const std::string& command, bool* ok = nullptr) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "could not run " + command;
  char buf[4096];
  while (fgets(buf, sizeof buf, pipe)) output += buf;
  const int status = pclose(pipe);
  if (ok) *ok = status == 0;
  return output;
}

fs::path TempFile(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / "kestrel-pages";
  fs::create_directories(dir);
  return dir / name;
}

std::string PdfCheck(const fs::path& file) {
  bool ok = false;
  const std::string out = RunCommand(std::string(KESTREL_SHARED_DIR) + "/tools/pdfcheck " + file.string(), &ok);
  return ok ? "" : out;
}

// The readers that fail on `file` ("qpdf", "gs", ...).
std::set<std::string> FailingReaders(const fs::path& file) {
  std::istringstream lines(RunCommand(std::string(KESTREL_SHARED_DIR) + "/tools/pdfcheck " + file.string()));
  std::set<std::string> failing;
  std::string verdict, reader, rest;
  while (lines >> verdict >> reader && std::getline(lines, rest))
    if (verdict == "FAIL") failing.insert(reader);
  return failing;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SeenPage {
  double width = -1, height = -1;
  int rotation = -1;
};

// Media box sizes and rotations as poppler reads them.
std::map<int, SeenPage> PopplerPages(const fs::path& file, int pages) {
  std::map<int, SeenPage> seen;
  const std::string out = RunCommand("pdfinfo -f 1 -l " + std::to_string(pages) + " -box " + file.string());
  const std::regex box(R"re(Page\s+(\d+) MediaBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+))re");
  const std::regex rot(R"re(Page\s+(\d+) rot:\s+(-?\d+))re");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), box); it != std::sregex_iterator(); ++it) {
    SeenPage& page = seen[std::stoi((*it)[1])];
    page.width = std::stod((*it)[4]) - std::stod((*it)[2]);
    page.height = std::stod((*it)[5]) - std::stod((*it)[3]);
  }
  for (auto it = std::sregex_iterator(out.begin(), out.end(), rot); it != std::sregex_iterator(); ++it)
    seen[std::stoi((*it)[1])].rotation = std::stoi((*it)[2]);
  return seen;
}

// The same as MuPDF reads them.
std::map<int, SeenPage> MuPdfPages(const fs::path& file) {
  std::map<int, SeenPage> seen;
  const std::string out = RunCommand("mutool pages " + file.string());
  const std::regex page(R"re(<page pagenum="(\d+)">([\s\S]*?)</page>)re");
  const std::regex box(R"re(<MediaBox l="(\S+)" b="(\S+)" r="(\S+)" t="(\S+)")re");
  const std::regex rot(R"re(<Rotate v="(-?\d+)")re");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), page); it != std::sregex_iterator(); ++it) {
    SeenPage& entry = seen[std::stoi((*it)[1])];
    const std::string body = (*it)[2];
    std::smatch m;
    if (std::regex_search(body, m, box)) {
      entry.width = std::stod(m[3]) - std::stod(m[1]);
      entry.height = std::stod(m[4]) - std::stod(m[2]);
    }
    entry.rotation = std::regex_search(body, m, rot) ? std::stoi(m[1]) : 0;
  }
  return seen;
}

// Each page's label range as qpdf works it out: style letter, the number
// of this page, prefix ("-" for none).
std::map<int, std::string> QpdfLabels(const fs::path& file) {
  const std::string script =
      "import json,subprocess,sys\n"
      "j=json.loads(subprocess.run(['qpdf','--json','--json-key=pages',sys.argv[1]],"
      "capture_output=True).stdout)\n"
      "for p in j['pages']:\n"
      "  l=p.get('label') or {}\n"
      "  print(p['pageposfrom1'], l.get('/S','/-')[1:], l.get('/St',1), l.get('/P','u:-')[2:])\n";
  std::istringstream lines(RunCommand("python3 -c \"" + script + "\" " + file.string()));
  std::map<int, std::string> labels;
  int page;
  std::string style, number, prefix;
  while (lines >> page >> style >> number >> prefix) {
    const int64_t value = std::stoll(number);
    std::string label = prefix == "-" ? "" : prefix;
    if (style == "D") label += std::to_string(value);
    if (style == "R" || style == "r") label += RomanNumeral(value, style == "R");
    if (style == "A" || style == "a") label += LetterNumeral(value, style == "A");
    labels[page] = label;
  }
  return labels;
}

TEST(OutsideReaders, BuiltDocumentsShowThePagesTheLibraryReports) {
  TKestrel0712 api;
  ASSERT_EQ(api.NewPages(5), 6);
  ASSERT_EQ(api.SelectPage(2), 1);
  ASSERT_EQ(api.SetPageSize("A4"), 1);
  ASSERT_EQ(api.RotatePage(90), 1);
  ASSERT_EQ(api.SelectPage(3), 1);
  ASSERT_EQ(api.SetPageSize("a5 landscape"), 1);
  ASSERT_EQ(api.RotatePage(-90), 1);
  ASSERT_EQ(api.SelectPage(4), 1);
  api.SetMeasurementUnits(1);
  ASSERT_EQ(api.SetPageDimensions(100, 150), 1);
  api.SetMeasurementUnits(0);
  ASSERT_EQ(api.RotatePage(450), 1);
  ASSERT_EQ(api.InsertPages(3, 2), 8);          // two of the selected page's size
  ASSERT_EQ(api.ClonePages(2, 4, 2), 1);        // 14 pages
  ASSERT_EQ(api.DeletePages(6, 2), 12);
  ASSERT_EQ(api.SelectPage(12), 1);
  ASSERT_EQ(api.MovePage(1), 1);
  ASSERT_EQ(api.SelectPage(5), 1);
  ASSERT_EQ(api.HidePage(), 1);                 // 11 pages
  ASSERT_EQ(api.SelectPage(6), 1);
  ASSERT_EQ(api.SetCropBox(10, 400, 300, 300), 1);
  ASSERT_EQ(api.SetPageTransparencyGroup(1, 1, 0), 1);
  ASSERT_EQ(api.PageJavaScriptAction("O", "app.alert('open');"), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  ASSERT_TRUE(SetPageThumbnail(doc, kestrel::testing::SmallImage(doc)));
  ASSERT_EQ(api.AddPageLabels(1, 3, 0, ""), 1);
  ASSERT_EQ(api.AddPageLabels(3, 1, 5, "S-"), 1);
  ASSERT_EQ(api.AddPageLabels(9, 4, 26, ""), 1);
  const int32_t pages = api.PageCount();
  ASSERT_EQ(pages, 11);

  const fs::path file = TempFile("built.pdf");
  ASSERT_EQ(api.SaveToFile(file.string()), 1);
  EXPECT_EQ(PdfCheck(file), "");

  const auto poppler = PopplerPages(file, pages);
  const auto mupdf = MuPdfPages(file);
  const auto labels = QpdfLabels(file);
  EXPECT_NE(RunCommand("pdfinfo " + file.string()).find("Pages:           11"), std::string::npos);
  ASSERT_EQ(mupdf.size(), 11u);
  ASSERT_EQ(labels.size(), 11u);
  for (int32_t n = 1; n <= pages; ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    ASSERT_EQ(api.SelectPage(n), 1);
    const double width = api.PageWidth(), height = api.PageHeight();
    const int rotation = ((api.PageRotation() % 360) + 360) % 360;
    EXPECT_NEAR(poppler.at(n).width, width, 0.01);
    EXPECT_NEAR(poppler.at(n).height, height, 0.01);
    EXPECT_EQ(poppler.at(n).rotation, rotation);
    EXPECT_NEAR(mupdf.at(n).width, width, 0.01);
    EXPECT_NEAR(mupdf.at(n).height, height, 0.01);
    EXPECT_EQ(((mupdf.at(n).rotation % 360) + 360) % 360, rotation);
    EXPECT_EQ(labels.at(n), api.GetPageLabel(n));
  }
  // What was asked for is there: the sizes and labels in order.
  ASSERT_EQ(api.SelectPage(1), 1);
  EXPECT_NEAR(api.PageWidth(), 100 / 25.4 * 72, 0.01);  // the moved 100 x 150 mm copy
  EXPECT_EQ(api.GetPageLabel(1), "i");
  EXPECT_EQ(api.GetPageLabel(4), "S-6");
  EXPECT_EQ(api.GetPageLabel(10), "AA");
  const std::string script = RunCommand("pdfinfo -js " + file.string());
  EXPECT_NE(script.find("app.alert('open');"), std::string::npos) << script;
}

TEST(OutsideReaders, PostScriptXObjectsAreReadAndOnlyGhostscriptNotesThem) {
  TKestrel0712 api;
  ASSERT_EQ(api.DrawPostScriptXObject(api.NewPostScriptXObject("0 0 moveto 100 100 lineto stroke")), 1);
  const fs::path file = TempFile("postscript.pdf");
  ASSERT_EQ(api.SaveToFile(file.string()), 1);
  // Ghostscript's one remark is that such XObjects are out of date.
  const std::string check = PdfCheck(file);
  EXPECT_EQ(FailingReaders(file), std::set<std::string>{"gs"}) << check;
  EXPECT_NE(check.find("PostScript XObjects are deprecated"), std::string::npos) << check;
}

// Renders page `page` of `file` at a low resolution and gives the image.
std::string Render(const fs::path& file, int page, const std::string& name) {
  const fs::path out = TempFile(name);
  RunCommand("pdftoppm -r 12 -f " + std::to_string(page) + " -l " + std::to_string(page) +
      " -singlefile " + file.string() + " " + out.string());
  return ReadFile(out.string() + ".ppm");
}

TEST(OutsideReaders, PagesLeftAfterDeletingFromRealFilesRenderAsBefore) {
  struct Case {
    const char* file;
    int32_t start, count;
    std::vector<int> kept;  // page numbers in the original file
  };
  // The map pages share image tiles in pairs (1 and 36, 33 and 52, ...), the
  // constitution shares its fonts over every page.
  const Case cases[] = {
      {"large/mercatormap-95pages-1000-images.pdf", 30, 11, {1, 29, 41, 52, 95}},
      {"large/mercatormap-95pages-1000-images.pdf", 2, 50, {1, 52, 75}},
      {"text/us-constitution-19pages.pdf", 2, 9, {1, 11, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path original = fs::path(KESTREL_SHARED_DIR) / "corpus" / c.file;
    TKestrel0712 api;
    ASSERT_EQ(api.LoadFromFile(original.string()), 1);
    const int32_t before = api.PageCount();
    ASSERT_EQ(api.DeletePages(c.start, c.count), before - c.count);
    const fs::path file = TempFile("after-delete.pdf");
    ASSERT_EQ(api.SaveToFile(file.string()), 1);
    // No reader fails on the result that did not fail on the original.
    const std::set<std::string> failingBefore = FailingReaders(original);
    for (const std::string& reader : FailingReaders(file))
      EXPECT_TRUE(failingBefore.count(reader)) << reader << " fails only on the result";
    // What only the deleted pages used is gone from the file.
    EXPECT_LT(fs::file_size(file), fs::file_size(original));
    for (int page : c.kept) {
      const int now = page < c.start ? page : page - c.count;
      const std::string expected = Render(original, page, "before");
      ASSERT_GT(expected.size(), 100u) << page;
      EXPECT_TRUE(Render(file, now, "after") == expected) << "page " << page << " (now " << now << ")";
    }
  }
}

}  // namespace
