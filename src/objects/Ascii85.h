// The text and run-length stream codecs: ASCII base-85 (both ways), ASCII
// hexadecimal and run-length decoding.
//
// The decoders accept any input, never report an error and stop once their
// output reaches `maxOutput` bytes, keeping what they produced up to there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Limits.h"

namespace kestrel {

using Bytes = std::string;

// Base-85 text ("!" to "u", "z" for "!!!!!") to bytes. Other characters,
// whitespace among them, are skipped; the text ends at "~" (the "~>" end
// marker) or, without one, at its end. A leading "<~" is skipped. A group of
// five whose value does not fit 32 bits gives four zero bytes; a final group
// of two to four characters gives one byte less than its length.
Bytes ASCII85Decode(std::string_view text, std::size_t maxOutput = limits::kMaxDecodedStreamSize);

// Bytes to base-85 text: four bytes make five characters, a group of four
// zero bytes is written "z", a last group of n < 4 bytes n + 1 characters.
// A line is ended with CR LF once it holds more than 70 characters, and the
// text ends with "~>" (no leading "<~").
Bytes ASCII85Encode(std::string_view data);

// Hexadecimal text to bytes. Only letters and digits count (so "<", ">" and
// whitespace are skipped); an odd count is completed with "0"; a pair with a
// letter beyond "F" gives a zero byte.
Bytes ASCIIHexDecode(std::string_view text, std::size_t maxOutput = limits::kMaxDecodedStreamSize);

// Run-length data: a length byte L of 0..127 copies the next L + 1 bytes,
// 129..255 repeats the next byte 257 - L times, 128 ends the data. A copy
// cut by the end of the data keeps what is there.
Bytes RunLengthDecode(std::string_view data, std::size_t maxOutput = limits::kMaxDecodedStreamSize);

}  // namespace kestrel
