// Loading a whole PDF file into a document: the header, the cross-reference
// chain, the table of (still unparsed) indirect objects, the page tree and
// the linearization flag. Objects are parsed on first use.
#pragma once

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Takes `text` as the document's source and opens it. On failure the
// document is reset and false is returned.
bool ReadFromText(TPDFDocument& doc, Bytes text);

// The PDF version in the header ("%PDF-x.y", or "PDF-x.y" within 20 bytes
// after "%!PS-Adobe-") in the first 1024 bytes; false when there is none.
bool ReadHeaderVersion(std::string_view text, Bytes& version);

}  // namespace kestrel
