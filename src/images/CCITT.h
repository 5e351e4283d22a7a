// CCITT fax data (ITU-T T.4 and T.6) decoded to rows of bits: group 3
// one-dimensional (modified Huffman), group 3 two-dimensional (modified
// READ) and group 4 (modified modified READ), with or without end-of-line
// codes and byte-aligned lines.
//
// The decoder reads only the bytes it is given and never writes past the
// rows it was asked for: rows the data does not reach, and the rest of a
// row whose codes are damaged, stay white. Every step consumes at least one
// bit or ends the row, so no input can make it loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

using Bytes = std::string;

struct TCCITTParams {
  // < 0 group 4, 0 group 3 one-dimensional, > 0 group 3 mixed.
  int32_t K = 0;
  int32_t Columns = 1728;
  int32_t Rows = 0;
  bool EncodedByteAlign = false;
  // 1 bits are black in the output (otherwise 0 bits are).
  bool BlackIs1 = false;
};

struct TCCITTResult {
  // Rows of (Columns + 7) / 8 bytes, most significant bit first.
  Bytes Rows;
  // Rows decoded from the data before it ended or turned bad.
  int32_t RowsDecoded = 0;
  // For each decoded row, the bits of its codes: [start, end) in bits from
  // the start of the data (fill bits and end-of-line codes before the row
  // left out).
  std::vector<std::pair<std::size_t, std::size_t>> RowBits;
};

// Decodes `params.Rows` rows. Columns must be 1..limits::kMaxCCITTColumns
// and Rows at least 0; other values give an empty result.
TCCITTResult DecodeCCITT(std::string_view data, const TCCITTParams& params);

// The decoded rows' codes copied one after another without the fill bits
// that aligned them (group 4 data, which a TIFF file cannot mark as
// byte-aligned), padded with zero bits to a whole byte.
Bytes RepackCCITTRows(std::string_view data, const TCCITTResult& decoded);

}  // namespace kestrel
