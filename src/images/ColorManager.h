// Colour conversion for decoded images and, later, for rendering: CMYK to
// RGB and RGB components to a 24-bit colour. A caller may supply its own
// converter; TPDFSimpleColorManager is the one the library uses by default.
#pragma once

#include <cstdint>

namespace kestrel {

class TPDFColorManager {
 public:
  virtual ~TPDFColorManager() = default;
  // Components 0..1 in, 0..1 out.
  virtual void CMYKToRGB(double c, double m, double y, double k, double& r, double& g,
                         double& b) const = 0;
  // Each component clamped to 0..1 and scaled to 0..255 (nearest, halves to
  // even); red in the low byte.
  virtual int32_t RGBToColor(double r, double g, double b) const = 0;
};

// The plain subtractive conversion: each of red, green and blue is
// 1 - min(1, k + (1 - k) x), with x the cyan, magenta and yellow component.
class TPDFSimpleColorManager final : public TPDFColorManager {
 public:
  void CMYKToRGB(double c, double m, double y, double k, double& r, double& g,
                 double& b) const override;
  int32_t RGBToColor(double r, double g, double b) const override;
};

}  // namespace kestrel
