#include "support/Bombs.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace kestrel::testing {

namespace {

// Compresses one MiB of zeros and ends with a full flush.
std::string CompressMebibyte(z_stream& zs) {
  static const std::vector<unsigned char> zeros(std::size_t{1} << 20, 0);
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  zs.next_in = const_cast<unsigned char*>(zeros.data());
  zs.avail_in = static_cast<uInt>(zeros.size());
  do {
    zs.next_out = buffer.data();
    zs.avail_out = static_cast<uInt>(buffer.size());
    deflate(&zs, Z_FULL_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - zs.avail_out);
  } while (zs.avail_out == 0);
  return out;
}

}  // namespace

std::string FlateZeros(std::size_t mebibytes) {
  if (mebibytes == 0) return {};
  z_stream zs{};
  deflateInit(&zs, 6);
  std::string out = CompressMebibyte(zs);  // with the zlib header
  const std::string again = CompressMebibyte(zs);
  deflateEnd(&zs);
  out.reserve(out.size() + again.size() * (mebibytes - 1) + 6);
  for (std::size_t i = 1; i < mebibytes; ++i) out += again;
  // A last, empty block, and the Adler-32 sum of that many zero bytes: the
  // first half stays 1, the second is the byte count modulo 65521.
  out += std::string("\x03\x00", 2);
  const uint32_t adler =
      static_cast<uint32_t>(((static_cast<uint64_t>(mebibytes) << 20) % 65521) << 16) | 1u;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
  return out;
}

std::string FlateTwice(std::size_t mebibytes) {
  const std::string inner = FlateZeros(mebibytes);
  uLongf length = compressBound(static_cast<uLong>(inner.size()));
  std::string out(length, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &length,
            reinterpret_cast<const Bytef*>(inner.data()), static_cast<uLong>(inner.size()), 9);
  out.resize(length);
  return out;
}

}  // namespace kestrel::testing
