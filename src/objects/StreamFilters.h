// The filter chain of a stream: which filters its dictionary names, with
// which parameters, and running the data through them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "objects/Structure.h"

namespace kestrel {

// One filter of a chain and the parameter dictionary paired with it.
struct FilterStep {
  Bytes Name;
  const TPDFDictionary* Parms = nullptr;  // nullptr when none is paired
};

// The filters named by "Filter" (a name, or the names of an array; other
// items are skipped), each paired with its parameters from "DecodeParms", or
// from "DP" when "DecodeParms" is absent. A single dictionary pairs with the
// first filter, an array pairs its dictionaries with the filters by
// position. References are followed.
std::vector<FilterStep> StreamFilterList(const TPDFDictionary* dict);

enum class FilterSet {
  // Stream data: Flate, LZW and ASCII85; other names leave the data as it is.
  Stream,
  // Image data: also run-length and ASCII hexadecimal data, and the chain
  // ends at "DCTDecode" or "CCITTFaxDecode", whose data go to the image
  // decoders undecoded.
  Image,
};

struct FilterChainResult {
  Bytes Data;
  // Index of the step that ended the chain (DCT or CCITT data), -1 when all
  // steps ran.
  int EndedAt = -1;
  // A step's output reached the chain's budget (DecodeBudget) and was cut
  // there: Data is not the whole decoded data.
  bool Capped = false;
};

// The most bytes a filter chain over `inputSize` bytes may produce, at any
// of its steps: the input times limits::kMaxDecodeExpansion, at least
// limits::kMinDecodeBudget and at most limits::kMaxDecodedStreamSize.
std::size_t DecodeBudget(std::size_t inputSize);

FilterChainResult DecodeFilterChain(std::string_view data, const std::vector<FilterStep>& steps,
                                    FilterSet set);

// The stream's decoded data (as TPDFStream::DecodedData) into `out`; false
// when it was cut at the chain's budget, so that `out` is not the whole data
// and must not be stored in place of the encoded data.
bool DecodeWholeStream(const TPDFStream& stream, Bytes& out);

}  // namespace kestrel
