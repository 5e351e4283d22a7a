/*
 * Builds the shared graphics resources (transparency and blend-mode states, separation colour
 * spaces and axial shading patterns) and caches each one per document. Each maker first checks its
 * map, so a repeated request returns the entry made before. Otherwise it builds the PDF objects
 * and passes the top one to Register, which makes it indirect and gives it a new resource name.
 * Pointers handed out point into std::map nodes or into shaders owned by unique_ptr, so later
 * insertions do not move them.
 */
#include "pages/GraphicsResources.h"

#include <string>

#include "document/ResourceName.h"
#include "objects/Handles.h"

namespace kestrel {

namespace {

// The array index is the mode number, 0 Normal through 15 Luminosity; BlendModeState rejects
// anything outside these 16.
constexpr std::string_view kBlendModes[] = {
    "Normal",  "Multiply",   "Screen",     "Overlay", "Darken",     "Lighten",
    "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
    "Hue",     "Saturation", "Color",      "Luminosity"};

TPDFArray* NumberArray(TPDFStructure& pool, std::initializer_list<double> values) {
  TPDFArray* array = pool.NewEmptyArray();
  for (double v : values) array->Add(pool.NewNumber(v));
  return array;
}

}  // namespace

// On failure the object is released here, so callers must not touch it after a false result. On
// success the entry receives the object's number, its generation and a new name starting with
// `prefix`.
bool TPDFGraphicsResources::Register(TPDFObject* obj, std::string_view prefix,
                                     TPDFResourceEntry& entry) {
  TPDFIndObj* record = document_.AddIndirect(obj);
  if (!record) {
    obj->Release();
    return false;
  }
  entry.Number = record->Number;
  entry.Generation = record->Generation;
  entry.ResourceName = NewResourceName(document_, prefix);
  return true;
}

TPDFIndRef* TPDFGraphicsResources::NewReference(const TPDFResourceEntry& entry) {
  return document_.Pool().NewReference(entry.Number, entry.Generation);
}

// Example: transparency 25 gives opacity 0.75 for both "ca" (fill) and "CA" (stroke). The value is
// also the cache key, so each of the 101 allowed values gets at most one object.
const TPDFResourceEntry* TPDFGraphicsResources::TransparencyState(int32_t transparency) {
  if (transparency < 0 || transparency > 100) return nullptr;
  auto found = transparency_.find(transparency);
  if (found != transparency_.end()) return &found->second;
  TPDFStructure& pool = document_.Pool();
  const double opacity = (100 - transparency) / 100.0;
  TPDFDictionary* state = pool.NewDictionary();
  state->SetValueByName("Type", pool.SharedName("ExtGState"));
  state->SetValueByName("SMask", pool.NewName("None"));
  state->SetValueByName("ca", pool.NewNumber(opacity));
  state->SetValueByName("CA", pool.NewNumber(opacity));
  TPDFResourceEntry entry;
  if (!Register(state, "KestrelGS", entry)) return nullptr;
  return &transparency_.emplace(transparency, std::move(entry)).first->second;
}

const TPDFResourceEntry* TPDFGraphicsResources::BlendModeState(int32_t mode) {
  if (mode < 0 || mode >= static_cast<int32_t>(std::size(kBlendModes))) return nullptr;
  auto found = blendModes_.find(mode);
  if (found != blendModes_.end()) return &found->second;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* state = pool.NewDictionary();
  state->SetValueByName("Type", pool.SharedName("ExtGState"));
  state->SetValueByName("BM", pool.NewName(kBlendModes[mode]));
  TPDFResourceEntry entry;
  if (!Register(state, "KestrelGS", entry)) return nullptr;
  return &blendModes_.emplace(mode, std::move(entry)).first->second;
}

bool TPDFGraphicsResources::AddSeparationColor(std::string_view colorName, double c, double m,
                                               double y, double k) {
  // An empty name would be written as a lone "/", which readers reject.
  if (colorName.empty() || separations_.count(colorName)) return false;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* function = pool.NewDictionary();
  function->SetValueByName("FunctionType", pool.NewNumber(2));
  function->SetValueByName("Domain", NumberArray(pool, {0, 1}));
  // Four 0..1 ranges, one per CMYK output. With N 1 the tint is interpolated linearly from C0 to
  // C1: tint 0.5 with c = 1 gives 0.5 cyan.
  function->SetValueByName("Range", NumberArray(pool, {0, 1, 0, 1, 0, 1, 0, 1}));
  function->SetValueByName("N", pool.NewNumber(1));
  function->SetValueByName("C0", NumberArray(pool, {0, 0, 0, 0}));
  function->SetValueByName("C1", NumberArray(pool, {c, m, y, k}));
  // The function is made indirect first so that the colour space can refer to it; if that fails it
  // is released and nothing is recorded.
  TPDFIndRef* functionRef = document_.MakeReference(function);
  if (!functionRef) {
    function->Release();
    return false;
  }
  TPDFArray* space = pool.NewEmptyArray();
  space->Add(pool.NewName("Separation"));
  space->Add(pool.NewName(colorName));
  space->Add(pool.NewName("DeviceCMYK"));
  space->Add(functionRef);
  TPDFResourceEntry entry;
  if (!Register(space, "KestrelCS", entry)) return false;
  separations_.emplace(Bytes(colorName), std::move(entry));
  return true;
}

const TPDFResourceEntry* TPDFGraphicsResources::FindSeparationColor(
    std::string_view colorName) const {
  auto found = separations_.find(colorName);
  return found == separations_.end() ? nullptr : &found->second;
}

int32_t TPDFGraphicsResources::AddAxialShader(std::string_view shaderName, double startX,
                                              double startY,
                                              const std::array<double, 3>& startColor, double endX,
                                              double endY, const std::array<double, 3>& endColor,
                                              bool extend) {
  // The name is checked before an identifier is taken, so a duplicate name uses up no identifier;
  // 0 from NewHandleValue means none was available.
  if (shadersByName_.count(shaderName)) return 0;
  const int32_t id = NewHandleValue();
  if (id == 0) return 0;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* function = pool.NewDictionary();
  function->SetValueByName("FunctionType", pool.NewNumber(2));
  function->SetValueByName("Domain", NumberArray(pool, {0, 1}));
  function->SetValueByName("C0", NumberArray(pool, {startColor[0], startColor[1], startColor[2]}));
  // Each RGB component is interpolated linearly from C0 at the start point to C1 at the end point.
  function->SetValueByName("C1", NumberArray(pool, {endColor[0], endColor[1], endColor[2]}));
  function->SetValueByName("N", pool.NewNumber(1));
  TPDFIndRef* functionRef = document_.MakeReference(function);
  if (!functionRef) {
    function->Release();
    return 0;
  }
  TPDFDictionary* shading = pool.NewDictionary();
  shading->SetValueByName("ShadingType", pool.NewNumber(2));
  shading->SetValueByName("ColorSpace", pool.NewName("DeviceRGB"));
  shading->SetValueByName("Coords", NumberArray(pool, {startX, startY, endX, endY}));
  shading->SetValueByName("Domain", NumberArray(pool, {0, 1}));
  // With [true true] the end colours continue beyond both points; without "Extend" nothing is
  // painted past them.
  if (extend) {
    TPDFArray* both = pool.NewEmptyArray();
    both->Add(pool.NewBoolean(true));
    both->Add(pool.NewBoolean(true));
    shading->SetValueByName("Extend", both);
  }
  shading->SetValueByName("Function", functionRef);
  TPDFDictionary* pattern = pool.NewDictionary();
  pattern->SetValueByName("Type", pool.NewName("Pattern"));
  pattern->SetValueByName("PatternType", pool.NewNumber(2));
  pattern->SetValueByName("Shading", shading);

  auto shader = std::make_unique<TPDFRGBAxialShader>();
  // The shader is filled in and recorded only after its pattern is registered, so a failure leaves
  // both maps unchanged.
  if (!Register(pattern, "KestrelShader", shader->Pattern)) return 0;
  shader->ShaderName.assign(shaderName);
  shader->Id = id;
  shader->StartX = startX;
  shader->StartY = startY;
  shader->EndX = endX;
  shader->EndY = endY;
  shader->StartColor = startColor;
  shader->EndColor = endColor;
  shader->Extend = extend;
  // The name map points at the shader object owned by shaders_; that object lives on the heap, so
  // growth of the vector does not invalidate the pointer.
  shadersByName_.emplace(shader->ShaderName, shader.get());
  shaders_.push_back(std::move(shader));
  return id;
}

const TPDFShader* TPDFGraphicsResources::FindShader(std::string_view shaderName) const {
  // The transparent comparator lets the lookup use the string_view directly without building a
  // Bytes key.
  auto found = shadersByName_.find(shaderName);
  return found == shadersByName_.end() ? nullptr : found->second;
}

}  // namespace kestrel
