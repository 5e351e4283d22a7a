// Decodes arbitrary text as base-85, and checks that any bytes survive a
// round trip through the encoder.
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "objects/Ascii85.h"

namespace {
constexpr std::size_t kOutputCap = std::size_t{16} << 20;
}  // namespace

KESTREL_FUZZ_TARGET(ascii85) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const kestrel::Bytes decoded = kestrel::ASCII85Decode(input, kOutputCap);
  // At most four bytes per character ("z").
  if (decoded.size() > 4 * size) std::abort();
  if (kestrel::ASCII85Decode(kestrel::ASCII85Encode(input)) != input) std::abort();
  return 0;
}
