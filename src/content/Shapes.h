// Shapes on any canvas, in PDF points: lines, boxes, rounded boxes,
// circles, ellipses and arcs, each written with the canvas's pending
// settings in front and its painting operator after, then ContentChanged.
// `top` is the upper edge; boxes extend towards -y. Options: 0 stroke,
// 1 fill, 2 both; arcs also 3 (both, closed). Each returns false, writing
// nothing, for an argument that is not a finite number.
//
// TPDFPath writes path operators ("x y m", "x y l", the six numbers and
// "c", "h") in the writer's number format: straight into a writer (a shape
// drawn at once), or into text of its own that is painted later (the
// host's open path, which the painter keeps in one).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "content/Canvas.h"

namespace kestrel {

// True when every value is a finite number (what a shape may be drawn from).
bool AllFinite(std::initializer_list<double> values);

class TPDFPath {
 public:
  // Entries written straight into `out`.
  explicit TPDFPath(TPDFContentWriter& out) : out_(&out), format_(&out) {}
  // Entries kept in the path's own text, numbers with `format`'s precision
  // at the time of each entry.
  static TPDFPath Buffered(const TPDFContentWriter& format) { return TPDFPath(format, 0); }

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // One curve of the circle of radius r around (cx, cy) from angle a1 to a2
  // (degrees, 0 at the top, clockwise on the page), y offsets scaled.
  void ArcSegment(double cx, double cy, double r, double a1, double a2, double yScale);
  // The arc about (cx, cy) from the current point through `totalAngle`
  // degrees, in curves of at most 90 degrees. False (nothing added) when
  // the current point is the centre.
  bool ArcAround(double cx, double cy, double totalAngle);
  // A rectangle ("x y w h re"): its own closed subpath.
  void Rectangle(double x, double y, double width, double height) {
    Target().Number(x).Number(y).Number(width).Number(height).Op("re");
    open_ = true;
  }
  void Close() { Target().Op("h"); }
  // Empties a buffered path.
  void Clear() {
    own_.Assign("");
    open_ = false;
  }
  // A path has been started (MoveTo) since the last Clear.
  bool Open() const { return open_; }
  // The text of a buffered path.
  const Bytes& Text() const { return own_.Text(); }
  double CurrentX() const { return currentX_; }
  double CurrentY() const { return currentY_; }

 private:
  TPDFPath(const TPDFContentWriter& format, int) : format_(&format) {}
  TPDFContentWriter& Target() {
    if (out_) return *out_;
    own_.SetPrecision(format_->Precision());
    return own_;
  }

  TPDFContentWriter* out_ = nullptr;
  const TPDFContentWriter* format_;
  TPDFContentWriter own_;
  bool open_ = false;
  double currentX_ = 0;
  double currentY_ = 0;
};

// The painting operator for `options`: "S", "f" / "f*", "B" / "B*", and "n"
// (no painting) for other values.
void WritePaint(TPDFContentWriter& out, int32_t options, bool evenOdd);
// A buffered path's text and the painting operator; the path is emptied.
void PaintPath(TPDFContentWriter& out, TPDFPath& path, int32_t options, bool evenOdd);

bool DrawLinePt(TPDFCanvas& canvas, double x1, double y1, double x2, double y2);
bool DrawBoxPt(TPDFCanvas& canvas, double left, double top, double width, double height,
               int32_t options);
bool DrawRoundedBoxPt(TPDFCanvas& canvas, double left, double top, double width, double height,
                      double radius, int32_t options);
bool DrawCirclePt(TPDFCanvas& canvas, double x, double y, double radius, int32_t options);
bool DrawEllipsePt(TPDFCanvas& canvas, double x, double y, double width, double height,
                   int32_t options);
// Angles in degrees, 0 at the top and clockwise; `pie` 1 draws the two
// radii too. False for an extent above 360 degrees.
bool DrawArcPt(TPDFCanvas& canvas, double x, double y, double radius, double startAngle,
               double endAngle, int32_t pie, int32_t options);
// The arc of the ellipse `width` by `height` about (x, y); false without a
// width.
bool DrawEllipticArcPt(TPDFCanvas& canvas, double x, double y, double width, double height,
                       double startAngle, double endAngle, int32_t pie, int32_t options);

}  // namespace kestrel
