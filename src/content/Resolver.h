// What reading page content needs from wherever the objects come from: a
// loaded document, or a file read in place without loading it. The content
// interpreter and the read-side fonts take one of these, never a document's
// selection, so the same code serves both.
#pragma once

#include <cstdint>

#include "objects/Structure.h"

namespace kestrel {

class TResolver {
 public:
  virtual ~TResolver() = default;
  // The object an indirect reference names; nullptr when there is none.
  // Borrowed: valid while the source keeps the object parsed (for a loaded
  // document, until the object is dropped or the document is reset).
  virtual TPDFObject* Resolve(int32_t number, int32_t generation) = 0;
  // `value` with a reference followed (nullptr stays nullptr).
  TPDFObject* Follow(TPDFObject* value) {
    if (const TPDFIndRef* ref = value ? value->AsIndRef() : nullptr)
      return Resolve(ref->Number, ref->Generation);
    return value;
  }
  // The stream's data with its filters applied (and decrypted where the
  // source is encrypted). False when the data cannot be decoded; `out` then
  // holds what could be.
  virtual bool DecodedData(const TPDFStream& stream, Bytes& out) = 0;
};

}  // namespace kestrel
