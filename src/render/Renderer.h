// The page renderer: a page's content, the forms and images it draws and
// the normal appearances of its annotations, drawn by the content
// interpreter on the raster canvas (TPDFPicasso) into a 24-bit bitmap.
//
// Colours: DeviceGray, DeviceRGB, DeviceCMYK, CalGray, CalRGB, Lab
// (approximated), ICCBased through its alternate (or its component count),
// Indexed, Separation and DeviceN through their tint transforms (sampled,
// exponential and calculator functions). Spaces are keyed by the resolved
// colour-space object, so two pages' "/CS0" that name different spaces are
// two colours.
//
// One renderer serves many pages of one document (decoded images are
// cached between them, within limits::kMaxRenderImageCacheBytes).
#pragma once

#include <cstdint>
#include <memory>

#include "content/Resolver.h"
#include "objects/Structure.h"

namespace kestrel {

// A rendered page: rows from the top, three bytes (red, green, blue) a
// pixel.
struct TRenderedPage {
  int32_t Width = 0;
  int32_t Height = 0;
  Bytes RGB;
};

class TPDFRenderer {
 public:
  // `resolver` is borrowed and must outlive the renderer.
  explicit TPDFRenderer(TResolver& resolver);
  ~TPDFRenderer();
  TPDFRenderer(const TPDFRenderer&) = delete;
  TPDFRenderer& operator=(const TPDFRenderer&) = delete;

  // Renders the page at `dpi` pixels per inch: its CropBox (else MediaBox,
  // inherited; else 612 x 792 points), turned by its "Rotate". False, and
  // nothing rendered, when the bitmap would be empty or larger than
  // limits::kMaxRasterPixels.
  bool Render(const TPDFDictionary& page, double dpi, TRenderedPage& out);

  // The pixel size a page gets at `dpi` (after its turn).
  static void PageSize(TResolver& resolver, const TPDFDictionary& page, double dpi,
                       int64_t& width, int64_t& height);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel
