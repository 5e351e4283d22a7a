/*
 * Writes shapes as path operators into a canvas's content. Each Draw function calls Prepare, gives
 * up on a non-finite argument, writes the pending settings the shape needs, and builds the path
 * through TPDFPath or the writer. It then adds the painting operator from WritePaint and calls
 * ContentChanged. Angles run from the top, clockwise: a point at angle a lies at (r sin a, r cos
 * a) from the centre, and circular arcs become cubic curves of at most 90 degrees from ArcSegment.
 */
#include "content/Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrel {

bool AllFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

namespace {

// 4 (sqrt(2) - 1) / 3 as the circle and rounded-box paths use it.
constexpr double kKappa = 0.5522847498307935;

constexpr double Radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }
constexpr double Degrees(double radians) { return radians * (180.0 / std::numbers::pi); }

// The circular arc of DrawArcPt / DrawEllipticArcPt.
bool ArcShape(TPDFCanvas& canvas, double x, double y, double r, double start, double extent,
              double yScale, int32_t pie, int32_t options) {
  canvas.WritePendingSet(true, true, true, true);
  canvas.MarkPending(TPendingState::TextColor);
  TPDFContentWriter& out = canvas.Out();
  TPDFPath path(out);
  const double sx = x + r * std::sin(Radians(start));
  const double sy = y + r * std::cos(Radians(start)) * yScale;
  // With pie 1 the path starts at the centre and a line runs out to the arc's start, so closing it
  // draws the second radius.
  if (pie == 1) {
    path.MoveTo(x, y);
    path.LineTo(sx, sy);
  } else {
    path.MoveTo(sx, sy);
  }
  // Positive extents are cut into curves of at most 90 degrees: start 0, extent 200 gives 0-90,
  // 90-180 and 180-200. A negative extent is written as a single curve.
  if (extent > 0) {
    double angle = start, remaining = extent;
    while (remaining > 0) {
      const double step = std::min(90.0, remaining);
      path.ArcSegment(x, y, r, angle, angle + step, yScale);
      angle += step;
      remaining -= step;
    }
  } else {
    path.ArcSegment(x, y, r, start, start + extent, yScale);
  }
  if (pie == 1 || options == 3) path.Close();
  // Option 3 was closed above and is painted as 2 (fill and stroke); passed on unchanged,
  // WritePaint would end it with "n".
  WritePaint(out, options == 3 ? 2 : options, false);
  canvas.ContentChanged();
  return true;
}

}  // namespace

// ---------------------------------------------------------------- path

void TPDFPath::MoveTo(double x, double y) {
  Target().Number(x).Number(y).Op("m");
  open_ = true;
  currentX_ = x;
  currentY_ = y;
}

void TPDFPath::LineTo(double x, double y) {
  Target().Number(x).Number(y).Op("l");
  currentX_ = x;
  currentY_ = y;
}

void TPDFPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  TPDFContentWriter& out = Target();
  for (double v : {x1, y1, x2, y2, x3, y3}) out.Number(v);
  out.Op("c");
  currentX_ = x3;
  currentY_ = y3;
}

void TPDFPath::ArcSegment(double cx, double cy, double r, double a1, double a2, double yScale) {
  const double ax = r * std::sin(Radians(a1)), ay = r * std::cos(Radians(a1));
  const double bx = r * std::sin(Radians(a2)), by = r * std::cos(Radians(a2));
  // With a and b the radius vectors to the ends, q1 = |a|², q2 = |a|² + a·b, and the control
  // points lie k2 along the perpendiculars at each end. For r 1 from 0 to 90: a (0, 1), b (1, 0),
  // q1 1, q2 1, cross -1, k2 ≈ -0.5523, giving controls (0.5523, 1) and (1, 0.5523).
  const double q1 = ax * ax + ay * ay;
  const double q2 = q1 + ax * bx + ay * by;
  const double cross = ax * by - ay * bx;
  // A segment without extent (or radius) has no direction to bend in: its
  // control points sit on its ends, and no division by zero is written.
  double k2 = 0;
  if (cross != 0) k2 = 4.0 / 3.0 * (std::sqrt(std::max(0.0, 2 * q1 * q2)) - q2) / cross;
  if (!std::isfinite(k2)) k2 = 0;
  // yScale multiplies only the y offsets from the centre, control points included, which turns the
  // circle into an ellipse.
  CurveTo(cx + ax - k2 * ay, cy + (ay + k2 * ax) * yScale, cx + bx + k2 * by,
          cy + (by - k2 * bx) * yScale, cx + bx, cy + by * yScale);
}

bool TPDFPath::ArcAround(double cx, double cy, double totalAngle) {
  const double dx = currentX_ - cx, dy = currentY_ - cy;
  const double r = std::hypot(dx, dy);
  // With the current point at the centre the radius is 0 and the start
  // angle undefined (a division by zero): no curve is added, and the call
  // says so. A curve of radius 0 would only repeat the centre.
  if (r == 0 || !std::isfinite(r)) return false;
  // asin gives only -90 to 90 degrees, the upper half; a current point below the centre takes the
  // mirrored angle. From (cx, cy - r): dx 0, asin 0, below, so 180. The clamp keeps rounding from
  // pushing dx / r past ±1.
  double angle = Degrees(std::asin(std::clamp(dx / r, -1.0, 1.0)));
  if (currentY_ < cy) angle = 180 - angle;
  double remaining = totalAngle;
  while (remaining != 0) {
    // Steps keep the sign of totalAngle: -200 goes -90, -90, -20.
    const double step = std::clamp(remaining, -90.0, 90.0);
    ArcSegment(cx, cy, r, angle, angle + step, 1);
    angle += step;
    remaining -= step;
  }
  return true;
}

void WritePaint(TPDFContentWriter& out, int32_t options, bool evenOdd) {
  switch (options) {
    case 0: out.Op("S"); break;
    case 1: out.Op(evenOdd ? "f*" : "f"); break;
    case 2: out.Op(evenOdd ? "B*" : "B"); break;
    // Without a painting operator the path would run into whatever comes
    // next, which readers reject: "n" ends it unpainted.
    default: out.Op("n"); break;
  }
}

void PaintPath(TPDFContentWriter& out, TPDFPath& path, int32_t options, bool evenOdd) {
  out.Raw(path.Text());
  WritePaint(out, options, evenOdd);
  path.Clear();
}

// ---------------------------------------------------------------- shapes

bool DrawLinePt(TPDFCanvas& canvas, double x1, double y1, double x2, double y2) {
  canvas.Prepare();
  if (!AllFinite({x1, y1, x2, y2})) return false;
  // A line is only stroked, so the flag DrawCirclePt passes as `filling` is false here.
  canvas.WritePendingSet(true, false, true, true);
  canvas.Out().Number(x1).Number(y1).Word("m").Number(x2).Number(y2).Word("l").Op("S");
  canvas.ContentChanged();
  return true;
}

bool DrawBoxPt(TPDFCanvas& canvas, double left, double top, double width, double height,
               int32_t options) {
  canvas.Prepare();
  if (!AllFinite({left, top, width, height})) return false;
  canvas.WritePendingSet(true, true, true, true);
  canvas.MarkPending(TPendingState::TextColor);
  TPDFContentWriter& out = canvas.Out();
  // "re" takes the lower-left corner: top 700 and height 100 give y 600, the box reaching up to
  // 700.
  out.Number(left).Number(top - height).Number(width).Number(height).Op("re");
  WritePaint(out, options, false);
  canvas.ContentChanged();
  return true;
}

bool DrawRoundedBoxPt(TPDFCanvas& canvas, double left, double top, double width, double height,
                      double radius, int32_t options) {
  canvas.Prepare();
  if (!AllFinite({left, top, width, height, radius})) return false;
  canvas.WriteOperator(TPendingState::StrokeColor);
  canvas.WriteOperator(TPendingState::FillColor);
  canvas.WriteOperator(TPendingState::LineStyle);
  canvas.WritePending(TPendingState::Dash);
  canvas.MarkPending(TPendingState::TextColor);
  TPDFContentWriter& out = canvas.Out();
  // The outline starts on the left edge above the lower-left corner and goes round corner by
  // corner. Each corner is a quarter circle whose control points sit c = kKappa * r from its ends
  // (radius 10 gives about 5.52). The last LineTo returns to the start instead of an "h".
  const double l = left, rt = left + width, b = top - height, t = top, r = radius;
  const double c = kKappa * r;
  TPDFPath path(out);
  path.MoveTo(l, b + r);
  path.CurveTo(l, b + r - c, l + r - c, b, l + r, b);
  path.LineTo(rt - r, b);
  path.CurveTo(rt - r + c, b, rt, b + r - c, rt, b + r);
  path.LineTo(rt, t - r);
  path.CurveTo(rt, t - r + c, rt - r + c, t, rt - r, t);
  path.LineTo(l + r, t);
  path.CurveTo(l + r - c, t, l, t - r + c, l, t - r);
  path.LineTo(l, b + r);
  WritePaint(out, options, false);
  canvas.ContentChanged();
  return true;
}

bool DrawEllipsePt(TPDFCanvas& canvas, double x, double y, double width, double height,
                   int32_t options) {
  canvas.Prepare();
  if (!AllFinite({x, y, width, height})) return false;
  canvas.WritePendingSet(true, true, true, true);
  canvas.MarkPending(TPendingState::TextColor);
  TPDFContentWriter& out = canvas.Out();
  // (x, y) is the centre, and width and height are the full axes; the four quarter curves run from
  // the leftmost point through the bottom, right and top back to it.
  const double rx = width / 2, ry = height / 2;
  const double cx = kKappa * rx, cy = kKappa * ry;
  TPDFPath path(out);
  path.MoveTo(x - rx, y);
  path.CurveTo(x - rx, y - cy, x - cx, y - ry, x, y - ry);
  path.CurveTo(x + cx, y - ry, x + rx, y - cy, x + rx, y);
  path.CurveTo(x + rx, y + cy, x + cx, y + ry, x, y + ry);
  path.CurveTo(x - cx, y + ry, x - rx, y + cy, x - rx, y);
  WritePaint(out, options, false);
  canvas.ContentChanged();
  return true;
}

bool DrawCirclePt(TPDFCanvas& canvas, double x, double y, double radius, int32_t options) {
  canvas.Prepare();
  if (!AllFinite({x, y, radius})) return false;
  // Options above 2 leave both flags false, and WritePaint ends the path with "n".
  const bool stroking = options == 0 || options == 2;
  const bool filling = options == 1 || options == 2;
  canvas.WritePendingSet(stroking, filling, stroking, stroking);
  if (filling) canvas.MarkPending(TPendingState::TextColor);
  TPDFContentWriter& out = canvas.Out();
  const double r = radius, c = kKappa * radius;
  TPDFPath path(out);
  path.MoveTo(x - r, y);
  path.CurveTo(x - r, y - c, x - c, y - r, x, y - r);
  path.CurveTo(x + c, y - r, x + r, y - c, x + r, y);
  path.CurveTo(x + r, y + c, x + c, y + r, x, y + r);
  path.CurveTo(x - c, y + r, x - r, y + c, x - r, y);
  WritePaint(out, options, false);
  canvas.ContentChanged();
  return true;
}

bool DrawArcPt(TPDFCanvas& canvas, double x, double y, double radius, double startAngle,
               double endAngle, int32_t pie, int32_t options) {
  canvas.Prepare();
  if (!AllFinite({x, y, radius, startAngle, endAngle})) return false;
  const double extent = endAngle - startAngle;
  // The difference of two finite angles can still overflow: 1e308 - (-1e308) is infinite, and is
  // refused like any extent past a full turn.
  if (!std::isfinite(extent) || std::fabs(extent) > 360) return false;
  return ArcShape(canvas, x, y, radius, startAngle, extent, 1, pie, options);
}

bool DrawEllipticArcPt(TPDFCanvas& canvas, double x, double y, double width, double height,
                       double startAngle, double endAngle, int32_t pie, int32_t options) {
  canvas.Prepare();
  if (!AllFinite({x, y, width, height, startAngle, endAngle})) return false;
  if (!std::isfinite(endAngle - startAngle) || std::fabs(endAngle - startAngle) > 360) return false;
  // The y offsets are scaled by height / width: without a width there is no
  // ellipse to draw.
  if (width == 0) return false;
  // The ratio can overflow with both finite, as 1e300 / 1e-300 does.
  const double ratio = height / width;
  if (!std::isfinite(ratio)) return false;
  // The angles on the ellipse become angles on the circle of radius
  // width / 2, in the quadrant of the original angle.
  auto onCircle = [ratio](double a, double fullTurnLimit) {
    // atan(tan a × ratio) is the circle angle whose point, with y scaled by ratio, lies on the ray
    // at angle a. atan only gives -90 to 90, so angles past 90 up to 270 add 180, and those past
    // 270 up to the limit add 360. With ratio 0.5, 45 gives 26.57, and 135 gives -26.57 + 180 =
    // 153.43.
    double e = Degrees(std::atan(std::tan(Radians(a)) * ratio));
    if (a > 90 && a <= 270) {
      e += 180;
    } else if (a > 270 && a <= fullTurnLimit) {
      e += 360;
    }
    return e;
  };
  const double start = onCircle(startAngle, 360);
  // End angles get the 360 addition up to 460, start angles only up to 360.
  const double end = onCircle(endAngle, 460);
  return ArcShape(canvas, x, y, width / 2, start, end - start, ratio, pie, options);
}

}  // namespace kestrel
