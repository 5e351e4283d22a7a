// Colours of page content as the renderer paints them: a colour space
// object (resolved once, kept by its identity) and components to a 24-bit
// RGB colour, red in the low byte. Tint transforms are PDF functions:
// sampled (type 0), exponential (type 2), stitching (type 3) and
// calculator (type 4) programs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "content/Resolver.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFFunction {
 public:
  virtual ~TPDFFunction() = default;
  // Outputs for the inputs; false when the function cannot give them.
  virtual bool Evaluate(const std::vector<double>& in, std::vector<double>& out) const = 0;
  // A function from a function object (dictionary or stream); nullptr for
  // one the library does not evaluate or a malformed one.
  static std::unique_ptr<TPDFFunction> Make(TResolver& resolver, TPDFObject* value,
                                            int depth = 0);
};

class TColorSpaces {
 public:
  explicit TColorSpaces(TResolver& resolver);
  ~TColorSpaces();

  // `name` is the space as the content named it (a device space's name);
  // `space` the resolved object a resource name stood for, or nullptr.
  uint32_t ToRGB(std::string_view name, const TPDFObject* space,
                 const std::vector<double>& components);

  struct TSpace;

 private:
  const TSpace& Parse(const TPDFObject* space);

  TResolver& resolver_;
  std::map<const TPDFObject*, std::unique_ptr<TSpace>> spaces_;
};

}  // namespace kestrel
