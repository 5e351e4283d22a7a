/*
 * Sets the units factor and origin of TUserSpace, keeping the factor a positive finite number so
 * that the inline conversions in the header never divide by zero or by infinity.
 */
#include "content/UserSpace.h"

#include <cmath>

namespace kestrel {

namespace {

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

void TUserSpace::SetMeasurementUnits(int32_t units) {
  switch (units) {
    case 1: unitsFactor_ = 25.4 / 72; break;
    case 2: unitsFactor_ = 1.0 / 72; break;
    default: unitsFactor_ = 1.0; break;
  }
}

bool TUserSpace::SetScale(double points) {
  // The reciprocal is checked too: 1e-320 is positive and finite, but 1 / 1e-320 overflows to
  // infinity.
  if (!PositiveFinite(points) || !PositiveFinite(1 / points)) return false;
  unitsFactor_ = 1 / points;
  return true;
}

bool TUserSpace::MultiplyScale(double factor) {
  if (!PositiveFinite(factor)) return false;
  const double next = unitsFactor_ / factor;
  if (!PositiveFinite(next)) return false;
  unitsFactor_ = next;
  return true;
}

void TUserSpace::SetOrigin(int32_t origin) { origin_ = (origin < 0 || origin > 3) ? 0 : origin; }

}  // namespace kestrel
