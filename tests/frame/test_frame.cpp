// The exported call frame and the API object's document list, driven
// through the exported functions as a host would.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "document/Document.h"
#include "frame/DLLFunctions.h"
#include "kestrel/kestrel.h"

namespace {

// Builds the string from the reported result length, not the first zero byte, so UTF-16 results
// with embedded zeros compare whole; a null pointer becomes "<null>" so it can never equal an
// expected empty result.
std::string Result(int32_t id, const char* text) {
  if (!text) return "<null>";
  return std::string(text, static_cast<std::size_t>(KestrelStringResultLength(id)));
}

// Owns one library identifier for the scope of a test and releases it on destruction; a zero
// identifier from a failed create is left alone.
class Instance {
 public:
  Instance() : id(KestrelCreateLibrary()) {}
  ~Instance() {
    if (id) KestrelReleaseLibrary(id);
  }
  int32_t id;
};

TEST(Instances, ReleasedIdentifiersNameNothing) {
  const int32_t first = KestrelCreateLibrary();
  const int32_t second = KestrelCreateLibrary();
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(KestrelReleaseLibrary(first), 1);
  // Releasing an identifier that is already released reports 0.
  EXPECT_EQ(KestrelReleaseLibrary(first), 0);
  const int32_t third = KestrelCreateLibrary();
  EXPECT_NE(third, first);  // identifiers are never handed out twice
  EXPECT_EQ(KestrelDocumentCount(second), 1);
  EXPECT_EQ(KestrelDocumentCount(third), 1);

  // Every kind of result fails cleanly for a dead or invented identifier.
  for (int32_t bad : {first, 0, -1, 0x7FFFFFFF}) {
    // The checks cover int, double, string, length, buffer and release results; 0x7FFFFFFF is the
    // largest int32_t.
    EXPECT_EQ(KestrelDocumentCount(bad), 0);
    EXPECT_EQ(KestrelPageWidth(bad), 0.0);
    // A bad identifier yields nullptr, unlike a live instance, whose string results are never
    // null.
    EXPECT_EQ(KestrelLibraryVersion(bad), nullptr);
    EXPECT_EQ(KestrelStringResultLength(bad), 0);
    EXPECT_EQ(KestrelCreateBuffer(bad, 10), nullptr);
    EXPECT_EQ(KestrelReleaseLibrary(bad), 0);
  }
  KestrelReleaseLibrary(second);
  KestrelReleaseLibrary(third);
}

TEST(Instances, AFreshInstanceHasOneDocumentWithOneLetterPage) {
  Instance in;
  EXPECT_EQ(KestrelDocumentCount(in.id), 1);
  EXPECT_EQ(KestrelSelectedPage(in.id), 1);
  EXPECT_EQ(KestrelPageCount(in.id), 1);
  EXPECT_EQ(KestrelLastErrorCode(in.id), 0);
  // 612 by 792 points is 8.5 by 11 inches at 72 points per inch.
  EXPECT_EQ(KestrelPageWidth(in.id), 612.0);
  EXPECT_EQ(KestrelPageHeight(in.id), 792.0);
  EXPECT_EQ(Result(in.id, KestrelLibraryVersion(in.id)), "7.12");
}

TEST(Instances, AnExceptionFailsTheCallAndIsNotedOnTheDocument) {
  using kestrel::frame::TKestrelInstance;
  Instance in;
  // The internal record gives access to the current document's warnings, which no exported call
  // here reads.
  TKestrelInstance* record = kestrel::frame::FindInstance(in.id);
  ASSERT_NE(record, nullptr);
  // CallInt turns a thrown exception into a 0 result, so the exception does not leave the call.
  EXPECT_EQ(kestrel::frame::CallInt(
                in.id, [](TKestrelInstance&) -> int32_t { throw std::runtime_error("boom"); }),
            0);
  // Even a non-standard exception such as an int is caught, and the string result is empty rather
  // than null.
  EXPECT_EQ(Result(in.id, kestrel::frame::CallString(
                              in.id, [](TKestrelInstance&) -> kestrel::Bytes { throw 42; })),
            "");
  // Each caught exception adds one warning: a std::exception keeps its message, and anything else
  // is noted as "unknown exception".
  const auto& noted = record->Api->CurrentDocument->Warnings.Items();
  ASSERT_EQ(noted.size(), 2u);
  EXPECT_EQ(noted[0].first, kestrel::TError::Internal);
  EXPECT_EQ(noted[0].second, "boom");
  EXPECT_EQ(noted[1].second, "unknown exception");
}

TEST(Buffers, DeliverEveryByteAndRespectTheirSize) {
  Instance in;
  const char* buffer = KestrelCreateBuffer(in.id, 10);
  ASSERT_NE(buffer, nullptr);
  // The return value is the space left: 10 - 4 = 6.
  EXPECT_EQ(KestrelAddToBuffer(in.id, buffer, "A\0B\0", 4), 6);
  // All ten bytes arrive, the last six zero: five UTF-16 units.
  EXPECT_EQ(Result(in.id, KestrelToPDFUnicode(in.id, buffer)),
            std::string("\xFE\xFF\0A\0B\0\0\0\0\0\0", 12));
  // Only the first six source bytes fit; the last two are dropped.
  EXPECT_EQ(KestrelAddToBuffer(in.id, buffer, "12345678", 8), 0);  // six copied, full
  // Once the buffer is full every add returns 0, so a refused length or null source also reads as
  // 0 here.
  EXPECT_EQ(KestrelAddToBuffer(in.id, buffer, "x", 1), 0);
  EXPECT_EQ(KestrelAddToBuffer(in.id, buffer, "x", -1), 0);
  EXPECT_EQ(KestrelAddToBuffer(in.id, buffer, nullptr, 3), 0);
  EXPECT_EQ(KestrelReleaseBuffer(in.id, buffer), 1);
  // A second release of the same handle fails.
  EXPECT_EQ(KestrelReleaseBuffer(in.id, buffer), 0);
  // A released handle is read as a plain (empty) string, never as freed memory.
  EXPECT_EQ(Result(in.id, KestrelToPDFUnicode(in.id, buffer)), "\xFE\xFF");
  // Sizes of zero or below create no buffer.
  for (int32_t size : {0, -1, INT32_MIN}) EXPECT_EQ(KestrelCreateBuffer(in.id, size), nullptr);
  EXPECT_EQ(KestrelReleaseBuffer(in.id, nullptr), 0);
  EXPECT_EQ(KestrelAddToBuffer(in.id, nullptr, "x", 1), 0);
}

TEST(Buffers, AFiveByteSmallerSourceAndOddUtf16Lengths) {
  Instance in;
  // An odd size leaves a final UTF-16 unit with only one source byte.
  const char* small = KestrelCreateBuffer(in.id, 5);
  EXPECT_EQ(KestrelAddToBuffer(in.id, small, "ABCDEFGH", 8), 0);  // five copied
  // Five bytes read as UTF-16: three units, the last from "E" and a zero byte.
  EXPECT_EQ(Result(in.id, KestrelToPDFUnicode(in.id, small)),
            std::string("\xFE\xFF" "BADC\0E", 8));
}

TEST(Buffers, ABufferOfAnotherInstanceIsReadAsAString) {
  Instance a, b;
  const char* buffer = KestrelCreateBuffer(a.id, 4);
  KestrelAddToBuffer(a.id, buffer, "WXYZ", 4);
  // For instance b the handle is just a pointer to a NUL-terminated string.
  EXPECT_EQ(Result(b.id, KestrelToPDFUnicode(b.id, buffer)), "\xFE\xFF");
  // The owning instance reads its buffer as UTF-16 with each byte pair swapped: "WX" and "YZ"
  // become "XW" and "ZY" after the FE FF mark.
  EXPECT_EQ(Result(a.id, KestrelToPDFUnicode(a.id, buffer)), "\xFE\xFFXWZY");
  // A buffer can be released only through the instance that created it.
  EXPECT_EQ(KestrelReleaseBuffer(b.id, buffer), 0);
}

TEST(StringResults, StayUntilTheNextStringCallAndAreNeverNull) {
  Instance in;
  const char* version = KestrelLibraryVersion(in.id);
  // A call that returns no string leaves the earlier string result in place.
  EXPECT_EQ(KestrelDocumentCount(in.id), 1);  // no string: the result stays
  EXPECT_STREQ(version, "7.12");
  // Four is the length of "7.12".
  EXPECT_EQ(KestrelStringResultLength(in.id), 4);
  // An unknown information key still yields a valid pointer, to an empty string.
  const char* empty = KestrelGetInformation(in.id, 99);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  EXPECT_EQ(KestrelStringResultLength(in.id), 0);
  // A null source converts to the byte order mark alone.
  const char* unicode = KestrelToPDFUnicode(in.id, nullptr);
  EXPECT_EQ(Result(in.id, unicode), "\xFE\xFF");
}

TEST(Documents, ListAndSelections) {
  Instance in;
  const int32_t first = KestrelSelectedDocument(in.id);
  // The only document cannot be removed.
  EXPECT_EQ(KestrelRemoveDocument(in.id, first), 0);  // never the last one
  const int32_t second = KestrelNewDocument(in.id);
  const int32_t third = KestrelNewDocument(in.id);
  ASSERT_TRUE(second && third);
  EXPECT_EQ(KestrelDocumentCount(in.id), 3);
  // A new document becomes the selected one.
  EXPECT_EQ(KestrelSelectedDocument(in.id), third);
  // Positions run from 1 to the count, so 0 and 4 fall outside the range and give 0.
  EXPECT_EQ(KestrelGetDocumentID(in.id, 1), first);
  EXPECT_EQ(KestrelGetDocumentID(in.id, 0), 0);
  EXPECT_EQ(KestrelGetDocumentID(in.id, 4), 0);
  // An unknown identifier fails and leaves the selection unchanged.
  EXPECT_EQ(KestrelSelectDocument(in.id, 123456789), 0);
  EXPECT_EQ(KestrelSelectedDocument(in.id), third);

  // Removing the selected first document selects the one that was second.
  EXPECT_EQ(KestrelSelectDocument(in.id, first), 1);
  EXPECT_EQ(KestrelRemoveDocument(in.id, first), 1);
  EXPECT_EQ(KestrelSelectedDocument(in.id), second);
  // Removing the selected last document selects the one before it.
  EXPECT_EQ(KestrelSelectDocument(in.id, third), 1);
  EXPECT_EQ(KestrelRemoveDocument(in.id, third), 1);
  EXPECT_EQ(KestrelSelectedDocument(in.id), second);
  // Removed identifiers are not reused, so the second removal fails.
  EXPECT_EQ(KestrelRemoveDocument(in.id, third), 0);  // gone for good
  EXPECT_EQ(KestrelSelectDocument(in.id, third), 0);
}

TEST(Settings, TempPathJpegQualityAndRendererOptions) {
  Instance in;
  const std::string original = KestrelGetTempPath(in.id);
  EXPECT_EQ(original.back(), '/');
  EXPECT_EQ(KestrelTestTempPath(in.id), 1);
  // A missing folder is refused, and the earlier path is kept.
  EXPECT_EQ(KestrelSetTempPath(in.id, "/no/such/folder"), 0);
  EXPECT_EQ(std::string(KestrelGetTempPath(in.id)), original);

  const auto dir = std::filesystem::temp_directory_path() / "kestrel-frame-test";
  std::filesystem::create_directories(dir);
  EXPECT_EQ(KestrelSetTempPath(in.id, dir.c_str()), 1);
  // A trailing slash is added to the stored path.
  EXPECT_EQ(std::string(KestrelGetTempPath(in.id)), dir.string() + "/");
  // Setting the path leaves no test.dat behind in the folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "test.dat"));
  std::filesystem::remove_all(dir);
  // With the folder removed, testing the stored path fails.
  EXPECT_EQ(KestrelTestTempPath(in.id), 0);

  // Both 0 and 250 are accepted.
  EXPECT_EQ(KestrelSetJPEGQuality(in.id, 0), 1);
  EXPECT_EQ(KestrelSetJPEGQuality(in.id, 250), 1);
  EXPECT_EQ(KestrelSetGDIPlusOptions(in.id, 0, 0), 1);
  EXPECT_EQ(KestrelSetGDIPlusOptions(in.id, 1, 1), 1);
  // Each of the two options takes only 0 or 1.
  EXPECT_EQ(KestrelSetGDIPlusOptions(in.id, 2, 1), 0);
  EXPECT_EQ(KestrelSetGDIPlusOptions(in.id, 0, 2), 0);
  EXPECT_EQ(KestrelSetGDIPlusFileName(in.id, "/no/such/library.dll"), 0);
}

TEST(Threads, InstancesOnSeparateThreadsDoNotDisturbEachOther) {
  constexpr int kThreads = 4;
  // Each thread counts only in its own slot, so apart from the library the threads write no shared
  // data.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 20; ++round) {
        const int32_t id = KestrelCreateLibrary();
        if (!id) {
          ++failures[t];
          continue;
        }
        const std::string title = "T" + std::to_string(t) + "-" + std::to_string(round);
        // The added document is selected, so information key 2 is set and read back on it, and the
        // document count becomes 2.
        KestrelNewDocument(id);
        KestrelSetInformation(id, 2, title.c_str());
        const char* buffer = KestrelCreateBuffer(id, 8);
        KestrelAddToBuffer(id, buffer, "abc", 3);
        // A title from another thread or round would show up here as a mismatch.
        if (Result(id, KestrelGetInformation(id, 2)) != title) ++failures[t];
        if (KestrelDocumentCount(id) != 2) ++failures[t];
        if (KestrelReleaseLibrary(id) != 1) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
