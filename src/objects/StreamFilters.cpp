#include "objects/StreamFilters.h"

#include <algorithm>

#include "objects/Ascii85.h"
#include "objects/Flate.h"
#include "objects/LZW.h"

namespace kestrel {

namespace {

// The dictionary an item stands for, through one reference at most.
const TPDFDictionary* AsParms(TPDFObject* item) {
  if (!item) return nullptr;
  if (const TPDFIndRef* ref = item->AsIndRef()) item = ref->Resolve();
  return item ? item->AsDictionary() : nullptr;
}

// Runs `data` through one filter step; a name the set does not decode
// leaves the data as it is.
void ApplyFilter(const FilterStep& step, FilterSet set, Bytes& data) {
  const Bytes& name = step.Name;
  const TPDFDictionary* parms = step.Parms;
  if (name == "FlateDecode" || name == "Fl") {
    if (parms) {
      data = FlateDecodeWithPredictor(
          data, parms->GetInteger("Predictor", 1), parms->GetInteger("Colors", 1),
          parms->GetInteger("BitsPerComponent", 8), parms->GetInteger("Columns", 1));
    } else {
      data = FlateDecode(data);
    }
  } else if (name == "ASCII85Decode" || name == "A85") {
    data = ASCII85Decode(data);
  } else if (name == "LZWDecode") {
    // Early change unless the parameters say "EarlyChange" is something else than 1.
    const bool early = !parms || parms->GetInteger("EarlyChange", 1) == 1;
    data = LZWDecode(data, early);
  } else if (set == FilterSet::Image && name == "RunLengthDecode") {
    data = RunLengthDecode(data);
  } else if (set == FilterSet::Image && name == "ASCIIHexDecode") {
    data = ASCIIHexDecode(data);
  }
}

}  // namespace

std::vector<FilterStep> StreamFilterList(const TPDFDictionary* dict) {
  std::vector<FilterStep> steps;
  if (!dict) return steps;
  TPDFObject* filter = dict->GetValue("Filter", true);
  if (!filter) return steps;
  if (const TPDFName* name = filter->AsName()) {
    steps.push_back({name->Value(), nullptr});
  } else if (const TPDFArray* names = filter->AsArray()) {
    for (TPDFObject* item : names->Items())
      if (const TPDFName* n = item ? item->AsName() : nullptr)
        steps.push_back({n->Value(), nullptr});
  }
  if (steps.empty()) return steps;

  TPDFObject* parms = dict->IndexOf("DecodeParms") >= 0 ? dict->GetValue("DecodeParms", true)
                                                        : dict->GetValue("DP", true);
  if (!parms) return steps;
  if (const TPDFDictionary* single = parms->AsDictionary()) {
    steps.front().Parms = single;
  } else if (const TPDFArray* list = parms->AsArray()) {
    const std::size_t n = std::min(steps.size(), list->Items().size());
    for (std::size_t i = 0; i < n; ++i) steps[i].Parms = AsParms(list->Items()[i]);
  }
  return steps;
}

FilterChainResult DecodeFilterChain(std::string_view data, const std::vector<FilterStep>& steps,
                                    FilterSet set) {
  FilterChainResult result;
  result.Data.assign(data);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Bytes& name = steps[i].Name;
    if (set == FilterSet::Image && (name == "DCTDecode" || name == "CCITTFaxDecode")) {
      result.EndedAt = static_cast<int>(i);
      break;
    }
    ApplyFilter(steps[i], set, result.Data);
  }
  return result;
}

Bytes TPDFStream::DecodedData() const {
  return DecodeFilterChain(data_, StreamFilterList(dictionary_), FilterSet::Stream).Data;
}

}  // namespace kestrel
