// GIF files, GIF87a and GIF89a, every frame drawn in file order onto one
// picture of the logical screen's size.
#pragma once

#include <optional>
#include <string_view>

#include "images/ImageDecoder.h"

namespace kestrel {

// The picture as 8-bit RGB, always stored compressed, or nothing for a bad
// header or an empty logical screen. The screen starts in the background
// colour of the global table (black without one); each frame is first
// filled with that colour over its own area, then its pixels are drawn in
// the colours of its local table when it has one, else of the global table
// (black for an index past the table). Later frames cover earlier ones;
// transparency is not applied. Reading ends at the trailer, at the end of
// the data or at the first unknown block.
std::optional<DecodedImage> ReadGif(std::string_view data);

}  // namespace kestrel
