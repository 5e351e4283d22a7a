// The painter: the canvas of the selected page (see content/Canvas.h) and
// the exported drawing calls on it (colours, line style, transparency,
// saved state, paths and shapes in the caller's units and origin).
//
// How other subsystems write page content
// ---------------------------------------
// Nothing formats operators by hand, and subsystems below the page tree
// never include this header: they draw on a TPDFCanvas& (content/), which
// the exported calls take from TPDFCanvases::Of(document).Current() (the
// painter, registered by this file through TPDFPageHooks):
//
//   TPDFCanvas& canvas = TPDFCanvases::Of(document).Current();
//   const TUserSpace& space = TPDFCanvases::Of(document).UserSpace();
//   const double x = space.XToPoints(left, canvas.Width());
//   canvas.WritePending(TPendingState::StrokeColor);       // when stroking
//   canvas.Out().Number(x).Number(y).Op("m");               // "x y m\n"
//   canvas.Out().Name(resourceName).Op("Do");               // "/Name Do\n"
//   canvas.ContentChanged();                                 // once per call
//
// Shapes (content/Shapes.h) draw on any canvas; a form XObject is a
// TPDFFormCanvas; drawings that change settings of their own wrap
// themselves in a TStateScope. The caller's units and origin are the
// document's TUserSpace, which the painter's conversions use with the
// selected page's size.
//
// Everything is reset to the defaults when a page or layer is selected;
// subsystems that keep state of their own in step with the page canvas
// (the text state) register a reset listener with TPDFCanvases.
//
// Where the drawing goes. The writer holds the whole text of the current
// layer of the selected page. ContentChanged stores it into the layer's
// stream (uncompressed, "Filter" removed) unless page update mode is on, in
// which case the layer is written once when the mode ends. Storing appends
// only what changed since the last store, so a long run of drawing calls
// costs time in proportion to what it writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "content/Canvas.h"
#include "content/Shapes.h"
#include "document/Document.h"

namespace kestrel {

class TPDFPageTree;

class TPDFPainter : public TPDFCanvas, public TDocumentState {
 public:
  explicit TPDFPainter(TPDFDocument& document);
  static TPDFPainter& Of(TPDFDocument& document) { return document.State<TPDFPainter>(); }

  // ---- measurement units and origin (the document's TUserSpace)
  TUserSpace& Space() { return space_; }
  double UnitsFactor() const { return space_.UnitsFactor(); }
  void SetMeasurementUnits(int32_t units) { space_.SetMeasurementUnits(units); }
  bool SetScale(double points) { return space_.SetScale(points); }
  bool MultiplyScale(double factor) { return space_.MultiplyScale(factor); }
  int32_t Origin() const { return space_.Origin(); }
  void SetOrigin(int32_t origin) { space_.SetOrigin(origin); }

  // Caller lengths and coordinates to PDF points on the selected page, and
  // back. The page's "Rotate" plays no part.
  double LengthToPoints(double value) const { return space_.LengthToPoints(value); }
  double XToPoints(double x);
  double YToPoints(double y);
  double LengthFromPoints(double points) const { return space_.LengthFromPoints(points); }
  double XFromPoints(double points);
  double YFromPoints(double points);
  // The same conversions on a page of the given width or height in points
  // rather than the selected page's: positions that belong to another page
  // (the target of a destination) are measured from that page's edges.
  double XToPoints(double x, double pageWidth) const { return space_.XToPoints(x, pageWidth); }
  double YToPoints(double y, double pageHeight) const { return space_.YToPoints(y, pageHeight); }
  double XFromPoints(double points, double pageWidth) const {
    return space_.XFromPoints(points, pageWidth);
  }
  double YFromPoints(double points, double pageHeight) const {
    return space_.YFromPoints(points, pageHeight);
  }

  // ---- the canvas
  // Takes up the selected page's layers (so that nothing written is lost
  // to a later reset).
  void Prepare() override;
  // Stores the text into the current layer unless page update mode is on.
  void ContentChanged() override;
  // The selected page's resources (its own or inherited); made on the page
  // when `make`.
  TPDFDictionary* Resources(bool make) override;
  void SetResources(TPDFDictionary* own) override;
  bool AddResource(std::string_view category, std::string_view name,
                   TPDFObject* reference) override;
  double Width() override;
  double Height() override;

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

  // ---- the same shapes in PDF points on the selected page (content/Shapes.h
  // on this canvas). A rounded box, circle, ellipse or arc drawn while a
  // path is open ends that path unpainted.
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
  // off, and the writer loaded with `layerText`; the reset listeners told.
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
  TPDFPageTree& Tree();
  // The path ends when a shape was drawn.
  bool EndsPath(bool drawn) {
    if (drawn) path_.Clear();
    return drawn;
  }

  TUserSpace& space_;
  // The path: operator lines, each ending in a line feed.
  TPDFPath path_;
  int depth_ = 0;
  bool updateMode_ = false;
  // What the last StoreInto left in its layer: the stream's stamp and the
  // length of the writer's text it held (0 stamp: nothing stored yet).
  uint64_t storedStamp_ = 0;
  std::size_t storedTextSize_ = 0;
};

}  // namespace kestrel
