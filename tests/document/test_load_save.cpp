// Saving whole documents and loading them back: the exact layout of a new
// document, raw copies of untouched objects, object streams, update chains,
// hybrid and linearized files, and damaged files that must fail cleanly or
// load what they can.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "frame/API.h"
#include "objects/Parser.h"
#include "pages/PageTree.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

// Checks that every in-use entry of the (single, final) table points at its
// object's "n g obj" line, and returns the number of in-use entries.
int CheckTableOffsets(const Bytes& pdf) {
  // Only the last table in the file is checked: rfind finds the final "\nxref\n", so tables of
  // earlier sections in an update chain are passed over.
  const std::size_t xref = pdf.rfind("\nxref\n");
  EXPECT_NE(xref, Bytes::npos);
  if (xref == Bytes::npos) return 0;
  // The 6 skips the whole "\nxref\n" marker, so pos lands on the subsection line.
  std::size_t pos = xref + 6;
  const std::size_t lineEnd = pdf.find('\n', pos);
  // The two characters skipped are the "0 " of a subsection that starts at object 0, so "0 5"
  // gives a count of 5; the entries are taken to be numbered from 0 in one subsection.
  const int count = std::stoi(pdf.substr(pos + 2, lineEnd - pos - 2));
  pos = lineEnd + 1;
  int inUse = 0;
  // Each entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, the
  // type letter at column 17, and a two-byte line end, e.g. "0000000015 00000 n \n".
  for (int n = 0; n < count; ++n, pos += 20) {
    const Bytes line = pdf.substr(pos, 20);
    EXPECT_EQ(line.size(), 20u);
    EXPECT_EQ(line.back(), '\n') << "entry " << n;
    // Free entries ("f") have no object behind them and are neither counted nor checked.
    if (line[17] != 'n') continue;
    ++inUse;
    const std::size_t offset = std::stoul(line.substr(0, 10));
    // Forty bytes are enough to hold "n g obj" for any object number and generation the table can
    // give.
    const ObjectHeader header = ReadObjectHeader(std::string_view(pdf).substr(offset, 40));
    // The generation is read from columns 11 to 15, so an entry that points at the right offset
    // but carries the wrong generation also fails.
    EXPECT_TRUE(header.Matches(n, std::stoi(line.substr(11, 5)))) << "entry " << n;
  }
  return inUse;
}

// Runs the shared pdfcheck tool with its errors folded into the same pipe, and returns an empty
// string on exit status 0; otherwise it returns everything the tool printed, so an EXPECT_EQ
// against "" shows its findings.
std::string RunPdfCheck(const std::string& path) {
  const std::string command = std::string(KESTREL_SHARED_DIR) + "/tools/pdfcheck " + path + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "could not run pdfcheck";
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) output += buf;
  const int status = pclose(pipe);
  return status == 0 ? std::string() : output;
}

// create_directories leaves an existing folder as it is, so repeated calls reuse the same folder
// and overwrite files of the same name.
std::filesystem::path TempFile(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / "kestrel-load-save";
  std::filesystem::create_directories(dir);
  return dir / name;
}

// A freshly made API object holds a new document, so this checks the library's own layout with
// nothing loaded.
TEST(SaveNewDocument, LayoutIsExact) {
  TKestrel0712 api;
  const Bytes pdf = api.SaveToString();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(api.LastErrorCode(), 0);
  // The header is 15 bytes: "%PDF-1.4\n" (9) and a comment line of "%", four bytes above 127 and
  // "\n" (6).
  EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  // Objects 1 to 4 in that order, then the table.
  std::size_t at = 15;
  for (int n = 1; n <= 4; ++n) {
    const Bytes head = std::to_string(n) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(at, head.size(), head), 0) << "object " << n;
    // Seven is the length of "endobj\n", so at ends up just past each object and, after the loop,
    // at the start of the table.
    at = pdf.find("endobj\n", at) + 7;
  }
  EXPECT_EQ(pdf.compare(at, 9, "xref\n0 5\n"), 0);
  EXPECT_EQ(pdf.substr(at + 9, 20), "0000000000 65535 f \n");
  EXPECT_EQ(CheckTableOffsets(pdf), 4);
  // The trailer follows the 9 bytes of "xref\n0 5\n" and five 20-byte entries: at + 109.
  const std::size_t trailer = at + 9 + 5 * 20;
  EXPECT_EQ(pdf.compare(trailer, 10, "trailer\n<<"), 0);
  EXPECT_NE(pdf.find("/Size 5\n", trailer), Bytes::npos);
  // startxref must name the table's own offset, which is at.
  const Bytes tail = "startxref\n" + std::to_string(at) + "\n%%EOF\n";
  EXPECT_EQ(pdf.substr(pdf.size() - tail.size()), tail);
}

TEST(SaveNewDocument, SavingTwiceDiffersOnlyInModDate) {
  TKestrel0712 api;
  // The date has 14 digits followed by an optional zone part up to the closing parenthesis;
  // blanking it lets two saves made at different seconds compare equal byte for byte.
  const std::regex modDate("/ModDate \\(D:[0-9]{14}[^)]*\\)");
  const Bytes first = std::regex_replace(api.SaveToString(), modDate, "/ModDate ()");
  const Bytes second = std::regex_replace(api.SaveToString(), modDate, "/ModDate ()");
  EXPECT_EQ(first, second);
}

TEST(SaveNewDocument, OutputPassesEveryOutsideReader) {
  TKestrel0712 api;
  api.SetInformation(2, "Checked by four readers");
  const auto path = TempFile("new.pdf");
  ASSERT_EQ(api.SaveToFile(path.string()), 1);
  EXPECT_EQ(RunPdfCheck(path.string()), "");
  // A save to a missing folder returns 0, and the test expects LastErrorCode to stay 0 in that
  // case.
  EXPECT_EQ(api.SaveToFile("/no/such/folder/x.pdf"), 0);
  EXPECT_EQ(api.LastErrorCode(), 0);
}

TEST(Load, UntouchedObjectsAreCopiedByteForByte) {
  // Each line ending the fixture can use is tried, so the raw copy must keep the bytes between
  // "obj" and "endobj" whatever ending they use.
  for (const char* end : {" \n", "\r\n", "\n"}) {
    PdfText fixture = kestrel::testing::OnePageDocument(end);
    TPDFDocument doc;
    ASSERT_TRUE(ReadFromText(doc, fixture.Text()));
    EXPECT_EQ(TPDFPageTree::Of(doc).PageCount(), 1);
    EXPECT_EQ(doc.Version, "1.4");
    const Bytes saved = WriteToString(doc);
    // The content stream was never parsed: its bytes are copied as they
    // were. The catalog, the page tree and the page were read to find page
    // 1 and are written from memory.
    const std::size_t from = fixture.OffsetOf(4);
    // The span runs from object 4's header through its "endobj\n" (7 bytes), so the whole object,
    // stream data included, must appear unchanged in the saved file.
    const std::size_t to = fixture.Text().find("endobj\n", from) + 7;
    EXPECT_NE(saved.find(fixture.Text().substr(from, to - from)), Bytes::npos);
    // Objects written from memory use the library's layout, one entry per line, which differs from
    // the fixture's one-line dictionary.
    EXPECT_NE(saved.find("3 0 obj\n<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [ 0 0 200 300 ]"),
              Bytes::npos);
    EXPECT_EQ(CheckTableOffsets(saved), 4);
    TPDFDocument again;
    ASSERT_TRUE(ReadFromText(again, saved));
    EXPECT_EQ(TPDFPageTree::Of(again).PageCount(), 1);
    EXPECT_DOUBLE_EQ(TPDFPageTree::Of(again).PageWidth(), 200);
  }
}

TEST(SaveAndReload, ChangedObjectsComeBackAsTheFileGivesThem) {
  TPDFDocument doc;
  ASSERT_TRUE(doc.InitNewDocument());
  doc.SetInfo("Title", "Round trip");
  // 1.23456789 comes back as 1.2345, cut after four decimals rather than rounded to 1.2346.
  TPDFNumeric* computed = doc.Pool().NewNumber(1.23456789);
  doc.Catalog()->SetValueByName("Scale", computed);
  ASSERT_TRUE(SaveAndReload(doc));
  EXPECT_EQ(doc.GetInfo("Title"), "Round trip");
  EXPECT_EQ(TPDFPageTree::Of(doc).PageCount(), 1);
  // The value comes back as it was written, at the pool's precision.
  EXPECT_EQ(doc.Catalog()->GetValue("Scale")->Serialize(), "1.2345");
  // A new document has objects 1 to 4; the round trip adds none.
  EXPECT_EQ(doc.HighestNumber(), 4);
}

TEST(Load, HeaderRules) {
  // The version is found after "PDF-" even behind other text, but must be one digit, a dot and one
  // digit: "1.2.3" and "x" fail.
  const std::pair<const char*, const char*> cases[] = {
      {"%PDF-1.7", "1.7"},
      {"%!PS-Adobe-3.0 PDF-1.3", "1.3"},
      {"junk before %PDF-2.0", "2.0"},
      {"%PDF-1.2.3", nullptr},
      {"%PDF-x", nullptr},
      {"no header at all", nullptr},
  };
  for (auto [head, version] : cases) {
    Bytes found;
    EXPECT_EQ(ReadHeaderVersion(head, found), version != nullptr) << head;
    if (version) {
      EXPECT_EQ(found, version) << head;
    }
  }
  PdfText fixture = kestrel::testing::OnePageDocument();
  Bytes noHeader = fixture.Text();
  // Five bytes are replaced, so the file keeps its length and its offsets while losing only the
  // header.
  noHeader.replace(0, 5, "%XYZ-");
  TPDFDocument doc;
  EXPECT_FALSE(ReadFromText(doc, noHeader));
  EXPECT_EQ(doc.IndirectObjects().size(), 0u);
}

// The loader has to tell, from where the offsets actually land, whether the 15-byte note counts in
// them.
TEST(Load, BytesBeforeTheHeaderCountOrNotAsTheOffsetsShow) {
  // Offsets written for the PDF alone, with a note put in front later.
  const Bytes relative = "From: someone\n\n" + kestrel::testing::OnePageDocument().Text();
  // Offsets that count the note.
  kestrel::testing::PdfText absolute;
  absolute.Raw("From: someone\n\n")
      .Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] >>")
      .XRefTable()
      .Trailer("/Size 4 /Root 1 0 R")
      .StartXRef();
  for (const Bytes& text : {relative, absolute.Text()}) {
    TPDFDocument doc;
    ASSERT_TRUE(ReadFromText(doc, text));
    EXPECT_EQ(TPDFPageTree::Of(doc).PageCount(), 1);
    EXPECT_DOUBLE_EQ(TPDFPageTree::Of(doc).PageWidth(), 200);
    const Bytes saved = WriteToString(doc);
    // The saved copy starts with its header: the note before it is not written.
    EXPECT_EQ(saved.compare(0, 5, "%PDF-"), 0);
    // The relative fixture has four objects and the absolute one three, so at least three in-use
    // entries must point right in either case.
    EXPECT_GE(CheckTableOffsets(saved), 3);
  }
}

TEST(Load, HybridFilesSaveWithoutTheirStreamPointer) {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
  pdf.ObjectStream(4, {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 50 60 ] >>"}});
  // Object 4 is a type 1 entry at its byte offset; object 3 is a type 2 entry, the first object
  // (index 0) inside stream 4.
  pdf.XRefStream(5, {{4, 1, static_cast<long>(pdf.OffsetOf(4)), 0}, {3, 2, 4, 0}}, "");
  // Taken right after XRefStream, so it is the offset of the cross-reference stream object 5,
  // which the trailer's "XRefStm" then names.
  const std::size_t stream = pdf.LastXRef();
  pdf.XRefTable().Trailer("/Size 6 /Root 1 0 R /XRefStm " + std::to_string(stream)).StartXRef();
  TPDFDocument doc;
  ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
  EXPECT_DOUBLE_EQ(TPDFPageTree::Of(doc).PageWidth(), 50);  // page 3 lives in the object stream
  // The loader removes "XRefStm" from the trailer it keeps, so a save cannot point at a stream
  // offset that no longer exists.
  EXPECT_EQ(doc.Trailer->IndexOf("XRefStm"), -1);
  const Bytes saved = WriteToString(doc);
  EXPECT_EQ(saved.find("XRefStm"), Bytes::npos);
  // Catalog, page tree, page and the old cross-reference stream (kept as an
  // ordinary object); the object stream is dropped.
  EXPECT_EQ(CheckTableOffsets(saved), 4);
}

TEST(Load, ObjectStreamsComeOutAsOrdinaryObjects) {
  PdfText pdf;
  pdf.Header();
  // Objects 1 to 3 exist only inside object stream 5, at indexes 0, 1 and 2, as the
  // cross-reference stream below lists them.
  pdf.ObjectStream(5, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                       {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 100 100 ] >>"}});
  pdf.XRefStream(
      6, {{5, 1, static_cast<long>(pdf.OffsetOf(5)), 0}, {1, 2, 5, 0}, {2, 2, 5, 1}, {3, 2, 5, 2}},
      "/Root 1 0 R");
  pdf.StartXRef();
  TPDFDocument doc;
  ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
  EXPECT_EQ(TPDFPageTree::Of(doc).PageCount(), 1);
  const Bytes saved = WriteToString(doc);
  // Only objects 1 to 3 are in use in the saved table: neither the object stream nor the
  // cross-reference stream is written back.
  EXPECT_EQ(CheckTableOffsets(saved), 3);
  EXPECT_EQ(saved.find("/ObjStm"), Bytes::npos);
  EXPECT_NE(saved.find("2 0 obj\n<<\n/Type /Pages"), Bytes::npos);
  // The trailer lost the cross-reference stream's own entries.
  const Bytes trailer = saved.substr(saved.rfind("trailer"));
  // Every one of these belongs to the cross-reference stream's dictionary, which served as the
  // trailer when loading.
  for (const char* gone : {"/Type", "/W ", "/Index", "/Length", "/Filter", "/Prev"})
    EXPECT_EQ(trailer.find(gone), Bytes::npos) << gone;
  EXPECT_NE(trailer.find("/Root 1 0 R"), Bytes::npos);
}

TEST(Load, IncrementalUpdatesUseTheNewestObjectAndTrailer) {
  PdfText pdf = kestrel::testing::OnePageDocument();
  // The offset of the original table, which the update's trailer names as "Prev".
  const std::size_t first = pdf.LastXRef();
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 500 ] >>");
  // Taken after the new object 3 is added and before anything else, so it is where the new table
  // starts and what startxref must name.
  const std::size_t second = pdf.Size();
  char entry[32];
  // The format gives a 20-byte entry: ten digits, " 00000 n " and "\n".
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.OffsetOf(3));
  pdf.Raw(std::string("xref\n3 1\n") + entry);
  pdf.Trailer("/Size 5 /Root 1 0 R /Marker (newest) /Prev " + std::to_string(first));
  pdf.Raw("startxref\n" + std::to_string(second) + "\n%%EOF\n");
  TPDFDocument doc;
  ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
  EXPECT_DOUBLE_EQ(TPDFPageTree::Of(doc).PageWidth(), 400);
  EXPECT_EQ(doc.Trailer->GetText("Marker"), "newest");
  // "Prev" is dropped from the merged trailer, since the saved file has a single section.
  EXPECT_EQ(doc.Trailer->IndexOf("Prev"), -1);
}

// An update that replaces object 5, the last one before the old table, and
// object 2 in the middle: the old texts lie inside the ranges of the
// untouched objects before them (4 is a stream, copied as the file has it)
// and must not reach the saved file.
TEST(Load, SupersededObjectsAreNotSaved) {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Marker (Superseded pages) >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents 4 0 R >>")
      .Stream(4, "", "0 0 m 10 10 l S")
      .Object(5, "<< /Title (Superseded title) >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R /Info 5 0 R")
      .StartXRef();
  // Offset of the first table, needed by the update's "Prev".
  const std::size_t first = pdf.LastXRef();
  pdf.Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(5, "<< /Title (New title) >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R /Info 5 0 R /Prev " + std::to_string(first))
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(pdf.Text()), 1);
  EXPECT_EQ(api.GetInformation(2), "New title");
  const Bytes saved = api.SaveToString();
  EXPECT_EQ(saved.find("Superseded"), Bytes::npos) << saved;
  // find and rfind agree only when each header occurs once, so neither the old object 2 nor the
  // old object 5 is written.
  for (const char* header : {"\n2 0 obj", "\n5 0 obj"})
    EXPECT_EQ(saved.find(header), saved.rfind(header)) << header;
  // Five in-use entries: objects 1 to 5, each once.
  EXPECT_EQ(CheckTableOffsets(saved), 5);
  const auto path = TempFile("superseded.pdf");
  std::ofstream(path, std::ios::binary) << saved;
  EXPECT_EQ(RunPdfCheck(path.string()), "");
}

// One value that does not read ("2 -1 R": a negative generation) costs its
// own entry only: the entries after it stay, and the document says what it
// skipped. A trailer that really has no catalog fails the load.
TEST(Load, AnEntryThatDoesNotReadIsSkippedAlone) {
  // Builds a five-object file in which only the page's entries and the trailer vary, so each case
  // changes just one place.
  auto file = [](std::string_view pageEntries, std::string_view trailer) {
    PdfText pdf;
    pdf.Header()
        .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R " + std::string(pageEntries) + " >>")
        .Stream(4, "", "0 0 m 50 50 l S")
        .Object(5, "<< /Title (Info) >>")
        .XRefTable()
        .Trailer(trailer)
        .StartXRef();
    return pdf.Text();
  };
  const std::string goodPage = "/MediaBox [ 0 0 300 400 ] /Contents 4 0 R";
  {
    SCOPED_TRACE("trailer");
    const auto path = TempFile("bad-info.pdf");
    // A negative generation in "Info" is the value that does not read; loading goes through a file
    // here, the other cases from memory.
    std::ofstream(path, std::ios::binary) << file(goodPage, "/Info 5 -1 R /Root 1 0 R /Size 6");
    TKestrel0712 api;
    ASSERT_EQ(api.LoadFromFile(path.string()), 1);
    EXPECT_EQ(api.PageCount(), 1);
    EXPECT_FALSE(api.CurrentDocument->Warnings.Empty());
    const Bytes saved = api.SaveToString();
    EXPECT_NE(saved.find("/Root 1 0 R"), Bytes::npos);
    EXPECT_EQ(saved.find("/Info 5 -1"), Bytes::npos);
  }
  {
    SCOPED_TRACE("page");
    TKestrel0712 api;
    // The bad "/Foo" comes before the good entries, so the entries that follow it, "/Rotate 90"
    // included, must still be read.
    ASSERT_EQ(
        api.LoadFromString(file("/Foo 9 -1 R " + goodPage + " /Rotate 90", "/Root 1 0 R /Size 6")),
        1);
    ASSERT_EQ(api.SelectPage(1), 1);
    EXPECT_DOUBLE_EQ(api.PageWidth(), 300);
    EXPECT_EQ(api.PageRotation(), 90);
    TPDFObject* page = api.CurrentDocument->ResolveIndirect(3, 0);
    ASSERT_TRUE(page && page->AsDictionary());
    EXPECT_EQ(page->AsDictionary()->IndexOf("Foo"), -1);
    // The page's content (the library adds a layer of its own behind it).
    const TPDFObject* contents = page->AsDictionary()->GetValue("Contents");
    ASSERT_TRUE(contents);
    // The reference is the whole value (at 0) or the first element of an array, after "[ " (at 2).
    EXPECT_EQ(contents->Serialize().find("4 0 R"), contents->Is(ObjKind::Array) ? 2u : 0u);
    EXPECT_FALSE(api.CurrentDocument->Warnings.Empty());
  }
  {
    SCOPED_TRACE("no catalog");
    TKestrel0712 api;
    // Without "Root" the load fails and the list keeps only the document the API started with.
    EXPECT_EQ(api.LoadFromString(file(goodPage, "/Info 5 0 R /Size 6")), 0);
    EXPECT_EQ(api.DocumentCount(), 1);
  }
}

TEST(Load, LinearizedFilesAreFlaggedAndTheirParametersDropped) {
  PdfText pdf;
  // Object 7 is the linearization dictionary; its numbers describe no real layout here.
  pdf.Header()
      .Object(7, "<< /Linearized 1 /L 1000 /O 9 /E 500 /N 1 /T 900 >>")
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ ] /Count 0 >>")
      .XRefTable()
      .Trailer("/Size 8 /Root 1 0 R")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(pdf.Text()), 1);
  EXPECT_EQ(api.Linearized(), 1);
  const Bytes saved = api.SaveToString();
  // The parameter object stays as an empty dictionary, so its number remains in use while its
  // entries go.
  EXPECT_NE(saved.find("7 0 obj\n<<\n>>\nendobj"), Bytes::npos);
  ASSERT_EQ(api.LoadFromString(saved), 1);
  // The saved copy is no longer linearized, so it is not flagged.
  EXPECT_EQ(api.Linearized(), 0);
}

TEST(Load, DamagedFilesLoadWhatTheyCanOrFailCleanly) {
  struct Case {
    const char* what;
    std::string text;
    bool loads;
  };
  std::vector<Case> cases;
  {
    // An entry pointing past the end of the file: that object reads as null.
    PdfText pdf = kestrel::testing::OnePageDocument();
    Bytes text = pdf.Text();
    char bad[16];
    std::snprintf(bad, sizeof bad, "%010zu", pdf.OffsetOf(4));
    // The replacement has ten digits too, so the entry stays 20 bytes and only object 4's offset
    // moves past the end.
    text.replace(text.find(bad), 10, "0099999999");
    cases.push_back({"entry past the end", text, true});
  }
  {
    // A stream "Length" larger than the file: the data is cut at the body.
    PdfText pdf;
    pdf.Header()
        .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [ ] /Count 0 >>")
        .Object(3, "<< /Length 99999999 >>\nstream\nabc\nendstream")
        .XRefTable()
        .Trailer("/Size 4 /Root 1 0 R")
        .StartXRef();
    cases.push_back({"length past the end", pdf.Text(), true});
  }
  {
    // An object stream that contains itself, and one that lists an object
    // kept in another object stream.
    PdfText pdf;
    pdf.Header()
        .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [ ] /Count 0 >>");
    // Stream 5 lists itself as object 5; the table below also puts object 6, a stream of its own,
    // at index 1 of stream 5, the same slot as object 8.
    pdf.ObjectStream(5, {{5, "<< /Type /ObjStm /N 1 /First 4 >>"}, {8, "(eight)"}});
    pdf.ObjectStream(6, {{9, "(nine)"}});
    pdf.XRefStream(7,
                   {{1, 1, static_cast<long>(pdf.OffsetOf(1)), 0},
                    {2, 1, static_cast<long>(pdf.OffsetOf(2)), 0},
                    {5, 2, 5, 0},
                    {6, 2, 5, 1},
                    {8, 2, 5, 1},
                    {9, 2, 6, 0}},
                   "/Root 1 0 R");
    pdf.StartXRef();
    cases.push_back({"object streams inside object streams", pdf.Text(), true});
  }
  {
    // A "Prev" chain that loops back to the newest section.
    PdfText pdf = kestrel::testing::OnePageDocument();
    Bytes text = pdf.Text();
    // The new "Prev" names the offset of this same table, so following it returns to the newest
    // section.
    text.insert(text.find("/Root 1 0 R"), "/Prev " + std::to_string(pdf.LastXRef()) + " ");
    cases.push_back({"prev loop", text, true});
  }
  {
    PdfText pdf = kestrel::testing::OnePageDocument();
    // The text ends just before "xref", so neither table nor trailer nor startxref remains.
    cases.push_back({"cut before the table", pdf.Text().substr(0, pdf.LastXRef()), false});
    cases.push_back({"empty", "", false});
    cases.push_back({"header only", "%PDF-1.4\n%%EOF\n", false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKestrel0712 api;
    EXPECT_EQ(api.LoadFromString(c.text), c.loads ? 1 : 0);
    // A successful load adds a second document to the list; a failed one leaves the single
    // starting document.
    EXPECT_EQ(api.DocumentCount(), c.loads ? 2 : 1);
    if (!c.loads) continue;
    EXPECT_EQ(api.CheckObjects(), 1);
    // Selecting each page makes the library read every page of a damaged file before saving.
    for (int p = 1; p <= api.PageCount(); ++p) api.SelectPage(p);
    const Bytes saved = api.SaveToString();
    ASSERT_FALSE(saved.empty());
    // Called for its own EXPECTs on the saved table; the count is not needed here.
    CheckTableOffsets(saved);
    EXPECT_EQ(api.LoadFromString(saved), 1);
  }
}

TEST(Load, FilesThatAreNotPdfLeaveTheDocumentListAlone) {
  TKestrel0712 api;
  const auto path = TempFile("not-a-pdf.txt");
  std::ofstream(path) << "hello";
  EXPECT_EQ(api.LoadFromFile(path.string()), 0);
  EXPECT_EQ(api.LoadFromFile("/no/such/file.pdf"), 0);
  // Neither text that is not PDF nor a missing file adds a document.
  EXPECT_EQ(api.DocumentCount(), 1);
}

TEST(DocumentIdentifier, PartsAndHexForm) {
  TKestrel0712 api;
  // Part 0 as hex: 16 bytes shown as 32 uppercase hex digits.
  const Bytes hex = api.GetDocumentIdentifier(0, 1);
  EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]{32}"))) << hex;
  // For a new document, part 1 is expected to equal part 0.
  EXPECT_EQ(api.GetDocumentIdentifier(1, 1), hex);
  EXPECT_EQ(api.GetDocumentIdentifier(0, 0).size(), 16u);
  // Only parts 0 and 1 exist; other numbers give an empty string.
  EXPECT_EQ(api.GetDocumentIdentifier(2, 1), "");
  EXPECT_EQ(api.GetDocumentIdentifier(-1, 1), "");
  // A loaded file without an identifier gets one made.
  ASSERT_EQ(api.LoadFromString(kestrel::testing::OnePageDocument().Text()), 1);
  EXPECT_EQ(api.GetDocumentIdentifier(0, 1).size(), 32u);
}

TEST(Compression, ContentStreamsAreFlateCompressedOnce) {
  TKestrel0712 api;
  PdfText pdf;
  // Six hundred spaces make content that Flate must shrink, so compression is visible in the raw
  // size.
  const Bytes content(600, ' ');
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] /Contents 4 0 R >>")
      .Stream(4, "", "BT (plain) Tj ET" + content)
      .Object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] /Contents [ 6 0 R 7 0 R ] >>")
      .Stream(6, "/Filter /ASCIIHexDecode", "42 54 >")
      .Stream(7, "/Filter /JBIG2Decode", "opaque")
      .XRefTable()
      .Trailer("/Size 8 /Root 1 0 R")
      .StartXRef();
  ASSERT_EQ(api.LoadFromString(pdf.Text()), 1);
  // CompressContent works over every page and leaves the last one, page 2, selected.
  EXPECT_EQ(api.CompressContent(), 1);
  EXPECT_EQ(api.SelectedPage(), 2);
  const Bytes saved = api.SaveToString();
  ASSERT_EQ(api.LoadFromString(saved), 1);
  TPDFDocument& doc = *api.CurrentDocument;
  TPDFStream* plain = doc.ResolveIndirect(4, 0)->AsStream();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Dictionary()->GetText("Filter"), "FlateDecode");
  EXPECT_LT(plain->RawData().size(), content.size());
  EXPECT_EQ(plain->DecodedData(), "BT (plain) Tj ET" + content);
  // Hexadecimal text is undone and compressed; a filter the library
  // cannot undo is left as it is.
  TPDFStream* hex = doc.ResolveIndirect(6, 0)->AsStream();
  EXPECT_EQ(hex->Dictionary()->GetText("Filter"), "FlateDecode");
  // The hexadecimal text "42 54 >" decodes to "BT", which is then stored under Flate.
  EXPECT_EQ(hex->DecodedData(), "BT");
  TPDFStream* opaque = doc.ResolveIndirect(7, 0)->AsStream();
  EXPECT_EQ(opaque->Dictionary()->GetText("Filter"), "JBIG2Decode");
  EXPECT_EQ(opaque->RawData(), "opaque");
  // Already compressed content is not compressed again.
  const Bytes before = plain->RawData();
  api.SelectPage(1);
  EXPECT_EQ(api.CompressPage(), 1);
  EXPECT_EQ(plain->RawData(), before);
}

TEST(Settings, CompressionFlagsAndSwapFile) {
  TKestrel0712 api;
  // Only 0 and 1 are accepted: 1 for images and 0 for fonts pass, while 2 and -1 are refused with
  // 0.
  EXPECT_EQ(api.CompressImages(1), 1);
  EXPECT_EQ(api.CompressImages(2), 0);
  EXPECT_EQ(api.CompressFonts(0), 1);
  EXPECT_EQ(api.CompressFonts(-1), 0);
  // A swap file in a missing folder is refused; one in an existing folder is created at once.
  EXPECT_EQ(api.SetTempFile("/no/such/folder/swap.dat"), 0);
  const auto swap = TempFile("swap.dat");
  EXPECT_EQ(api.SetTempFile(swap.string()), 1);
  EXPECT_TRUE(std::filesystem::exists(swap));
}

}  // namespace
