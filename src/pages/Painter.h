// The painter: the one writer of content-stream operators for the selected
// page, and the owner of the caller's coordinate system (measurement units
// and origin corner) that every drawing, text, image, annotation and form
// call converts through.
//
// How other subsystems write page content
// ---------------------------------------
// Text, images, captured pages, annotations, fields and barcodes never
// format operators by hand. They write through the painter's operator
// writer and then tell the painter that the page changed:
//
//   TPDFPainter& painter = TPDFPainter::Of(document);
//   const double x = painter.XToPoints(left), y = painter.YToPoints(top);
//   painter.WritePending(TPendingState::StrokeColor);     // when stroking
//   painter.Out().Number(1).Number(0).Number(0).Number(1).Number(x).Number(y).Op("Tm");
//   painter.Out().String(text).Op("Tj");                   // "(...)Tj\n"
//   painter.Out().Name(resourceName).Op("Do");             // "/Name Do\n"
//   painter.ContentChanged();                               // once per call
//
// The writer (TPDFContentWriter) has the number format of every content
// stream the library writes: each number with at most Precision() decimals,
// cut and not rounded, trailing zeros and point dropped, exponents and
// non-finite values written as 0, and one space after it ("612 ", "0.3333 ",
// "-2.25 "). Names get a slash and a space ("/KestrelGS0a1b2c3d "), strings
// are literal strings with no space after them, and Op ends a line with its
// operator. Pending strings that are kept rather than written at once are
// built with OperatorText ({1, 0, 0.5}, "rg" gives "1 0 0.5 rg").
//
// Pending state. The stroke colour, fill colour, line style, dash and text
// colour are kept as ready-made operator strings, each with a pending flag,
// and written only in front of the drawing that needs them (WritePending).
// The fill colour and the text colour are the same PDF colour, so writing
// one marks the other pending. A text object writes the text colour instead
// of the fill colour; a stencil image writes the fill colour without
// clearing its flag (WriteOperator). Everything is reset to the defaults
// when a page or layer is selected; subsystems that keep state of their own
// in step with the painter (the text state) register a reset listener.
//
// Where the drawing goes. The writer holds the whole text of the current
// layer of the selected page. ContentChanged stores it into the layer's
// stream (uncompressed, "Filter" removed) unless page update mode is on, in
// which case the layer is written once when the mode ends. Storing appends
// only what changed since the last store, so a long run of drawing calls
// costs time in proportion to what it writes.
//
// Streams that are not page content (appearance streams of annotations and
// fields, form XObjects) are written with a TPDFContentWriter of their own,
// made with the document's precision: the same format, no pending state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "document/Document.h"

namespace kestrel {

class TPDFPageTree;

// Content-stream text in the library's number format, with a note of which
// part of it changed since it was last stored somewhere.
class TPDFContentWriter {
 public:
  explicit TPDFContentWriter(int precision = 4) { SetPrecision(precision); }

  // Decimals written by Number (2..8).
  int Precision() const { return precision_; }
  // Clamped to 2..8.
  void SetPrecision(int precision);

  // ---- writing; each returns the writer so that a line reads left to right
  // The number and one space.
  TPDFContentWriter& Number(double value);
  // The number with exactly Precision() decimals (cut, trailing zeros
  // kept) and one space: 3 gives "3.0000 ".
  TPDFContentWriter& FixedNumber(double value);
  // A name: "/", the escaped bytes, one space.
  TPDFContentWriter& Name(std::string_view name);
  // A literal string, "(" escaped bytes ")", with no space after it.
  TPDFContentWriter& String(std::string_view bytes);
  // The operator and a line feed.
  TPDFContentWriter& Op(std::string_view op);
  // Text as it is, and text followed by a line feed.
  TPDFContentWriter& Raw(std::string_view text);
  TPDFContentWriter& Line(std::string_view text);

  // ---- the text
  const Bytes& Text() const { return text_; }
  std::size_t Size() const { return text_.size(); }
  bool EndsWith(std::string_view tail) const;
  // Removes `tail` from the end when the text ends with it; false (and
  // nothing changes) otherwise. Text uses it to continue the previous text
  // object by taking back its "ET\n".
  bool TakeBack(std::string_view tail);
  // Replaces the whole text.
  void Assign(std::string_view text);

  // ---- change tracking, for the one who stores the text
  // True when the text changed since MarkStored.
  bool Changed() const { return changed_; }
  // Bytes before this position are as they were at MarkStored.
  std::size_t ChangedFrom() const { return changedFrom_; }
  void MarkStored() {
    changed_ = false;
    changedFrom_ = text_.size();
  }

  // Number formats on their own, for strings built to be written later.
  static void AppendNumber(Bytes& out, double value, int precision);
  static void AppendFixedNumber(Bytes& out, double value, int precision);

 private:
  void Touch() { changed_ = true; }

  Bytes text_;
  int precision_ = 4;
  bool changed_ = false;
  std::size_t changedFrom_ = 0;
};

// The settings kept as operator strings and written only when a drawing
// needs them, in the order drawings write them.
enum class TPendingState : uint8_t { StrokeColor, FillColor, LineStyle, Dash, TextColor };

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

  // ---- the operator writer
  // The text of the current layer; write operators here, then call
  // ContentChanged once. (The selected page's layers are taken up first,
  // so nothing written here is lost to a later reset.)
  TPDFContentWriter& Out();
  // Stores the text into the current layer unless page update mode is on.
  void ContentChanged();
  // Decimals of every number written (2..8; the document's precision).
  int Precision() const { return out_.Precision(); }
  void SetPrecision(int precision) { out_.SetPrecision(precision); }
  // The numbers in the writer's format followed by `op`, without a line
  // feed: ({1, 0, 0.5}, "rg") gives "1 0 0.5 rg".
  Bytes OperatorText(std::initializer_list<double> numbers, std::string_view op) const;

  // ---- pending state
  const Bytes& PendingOperator(TPendingState which) const { return slot(which).Text; }
  bool IsPending(TPendingState which) const { return slot(which).Pending; }
  // Replaces the string and marks it pending; a new fill colour also marks
  // the text colour.
  void SetPendingOperator(TPendingState which, Bytes op);
  void MarkPending(TPendingState which);
  void MarkAllPending();
  void ClearPending(TPendingState which) { slot(which).Pending = false; }
  // Writes the string on its own line when it is pending and clears the
  // flag. Writing the fill colour marks the text colour pending and the
  // other way round.
  void WritePending(TPendingState which);
  // Writes the string on its own line whatever its flag, which stays as it
  // is (a colour set inside "q" ... "Q").
  void WriteOperator(TPendingState which);

  // Line width in points, cap and join, and the strings built from them.
  double LineWidth() const { return lineWidth_; }
  int32_t LineCap() const { return lineCap_; }
  int32_t LineJoin() const { return lineJoin_; }
  // "W w C J J2 j" with the present cap and join.
  Bytes LineStyleText(double widthPoints) const;
  // "[ ON OFF ] 0 d", or "[] 0 d" when either length is below 0.1 point or
  // cannot be written as a length.
  Bytes DashText(double onPoints, double offPoints) const;
  // Sets the width (points) and the line style string, pending.
  void SetLineWidthPoints(double points);

  // The colour strings for a separation colour or a shading pattern of the
  // document, entering its resource on the selected page: fill gets
  // "/N cs T scn" (or "/Pattern cs /N scn"), stroke the same with "CS" and
  // "SCN". False when the document has no colour or shader of that name.
  bool SeparationColorOperators(std::string_view colorName, double tint, Bytes& fill,
                                Bytes& stroke);
  bool ShaderColorOperators(std::string_view shaderName, Bytes& fill, Bytes& stroke);

  // Called after every reset, after the painter's own state was reset.
  void AddResetListener(std::function<void()> listener);
  // Called whenever every setting is marked for writing again without a
  // reset ("Q" brought back an older graphics state, the layer was wrapped
  // in "q" ... "Q"): state kept in step with the painter is written again.
  void AddRestoreListener(std::function<void()> listener);

  // ---- colours and graphics state (the exported calls)
  void SetFillColor(double red, double green, double blue);
  void SetLineColor(double red, double green, double blue);
  void SetFillColorCMYK(double c, double m, double y, double k);
  void SetLineColorCMYK(double c, double m, double y, double k);
  bool SetFillColorSep(std::string_view colorName, double tint);
  bool SetLineColorSep(std::string_view colorName, double tint);
  bool SetFillShader(std::string_view shaderName);
  bool SetLineShader(std::string_view shaderName);
  // Caller units; false (nothing changes) for a negative or non-finite width.
  bool SetLineWidth(double width);
  void SetLineCap(int32_t cap);
  void SetLineJoin(int32_t join);
  void SetLineDash(double on, double off);
  bool SetCustomLineDash(std::string_view pattern, double phase);
  void SetTransparency(int32_t transparency);
  void SetBlendMode(int32_t mode);
  // "q"; "Q" and every flag set. LoadState is false, and writes nothing,
  // without a SaveState of its own to close.
  void SaveState();
  bool LoadState();
  // Number of "q" written since the layer was loaded and not yet closed.
  // Storing the layer closes them for the reader ("Q" lines after the
  // text), so the page is balanced whatever the caller does next.
  int SaveDepth() const { return depth_; }

  // ---- paths (caller coordinates)
  bool StartPath(double x, double y);
  bool MovePath(double x, double y);
  bool AddLineToPath(double x, double y);
  bool AddCurveToPath(double x1, double y1, double x2, double y2, double x3, double y3);
  bool AddArcToPath(double centerX, double centerY, double totalAngle);
  void ClosePath();
  void DrawPath(int32_t options, bool evenOdd);
  void SetClippingPath(bool evenOdd);

  // ---- shapes in caller coordinates; false, and nothing written, for an
  // argument that is not a finite number once converted
  bool DrawLine(double x1, double y1, double x2, double y2);
  bool DrawBox(double left, double top, double width, double height, int32_t options);
  bool DrawRoundedBox(double left, double top, double width, double height, double radius,
                      int32_t options);
  bool DrawCircle(double x, double y, double radius, int32_t options);
  bool DrawEllipse(double x, double y, double width, double height, int32_t options);
  bool DrawArc(double x, double y, double radius, double startAngle, double endAngle, int32_t pie,
               int32_t options);
  bool DrawEllipticArc(double x, double y, double width, double height, double startAngle,
                       double endAngle, int32_t pie, int32_t options);

  // ---- the same shapes in PDF points, for subsystems that place their own
  // drawings (text highlights and underlines, barcodes). `top` is the upper
  // edge; boxes extend towards -y. Options: 0 stroke, 1 fill, 2 both; arcs
  // also 3 (both, closed).
  bool LinePt(double x1, double y1, double x2, double y2);
  bool BoxPt(double left, double top, double width, double height, int32_t options);
  bool RoundedBoxPt(double left, double top, double width, double height, double radius,
                    int32_t options);
  bool CirclePt(double x, double y, double radius, int32_t options);
  bool EllipsePt(double x, double y, double width, double height, int32_t options);
  bool ArcPt(double x, double y, double radius, double startAngle, double endAngle, int32_t pie,
             int32_t options);
  bool EllipticArcPt(double x, double y, double width, double height, double startAngle,
                     double endAngle, int32_t pie, int32_t options);

  // ---- page update mode
  bool UpdateMode() const { return updateMode_; }
  void BeginPageUpdate() { updateMode_ = true; }
  // Leaves the mode and stores the layer once.
  void EndPageUpdate();

  // ---- called by the page tree
  // Every setting back to its default, the path emptied, page update mode
  // off, and the writer loaded with `layerText`.
  void Reset(std::string_view layerText);
  // The writer holds `text` (and a space after it when it does not end with
  // one) as the layer's stored text; settings stay as they are.
  void LoadContent(std::string_view text);
  // True when the writer holds drawing not yet stored into the layer.
  bool HasUnstoredContent() const { return out_.Changed(); }
  // Stores the writer's text, followed by a "Q" for every "q" still open,
  // as the data of `layer`, uncompressed. When the layer still holds
  // exactly what the last call stored, only what changed is rewritten.
  void StoreInto(TPDFStream& layer);

 private:
  struct Slot {
    Bytes Text;
    bool Pending = true;
  };
  const Slot& slot(TPendingState which) const { return slots_[static_cast<std::size_t>(which)]; }
  Slot& slot(TPendingState which) { return slots_[static_cast<std::size_t>(which)]; }

  TPDFPageTree& Tree();
  // Makes sure the selected page's layers are taken up (and so this
  // painter loaded) before a setting changes or anything is written.
  void Ready();
  // Writes the pending strings chosen by the flags (stroke, fill, line
  // style, dash) that are pending, in that order, clearing them.
  void WritePendingSet(bool stroke, bool fill, bool style, bool dash);
  // The painting operator for `options`: "S", "f" / "f*", "B" / "B*", and
  // "n" (no painting) for other values.
  void WritePaint(int32_t options, bool evenOdd);
  // Path entries.
  void PathMoveTo(double x, double y);
  void PathLineTo(double x, double y);
  void PathCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // One curve of the circle of radius r around (cx, cy) from angle a1 to a2
  // (degrees, 0 at the top, clockwise on the page), y offsets scaled.
  void PathArcSegment(double cx, double cy, double r, double a1, double a2, double yScale);
  // The circular arc of DrawArc / DrawEllipticArc in points.
  bool ArcShape(double x, double y, double r, double start, double extent, double yScale,
                int32_t pie, int32_t options);
  // Writes the path lines, the painting operator, and empties the path.
  void PaintPath(int32_t options, bool evenOdd);
  void ResetSlots();

  TPDFDocument& document_;
  double unitsFactor_ = 1.0;
  int32_t origin_ = 0;

  TPDFContentWriter out_;
  std::array<Slot, 5> slots_;
  double lineWidth_ = 1.0;
  int32_t lineCap_ = 0;
  int32_t lineJoin_ = 0;
  // The path: operator lines, each ending in a line feed.
  Bytes path_;
  bool pathOpen_ = false;
  double currentX_ = 0;
  double currentY_ = 0;
  int depth_ = 0;
  bool updateMode_ = false;
  // What the last StoreInto left in its layer: the stream's stamp and the
  // length of the writer's text it held (0 stamp: nothing stored yet).
  uint64_t storedStamp_ = 0;
  std::size_t storedTextSize_ = 0;
  std::vector<std::function<void()>> resetListeners_;
  std::vector<std::function<void()>> restoreListeners_;
};

}  // namespace kestrel
