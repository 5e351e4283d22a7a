// Decoding speed of the stream filters. Flate decoding is timed against plain
// zlib uncompress of the same data in the same run, interleaved so that both
// see the same machine load; the "vs_zlib" counter is our time divided by
// zlib's (1.00 = as fast as zlib). The others report MB/s of decoded output.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>

#include "objects/Ascii85.h"
#include "objects/Flate.h"
#include "objects/LZW.h"

using kestrel::Bytes;

namespace {

// Every generated data set is exactly 16 << 20 = 16,777,216 bytes, so the decoders compared
// against one another see the same amount of output.
constexpr std::size_t kDataSize = std::size_t{16} << 20;

// Page-content-like text: path and text operators with numbers.
Bytes ContentData() {
  // A fixed seed makes std::mt19937 produce the same sequence in every run, so the data and its
  // compression ratio repeat from run to run.
  std::mt19937 gen(1);
  Bytes out;
  // The extra 256 bytes cover the last line appended past kDataSize, which the loop only notices
  // after adding it.
  out.reserve(kDataSize + 256);
  while (out.size() < kDataSize) {
    out += std::to_string(gen() % 600) + "." + std::to_string(gen() % 100) + " " +
           std::to_string(gen() % 800) + " m " + std::to_string(gen() % 600) + " " +
           std::to_string(gen() % 800) + " l S\n";
    // On average one loop in eight adds a text block.
    if (gen() % 8 == 0) out += "BT /F1 12 Tf 72 700 Td (Some text on the page) Tj ET\n";
  }
  // Trims the partial last line so the size is exactly kDataSize.
  out.resize(kDataSize);
  return out;
}

// Image-like samples: smooth RGB gradients with a little noise.
Bytes ImageData() {
  std::mt19937 gen(2);
  Bytes out(kDataSize, '\0');
  const std::size_t width = 2048 * 3;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A row is 2048 RGB pixels. For example, i = 6145 gives x = 1 and y = 1, so the value is (0 +
    // 1 * 2) / 8 + gen() % 4, which is 0 to 3. Larger values wrap in the char cast.
    const std::size_t x = i % width, y = i / width;
    out[i] = static_cast<char>((x / 3 + y * (1 + x % 3)) / 8 + gen() % 4);
  }
  return out;
}

// A mostly blank bitmap: long runs of one value with sparse marks, the kind
// of data that compresses 50 times and more.
Bytes SparseData() {
  std::mt19937 gen(4);
  Bytes out(kDataSize, '\xFF');
  // Steps of 1 to 2000 bytes put a random byte about every thousand bytes into the 0xFF fill.
  for (std::size_t i = 0; i < out.size(); i += 1 + gen() % 2000) out[i] = static_cast<char>(gen());
  return out;
}

// Function-local statics build each data set once, on first use, and every benchmark below shares
// it.
const Bytes& Sparse() {
  static const Bytes data = SparseData();
  return data;
}
const Bytes& Content() {
  static const Bytes data = ContentData();
  return data;
}
const Bytes& Image() {
  static const Bytes data = ImageData();
  return data;
}

// Stops the whole program on a wrong round trip, so a decoder that gives the wrong output is never
// timed.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_filters: %s decoded wrongly\n", what);
    std::exit(1);
  }
}

// ---------------------------------------------------------------- Flate

void BM_FlateDecodeVsZlib(benchmark::State& state) {
  static const char* const kNames[] = {"content", "image", "sparse"};
  // Range 0 selects content and 1 selects image; any other value selects sparse. kNames is indexed
  // by the same range, so only 0 to 2 are registered.
  const Bytes& plain = state.range(0) == 0 ? Content() : state.range(0) == 1 ? Image() : Sparse();
  const Bytes packed = kestrel::FlateEncode(plain);
  Check(kestrel::FlateDecode(packed) == plain, "Flate");
  using Clock = std::chrono::steady_clock;
  double ours = 0, zlib = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Bytes out = kestrel::FlateDecode(packed);
    benchmark::DoNotOptimize(out.data());
    const auto t1 = Clock::now();
    {
      // zlib with the output size known in advance: one buffer, one call.
      std::unique_ptr<Bytef[]> buffer(new Bytef[plain.size()]);
      // length holds the buffer's capacity going in and the decoded length coming out.
      uLongf length = plain.size();
      uncompress(buffer.get(), &length, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size());
      benchmark::DoNotOptimize(buffer.get());
    }
    const auto t2 = Clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count();
    ours += a;
    zlib += std::chrono::duration<double>(t2 - t1).count();
    // With UseManualTime, only our decode time is reported as the iteration time. zlib's time goes
    // only into the counters.
    state.SetIterationTime(a);
  }
  // For example, 16,777,216 bytes over 10 iterations gives 167.77 MB.
  const double megabytes = static_cast<double>(plain.size()) * state.iterations() / 1e6;
  state.counters["MB/s"] = megabytes / ours;
  state.counters["zlib_MB/s"] = megabytes / zlib;
  // Values above 1 mean slower than zlib.
  state.counters["vs_zlib"] = ours / zlib;
  state.counters["ratio"] = static_cast<double>(plain.size()) / packed.size();
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_FlateDecodeVsZlib)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FlateEncode(benchmark::State& state) {
  const Bytes& plain = Content();
  for (auto _ : state) benchmark::DoNotOptimize(kestrel::FlateEncode(plain).data());
  state.SetBytesProcessed(static_cast<int64_t>(plain.size()) * state.iterations());
}
BENCHMARK(BM_FlateEncode)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- LZW

// A plain LZW encoder with early change, clearing the table when full.
Bytes LzwEncode(const Bytes& data) {
  Bytes out;
  uint64_t buffer = 0;
  int bits = 0;
  // Codes are packed most significant bit first. For example, code 256 at width 9 leaves bits = 9,
  // emits buffer >> 1 = 0x80 and keeps one bit pending.
  auto put = [&](int code, int width) {
    buffer = (buffer << width) | static_cast<uint64_t>(code);
    bits += width;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(buffer >> bits));
    }
  };
  // The key is the prefix code shifted past the next byte. Codes stay below 4096, so the key fits
  // in an int.
  std::unordered_map<int, int> table;
  // Code 256 is clear, 257 is end-of-data, and new entries start at 258.
  int width = 9, next = 258;
  put(256, width);
  // The input must hold at least one byte, because the first byte seeds w without any check.
  int w = static_cast<uint8_t>(data[0]);
  for (std::size_t i = 1; i < data.size(); ++i) {
    const int c = static_cast<uint8_t>(data[i]);
    const auto found = table.find(w << 8 | c);
    if (found != table.end()) {
      w = found->second;
      continue;
    }
    put(w, width);
    table[w << 8 | c] = next++;
    // Early change: the width grows as soon as next reaches 1 << width. For example, after code
    // 511 is assigned, next is 512 and later codes are written in 10 bits.
    if (next >= (1 << width) && width < 12) ++width;
    // The table is full at 4096. A clear code is written at the current width, and the state
    // returns to 9-bit codes.
    if (next == 4096) {
      put(256, width);
      table.clear();
      next = 258;
      width = 9;
    }
    w = c;
  }
  put(w, width);
  // The check uses next + 1, counting the entry that w would add, so 257 may be written one bit
  // wider.
  if (next + 1 >= (1 << width) && width < 12) ++width;
  put(257, width);
  // Pads the pending bits with zeros to a whole byte.
  if (bits > 0) out.push_back(static_cast<char>(buffer << (8 - bits)));
  return out;
}

void BM_LZWDecode(benchmark::State& state) {
  const Bytes& plain = Content();
  const Bytes packed = LzwEncode(plain);
  Check(kestrel::LZWDecode(packed, true) == plain, "LZW");
  for (auto _ : state) benchmark::DoNotOptimize(kestrel::LZWDecode(packed, true).data());
  state.SetBytesProcessed(static_cast<int64_t>(plain.size()) * state.iterations());
}
BENCHMARK(BM_LZWDecode)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- text and run-length

void BM_ASCII85Decode(benchmark::State& state) {
  const Bytes& plain = Image();
  const Bytes text = kestrel::ASCII85Encode(plain);
  Check(kestrel::ASCII85Decode(text) == plain, "ASCII85");
  for (auto _ : state) benchmark::DoNotOptimize(kestrel::ASCII85Decode(text).data());
  state.SetBytesProcessed(static_cast<int64_t>(plain.size()) * state.iterations());
}
BENCHMARK(BM_ASCII85Decode)->Unit(benchmark::kMillisecond);

void BM_ASCII85Encode(benchmark::State& state) {
  const Bytes& plain = Image();
  for (auto _ : state) benchmark::DoNotOptimize(kestrel::ASCII85Encode(plain).data());
  state.SetBytesProcessed(static_cast<int64_t>(plain.size()) * state.iterations());
}
BENCHMARK(BM_ASCII85Encode)->Unit(benchmark::kMillisecond);

void BM_ASCIIHexDecode(benchmark::State& state) {
  const Bytes& plain = Image();
  static const char digits[] = "0123456789ABCDEF";
  Bytes text;
  // Each byte becomes two digits, plus one newline per 32 bytes and the closing '>'.
  text.reserve(plain.size() * 2 + plain.size() / 32 + 2);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const auto b = static_cast<uint8_t>(plain[i]);
    // For example, byte 0xA7 becomes "A7".
    text += digits[b >> 4];
    text += digits[b & 15];
    if (i % 32 == 31) text += '\n';
  }
  text += '>';
  Check(kestrel::ASCIIHexDecode(text) == plain, "ASCIIHex");
  for (auto _ : state) benchmark::DoNotOptimize(kestrel::ASCIIHexDecode(text).data());
  state.SetBytesProcessed(static_cast<int64_t>(plain.size()) * state.iterations());
}
BENCHMARK(BM_ASCIIHexDecode)->Unit(benchmark::kMillisecond);

// Run-length data of bitmap-like rows: long runs of one byte between
// stretches of varied bytes.
void BM_RunLengthDecode(benchmark::State& state) {
  std::mt19937 gen(3);
  Bytes plain, packed;
  while (plain.size() < kDataSize) {
    // Runs are 2 to 128 bytes long. The length byte 257 - run maps run 2 to 255 and run 128 to
    // 129.
    const std::size_t run = 2 + gen() % 127;
    // One run in four is 0xFF; the rest are 0x00.
    const char value = static_cast<char>(gen() % 4 == 0 ? 0xFF : 0x00);
    plain.append(run, value);
    packed += static_cast<char>(257 - run);
    packed += value;
    const std::size_t literal = 1 + gen() % 128;
    // Literal stretches are 1 to 128 bytes, written as a count byte of 0 to 127.
    packed += static_cast<char>(literal - 1);
    for (std::size_t i = 0; i < literal; ++i) {
      const char b = static_cast<char>(gen());
      plain += b;
      packed += b;
    }
  }
  // Byte 128 ends the data. plain may run slightly past kDataSize because it is not trimmed.
  packed += static_cast<char>(128);
  Check(kestrel::RunLengthDecode(packed) == plain, "RunLength");
  for (auto _ : state) benchmark::DoNotOptimize(kestrel::RunLengthDecode(packed).data());
  state.SetBytesProcessed(static_cast<int64_t>(plain.size()) * state.iterations());
}
BENCHMARK(BM_RunLengthDecode)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs all the benchmarks registered above.
BENCHMARK_MAIN();
