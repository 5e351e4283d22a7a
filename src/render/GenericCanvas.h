// The path canvas the page renderer draws on, in device coordinates (pixels,
// y down), and the recorded path that glyph outlines are kept as.
//
// TPDFGenericCanvas is the abstract surface: a path made of moves, lines,
// cubic and quadratic curves and closes, then stroked, filled or both, and
// images drawn into a parallelogram. TPDFPicasso (Picasso.h) is the raster
// implementation; an exporter of vector output is another.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kestrel {

// A 24-bit RGB image with an optional 8-bit alpha mask of the same size,
// rows from the top. Borrowed by the canvas for the length of one call.
struct TRasterImage {
  int32_t Width = 0;
  int32_t Height = 0;
  const uint8_t* RGB = nullptr;    // Width * Height * 3 bytes
  const uint8_t* Alpha = nullptr;  // Width * Height bytes, or nullptr: opaque
};

class TPDFGenericCanvas {
 public:
  virtual ~TPDFGenericCanvas() = default;
  virtual void BeginPath() = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  // A quadratic segment from the current point: drawn as the cubic with
  // controls P + (Q - P) * 2/3 and Q + (E - Q) / 3.
  virtual void QuadTo(double cx, double cy, double x, double y) = 0;
  virtual void ClosePath() = 0;
  virtual void StrokePath() = 0;
  virtual void FillPath() = 0;
  virtual void FillAndStrokePath() = 0;
  // The image into the parallelogram with top-left (x1, y1), top-right
  // (x2, y2) and bottom-left (x3, y3).
  virtual void DrawImage(const TRasterImage& image, double x1, double y1, double x2, double y2,
                         double x3, double y3) = 0;
};

// a b c d e f: x' = a x + c y + e, y' = b x + d y + f.
using TAffine = std::array<double, 6>;

inline void ApplyAffine(const TAffine& m, double x, double y, double& outX, double& outY) {
  outX = m[0] * x + m[2] * y + m[4];
  outY = m[1] * x + m[3] * y + m[5];
}

// `first` applied first, then `then`.
TAffine AffineThen(const TAffine& first, const TAffine& then);

// A recorded path: the commands of a glyph outline (in glyph units) or of
// any path, replayed on a canvas under a matrix.
class TPDFGenericShape {
 public:
  enum class TKind : uint8_t { MoveTo = 1, LineTo = 2, CurveTo = 3, QuadTo = 4, Close = 5 };
  struct TCommand {
    TKind Kind;
    // MoveTo, LineTo: x y. QuadTo: control x y, end x y. CurveTo: both
    // controls and the end.
    std::array<double, 6> P{};
  };

  void MoveTo(double x, double y) { commands_.push_back({TKind::MoveTo, {x, y}}); }
  void LineTo(double x, double y) { commands_.push_back({TKind::LineTo, {x, y}}); }
  void QuadTo(double cx, double cy, double x, double y) {
    commands_.push_back({TKind::QuadTo, {cx, cy, x, y}});
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    commands_.push_back({TKind::CurveTo, {x1, y1, x2, y2, x3, y3}});
  }
  void Close() { commands_.push_back({TKind::Close, {}}); }
  void Clear() { commands_.clear(); }

  const std::vector<TCommand>& Commands() const { return commands_; }
  bool Empty() const { return commands_.empty(); }
  // Adds the commands to the canvas's current path, each point through `m`.
  void Replay(TPDFGenericCanvas& canvas, const TAffine& m) const;

 private:
  std::vector<TCommand> commands_;
};

}  // namespace kestrel
