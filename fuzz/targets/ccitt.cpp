// Decodes arbitrary bytes as CCITT fax data. The first four bytes choose
// the parameters (K, columns, rows, byte alignment and colours); the rest
// is the data. The rows must be exactly as long as asked for, and the row
// spans must lie inside the data and follow one another.
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "images/CCITT.h"

KESTREL_FUZZ_TARGET(ccitt) {
  using namespace kestrel;
  if (size < 4) return 0;
  TCCITTParams p;
  p.K = static_cast<int32_t>(data[0] % 3) - 1;
  p.EncodedByteAlign = (data[0] & 4) != 0;
  p.BlackIs1 = (data[0] & 8) != 0;
  p.Columns = 1 + ((data[1] | data[2] << 8) & 0x0FFF);
  p.Rows = data[3];
  const std::string_view input(reinterpret_cast<const char*>(data + 4), size - 4);
  const TCCITTResult r = DecodeCCITT(input, p);
  const std::size_t rowBytes = (static_cast<std::size_t>(p.Columns) + 7) / 8;
  if (r.Rows.size() != rowBytes * static_cast<std::size_t>(p.Rows)) std::abort();
  if (r.RowsDecoded > p.Rows || r.RowBits.size() != static_cast<std::size_t>(r.RowsDecoded))
    std::abort();
  std::size_t previous = 0;
  for (const auto& [from, to] : r.RowBits) {
    if (from < previous || to < from || to > input.size() * 8) std::abort();
    previous = to;
  }
  const Bytes packed = RepackCCITTRows(input, r);
  if (packed.size() > input.size()) std::abort();
  return 0;
}
