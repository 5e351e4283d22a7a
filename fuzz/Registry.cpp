/*
 * Holds the registered fuzz targets and finds one's function by name, the first match winning.
 */
#include "FuzzTarget.h"

namespace kestrel::fuzz {

std::vector<Target>& Targets() {
  // A function-local static, so registrars running during static initialization always find it
  // built.
  static std::vector<Target> targets;
  return targets;
}

TargetFn FindTarget(std::string_view name) {
  for (const Target& t : Targets())
    if (t.name == name) return t.fn;
  // An unknown name gives null, on which FuzzMain aborts.
  return nullptr;
}

}  // namespace kestrel::fuzz
