// Text layout on long texts: Latin text of 128 KB to 1 MB and Japanese
// text (two-byte units without spaces) of 25 KB to 200 KB wrapped into a
// box, and the growth of the time from 1x to 8x (linear work reads about
// 8).
//
// `bench_layout --document PAGES TEXTFILE OUT` instead draws one text box a
// page, each with its own paragraph of TEXTFILE (paragraphs separated by
// blank lines), saves OUT and prints the seconds taken; bench/layout.sh
// sets that against reportlab's Paragraph making the same document.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/API.h"

using namespace kestrel;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Latin(std::size_t bytes) {
  static const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                "adipiscing", "elit", "sed", "do", "eiusmod", "tempor",
                                "incididunt", "ut", "labore", "et", "dolore", "magna",
                                "aliqua", "\xE9t\xE9", "Supercalifragilisticexpialidocious"};
  std::string text;
  unsigned seed = 7;
  while (text.size() < bytes) {
    seed = seed * 1103515245 + 12345;
    text += words[(seed >> 16) % (sizeof(words) / sizeof(words[0]))];
    text += ((seed >> 8) % 40 == 0) ? "\r\n" : " ";
  }
  text.resize(bytes);
  return text;
}

// UTF-16 host text, low byte first behind FF FE: Japanese characters, a
// line break now and then.
std::string Japanese(std::size_t bytes) {
  std::string text = "\xFF\xFE";
  unsigned seed = 11;
  while (text.size() < bytes) {
    seed = seed * 1103515245 + 12345;
    if ((seed >> 8) % 300 == 0) {
      text += std::string("\r\0\n\0", 4);
      continue;
    }
    const unsigned code = 0x4E00 + (seed >> 16) % 0x5000;
    text += static_cast<char>(code & 0xFF);
    text += static_cast<char>(code >> 8);
  }
  text.resize(bytes & ~std::size_t{1});
  return text;
}

// Best of five: the text wrapped (lines counted), and wrapped into a box
// tall enough for all of it and drawn.
void BoxTime(bool japanese, const std::string& text, int32_t& lines, double& wrap,
             double& box) {
  wrap = box = 1e9;
  for (int round = 0; round < 5; ++round) {
    TKestrel0712 api;
    if (japanese) api.AddCJKFont(1);
    else api.AddStandardFont(4);
    api.SetTextSize(10);
    api.BeginPageUpdate();
    auto start = std::chrono::steady_clock::now();
    lines = api.GetWrappedTextLineCount(468, text);
    wrap = std::min(wrap, Seconds(start));
    start = std::chrono::steady_clock::now();
    lines = api.DrawTextBox(72, 720, 468, 1e9, text, 1);
    api.EndPageUpdate();
    box = std::min(box, Seconds(start));
  }
}

void Growth(const char* what, bool japanese, std::size_t base) {
  std::printf("%-10s %10s %8s %10s %8s %10s %8s\n", what, "bytes", "lines", "wrap_s",
              "growth", "box_s", "growth");
  double firstWrap = 0, firstBox = 0;
  for (std::size_t scale : {1, 2, 4, 8}) {
    const std::string text = japanese ? Japanese(base * scale) : Latin(base * scale);
    int32_t lines = 0;
    double wrap = 0, box = 0;
    BoxTime(japanese, text, lines, wrap, box);
    if (scale == 1) {
      firstWrap = wrap;
      firstBox = box;
    }
    std::printf("%-10s %10zu %8d %10.4f %7.2fx %10.4f %7.2fx\n", what, text.size(), lines, wrap,
                firstWrap > 0 ? wrap / firstWrap : 0, box, firstBox > 0 ? box / firstBox : 0);
  }
}

int Document(int pages, const char* textFile, const char* out) {
  std::ifstream in(textFile, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> paragraphs;
  const std::string text = all.str();
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    paragraphs.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (paragraphs.empty()) return 1;
  const auto start = std::chrono::steady_clock::now();
  TKestrel0712 api;
  api.AddStandardFont(4);
  api.SetTextSize(10);
  api.SetTextAlign(3);
  for (int page = 0; page < pages; ++page) {
    if (page > 0) api.NewPage();
    api.DrawTextBox(72, 720, 468, 648, paragraphs[static_cast<std::size_t>(page) % paragraphs.size()], 1);
  }
  if (api.SaveToFile(out) != 1) return 1;
  std::printf("%.4f\n", Seconds(start));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // `--wrap latin|japanese BYTES`: one wrapping only, for instruction
  // counters (perf stat) that the shared machine's load does not disturb.
  if (argc == 4 && std::strcmp(argv[1], "--wrap") == 0) {
    const bool japanese = std::strcmp(argv[2], "japanese") == 0;
    const std::size_t bytes = std::strtoul(argv[3], nullptr, 10);
    const std::string text = japanese ? Japanese(bytes) : Latin(bytes);
    TKestrel0712 api;
    if (japanese) api.AddCJKFont(1);
    else api.AddStandardFont(4);
    api.SetTextSize(10);
    std::printf("%d\n", api.GetWrappedTextLineCount(468, text));
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "--document") == 0)
    return Document(std::atoi(argv[2]), argv[3], argv[4]);
  Growth("latin", false, 128 << 10);
  Growth("japanese", true, 25 << 10);
  return 0;
}
