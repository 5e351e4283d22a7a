// The painter: the one writer of content-stream operators for the selected
// page, and the owner of the caller's coordinate system (measurement units
// and origin corner) that every drawing, text, image, annotation and form
// call converts through.
#pragma once

#include <cstdint>

#include "document/Document.h"

namespace kestrel {

class TPDFPageTree;

class TPDFPainter : public TDocumentState {
 public:
  explicit TPDFPainter(TPDFDocument& document);
  static TPDFPainter& Of(TPDFDocument& document) { return document.State<TPDFPainter>(); }

  // ---- measurement units and origin
  // Units per point: 1 for points (the default), 25.4 / 72 for millimetres,
  // 1 / 72 for inches.
  double UnitsFactor() const { return unitsFactor_; }
  // 0 points, 1 millimetres, 2 inches; any other value means points.
  void SetMeasurementUnits(int32_t units);
  // A unit becomes `points` points (the units factor is 1 / points). False,
  // and nothing changes, for a factor that is not a positive finite number.
  bool SetScale(double points);
  // Divides the units factor by `factor`; false, and nothing changes, when
  // the result would not be a positive finite number.
  bool MultiplyScale(double factor);

  // 0 bottom left (the default), 1 top left, 2 top right, 3 bottom right;
  // values out of range mean 0.
  int32_t Origin() const { return origin_; }
  void SetOrigin(int32_t origin);

  // Caller lengths and coordinates to PDF points on the selected page, and
  // back. Widths and heights are only length-converted: x is measured from
  // the right edge with origins 2 and 3, y from the top edge with origins 1
  // and 2. The page's "Rotate" plays no part.
  double LengthToPoints(double value) const { return value / unitsFactor_; }
  double XToPoints(double x);
  double YToPoints(double y);
  double LengthFromPoints(double points) const { return points * unitsFactor_; }
  double XFromPoints(double points);
  double YFromPoints(double points);
  // The same conversions on a page of the given width or height in points
  // rather than the selected page's: positions that belong to another page
  // (the target of a destination) are measured from that page's edges.
  double XToPoints(double x, double pageWidth) const;
  double YToPoints(double y, double pageHeight) const;
  double XFromPoints(double points, double pageWidth) const;
  double YFromPoints(double points, double pageHeight) const;

 private:
  TPDFPageTree& Tree();

  TPDFDocument& document_;
  double unitsFactor_ = 1.0;
  int32_t origin_ = 0;
};

}  // namespace kestrel
