/*
 * Draws page one of a PDF file into a grey raster with the library's own canvas, and scores how
 * closely two grey rasters agree. RenderWithCanvas parses the file and takes the first entry of
 * the root page tree's Kids as the page. It sizes a canvas from that page's MediaBox at dpi/72
 * pixels per point and runs the content interpreter over it with a TCanvasDevice, which turns each
 * painted path and each run of shown glyphs into canvas calls in device pixels. Compare then
 * reduces two same-sized grey rasters to a mean difference, the share of far-off pixels and a
 * count of dark pixels in each.
 */
#include "RenderJudge.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "content/DocumentResolver.h"
#include "content/Interpreter.h"
#include "document/Document.h"
#include "document/Load.h"
#include "render/FontCollection.h"
#include "render/Picasso.h"

namespace kestrel::testing {

namespace {

// Packs a content colour with red in the low byte, then green, then blue, each clamped to 0..1 and
// rounded: {1, 0.5, 0} gives 255 | 128 << 8 = 0x0080FF, and a single grey component 0.5 gives 128
// * 0x010101 = 0x808080. Any other component count gives 0.
uint32_t DeviceColor(const TContentColor& color) {
  const auto& c = color.Components;
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  if (c.size() >= 3) return byte(c[0]) | (byte(c[1]) << 8) | (byte(c[2]) << 16);
  if (c.size() == 1) return byte(c[0]) * 0x010101u;
  return 0;
}

class TCanvasDevice final : public TContentDevice {
 public:
  TCanvasDevice(TPDFPicasso& canvas, TPDFFontCollection& fonts) : canvas_(canvas), fonts_(fonts) {}

  void PathPainted(const std::vector<TPathSegment>& path, const TPathPaint& paint,
                   const TGraphicsState& gs) override {
    const TMatrix& m = gs.CTM;
    // Lengths scale by the square root of the CTM's determinant. With the page matrix at 144 dpi,
    // s = 2 and the determinant is -4, so a line width of 1 becomes 2 pixels. Unequal or skewed
    // scales are reduced to this one factor.
    const double scale = std::sqrt(std::abs(m.A * m.D - m.B * m.C));
    canvas_.SetFillColor(DeviceColor(gs.Fill));
    canvas_.SetStrokeColor(DeviceColor(gs.Stroke));
    canvas_.SetLineWidth(gs.LineWidth * scale);
    canvas_.SetLineCap(gs.LineCap);
    canvas_.SetLineJoin(gs.LineJoin);
    canvas_.SetMiterLimit(gs.MiterLimit);
    std::vector<double> dash;
    for (const double d : gs.Dash) dash.push_back(d * scale);
    if (dash.size() % 2 == 1) dash.insert(dash.end(), dash.begin(), dash.end());
    canvas_.SetDash(dash, gs.DashPhase * scale);
    canvas_.SetFillRule(paint.EvenOdd ? 2 : 1);
    canvas_.BeginPath();
    for (const TPathSegment& s : path) {
      double x[3], y[3];
      for (int i = 0; i < 3; ++i) m.Apply(s.Points[2 * i], s.Points[2 * i + 1], x[i], y[i]);
      switch (s.Kind) {
        case PathSegmentKind::MoveTo: canvas_.MoveTo(x[0], y[0]); break;
        case PathSegmentKind::LineTo: canvas_.LineTo(x[0], y[0]); break;
        case PathSegmentKind::CurveTo: canvas_.CurveTo(x[0], y[0], x[1], y[1], x[2], y[2]); break;
        case PathSegmentKind::Close: canvas_.ClosePath(); break;
      }
    }
    // The clip is marked before the paint call, so the painting call applies the same path as the
    // new clip. When nothing is painted, EndPathWithClip applies it instead.
    if (paint.Clip) canvas_.SetClipPending(paint.ClipEvenOdd ? 2 : 1);
    if (paint.Fill && paint.Stroke) {
      canvas_.SetFillRule(paint.EvenOdd ? 2 : 1);
      canvas_.FillAndStrokePath();
    } else if (paint.Fill) {
      canvas_.SetFillRule(paint.EvenOdd ? 2 : 1);
      canvas_.FillPath();
    } else if (paint.Stroke) {
      canvas_.StrokePath();
    } else {
      canvas_.EndPathWithClip();
    }
  }

  void TextShown(const TShownText& text, const TGraphicsState& gs) override {
    const auto* font = dynamic_cast<const TRenderFont*>(text.Font);
    // Only render mode 0 with a TRenderFont is drawn; any other mode or font object draws nothing.
    if (!font || gs.RenderMode != 0) return;
    canvas_.SetFillColor(DeviceColor(gs.Fill));
    const auto fm = font->FontMatrix();
    const TAffine glyphToText{fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
    for (const TShownGlyph& g : text.Glyphs) {
      const TMatrix& r = g.Rendering;
      fonts_.FillGlyph(canvas_, *font, g.Code, AffineThen(glyphToText, {r.A, r.B, r.C, r.D, r.E, r.F}));
    }
  }

 private:
  TPDFPicasso& canvas_;
  TPDFFontCollection& fonts_;
};

}  // namespace

Raster RenderWithCanvas(const std::string& path, int dpi) {
  Raster out;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  TPDFDocument doc;
  if (!ReadFromText(doc, text.str())) return out;
  TDocumentResolver resolver(doc);
  TPDFDictionary* pages = doc.PagesRoot();
  TPDFObject* kids = pages ? resolver.Follow(pages->GetValue("Kids")) : nullptr;
  TPDFObject* first = kids && kids->AsArray() && kids->AsArray()->Count() > 0
                          ? resolver.Follow(kids->AsArray()->Item(0))
                          : nullptr;
  const TPDFDictionary* page = first ? first->AsDictionary() : nullptr;
  if (!page) return out;
  double box[4] = {0, 0, 612, 792};
  if (TPDFObject* media = resolver.Follow(page->GetValue("MediaBox")))
    if (const TPDFArray* a = media->AsArray(); a && a->Count() == 4)
      for (int i = 0; i < 4; ++i)
        if (TPDFObject* v = resolver.Follow(a->Item(i)); v && v->AsNumeric())
          box[i] = v->AsNumeric()->Value();
  const double s = dpi / 72.0;
  // Rounds up to whole pixels. The 1e-6 stops a size that is whole up to floating error from
  // gaining a column, so 612 points at 72 dpi give 612, not 613.
  const int w = static_cast<int>(std::ceil((box[2] - box[0]) * s - 1e-6));
  const int h = static_cast<int>(std::ceil((box[3] - box[1]) * s - 1e-6));
  TPDFPicasso canvas(w, h);
  if (!canvas.Valid()) return out;
  TPDFFontCollection fonts(resolver);
  TCanvasDevice device(canvas, fonts);
  TContentInterpreter interpreter(resolver, device, &fonts);
  // Maps points to pixels and flips y, since the canvas counts rows from the top. For box [0 0 612
  // 792] at 72 dpi, point (0, 792) lands on (0, 0) and point (0, 0) on row 792.
  TMatrix base{s, 0, 0, -s, -box[0] * s, box[3] * s};
  interpreter.RunPage(*page, base);
  out.Width = w;
  out.Height = h;
  out.Channels = 1;
  const auto& rgba = canvas.RGBA();
  out.Pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::size_t i = 0; i < out.Pixels.size(); ++i)
    out.Pixels[i] = static_cast<uint8_t>(
        std::lround(0.299 * rgba[i * 4] + 0.587 * rgba[i * 4 + 1] + 0.114 * rgba[i * 4 + 2]));
  return out;
}

// Unequal sizes, non-grey input or an empty picture return the defaults, which are the worst
// scores, so any threshold on them fails.
PixelAgreement Compare(const Raster& a, const Raster& b) {
  PixelAgreement out;
  if (a.Width != b.Width || a.Height != b.Height || a.Channels != 1 || b.Channels != 1 || a.Empty())
    return out;
  double sum = 0;
  std::size_t far = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
    const int d = std::abs(int{a.Pixels[i]} - int{b.Pixels[i]});
    sum += d;
    // A pixel counts as far when the two values differ by more than 64: 200 against 130 counts,
    // 200 against 140 does not.
    far += d > 64;
    out.InkA += a.Pixels[i] < 128;
    out.InkB += b.Pixels[i] < 128;
  }
  out.MeanDifference = sum / static_cast<double>(a.Pixels.size());
  out.FarShare = static_cast<double>(far) / static_cast<double>(a.Pixels.size());
  return out;
}

}  // namespace kestrel::testing
