// libFuzzer entry for one target, chosen at build time by KESTREL_FUZZ_NAME.
#include <cstdlib>

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const kestrel::fuzz::TargetFn fn = kestrel::fuzz::FindTarget(KESTREL_FUZZ_NAME);
  if (!fn) std::abort();
  return fn(data, size);
}
