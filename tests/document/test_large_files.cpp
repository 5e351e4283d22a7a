// Files beyond 2 and 4 GiB: a sparse file made at test time whose objects
// lie past 3 GiB and past 4 GiB (the gap is NUL bytes, white space to a PDF
// reader) loads with its page, saves, and is read by qpdf as well.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Document.h"
#include "frame/API.h"
#include "support/OutsideTools.h"

using namespace kestrel;

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Writes `text` at `offset`, remembering where each "n 0 obj" in it starts.
struct SparseWriter {
  std::ofstream out;
  uint64_t offsets[5] = {};
  void Put(uint64_t offset, const std::string& text) {
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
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
  {
    SparseWriter w{std::ofstream(path, std::ios::binary | std::ios::trunc)};
    if (!w.out) return false;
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
    if (!w.out.flush()) {
      std::filesystem::remove(path);
      return false;
    }
  }
#ifdef _WIN32
  const bool sparse = false;  // not told apart here: never made on Windows
#else
  struct stat st {};
  const bool sparse =
      ::stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_blocks) * 512 < kGiB;
#endif
  if (!sparse) std::filesystem::remove(path);
  return sparse;
}

TEST(LargeFile, ObjectsPastThreeAndFourGiBLoadAndSave) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "a 32-bit process cannot map a file over 4 GiB";
#ifdef _WIN32
  GTEST_SKIP() << "sparse files are made on Linux only";
#endif
  const std::string path = kestrel::testing::OutputPath("large-files", "sparse.pdf").string();
  if (!MakeSparsePdf(path)) GTEST_SKIP() << "no sparse files on this file system";
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{path};

  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromFile(path), 1);
  ASSERT_EQ(api.PageCount(), 1);
  ASSERT_EQ(api.SelectPage(1), 1);
  EXPECT_DOUBLE_EQ(api.PageWidth(), 300);
  const TPDFObject* content = api.CurrentDocument->ResolveIndirect(4, 0);
  ASSERT_TRUE(content && content->AsStream());
  EXPECT_EQ(content->AsStream()->DecodedData(), "0 0 m 100 100 l S");

  const std::string saved = kestrel::testing::OutputPath("large-files", "saved.pdf").string();
  ASSERT_EQ(api.SaveToFile(saved), 1);
  EXPECT_LT(std::filesystem::file_size(saved), 4096u);
  EXPECT_EQ(kestrel::testing::RunPdfCheck(saved), "");
  TKestrel0712 again;
  ASSERT_EQ(again.LoadFromFile(saved), 1);
  EXPECT_EQ(again.PageCount(), 1);
  std::filesystem::remove(saved);

  // qpdf reads the large file the same way.
  int status = 0;
  const std::string pages =
      kestrel::testing::CommandOutput("qpdf --show-npages '" + path + "'", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pages, "1\n");
}

}  // namespace
