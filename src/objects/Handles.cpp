/*
 * Issues handle values from one process-wide atomic counter, starting at 1, and gives 0 once the
 * int32 range runs out.
 */
#include "objects/Handles.h"

#include <atomic>
#include <limits>

namespace kestrel {

int32_t NewHandleValue() {
  static std::atomic<int64_t> next{1};
  const int64_t value = next.fetch_add(1, std::memory_order_relaxed);
  // The counter is 64-bit, so once the range is used up every later call keeps returning 0 instead
  // of wrapping to negative values.
  if (value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace kestrel
