// Undoes the predictors with parameters taken from the first five bytes, on
// the rest of the input both as it is and after a Flate round trip, which
// must agree.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "objects/Flate.h"

namespace {

// Mostly the values that select a predictor, now and then extreme ones.
int Pick(uint8_t b, int usual) {
  switch (b) {
    case 0xFF:
      return INT_MAX;
    case 0xFE:
      return INT_MIN;
    case 0xFD:
      return -1;
    case 0xFC:
      return 0;
    default:
      return usual;
  }
}

}  // namespace

KESTREL_FUZZ_TARGET(flate_predictor) {
  if (size < 5) return 0;
  const int predictor = Pick(data[0], data[0] & 0x0F);  // 0..15
  const int colors = Pick(data[1], data[1] % 6);        // 0..5
  const int bits = Pick(data[2], data[2] < 0xC0 ? 8 : data[2] & 0x1F);
  const int columns = Pick(data[3], data[3] | (data[4] << 8));  // 0..65535
  const std::string_view rows(reinterpret_cast<const char*>(data + 5), size - 5);

  const kestrel::Bytes direct =
      kestrel::UndoPredictor(kestrel::Bytes(rows), predictor, colors, bits, columns);
  if (direct.size() > rows.size()) std::abort();
  if (!rows.empty()) {
    const kestrel::Bytes viaFlate = kestrel::FlateDecodeWithPredictor(
        kestrel::FlateEncode(rows), predictor, colors, bits, columns);
    if (viaFlate != direct) std::abort();
  }
  // The same parameters on data that is not compressed at all.
  kestrel::FlateDecodeWithPredictor(rows, predictor, colors, bits, columns);
  return 0;
}
