// What a save must never do to the user's data: read a stream's data from
// the wrong place, write a table its trailer contradicts, or destroy the
// file it was meant to replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "frame/API.h"
#include "pages/PageTree.h"
#include "support/Judges.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

// A fresh folder for one test.
std::filesystem::path EmptyFolder(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrel-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

// The start of a one-page document: catalog 1, page tree 2, page 3.
PdfText PageDocument() {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] >>");
  return pdf;
}

// ---------------------------------------------------------------- stream data

// An embedded file with the usual MIME type as its subtype: the letters
// "stream" of "/application#2Foctet-stream" end a line of its dictionary,
// exactly where the keyword would stand.
TEST(StreamData, StartsBehindTheDictionaryOfAnEmbeddedFile) {
  const Bytes data = "binary \x01\x02 data of an octet-stream file\n";
  PdfText pdf = PageDocument();
  pdf.Object(4,
             "<< /Type /EmbeddedFile /Subtype /application#2Foctet-stream\n/Length " +
                 std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream")
      .Object(5, "<< /Type /Filespec /F (data.bin) /EF << /F 4 0 R >> >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R")
      .StartXRef();
  TPDFDocument doc;
  ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
  TPDFObject* file = doc.ResolveIndirect(4, 0);  // parsed: written from memory
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->AsStream());
  EXPECT_EQ(file->AsStream()->DecodedData(), data);

  TPDFDocument again;
  ASSERT_TRUE(ReadFromText(again, WriteToString(doc)));
  TPDFObject* back = again.ResolveIndirect(4, 0);
  ASSERT_TRUE(back && back->AsStream());
  EXPECT_EQ(back->AsStream()->DecodedData(), data);
  EXPECT_EQ(back->AsStream()->Dictionary()->GetText("Subtype"), "application/octet-stream");
}

// The same letters in the dictionary of an object stream or of a
// cross-reference stream.
TEST(StreamData, StartsBehindTheDictionaryOfObjectAndCrossReferenceStreams) {
  struct Case {
    const char* where;
    const char* objectStreamEntries;
    const char* xrefStreamEntries;
  };
  const Case cases[] = {
      {"object stream", "/Note /objects-stream", ""},
      {"cross-reference stream", "", "/Note /xref-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    PdfText pdf;
    pdf.Header();
    pdf.ObjectStream(5,
                     {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 70 80 ] >>"}},
                     c.objectStreamEntries);
    pdf.XRefStream(
        6, {{5, 1, static_cast<long>(pdf.OffsetOf(5)), 0}, {1, 2, 5, 0}, {2, 2, 5, 1}, {3, 2, 5, 2}},
        "/Root 1 0 R " + std::string(c.xrefStreamEntries));
    pdf.StartXRef();
    TPDFDocument doc;
    ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
    EXPECT_EQ(TPDFPageTree::Of(doc).PageCount(), 1);
    EXPECT_DOUBLE_EQ(TPDFPageTree::Of(doc).PageWidth(), 70);
  }
}

// ---------------------------------------------------------------- trailer size

TEST(SavedTrailer, SizeIsTheNumberOfTableEntries) {
  // Loaded trailers that say too little or too much.
  for (const char* size : {"3", "40"}) {
    SCOPED_TRACE(size);
    PdfText pdf = PageDocument();
    pdf.XRefTable().Trailer(std::string("/Size ") + size + " /Root 1 0 R").StartXRef();
    TPDFDocument doc;
    ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
    const Bytes saved = WriteToString(doc);
    EXPECT_NE(saved.find("xref\n0 4\n"), Bytes::npos);
    const Bytes trailer = saved.substr(saved.rfind("trailer"));
    EXPECT_NE(trailer.find("/Size 4\n"), Bytes::npos) << trailer;
    // New objects keep counting from there.
    doc.AddIndirect(doc.Pool().NewNumber(7));
    const Bytes grown = WriteToString(doc);
    EXPECT_NE(grown.substr(grown.rfind("trailer")).find("/Size 5\n"), Bytes::npos);
  }
}

TEST(SavedTrailer, QpdfFindsNothingToWarnAbout) {
  const auto dir = EmptyFolder("trailer-size");
  for (const char* size : {"3", "40"}) {
    PdfText pdf = PageDocument();
    pdf.XRefTable().Trailer(std::string("/Size ") + size + " /Root 1 0 R").StartXRef();
    TPDFDocument doc;
    ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
    const auto path = dir / (std::string("size-") + size + ".pdf");
    ASSERT_TRUE(WriteToFile(doc, path.string()));
    EXPECT_EQ(kestrel::testing::QpdfFindings(path.string()), "") << size;
  }
}

// ---------------------------------------------------------------- replacing files

TEST(SaveToFile, ReplacesTheTargetAndLeavesNothingElse) {
  const auto dir = EmptyFolder("save-replace");
  const auto target = dir / "doc.pdf";
  std::ofstream(target, std::ios::binary) << "the old file";
  TKestrel0712 api;
  api.SetInformation(2, "Replaced");
  ASSERT_EQ(api.SaveToFile(target.string()), 1);
  ASSERT_EQ(api.SaveToFile(target.string()), 1);  // and over a file it wrote itself
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"doc.pdf"});
  const std::string saved = FileText(target);
  EXPECT_EQ(saved.compare(0, 5, "%PDF-"), 0);
  ASSERT_EQ(api.LoadFromString(saved), 1);
  EXPECT_EQ(api.GetInformation(2), "Replaced");
  // A folder that does not exist: nothing is made anywhere.
  EXPECT_EQ(api.SaveToFile((dir / "missing" / "doc.pdf").string()), 0);
  EXPECT_EQ(WriteToFile(*api.CurrentDocument, (dir / "missing" / "doc.pdf").string()).error(),
            TError::FileWrite);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"doc.pdf"});
}

#ifndef _WIN32
// A save that fails half-way (here: the process may not write files larger
// than 64 KB, as with a full disk) returns 0 and leaves the file it was to
// replace exactly as it was, with no partial file beside it.
TEST(SaveToFile, AFailedSaveLeavesTheOldFileAlone) {
  const auto dir = EmptyFolder("save-fail");
  const auto target = dir / "doc.pdf";
  const std::string old = "%PDF-1.4 the user's old file\n";
  std::ofstream(target, std::ios::binary) << old;

  TKestrel0712 api;
  api.SetInformation(3, Bytes(300000, 'x'));  // a subject larger than the limit

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t result = api.SaveToFile(target.string());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldSignal);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(FileText(target), old);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"doc.pdf"});
  // Without the limit the same save goes through.
  EXPECT_EQ(api.SaveToFile(target.string()), 1);
  EXPECT_GT(FileText(target).size(), 300000u);
}
#endif

}  // namespace
