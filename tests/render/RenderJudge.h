// A page of a saved file drawn by the raster canvas through the content
// interpreter and a small device (paths, clips and filled text: the part
// of a renderer these tests need), and the measure that compares it with
// pdftoppm's rendering of the same page.
//
// The measure, on grey pixels (0 black .. 255 white) of two pictures of the
// same size: the mean absolute difference over all pixels, and the share of
// pixels whose difference is more than 64 (a quarter of the range; edge
// pixels of two anti-aliasing rasterizers differ by less than that nearly
// always, a shape in the wrong place or of the wrong size differs by far
// more).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/OutsideTools.h"

namespace kestrel::testing {

// Page 1 of the file at `dpi`, in grey, by the library's own canvas.
Raster RenderWithCanvas(const std::string& path, int dpi);

struct PixelAgreement {
  double MeanDifference = 255;
  double FarShare = 1;      // share of pixels differing by more than 64
  std::size_t InkA = 0;     // pixels darker than 128 in each picture
  std::size_t InkB = 0;
};
PixelAgreement Compare(const Raster& a, const Raster& b);

}  // namespace kestrel::testing
