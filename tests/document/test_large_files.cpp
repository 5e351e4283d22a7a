// Files beyond 2 and 4 GiB: a sparse file made at test time whose objects
// lie past 3 GiB and past 4 GiB (the gap is NUL bytes, white space to a PDF
// reader) loads with its page and saves, as the process opens it (mapped in
// a 64-bit process, read in pieces in a 32-bit one) and read in pieces
// everywhere; qpdf reads it the same way.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "frame/API.h"
#include "support/OutsideTools.h"

using namespace kestrel;

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Writes `text` at `offset`, remembering where each "n 0 obj" in it starts.
// On Windows the file is marked sparse before anything is written, so that
// the gaps cost no disk where the file system keeps sparse files.
struct SparseWriter {
#ifdef _WIN32
  HANDLE file = INVALID_HANDLE_VALUE;
  explicit SparseWriter(const std::string& path) {
    file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD unused = 0;
    if (file != INVALID_HANDLE_VALUE)
      ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
  }
  ~SparseWriter() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
  bool good = true;
  bool Ok() const { return file != INVALID_HANDLE_VALUE && good; }
  void Write(uint64_t offset, const std::string& text) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD put = 0;
    good = good && ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
           put == text.size();
  }
  // How much disk the file takes, as the file system tells it.
  uint64_t Allocated() const {
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info))
      return UINT64_MAX;
    return static_cast<uint64_t>(info.AllocationSize.QuadPart);
  }
#else
  std::ofstream out;
  explicit SparseWriter(const std::string& path)
      : out(path, std::ios::binary | std::ios::trunc) {}
  bool Ok() { return static_cast<bool>(out.flush()); }
  void Write(uint64_t offset, const std::string& text) {
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
#endif
  uint64_t offsets[5] = {};
  void Put(uint64_t offset, const std::string& text) {
    Write(offset, text);
    for (int n = 1; n <= 4; ++n) {
      const std::size_t at = text.find(std::to_string(n) + " 0 obj");
      if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) offsets[n] = offset + at;
    }
  }
};

// The file: header at 0; catalog and page tree past 3 GiB; the page, its
// content, the table and the trailer past 4 GiB. False when it cannot be
// made sparse here (the file is removed then).
bool MakeSparsePdf(const std::string& path) {
  bool sparse = false;
  {
    SparseWriter w(path);
    w.Put(0, "%PDF-1.4\n");
    w.Put(3 * kGiB + 17,
          "\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
          "2 0 obj\n<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>\nendobj\n");
    const std::string content = "0 0 m 100 100 l S";
    std::string tail =
        "\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 400 ] /Contents 4 0 R >>\n"
        "endobj\n4 0 obj\n<< /Length " +
        std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n";
    const uint64_t tailAt = 4 * kGiB + 33;
    w.Put(tailAt, tail);
    const uint64_t xref = tailAt + tail.size();
    std::string table = "xref\n0 5\n0000000000 65535 f \n";
    char entry[32];
    for (int n = 1; n <= 4; ++n) {
      std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                    static_cast<unsigned long long>(w.offsets[n]));
      table += entry;
    }
    table += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    w.Put(xref, table);
    sparse = w.Ok();
#ifdef _WIN32
    sparse = sparse && w.Allocated() < kGiB;
#endif
  }
#ifndef _WIN32
  struct stat st {};
  sparse = sparse && ::stat(path.c_str(), &st) == 0 &&
           static_cast<uint64_t>(st.st_blocks) * 512 < kGiB;
#endif
  if (!sparse) std::filesystem::remove(path);
  return sparse;
}

TEST(LargeFile, ObjectsPastThreeAndFourGiBLoadAndSave) {
  const std::string path = kestrel::testing::OutputPath("large-files", "sparse.pdf").string();
  if (!MakeSparsePdf(path)) GTEST_SKIP() << "no sparse files on this file system";
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{path};
  const std::string saved = kestrel::testing::OutputPath("large-files", "saved.pdf").string();

  // Opened as the library opens files, then read in pieces.
  for (const bool inPieces : {false, true}) {
    SCOPED_TRACE(inPieces ? "read in pieces" : "opened as the process can");
    TKestrel0712 api;
    TPDFDocument read;
    TPDFDocument* doc = &read;
    if (inPieces) {
      TSourcePtr source;
      ASSERT_TRUE(OpenFileSource(path, source, true).ok());
      ASSERT_TRUE(ReadFromSource(read, source).ok());
    } else {
      ASSERT_EQ(api.LoadFromFile(path), 1);
      ASSERT_EQ(api.PageCount(), 1);
      ASSERT_EQ(api.SelectPage(1), 1);
      EXPECT_DOUBLE_EQ(api.PageWidth(), 300);
      doc = api.CurrentDocument;
    }
    const TPDFObject* content = doc->ResolveIndirect(4, 0);
    ASSERT_TRUE(content && content->AsStream());
    EXPECT_EQ(content->AsStream()->DecodedData(), "0 0 m 100 100 l S");

    ASSERT_TRUE(WriteToFile(*doc, saved).ok());
    EXPECT_LT(std::filesystem::file_size(saved), 4096u);
#ifndef _WIN32
    EXPECT_EQ(kestrel::testing::RunPdfCheck(saved), "");
#endif
    TKestrel0712 again;
    ASSERT_EQ(again.LoadFromFile(saved), 1);
    EXPECT_EQ(again.PageCount(), 1);
    ASSERT_EQ(again.SelectPage(1), 1);
    EXPECT_DOUBLE_EQ(again.PageWidth(), 300);
    std::filesystem::remove(saved);
  }

#ifndef _WIN32
  // qpdf reads the large file the same way.
  int status = 0;
  const std::string pages =
      kestrel::testing::CommandOutput("qpdf --show-npages '" + path + "'", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pages, "1\n");
#endif
}

}  // namespace

namespace {

// The corpus's structure files (every kind of table, update chains,
// linearized files) and its files of more than one window, read whole and
// read in pieces (objects and tables across the edges of windows), write
// the same bytes (the largest file left out for time).
TEST(LargeFile, CorpusFilesReadInPiecesSaveAsReadWhole) {
  int compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::string(KESTREL_SHARED_DIR) + "/corpus")) {
    const bool structure = entry.path().parent_path().filename() == "structure";
    if (entry.path().extension() != ".pdf" || entry.file_size() > (16u << 20) ||
        (!structure && entry.file_size() < (1u << 20)))
      continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    Bytes written[2];
    for (const bool inPieces : {false, true}) {
      TSourcePtr source;
      ASSERT_TRUE(OpenFileSource(path, source, inPieces).ok());
      TPDFDocument doc;
      if (ReadFromSource(doc, source).ok()) written[inPieces] = WriteToString(doc);
    }
    EXPECT_TRUE(written[0] == written[1]);
    compared += !written[0].empty();
  }
  EXPECT_GT(compared, 15);
}

}  // namespace
