// Placing images on a canvas (the exported calls: the selected page's), and
// swapping one image for another there. Everything is written through the
// canvas's operator writer.
#include <algorithm>
#include <cmath>

#include "images/Image.h"

namespace kestrel {

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

using Matrix = std::array<double, 6>;

bool Finite(const Matrix& m) {
  for (double v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

// The matrices that put the unit square of an image `w` by `h` points with
// its lower-left corner at (x, y), turned by `degrees` counter-clockwise
// about that corner.
std::vector<Matrix> Rotated(double x, double y, double w, double h, double degrees) {
  const double a = degrees * kDegreesToRadians;
  const double c = std::cos(a), s = std::sin(a);
  return {Matrix{c, s, -s, c, x, y}, Matrix{w, 0, 0, h, 0, 0}};
}

}  // namespace

TPDFCanvas& TPDFImageList::Canvas() { return TPDFCanvases::Of(document_).Current(); }

bool TPDFImageList::Place(TPDFCanvas& canvas, const TPDFImage& image,
                          const std::vector<Matrix>& matrices) {
  for (const Matrix& m : matrices)
    if (!Finite(m)) return false;
  TPDFDictionary* dict = XObjectDictionary(image);
  if (!dict) return false;
  TPDFStructure& pool = document_.Pool();
  if (!canvas.AddResource("XObject", image.ResourceName,
                           pool.NewReference(image.ObjectNumber, image.ObjectGeneration)))
    return false;
  TPDFContentWriter& out = canvas.Out();
  out.Op("q");
  // A stencil mask paints in the fill colour. Set inside "q" ... "Q", the
  // colour is gone again after the image, so it stays pending.
  if (IsStencil(*dict) && canvas.IsPending(TPendingState::FillColor))
    canvas.WriteOperator(TPendingState::FillColor);
  for (const Matrix& m : matrices) {
    for (double v : m) out.Number(v);
    out.Op("cm");
  }
  out.Name(image.ResourceName).Op("Do");
  out.Op("Q");
  canvas.ContentChanged();
  return true;
}

bool TPDFImageList::Draw(double left, double top, double width, double height) {
  return Draw(Canvas(), left, top, width, height);
}

bool TPDFImageList::DrawScaled(double left, double top, double scale) {
  return DrawScaled(Canvas(), left, top, scale);
}

bool TPDFImageList::DrawRotated(double left, double top, double width, double height,
                                double angle) {
  return DrawRotated(Canvas(), left, top, width, height, angle);
}

bool TPDFImageList::Fit(double left, double top, double width, double height, int32_t hAlign,
                        int32_t vAlign, int32_t rotate) {
  return Fit(Canvas(), left, top, width, height, hAlign, vAlign, rotate);
}

bool TPDFImageList::Replace(int32_t oldId, int32_t newId) {
  return Replace(Canvas(), oldId, newId);
}

bool TPDFImageList::Draw(TPDFCanvas& canvas, double left, double top, double width,
                         double height) {
  if (!selected_) return false;
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width), h = space.LengthToPoints(height);
  return Place(canvas, *selected_, {Matrix{w, 0, 0, h, x, y - h}});
}

bool TPDFImageList::DrawScaled(TPDFCanvas& canvas, double left, double top, double scale) {
  if (!selected_) return false;
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = scale * selected_->PixelWidth, h = scale * selected_->PixelHeight;
  return Place(canvas, *selected_, {Matrix{w, 0, 0, h, x, y - h}});
}

bool TPDFImageList::DrawRotated(TPDFCanvas& canvas, double left, double top, double width,
                                double height, double angle) {
  if (!selected_) return false;
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  return Place(canvas, *selected_,
               Rotated(space.XToPoints(left, canvas.Width()), space.YToPoints(top, canvas.Height()),
                       space.LengthToPoints(width), space.LengthToPoints(height), angle));
}

bool TPDFImageList::Fit(TPDFCanvas& canvas, double left, double top, double width, double height,
                        int32_t hAlign, int32_t vAlign, int32_t rotate) {
  if (!selected_ || hAlign < 0 || hAlign > 2 || vAlign < 0 || vAlign > 2 || rotate < 0 ||
      rotate > 3)
    return false;
  // A box without area, or with a side that is no number, has nothing to
  // fit into (a negative side would mirror the image out of the box).
  if (!(width > 0) || !(height > 0)) return false;
  const TPDFImage& image = *selected_;
  double w = image.PixelWidth;
  const double h = image.PixelHeight;
  // Pixels that are not square: the width is counted in pixels of the
  // vertical resolution.
  if (image.HorizontalResolution != 0 && image.VerticalResolution != 0 &&
      image.HorizontalResolution != image.VerticalResolution)
    w = std::nearbyint(w * image.VerticalResolution / image.HorizontalResolution);
  if (!(w > 0)) return false;
  const bool sideways = rotate == 1 || rotate == 2;
  const double across = sideways ? h : w, down = sideways ? w : h;
  const double k = std::min(width / across, height / down);
  double dx = 0, dy = 0;
  if (hAlign > 0) dx = (width - across * k) / (hAlign == 1 ? 2 : 1);
  if (vAlign > 0) dy = (height - down * k) / (vAlign == 1 ? 2 : 1);

  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double x = space.XToPoints(left, canvas.Width()) + space.LengthToPoints(dx);
  const double y = space.YToPoints(top, canvas.Height()) - space.LengthToPoints(dy);
  const double dw = space.LengthToPoints(w * k), dh = space.LengthToPoints(h * k);
  switch (rotate) {
    case 1:
      return Place(canvas, image, Rotated(x + dh, y - dw, dw, dh, 90));
    case 2:
      return Place(canvas, image, Rotated(x, y, dw, dh, -90));
    case 3:
      return Place(canvas, image, Rotated(x + dw, y, dw, dh, 180));
    default:
      return Place(canvas, image, {Matrix{dw, 0, 0, dh, x, y - dh}});
  }
}

bool TPDFImageList::Replace(TPDFCanvas& canvas, int32_t oldId, int32_t newId) {
  const TPDFImage* oldImage = Find(oldId);
  const TPDFImage* newImage = Find(newId);
  if (!oldImage || !newImage) return false;
  TPDFDictionary* resourceDict = canvas.Resources(false);
  TPDFObject* xobjects = resourceDict ? resourceDict->GetValue("XObject", true) : nullptr;
  TPDFDictionary* entries = xobjects ? xobjects->AsDictionary() : nullptr;
  if (!entries) return false;
  TPDFStructure& pool = document_.Pool();
  std::vector<Bytes> keys;
  for (const auto& entry : entries->Entries()) {
    const TPDFIndRef* ref = entry.Value ? entry.Value->AsIndRef() : nullptr;
    if (ref && ref->Number == oldImage->ObjectNumber &&
        ref->Generation == oldImage->ObjectGeneration)
      keys.push_back(entry.Key->Value());
  }
  if (keys.empty()) return false;
  // The resources may be shared with other pages (a parent's, one object
  // named by several pages, or one held twice): the canvas is given its own
  // copy first, so that only it shows the new image.
  TPDFDictionary* ownResources = pool.NewDictionary();
  ownResources->CopyFrom(resourceDict);
  TPDFDictionary* ownEntries = pool.NewDictionary();
  ownEntries->CopyFrom(entries);
  ownResources->SetValueByName("XObject", ownEntries);
  canvas.SetResources(ownResources);
  for (const Bytes& key : keys)
    ownEntries->SetValueByName(
        key, pool.NewReference(newImage->ObjectNumber, newImage->ObjectGeneration));
  return true;
}

}  // namespace kestrel
