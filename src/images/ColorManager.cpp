/*
 * Implements the default converter: CMYK goes through the subtractive formula per component, and
 * each RGB component is clamped, scaled to 0..255, rounded and packed with red lowest.
 */
#include "images/ColorManager.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

// Example: x = 0.5, k = 0.2 gives 1 - min(1, 0.2 + 0.4) = 0.4.
double Subtract(double x, double k) { return 1 - std::min(1.0, k + (1 - k) * x); }

int32_t Channel(double v) {
  // NaN falls to 0 with the values below the range.
  const double clamped = v >= 1 ? 1 : v > 0 ? v : 0;
  return static_cast<int32_t>(std::nearbyint(clamped * 255));
}

}  // namespace

void TPDFSimpleColorManager::CMYKToRGB(double c, double m, double y, double k, double& r,
                                       double& g, double& b) const {
  r = Subtract(c, k);
  g = Subtract(m, k);
  b = Subtract(y, k);
}

int32_t TPDFSimpleColorManager::RGBToColor(double r, double g, double b) const {
  // Example: (1, 0.5, 0) gives 255 + 128 * 256 = 33023.
  return Channel(r) + Channel(g) * 256 + Channel(b) * 65536;
}

}  // namespace kestrel
