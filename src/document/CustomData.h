// Custom data a host keeps in a document, in the information dictionary
// (location 1) or in the catalog (location 2), and the document's XMP
// metadata stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Stores `value` under `key`. Location 1: an information entry (host text
// turned into PDF text), refused for the keys the information setters own
// ("Author", "Title", ... and their beginnings). Location 2: a catalog
// entry, refused for the catalog's own keys; `storageType` 1 stores the
// bytes as a stream, 2 as a Flate-compressed stream, anything else as a
// string. An empty value removes the entry. False for any other location
// and for an encrypted document, where nothing is stored.
bool StoreCustomData(TPDFDocument& doc, std::string_view key, std::string_view value,
                     int32_t storageType, int32_t location);
// What StoreCustomData stored (a string's bytes or a stream's decoded
// data; information entries as host text); empty for a refused key, any
// other location or nothing stored.
Bytes RetrieveCustomData(TPDFDocument& doc, std::string_view key, int32_t location);
// Writes what RetrieveCustomData gives into `fileName`, replacing a file of
// that name. True when the file was written; when there is no data the
// file system is left as it was and the result is false.
bool RetrieveCustomDataToFile(TPDFDocument& doc, std::string_view key,
                              const std::string& fileName, int32_t location);

// The catalog's "Metadata" stream (the present one, or a new indirect one)
// gets "Type" /Metadata, "Subtype" /XML and `xmp` as plain data. False, and
// nothing changes, for an encrypted document.
bool SetDocumentMetadata(TPDFDocument& doc, std::string_view xmp);
// The decoded data of the catalog's "Metadata" when it is a stream with
// "Type" /Metadata and "Subtype" (or "SubType") /XML; empty otherwise. In
// an encrypted document the data is read decrypted, and only when a
// password opened the document or the metadata is stored unencrypted.
Bytes GetDocumentMetadata(TPDFDocument& doc);

// The catalog's XMP metadata of a file on disk, read with the loader's lazy
// parsing (only the trailer, catalog and metadata objects are parsed) into
// a document that is not kept; decrypted when the empty password opens
// the file. Success with empty text when the file has none; FileOpen or
// FileRead when the file is missing or cannot be read, NotPDF when it does
// not load, WrongPassword when the metadata is encrypted and the empty
// password does not open the file. `xmp` is empty on failure.
TStatus ReadFileMetadata(const std::string& fileName, Bytes& xmp);

}  // namespace kestrel
