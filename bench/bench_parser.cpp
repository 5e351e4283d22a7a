// Syntax reader throughput (bytes_per_second is the figure to read) on two
// kinds of text: a long array of references such as a large "Kids" array,
// and dictionary-heavy text such as a file's page objects or one dictionary
// with very many keys. The complexity fit of the reference array should
// read "N".
#include <benchmark/benchmark.h>

#include <string>

#include "objects/Structure.h"

using namespace kestrel;

namespace {

std::string ReferenceArray(int count) {
  std::string text = "[";
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + " 0 R ";
  text += "]";
  return text;
}

// An array of page-like dictionaries with nested dictionaries, arrays,
// names, numbers, strings and references.
std::string PageDictionaries(int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 10);
    text +=
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /CropBox [0 0 612.5 792.25]\n"
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> /ProcSet [/PDF /Text /ImageB]\n"
        "/XObject << /Im" +
        n + " " + n + " 0 R >> >>\n/Contents " + n +
        " 0 R /Rotate 0 /Annots [ << /Subtype /Link /Rect [10 20 30.5 40] "
        "/URI (http://example.com/page" +
        n + ") /Border [0 0 0] >> ] /StructParents " + n + " >>\n";
  }
  text += "]";
  return text;
}

// One dictionary with `count` distinct keys.
std::string WideDictionary(int count) {
  std::string text = "<<";
  for (int i = 0; i < count; ++i) text += " /Key" + std::to_string(i) + " " + std::to_string(i);
  text += " >>";
  return text;
}

void RunParse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(text);
    if (!obj) state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(obj);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_ParseReferenceArray(benchmark::State& state) {
  const std::string text = ReferenceArray(static_cast<int>(state.range(0)));
  RunParse(state, text);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseReferenceArray)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_ParsePageDictionaries(benchmark::State& state) {
  RunParse(state, PageDictionaries(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParsePageDictionaries)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_ParseWideDictionary(benchmark::State& state) {
  RunParse(state, WideDictionary(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseWideDictionary)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
