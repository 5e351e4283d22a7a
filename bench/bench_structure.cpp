// The object pool: creating, replacing and releasing objects must cost time
// linear in their number (the complexity fit below should read "N"),
// objects must stay small and replaced values must not stay behind (bytes
// per object, measured from the heap).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "objects/Structure.h"

using namespace kestrel;

namespace {

// Sizes from well inside the caches to well beyond them, with a linear fit.
void ScalingSizes(benchmark::internal::Benchmark* b) {
  for (int n : {10'000, 100'000, 1'000'000, 4'000'000}) b->Arg(n);
  b->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

// Builds `n` objects hanging from arrays of 1000 items under one root array,
// then releases the root, which frees everything.
void BM_CreateAndReleaseTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TPDFStructure pool;
    TPDFArray* root = pool.NewEmptyArray();
    TPDFArray* leaf = nullptr;
    for (int i = 0; i < n; ++i) {
      if (i % 1000 == 0) {
        leaf = pool.NewEmptyArray();
        root->Add(leaf);
      }
      leaf->Add(pool.NewNumber(i));
    }
    root->Release();
    if (pool.ObjectCount() != 0) state.SkipWithError("objects left behind");
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateAndReleaseTree)->Apply(ScalingSizes);

// Objects released one by one, each with ReleaseObject, oldest first and
// newest first: both orders must stay linear.
void BM_ReleaseOneByOne(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TPDFObject*> objects(static_cast<std::size_t>(n));
  for (auto _ : state) {
    TPDFStructure pool;
    for (int i = 0; i < n; ++i) objects[static_cast<std::size_t>(i)] = pool.NewReference(i, 0);
    for (int i = 0; i < n; i += 2) pool.ReleaseObject(objects[static_cast<std::size_t>(i)]);
    for (int i = n - 1; i >= 0; i -= 2) pool.ReleaseObject(objects[static_cast<std::size_t>(i)]);
    if (pool.ObjectCount() != 0) state.SkipWithError("objects left behind");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReleaseOneByOne)->Apply(ScalingSizes);

// Replacing the values of a few entries, each replacement a new number:
// the cost of setting an entry, releasing the value it held included.
void BM_ReplaceEntries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const char* keys[] = {"Type", "Count", "OpenAction", "Kids"};
  for (auto _ : state) {
    TPDFStructure pool;
    TPDFDictionary* dict = pool.NewDictionary();
    for (int i = 0; i < n; ++i) dict->SetValueByName(keys[i % 4], pool.NewNumber(i));
    benchmark::DoNotOptimize(dict->Count());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceEntries)->Apply(ScalingSizes);

// Heap bytes per object for each common kind, pool registry included. The
// last two set the same entry over and over: what each replacement leaves
// behind, which should be nothing.
void BM_BytesPerObject(benchmark::State& state) {
  const int n = 1'000'000;
  const int kind = static_cast<int>(state.range(0));
  double perObject = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    {
      TPDFStructure pool;
      TPDFDictionary* dict = pool.NewDictionary();
      for (int i = 0; i < n; ++i) {
        switch (kind) {
          case 0:
            pool.NewNumber(i);
            break;
          case 1:
            pool.NewReference(i, 0);
            break;
          case 2:
            pool.NewName("Name");
            break;
          case 3:
            dict->SetValueByName("Type", pool.NewNull());
            break;
          case 4:
            dict->SetValueByName("OpenAction", pool.NewNull());
            break;
        }
      }
      perObject = static_cast<double>(mallinfo2().uordblks - before) / n;
    }
  }
  state.counters["bytes_per_object"] = perObject;
  static const char* names[] = {"number", "reference", "name", "replaced /Type entry",
                                "replaced /OpenAction entry"};
  state.SetLabel(names[kind]);
}
BENCHMARK(BM_BytesPerObject)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
