// TIFF files: the chain of pages, and each page as an image.
//
// Read: uncompressed, LZW (current and old-style codes), Deflate (8 and
// 32946) and PackBits data, with or without the horizontal predictor, in
// strips or tiles, samples together or in planes; grey and white-is-zero
// images of 1, 2, 4, 8 and 16 bits, RGB and CMYK of 8 and 16 bits (further
// samples such as alpha dropped), palette images of 1 to 8 bits (made RGB).
// CCITT group 3 and 4 pages pass through undecoded. Anything else (JPEG
// compression, YCbCr, floating-point samples, ...) is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "images/ImageDecoder.h"

namespace kestrel {

// The page `page` (from 1; below 1 means the first, past the last page the
// last), or nothing when the file has no pages or the page cannot be read.
// Strips cut short by the end of the file are padded with bytes FF; a page
// none of whose data lies in the file is refused.
std::optional<DecodedImage> ReadTiff(std::string_view data, int32_t page);

// The number of pages (image file directories) in the chain; 0 when the
// header is not a TIFF header.
int32_t CountTiffPages(std::string_view data);

// The horizontal and vertical resolution (tags 282 and 283) of the first
// directory of a TIFF structure, as numerator / denominator. False when the
// structure has no such directory.
bool ReadTiffResolution(std::string_view data, double& x, double& y);

}  // namespace kestrel
