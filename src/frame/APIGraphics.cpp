// Measurement units, origin and number precision; colours, line style,
// graphics state, paths and shapes on the selected page.
#include "document/Document.h"
#include "frame/API.h"
#include "pages/GraphicsResources.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {
// Resolves the painter by dereferencing the document pointer, so every entry point below needs
// CurrentDocument to point at a document.
TPDFPainter& PainterOf(TPDFDocument* document) { return TPDFPainter::Of(*document); }
// Turns a success flag into the API's return code: true gives 1 and false gives 0.
int32_t Result(bool ok) { return ok ? 1 : 0; }
}  // namespace

int32_t TKestrel0712::SetMeasurementUnits(int32_t MeasurementUnits) {
  // The painter's handling of the value is not checked here, so this entry point reports 1 for any
  // MeasurementUnits.
  PainterOf(CurrentDocument).SetMeasurementUnits(MeasurementUnits);
  return 1;
}

int32_t TKestrel0712::SetOrigin(int32_t Origin) {
  PainterOf(CurrentDocument).SetOrigin(Origin);
  return 1;
}

// Returns the painter's origin value unchanged, with no success code involved.
int32_t TKestrel0712::GetOrigin() { return PainterOf(CurrentDocument).Origin(); }

int32_t TKestrel0712::SetScale(double ScaleFactor) {
  // Unlike the unit and origin setters, the painter's answer is passed on, so a factor the painter
  // rejects gives 0.
  return Result(PainterOf(CurrentDocument).SetScale(ScaleFactor));
}

int32_t TKestrel0712::MultiplyScale(double MultiplyFactor) {
  return Result(PainterOf(CurrentDocument).MultiplyScale(MultiplyFactor));
}

int32_t TKestrel0712::SetPrecision(int32_t NewPrecision) {
  // Only precisions 2 to 8 are accepted. For example, 9 returns 0 here, and neither the pool nor
  // the painter is changed.
  if (NewPrecision < 2 || NewPrecision > 8) return 0;
  // The same precision goes to both the document's pool and the painter, so the two stay at the
  // same value.
  CurrentDocument->Pool().SetPrecision(NewPrecision);
  PainterOf(CurrentDocument).SetPrecision(NewPrecision);
  return 1;
}

// ---- colours

int32_t TKestrel0712::SetFillColor(double Red, double Green, double Blue) {
  // Colour components are forwarded as given, with no range check here, and the call always
  // reports 1.
  PainterOf(CurrentDocument).SetFillColor(Red, Green, Blue);
  return 1;
}

int32_t TKestrel0712::SetLineColor(double Red, double Green, double Blue) {
  PainterOf(CurrentDocument).SetLineColor(Red, Green, Blue);
  return 1;
}

int32_t TKestrel0712::SetFillColorCMYK(double C, double M, double Y, double K) {
  PainterOf(CurrentDocument).SetFillColorCMYK(C, M, Y, K);
  return 1;
}

int32_t TKestrel0712::SetLineColorCMYK(double C, double M, double Y, double K) {
  PainterOf(CurrentDocument).SetLineColorCMYK(C, M, Y, K);
  return 1;
}

int32_t TKestrel0712::AddSeparationColor(Bytes ColorName, double C, double M, double Y, double K) {
  // The colour goes to the document's graphics resources, not to the painter, and their bool
  // result becomes 1 or 0.
  return Result(TPDFGraphicsResources::Of(*CurrentDocument).AddSeparationColor(ColorName, C, M, Y, K));
}

int32_t TKestrel0712::SetFillColorSep(Bytes ColorName, double Tint) {
  // Only the name and tint go to the painter, which decides whether the call succeeds; the outcome
  // is reported as 1 or 0.
  return Result(PainterOf(CurrentDocument).SetFillColorSep(ColorName, Tint));
}

int32_t TKestrel0712::SetLineColorSep(Bytes ColorName, double Tint) {
  return Result(PainterOf(CurrentDocument).SetLineColorSep(ColorName, Tint));
}

int32_t TKestrel0712::NewRGBAxialShader(Bytes ShaderName, double StartX, double StartY,
                                        double StartRed, double StartGreen, double StartBlue,
                                        double EndX, double EndY, double EndRed, double EndGreen,
                                        double EndBlue, int32_t Extend) {
  // The painter is fetched once and used only to convert the four coordinates to points, so the
  // units and origin in force at this call fix where the gradient lies.
  TPDFPainter& painter = PainterOf(CurrentDocument);
  // Colours go in as three-part lists without conversion. Only Extend equal to 1 turns extension
  // on, so 2 or -1 count as off. The resource call's own value is returned, not mapped through
  // Result.
  return TPDFGraphicsResources::Of(*CurrentDocument)
      .AddAxialShader(ShaderName, painter.XToPoints(StartX), painter.YToPoints(StartY),
                      {StartRed, StartGreen, StartBlue}, painter.XToPoints(EndX),
                      painter.YToPoints(EndY), {EndRed, EndGreen, EndBlue}, Extend == 1);
}

int32_t TKestrel0712::SetFillShader(Bytes ShaderName) {
  return Result(PainterOf(CurrentDocument).SetFillShader(ShaderName));
}

int32_t TKestrel0712::SetLineShader(Bytes ShaderName) {
  return Result(PainterOf(CurrentDocument).SetLineShader(ShaderName));
}

// ---- line style and graphics state

int32_t TKestrel0712::SetLineWidth(double LineWidth) {
  // Line width is the one line-style setter whose painter result is reported; the cap, join, dash,
  // transparency and blend setters always return 1.
  return Result(PainterOf(CurrentDocument).SetLineWidth(LineWidth));
}

int32_t TKestrel0712::SetLineCap(int32_t LineCap) {
  PainterOf(CurrentDocument).SetLineCap(LineCap);
  return 1;
}

int32_t TKestrel0712::SetLineJoin(int32_t LineJoin) {
  PainterOf(CurrentDocument).SetLineJoin(LineJoin);
  return 1;
}

int32_t TKestrel0712::SetLineDash(double DashOn, double DashOff) {
  PainterOf(CurrentDocument).SetLineDash(DashOn, DashOff);
  return 1;
}

// The dash pattern string is judged by the painter, and a rejected pattern returns 0, unlike
// SetLineDash.
int32_t TKestrel0712::SetCustomLineDash(Bytes DashPattern, double DashPhase) {
  return Result(PainterOf(CurrentDocument).SetCustomLineDash(DashPattern, DashPhase));
}

int32_t TKestrel0712::SetTransparency(int32_t Transparency) {
  PainterOf(CurrentDocument).SetTransparency(Transparency);
  return 1;
}

int32_t TKestrel0712::SetBlendMode(int32_t BlendMode) {
  PainterOf(CurrentDocument).SetBlendMode(BlendMode);
  return 1;
}

// Saving always returns 1, while LoadState below reports the painter's result, so a failed load
// returns 0.
int32_t TKestrel0712::SaveState() {
  PainterOf(CurrentDocument).SaveState();
  return 1;
}

int32_t TKestrel0712::LoadState() { return Result(PainterOf(CurrentDocument).LoadState()); }

// ---- paths

int32_t TKestrel0712::StartPath(double X, double Y) {
  // Each path call forwards its user coordinates unchanged to the painter and maps the painter's
  // flag to 1 or 0.
  return Result(PainterOf(CurrentDocument).StartPath(X, Y));
}

int32_t TKestrel0712::MovePath(double X, double Y) {
  return Result(PainterOf(CurrentDocument).MovePath(X, Y));
}

int32_t TKestrel0712::AddLineToPath(double X, double Y) {
  return Result(PainterOf(CurrentDocument).AddLineToPath(X, Y));
}

int32_t TKestrel0712::AddCurveToPath(double CtAX, double CtAY, double CtBX, double CtBY,
                                     double EndX, double EndY) {
  return Result(PainterOf(CurrentDocument).AddCurveToPath(CtAX, CtAY, CtBX, CtBY, EndX, EndY));
}

int32_t TKestrel0712::AddArcToPath(double CenterX, double CenterY, double TotalAngle) {
  // Only the centre and the total angle are passed; no start point is given from here.
  return Result(PainterOf(CurrentDocument).AddArcToPath(CenterX, CenterY, TotalAngle));
}

int32_t TKestrel0712::ClosePath() {
  // Closing is not checked and always reports 1.
  PainterOf(CurrentDocument).ClosePath();
  return 1;
}

int32_t TKestrel0712::DrawPath(int32_t PathOptions) {
  // Shares the painter call with DrawPathEvenOdd. Passing false here and true there is the only
  // difference between the two entry points.
  PainterOf(CurrentDocument).DrawPath(PathOptions, false);
  return 1;
}

int32_t TKestrel0712::DrawPathEvenOdd(int32_t PathOptions) {
  PainterOf(CurrentDocument).DrawPath(PathOptions, true);
  return 1;
}

int32_t TKestrel0712::SetClippingPath() {
  // Same pairing as the draw calls: false here and true in SetClippingPathEvenOdd, with the result
  // always 1.
  PainterOf(CurrentDocument).SetClippingPath(false);
  return 1;
}

int32_t TKestrel0712::SetClippingPathEvenOdd() {
  PainterOf(CurrentDocument).SetClippingPath(true);
  return 1;
}

// ---- shapes

int32_t TKestrel0712::DrawLine(double X1, double Y1, double X2, double Y2) {
  // Shape calls map the painter's flag to 1 or 0, so a shape the painter refuses gives 0 here.
  return Result(PainterOf(CurrentDocument).DrawLine(X1, Y1, X2, Y2));
}

int32_t TKestrel0712::DrawBox(double Left, double Top, double Width, double Height,
                              int32_t DrawOptions) {
  return Result(PainterOf(CurrentDocument).DrawBox(Left, Top, Width, Height, DrawOptions));
}

int32_t TKestrel0712::DrawRoundedBox(double Left, double Top, double Width, double Height,
                                     double Radius, int32_t DrawOptions) {
  return Result(
      PainterOf(CurrentDocument).DrawRoundedBox(Left, Top, Width, Height, Radius, DrawOptions));
}

int32_t TKestrel0712::DrawCircle(double X, double Y, double Radius, int32_t DrawOptions) {
  return Result(PainterOf(CurrentDocument).DrawCircle(X, Y, Radius, DrawOptions));
}

int32_t TKestrel0712::DrawEllipse(double X, double Y, double Width, double Height,
                                  int32_t DrawOptions) {
  return Result(PainterOf(CurrentDocument).DrawEllipse(X, Y, Width, Height, DrawOptions));
}

int32_t TKestrel0712::DrawArc(double X, double Y, double Radius, double StartAngle,
                              double EndAngle, int32_t Pie, int32_t DrawOptions) {
  // Pie is passed on as an integer, not turned into a bool as Extend is above, so any value
  // reaches the painter.
  return Result(
      PainterOf(CurrentDocument).DrawArc(X, Y, Radius, StartAngle, EndAngle, Pie, DrawOptions));
}

int32_t TKestrel0712::DrawEllipticArc(double X, double Y, double Width, double Height,
                                      double StartAngle, double EndAngle, int32_t Pie,
                                      int32_t DrawOptions) {
  return Result(PainterOf(CurrentDocument)
                    .DrawEllipticArc(X, Y, Width, Height, StartAngle, EndAngle, Pie, DrawOptions));
}

}  // namespace kestrel
