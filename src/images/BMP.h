// Windows bitmap files: 1, 4 and 8 bits per pixel with a palette (plain or
// run-length encoded), 16 and 32 bits with the usual or given channel masks,
// 24 bits; every header from the 12-byte core header to the 124-byte one;
// rows bottom-up or top-down.
#pragma once

#include <optional>
#include <string_view>

#include "images/ImageDecoder.h"

namespace kestrel {

// The image, or nothing for a file that does not load. Black-and-white
// 1-bit images stay 1-bit grey, other 1-bit images keep their two colours as
// an indexed image; 8-bit images whose palette is the grey ramp 0..255 become
// 8-bit grey; everything else becomes 8-bit RGB. A fourth channel is
// dropped. Pixels the data does not reach (a short file, or skipped by a
// run-length code) take palette colour 0, or black.
std::optional<DecodedImage> ReadBmp(std::string_view data);

// True when the headers describe an image ReadBmp would decode.
bool BmpLoads(std::string_view data);

}  // namespace kestrel
