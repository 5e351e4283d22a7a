// The content layer sits below pages, fonts and images: what its files, and
// those of fonts and images, may include.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Rule {
  const char* folder;
  // Project headers (the part of an include before the first slash, or the
  // whole name) a file of the folder may include.
  std::vector<std::string> allowed;
};

TEST(Layering, ContentFontsAndImagesIncludeNothingAboveThem) {
  const std::vector<Rule> rules = {
      {"content", {"content", "document", "objects", "platform", "Limits.h"}},
      {"fonts", {"fonts", "content", "document", "objects", "platform", "Limits.h", "Utf8.h"}},
      {"images", {"images", "content", "document", "objects", "platform", "Limits.h"}},
  };
  const std::regex include("^#include \"([^\"/]+)(/[^\"]*)?\"");
  const std::filesystem::path src = std::filesystem::path(KESTREL_SOURCE_DIR) / "src";
  for (const Rule& rule : rules) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(src / rule.folder)) {
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string top = m[1].str();
        bool ok = false;
        for (const std::string& a : rule.allowed) ok = ok || top == a;
        EXPECT_TRUE(ok) << entry.path().filename().string() << " includes " << line;
      }
    }
    EXPECT_GT(files, 0) << rule.folder;
  }
}

}  // namespace
