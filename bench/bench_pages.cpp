// The page tree at scale. Every measure below must grow in proportion to
// the number of pages (the complexity fit should read "N" with a small
// error): selecting every page of a document made with NewPages in order
// and in random order, saving it, deleting every other page one call at a
// time, and moving pages one at a time. bench/pages.sh sets the same work
// beside qpdf and MuPDF.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "document/Document.h"
#include "frame/API.h"

using namespace kestrel;

namespace {

// Each iteration times only its own work (making the document it works on
// is left out).
void LargeSizes(benchmark::internal::Benchmark* b) {
  for (int n : {12'500, 25'000, 50'000, 100'000}) b->Arg(n);
  b->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
}

void EditSizes(benchmark::internal::Benchmark* b) {
  for (int n : {2'500, 5'000, 10'000, 20'000, 40'000}) b->Arg(n);
  b->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A new document of `pages` pages, made with NewPages.
void MakePages(TKestrel0712& api, int pages) {
  for (int made = 1; made < pages;) {
    const int step = std::min(99'999, pages - made);
    api.NewPages(step);
    made += step;
  }
}

void BM_NewPages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TKestrel0712 api;
    const auto start = Clock::now();
    MakePages(api, n);
    state.SetIterationTime(Since(start));
    if (api.PageCount() != n) state.SkipWithError("wrong page count");
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_NewPages)->Apply(LargeSizes);

void SelectAll(benchmark::State& state, bool shuffled) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (auto _ : state) {
    TKestrel0712 api;
    MakePages(api, n);
    // A document loaded from text knows nothing of its tree yet.
    api.LoadFromString(api.SaveToString());
    const auto start = Clock::now();
    int32_t selected = 0;
    for (int32_t page : order) selected += api.SelectPage(page);
    state.SetIterationTime(Since(start));
    if (selected != n) state.SkipWithError("a page was not selected");
  }
  state.SetComplexityN(n);
}
void BM_SelectInOrder(benchmark::State& state) { SelectAll(state, false); }
void BM_SelectRandomOrder(benchmark::State& state) { SelectAll(state, true); }
BENCHMARK(BM_SelectInOrder)->Apply(LargeSizes);
BENCHMARK(BM_SelectRandomOrder)->Apply(LargeSizes);

void BM_Save(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TKestrel0712 api;
  MakePages(api, n);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    bytes = api.SaveToString().size();
    state.SetIterationTime(Since(start));
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.SetComplexityN(n);
}
BENCHMARK(BM_Save)->Apply(LargeSizes);

// Pages 2, 4, 6, ... deleted one call each; the save that follows is
// timed too (it finishes the streams the deleted pages left).
void BM_DeleteEveryOtherPage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TKestrel0712 api;
    MakePages(api, n);
    const auto start = Clock::now();
    for (int32_t page = 2; page <= api.PageCount(); ++page) api.DeletePages(page, 1);
    api.SaveToString();
    state.SetIterationTime(Since(start));
    if (api.PageCount() != (n + 1) / 2) state.SkipWithError("wrong page count");
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_DeleteEveryOtherPage)->Apply(EditSizes);

// The page order reversed by moving the last page to the front, then to
// second place, and so on: one call per page.
void BM_MovePages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TKestrel0712 api;
    MakePages(api, n);
    const auto start = Clock::now();
    int32_t moved = 0;
    for (int32_t place = 1; place < n; ++place) {
      api.SelectPage(n);
      moved += api.MovePage(place);
    }
    state.SetIterationTime(Since(start));
    if (moved != n - 1) state.SkipWithError("a page did not move");
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_MovePages)->Apply(EditSizes);

}  // namespace

BENCHMARK_MAIN();
