// Reads arbitrary bytes as a Type 1 font program in segments (PFB), and
// reads the clear text of what it gives.
#include <string_view>

#include "../FuzzTarget.h"
#include "fonts/Type1.h"

KESTREL_FUZZ_TARGET(pfb) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  kestrel::TType1Program program;
  if (kestrel::ReadPFB(file, program) == kestrel::TPFBResult::Ok) {
    if (std::size_t{program.Length1} + program.Length2 + program.Length3 != program.Data.size())
      __builtin_trap();
    (void)kestrel::ReadType1Header(program.ClearText());
  }
  // The clear text reader on the bytes as they are (a PFA-like text).
  (void)kestrel::ReadType1Header(file);
  return 0;
}
