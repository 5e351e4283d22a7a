// Content streams: decoding them completely, and Flate compression of those
// stored plain or in an encoding that decoding undoes completely.
#pragma once

#include "objects/Structure.h"

namespace kestrel {

// True when every filter the stream names is one the library undoes
// completely (Flate, LZW, ASCII85, ASCIIHex, run-length), so that its
// decoded data is the whole content. A "Filter" that is neither a name nor
// an array of names is not.
bool DecodesCompletely(const TPDFStream& stream);
// The decoded content of a content stream; false, and `out` untouched,
// when the stream does not decode completely (a filter the library does not
// undo, or data cut at the decoding budget).
bool DecodeContentStream(const TPDFStream& stream, Bytes& out);

// Compresses a page's "Contents": one stream, or an array of streams
// (references followed). A stream already holding Flate data, or one with
// a filter that decoding cannot fully undo (DCT, an unknown name, ...), is
// left as it is; otherwise its decoded data is stored again with Flate and
// the old decoding parameters are dropped.
void CompressContents(TPDFObject* contents);

}  // namespace kestrel
