// Measurement units, origin and number precision; drawing on the selected
// page.
#include "document/Document.h"
#include "frame/API.h"
#include "pages/Painter.h"

namespace kestrel {

int32_t TKestrel0712::SetMeasurementUnits(int32_t MeasurementUnits) {
  TPDFPainter::Of(*CurrentDocument).SetMeasurementUnits(MeasurementUnits);
  return 1;
}

int32_t TKestrel0712::SetOrigin(int32_t Origin) {
  TPDFPainter::Of(*CurrentDocument).SetOrigin(Origin);
  return 1;
}

int32_t TKestrel0712::GetOrigin() { return TPDFPainter::Of(*CurrentDocument).Origin(); }

int32_t TKestrel0712::SetScale(double ScaleFactor) {
  return TPDFPainter::Of(*CurrentDocument).SetScale(ScaleFactor) ? 1 : 0;
}

int32_t TKestrel0712::MultiplyScale(double MultiplyFactor) {
  return TPDFPainter::Of(*CurrentDocument).MultiplyScale(MultiplyFactor) ? 1 : 0;
}

int32_t TKestrel0712::SetPrecision(int32_t NewPrecision) {
  if (NewPrecision < 2 || NewPrecision > 8) return 0;
  CurrentDocument->Pool().SetPrecision(NewPrecision);
  return 1;
}

}  // namespace kestrel
