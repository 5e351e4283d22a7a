// The graphics resources a document shares among its pages: transparency
// and blend-mode graphics states, separation colours and axial shaders.
// Each is an indirect object made once per document and entered in a page's
// resources under its name whenever a page uses it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "document/Document.h"

namespace kestrel {

// A resource made by the library: its name in page resources and the
// indirect object it names.
struct TPDFResourceEntry {
  Bytes ResourceName;
  int32_t Number = 0;
  int32_t Generation = 0;
};

// A shading pattern the host made and named.
struct TPDFShader {
  virtual ~TPDFShader() = default;
  Bytes ShaderName;
  TPDFResourceEntry Pattern;
  int32_t Id = 0;
};

// Colour from StartColor at (StartX, StartY) to EndColor at (EndX, EndY),
// in points, RGB components.
struct TPDFRGBAxialShader : TPDFShader {
  double StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  std::array<double, 3> StartColor{}, EndColor{};
  bool Extend = false;
};

class TPDFGraphicsResources : public TDocumentState {
 public:
  explicit TPDFGraphicsResources(TPDFDocument& document) : document_(document) {}
  static TPDFGraphicsResources& Of(TPDFDocument& document) {
    return document.State<TPDFGraphicsResources>();
  }

  // The graphics state "/Type /ExtGState /SMask /None /ca o /CA o" with
  // o = (100 - transparency) / 100, one per value (0..100); nothing for a
  // value out of range or when no object can be made.
  const TPDFResourceEntry* TransparencyState(int32_t transparency);
  // The graphics state "/Type /ExtGState /BM /Mode" for modes 0..15.
  const TPDFResourceEntry* BlendModeState(int32_t mode);

  // Makes the colour space [ /Separation /Name /DeviceCMYK F ] with F the
  // type 2 function from no ink to (c, m, y, k). False when a colour of
  // that name exists (names compare exactly) or the name is empty.
  bool AddSeparationColor(std::string_view colorName, double c, double m, double y, double k);
  const TPDFResourceEntry* FindSeparationColor(std::string_view colorName) const;

  // Makes the pattern of an axial RGB shading between two points (in
  // points); its identifier, or 0 when a shader of that name exists or no
  // object can be made.
  int32_t AddAxialShader(std::string_view shaderName, double startX, double startY,
                         const std::array<double, 3>& startColor, double endX, double endY,
                         const std::array<double, 3>& endColor, bool extend);
  const TPDFShader* FindShader(std::string_view shaderName) const;

  // A new reference to the entry's object, for a resource dictionary.
  TPDFIndRef* NewReference(const TPDFResourceEntry& entry);

 private:
  // Registers `obj` as a new indirect object named `prefix` + digits.
  bool Register(TPDFObject* obj, std::string_view prefix, TPDFResourceEntry& entry);

  TPDFDocument& document_;
  std::map<int32_t, TPDFResourceEntry> transparency_;
  std::map<int32_t, TPDFResourceEntry> blendModes_;
  std::map<Bytes, TPDFResourceEntry, std::less<>> separations_;
  std::vector<std::unique_ptr<TPDFShader>> shaders_;
  std::map<Bytes, TPDFShader*, std::less<>> shadersByName_;
};

}  // namespace kestrel
