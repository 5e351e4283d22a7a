// Files embedded in a document and the file attachments of its catalog's
// "EmbeddedFiles" name tree.
//
// An embedded file is an indirect Filespec dictionary "/Type /Filespec",
// "F" the file's name without its folder, "EF" << /F R >> with R an
// indirect stream holding the file's bytes (Flate-compressed, plain when
// the file is empty), its MIME type as "Subtype" and "Params" with "Size",
// "CreationDate" and "ModDate". The host gets an identifier for the Filespec
// dictionary, which attachments (here) and file attachment annotations
// take.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Embeds the file `fileName` and sets `id` to the identifier of its
// Filespec dictionary (0 on failure). Fails with FileOpen or FileRead when
// the file does not exist or cannot be read, BadState when the document is
// encrypted with a key that is not known. The file is not entered into the
// "EmbeddedFiles" tree. An empty MIME type writes no "Subtype".
TStatus AddEmbeddedFile(TPDFDocument& doc, const std::string& fileName, std::string_view mimeType,
                        int32_t& id);

// The reference to the Filespec dictionary an identifier from
// AddEmbeddedFile names in this document, or nothing. Borrowed; it lives as
// long as the document's objects do.
// A new file specification (indirect) named `fileName` whose embedded file
// is the stream `data` refers to; nullptr when no object number is left.
TPDFIndRef* NewEmbeddedFileSpec(TPDFDocument& doc, std::string_view fileName, TPDFIndRef* data);

TPDFIndRef* FindEmbeddedFile(TPDFDocument& doc, int32_t id);

// Enters the embedded file `id` under `title` (host text) into the
// catalog's "EmbeddedFiles" tree, in key order; a tree with "Kids" is
// extended where the key belongs. False for an empty title, an identifier
// that names no embedded file of this document, or a title the tree holds
// already (the tree is then unchanged).
TStatus AddFileAttachment(TPDFDocument& doc, std::string_view title, int32_t id);
// Embeds `fileName` and attaches it under `title`; an empty title fails
// before anything is embedded.
TStatus EmbedFile(TPDFDocument& doc, std::string_view title, const std::string& fileName,
                  std::string_view mimeType);

}  // namespace kestrel
