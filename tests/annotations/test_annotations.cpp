// Annotations of the selected page: every adder's dictionary as pikepdf
// reads it back from the saved file (subtype, rectangle, border, action,
// destination, contents, pop-up, appearance), the attached file as
// pdfdetach lists it, note icons and the attachment appearance as pdftoppm
// draws them; the readers in units and origins; contents replaced; the
// array weeded; and loaded corpus files keeping every annotation they had
// when one is added.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "frame/API.h"
#include "platform/Files.h"
#include "support/Judges.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::CheckedOutput;
using kestrel::testing::PdfText;

namespace {

// A quiet NaN, passed where a number is expected, to show that the adders and readers refuse a
// value that is not a number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every file a test writes goes into one output directory named after this suite, so saved files
// can be opened after a run.
std::string OutPath(const std::string& name) {
  return kestrel::testing::OutputPath("kestrel-annotations", name).string();
}

// Saving must return 1 and the outside check must report nothing at all (an empty string); EXPECT
// rather than ASSERT lets the test go on to read the file even when a check fails.
std::string SaveChecked(TKestrel0712& api, const std::string& name) {
  const std::string path = OutPath(name);
  EXPECT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path)) << name;
  return path;
}

// pikepdf's reading of every annotation of the file, one JSON line each.
std::vector<std::string> Dump(const std::string& path) {
  // The path is pasted between single quotes into a shell command; the script prints one JSON line
  // per annotation.
  const std::string out = CheckedOutput("/usr/bin/python3 '" KESTREL_SOURCE_DIR
                                        "/tests/annotations/annots_dump.py' '" + path + "'");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each piece ends at a newline, so text after the last newline is dropped; empty output gives an
  // empty vector.
  for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', start)) {
    lines.push_back(out.substr(start, at - start));
    start = at + 1;
  }
  return lines;
}

// Each part is a plain substring search, reported on its own, so the order of keys inside the line
// is not checked.
void ExpectHas(const std::string& line, const std::vector<std::string>& parts,
               const std::string& what) {
  for (const std::string& part : parts)
    EXPECT_NE(line.find(part), std::string::npos) << what << ": " << part << "\nin " << line;
}

// Dark or coloured pixels inside a box of the page (PDF points, y up).
int InkIn(const kestrel::testing::Raster& r, double x0, double y0, double x1, double y1) {
  // The image is taken as one pixel per point on a 792-point-high page. For the box y0 = 653, y1 =
  // 691, rows run from 792 - 691 = 101 up to, but not including, 792 - 653 = 139.
  int n = 0;
  // A pixel counts when any of its three channels is below 230, so both dark and coloured ink
  // count.
  for (int y = static_cast<int>(792 - y1); y < static_cast<int>(792 - y0); ++y)
    for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
      if (r.At(x, y, 0) < 230 || r.At(x, y, 1) < 230 || r.At(x, y, 2) < 230) ++n;
  return n;
}

TEST(Annotations, AddersWriteWhatOutsideReadersFind) {
  TKestrel0712 api;
  // Page 2 is 400 points high: a link's destination is measured on it.
  ASSERT_NE(api.NewPage(), 0);
  // The dimensions apply to the page just added, so page 2 is 300 by 400 points while page 1 keeps
  // a height of 792, which the expected rectangles below rely on.
  ASSERT_EQ(1, api.SetPageDimensions(300, 400));
  ASSERT_EQ(1, api.SelectPage(1));
  const std::string attached = OutPath("attached.txt");
  ASSERT_TRUE(platform::WriteWholeFile(attached, "attached data\n"));
  const int32_t file = api.AddEmbeddedFile(attached, "text/plain");
  ASSERT_NE(file, 0);
  const std::string svg = OutPath("drawing.svg");
  const std::string svgData =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>\n";
  ASSERT_TRUE(platform::WriteWholeFile(svg, svgData));

  const char* euro = "\x80";  // the euro sign in the host's code page
  std::vector<std::pair<std::string, std::vector<std::string>>> expected;
  api.SetOrigin(0);
  // With origin 0, y names the rectangle's top and the height runs down from it: 20 - 15 = 5,
  // giving [10, 20, 110, 5]. The last argument 1 gives the border width of 1.
  ASSERT_EQ(1, api.AddLinkToWeb(10, 20, 100, 15, "http://example.com/x", 1));
  expected.push_back({"web link", {"\"Subtype\": \"Link\"", "\"Rect\": [10, 20, 110, 5]",
                                   "\"Border\": [0, 0, 1]",
                                   "\"A\": {\"S\": \"URI\", \"Type\": \"Action\", \"URI\": "
                                   "\"http://example.com/x\"}"}});
  // With origin 1, y is measured from the top of the 792-point page: 792 - 20 = 772 and 772 - 15 =
  // 757.
  api.SetOrigin(1);
  ASSERT_EQ(1, api.AddLinkToWeb(10, 20, 100, 15, "x", 0));
  expected.push_back({"web link from the top", {"\"Rect\": [10, 772, 110, 757]",
                                                "\"Border\": [0, 0, 0]"}});
  // The destination position is measured on the target page, which is 400 high: 400 - 100 = 300.
  ASSERT_EQ(1, api.AddLinkToPage(10, 40, 100, 15, 2, 100, 0));
  expected.push_back({"page link", {"\"Subtype\": \"Link\"", "\"S\": \"GoTo\"",
                                    "\"D\": [\"page 2\", \"XYZ\", 0, 300, 0]"}});
  // Page 3 of the other file appears as index 2, and the position 100 appears as 792 - 100 = 692.
  // The last two flags give NewWindow true and a border width of 1.
  ASSERT_EQ(1, api.AddLinkToFile(10, 60, 100, 15, "other.pdf", 3, 100, 1, 1));
  expected.push_back({"file link", {"\"D\": [2, \"XYZ\", 0, 692, 0]", "\"F\": \"other.pdf\"",
                                    "\"NewWindow\": true", "\"S\": \"GoToR\"",
                                    "\"Border\": [0, 0, 1]"}});
  // The host code page byte is read back by pikepdf as U+20AC, so the adder turns host text into a
  // PDF string that decodes to the euro.
  ASSERT_EQ(1, api.AddLinkToJavaScript(10, 80, 100, 15, std::string("app.alert('") + euro + "')",
                                       0));
  expected.push_back({"script link", {"\"JS\": \"app.alert('\\u20ac')\"",
                                      "\"S\": \"JavaScript\""}});
  // A 40 by 40 box at y 100 from the top gives [200, 692, 240, 652]; the annotation carries the
  // file's name, its embedded stream and two appearances.
  ASSERT_EQ(1, api.AddLinkToEmbeddedFile(200, 100, 40, 40, file, std::string("Data ") + euro, 1));
  expected.push_back({"attachment", {"\"Subtype\": \"FileAttachment\"",
                                     "\"Rect\": [200, 692, 240, 652]",
                                     "\"Contents\": \"Data \\u20ac\"",
                                     "\"AP\": {\"D\": \"stream /Form\", \"N\": \"stream /Form\"}",
                                     "\"AS\": \"On\"", "\"F\": \"attached.txt\"",
                                     "\"EF\": {\"F\": \"stream /text/plain\"}"}});
  // Icon 104 gives the name Key and a 26 by 16 rectangle; the pop-up box 350, 100, 200, 100 gives
  // [350, 592, 550, 692], and the last argument 1 makes it open.
  ASSERT_EQ(1, api.AddNoteAnnotation(300, 100, 104, 350, 100, 200, 100, "Key note",
                                     std::string("Costs 5 ") + euro, 1, 0.5, 0, 1));
  expected.push_back({"key note", {"\"Subtype\": \"Text\"", "\"Name\": \"Key\"",
                                   "\"Rect\": [300, 676, 326, 692]", "\"C\": [1, 0.5, 0]",
                                   "\"T\": \"Key note\"", "\"Contents\": \"Costs 5 \\u20ac\"",
                                   "\"F\": 28", "\"Popup\": \"annot Popup\""}});
  // The pop-up is a separate array entry placed directly after its parent, which the index-wise
  // comparison below depends on.
  expected.push_back({"key note's pop-up", {"\"Subtype\": \"Popup\"", "\"Parent\": \"annot Text\"",
                                            "\"Rect\": [350, 592, 550, 692]", "\"F\": 25",
                                            "\"Open\": true"}});
  // Icon 9 gives the name Note and a 20 by 24 rectangle; this note carries a modification date
  // (M).
  ASSERT_EQ(1, api.AddNoteAnnotation(300, 200, 9, 350, 200, 100, 50, "Plain", "", 0, 0, 1, 0));
  expected.push_back({"note", {"\"Name\": \"Note\"", "\"Rect\": [300, 568, 320, 592]", "\"M\": \"D:"}});
  expected.push_back({"note's pop-up", {"\"Open\": false"}});
  // Unlike the links, this rectangle is written bottom-first: 792 - 300 - 40 = 452 up to 492. The
  // expected file size is taken from the written SVG text.
  ASSERT_EQ(1, api.AddSVGAnnotationFromFile(100, 300, 50, 40, svg, 0));
  expected.push_back(
      {"svg", {"\"Subtype\": \"SVG\"", "\"Rect\": [100, 452, 150, 492]",
               "\"T\": \"drawing.svg\"", "\"TU\": \"drawing.svg\"",
               "\"StartResource\": \"drawing.svg\"",
               "\"Resources\": {\"Names\": [\"drawing.svg\", {\"EF\": {\"F\": \"file " +
                   std::to_string(svgData.size()) + " bytes /image/svg+xml\"}, \"F\": "
                   "\"drawing.svg\", \"Type\": \"Filespec\"}]}",
               "\"F\": 4", "\"H\": \"P\"", "\"FT\": \"Btn\"", "\"Ff\": 65536"}});

  // Bad arguments add nothing.
  struct Refused {
    const char* what;
    int32_t result;
  };
  // Each call runs while the vector is built, so every refused adder has already been called
  // before the count check below.
  const std::vector<Refused> refused = {
      {"link to a page that does not exist", api.AddLinkToPage(10, 10, 10, 10, 3, 0, 0)},
      {"link to page 0", api.AddLinkToPage(10, 10, 10, 10, 0, 0, 0)},
      {"link to page 0 of a file", api.AddLinkToFile(10, 10, 10, 10, "a.pdf", 0, 0, 0, 0)},
      {"unknown embedded file", api.AddLinkToEmbeddedFile(10, 10, 10, 10, file + 1000, "", 1)},
      {"missing SVG file", api.AddSVGAnnotationFromFile(10, 10, 10, 10, OutPath("none.svg"), 0)},
      {"rectangle not a number", api.AddLinkToWeb(kNaN, 10, 10, 10, "x", 0)},
      {"position not a number", api.AddLinkToPage(10, 10, 10, 10, 2, kNaN, 0)},
      {"colour not a number", api.AddNoteAnnotation(1, 1, 0, 1, 1, 1, 1, "", "", kNaN, 0, 0, 0)},
  };
  // Every refused call must return 0.
  for (const Refused& r : refused) EXPECT_EQ(0, r.result) << r.what;
  // If any refused call had added something, the count would exceed the expected list; pop-ups
  // count as annotations of their own.
  ASSERT_EQ(static_cast<int32_t>(expected.size()), api.AnnotationCount());

  const std::string path = SaveChecked(api, "adders.pdf");
  const std::vector<std::string> lines = Dump(path);
  // pikepdf lists annotations in array order, so the i-th dumped line is checked against the i-th
  // expected entry.
  ASSERT_EQ(expected.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    ExpectHas(lines[i], expected[i].second, expected[i].first);
  EXPECT_EQ(std::string::npos, lines[7].find("\"M\"")) << "a note with an icon above 100";

  // pdfdetach finds the attachment; pdftoppm draws the notes' icons and the
  // attachment's appearance.
  const std::string listed = CheckedOutput("pdfdetach -list '" + path + "'");
  EXPECT_NE(listed.find("attached.txt"), std::string::npos) << listed;
  // Page 1 is rendered at 72 dpi, one pixel per point, which matches InkIn's 792 flip.
  const kestrel::testing::Raster r = kestrel::testing::RenderPage(path, 1, 72, true);
  ASSERT_FALSE(r.Empty());
  // The box sits one point inside the attachment's rectangle on every side.
  EXPECT_GT(InkIn(r, 201, 653, 239, 691), 300) << "attachment appearance";
  EXPECT_GT(InkIn(r, 300, 676, 326, 692), 40) << "key icon";
  EXPECT_GT(InkIn(r, 300, 568, 320, 592), 40) << "note icon";
  // This box lies left of the attachment (x 200), above the links (y 697 and up) and below the SVG
  // rectangle (y 452), so it must stay blank.
  EXPECT_EQ(0, InkIn(r, 0, 30, 190, 440)) << "nothing drawn where no annotation shows";
}

TEST(Annotations, PropertiesReadInUnitsAndOrigins) {
  // A page with an annotation at [72 144 0 0] (corners in either order), a
  // titled link, a dictionary of another type and a null element.
  PdfText pdf;
  // The corners [72 144 0 0] must be normalised: left 0, top 144, width 72, height 144.
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 5 0 R >>")
      .Object(5, "[6 0 R 7 0 R 8 0 R null]")
      .Object(6, "<< /Subtype /Square /Rect [72 144 0 0] /Contents (Box \\240) /NM (n1) "
                 "/M (D:20260101) /T (Author) >>")
      .Object(7, "<< /Type /Annot /Subtype /Link /Rect 9 0 R /T (Hidden) "
                 "/A << /S /URI /URI (http://a.b/) >> >>")
      .Object(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Object(9, "[0 0 10 20]")
      .XRefTable()
      .Trailer("/Size 10 /Root 1 0 R")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(pdf.Text()));
  // The font dictionary and the null element still count as elements of the array.
  EXPECT_EQ(4, api.AnnotationCount());
  struct Case {
    const char* what;
    int32_t units, origin, index, tag;
    double value;
  };
  // Millimetres per point, so 72 points read as 25.4.
  const double mm = 25.4 / 72;
  // Tags 105 to 108 are left, top, width and height. From the top, the top edge is 792 - 144 =
  // 648; from the right, the left edge is 612 - 0 = 612. Index 0, index 5 and tag 104 read as 0.
  const std::vector<Case> numbers = {
      {"left", 0, 0, 1, 105, 0},           {"top", 0, 0, 1, 106, 144},
      {"width", 0, 0, 1, 107, 72},         {"height", 0, 0, 1, 108, 144},
      {"width in mm", 1, 0, 1, 107, 25.4}, {"top from the top", 0, 1, 1, 106, 648},
      {"left from the right", 0, 2, 1, 105, 612},
      {"top from the top in mm", 1, 2, 1, 106, 648 * mm},
      {"a rectangle by reference", 0, 0, 2, 108, 20},
      {"another type", 0, 0, 3, 107, 0},   {"null", 0, 0, 4, 107, 0},
      {"index 0", 0, 0, 0, 107, 0},        {"index past the end", 0, 0, 5, 107, 0},
      {"unknown tag", 0, 0, 1, 104, 0},
  };
  for (const Case& c : numbers) {
    // Units and origin are set again on every case, because both persist on the API between calls.
    api.SetMeasurementUnits(c.units);
    api.SetOrigin(c.origin);
    EXPECT_NEAR(c.value, api.GetAnnotDblProperty(c.index, c.tag), 1e-9) << c.what;
  }
  // Tag 109 reads 0 both for a real annotation and for index 0.
  EXPECT_EQ(0, api.GetAnnotIntProperty(1, 109));
  EXPECT_EQ(0, api.GetAnnotIntProperty(0, 109));
  struct Text {
    const char* what;
    int32_t index, tag;
    std::string value;
  };
  // Octal 240 is the euro sign in PDFDocEncoding and comes back as the host code page's euro byte.
  // Tag 110 gives nothing for a link even though it has a T, and a missing action gives an empty
  // string.
  const std::vector<Text> texts = {
      {"subtype", 1, 101, "Square"},       {"contents", 1, 102, "Box \x80"},
      {"name", 1, 103, "n1"},              {"date", 1, 104, "D:20260101"},
      {"title", 1, 110, "Author"},         {"a link's T is no title", 2, 110, ""},
      {"web address", 2, 111, "http://a.b/"}, {"no action", 1, 111, ""},
      {"another type", 3, 101, ""},        {"out of range", 9, 101, ""},
  };
  for (const Text& t : texts) EXPECT_EQ(t.value, api.GetAnnotStrProperty(t.index, t.tag)) << t.what;
}

TEST(Annotations, ContentsReplacedAndForeignElementsWeeded) {
  PdfText pdf;
  // The array mixes references, a font, a null, a direct dictionary, an annotation without a
  // rectangle and one whose rectangle resolves to a number; object 6's Contents is itself a
  // reference.
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 5 0 R >>")
      .Object(5, "[6 0 R 7 0 R 8 0 R null 10 0 R << /Subtype /Text >> 11 0 R]")
      .Object(6, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents 12 0 R "
                 "/RC (<p>rich</p>) >>")
      .Object(7, "<< /Subtype /Text /Rect 9 0 R >>")
      .Object(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Object(9, "[0 0 10 10]")
      .Object(10, "<< /Type /Annot /Subtype /Text >>")
      .Object(11, "<< /Type /Annot /Subtype /Text /Rect 13 0 R >>")
      .Object(12, "(old)")
      .Object(13, "42")
      .XRefTable()
      .Trailer("/Size 14 /Root 1 0 R")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(pdf.Text()));
  ASSERT_EQ(7, api.AnnotationCount());
  // Replacing the contents also removes the rich-text RC entry, which the dump below checks.
  EXPECT_EQ(1, api.SetAnnotContents(1, "Price \x80"));
  EXPECT_EQ(1, api.SetAnnotContents(2, "new"));
  // Index 4 is the null element, which cannot take contents; index 8 is past the end of the 7
  // elements.
  EXPECT_EQ(0, api.SetAnnotContents(3 + 1, "null element"));
  EXPECT_EQ(0, api.SetAnnotContents(0, "x"));
  EXPECT_EQ(0, api.SetAnnotContents(8, "x"));
  EXPECT_EQ("Price \x80", api.GetAnnotStrProperty(1, 102));
  EXPECT_EQ("new", api.GetAnnotStrProperty(2, 102));
  // The font, the annotation without a rectangle and the one whose
  // rectangle is a number go; the rectangle by reference, the null and the
  // direct dictionary stay.
  EXPECT_EQ(3, api.CheckPageAnnots());
  EXPECT_EQ(4, api.AnnotationCount());
  // A second pass finds nothing more to remove.
  EXPECT_EQ(0, api.CheckPageAnnots());
  // The direct dictionary without a rectangle stays (only references are
  // weeded), which poppler reports: qpdf alone judges this file.
  const std::string path = OutPath("weeded.pdf");
  ASSERT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::QpdfFindings(path));
  const std::vector<std::string> lines = Dump(path);
  // The null is the only element pikepdf skips, so of the 4 remaining elements 3 lines come back.
  ASSERT_EQ(3u, lines.size());  // pikepdf skips nothing but the null
  ExpectHas(lines[0], {"\"Contents\": \"Price \\u20ac\""}, "replaced contents");
  EXPECT_EQ(std::string::npos, lines[0].find("\"RC\"")) << lines[0];
  ExpectHas(lines[1], {"\"Contents\": \"new\"", "\"Rect\": [0, 0, 10, 10]"}, "set contents");
  // The array stayed the indirect object it was.
  const std::string page = CheckedOutput("qpdf --show-object=3 '" + path + "'");
  EXPECT_NE(page.find("/Annots 5 0 R"), std::string::npos) << page;
}

TEST(Annotations, PagesWithoutAnnotsOrPageAndBadInput) {
  // Without a loaded document, every reader gives 0 or an empty string, and setting contents
  // fails.
  TKestrel0712 api;
  EXPECT_EQ(0, api.AnnotationCount());
  EXPECT_EQ(0, api.CheckPageAnnots());
  EXPECT_EQ("", api.GetAnnotStrProperty(1, 101));
  EXPECT_EQ(0, api.SetAnnotContents(1, "x"));
  // "Annots" that is no array becomes one when something is added.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 4 0 R >>")
      .Object(4, "(not an array)")
      .XRefTable()
      .Trailer("/Size 5 /Root 1 0 R")
      .StartXRef();
  ASSERT_EQ(1, api.LoadFromString(pdf.Text()));
  // A string in Annots reads as no annotations.
  EXPECT_EQ(0, api.AnnotationCount());
  ASSERT_EQ(1, api.AddLinkToWeb(1, 1, 1, 1, "x", 0));
  EXPECT_EQ(1, api.AnnotationCount());
  EXPECT_EQ("Link", api.GetAnnotStrProperty(1, 101));
}

// Corpus files whose pages hold annotations, "Annots" direct and by
// reference.
TEST(AnnotationsCorpus, AnAddedLinkKeepsEveryAnnotationThePageHad) {
  // Each file is paired with the page whose annotations are compared.
  const std::vector<std::pair<std::string, int>> files = {
      {"structure/annotations-link-text-popup.pdf", 1},
      {"structure/incremental-xref-streams-acrobat.pdf", 1},
      {"text/japanese-jlshort.pdf", 1},
      {"forms/acroform-choice-widgets.pdf", 1},
      {"forms/acroform-irs-f1040-prefilled.pdf", 1},
  };
  for (const auto& [name, page] : files) {
    const std::string source = std::string(KESTREL_SHARED_DIR "/corpus/") + name;
    const std::vector<std::string> before = Dump(source);
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromFile(source)) << name;
    ASSERT_EQ(1, api.SelectPage(page));
    std::size_t onPage = 0;
    for (const std::string& line : before)
      if (line.find("\"page\": " + std::to_string(page) + "}") != std::string::npos) ++onPage;
    EXPECT_EQ(static_cast<int32_t>(onPage), api.AnnotationCount()) << name;
    ASSERT_EQ(1, api.AddLinkToWeb(10, 20, 30, 10, "http://example.com/", 0)) << name;
    const std::string out =
        OutPath(std::filesystem::path(name).filename().string() + "-linked.pdf");
    ASSERT_EQ(1, api.SaveToFile(out));
    // No reader fails the result that accepted the source (Ghostscript
    // finds fault with some of these files as they come).
    const std::string sourceFindings = kestrel::testing::RunPdfCheck(source);
    const std::string outFindings = kestrel::testing::RunPdfCheck(out);
    // A tool that already failed on the source may fail again on the output; a tool that passed
    // the source must pass the output.
    for (const std::string tool : {"qpdf", "pdfinfo", "mutool", "gs"}) {
      const bool failedBefore = sourceFindings.find("FAIL  " + tool) != std::string::npos;
      const bool failsNow = outFindings.find("FAIL  " + tool) != std::string::npos;
      EXPECT_TRUE(failedBefore || !failsNow) << name << " " << tool << "\n" << outFindings;
    }
    std::vector<std::string> after = Dump(out);
    // Exactly one annotation, the new link, is added across the whole file.
    ASSERT_EQ(before.size() + 1, after.size()) << name;
    // Page `page`'s annotations come first in both; the new link follows.
    const std::string added = after[onPage];
    ExpectHas(added, {"\"URI\": \"http://example.com/\""}, name);
    // With the link removed, the dumps must match exactly, so no annotation anywhere in the file
    // changed as pikepdf reads it.
    after.erase(after.begin() + static_cast<std::ptrdiff_t>(onPage));
    EXPECT_EQ(before, after) << name;
  }
}

}  // namespace
