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

void PutEntry(TPDFDictionary& dict, std::string_view key, TPDFObject* value) {
  if (!value) return;
  const int index = dict.IndexOf(key);
  if (index < 0) {
    dict.SetValue(dict.Owner->NewName(key), value);
    return;
  }
  const TPDFDictionary::Entry entry = dict.Entries()[static_cast<std::size_t>(index)];
  dict.SetValue(entry.Key, value);
  if (entry.Value != value && !entry.Value->IsIndirect) entry.Value->Release();
}

void PutReference(TPDFDictionary& dict, std::string_view key, int32_t number, int32_t generation) {
  if (TPDFObject* present = OwnValue(dict, key)) {
    if (TPDFIndRef* ref = present->AsIndRef()) {
      ref->Number = number;
      ref->Generation = generation;
      return;
    }
  }
  PutEntry(dict, key, dict.Owner->NewReference(number, generation));
}

void PutNumber(TPDFDictionary& dict, std::string_view key, double value) {
  if (TPDFObject* present = OwnValue(dict, key)) {
    if (TPDFNumeric* number = present->AsNumeric()) {
      number->SetValue(value);
      return;
    }
  }
  PutEntry(dict, key, dict.Owner->NewNumber(value));
}

void DropEntry(TPDFDictionary& dict, std::string_view key) {
  const int index = dict.IndexOf(key);
  if (index < 0) return;
  const TPDFDictionary::Entry entry = dict.Entries()[static_cast<std::size_t>(index)];
  dict.RemoveKey(key);
  if (!entry.Value->IsIndirect) entry.Value->Release();
  dict.Owner->ReleaseObject(entry.Key);
}

}  // namespace kestrel
