#include "document/ResourceName.h"

#include <atomic>
#include <cstdio>
#include <limits>

#include "document/Digest.h"
#include "platform/Clock.h"

namespace kestrel {

namespace {

// One byte of a process-wide generator (xorshift), seeded from the clock on
// first use. It only has to vary; it guards nothing.
uint8_t RandomByte() {
  static std::atomic<uint64_t> state{0};
  uint64_t x = state.load(std::memory_order_relaxed);
  if (x == 0) x = static_cast<uint64_t>(platform::LocalSerialDateNow() * 8.64e10) | 1;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  state.store(x, std::memory_order_relaxed);
  return static_cast<uint8_t>(x >> 24);
}

}  // namespace

Bytes NewResourceName(TPDFDocument& document, std::string_view prefix) {
  // Wraps instead of overflowing; the moment and the random byte still
  // vary the seed.
  document.ResourceCounter =
      document.ResourceCounter == std::numeric_limits<int32_t>::max() ? 0 : document.ResourceCounter + 1;
  char seed[96];
  const int length =
      std::snprintf(seed, sizeof seed, "%.15g%c%d%d", platform::LocalSerialDateNow(),
                    static_cast<char>(RandomByte()), static_cast<int>(document.ResourceCounter),
                    static_cast<int>(document.Id));
  const std::string_view text(seed, length > 0 ? static_cast<std::size_t>(length) : 0);
  Bytes name(prefix);
  name += MD5Hex(text).substr(0, 8);
  return name;
}

}  // namespace kestrel
