// Writing single entries of outline and action dictionaries. Outline items
// change their links and counts over and over; these helpers reuse the
// entry's key object and, where nothing else holds it, the value object
// itself, so that changing an entry allocates nothing and leaves nothing
// behind in the pool.
#pragma once

#include <cstdint>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

// Puts `value` under `key`; the value it replaces goes back to the pool
// unless it is an indirect object (its table entry owns it).
void PutEntry(TPDFDictionary& dict, std::string_view key, TPDFObject* value);
// Makes `key` a reference to object `number` `generation`.
void PutReference(TPDFDictionary& dict, std::string_view key, int32_t number, int32_t generation);
// Makes `key` the number `value`.
void PutNumber(TPDFDictionary& dict, std::string_view key, double value);
// Removes the entry; its value goes back to the pool unless it is indirect.
void DropEntry(TPDFDictionary& dict, std::string_view key);

}  // namespace kestrel
