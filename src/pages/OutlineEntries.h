// Writing the links and counts of outline items, which change over and over:
// where nothing else holds the present value object it is changed in place,
// so that changing an entry allocates nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

// Makes `key` a reference to object `number` `generation`.
void PutReference(TPDFDictionary& dict, std::string_view key, int32_t number, int32_t generation);
// Makes `key` the number `value`.
void PutNumber(TPDFDictionary& dict, std::string_view key, double value);

}  // namespace kestrel
