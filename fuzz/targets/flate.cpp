// Inflates arbitrary bytes, and checks that any input survives a round trip
// through the encoder.
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "objects/Flate.h"

namespace {
// Small enough to keep every run quick, large enough for real streams.
constexpr std::size_t kOutputCap = std::size_t{16} << 20;
}  // namespace

KESTREL_FUZZ_TARGET(flate) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const kestrel::Bytes decoded = kestrel::FlateDecode(input, kOutputCap);
  if (decoded.size() > kOutputCap) std::abort();
  if (!input.empty() && kestrel::FlateDecode(kestrel::FlateEncode(input)) != input) std::abort();
  return 0;
}
