// Fonts of font files on the hot path: adding an embedded TrueType font
// from its file, adding a 200-character glyph-outline subset, and the
// codes of a text in the subset.
//
// `bench_truetype --document PAGES FILE TTF` instead makes a document of
// PAGES pages of text in both fonts, saves it to FILE and prints the
// seconds taken; bench/truetype.sh sets that against reportlab making the
// same document with the same TrueType file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/API.h"

using namespace kestrel;

namespace {

const std::string kFontFile =
    std::string(KESTREL_SHARED_DIR) + "/corpus/fontfiles/LiberationSans-Regular.ttf";
// The installed family of the same file (fonts-liberation2).
constexpr const char* kFamily = "Liberation Sans";

// 200 characters: printable ASCII and Latin-1, then ten Greek letters
// (those of the subset lines among them).
std::u16string SubsetCharacters() {
  std::u16string chars;
  for (char16_t c = 0x20; c < 0x7F; ++c) chars += c;
  for (char16_t c = 0xA1; c <= 0xFF; ++c) chars += c;
  chars += u"\u03A9\u03BB\u03B1\u03C3\u0391\u0392\u0393\u0394\u0395\u0396";
  return chars;
}

std::string Line(int page, int line) {
  return "Page " + std::to_string(page) + ", line " + std::to_string(line) +
         ": The quick brown fox jumps over the lazy dog; \xE9t\xE9 \x80 12.50.";
}

std::u16string SubsetLine(int page, int line) {
  const std::string head = std::to_string(page) + "." + std::to_string(line);
  std::u16string text(head.begin(), head.end());
  return text + u" \u03A9\u03BB\u03B1\u03C3 \u00C6\u00D8\u00C5 \u00BF\u00A1 {[<>]} ~^";
}

void BM_AddEmbeddedTrueTypeFont(benchmark::State& state) {
  for (auto _ : state) {
    TKestrel0712 api;
    if (api.AddTrueTypeFontFromFile(kFontFile) == 0) state.SkipWithError("no font");
  }
}
BENCHMARK(BM_AddEmbeddedTrueTypeFont)->Unit(benchmark::kMillisecond);

void BM_AddSubsetFont_200Characters(benchmark::State& state) {
  const std::u16string chars = SubsetCharacters();
  for (auto _ : state) {
    TKestrel0712 api;
    if (api.AddSubsettedFont(kFamily, 1, chars) == 0) state.SkipWithError("no font");
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_AddSubsetFont_200Characters)->Unit(benchmark::kMillisecond);

void BM_SubsetString_1000Characters(benchmark::State& state) {
  TKestrel0712 api;
  const std::u16string chars = SubsetCharacters();
  api.AddSubsettedFont(kFamily, 1, chars);
  std::u16string text;
  while (text.size() < 1000) text += chars;
  text.resize(1000);
  for (auto _ : state) benchmark::DoNotOptimize(api.GetSubsetString(text));
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SubsetString_1000Characters);

int Document(int pages, const char* file, const char* ttf) {
  const auto start = std::chrono::steady_clock::now();
  TKestrel0712 api;
  const int32_t body = api.AddTrueTypeFontFromFile(ttf);
  const int32_t subset = api.AddSubsettedFont(kFamily, 1, SubsetCharacters());
  if (body == 0 || subset == 0) return 1;
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) api.NewPage();
    for (int line = 0; line < 60; ++line) {
      const double y = 760 - line * 12;
      if (line % 10 == 0) {
        api.SelectFont(subset);
        api.SetTextSize(12);
        api.DrawText(50, y, api.GetSubsetString(SubsetLine(page, line)));
      } else {
        if (line % 10 == 1) {
          api.SelectFont(body);
          api.SetTextSize(10);
        }
        api.DrawText(50, y, Line(page, line));
      }
    }
  }
  if (api.SaveToFile(file) != 1) return 1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", took.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--document") == 0)
    return Document(std::atoi(argv[2]), argv[3], argv[4]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
