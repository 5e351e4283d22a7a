// Reads arbitrary bytes as a Type 1 font metrics file (PFM).
#include <string_view>

#include "../FuzzTarget.h"
#include "fonts/Type1.h"

KESTREL_FUZZ_TARGET(pfm) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  kestrel::TPFMInfo info;
  if (kestrel::ReadPFM(file, info) == kestrel::TPFMResult::Ok &&
      info.Widths.size() != static_cast<std::size_t>(info.LastChar - info.FirstChar + 1))
    __builtin_trap();
  return 0;
}
