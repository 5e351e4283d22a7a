/*
 * Raster implementation of the canvas: an RGBA page buffer, opaque white at first, painted through
 * AGG's anti-aliasing rasterizer. Path calls record device commands whose coordinates are finite
 * and held in range. StrokePath, FillPath and FillAndStrokePath flatten those commands with
 * Geometry's functions, paint through the current clip mask, and then end the path. Ending the
 * path is when a pending clip is intersected into a new mask. Masks are never changed once made,
 * so SaveClip and RestoreClip keep shared pointers to them on a stack. Rasterize and DrawCoverage
 * serve the glyph cache: Rasterize makes a standalone coverage bitmap, and DrawCoverage blends one
 * in the fill colour.
 */
#include "render/Picasso.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "render/Geometry.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-float-conversion"
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#endif
#include <agg_alpha_mask_u8.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kestrel {

namespace {

using TRasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;
using TPixels = agg::pixfmt_rgba32;
using TBase = agg::renderer_base<TPixels>;
using TMask = std::vector<uint8_t>;

// How far a flattened curve may stray from the true one, in pixels.
constexpr double kFlatness = 0.2;

// Holds a coordinate within the device range so that points far off the page stay bounded. A NaN
// would pass the clamp unchanged, which is why the path calls drop non-finite values first.
double Hold(double v) {
  return std::clamp(v, -limits::kMaxDeviceCoordinate, limits::kMaxDeviceCoordinate);
}

agg::rgba8 Color(uint32_t rgb, double alpha) {
  const double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
  return agg::rgba8(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF,
                    static_cast<unsigned>(std::lround(a * 255)));
}

// Adds polylines (as closed polygons) to the rasterizer, at most
// limits::kMaxPathPoints points in all.
void AddPolygons(TRasterizer& ras, const std::vector<TPolyline>& lines) {
  // Points are counted across all polylines. Once the total passes the limit nothing more is
  // added, but polylines already added stay and are painted. Every polyline is closed, as filling
  // needs, and one with fewer than two points adds nothing.
  std::size_t points = 0;
  for (const TPolyline& line : lines) {
    if (line.Points.size() < 2) continue;
    if ((points += line.Points.size()) > limits::kMaxPathPoints) return;
    ras.move_to_d(line.Points[0].X, line.Points[0].Y);
    for (std::size_t i = 1; i < line.Points.size(); ++i)
      ras.line_to_d(line.Points[i].X, line.Points[i].Y);
    ras.close_polygon();
  }
}

// The same for stroke outlines, but their points are held again: caps and joins reach past the
// held path by half the width, and miters reach further.
void AddRings(TRasterizer& ras, const std::vector<std::vector<TPoint>>& rings) {
  std::size_t points = 0;
  for (const auto& ring : rings) {
    if (ring.size() < 2) continue;
    if ((points += ring.size()) > limits::kMaxPathPoints) return;
    ras.move_to_d(Hold(ring[0].X), Hold(ring[0].Y));
    for (std::size_t i = 1; i < ring.size(); ++i) ras.line_to_d(Hold(ring[i].X), Hold(ring[i].Y));
    ras.close_polygon();
  }
}

// Image pixels for the spans of a parallelogram: each device pixel's
// centre taken back into the image and sampled bilinearly.
class TImageSpans {
 public:
  using color_type = agg::rgba8;
  TImageSpans(const TRasterImage& image, double x0, double y0, double ax, double ay, double bx,
              double by, double det)
      : image_(image), x0_(x0), y0_(y0), ax_(ax), ay_(ay), bx_(bx), by_(by), det_(det) {}
  void prepare() {}
  // The generator that AGG's span renderer calls for each run of covered pixels; prepare has
  // nothing to set up.
  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    const double w = image_.Width, h = image_.Height;
    for (unsigned i = 0; i < len; ++i) {
      const double dx = x + i + 0.5 - x0_, dy = y + 0.5 - y0_;
      // Solving d = s a + t b by Cramer's rule, with a the top edge and b the left edge, gives s
      // across the image and t down it, each from 0 to 1 inside the parallelogram.
      const double s = (by_ * dx - bx_ * dy) / det_, t = (ax_ * dy - ay_ * dx) / det_;
      // Taking off half a texel lines up pixel centres, and clamping repeats the edge pixels.
      // Example: in a 2-pixel-wide image, s = 0.5 gives u = 0.5, an even blend of columns 0 and 1.
      const double u = std::clamp(s * w - 0.5, 0.0, w - 1), v = std::clamp(t * h - 0.5, 0.0, h - 1);
      const auto u0 = static_cast<int32_t>(u), v0 = static_cast<int32_t>(v);
      const int32_t u1 = std::min(u0 + 1, image_.Width - 1), v1 = std::min(v0 + 1, image_.Height - 1);
      const double fu = u - u0, fv = v - v0;
      double c[4] = {0, 0, 0, 0};
      const int32_t us[2] = {u0, u1}, vs[2] = {v0, v1};
      const double wu[2] = {1 - fu, fu}, wv[2] = {1 - fv, fv};
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
          const double weight = wu[k] * wv[j];
          const std::size_t at = static_cast<std::size_t>(vs[j]) * static_cast<std::size_t>(image_.Width) +
                                 static_cast<std::size_t>(us[k]);
          for (int n = 0; n < 3; ++n) c[n] += weight * image_.RGB[at * 3 + static_cast<std::size_t>(n)];
          // With no mask, every pixel reads as opaque.
          c[3] += weight * (image_.Alpha ? image_.Alpha[at] : 255);
        }
      // The weights sum to 1, so each channel stays within 0..255; adding 0.5 rounds it.
      span[i] = agg::rgba8(static_cast<unsigned>(c[0] + 0.5), static_cast<unsigned>(c[1] + 0.5),
                           static_cast<unsigned>(c[2] + 0.5), static_cast<unsigned>(c[3] + 0.5));
    }
  }

 private:
  const TRasterImage& image_;
  double x0_, y0_, ax_, ay_, bx_, by_, det_;
};

}  // namespace

// The canvas's state: the page pixels, AGG's views of them, the clip and its saved copies, the
// recorded path, and the graphics parameters that the drawing calls read.
struct TPDFPicasso::Impl {
  int32_t W = 0, H = 0;
  std::vector<uint8_t> Pixels;
  agg::rendering_buffer Buffer;
  // Buffer, Format and Base are built in declaration order, each attached to the one before. The
  // constructor reattaches them once the pixels exist.
  TPixels Format{Buffer};
  TBase Base{Format};

  // A mask holds W * H bytes of coverage. Masks are never written after they are made, so saved
  // entries can share them.
  std::shared_ptr<const TMask> Clip;  // nullptr: nothing clipped
  std::vector<std::shared_ptr<const TMask>> Saved;

  // Commands are in device coordinates, each already finite and held. X, Y is the current point
  // that QuadTo starts from, and StartX, StartY is where ClosePath returns.
  std::vector<TPDFGenericShape::TCommand> Path;
  double X = 0, Y = 0, StartX = 0, StartY = 0;

  uint32_t Fill = 0, Stroke = 0;
  double FillAlpha = 1, StrokeAlpha = 1;
  TStrokeStyle Style;
  std::vector<double> Dash;
  double DashPhase = 0;
  // 1 is non-zero winding and 2 is even-odd, as NewRasterizer reads them.
  int FillRule = 1;
  bool ClipPending = false;
  int ClipRule = 1;
  std::vector<uint8_t> Row;  // a row of coverage through the clip

  // Renders what the rasterizer holds in `color` through the clip.
  void Paint(TRasterizer& ras, const agg::rgba8& color) {
    // With a clip, the scanline multiplies each cell's coverage by the mask, so painting stays
    // inside it. The mask's stride is W because it has one byte per pixel.
    if (Clip) {
      agg::rendering_buffer mb(const_cast<uint8_t*>(Clip->data()), static_cast<unsigned>(W),
                               static_cast<unsigned>(H), W);
      agg::alpha_mask_gray8 mask(mb);
      agg::scanline_u8_am<agg::alpha_mask_gray8> sl(mask);
      agg::render_scanlines_aa_solid(ras, sl, Base, color);
    } else {
      agg::scanline_u8 sl;
      agg::render_scanlines_aa_solid(ras, sl, Base, color);
    }
  }

  // One rasterizer for every painting: its cell blocks, once grown, serve
  // the paths after.
  TRasterizer Ras;

  // Drops the cells left from the last painting and clips to the canvas, so nothing outside the
  // buffer is touched.
  void NewRasterizer(TRasterizer& ras, int rule) {
    ras.reset();
    ras.clip_box(0, 0, W, H);
    ras.filling_rule(rule == 2 ? agg::fill_even_odd : agg::fill_non_zero);
  }

  void FillNow() {
    std::vector<TPolyline> lines;
    FlattenPath(Path, kFlatness, lines);
    TRasterizer& ras = Ras;
    NewRasterizer(ras, FillRule);
    AddPolygons(ras, lines);
    Paint(ras, Color(Fill, FillAlpha));
  }

  void StrokeNow() {
    std::vector<TPolyline> lines;
    FlattenPath(Path, kFlatness, lines);
    // Dashes are cut from the flattened path, in device pixels.
    if (!Dash.empty()) lines = DashPolylines(lines, Dash, DashPhase);
    std::vector<std::vector<TPoint>> rings;
    TStrokeStyle style = Style;
    // A width of 0 is the thinnest line the device can show.
    if (!(style.Width > 0)) style.Width = 1;
    StrokeOutlines(lines, style, rings);
    TRasterizer& ras = Ras;
    // Rule 1 because the outlines are made for non-zero filling: the two rings of a closed stroke
    // and the turns of a ring overlap.
    NewRasterizer(ras, 1);
    AddRings(ras, rings);
    Paint(ras, Color(Stroke, StrokeAlpha));
  }

  // Ends the path: a pending clip becomes the clip's intersection with it.
  void EndPath() {
    // A new mask is built rather than the old one changed. The path is rendered through the old
    // clip, so the new mask is their intersection, and any saved pointer to the old mask still
    // sees it unaltered.
    if (ClipPending) {
      std::vector<TPolyline> lines;
      FlattenPath(Path, kFlatness, lines);
      TRasterizer& ras = Ras;
      NewRasterizer(ras, ClipRule);
      AddPolygons(ras, lines);
      auto mask = std::make_shared<TMask>(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
      agg::rendering_buffer rb(mask->data(), static_cast<unsigned>(W), static_cast<unsigned>(H), W);
      agg::pixfmt_gray8 gray(rb);
      agg::renderer_base<agg::pixfmt_gray8> base(gray);
      if (Clip) {
        agg::rendering_buffer mb(const_cast<uint8_t*>(Clip->data()), static_cast<unsigned>(W),
                                 static_cast<unsigned>(H), W);
        agg::alpha_mask_gray8 old(mb);
        agg::scanline_u8_am<agg::alpha_mask_gray8> sl(old);
        agg::render_scanlines_aa_solid(ras, sl, base, agg::gray8(255));
      } else {
        agg::scanline_u8 sl;
        agg::render_scanlines_aa_solid(ras, sl, base, agg::gray8(255));
      }
      Clip = std::move(mask);
      ClipPending = false;
    }
    // The path is cleared whether or not a clip was pending.
    Path.clear();
  }
};

// An empty or oversized size leaves W at zero, so Valid is false and the drawing calls do nothing.
// Otherwise the page starts opaque white, four bytes per pixel.
TPDFPicasso::TPDFPicasso(int32_t width, int32_t height) : impl_(std::make_unique<Impl>()) {
  if (width <= 0 || height <= 0 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limits::kMaxRasterPixels)
    return;
  impl_->W = width;
  impl_->H = height;
  impl_->Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
  impl_->Buffer.attach(impl_->Pixels.data(), static_cast<unsigned>(width),
                       static_cast<unsigned>(height), width * 4);
  impl_->Format.attach(impl_->Buffer);
  impl_->Base.attach(impl_->Format);
}

TPDFPicasso::~TPDFPicasso() = default;

bool TPDFPicasso::Valid() const { return impl_->W > 0; }
int32_t TPDFPicasso::Width() const { return impl_->W; }
int32_t TPDFPicasso::Height() const { return impl_->H; }
const std::vector<uint8_t>& TPDFPicasso::RGBA() const { return impl_->Pixels; }

// Keeps the first three bytes of each RGBA pixel and drops the alpha.
std::vector<uint8_t> TPDFPicasso::RGB() const {
  std::vector<uint8_t> out;
  out.reserve(impl_->Pixels.size() / 4 * 3);
  for (std::size_t i = 0; i < impl_->Pixels.size(); i += 4)
    out.insert(out.end(), impl_->Pixels.begin() + static_cast<std::ptrdiff_t>(i),
               impl_->Pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
  return out;
}

void TPDFPicasso::Clear(uint32_t color) {
  if (Valid()) impl_->Base.clear(Color(color, 1));
}

void TPDFPicasso::SetFillColor(uint32_t color) { impl_->Fill = color; }
void TPDFPicasso::SetStrokeColor(uint32_t color) { impl_->Stroke = color; }
void TPDFPicasso::SetFillAlpha(double alpha) { impl_->FillAlpha = alpha; }
void TPDFPicasso::SetStrokeAlpha(double alpha) { impl_->StrokeAlpha = alpha; }
void TPDFPicasso::SetLineWidth(double width) {
  // The sign is dropped, the width is capped at the device range, and a non-finite width becomes
  // 1.
  impl_->Style.Width = std::isfinite(width) ? std::min(std::abs(width), limits::kMaxDeviceCoordinate) : 1;
}
void TPDFPicasso::SetLineCap(int cap) { impl_->Style.Cap = cap; }
void TPDFPicasso::SetLineJoin(int join) { impl_->Style.Join = join; }
void TPDFPicasso::SetMiterLimit(double limit) {
  // The limit is held to 1..1e6, and a non-finite one becomes 10.
  impl_->Style.MiterLimit = std::isfinite(limit) ? std::clamp(limit, 1.0, 1e6) : 10;
}
void TPDFPicasso::SetDash(const std::vector<double>& pattern, double phase) {
  // Stored unchecked: DashPolylines leaves the lines whole for a pattern it cannot draw.
  impl_->Dash = pattern;
  impl_->DashPhase = phase;
}
void TPDFPicasso::SetFillRule(int rule) { impl_->FillRule = rule == 2 ? 2 : 1; }
// The clip rule also becomes the fill rule, so a fill of the same path uses it.
void TPDFPicasso::SetClipPending(int rule) {
  SetFillRule(rule);
  impl_->ClipRule = rule == 2 ? 2 : 1;
  impl_->ClipPending = true;
}
// Ends the path without painting, so a pending clip takes effect on its own.
void TPDFPicasso::EndPathWithClip() {
  if (Valid()) impl_->EndPath();
  impl_->Path.clear();
}

int32_t TPDFPicasso::SaveClip() {
  // At most four times the graphics state depth entries are kept. Past that, 0 is returned, a
  // token RestoreClip ignores. Any other token is the stack size after the push.
  if (impl_->Saved.size() >= static_cast<std::size_t>(limits::kMaxGraphicsStateDepth) * 4) return 0;
  impl_->Saved.push_back(impl_->Clip);
  return static_cast<int32_t>(impl_->Saved.size());
}

void TPDFPicasso::RestoreClip(int32_t token) {
  // Restores the clip saved with the token and drops it and every later save. Example: two saves
  // give tokens 1 and 2; RestoreClip(1) brings back the first clip and empties the stack, so token
  // 2 is then ignored.
  if (token <= 0 || static_cast<std::size_t>(token) > impl_->Saved.size()) return;
  impl_->Clip = impl_->Saved[static_cast<std::size_t>(token - 1)];
  impl_->Saved.resize(static_cast<std::size_t>(token - 1));
}

void TPDFPicasso::BeginPath() { impl_->Path.clear(); }

void TPDFPicasso::MoveTo(double x, double y) {
  // A non-finite point is dropped whole, and the current point stays where it was.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  impl_->X = impl_->StartX = Hold(x);
  impl_->Y = impl_->StartY = Hold(y);
  impl_->Path.push_back({TPDFGenericShape::TKind::MoveTo, {impl_->X, impl_->Y}});
}

void TPDFPicasso::LineTo(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  impl_->X = Hold(x);
  impl_->Y = Hold(y);
  impl_->Path.push_back({TPDFGenericShape::TKind::LineTo, {impl_->X, impl_->Y}});
}

void TPDFPicasso::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  for (const double v : {x1, y1, x2, y2, x3, y3})
    if (!std::isfinite(v)) return;
  impl_->X = Hold(x3);
  impl_->Y = Hold(y3);
  impl_->Path.push_back(
      {TPDFGenericShape::TKind::CurveTo, {Hold(x1), Hold(y1), Hold(x2), Hold(y2), impl_->X, impl_->Y}});
}

// Raises the quadratic to the cubic of the same shape from the current point. Example: from (0, 0)
// with control (3, 3) to (6, 0), the cubic's controls are (2, 2) and (4, 2).
void TPDFPicasso::QuadTo(double cx, double cy, double x, double y) {
  for (const double v : {cx, cy, x, y})
    if (!std::isfinite(v)) return;
  const double px = impl_->X, py = impl_->Y;
  cx = Hold(cx);
  cy = Hold(cy);
  x = Hold(x);
  y = Hold(y);
  CurveTo(px + (cx - px) * 2 / 3, py + (cy - py) * 2 / 3, cx + (x - cx) / 3, cy + (y - cy) / 3, x, y);
}

void TPDFPicasso::ClosePath() {
  impl_->Path.push_back({TPDFGenericShape::TKind::Close, {}});
  impl_->X = impl_->StartX;
  impl_->Y = impl_->StartY;
}

// The path is cleared even on an invalid canvas, so it never grows there.
void TPDFPicasso::StrokePath() {
  if (Valid()) {
    impl_->StrokeNow();
    // EndPath comes after painting, so a clip set with this path limits later drawing, not this
    // painting.
    impl_->EndPath();
  }
  impl_->Path.clear();
}

void TPDFPicasso::FillPath() {
  if (Valid()) {
    impl_->FillNow();
    impl_->EndPath();
  }
  impl_->Path.clear();
}

void TPDFPicasso::FillAndStrokePath() {
  if (Valid()) {
    // The fill comes first so that the stroke lies on top of it.
    impl_->FillNow();
    impl_->StrokeNow();
    impl_->EndPath();
  }
  impl_->Path.clear();
}

void TPDFPicasso::DrawImage(const TRasterImage& image, double x1, double y1, double x2, double y2,
                            double x3, double y3) {
  if (!Valid() || image.Width <= 0 || image.Height <= 0 || !image.RGB) return;
  for (const double v : {x1, y1, x2, y2, x3, y3})
    if (!std::isfinite(v) || std::abs(v) > limits::kMaxDeviceCoordinate) return;
  // a is the top edge and b the left one; the parallelogram's fourth corner is (x2, y2) plus b.
  const double ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1;
  const double det = ax * by - bx * ay;
  // A degenerate parallelogram has no area, and its determinant is the divisor in the spans.
  if (!(std::abs(det) > 1e-9)) return;
  TRasterizer& ras = impl_->Ras;
  impl_->NewRasterizer(ras, 1);
  ras.move_to_d(x1, y1);
  ras.line_to_d(x2, y2);
  ras.line_to_d(x2 + bx, y2 + by);
  ras.line_to_d(x3, y3);
  ras.close_polygon();
  TImageSpans spans(image, x1, y1, ax, ay, bx, by, det);
  agg::span_allocator<agg::rgba8> allocator;
  if (impl_->Clip) {
    agg::rendering_buffer mb(const_cast<uint8_t*>(impl_->Clip->data()), static_cast<unsigned>(impl_->W),
                             static_cast<unsigned>(impl_->H), impl_->W);
    agg::alpha_mask_gray8 mask(mb);
    agg::scanline_u8_am<agg::alpha_mask_gray8> sl(mask);
    agg::render_scanlines_aa(ras, sl, impl_->Base, allocator, spans);
  } else {
    agg::scanline_u8 sl;
    agg::render_scanlines_aa(ras, sl, impl_->Base, allocator, spans);
  }
}

// Renders the commands alone, in their own coordinates, into a bitmap just large enough for them,
// with neither the page nor its clip.
TCoverage TPDFPicasso::Rasterize(const std::vector<TPDFGenericShape::TCommand>& commands, int rule) {
  TCoverage out;
  std::vector<TPolyline> lines;
  FlattenPath(commands, kFlatness, lines);
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  for (const TPolyline& line : lines)
    for (const TPoint& p : line.Points) {
      // Any non-finite point gives an empty coverage.
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return out;
      minX = std::min(minX, p.X);
      minY = std::min(minY, p.Y);
      maxX = std::max(maxX, p.X);
      maxY = std::max(maxY, p.Y);
    }
  // With no points the box stays inverted, and a glyph larger than the cache allows is refused;
  // both return the empty coverage.
  if (!(maxX >= minX) || maxX - minX > limits::kMaxCachedGlyphSize ||
      maxY - minY > limits::kMaxCachedGlyphSize)
    return out;
  // Floor and ceiling, plus one extra cell, keep anti-aliased edges inside. Example: minX 2.3 and
  // maxX 7.6 give Left 2 and Width 8 - 2 + 1 = 7.
  out.Left = static_cast<int32_t>(std::floor(minX));
  out.Top = static_cast<int32_t>(std::floor(minY));
  out.Width = static_cast<int32_t>(std::ceil(maxX)) - out.Left + 1;
  out.Height = static_cast<int32_t>(std::ceil(maxY)) - out.Top + 1;
  out.Cover.assign(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height), 0);
  for (TPolyline& line : lines)
    for (TPoint& p : line.Points) {
      // Points are shifted so that the bitmap's origin is (Left, Top).
      p.X -= out.Left;
      p.Y -= out.Top;
    }
  // A local rasterizer, clipped to the bitmap, so the page's shared one is left as it is.
  TRasterizer ras;
  ras.clip_box(0, 0, out.Width, out.Height);
  ras.filling_rule(rule == 2 ? agg::fill_even_odd : agg::fill_non_zero);
  AddPolygons(ras, lines);
  agg::rendering_buffer rb(out.Cover.data(), static_cast<unsigned>(out.Width),
                           static_cast<unsigned>(out.Height), out.Width);
  agg::pixfmt_gray8 gray(rb);
  agg::renderer_base<agg::pixfmt_gray8> base(gray);
  agg::scanline_u8 sl;
  agg::render_scanlines_aa_solid(ras, sl, base, agg::gray8(255));
  return out;
}

void TPDFPicasso::DrawCoverage(const TCoverage& coverage, int32_t x, int32_t y) {
  if (!Valid() || coverage.Width <= 0) return;
  const agg::rgba8 color = Color(impl_->Fill, impl_->FillAlpha);
  std::vector<uint8_t>& row = impl_->Row;
  if (impl_->Clip) row.resize(static_cast<std::size_t>(coverage.Width));
  // The coverage sits at (x, y) plus its own offset, and 64-bit sums keep far placements from
  // overflowing. Rows off the canvas are skipped, and columns are cut to it.
  const int64_t left = int64_t{x} + coverage.Left, top = int64_t{y} + coverage.Top;
  for (int32_t r = 0; r < coverage.Height; ++r) {
    const int64_t py = top + r;
    if (py < 0 || py >= impl_->H) continue;
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + coverage.Width, impl_->W);
    if (x0 >= x1) continue;
    const uint8_t* src = coverage.Cover.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(coverage.Width) +
                         static_cast<std::size_t>(x0 - left);
    const auto len = static_cast<std::size_t>(x1 - x0);
    if (impl_->Clip) {
      const uint8_t* m = impl_->Clip->data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(impl_->W) +
                         static_cast<std::size_t>(x0);
      // Coverage times mask over 255, approximated by adding 255 and shifting right by 8: 255 with
      // 255 gives 255, 128 with 255 gives 128, and 0 gives 0.
      for (std::size_t i = 0; i < len; ++i) row[i] = static_cast<uint8_t>((src[i] * m[i] + 255) >> 8);
      src = row.data();
    }
    // Blends the fill colour with its alpha, using the row as per-pixel coverage.
    impl_->Base.blend_solid_hspan(static_cast<int>(x0), static_cast<int>(py), static_cast<int>(len), color, src);
  }
}

}  // namespace kestrel
