/*
 * Renders one page dictionary into a 24-bit RGB bitmap. Geometry picks the page box and the
 * quarter-turn rotation, and Render sizes a TPDFPicasso canvas from them and builds a base matrix
 * from user space to pixels. It then runs the content interpreter with a TRasterDevice, which
 * turns each path, text, image and form event into canvas calls. The device keeps a stack of
 * frames that mirrors the graphics-state stack: a clip handle, the resolved colour spaces and the
 * fill and stroke alphas. Decoded images sit in a byte-bounded cache owned by Impl, so they
 * outlive one page. After the content, annotation appearances are drawn as forms through the same
 * device.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "Limits.h"
#include "content/Interpreter.h"
#include "images/ColorManager.h"
#include "images/ImageDecode.h"
#include "render/ColorSpaces.h"
#include "render/FontCollection.h"
#include "render/Picasso.h"

namespace kestrel {

namespace {

// Follows an indirect reference first, so both a direct array and a reference to one are accepted;
// anything else gives nullptr.
const TPDFArray* AsArrayOf(TResolver& resolver, TPDFObject* value) {
  const TPDFObject* v = resolver.Follow(value);
  return v ? v->AsArray() : nullptr;
}

// On success `out` holds every element in order, with NaN or infinity stored as 0. It returns
// false when the value is not an array or when any element is not numeric. `out` is left untouched
// when there is no array.
bool Numbers(TResolver& resolver, TPDFObject* value, std::vector<double>& out) {
  const TPDFArray* array = AsArrayOf(resolver, value);
  if (!array) return false;
  out.clear();
  for (TPDFObject* item : array->Items()) {
    const TPDFObject* n = resolver.Follow(item);
    if (!n || !n->AsNumeric()) return false;
    const double v = n->AsNumeric()->Value();
    out.push_back(std::isfinite(v) ? v : 0);
  }
  return true;
}

// Looks on the page first and then up its Parent chain, returning the first value found. The depth
// cap ends the walk on a Parent cycle, and a missing or non-dictionary parent ends it too.
TPDFObject* Inherited(TResolver& resolver, const TPDFDictionary& page, std::string_view key) {
  const TPDFDictionary* node = &page;
  for (int depth = 0; node && depth < limits::kMaxPageTreeDepth; ++depth) {
    if (TPDFObject* v = resolver.Follow(node->GetValue(key))) return v;
    TPDFObject* parent = resolver.Follow(node->GetValue("Parent"));
    node = parent ? parent->AsDictionary() : nullptr;
  }
  return nullptr;
}

struct TPageGeometry {
  double X1 = 0, Y1 = 0, X2 = 612, Y2 = 792;
  int Rotate = 0;
};

// Rotate is rounded, then divided by 90 with truncation, then brought into 0..3 quarters. For
// example, -90 gives -1 quarter, which becomes 3 and so 270; 45 gives 0; 135 gives 90.
TPageGeometry Geometry(TResolver& resolver, const TPDFDictionary& page) {
  TPageGeometry g;
  std::vector<double> box;
  // The empty branch keeps the four CropBox numbers already in `box`. Only when they are missing
  // does the MediaBox get read, and after that the 612 x 792 default.
  if (Numbers(resolver, Inherited(resolver, page, "CropBox"), box) && box.size() == 4) {
  } else if (!(Numbers(resolver, Inherited(resolver, page, "MediaBox"), box) && box.size() == 4)) {
    box = {0, 0, 612, 792};
  }
  // Sorting each pair means a box written with reversed corners still gives a positive width and
  // height.
  g.X1 = std::min(box[0], box[2]);
  g.X2 = std::max(box[0], box[2]);
  g.Y1 = std::min(box[1], box[3]);
  g.Y2 = std::max(box[1], box[3]);
  if (const TPDFObject* r = Inherited(resolver, page, "Rotate"); r && r->AsNumeric()) {
    const double v = r->AsNumeric()->Value();
    // Values of 1e9 or more in magnitude, and non-finite ones, count as no rotation, which keeps
    // std::lround within its range.
    const long quarter = std::isfinite(v) && std::abs(v) < 1e9 ? std::lround(v) / 90 : 0;
    g.Rotate = static_cast<int>(((quarter % 4) + 4) % 4) * 90;
  }
  return g;
}

// Pixels for a side of `points` at scale s: the nearest integer, one more
// when that falls short of the exact size.
int64_t Side(double points, double s) {
  // This returns -1 for a size that is not finite or above 1e12 pixels, and Render then refuses
  // the page.
  const double exact = points * s;
  if (!std::isfinite(exact) || exact > 1e12) return -1;
  int64_t px = std::llround(exact);
  // This works as a ceiling with a small tolerance. At s = 1, a side of 100.3 points rounds to
  // 100, falls short and becomes 101, while 100.0000000001 stays 100.
  if (exact > static_cast<double>(px) + 1e-9) ++px;
  return px;
}

// A decoded image kept between draws: its pixels and an alpha plane of
// the same size (empty: opaque), and for a stencil the mask alone (the
// fill colour is applied when it is drawn).
struct TCachedImage {
  int32_t Width = 0, Height = 0;
  Bytes RGB;
  Bytes Alpha;
  bool Stencil = false;
  std::size_t Size() const { return RGB.size() + Alpha.size(); }
};

// It fails when the decoder gives no size or fewer than width × height × 3 bitmap bytes; only that
// many bytes are copied. The alpha plane is filled only when the mask is present and holds at
// least its declared width × height bytes.
bool FromDecoder(const TPDFImageDecoder& d, TCachedImage& out) {
  if (d.PixelWidth() <= 0 || d.PixelHeight() <= 0 || d.Bitmap().empty()) return false;
  out.Width = d.PixelWidth();
  out.Height = d.PixelHeight();
  const std::size_t n = static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height);
  if (d.Bitmap().size() < n * 3) return false;
  out.Stencil = d.MaskMode() == ImageMaskMode::Stencil;
  out.RGB.assign(d.Bitmap().data(), n * 3);
  const Bytes& mask = d.Mask();
  const int32_t mw = d.MaskWidth(), mh = d.MaskHeight();
  if (!mask.empty() && mw > 0 && mh > 0 &&
      mask.size() >= static_cast<std::size_t>(mw) * static_cast<std::size_t>(mh)) {
    out.Alpha.resize(n);
    // The mask resampled (nearest pixel) to the image's size.
    for (int32_t y = 0; y < out.Height; ++y) {
      // This is a nearest-pixel lookup by integer scaling. With a 2 x 2 mask on a 4 x 4 image,
      // image row 3 reads mask row 3 × 2 / 4 = 1.
      const int64_t my = static_cast<int64_t>(y) * mh / out.Height;
      for (int32_t x = 0; x < out.Width; ++x) {
        const int64_t mx = static_cast<int64_t>(x) * mw / out.Width;
        out.Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.Width) +
                  static_cast<std::size_t>(x)] =
            mask[static_cast<std::size_t>(my * mw + mx)];
      }
    }
  }
  return true;
}

// Receives the interpreter's drawing events for one Render call and applies each CTM itself, so
// the canvas only ever gets pixel coordinates. Each event sets colour, alpha and line state on the
// canvas from the current frame before drawing.
class TRasterDevice final : public TContentDevice {
 public:
  TRasterDevice(TResolver& resolver, TPDFPicasso& canvas, TPDFFontCollection& fonts,
                TColorSpaces& colors, std::map<const TPDFStream*, TCachedImage>& images,
                std::list<const TPDFStream*>& imageOrder, std::size_t& imageBytes)
      : resolver_(resolver), canvas_(canvas), fonts_(fonts), colors_(colors), images_(images),
        imageOrder_(imageOrder), imageBytes_(imageBytes) {
    // This base frame holds the canvas's starting clip. StateRestored never pops it, so an
    // unbalanced restore cannot lose it.
    frames_.push_back({canvas_.SaveClip(), nullptr, nullptr});
  }

  void PathPainted(const std::vector<TPathSegment>& path, const TPathPaint& paint,
                   const TGraphicsState& gs) override {
    const TMatrix& m = gs.CTM;
    // The square root of the absolute determinant is the CTM's mean scale, used for line widths
    // and dashes. A CTM that scales both axes by 2 has determinant 4 and scale 2.
    const double scale = std::sqrt(std::abs(m.A * m.D - m.B * m.C));
    SetUpFill(gs);
    SetUpStroke(gs, scale);
    // An even-odd path passes 2 and any other path passes 1; the clip below uses the same choice.
    canvas_.SetFillRule(paint.EvenOdd ? 2 : 1);
    canvas_.BeginPath();
    for (const TPathSegment& s : path) {
      double x[3], y[3];
      // All three point pairs are transformed for every segment, but MoveTo and LineTo read only
      // the first.
      for (int i = 0; i < 3; ++i) m.Apply(s.Points[2 * i], s.Points[2 * i + 1], x[i], y[i]);
      switch (s.Kind) {
        case PathSegmentKind::MoveTo: canvas_.MoveTo(x[0], y[0]); break;
        case PathSegmentKind::LineTo: canvas_.LineTo(x[0], y[0]); break;
        case PathSegmentKind::CurveTo: canvas_.CurveTo(x[0], y[0], x[1], y[1], x[2], y[2]); break;
        case PathSegmentKind::Close: canvas_.ClosePath(); break;
      }
    }
    // The clip is marked pending before the paint call, so one path can both paint and clip. A
    // path with neither fill nor stroke just ends through EndPathWithClip.
    if (paint.Clip) canvas_.SetClipPending(paint.ClipEvenOdd ? 2 : 1);
    if (paint.Fill && paint.Stroke) {
      canvas_.FillAndStrokePath();
    } else if (paint.Fill) {
      canvas_.FillPath();
    } else if (paint.Stroke) {
      canvas_.StrokePath();
    } else {
      canvas_.EndPathWithClip();
    }
  }

  void TextShown(const TShownText& text, const TGraphicsState& gs) override {
    const auto* font = dynamic_cast<const TRenderFont*>(text.Font);
    // Invisible text, text at size 0 and text without glyphs draw nothing.
    if (!font || gs.FontSize == 0 || gs.RenderMode == 3 || gs.RenderMode == 7) return;
    // Once modes 3 and 7 are excluded, mode % 4 folds the clipping modes 4 to 6 onto 0 to 2. So 0
    // fills, 1 strokes and 2 does both, and the clip part is not applied.
    const int mode = gs.RenderMode % 4;
    const bool fill = mode == 0 || mode == 2;
    const bool stroke = mode == 1 || mode == 2;
    const auto fm = font->FontMatrix();
    // Each glyph is placed by the font matrix followed by that glyph's rendering matrix.
    const TAffine glyphToText{fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
    if (fill) {
      SetUpFill(gs);
      for (const TShownGlyph& g : text.Glyphs) {
        const TMatrix& r = g.Rendering;
        fonts_.FillGlyph(canvas_, *font, g.Code,
                         AffineThen(glyphToText, {r.A, r.B, r.C, r.D, r.E, r.F}));
      }
    }
    if (stroke) {
      const TMatrix& m = gs.CTM;
      SetUpStroke(gs, std::sqrt(std::abs(m.A * m.D - m.B * m.C)));
      // Every glyph outline goes into one path that is stroked once, after the filled pass.
      canvas_.BeginPath();
      for (const TShownGlyph& g : text.Glyphs) {
        const TMatrix& r = g.Rendering;
        fonts_.AddGlyphPath(canvas_, *font, g.Code,
                            AffineThen(glyphToText, {r.A, r.B, r.C, r.D, r.E, r.F}));
      }
      canvas_.StrokePath();
    }
  }

  void ColorSpaceSet(std::string_view name, const TPDFObject* space, bool stroke) override {
    (void)name;
    (stroke ? frames_.back().Stroke : frames_.back().Fill) = space;
  }

  void ExtGStateSet(const TResourceRef& ref, const TGraphicsState&) override {
    const TPDFDictionary* d = ref.Object ? ref.Object->AsDictionary() : nullptr;
    if (!d) return;
    // Only numeric, finite ca and CA values change the alphas, clamped to 0..1 (1.5 becomes 1). A
    // dictionary without them leaves both unchanged.
    auto alpha = [&](std::string_view key, double& out) {
      const TPDFObject* v = resolver_.Follow(d->GetValue(key));
      if (v && v->AsNumeric() && std::isfinite(v->AsNumeric()->Value()))
        out = std::clamp(v->AsNumeric()->Value(), 0.0, 1.0);
    };
    alpha("ca", frames_.back().FillAlpha);
    alpha("CA", frames_.back().StrokeAlpha);
  }

  void StateSaved() override {
    // The copy carries the colour spaces and alphas into the nested state; only the clip handle is
    // new.
    TFrame f = frames_.back();
    f.Clip = canvas_.SaveClip();
    frames_.push_back(f);
  }
  void StateRestored() override {
    if (frames_.size() <= 1) return;
    canvas_.RestoreClip(frames_.back().Clip);
    frames_.pop_back();
  }

  bool BeginForm(const TResourceRef&, const TPDFStream&, const TGraphicsState& gs,
                 const std::array<double, 4>& bbox) override {
    // The frame count is recorded before the save. EndForm can then unwind to it even when the
    // form's content leaves saves unbalanced.
    formDepths_.push_back(frames_.size());
    StateSaved();
    // The form is clipped to its bounding box.
    double x[4], y[4];
    gs.CTM.Apply(bbox[0], bbox[1], x[0], y[0]);
    gs.CTM.Apply(bbox[2], bbox[1], x[1], y[1]);
    gs.CTM.Apply(bbox[2], bbox[3], x[2], y[2]);
    gs.CTM.Apply(bbox[0], bbox[3], x[3], y[3]);
    // A box with zero width or height adds no clip. Its corners go through the CTM, so under skew
    // the clip is a parallelogram.
    if (bbox[0] != bbox[2] && bbox[1] != bbox[3]) {
      canvas_.BeginPath();
      canvas_.MoveTo(x[0], y[0]);
      for (int i = 1; i < 4; ++i) canvas_.LineTo(x[i], y[i]);
      canvas_.ClosePath();
      canvas_.SetClipPending(1);
      canvas_.EndPathWithClip();
    }
    return true;
  }
  void EndForm(const TResourceRef&) override {
    if (formDepths_.empty()) return;
    const std::size_t depth = formDepths_.back();
    formDepths_.pop_back();
    // frames_[depth] is the frame pushed by BeginForm's save, and its clip is the one saved when
    // the form began. Restoring that clip and cutting the stack to `depth` removes the form's
    // frame and everything above it.
    if (depth >= frames_.size()) return;
    canvas_.RestoreClip(frames_[depth].Clip);
    frames_.resize(depth);
  }

  void ImageDrawn(const TResourceRef&, const TPDFStream& stream, const TGraphicsState& gs) override {
    // The cache is keyed by the stream's address, so the same image drawn again, even on a later
    // page, is not decoded again. A hit does not change the eviction order.
    auto it = images_.find(&stream);
    if (it == images_.end()) {
      TPDFImageDecoder decoder(resolver_);
      decoder.Decode(stream);
      TCachedImage image;
      if (!FromDecoder(decoder, image)) return;
      // An image larger than the whole budget is drawn without being cached, and it evicts
      // nothing.
      if (image.Size() > limits::kMaxRenderImageCacheBytes) {
        Draw(image, gs);
        return;
      }
      // Oldest images leave the cache first.
      while (imageBytes_ + image.Size() > limits::kMaxRenderImageCacheBytes &&
             !imageOrder_.empty()) {
        auto old = images_.find(imageOrder_.front());
        imageOrder_.pop_front();
        if (old == images_.end()) continue;
        imageBytes_ -= old->second.Size();
        images_.erase(old);
      }
      imageBytes_ += image.Size();
      imageOrder_.push_back(&stream);
      it = images_.emplace(&stream, std::move(image)).first;
    }
    Draw(it->second, gs);
  }

  void InlineImageDrawn(const TContentValue& value, const TGraphicsState& gs,
                        const TResourceScope& scope) override {
    // Inline images have no stream to key on, so they are decoded on every draw and never cached.
    TPDFImageDecoder decoder(resolver_);
    decoder.DecodeInline(value, scope.Resources);
    TCachedImage image;
    if (FromDecoder(decoder, image)) Draw(image, gs);
  }

 private:
  struct TFrame {
    int32_t Clip = 0;
    const TPDFObject* Fill = nullptr;    // colour spaces; nullptr: the device space
    const TPDFObject* Stroke = nullptr;  // named in the colour
    double FillAlpha = 1, StrokeAlpha = 1;  // "ca" and "CA" of a graphics state
  };

  uint32_t Color(const TContentColor& color, const TPDFObject* space) {
    return colors_.ToRGB(color.Space, space, color.Components);
  }

  // When the colour names a device space, nullptr is passed so the frame's resource space is not
  // applied. Any other name uses the space object recorded by ColorSpaceSet.
  void SetUpFill(const TGraphicsState& gs) {
    canvas_.SetFillColor(Color(gs.Fill, gs.Fill.Space == "DeviceGray" || gs.Fill.Space == "DeviceRGB" ||
                                                gs.Fill.Space == "DeviceCMYK"
                                            ? nullptr
                                            : frames_.back().Fill));
    canvas_.SetFillAlpha(frames_.back().FillAlpha);
  }
  void SetUpStroke(const TGraphicsState& gs, double scale) {
    canvas_.SetStrokeColor(Color(gs.Stroke, gs.Stroke.Space == "DeviceGray" ||
                                                    gs.Stroke.Space == "DeviceRGB" ||
                                                    gs.Stroke.Space == "DeviceCMYK"
                                                ? nullptr
                                                : frames_.back().Stroke));
    canvas_.SetStrokeAlpha(frames_.back().StrokeAlpha);
    // A width of 0 is the thinnest line the device can draw.
    canvas_.SetLineWidth(std::max(gs.LineWidth * scale, 1.0 * (gs.LineWidth == 0)));
    canvas_.SetLineCap(gs.LineCap);
    canvas_.SetLineJoin(gs.LineJoin);
    canvas_.SetMiterLimit(gs.MiterLimit);
    std::vector<double> dash;
    for (const double d : gs.Dash) dash.push_back(d * scale);
    // An odd dash list is repeated once, so [2 1 4] becomes [2 1 4 2 1 4] (scaled), giving
    // alternating on and off lengths.
    if (dash.size() % 2 == 1) dash.insert(dash.end(), dash.begin(), dash.end());
    canvas_.SetDash(dash, gs.DashPhase * scale);
  }

  void Draw(const TCachedImage& image, const TGraphicsState& gs) {
    TRasterImage raster;
    raster.Width = image.Width;
    raster.Height = image.Height;
    Bytes painted;
    if (image.Stencil) {
      // A stencil paints the fill colour of the moment where its mask lets.
      const uint32_t c = Color(gs.Fill, gs.Fill.Space == "DeviceGray" || gs.Fill.Space == "DeviceRGB" ||
                                                gs.Fill.Space == "DeviceCMYK"
                                            ? nullptr
                                            : frames_.back().Fill);
      painted.resize(image.RGB.size());
      for (std::size_t i = 0; i + 2 < painted.size(); i += 3) {
        painted[i] = static_cast<char>(c & 0xFF);
        painted[i + 1] = static_cast<char>((c >> 8) & 0xFF);
        painted[i + 2] = static_cast<char>((c >> 16) & 0xFF);
      }
      raster.RGB = reinterpret_cast<const uint8_t*>(painted.data());
    } else {
      raster.RGB = reinterpret_cast<const uint8_t*>(image.RGB.data());
    }
    canvas_.SetFillAlpha(frames_.back().FillAlpha);
    raster.Alpha = image.Alpha.empty() ? nullptr : reinterpret_cast<const uint8_t*>(image.Alpha.data());
    double x1, y1, x2, y2, x3, y3;
    // The image's unit square is given to the canvas as three corners: (0,1) for the top-left,
    // (1,1) for the top-right and (0,0) for the bottom-left, each mapped through the CTM.
    gs.CTM.Apply(0, 1, x1, y1);
    gs.CTM.Apply(1, 1, x2, y2);
    gs.CTM.Apply(0, 0, x3, y3);
    canvas_.DrawImage(raster, x1, y1, x2, y2, x3, y3);
  }

  TResolver& resolver_;
  TPDFPicasso& canvas_;
  TPDFFontCollection& fonts_;
  TColorSpaces& colors_;
  // These three members refer to Impl's cache. The images, the order list and the byte total must
  // change together, or the budget stops matching what is cached.
  std::map<const TPDFStream*, TCachedImage>& images_;
  std::list<const TPDFStream*>& imageOrder_;
  std::size_t& imageBytes_;
  std::vector<TFrame> frames_;
  // A stack of the frame counts recorded by BeginForm, one for each open form.
  std::vector<std::size_t> formDepths_;
};

}  // namespace

// Holds what lasts between pages: font and colour-space collections and the image cache, all tied
// to the one resolver.
struct TPDFRenderer::Impl {
  explicit Impl(TResolver& r) : Resolver(r), Fonts(r), Colors(r) {}
  TResolver& Resolver;
  TPDFFontCollection Fonts;
  TColorSpaces Colors;
  std::map<const TPDFStream*, TCachedImage> Images;
  std::list<const TPDFStream*> ImageOrder;
  std::size_t ImageBytes = 0;

  void DrawAnnotations(const TPDFDictionary& page, TContentInterpreter& interpreter,
                       TRasterDevice& device, const TMatrix& base);
};

TPDFRenderer::TPDFRenderer(TResolver& resolver) : impl_(std::make_unique<Impl>(resolver)) {}
TPDFRenderer::~TPDFRenderer() = default;

// At 144 dpi, s is 2, so a 612 x 792 box becomes 1224 x 1584 pixels. With Rotate 90 or 270 the two
// are swapped to 1584 x 1224.
void TPDFRenderer::PageSize(TResolver& resolver, const TPDFDictionary& page, double dpi,
                            int64_t& width, int64_t& height) {
  const TPageGeometry g = Geometry(resolver, page);
  const double s = dpi / 72.0;
  width = Side(g.X2 - g.X1, s);
  height = Side(g.Y2 - g.Y1, s);
  if (g.Rotate == 90 || g.Rotate == 270) std::swap(width, height);
}

bool TPDFRenderer::Render(const TPDFDictionary& page, double dpi, TRenderedPage& out) {
  // Clearing `out` first means every false return leaves an empty page. The check !(dpi > 0) also
  // rejects NaN.
  out = TRenderedPage();
  if (!(dpi > 0) || !std::isfinite(dpi)) return false;
  TResolver& resolver = impl_->Resolver;
  const TPageGeometry g = Geometry(resolver, page);
  int64_t w = 0, h = 0;
  PageSize(resolver, page, dpi, w, h);
  // Size, INT32 range and the pixel-count limit are all checked before the canvas allocates
  // anything.
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX ||
      static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > limits::kMaxRasterPixels)
    return false;
  TPDFPicasso canvas(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (!canvas.Valid()) return false;
  const double s = dpi / 72.0;
  const double W = static_cast<double>(w), H = static_cast<double>(h);
  TMatrix turn;
  // Each case scales by s and orients the page. The default case flips y with an offset of H, so
  // the top of the box lands on row 0. The cases for 90, 180 and 270 move the box into the first
  // quadrant of the turned bitmap.
  switch (g.Rotate) {
    case 90: turn = {0, s, s, 0, 0, 0}; break;
    case 180: turn = {-s, 0, 0, s, W, 0}; break;
    case 270: turn = {0, -s, -s, 0, W, H}; break;
    default: turn = {s, 0, 0, -s, 0, H}; break;
  }
  // The box's lower-left corner is moved to the origin before the turn, so a box starting at (X1,
  // Y1) fills the bitmap from its edge.
  const TMatrix base = TMatrix{1, 0, 0, 1, -g.X1, -g.Y1}.Then(turn);

  TRasterDevice device(resolver, canvas, impl_->Fonts, impl_->Colors, impl_->Images,
                       impl_->ImageOrder, impl_->ImageBytes);
  TContentInterpreter interpreter(resolver, device, &impl_->Fonts);
  interpreter.RunPage(page, base);
  // Annotations are drawn after the page content, so they paint over it, and they use the same
  // interpreter and device.
  impl_->DrawAnnotations(page, interpreter, device, base);

  out.Width = static_cast<int32_t>(w);
  out.Height = static_cast<int32_t>(h);
  const std::vector<uint8_t> rgb = canvas.RGB();
  out.RGB.assign(reinterpret_cast<const char*>(rgb.data()), rgb.size());
  return true;
}

void TPDFRenderer::Impl::DrawAnnotations(const TPDFDictionary& page,
                                         TContentInterpreter& interpreter, TRasterDevice& device,
                                         const TMatrix& base) {
  // At most kMaxRenderedAnnotations entries are looked at. Skipped entries count toward that cap
  // as well.
  const TPDFArray* annots = AsArrayOf(Resolver, page.GetValue("Annots"));
  if (!annots) return;
  int drawn = 0;
  for (TPDFObject* item : annots->Items()) {
    if (++drawn > limits::kMaxRenderedAnnotations) break;
    const TPDFObject* a = Resolver.Follow(item);
    const TPDFDictionary* annot = a ? a->AsDictionary() : nullptr;
    if (!annot) continue;
    int64_t flags = 0;
    // Flags are truncated to an integer; a missing or non-numeric F counts as 0.
    if (const TPDFObject* f = Resolver.Follow(annot->GetValue("F")); f && f->AsNumeric())
      flags = static_cast<int64_t>(f->AsNumeric()->Value());
    if (flags & (2 | 32)) continue;  // hidden, or not for viewing
    std::vector<double> rect, bbox, matrix;
    if (!Numbers(Resolver, annot->GetValue("Rect"), rect) || rect.size() != 4) continue;
    const TPDFObject* ap = Resolver.Follow(annot->GetValue("AP"));
    const TPDFDictionary* apDict = ap ? ap->AsDictionary() : nullptr;
    if (!apDict) continue;
    TPDFObject* n = Resolver.Follow(apDict->GetValue("N"));
    const TPDFStream* stream = n ? n->AsStream() : nullptr;
    // An N that is a dictionary of appearance states is resolved through the annotation's AS name.
    // Without AS it is skipped.
    if (!stream && n && n->AsDictionary()) {
      const TPDFObject* as = Resolver.Follow(annot->GetValue("AS"));
      if (!as || !as->AsName()) continue;
      TPDFObject* chosen = Resolver.Follow(n->AsDictionary()->GetValue(as->AsName()->Value()));
      stream = chosen ? chosen->AsStream() : nullptr;
    }
    if (!stream || !stream->Dictionary()) continue;
    const TPDFDictionary& form = *stream->Dictionary();
    if (!Numbers(Resolver, form.GetValue("BBox"), bbox) || bbox.size() != 4) continue;
    TMatrix m;
    if (Numbers(Resolver, form.GetValue("Matrix"), matrix) && matrix.size() == 6)
      m = {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
    // The box transformed by the matrix is fitted onto the rectangle.
    double xs[4], ys[4];
    m.Apply(bbox[0], bbox[1], xs[0], ys[0]);
    m.Apply(bbox[2], bbox[1], xs[1], ys[1]);
    m.Apply(bbox[2], bbox[3], xs[2], ys[2]);
    m.Apply(bbox[0], bbox[3], xs[3], ys[3]);
    // These are the bounds of the transformed box, so a rotated Matrix still gives an upright box
    // to fit.
    const double bx0 = *std::min_element(xs, xs + 4), bx1 = *std::max_element(xs, xs + 4);
    const double by0 = *std::min_element(ys, ys + 4), by1 = *std::max_element(ys, ys + 4);
    const double rx0 = std::min(rect[0], rect[2]), rx1 = std::max(rect[0], rect[2]);
    const double ry0 = std::min(rect[1], rect[3]), ry1 = std::max(rect[1], rect[3]);
    if (bx1 - bx0 <= 0 || by1 - by0 <= 0) continue;
    // Take BBox 0 0 100 50 with no Matrix and Rect 10 20 210 120. That gives sx = 2, sy = 2 and a
    // shift of (10, 20), which maps the box corner (0,0) onto (10,20).
    const double sx = (rx1 - rx0) / (bx1 - bx0), sy = (ry1 - ry0) / (by1 - by0);
    const TMatrix fit{sx, 0, 0, sy, rx0 - bx0 * sx, ry0 - by0 * sy};
    const TMatrix outer = fit.Then(base);
    // Drawn as a form (its bounding box clips, a form that reaches itself
    // stops): through BeginForm with the matrix composed.
    const TMatrix ctm = m.Then(outer);
    TResourceRef ref;
    TGraphicsState gs;
    gs.CTM = ctm;
    // The empty resource reference is only passed through; BeginForm uses just the CTM and the
    // box.
    device.BeginForm(ref, *stream, gs, {bbox[0], bbox[1], bbox[2], bbox[3]});
    Bytes content;
    Resolver.DecodedData(*stream, content);
    const TPDFObject* res = Resolver.Follow(form.GetValue("Resources"));
    interpreter.Run(content, res ? res->AsDictionary() : nullptr,
                    stream->IsIndirect ? stream->IndirectNumber : 0, ctm);
    device.EndForm(ref);
  }
}

}  // namespace kestrel
