// Writing a whole document as a PDF file: header, every indirect object,
// a cross-reference table, the trailer and the end marker.
#pragma once

#include <string>

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Writes into memory; empty when writing failed.
Bytes WriteToString(TPDFDocument& doc);
// Writes the file: into a new file in the same folder, which then replaces
// `fileName` (an existing file is overwritten). False when the file cannot
// be created or writing failed; an existing file is then left as it was and
// nothing else is left behind.
bool WriteToFile(TPDFDocument& doc, const std::string& fileName);

// Writes the whole document to memory and loads it again from there, so
// that every object is read back as a file would give it (used after the
// way objects are written has changed). False, with the document left
// reset, when the written text does not load.
bool SaveAndReload(TPDFDocument& doc);

}  // namespace kestrel
