// JPEG files: only the header is read; the file itself is stored unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "images/ImageDecoder.h"

namespace kestrel {

// What the markers before the first frame header say.
struct JpegHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  int Components = 0;
  int Precision = 0;  // bits per sample the frame declares
  int32_t HorizontalResolution = 0;
  int32_t VerticalResolution = 0;
  int32_t ResolutionUnits = 0;  // 0 without JFIF or Exif data
};

// Walks the markers from FF D8 to the first baseline, extended, progressive
// or lossless frame header (C0 to C3). JFIF data gives the density and its
// unit (the unit byte plus 1); Exif data the resolution of its first TIFF
// directory, in dots per inch. Nothing when no frame header with a nonzero
// width and height comes first.
std::optional<JpegHeader> ReadJpegHeader(std::string_view data);

// The file as a DCT-encoded image of its own size: one component grey,
// four CMYK (with the inverting "Decode" Adobe's files call for), any other
// count RGB.
std::optional<DecodedImage> ReadJpeg(std::string_view data);
// The same for a file handed over: its bytes become the image's data
// without a copy.
std::optional<DecodedImage> TakeJpeg(Bytes file);

}  // namespace kestrel
