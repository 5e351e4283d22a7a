#include "pages/Painter.h"

#include <cmath>

#include "pages/PageTree.h"

namespace kestrel {

namespace {

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

TPDFPainter::TPDFPainter(TPDFDocument& document) : document_(document) {}

TPDFPageTree& TPDFPainter::Tree() { return TPDFPageTree::Of(document_); }

void TPDFPainter::SetMeasurementUnits(int32_t units) {
  switch (units) {
    case 1: unitsFactor_ = 25.4 / 72; break;
    case 2: unitsFactor_ = 1.0 / 72; break;
    default: unitsFactor_ = 1.0; break;
  }
}

bool TPDFPainter::SetScale(double points) {
  if (!PositiveFinite(points) || !PositiveFinite(1 / points)) return false;
  unitsFactor_ = 1 / points;
  return true;
}

bool TPDFPainter::MultiplyScale(double factor) {
  if (!PositiveFinite(factor)) return false;
  const double next = unitsFactor_ / factor;
  if (!PositiveFinite(next)) return false;
  unitsFactor_ = next;
  return true;
}

void TPDFPainter::SetOrigin(int32_t origin) { origin_ = (origin < 0 || origin > 3) ? 0 : origin; }

double TPDFPainter::XToPoints(double x) { return XToPoints(x, Tree().PageWidth()); }

double TPDFPainter::YToPoints(double y) { return YToPoints(y, Tree().PageHeight()); }

double TPDFPainter::XFromPoints(double points) { return XFromPoints(points, Tree().PageWidth()); }

double TPDFPainter::YFromPoints(double points) { return YFromPoints(points, Tree().PageHeight()); }

double TPDFPainter::XToPoints(double x, double pageWidth) const {
  const double p = LengthToPoints(x);
  return (origin_ == 2 || origin_ == 3) ? pageWidth - p : p;
}

double TPDFPainter::YToPoints(double y, double pageHeight) const {
  const double p = LengthToPoints(y);
  return (origin_ == 1 || origin_ == 2) ? pageHeight - p : p;
}

double TPDFPainter::XFromPoints(double points, double pageWidth) const {
  const double p = (origin_ == 2 || origin_ == 3) ? pageWidth - points : points;
  return LengthFromPoints(p);
}

double TPDFPainter::YFromPoints(double points, double pageHeight) const {
  const double p = (origin_ == 1 || origin_ == 2) ? pageHeight - points : points;
  return LengthFromPoints(p);
}

}  // namespace kestrel
