// The resolver over a loaded document: objects as the document's table
// gives them (loaded on first use, decrypted when the document's key is
// known), stream data decoded as the library decodes page content.
#pragma once

#include "content/Resolver.h"

namespace kestrel {

class TPDFDocument;

class TDocumentResolver final : public TResolver {
 public:
  explicit TDocumentResolver(TPDFDocument& document) : document_(document) {}

  TPDFObject* Resolve(int32_t number, int32_t generation) override;
  // The content stream decoding; a stream it refuses (a filter the library
  // does not undo completely, data cut at the decoding budget) gives what
  // the filter chain could produce, and false.
  bool DecodedData(const TPDFStream& stream, Bytes& out) override;

 private:
  TPDFDocument& document_;
};

}  // namespace kestrel
