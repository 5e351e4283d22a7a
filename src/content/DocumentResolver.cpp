/*
 * Lets content code resolve indirect objects and stream data through the document.
 */
#include "content/DocumentResolver.h"

#include "document/Compress.h"
#include "document/Document.h"
#include "objects/StreamFilters.h"

namespace kestrel {

TPDFObject* TDocumentResolver::Resolve(int32_t number, int32_t generation) {
  return document_.ResolveIndirect(number, generation);
}

bool TDocumentResolver::DecodedData(const TPDFStream& stream, Bytes& out) {
  out.clear();
  // False means content decoding failed; out then holds the whole-stream decode.
  if (DecodeContentStream(stream, out)) return true;
  DecodeWholeStream(stream, out);
  return false;
}

}  // namespace kestrel
