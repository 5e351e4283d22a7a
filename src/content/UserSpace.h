// The caller's coordinate system: a measurement unit and the corner the
// origin sits in. Positions arrive in it and are converted to PDF points
// on a box of a given width and height (a page, a form XObject's box), and
// measurements go back the same way. Widths and heights are only
// length-converted: x is measured from the right edge with origins 2 and
// 3, y from the top edge with origins 1 and 2.
#pragma once

#include <cstdint>

namespace kestrel {

class TUserSpace {
 public:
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

  double LengthToPoints(double value) const { return value / unitsFactor_; }
  double LengthFromPoints(double points) const { return points * unitsFactor_; }
  // Positions on a box `width` or `height` points wide or high.
  double XToPoints(double x, double width) const {
    const double p = LengthToPoints(x);
    return FromRight() ? width - p : p;
  }
  double YToPoints(double y, double height) const {
    const double p = LengthToPoints(y);
    return FromTop() ? height - p : p;
  }
  double XFromPoints(double points, double width) const {
    return LengthFromPoints(FromRight() ? width - points : points);
  }
  double YFromPoints(double points, double height) const {
    return LengthFromPoints(FromTop() ? height - points : points);
  }

 private:
  bool FromRight() const { return origin_ == 2 || origin_ == 3; }
  bool FromTop() const { return origin_ == 1 || origin_ == 2; }

  double unitsFactor_ = 1.0;
  int32_t origin_ = 0;
};

}  // namespace kestrel
