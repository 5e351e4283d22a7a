// Decodes arbitrary text as hexadecimal data.
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "objects/Ascii85.h"

KESTREL_FUZZ_TARGET(asciihex) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const kestrel::Bytes decoded = kestrel::ASCIIHexDecode(input);
  // Each output byte needs two hex digits, plus one byte for a lone final digit: 3 digits allow
  // 3/2+1 = 2 bytes.
  if (decoded.size() > size / 2 + 1) std::abort();
  return 0;
}
