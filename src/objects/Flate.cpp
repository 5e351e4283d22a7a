#include "objects/Flate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrel {

namespace {

// zlib counts in 32-bit units; larger buffers are handed over in slices.
constexpr std::size_t kZlibSlice = UINT_MAX;

// Growth of the inflate output. Writing into a std::string means making room
// with resize, which zero-fills; so the buffer reserves a guess of twice the
// input up front (capacity costs nothing until touched) and is resized in
// steps of a quarter of its size, which zero-fills little beyond what is
// decoded. Past the reserve the string's own capacity doubling takes over,
// so the copies stay a fraction of the final size; a fixed growth step
// would copy quadratically on highly compressed data. The guess stays
// modest on purpose: a large reserve for data that turns out poorly
// compressed costs fresh pages that the allocator cannot reuse.
constexpr std::size_t kInflateReserveFactor = 2;
constexpr std::size_t kInflateMinimumStart = 4096;
constexpr std::size_t kInflateMinimumStep = 65536;

std::size_t RoundUp256(std::size_t n) {
  return (n + 255) & ~std::size_t{255};
}

}  // namespace

Bytes FlateEncode(std::string_view data) {
  if (data.empty()) return {};
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  Bytes out(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                6) != Z_OK)
    return {};
  out.resize(length);
  out.shrink_to_fit();
  return out;
}

Bytes FlateDecode(std::string_view data, std::size_t maxOutput) {
  Bytes out;
  if (data.empty() || maxOutput == 0) return out;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return out;

  const std::size_t input = std::max(RoundUp256(data.size()), kInflateMinimumStart);
  out.reserve(input >= maxOutput / kInflateReserveFactor ? maxOutput
                                                         : input * kInflateReserveFactor);
  out.resize(std::min(input, maxOutput));
  std::size_t consumed = 0;  // input bytes handed to zlib so far
  std::size_t produced = 0;  // output bytes written so far
  for (;;) {
    if (zs.avail_in == 0 && consumed < data.size()) {
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
      zs.avail_in = static_cast<uInt>(std::min(data.size() - consumed, kZlibSlice));
      consumed += zs.avail_in;
    }
    if (produced == out.size()) {
      if (out.size() >= maxOutput) break;  // the cap: keep what we have
      const std::size_t step = std::max(out.size() / 4, kInflateMinimumStep);
      out.resize(out.size() + std::min(step, maxOutput - out.size()));
    }
    const uInt room = static_cast<uInt>(std::min(out.size() - produced, kZlibSlice));
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = room;
    const int ret = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (ret == Z_STREAM_END) break;
    // Corrupt data, a preset dictionary or no memory: stop with what we have.
    if (ret != Z_OK && ret != Z_BUF_ERROR) break;
    if (zs.avail_out == 0) continue;  // wants more room: the next round grows the buffer
    // Room is left, so inflate ran out of input: feed the next slice, or stop
    // when there is none (the data was cut short).
    if (zs.avail_in != 0 || consumed == data.size()) break;
  }
  inflateEnd(&zs);
  out.resize(produced);
  // Keep no more slack than ordinary string growth would leave: give the
  // reserve back when the data decoded to less than half of it.
  if (out.capacity() - produced > produced) out.shrink_to_fit();
  return out;
}

namespace {

// Decodes one PNG-filtered row of `length` bytes from `in` to `out`. `prev`
// is the decoded previous row, or nullptr for the first row. The decode may
// run in place with `out` before `in`: every input byte is read before the
// output byte at or after its own place is written.
void DecodePngRow(uint8_t* out, const uint8_t* in, const uint8_t* prev, std::size_t length,
                  std::size_t bpp, uint8_t type) {
  const std::size_t first = std::min(bpp, length);  // bytes of the first pixel
  switch (type) {
    case 1:  // Sub
      std::memmove(out, in, first);
      for (std::size_t j = first; j < length; ++j)
        out[j] = static_cast<uint8_t>(in[j] + out[j - bpp]);
      return;
    case 2:  // Up
      if (!prev) break;
      for (std::size_t j = 0; j < length; ++j) out[j] = static_cast<uint8_t>(in[j] + prev[j]);
      return;
    case 3:  // Average
      if (!prev) {
        std::memmove(out, in, first);
        for (std::size_t j = first; j < length; ++j)
          out[j] = static_cast<uint8_t>(in[j] + (out[j - bpp] >> 1));
        return;
      }
      for (std::size_t j = 0; j < first; ++j) out[j] = static_cast<uint8_t>(in[j] + (prev[j] >> 1));
      for (std::size_t j = first; j < length; ++j)
        out[j] = static_cast<uint8_t>(in[j] + ((out[j - bpp] + prev[j]) >> 1));
      return;
    case 4:  // Paeth
      if (!prev) {
        // With nothing above, the predictor always picks the left byte.
        DecodePngRow(out, in, nullptr, length, bpp, 1);
        return;
      }
      // Within the first pixel left and upper-left are 0, so up wins.
      for (std::size_t j = 0; j < first; ++j) out[j] = static_cast<uint8_t>(in[j] + prev[j]);
      for (std::size_t j = first; j < length; ++j) {
        const int a = out[j - bpp], b = prev[j], c = prev[j - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[j] = static_cast<uint8_t>(in[j] + predicted);
      }
      return;
    default:
      break;
  }
  std::memmove(out, in, length);  // type 0, unknown types, Up on the first row
}

// Rows of `columns` pixels of `colors` samples of `bits` bits each; the
// filters work on whole bytes, a pixel's bytes (at least one) apart.
Bytes UndoPng(Bytes data, int colors, int bits, int columns) {
  if (colors <= 0 || columns <= 0) return {};
  const uint64_t rowLength = (static_cast<uint64_t>(colors) * static_cast<uint64_t>(columns) *
                                  static_cast<uint64_t>(bits) + 7) / 8;
  if (rowLength >= data.size()) return {};  // not even one whole row
  const std::size_t length = static_cast<std::size_t>(rowLength);
  const std::size_t bpp = std::max<std::size_t>(1, (static_cast<std::size_t>(colors) * bits) / 8);
  const std::size_t rows = data.size() / (length + 1);
  // Decoded rows are shorter than encoded ones, so they are written in
  // place over the encoded data, ahead of what is still to be read.
  uint8_t* base = reinterpret_cast<uint8_t*>(data.data());
  for (std::size_t r = 0; r < rows; ++r) {
    const uint8_t* in = base + r * (length + 1);
    uint8_t* out = base + r * length;
    DecodePngRow(out, in + 1, r ? out - length : nullptr, length, bpp, in[0]);
  }
  data.resize(rows * length);
  return data;
}

Bytes UndoTiff(Bytes data, int colors, int bits, int columns) {
  if (colors != 1 && colors != 3 && colors != 4) return data;
  if (columns <= 0) return data;
  const uint64_t samples = static_cast<uint64_t>(colors) * static_cast<uint64_t>(columns);
  const uint64_t rowLength = (samples * static_cast<uint64_t>(bits) + 7) / 8;
  if (rowLength > data.size()) return data;
  const std::size_t length = static_cast<std::size_t>(rowLength);
  const std::size_t step = static_cast<std::size_t>(colors);
  const std::size_t rows = data.size() / length;
  uint8_t* base = reinterpret_cast<uint8_t*>(data.data());
  for (std::size_t r = 0; r < rows; ++r) {
    uint8_t* row = base + r * length;
    if (bits == 8) {
      for (std::size_t j = step; j < length; ++j)
        row[j] = static_cast<uint8_t>(row[j] + row[j - step]);
    } else if (bits == 16) {
      for (std::size_t j = step; j < samples; ++j) {
        const unsigned sum = (row[2 * j] << 8 | row[2 * j + 1]) +
                             (row[2 * (j - step)] << 8 | row[2 * (j - step) + 1]);
        row[2 * j] = static_cast<uint8_t>(sum >> 8);
        row[2 * j + 1] = static_cast<uint8_t>(sum);
      }
    } else {
      // 1, 2 or 4 bits: each sample adds the one a pixel before, modulo
      // its range.
      const unsigned mask = (1u << bits) - 1;
      auto at = [&](std::size_t j) {
        const std::size_t bit = j * static_cast<std::size_t>(bits);
        return std::pair<std::size_t, int>(bit >> 3, 8 - bits - static_cast<int>(bit & 7));
      };
      for (std::size_t j = step; j < samples; ++j) {
        const auto [byte, shift] = at(j);
        const auto [before, beforeShift] = at(j - step);
        const unsigned sum = ((row[byte] >> shift) + (row[before] >> beforeShift)) & mask;
        row[byte] = static_cast<uint8_t>((row[byte] & ~(mask << shift)) | sum << shift);
      }
    }
  }
  return data;
}

}  // namespace

Bytes UndoPredictor(Bytes data, int predictor, int colors, int bitsPerComponent, int columns) {
  const int bits = bitsPerComponent;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return data;
  if (predictor == 2) return UndoTiff(std::move(data), colors, bits, columns);
  if (predictor >= 10) return UndoPng(std::move(data), colors, bits, columns);
  return data;
}

Bytes FlateDecodeWithPredictor(std::string_view data, int predictor, int colors,
                               int bitsPerComponent, int columns, std::size_t maxOutput) {
  return UndoPredictor(FlateDecode(data, maxOutput), predictor, colors, bitsPerComponent, columns);
}

}  // namespace kestrel
