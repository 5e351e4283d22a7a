// LZW-decodes arbitrary bytes; the first byte picks the code rules: bit 0
// early change, bit 1 codes from the low bit up with 2 to 8 literal bits
// (the bits above), as GIF frames have them.
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "objects/LZW.h"

namespace {
// Small enough to keep every run quick, large enough for real streams.
constexpr std::size_t kOutputCap = std::size_t{16} << 20;
}  // namespace

KESTREL_FUZZ_TARGET(lzw) {
  if (size == 0) return 0;
  const std::string_view codes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool lsbFirst = (data[0] & 2) != 0;
  const kestrel::LZWCodeRules rules{lsbFirst ? 2 + (data[0] >> 2) % 7 : 8, lsbFirst,
                                    (data[0] & 1) != 0};
  const kestrel::Bytes decoded = kestrel::LZWDecode(codes, rules, kOutputCap);
  if (decoded.size() > kOutputCap) std::abort();
  return 0;
}
