#include "pages/Painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Limits.h"
#include "pages/GraphicsResources.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0; }

bool AllFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// A colour component: clamped to 0..1, NaN taken as 0.
double Component(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

// 4 (sqrt(2) - 1) / 3 as the circle and rounded-box paths use it.
constexpr double kKappa = 0.5522847498307935;

constexpr double Radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }
constexpr double Degrees(double radians) { return radians * (180.0 / std::numbers::pi); }

// The defaults of the pending strings, in TPendingState order.
constexpr std::string_view kDefaults[] = {"0 0 0 RG", "1 1 1 rg", "1 w", "[] 0 d", "0 0 0 rg"};

// Reads one part of a custom dash pattern: the digits and one decimal point
// that remain after dropping every "-" (which makes the value negative);
// anything else reads as 0.
double DashValue(std::string_view part) {
  while (!part.empty() && static_cast<unsigned char>(part.front()) <= ' ') part.remove_prefix(1);
  while (!part.empty() && static_cast<unsigned char>(part.back()) <= ' ') part.remove_suffix(1);
  bool negative = false, point = false, digit = false;
  double value = 0, scale = 1;
  for (char c : part) {
    if (c == '-') {
      negative = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      if (point) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else {
      return 0;
    }
  }
  if (!digit) return 0;
  return negative ? -value : value;
}

// True when the text of a fixed-decimals number has a nonzero digit.
bool HasNonzeroDigit(std::string_view text) {
  return text.find_first_of("123456789") != std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------- writer

void TPDFContentWriter::SetPrecision(int precision) { precision_ = std::clamp(precision, 2, 8); }

void TPDFContentWriter::AppendNumber(Bytes& out, double value, int precision) {
  kestrel::AppendNumber(out, value, precision);
  out += ' ';
}

void TPDFContentWriter::AppendFixedNumber(Bytes& out, double value, int precision) {
  // Fifteen significant digits (0 for what would need an exponent), then
  // padded or cut to exactly `precision` decimals.
  const std::size_t start = out.size();
  AppendExactNumber(out, value);
  std::size_t dot = out.find('.', start);
  if (dot == Bytes::npos) {
    dot = out.size();
    out += '.';
  }
  const std::size_t want = dot + 1 + static_cast<std::size_t>(std::clamp(precision, 2, 8));
  if (out.size() > want) out.resize(want);
  while (out.size() < want) out += '0';
  out += ' ';
}

TPDFContentWriter& TPDFContentWriter::Number(double value) {
  AppendNumber(text_, value, precision_);
  Touch();
  return *this;
}

TPDFContentWriter& TPDFContentWriter::FixedNumber(double value) {
  AppendFixedNumber(text_, value, precision_);
  Touch();
  return *this;
}

TPDFContentWriter& TPDFContentWriter::Name(std::string_view name) {
  AppendNameText(text_, name);
  text_ += ' ';
  Touch();
  return *this;
}

TPDFContentWriter& TPDFContentWriter::String(std::string_view bytes) {
  AppendLiteralString(text_, bytes);
  Touch();
  return *this;
}

TPDFContentWriter& TPDFContentWriter::Op(std::string_view op) {
  text_ += op;
  text_ += '\n';
  Touch();
  return *this;
}

TPDFContentWriter& TPDFContentWriter::Raw(std::string_view text) {
  text_ += text;
  Touch();
  return *this;
}

TPDFContentWriter& TPDFContentWriter::Line(std::string_view text) {
  text_ += text;
  text_ += '\n';
  Touch();
  return *this;
}

bool TPDFContentWriter::EndsWith(std::string_view tail) const {
  return text_.size() >= tail.size() &&
         std::string_view(text_).substr(text_.size() - tail.size()) == tail;
}

bool TPDFContentWriter::TakeBack(std::string_view tail) {
  if (!EndsWith(tail)) return false;
  text_.resize(text_.size() - tail.size());
  changedFrom_ = std::min(changedFrom_, text_.size());
  Touch();
  return true;
}

void TPDFContentWriter::Assign(std::string_view text) {
  text_.assign(text);
  changedFrom_ = 0;
  Touch();
}

// ---------------------------------------------------------------- painter

TPDFPainter::TPDFPainter(TPDFDocument& document)
    : document_(document), out_(document.Pool().Precision()) {
  // The page tree is not asked for here: it makes the painter while it is
  // being made itself, and resets it when it selects its first page.
  ResetSlots();
}

TPDFPageTree& TPDFPainter::Tree() { return TPDFPageTree::Of(document_); }

void TPDFPainter::Ready() { Tree().EnsureLayers(); }

TPDFContentWriter& TPDFPainter::Out() {
  Ready();
  return out_;
}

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

// ---------------------------------------------------------------- storing

void TPDFPainter::ContentChanged() {
  if (!updateMode_) Tree().StoreUnsavedDrawing();
}

void TPDFPainter::EndPageUpdate() {
  updateMode_ = false;
  Tree().StoreUnsavedDrawing();
}

void TPDFPainter::StoreInto(TPDFStream& layer) {
  const Bytes& text = out_.Text();
  Bytes closers;
  for (int i = 0; i < depth_; ++i) closers += "Q\n";
  TPDFDictionary* dict = layer.Dictionary();
  // The layer holds exactly what the last store left (its stamp changes
  // with any other change of its data), so only the changed end of the
  // text and the closing "Q"s are written again.
  if (storedStamp_ != 0 && layer.DataStamp() == storedStamp_ && !dict->GetValue("Filter")) {
    const std::size_t keep = std::min(out_.ChangedFrom(), storedTextSize_);
    Bytes tail(std::string_view(text).substr(keep));
    tail += closers;
    layer.ReplaceRawTail(keep, tail);
  } else {
    // The old decoding parameters went with the old encoding.
    dict->RemoveKey("DecodeParms");
    dict->RemoveKey("DP");
    if (closers.empty()) {
      layer.SetData(text, false);
    } else {
      layer.SetData(text + closers, false);
    }
  }
  storedStamp_ = layer.DataStamp();
  storedTextSize_ = text.size();
  out_.MarkStored();
}

void TPDFPainter::LoadContent(std::string_view text) {
  out_.Assign(text);
  // Appended operators must not run into the last token of the layer.
  if (!text.empty() && text.back() != ' ') out_.Raw(" ");
  out_.MarkStored();
  storedStamp_ = 0;
  depth_ = 0;
}

void TPDFPainter::ResetSlots() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].Text.assign(kDefaults[i]);
    slots_[i].Pending = true;
  }
}

void TPDFPainter::Reset(std::string_view layerText) {
  ResetSlots();
  path_.clear();
  pathOpen_ = false;
  currentX_ = currentY_ = 0;
  updateMode_ = false;
  LoadContent(layerText);
  for (const auto& listener : resetListeners_) listener();
}

void TPDFPainter::AddResetListener(std::function<void()> listener) {
  resetListeners_.push_back(std::move(listener));
}

void TPDFPainter::AddRestoreListener(std::function<void()> listener) {
  restoreListeners_.push_back(std::move(listener));
}

// ---------------------------------------------------------------- pending state

Bytes TPDFPainter::OperatorText(std::initializer_list<double> numbers, std::string_view op) const {
  Bytes text;
  for (double v : numbers) TPDFContentWriter::AppendNumber(text, v, out_.Precision());
  text += op;
  return text;
}

void TPDFPainter::SetPendingOperator(TPendingState which, Bytes op) {
  Ready();
  slot(which).Text = std::move(op);
  slot(which).Pending = true;
  if (which == TPendingState::FillColor) slot(TPendingState::TextColor).Pending = true;
}

void TPDFPainter::MarkPending(TPendingState which) {
  Ready();
  slot(which).Pending = true;
}

void TPDFPainter::MarkAllPending() {
  for (Slot& s : slots_) s.Pending = true;
  for (const auto& listener : restoreListeners_) listener();
}

void TPDFPainter::WritePending(TPendingState which) {
  Ready();
  Slot& s = slot(which);
  if (!s.Pending) return;
  out_.Line(s.Text);
  s.Pending = false;
  if (which == TPendingState::FillColor) slot(TPendingState::TextColor).Pending = true;
  if (which == TPendingState::TextColor) slot(TPendingState::FillColor).Pending = true;
}

void TPDFPainter::WriteOperator(TPendingState which) {
  Ready();
  out_.Line(slot(which).Text);
}

void TPDFPainter::WritePendingSet(bool stroke, bool fill, bool style, bool dash) {
  if (stroke) WritePending(TPendingState::StrokeColor);
  if (fill) WritePending(TPendingState::FillColor);
  if (style) WritePending(TPendingState::LineStyle);
  if (dash) WritePending(TPendingState::Dash);
}

Bytes TPDFPainter::LineStyleText(double widthPoints) const {
  Bytes text;
  TPDFContentWriter::AppendNumber(text, widthPoints, out_.Precision());
  text += "w ";
  text += std::to_string(lineCap_);
  text += " J ";
  text += std::to_string(lineJoin_);
  text += " j";
  return text;
}

Bytes TPDFPainter::DashText(double onPoints, double offPoints) const {
  // A length that the number format would write as 0 (not finite, or too
  // large for it) makes a solid line too: a dash of zeros is an error.
  auto usable = [](double v) { return std::isfinite(v) && v >= 0.1 && v < 1e15; };
  if (!usable(onPoints) || !usable(offPoints)) return "[] 0 d";
  Bytes text = "[ ";
  TPDFContentWriter::AppendNumber(text, onPoints, out_.Precision());
  TPDFContentWriter::AppendNumber(text, offPoints, out_.Precision());
  text += "] 0 d";
  return text;
}

void TPDFPainter::SetLineWidthPoints(double points) {
  lineWidth_ = points;
  SetPendingOperator(TPendingState::LineStyle, LineStyleText(points));
}

// ---------------------------------------------------------------- colours

void TPDFPainter::SetFillColor(double red, double green, double blue) {
  SetPendingOperator(TPendingState::FillColor,
                     OperatorText({Component(red), Component(green), Component(blue)}, "rg"));
  document_.FillColorSet = true;
}

void TPDFPainter::SetLineColor(double red, double green, double blue) {
  SetPendingOperator(TPendingState::StrokeColor,
                     OperatorText({Component(red), Component(green), Component(blue)}, "RG"));
}

void TPDFPainter::SetFillColorCMYK(double c, double m, double y, double k) {
  SetPendingOperator(
      TPendingState::FillColor,
      OperatorText({Component(c), Component(m), Component(y), Component(k)}, "k"));
  document_.FillColorSet = true;
}

void TPDFPainter::SetLineColorCMYK(double c, double m, double y, double k) {
  SetPendingOperator(
      TPendingState::StrokeColor,
      OperatorText({Component(c), Component(m), Component(y), Component(k)}, "K"));
}

bool TPDFPainter::SeparationColorOperators(std::string_view colorName, double tint, Bytes& fill,
                                           Bytes& stroke) {
  TPDFGraphicsResources& resources = TPDFGraphicsResources::Of(document_);
  const TPDFResourceEntry* entry = resources.FindSeparationColor(colorName);
  if (!entry) return false;
  Tree().AddResource("ColorSpace", entry->ResourceName, resources.NewReference(*entry));
  Bytes name;
  AppendNameText(name, entry->ResourceName);
  Bytes number;
  TPDFContentWriter::AppendNumber(number, tint, out_.Precision());
  fill = name + " cs " + number + "scn";
  stroke = name + " CS " + number + "SCN";
  return true;
}

bool TPDFPainter::ShaderColorOperators(std::string_view shaderName, Bytes& fill, Bytes& stroke) {
  TPDFGraphicsResources& resources = TPDFGraphicsResources::Of(document_);
  const TPDFShader* shader = resources.FindShader(shaderName);
  if (!shader) return false;
  Tree().AddResource("Pattern", shader->Pattern.ResourceName,
                     resources.NewReference(shader->Pattern));
  Bytes name;
  AppendNameText(name, shader->Pattern.ResourceName);
  fill = "/Pattern cs " + name + " scn";
  stroke = "/Pattern CS " + name + " SCN";
  return true;
}

bool TPDFPainter::SetFillColorSep(std::string_view colorName, double tint) {
  Bytes fill, stroke;
  if (!SeparationColorOperators(colorName, tint, fill, stroke)) return false;
  SetPendingOperator(TPendingState::FillColor, std::move(fill));
  return true;
}

bool TPDFPainter::SetLineColorSep(std::string_view colorName, double tint) {
  Bytes fill, stroke;
  if (!SeparationColorOperators(colorName, tint, fill, stroke)) return false;
  SetPendingOperator(TPendingState::StrokeColor, std::move(stroke));
  return true;
}

bool TPDFPainter::SetFillShader(std::string_view shaderName) {
  Bytes fill, stroke;
  if (!ShaderColorOperators(shaderName, fill, stroke)) return false;
  SetPendingOperator(TPendingState::FillColor, std::move(fill));
  return true;
}

bool TPDFPainter::SetLineShader(std::string_view shaderName) {
  Bytes fill, stroke;
  if (!ShaderColorOperators(shaderName, fill, stroke)) return false;
  SetPendingOperator(TPendingState::StrokeColor, std::move(stroke));
  return true;
}

// ---------------------------------------------------------------- line style

bool TPDFPainter::SetLineWidth(double width) {
  const double points = LengthToPoints(width);
  if (!std::isfinite(points) || points < 0) return false;
  SetLineWidthPoints(points);
  return true;
}

void TPDFPainter::SetLineCap(int32_t cap) {
  Ready();
  // Caps and joins are 0, 1 and 2 in PDF; a reader stops at any other
  // value, so 3 is written as 0 like every other value out of range.
  lineCap_ = (cap < 0 || cap > 2) ? 0 : cap;
  SetPendingOperator(TPendingState::LineStyle, LineStyleText(lineWidth_));
}

void TPDFPainter::SetLineJoin(int32_t join) {
  Ready();
  lineJoin_ = (join < 0 || join > 2) ? 0 : join;
  SetPendingOperator(TPendingState::LineStyle, LineStyleText(lineWidth_));
}

void TPDFPainter::SetLineDash(double on, double off) {
  SetPendingOperator(TPendingState::Dash, DashText(LengthToPoints(on), LengthToPoints(off)));
}

bool TPDFPainter::SetCustomLineDash(std::string_view pattern, double phase) {
  Bytes values;
  bool any = false;
  std::size_t start = 0;
  while (start <= pattern.size()) {
    std::size_t comma = pattern.find(',', start);
    if (comma == std::string_view::npos) comma = pattern.size();
    const double value = DashValue(pattern.substr(start, comma - start));
    if (!(value > 0)) break;
    // A value the fixed format writes as zero ends the pattern as well: a
    // dash of zeros is an error for readers.
    Bytes text;
    TPDFContentWriter::AppendFixedNumber(text, LengthToPoints(value), out_.Precision());
    if (!HasNonzeroDigit(text)) break;
    values += text;
    any = true;
    start = comma + 1;
  }
  if (!any) return false;
  Bytes dash = "[ " + values + "] ";
  TPDFContentWriter::AppendFixedNumber(dash, LengthToPoints(phase), out_.Precision());
  dash += 'd';
  SetPendingOperator(TPendingState::Dash, std::move(dash));
  return true;
}

// ---------------------------------------------------------------- graphics state

void TPDFPainter::SetTransparency(int32_t transparency) {
  Ready();
  if (transparency < 0 || transparency > 100) transparency = 0;
  TPDFGraphicsResources& resources = TPDFGraphicsResources::Of(document_);
  const TPDFResourceEntry* state = resources.TransparencyState(transparency);
  if (!state) return;
  Tree().AddResource("ExtGState", state->ResourceName, resources.NewReference(*state));
  out_.Name(state->ResourceName).Op("gs");
  ContentChanged();
}

void TPDFPainter::SetBlendMode(int32_t mode) {
  Ready();
  if (mode < 0 || mode > 15) mode = 0;
  TPDFGraphicsResources& resources = TPDFGraphicsResources::Of(document_);
  const TPDFResourceEntry* state = resources.BlendModeState(mode);
  if (!state) return;
  Tree().AddResource("ExtGState", state->ResourceName, resources.NewReference(*state));
  out_.Name(state->ResourceName).Op("gs");
  ContentChanged();
}

void TPDFPainter::SaveState() {
  Ready();
  out_.Op("q");
  ++depth_;
  ContentChanged();
}

bool TPDFPainter::LoadState() {
  Ready();
  // A "Q" without its "q" would undo a state the layer never saved, which
  // readers report as an error.
  if (depth_ == 0) return false;
  out_.Op("Q");
  --depth_;
  MarkAllPending();
  ContentChanged();
  return true;
}

// ---------------------------------------------------------------- paths

void TPDFPainter::PathMoveTo(double x, double y) {
  TPDFContentWriter::AppendNumber(path_, x, out_.Precision());
  TPDFContentWriter::AppendNumber(path_, y, out_.Precision());
  path_ += "m\n";
  currentX_ = x;
  currentY_ = y;
}

void TPDFPainter::PathLineTo(double x, double y) {
  TPDFContentWriter::AppendNumber(path_, x, out_.Precision());
  TPDFContentWriter::AppendNumber(path_, y, out_.Precision());
  path_ += "l\n";
  currentX_ = x;
  currentY_ = y;
}

void TPDFPainter::PathCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  const int p = out_.Precision();
  for (double v : {x1, y1, x2, y2, x3, y3}) TPDFContentWriter::AppendNumber(path_, v, p);
  path_ += "c\n";
  currentX_ = x3;
  currentY_ = y3;
}

void TPDFPainter::PathArcSegment(double cx, double cy, double r, double a1, double a2,
                                 double yScale) {
  const double ax = r * std::sin(Radians(a1)), ay = r * std::cos(Radians(a1));
  const double bx = r * std::sin(Radians(a2)), by = r * std::cos(Radians(a2));
  const double q1 = ax * ax + ay * ay;
  const double q2 = q1 + ax * bx + ay * by;
  const double cross = ax * by - ay * bx;
  // A segment without extent (or radius) has no direction to bend in: its
  // control points sit on its ends, and no division by zero is written.
  double k2 = 0;
  if (cross != 0) k2 = 4.0 / 3.0 * (std::sqrt(std::max(0.0, 2 * q1 * q2)) - q2) / cross;
  if (!std::isfinite(k2)) k2 = 0;
  PathCurveTo(cx + ax - k2 * ay, cy + (ay + k2 * ax) * yScale, cx + bx + k2 * by,
              cy + (by - k2 * bx) * yScale, cx + bx, cy + by * yScale);
}

bool TPDFPainter::StartPath(double x, double y) {
  Ready();
  const double px = XToPoints(x), py = YToPoints(y);
  if (!AllFinite({px, py})) return false;
  path_.clear();
  pathOpen_ = true;
  PathMoveTo(px, py);
  return true;
}

bool TPDFPainter::MovePath(double x, double y) {
  Ready();
  const double px = XToPoints(x), py = YToPoints(y);
  if (!AllFinite({px, py})) return false;
  pathOpen_ = true;
  PathMoveTo(px, py);
  return true;
}

bool TPDFPainter::AddLineToPath(double x, double y) {
  Ready();
  const double px = XToPoints(x), py = YToPoints(y);
  if (!AllFinite({px, py})) return false;
  PathLineTo(px, py);
  return true;
}

bool TPDFPainter::AddCurveToPath(double x1, double y1, double x2, double y2, double x3,
                                 double y3) {
  Ready();
  const double p[] = {XToPoints(x1), YToPoints(y1), XToPoints(x2),
                      YToPoints(y2), XToPoints(x3), YToPoints(y3)};
  if (!AllFinite({p[0], p[1], p[2], p[3], p[4], p[5]})) return false;
  PathCurveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
  return true;
}

bool TPDFPainter::AddArcToPath(double centerX, double centerY, double totalAngle) {
  Ready();
  const double cx = XToPoints(centerX), cy = YToPoints(centerY);
  if (totalAngle == 0 || !AllFinite({cx, cy, totalAngle})) return false;
  if (std::fabs(totalAngle) > limits::kMaxPathArcSweep) return false;
  const double dx = currentX_ - cx, dy = currentY_ - cy;
  const double r = std::hypot(dx, dy);
  // With the current point at the centre the radius is 0 and the start
  // angle undefined (a division by zero): no curve is added, and the call
  // says so. A curve of radius 0 would only repeat the centre.
  if (r == 0 || !std::isfinite(r)) return false;
  double angle = Degrees(std::asin(std::clamp(dx / r, -1.0, 1.0)));
  if (currentY_ < cy) angle = 180 - angle;
  double remaining = totalAngle;
  while (remaining != 0) {
    const double step = std::clamp(remaining, -90.0, 90.0);
    PathArcSegment(cx, cy, r, angle, angle + step, 1);
    angle += step;
    remaining -= step;
  }
  return true;
}

void TPDFPainter::ClosePath() {
  Ready();
  if (pathOpen_) path_ += "h\n";
}

void TPDFPainter::WritePaint(int32_t options, bool evenOdd) {
  switch (options) {
    case 0: out_.Op("S"); break;
    case 1: out_.Op(evenOdd ? "f*" : "f"); break;
    case 2: out_.Op(evenOdd ? "B*" : "B"); break;
    // Without a painting operator the path would run into whatever comes
    // next, which readers reject: "n" ends it unpainted.
    default: out_.Op("n"); break;
  }
}

void TPDFPainter::PaintPath(int32_t options, bool evenOdd) {
  out_.Raw(path_);
  WritePaint(options, evenOdd);
  path_.clear();
  pathOpen_ = false;
}

void TPDFPainter::DrawPath(int32_t options, bool evenOdd) {
  Ready();
  if (!pathOpen_) return;
  WritePendingSet(true, true, true, true);
  MarkPending(TPendingState::TextColor);
  PaintPath(options, evenOdd);
  ContentChanged();
}

void TPDFPainter::SetClippingPath(bool evenOdd) {
  Ready();
  if (!pathOpen_) return;
  out_.Raw(path_);
  out_.Op(evenOdd ? "W* n" : "W n");
  path_.clear();
  pathOpen_ = false;
  ContentChanged();
}

// ---------------------------------------------------------------- shapes in points

bool TPDFPainter::LinePt(double x1, double y1, double x2, double y2) {
  Ready();
  if (!AllFinite({x1, y1, x2, y2})) return false;
  WritePendingSet(true, false, true, true);
  out_.Number(x1).Number(y1).Raw("m ").Number(x2).Number(y2).Op("l S");
  ContentChanged();
  return true;
}

bool TPDFPainter::BoxPt(double left, double top, double width, double height, int32_t options) {
  Ready();
  if (!AllFinite({left, top, width, height})) return false;
  WritePendingSet(true, true, true, true);
  MarkPending(TPendingState::TextColor);
  out_.Number(left).Number(top - height).Number(width).Number(height).Op("re");
  WritePaint(options, false);
  ContentChanged();
  return true;
}

bool TPDFPainter::RoundedBoxPt(double left, double top, double width, double height,
                               double radius, int32_t options) {
  Ready();
  if (!AllFinite({left, top, width, height, radius})) return false;
  WriteOperator(TPendingState::StrokeColor);
  WriteOperator(TPendingState::FillColor);
  WriteOperator(TPendingState::LineStyle);
  WritePending(TPendingState::Dash);
  MarkPending(TPendingState::TextColor);
  const double l = left, rt = left + width, b = top - height, t = top, r = radius;
  const double c = kKappa * r;
  path_.clear();
  PathMoveTo(l, b + r);
  PathCurveTo(l, b + r - c, l + r - c, b, l + r, b);
  PathLineTo(rt - r, b);
  PathCurveTo(rt - r + c, b, rt, b + r - c, rt, b + r);
  PathLineTo(rt, t - r);
  PathCurveTo(rt, t - r + c, rt - r + c, t, rt - r, t);
  PathLineTo(l + r, t);
  PathCurveTo(l + r - c, t, l, t - r + c, l, t - r);
  PathLineTo(l, b + r);
  PaintPath(options, false);
  ContentChanged();
  return true;
}

bool TPDFPainter::EllipsePt(double x, double y, double width, double height, int32_t options) {
  Ready();
  if (!AllFinite({x, y, width, height})) return false;
  WritePendingSet(true, true, true, true);
  MarkPending(TPendingState::TextColor);
  const double rx = width / 2, ry = height / 2;
  const double cx = kKappa * rx, cy = kKappa * ry;
  path_.clear();
  PathMoveTo(x - rx, y);
  PathCurveTo(x - rx, y - cy, x - cx, y - ry, x, y - ry);
  PathCurveTo(x + cx, y - ry, x + rx, y - cy, x + rx, y);
  PathCurveTo(x + rx, y + cy, x + cx, y + ry, x, y + ry);
  PathCurveTo(x - cx, y + ry, x - rx, y + cy, x - rx, y);
  PaintPath(options, false);
  ContentChanged();
  return true;
}

bool TPDFPainter::CirclePt(double x, double y, double radius, int32_t options) {
  Ready();
  if (!AllFinite({x, y, radius})) return false;
  const bool stroking = options == 0 || options == 2;
  const bool filling = options == 1 || options == 2;
  WritePendingSet(stroking, filling, stroking, stroking);
  if (filling) MarkPending(TPendingState::TextColor);
  const double r = radius, c = kKappa * radius;
  path_.clear();
  PathMoveTo(x - r, y);
  PathCurveTo(x - r, y - c, x - c, y - r, x, y - r);
  PathCurveTo(x + c, y - r, x + r, y - c, x + r, y);
  PathCurveTo(x + r, y + c, x + c, y + r, x, y + r);
  PathCurveTo(x - c, y + r, x - r, y + c, x - r, y);
  PaintPath(options, false);
  ContentChanged();
  return true;
}

bool TPDFPainter::ArcShape(double x, double y, double r, double start, double extent,
                           double yScale, int32_t pie, int32_t options) {
  WritePendingSet(true, true, true, true);
  MarkPending(TPendingState::TextColor);
  path_.clear();
  const double sx = x + r * std::sin(Radians(start));
  const double sy = y + r * std::cos(Radians(start)) * yScale;
  if (pie == 1) {
    PathMoveTo(x, y);
    PathLineTo(sx, sy);
  } else {
    PathMoveTo(sx, sy);
  }
  if (extent > 0) {
    double angle = start, remaining = extent;
    while (remaining > 0) {
      const double step = std::min(90.0, remaining);
      PathArcSegment(x, y, r, angle, angle + step, yScale);
      angle += step;
      remaining -= step;
    }
  } else {
    PathArcSegment(x, y, r, start, start + extent, yScale);
  }
  if (pie == 1 || options == 3) path_ += "h\n";
  PaintPath(options == 3 ? 2 : options, false);
  ContentChanged();
  return true;
}

bool TPDFPainter::ArcPt(double x, double y, double radius, double startAngle, double endAngle,
                        int32_t pie, int32_t options) {
  Ready();
  if (!AllFinite({x, y, radius, startAngle, endAngle})) return false;
  const double extent = endAngle - startAngle;
  if (!std::isfinite(extent) || std::fabs(extent) > 360) return false;
  return ArcShape(x, y, radius, startAngle, extent, 1, pie, options);
}

bool TPDFPainter::EllipticArcPt(double x, double y, double width, double height,
                                double startAngle, double endAngle, int32_t pie,
                                int32_t options) {
  Ready();
  if (!AllFinite({x, y, width, height, startAngle, endAngle})) return false;
  if (!std::isfinite(endAngle - startAngle) || std::fabs(endAngle - startAngle) > 360) return false;
  // The y offsets are scaled by height / width: without a width there is no
  // ellipse to draw.
  if (width == 0) return false;
  const double ratio = height / width;
  if (!std::isfinite(ratio)) return false;
  // The angles on the ellipse become angles on the circle of radius
  // width / 2, in the quadrant of the original angle.
  auto onCircle = [ratio](double a, double fullTurnLimit) {
    double e = Degrees(std::atan(std::tan(Radians(a)) * ratio));
    if (a > 90 && a <= 270) {
      e += 180;
    } else if (a > 270 && a <= fullTurnLimit) {
      e += 360;
    }
    return e;
  };
  const double start = onCircle(startAngle, 360);
  const double end = onCircle(endAngle, 460);
  return ArcShape(x, y, width / 2, start, end - start, ratio, pie, options);
}

// ---------------------------------------------------------------- shapes in caller units

bool TPDFPainter::DrawLine(double x1, double y1, double x2, double y2) {
  return LinePt(XToPoints(x1), YToPoints(y1), XToPoints(x2), YToPoints(y2));
}

bool TPDFPainter::DrawBox(double left, double top, double width, double height,
                          int32_t options) {
  return BoxPt(XToPoints(left), YToPoints(top), LengthToPoints(width), LengthToPoints(height),
               options);
}

bool TPDFPainter::DrawRoundedBox(double left, double top, double width, double height,
                                 double radius, int32_t options) {
  return RoundedBoxPt(XToPoints(left), YToPoints(top), LengthToPoints(width),
                      LengthToPoints(height), LengthToPoints(radius), options);
}

bool TPDFPainter::DrawCircle(double x, double y, double radius, int32_t options) {
  return CirclePt(XToPoints(x), YToPoints(y), LengthToPoints(radius), options);
}

bool TPDFPainter::DrawEllipse(double x, double y, double width, double height,
                              int32_t options) {
  return EllipsePt(XToPoints(x), YToPoints(y), LengthToPoints(width), LengthToPoints(height),
                   options);
}

bool TPDFPainter::DrawArc(double x, double y, double radius, double startAngle, double endAngle,
                          int32_t pie, int32_t options) {
  return ArcPt(XToPoints(x), YToPoints(y), LengthToPoints(radius), startAngle, endAngle, pie,
               options);
}

bool TPDFPainter::DrawEllipticArc(double x, double y, double width, double height,
                                  double startAngle, double endAngle, int32_t pie,
                                  int32_t options) {
  return EllipticArcPt(XToPoints(x), YToPoints(y), LengthToPoints(width), LengthToPoints(height),
                       startAngle, endAngle, pie, options);
}

}  // namespace kestrel
