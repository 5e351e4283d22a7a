/*
 * Turns recorded path commands into device geometry for the raster canvas. FlattenPath makes
 * polylines, DashPolylines cuts them into dashes, and StrokeOutlines turns them into rings whose
 * non-zero fill is the stroke. The stroke's caps and joins come from AGG's stroke arithmetic,
 * which writes its points into a sink. AffineThen and Replay carry glyph outlines through matrices
 * onto a canvas. None of the functions keeps state between calls, and Limits.h constants cap the
 * pieces of a curve and the dashes of a pattern.
 */
#include "render/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Limits.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-float-conversion"
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#endif
#include <agg_math_stroke.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kestrel {

// Composes the matrices so that a point goes through m and then n: the linear part is m's times
// n's, and the offset is m's offset mapped by n. Example: m scaling by 2 and n moving by (5, 0)
// give (2, 0, 0, 2, 5, 0), so (1, 1) lands at (7, 2).
TAffine AffineThen(const TAffine& m, const TAffine& n) {
  return {m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],
          m[2] * n[0] + m[3] * n[2],        m[2] * n[1] + m[3] * n[3],
          m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

// Close carries no point and passes straight through; a quadratic stays a quadratic, and the
// canvas decides how to draw it.
void TPDFGenericShape::Replay(TPDFGenericCanvas& canvas, const TAffine& m) const {
  double x1, y1, x2, y2, x3, y3;
  for (const TCommand& c : commands_) {
    switch (c.Kind) {
      case TKind::MoveTo:
        ApplyAffine(m, c.P[0], c.P[1], x1, y1);
        canvas.MoveTo(x1, y1);
        break;
      case TKind::LineTo:
        ApplyAffine(m, c.P[0], c.P[1], x1, y1);
        canvas.LineTo(x1, y1);
        break;
      case TKind::QuadTo:
        ApplyAffine(m, c.P[0], c.P[1], x1, y1);
        ApplyAffine(m, c.P[2], c.P[3], x2, y2);
        canvas.QuadTo(x1, y1, x2, y2);
        break;
      case TKind::CurveTo:
        ApplyAffine(m, c.P[0], c.P[1], x1, y1);
        ApplyAffine(m, c.P[2], c.P[3], x2, y2);
        ApplyAffine(m, c.P[4], c.P[5], x3, y3);
        canvas.CurveTo(x1, y1, x2, y2, x3, y3);
        break;
      case TKind::Close:
        canvas.ClosePath();
        break;
    }
  }
}

namespace {

// Pieces for a curve whose control polygon bends by `bend` (the largest
// second difference of its points): the error of n chords is at most
// bend / (8 n^2) for a quadratic, 3/4 of that times 4 for a cubic.
int CurvePieces(double bend, double tolerance) {
  // A zero, negative or NaN bend counts as a straight curve and gets one chord. Example: bend 16
  // at tolerance 0.2 gives ceil(sqrt(10)) = 4 pieces.
  if (!(bend > 0)) return 1;
  const double n = std::ceil(std::sqrt(bend / (8 * tolerance)));
  // A tolerance of zero makes the quotient infinite; the negated test sends that, and NaN, to the
  // cap.
  if (!(n < limits::kMaxCurvePieces)) return limits::kMaxCurvePieces;
  return std::max(1, static_cast<int>(n));
}

}  // namespace

void FlattenPath(const std::vector<TPDFGenericShape::TCommand>& commands, double tolerance,
                 std::vector<TPolyline>& out) {
  using TKind = TPDFGenericShape::TKind;
  // The state of the walk: current is the polyline being built, start is the first point of its
  // subpath (where a close returns), at is the current point, and open says whether current holds
  // a live subpath.
  TPolyline current;
  TPoint start, at;
  bool open = false;
  auto finish = [&] {
    // Only a live subpath is emitted, so a close or a move with nothing open adds no empty
    // polyline, while a lone move is kept as a one-point polyline.
    if (open && !current.Points.empty()) out.push_back(std::move(current));
    current = TPolyline();
    open = false;
  };
  auto begin = [&](TPoint p) {
    finish();
    current.Points.push_back(p);
    start = at = p;
    open = true;
  };
  for (const auto& c : commands) {
    switch (c.Kind) {
      case TKind::MoveTo:
        begin({c.P[0], c.P[1]});
        break;
      case TKind::LineTo:
        // A segment with no open subpath (at the very start, or right after a close) begins one at
        // the current point; before any move, that point is the origin.
        if (!open) begin(at);
        at = {c.P[0], c.P[1]};
        current.Points.push_back(at);
        break;
      case TKind::QuadTo: {
        if (!open) begin(at);
        const TPoint p0 = at, p1{c.P[0], c.P[1]}, p2{c.P[2], c.P[3]};
        // Example: p0 (0, 0), p1 (10, 20) and p2 (20, 0) have the second difference (0, -40), so
        // bend 40 at tolerance 0.2 gives sqrt(25) = 5 pieces.
        const double bend = std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y);
        const int n = CurvePieces(bend, tolerance);
        // Sampling ends at t = 1 exactly, where u is 0 and the point is exactly p2, so the end
        // point carries no rounding; p0 is already in the polyline and is not repeated.
        for (int i = 1; i <= n; ++i) {
          const double t = static_cast<double>(i) / n, u = 1 - t;
          current.Points.push_back({u * u * p0.X + 2 * u * t * p1.X + t * t * p2.X,
                                    u * u * p0.Y + 2 * u * t * p1.Y + t * t * p2.Y});
        }
        at = p2;
        break;
      }
      case TKind::CurveTo: {
        if (!open) begin(at);
        const TPoint p0 = at, p1{c.P[0], c.P[1]}, p2{c.P[2], c.P[3]}, p3{c.P[4], c.P[5]};
        // The cubic's second derivative is 6 times a blend of its two second differences, so 6
        // times the larger one bounds it.
        const double bend =
            6 * std::max(std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                         std::hypot(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
        const int n = CurvePieces(bend, tolerance);
        for (int i = 1; i <= n; ++i) {
          const double t = static_cast<double>(i) / n, u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
          current.Points.push_back({a * p0.X + b * p1.X + d * p2.X + e * p3.X,
                                    a * p0.Y + b * p1.Y + d * p2.Y + e * p3.Y});
        }
        at = p3;
        break;
      }
      case TKind::Close:
        // A close adds no point, because the Closed flag implies the closing edge. A close with
        // nothing open is ignored.
        if (open) {
          current.Closed = true;
          finish();
          // A segment after a close starts at the subpath's start.
          at = start;
        }
        break;
    }
  }
  // Emits the last subpath, which no close or move has ended.
  finish();
}

std::vector<TPolyline> DashPolylines(const std::vector<TPolyline>& lines,
                                     const std::vector<double>& pattern, double phase) {
  // Any negative, NaN or infinite length returns the polylines undashed. So do an empty pattern, a
  // zero period and a non-finite phase.
  double period = 0;
  for (const double d : pattern) {
    if (!(d >= 0) || !std::isfinite(d)) return lines;
    period += d;
  }
  if (pattern.empty() || !(period > 0) || !std::isfinite(phase)) return lines;
  // A pattern that cuts too many pieces is no pattern to draw.
  double total = 0;
  // The total counts the closing edge of closed polylines, since the dashes run around it.
  for (const TPolyline& line : lines) {
    const auto& p = line.Points;
    for (std::size_t i = 1; i < p.size(); ++i) total += std::hypot(p[i].X - p[i - 1].X, p[i].Y - p[i - 1].Y);
    if (line.Closed && p.size() > 1)
      total += std::hypot(p.front().X - p.back().X, p.front().Y - p.back().Y);
  }
  // The number of pieces is estimated as periods times entries per period. The negated test also
  // refuses an infinite or NaN total.
  if (!(total / period * static_cast<double>(pattern.size()) < limits::kMaxDashPieces)) return lines;

  std::vector<TPolyline> out;
  const std::size_t count = pattern.size();
  for (const TPolyline& line : lines) {
    std::vector<TPoint> p = line.Points;
    // Repeating the first point makes the closing edge one more segment to walk.
    if (line.Closed && p.size() > 1) p.push_back(p.front());
    // Every subpath starts the pattern afresh at the phase.
    std::size_t index = 0;
    double left = pattern[0];
    // The phase is brought into [0, period) and walked off the pattern. Example: pattern {3, 2}
    // with phase 4 uses up the 3-long dash and 1 of the 2-long gap, so the walk starts in the gap
    // with 1 left.
    double skip = std::fmod(phase, period);
    if (skip < 0) skip += period;
    while (skip > 0) {
      if (skip >= left) {
        skip -= left;
        index = (index + 1) % count;
        left = pattern[index];
      } else {
        left -= skip;
        skip = 0;
      }
    }
    // Even entries are dashes, odd ones gaps.
    bool on = index % 2 == 0;
    TPolyline piece;
    if (on && !p.empty()) piece.Points.push_back(p[0]);
    for (std::size_t i = 1; i < p.size(); ++i) {
      TPoint a = p[i - 1];
      const TPoint b = p[i];
      double length = std::hypot(b.X - a.X, b.Y - a.Y);
      // Each pass cuts where the current entry runs out: a dash ends at the cut and is emitted,
      // and after a gap a new dash starts at the cut. A zero-length entry cuts at a itself, so a
      // zero-length dash leaves two equal points, which StrokeOutlines draws as a dot with round
      // or square caps.
      while (length > left) {
        const double t = left / length;
        const TPoint cut{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
        if (on) {
          piece.Points.push_back(cut);
          out.push_back(std::move(piece));
          piece = TPolyline();
        } else {
          piece.Points.push_back(cut);
        }
        length -= left;
        a = cut;
        index = (index + 1) % count;
        left = pattern[index];
        on = !on;
      }
      // The unused rest of the entry carries into the next segment, so dashes run on across
      // corners.
      left -= length;
      if (on) piece.Points.push_back(b);
    }
    // A dash still open at the end of the polyline is emitted. Dashes are not joined across the
    // seam of a closed polyline.
    if (on && !piece.Points.empty()) out.push_back(std::move(piece));
  }
  return out;
}

namespace {

// The point consumer that AGG's stroke calls write into. remove_all does nothing, so the points of
// successive cap and join calls pile up in one ring.
struct TVertexSink {
  using value_type = agg::point_d;
  std::vector<TPoint>* Out = nullptr;
  void add(const agg::point_d& p) { Out->push_back({p.x, p.y}); }
  void remove_all() {}
};

// The polyline's points without repeats (and without a closing point that
// repeats the first), each with the distance to the next.
std::vector<agg::vertex_dist> Distinct(const TPolyline& line) {
  std::vector<agg::vertex_dist> v;
  for (const TPoint& p : line.Points) {
    agg::vertex_dist d(p.X, p.Y);
    // vertex_dist's call stores the distance to the new point in the earlier vertex. It is false
    // when the two lie within AGG's epsilon, and such a point is then dropped.
    if (!v.empty() && !v.back()(d)) continue;
    v.push_back(d);
  }
  // For a closed polyline, trailing points lying on the first are dropped, and the last vertex
  // then gets its distance back to the first, for the closing edge.
  if (line.Closed)
    while (v.size() > 1 && !v.back()(v.front())) v.pop_back();
  if (line.Closed && v.size() > 1) v.back()(v.front());
  return v;
}

}  // namespace

void StrokeOutlines(const std::vector<TPolyline>& lines, const TStrokeStyle& style,
                    std::vector<std::vector<TPoint>>& out) {
  agg::math_stroke<TVertexSink> stroke;
  // A negative width counts as zero, and a NaN width passes through max unchanged; either way,
  // nothing is drawn.
  const double width = std::max(style.Width, 0.0);
  if (!(width > 0)) return;
  stroke.width(width);
  // Cap 1 is round and 2 is square; any other value, 0 included, is butt. Joins map the same way,
  // and other values give a miter. Miter limits below 1 are raised to 1.
  stroke.line_cap(style.Cap == 1 ? agg::round_cap : style.Cap == 2 ? agg::square_cap : agg::butt_cap);
  // A miter past the limit becomes a bevel.
  stroke.line_join(style.Join == 1   ? agg::round_join
                   : style.Join == 2 ? agg::bevel_join
                                     : agg::miter_join_revert);
  stroke.miter_limit(std::max(1.0, style.MiterLimit));
  stroke.inner_join(agg::inner_round);
  // Round joins and caps keep within an eighth of a pixel up to widths of
  // 256 pixels; wider strokes (which real pages only show in parts) get as
  // many points as a 256-pixel one, so that a hostile width of millions of
  // pixels makes no arc of tens of thousands of points at every join.
  stroke.approximation_scale(std::min(1.0, 256.0 / width));
  TVertexSink sink;
  for (const TPolyline& line : lines) {
    std::vector<agg::vertex_dist> v = Distinct(line);
    if (v.empty()) continue;
    if (v.size() == 1) {
      // A dot: the caps of a zero-length segment.
      const double r = width / 2;
      std::vector<TPoint> dot;
      if (style.Cap == 1) {
        // The circle gets one point per pixel of diameter plus 8, kept between 8 and 256: width 10
        // gives 18 points.
        const int n = std::clamp(static_cast<int>(std::ceil(r * 2)) + 8, 8, 256);
        for (int i = 0; i < n; ++i) {
          const double a = 2 * std::numbers::pi * i / n;
          dot.push_back({v[0].x + r * std::cos(a), v[0].y + r * std::sin(a)});
        }
      } else if (style.Cap == 2) {
        // A square whose side is the width, aligned to the axes, since a lone point has no
        // direction.
        dot = {{v[0].x - r, v[0].y - r}, {v[0].x + r, v[0].y - r}, {v[0].x + r, v[0].y + r},
               {v[0].x - r, v[0].y + r}};
      }
      if (!dot.empty()) out.push_back(std::move(dot));
      continue;
    }
    const std::size_t n = v.size();
    // The forward pass traces one side and the backward pass the other, winding the opposite way,
    // so non-zero filling covers the band and not the hole inside.
    if (line.Closed && n >= 3) {
      // Two rings: the joins walked forwards, then backwards.
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<TPoint> ring;
        sink.Out = &ring;
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t i = pass == 0 ? k : n - 1 - k;
          const std::size_t prev = pass == 0 ? (i + n - 1) % n : (i + 1) % n;
          const std::size_t next = pass == 0 ? (i + 1) % n : (i + n - 1) % n;
          // Going backwards, the edge into vertex i comes from i + 1, and its length is stored in
          // v[i]. The edge out goes to i - 1, and its length is stored in v[i - 1].
          const double len1 = pass == 0 ? v[prev].dist : v[i].dist;
          const double len2 = pass == 0 ? v[i].dist : v[next].dist;
          stroke.calc_join(sink, v[prev], v[i], v[next], len1, len2);
        }
        out.push_back(std::move(ring));
      }
      continue;
    }
    // Open (or a closed one of two points): one ring around it.
    std::vector<TPoint> ring;
    sink.Out = &ring;
    // The ring runs out along one side: start cap, joins, end cap. It then comes back along the
    // other side with the joins reversed and closes at the start cap.
    stroke.calc_cap(sink, v[0], v[1], v[0].dist);
    for (std::size_t i = 1; i + 1 < n; ++i)
      stroke.calc_join(sink, v[i - 1], v[i], v[i + 1], v[i - 1].dist, v[i].dist);
    stroke.calc_cap(sink, v[n - 1], v[n - 2], v[n - 2].dist);
    // The unsigned i stops after 1, so with two points the loop does not run and the ring is just
    // the two caps.
    for (std::size_t i = n - 2; i >= 1; --i)
      stroke.calc_join(sink, v[i + 1], v[i], v[i - 1], v[i].dist, v[i - 1].dist);
    out.push_back(std::move(ring));
  }
}

}  // namespace kestrel
