// Replays every saved fuzz input (tests/fuzz/corpus/<target>/*) through the
// same entry point the fuzzer used, with the normal sanitizer build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

TEST(FuzzRegressions, EverySavedInputRunsCleanly) {
  // KESTREL_SOURCE_DIR comes from the build, and each target reads the folder named after it.
  const fs::path root = fs::path(KESTREL_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
  ASSERT_FALSE(kestrel::fuzz::Targets().empty());
  int replayed = 0;
  for (const auto& target : kestrel::fuzz::Targets()) {
    const fs::path dir = root / std::string(target.name);
    // A target with no saved folder is skipped, not failed.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The trace names the input file in any failure.
      SCOPED_TRACE(entry.path().string());
      // Every input must make its target return 0.
      EXPECT_EQ(0, target.fn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
      ++replayed;
    }
  }
  // The count is reported, so a run that found no inputs shows 0 replayed.
  RecordProperty("replayed", replayed);
}
