// Loading a whole PDF file into a document: the header, the cross-reference
// chain, the table of (still unparsed) indirect objects, the page tree and
// the linearization flag. Objects are parsed on first use.
#pragma once

#include <string>

#include "document/InputSource.h"
#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Takes `source` as the document's source and opens it. On failure the
// document is reset and the reason returned: NotPDF (no header), Damaged
// (no cross-reference chain, trailer or catalog), Internal or OutOfMemory.
TStatus ReadFromSource(TPDFDocument& doc, const TSourcePtr& source);
// The same for `text`, held in memory; false on failure.
bool ReadFromText(TPDFDocument& doc, Bytes text);
// The same for the file at `path`, read through a mapping where the system
// has one; FileOpen, FileRead or LimitReached when it cannot be opened.
TStatus ReadFromFile(TPDFDocument& doc, const std::string& path);

// The PDF version in the header ("%PDF-x.y", or "PDF-x.y" within 20 bytes
// after "%!PS-Adobe-") in the first 1024 bytes; false when there is none.
bool ReadHeaderVersion(std::string_view text, Bytes& version);

}  // namespace kestrel
