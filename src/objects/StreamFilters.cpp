#include "objects/StreamFilters.h"

#include <algorithm>
#include <utility>

#include "Limits.h"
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
// leaves the data as it is. No output grows past `budget` bytes; true when
// the decoder stopped there.
bool ApplyFilter(const FilterStep& step, FilterSet set, std::size_t budget, Bytes& data) {
  const Bytes& name = step.Name;
  const TPDFDictionary* parms = step.Parms;
  if (name == "FlateDecode" || name == "Fl") {
    data = FlateDecode(data, budget);
    const bool capped = data.size() >= budget;
    if (parms)
      data = UndoPredictor(std::move(data), parms->GetInteger("Predictor", 1),
                           parms->GetInteger("Colors", 1),
                           parms->GetInteger("BitsPerComponent", 8),
                           parms->GetInteger("Columns", 1));
    return capped;
  }
  if (name == "ASCII85Decode" || name == "A85") {
    data = ASCII85Decode(data, budget);
  } else if (name == "LZWDecode") {
    // Early change unless the parameters say "EarlyChange" is something else than 1.
    const bool early = !parms || parms->GetInteger("EarlyChange", 1) == 1;
    data = LZWDecode(data, early, budget);
  } else if (set == FilterSet::Image && name == "RunLengthDecode") {
    data = RunLengthDecode(data, budget);
  } else if (set == FilterSet::Image && name == "ASCIIHexDecode") {
    data = ASCIIHexDecode(data, budget);
  } else {
    return false;
  }
  return data.size() >= budget;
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

std::size_t DecodeBudget(std::size_t inputSize) {
  constexpr std::size_t cap = limits::kMaxDecodedStreamSize;
  if (inputSize >= cap / limits::kMaxDecodeExpansion) return cap;
  return std::clamp(inputSize * limits::kMaxDecodeExpansion, limits::kMinDecodeBudget, cap);
}

FilterChainResult DecodeFilterChain(std::string_view data, const std::vector<FilterStep>& steps,
                                    FilterSet set) {
  FilterChainResult result;
  result.Data.assign(data);
  // One budget for the whole chain, from the size of what enters it: each
  // step's output is held to it, so that nested layers cannot multiply
  // their expansions.
  const std::size_t budget = DecodeBudget(data.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Bytes& name = steps[i].Name;
    if (set == FilterSet::Image && (name == "DCTDecode" || name == "CCITTFaxDecode")) {
      result.EndedAt = static_cast<int>(i);
      break;
    }
    // A step cut at the budget still hands what it made to the next one.
    if (ApplyFilter(steps[i], set, budget, result.Data)) result.Capped = true;
  }
  return result;
}

Bytes TPDFStream::DecodedData() const {
  return DecodeFilterChain(data_, StreamFilterList(dictionary_), FilterSet::Stream).Data;
}

bool DecodeWholeStream(const TPDFStream& stream, Bytes& out) {
  FilterChainResult result =
      DecodeFilterChain(stream.RawData(), StreamFilterList(stream.Dictionary()), FilterSet::Stream);
  out = std::move(result.Data);
  return !result.Capped;
}

}  // namespace kestrel
