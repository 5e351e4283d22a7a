// Decodes arbitrary bytes as run-length data.
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "objects/Ascii85.h"

namespace {
constexpr std::size_t kOutputCap = std::size_t{16} << 20;
}  // namespace

KESTREL_FUZZ_TARGET(runlength) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const kestrel::Bytes decoded = kestrel::RunLengthDecode(input, kOutputCap);
  // At most 128 bytes per input byte.
  if (decoded.size() > kOutputCap || decoded.size() > 128 * size) std::abort();
  return 0;
}
