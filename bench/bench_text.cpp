// Text on the hot path: measuring a long text (a table index per
// character), and drawing many short texts on one page in page update mode
// (time linear in the number of calls: the fits below should read "N").
//
// `bench_text --document PAGES FILE` instead makes a document of PAGES pages
// of text lines, saves it to FILE and prints the seconds taken;
// bench/text.sh sets that against libHaru making the same document.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/API.h"

using namespace kestrel;

namespace {

// The lines of the document bench/text/text_maker.c writes too.
std::string Line(int page, int line) {
  std::string text = "Page " + std::to_string(page) + ", line " + std::to_string(line) +
                     ": The quick brown fox jumps over the lazy dog; \xE9t\xE9 \x80 12.50.";
  return text;
}

void BM_TextWidth_1000Characters(benchmark::State& state) {
  TKestrel0712 api;
  api.AddStandardFont(8);
  std::string text;
  while (text.size() < 1000) text += "Sphinx of black quartz, judge my vow! ";
  text.resize(1000);
  double width = 0;
  for (auto _ : state) {
    width = api.GetTextWidth(text);
    benchmark::DoNotOptimize(width);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["width_pt"] = width;
}
BENCHMARK(BM_TextWidth_1000Characters);

void BM_ShortTexts_UpdateMode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    TKestrel0712 api;
    api.AddStandardFont(4);
    api.BeginPageUpdate();
    for (int i = 0; i < n; ++i) api.DrawText(10 + (i % 50) * 11, 10 + (i / 50 % 70) * 11, "ab12");
    api.EndPageUpdate();
    bytes = api.GetPageContent().size();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["content_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ShortTexts_UpdateMode)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

int Document(int pages, const char* file) {
  const auto start = std::chrono::steady_clock::now();
  TKestrel0712 api;
  const int32_t body = api.AddStandardFont(4);
  const int32_t heading = api.AddStandardFont(9);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) api.NewPage();
    for (int line = 0; line < 60; ++line) {
      // The font changes for each heading and back after it.
      const bool head = line % 10 == 0;
      if (head || line % 10 == 1) {
        api.SelectFont(head ? heading : body);
        api.SetTextSize(head ? 12 : 10);
      }
      api.DrawText(50, 760 - line * 12, Line(page, line));
    }
  }
  if (api.SaveToFile(file) != 1) return 1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", took.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--document") == 0)
    return Document(std::atoi(argv[2]), argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
