// Decoding of LZW-compressed stream data (codes of 9 to 12 bits, most
// significant bit first, clear code 256, end code 257).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Limits.h"

namespace kestrel {

using Bytes = std::string;

// Decodes up to the end code, the end of the data or the first code that
// cannot be decoded, whichever comes first, and returns what was decoded.
// With `earlyChange` the code width grows one code sooner, as most encoders
// write it. The output stops at `maxOutput` bytes.
Bytes LZWDecode(std::string_view data, bool earlyChange,
                std::size_t maxOutput = limits::kMaxDecodedStreamSize);

}  // namespace kestrel
