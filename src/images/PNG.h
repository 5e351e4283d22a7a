// PNG files: every colour type and bit depth, interlaced or not.
#pragma once

#include <optional>
#include <string_view>

#include "images/ImageDecoder.h"

namespace kestrel {

// The image, or nothing when the file has no usable header (IHDR first,
// a nonzero size, a valid colour type and depth) or a palette image has no
// palette. Grey and grey-with-alpha become grey, colour and colour-with-alpha
// RGB, palette images indexed, all at the file's bit depth; alpha and tRNS
// transparency are dropped. Resolution from pHYs, 96 dots per inch without
// it. Rows the compressed data does not reach are zero.
std::optional<DecodedImage> ReadPng(std::string_view data);

// True when the file starts with the PNG signature and an IHDR chunk giving
// a nonzero width and height.
bool PngHasSize(std::string_view data);

}  // namespace kestrel
