// Flate compression of content streams that are stored plain or in an
// encoding that decoding undoes completely.
#pragma once

#include "objects/Structure.h"

namespace kestrel {

// Compresses a page's "Contents": one stream, or an array of streams
// (references followed). A stream already holding Flate data, or one with
// a filter that decoding cannot fully undo (ASCIIHex, DCT, ...), is left as
// it is; otherwise its decoded data is stored again with Flate and the old
// decoding parameters are dropped.
void CompressContents(TPDFObject* contents);

}  // namespace kestrel
