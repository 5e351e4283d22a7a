// Drawing on one page: every drawing call stores the page's content, and
// page update mode stores it once at the end. Both must cost time linear in
// the number of calls (the fits below should read "N"): storing appends what
// changed instead of copying the whole page each time.
//
// `bench_painter --shapes N FILE` instead makes a page of N shapes (boxes,
// circles and lines in changing colours), saves it to FILE and prints the
// seconds taken; bench/painter.sh sets that against reportlab.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/API.h"

using namespace kestrel;

namespace {

// Draws shape `i` of a grid of small boxes, circles and lines.
void DrawShape(TKestrel0712& api, int i) {
  const double x = 10 + (i % 100) * 5.9, y = 10 + ((i / 100) % 100) * 7.7;
  api.SetFillColor((i % 7) / 7.0, (i % 11) / 11.0, (i % 13) / 13.0);
  switch (i % 3) {
    case 0: api.DrawBox(x, y + 4, 4, 4, 1); break;
    case 1: api.DrawCircle(x + 2, y + 2, 2, 2); break;
    default: api.DrawLine(x, y, x + 4, y + 4); break;
  }
}

void DrawingCalls(benchmark::State& state, bool updateMode) {
  const int n = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    TKestrel0712 api;
    if (updateMode) api.BeginPageUpdate();
    for (int i = 0; i < n; ++i) DrawShape(api, i);
    if (updateMode) api.EndPageUpdate();
    bytes = api.GetPageContent().size();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["content_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_DrawingCalls_UpdateModeOff(benchmark::State& state) { DrawingCalls(state, false); }
void BM_DrawingCalls_UpdateModeOn(benchmark::State& state) { DrawingCalls(state, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {10'000, 30'000, 100'000}) b->Arg(n);
  b->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DrawingCalls_UpdateModeOff)->Apply(Sizes);
BENCHMARK(BM_DrawingCalls_UpdateModeOn)->Apply(Sizes);

int Shapes(int n, const char* file) {
  const auto start = std::chrono::steady_clock::now();
  TKestrel0712 api;
  for (int i = 0; i < n; ++i) DrawShape(api, i);
  if (api.SaveToFile(file) != 1) return 1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", took.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--shapes") == 0) return Shapes(std::atoi(argv[2]), argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
