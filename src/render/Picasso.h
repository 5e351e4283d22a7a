// The raster canvas: anti-aliased paths on an RGBA pixel buffer (AGG's
// scanline rasterizer), filled with the non-zero or even-odd rule, stroked
// with caps, joins, a miter limit and dashes; clipping as a stack of 8-bit
// coverage masks; images drawn into any parallelogram; glyph coverage
// bitmaps blended in the fill colour.
//
// Coordinates are device pixels with y down, (0, 0) the top-left corner of
// the top-left pixel. Colours are 24-bit RGB with red in the low byte.
// Points that are not finite are dropped, and all others are held to
// limits::kMaxDeviceCoordinate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/GenericCanvas.h"

namespace kestrel {

// An 8-bit coverage bitmap with its top-left pixel at (Left, Top) relative
// to the glyph origin's pixel (what the glyph cache keeps).
struct TCoverage {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Cover;
};

class TPDFPicasso final : public TPDFGenericCanvas {
 public:
  // A canvas of width x height pixels, all opaque white. Refuses (Valid()
  // false, nothing drawn) a size that is not positive or has more than
  // limits::kMaxRasterPixels pixels.
  TPDFPicasso(int32_t width, int32_t height);
  ~TPDFPicasso() override;

  bool Valid() const;
  int32_t Width() const;
  int32_t Height() const;
  // Rows from the top, four bytes a pixel: red, green, blue, alpha.
  const std::vector<uint8_t>& RGBA() const;
  // The same without alpha, three bytes a pixel.
  std::vector<uint8_t> RGB() const;
  // Every pixel set to the colour (alpha 255).
  void Clear(uint32_t color);

  void SetFillColor(uint32_t color);
  void SetStrokeColor(uint32_t color);
  void SetFillAlpha(double alpha);
  void SetStrokeAlpha(double alpha);
  void SetLineWidth(double width);
  void SetLineCap(int cap);
  void SetLineJoin(int join);
  void SetMiterLimit(double limit);
  // Lengths in device pixels; an empty pattern is solid.
  void SetDash(const std::vector<double>& pattern, double phase);
  // 2 even-odd, anything else non-zero.
  void SetFillRule(int rule);
  // The next painting (or EndPathWithClip) also intersects the clip with
  // the path, under the rule given.
  void SetClipPending(int rule);
  // Ends the path without painting it, applying a pending clip.
  void EndPathWithClip();
  // Clip save and restore: SaveClip returns a token for RestoreClip.
  // Restoring a token also forgets the ones saved after it.
  int32_t SaveClip();
  void RestoreClip(int32_t token);

  void BeginPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void QuadTo(double cx, double cy, double x, double y) override;
  void ClosePath() override;
  void StrokePath() override;
  void FillPath() override;
  void FillAndStrokePath() override;
  void DrawImage(const TRasterImage& image, double x1, double y1, double x2, double y2, double x3,
                 double y3) override;

  // The coverage of a filled path given as commands in pixels (the glyph
  // cache renders glyphs with it): the bitmap covers the path's pixels,
  // Left and Top being its first column and row. Empty (Width 0) for an
  // empty path or one larger than limits::kMaxCachedGlyphSize on a side.
  static TCoverage Rasterize(const std::vector<TPDFGenericShape::TCommand>& commands, int rule);
  // Blends a coverage bitmap in the fill colour and alpha, moved by (x, y)
  // pixels, through the clip.
  void DrawCoverage(const TCoverage& coverage, int32_t x, int32_t y);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel
