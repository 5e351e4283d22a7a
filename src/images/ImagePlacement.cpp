// Placing images on the selected page, and swapping one image for another
// there. Everything is written through the painter's operator writer.
#include <algorithm>
#include <cmath>

#include "images/Image.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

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

bool TPDFImageList::Place(const TPDFImage& image, const std::vector<Matrix>& matrices) {
  for (const Matrix& m : matrices)
    if (!Finite(m)) return false;
  TPDFDictionary* dict = XObjectDictionary(image);
  if (!dict) return false;
  TPDFStructure& pool = document_.Pool();
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  if (!tree.AddResource("XObject", image.ResourceName,
                        pool.NewReference(image.ObjectNumber, image.ObjectGeneration)))
    return false;
  TPDFPainter& painter = TPDFPainter::Of(document_);
  TPDFContentWriter& out = painter.Out();
  out.Op("q");
  // A stencil mask paints in the fill colour. Set inside "q" ... "Q", the
  // colour is gone again after the image, so it stays pending.
  if (IsStencil(*dict) && painter.IsPending(TPendingState::FillColor))
    painter.WriteOperator(TPendingState::FillColor);
  for (const Matrix& m : matrices) {
    for (double v : m) out.Number(v);
    out.Op("cm");
  }
  out.Name(image.ResourceName).Op("Do");
  out.Op("Q");
  painter.ContentChanged();
  return true;
}

bool TPDFImageList::Draw(double left, double top, double width, double height) {
  if (!selected_) return false;
  TPDFPainter& painter = TPDFPainter::Of(document_);
  const double x = painter.XToPoints(left), y = painter.YToPoints(top);
  const double w = painter.LengthToPoints(width), h = painter.LengthToPoints(height);
  return Place(*selected_, {Matrix{w, 0, 0, h, x, y - h}});
}

bool TPDFImageList::DrawScaled(double left, double top, double scale) {
  if (!selected_) return false;
  TPDFPainter& painter = TPDFPainter::Of(document_);
  const double x = painter.XToPoints(left), y = painter.YToPoints(top);
  const double w = scale * selected_->PixelWidth, h = scale * selected_->PixelHeight;
  return Place(*selected_, {Matrix{w, 0, 0, h, x, y - h}});
}

bool TPDFImageList::DrawRotated(double left, double top, double width, double height,
                                double angle) {
  if (!selected_) return false;
  TPDFPainter& painter = TPDFPainter::Of(document_);
  return Place(*selected_, Rotated(painter.XToPoints(left), painter.YToPoints(top),
                                   painter.LengthToPoints(width), painter.LengthToPoints(height),
                                   angle));
}

bool TPDFImageList::Fit(double left, double top, double width, double height, int32_t hAlign,
                        int32_t vAlign, int32_t rotate) {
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

  TPDFPainter& painter = TPDFPainter::Of(document_);
  const double x = painter.XToPoints(left) + painter.LengthToPoints(dx);
  const double y = painter.YToPoints(top) - painter.LengthToPoints(dy);
  const double dw = painter.LengthToPoints(w * k), dh = painter.LengthToPoints(h * k);
  switch (rotate) {
    case 1:
      return Place(image, Rotated(x + dh, y - dw, dw, dh, 90));
    case 2:
      return Place(image, Rotated(x, y, dw, dh, -90));
    case 3:
      return Place(image, Rotated(x + dw, y, dw, dh, 180));
    default:
      return Place(image, {Matrix{dw, 0, 0, dh, x, y - dh}});
  }
}

bool TPDFImageList::Replace(int32_t oldId, int32_t newId) {
  const TPDFImage* oldImage = Find(oldId);
  const TPDFImage* newImage = Find(newId);
  if (!oldImage || !newImage) return false;
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  TPDFDictionary* page = tree.SelectedPageDictionary();
  if (!page) return false;
  TPDFObject* resources = tree.InheritedValue(page, "Resources");
  TPDFDictionary* resourceDict = resources ? resources->AsDictionary() : nullptr;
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
  // named by several pages, or one held twice): the page is given its own
  // copy first, so that only this page shows the new image.
  TPDFDictionary* ownResources = pool.NewDictionary();
  ownResources->CopyFrom(resourceDict);
  TPDFDictionary* ownEntries = pool.NewDictionary();
  ownEntries->CopyFrom(entries);
  ownResources->SetValueByName("XObject", ownEntries);
  page->SetValueByName("Resources", ownResources);
  for (const Bytes& key : keys)
    ownEntries->SetValueByName(
        key, pool.NewReference(newImage->ObjectNumber, newImage->ObjectGeneration));
  return true;
}

}  // namespace kestrel
