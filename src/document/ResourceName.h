// Names the library gives the resources it enters in page resource
// dictionaries: graphics states, colour spaces, shadings, fonts, images,
// captured pages and flattened fields.
#pragma once

#include <string_view>

#include "document/Document.h"

namespace kestrel {

// `prefix` ("KestrelGS", "KestrelCS", "KestrelShader", "KestrelF",
// "KestrelIm", "KestrelXO", "KestrelField") followed by the first eight
// lower-case hexadecimal digits of the MD5 digest of a seed made of the
// present moment, one random byte, the document's resource counter (raised
// first) and the document's identifier. The counter makes every seed of a
// document different, so names are unique within the document in all but
// a one-in-four-billion chance per pair.
Bytes NewResourceName(TPDFDocument& document, std::string_view prefix);

}  // namespace kestrel
