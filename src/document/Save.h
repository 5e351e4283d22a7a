// Writing a whole document as a PDF file: header, every indirect object,
// a cross-reference table, the trailer and the end marker.
#pragma once

#include <string>
#include <vector>

#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Writes into memory; empty when writing failed.
Bytes WriteToString(TPDFDocument& doc);
// Writes the file: into a new file in the same folder, which then replaces
// `fileName` (an existing file is overwritten). FileWrite when the file
// cannot be created, written or put in place, BadState when the document
// cannot be written as it is (encrypted with a key that is not known); an
// existing file is then left as it was and nothing else is left behind.
// With `only`, the objects whose numbers it marks are written and every
// other number is left free.
TStatus WriteToFile(TPDFDocument& doc, const std::string& fileName,
                    const std::vector<bool>* only = nullptr);

// Writes the whole document to memory and loads it again from there, so
// that every object is read back as a file would give it (used after the
// way objects are written has changed). False, with the document left
// reset, when the written text does not load.
bool SaveAndReload(TPDFDocument& doc);

}  // namespace kestrel
