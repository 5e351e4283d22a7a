// JPEG (DCT) data of PDF images decoded to samples with libjpeg (from
// libjpeg-turbo): one, three or four 8-bit components a pixel, as the data
// holds them (YCbCr turned into RGB, YCCK into CMYK, as the file's markers
// or the "ColorTransform" parameter say; CMYK values as stored, Adobe's
// inverted ones included, for the image's "Decode" array to turn).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

using Bytes = std::string;

struct TDCTImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int Components = 0;
  // Rows top first, Width * Components bytes each.
  Bytes Samples;
};

// `colorTransform`: the "ColorTransform" parameter, -1 when not given. False
// for data libjpeg cannot start on, an image past the pixel limits
// (limits::kMaxDecodedImagePixels, and the budget of `data`'s size) or more
// than four components. Data that ends early or breaks off still gives the
// image, with what libjpeg makes of the missing part.
bool DecodeDCT(std::string_view data, int colorTransform, TDCTImage& out);

}  // namespace kestrel
