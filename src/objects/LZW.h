// Decoding of LZW-compressed data: the codes of PDF streams and TIFF strips
// (9 to 12 bits, most significant bit first, clear code 256, end code 257)
// and, with other rules, those of GIF frames and old TIFF files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Limits.h"

namespace kestrel {

using Bytes = std::string;

// How the codes of one LZW dialect are written.
struct LZWCodeRules {
  // Codes below 2^LiteralBits stand for themselves; the next two are the
  // clear and end codes, and codes start LiteralBits + 1 wide. 2 to 8.
  int LiteralBits = 8;
  // Codes packed from the least significant bit of each byte up (GIF and
  // the first TIFF encoders) instead of from the most significant down.
  bool LsbFirst = false;
  // The code width grows one code sooner, as PDF and TIFF encoders write it.
  bool EarlyChange = true;
};

// Decodes up to the end code, the end of the data or the first code that
// cannot be decoded, whichever comes first, and returns what was decoded.
// Codes never grow past 12 bits; once the table is full, codes go on being
// read at that width without new entries. The output stops at `maxOutput`
// bytes. Rules outside the ranges above decode to nothing.
Bytes LZWDecode(std::string_view data, const LZWCodeRules& rules,
                std::size_t maxOutput = limits::kMaxDecodedStreamSize);

// The codes of PDF streams: 8 literal bits, most significant bit first.
inline Bytes LZWDecode(std::string_view data, bool earlyChange,
                       std::size_t maxOutput = limits::kMaxDecodedStreamSize) {
  return LZWDecode(data, LZWCodeRules{8, false, earlyChange}, maxOutput);
}

}  // namespace kestrel
