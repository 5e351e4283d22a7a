// Path geometry in device space for the raster canvas: curves flattened
// into polylines, dash patterns cut out of them, and strokes turned into
// outlines whose non-zero fill is the stroke (caps, joins, miter limit).
// AGG's join and cap arithmetic (its header templates) draws the corners.
#pragma once

#include <cstdint>
#include <vector>

#include "render/GenericCanvas.h"

namespace kestrel {

struct TPoint {
  double X = 0;
  double Y = 0;
};

struct TPolyline {
  std::vector<TPoint> Points;
  bool Closed = false;
};

// The commands as polylines: every curve cut into straight pieces no
// farther than `tolerance` from it (at most limits::kMaxCurvePieces per
// curve). A subpath that is only a move stays as one point.
void FlattenPath(const std::vector<TPDFGenericShape::TCommand>& commands, double tolerance,
                 std::vector<TPolyline>& out);

// The dashes of a pattern (lengths alternately on and off, starting
// `phase` into it) along the polylines, as open polylines. An empty
// pattern, or one whose lengths are not all positive-summed, leaves them
// whole; so does a pattern that would cut more than limits::kMaxDashPieces
// pieces.
std::vector<TPolyline> DashPolylines(const std::vector<TPolyline>& lines,
                                     const std::vector<double>& pattern, double phase);

struct TStrokeStyle {
  double Width = 1;
  int Cap = 0;   // 0 butt, 1 round, 2 projecting square
  int Join = 0;  // 0 miter, 1 round, 2 bevel
  double MiterLimit = 10;
};

// The outlines of the stroked polylines (fill them with the non-zero rule).
// A subpath of one point (or of points all in one place) shows a dot with
// round caps and a square with projecting caps, nothing with butt caps.
void StrokeOutlines(const std::vector<TPolyline>& lines, const TStrokeStyle& style,
                    std::vector<std::vector<TPoint>>& out);

}  // namespace kestrel
