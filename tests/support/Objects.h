// Objects shown as text in test expectations. Following references to
// dictionaries and arrays is the library's own (ResolvedObject,
// ResolvedDictionary, ResolvedArray in objects/Structure.h).
#pragma once

#include <string>

#include "objects/Structure.h"

namespace kestrel::testing {

// The object as PDF syntax; "(none)" for a missing one.
inline std::string Text(const TPDFObject* obj) { return obj ? obj->Serialize() : "(none)"; }

}  // namespace kestrel::testing
