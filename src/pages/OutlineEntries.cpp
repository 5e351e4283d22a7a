#include "pages/OutlineEntries.h"

namespace kestrel {

namespace {

// The value object under `key` when this dictionary alone holds it and it
// is a direct object, so that it may be changed in place.
TPDFObject* OwnValue(const TPDFDictionary& dict, std::string_view key) {
  TPDFObject* value = dict.GetValue(key);
  if (!value || value->IsIndirect || value->HolderCount() != 1) return nullptr;
  return value;
}

}  // namespace

void PutReference(TPDFDictionary& dict, std::string_view key, int32_t number, int32_t generation) {
  if (TPDFObject* present = OwnValue(dict, key)) {
    if (TPDFIndRef* ref = present->AsIndRef()) {
      ref->Number = number;
      ref->Generation = generation;
      return;
    }
  }
  dict.SetValueByName(key, dict.Owner->NewReference(number, generation));
}

void PutNumber(TPDFDictionary& dict, std::string_view key, double value) {
  if (TPDFObject* present = OwnValue(dict, key)) {
    if (TPDFNumeric* number = present->AsNumeric()) {
      number->SetValue(value);
      return;
    }
  }
  dict.SetValueByName(key, dict.Owner->NewNumber(value));
}

}  // namespace kestrel
