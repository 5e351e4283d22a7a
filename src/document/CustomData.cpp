/*
 * Stores and reads host data in the information dictionary or the catalog after refusing keys that
 * those dictionaries own, and writes or reads the XMP metadata stream. Every write is refused for
 * an encrypted document. Metadata reads go through MetadataStream, which checks that the stream is
 * typed as XML metadata, and MetadataReadable, which checks that its bytes come out plain.
 * ReadFileMetadata applies the same two checks to a document loaded from disk and discarded
 * afterwards.
 */
#include "document/CustomData.h"

#include "document/Catalog.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Security.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

TPDFDictionary* DictionaryValue(TPDFDictionary* dict, std::string_view key) {
  TPDFObject* value = dict ? dict->GetValue(key, true) : nullptr;
  return value ? value->AsDictionary() : nullptr;
}

// The catalog's "Metadata" stream when it is typed as XML metadata.
TPDFStream* MetadataStream(TPDFDocument& doc) {
  // Goes through the trailer's Root rather than Catalog(), so reading never creates a catalog.
  TPDFDictionary* catalog = DictionaryValue(doc.Trailer, "Root");
  TPDFObject* value = catalog ? catalog->GetValue("Metadata", true) : nullptr;
  TPDFStream* stream = value ? value->AsStream() : nullptr;
  if (!stream) return nullptr;
  const TPDFDictionary* dict = stream->Dictionary();
  if (dict->TypeName() != "Metadata") return nullptr;
  TPDFObject* subtype = dict->GetValue("Subtype", true);
  // Both spellings of the key are accepted, and Subtype wins when both are present.
  if (!subtype) subtype = dict->GetValue("SubType", true);
  const TPDFName* name = subtype ? subtype->AsName() : nullptr;
  return name && name->Value() == "XML" ? stream : nullptr;
}

// The metadata stream reads as plain XML: the document is not encrypted,
// or a password opened it, or its handler leaves metadata unencrypted.
bool MetadataReadable(TPDFDocument& doc) {
  if (!doc.Encrypted()) return true;
  const TPDFSecurityHandler& handler = TPDFSecurity::Of(doc).Handler();
  // Status 1 is needed in both cases; beyond that, the handler must be able to decrypt or the
  // record must say that metadata is stored unencrypted.
  return handler.Status() == 1 && (handler.CanCrypt() || !handler.Record().EncryptMetadata);
}

}  // namespace

bool StoreCustomData(TPDFDocument& doc, std::string_view key, std::string_view value,
                     int32_t storageType, int32_t location) {
  if (doc.Encrypted()) return false;
  if (location == 1) {
    if (IsStandardInfoKey(key)) return false;
    doc.SetInfo(key, value);
    return true;
  }
  if (location == 2) {
    if (IsReservedCatalogKey(key)) return false;
    // Storage types other than 1 and 2 become 0, which stores a string.
    doc.SetCatalogEntry(key, value, storageType == 1 || storageType == 2 ? storageType : 0);
    return true;
  }
  return false;
}

Bytes RetrieveCustomData(TPDFDocument& doc, std::string_view key, int32_t location) {
  // A refused key gives empty text, the same as a missing entry.
  if (location == 1) return IsStandardInfoKey(key) ? Bytes() : doc.GetInfo(key);
  if (location == 2) return IsReservedCatalogKey(key) ? Bytes() : doc.GetCatalogText(key);
  return {};
}

bool RetrieveCustomDataToFile(TPDFDocument& doc, std::string_view key,
                              const std::string& fileName, int32_t location) {
  const Bytes data = RetrieveCustomData(doc, key, location);
  // Empty data counts as nothing stored, so the file system is not touched.
  if (data.empty()) return false;
  // If an existing file cannot be removed, nothing is written and that file stays in place.
  if (platform::FileExists(fileName) && !platform::RemoveFile(fileName)) return false;
  return platform::WriteWholeFile(fileName, data);
}

bool SetDocumentMetadata(TPDFDocument& doc, std::string_view xmp) {
  if (doc.Encrypted()) return false;
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* catalog = doc.Catalog();
  TPDFObject* present = catalog->GetValue("Metadata", true);
  TPDFStream* stream = present ? present->AsStream() : nullptr;
  if (!stream) {
    stream = pool.NewStream({});
    TPDFIndRef* ref = doc.MakeReference(stream);
    // AddIndirect can refuse the stream (at the object number limit, for example); the stream is
    // then released so it does not linger in the pool, and the catalog stays unchanged.
    if (!ref) {
      stream->Release();
      return false;
    }
    catalog->SetValueByName("Metadata", ref);
  }
  TPDFDictionary* dict = stream->Dictionary();
  // Type and Subtype are rewritten on an existing stream too, so MetadataStream recognises it
  // afterwards.
  dict->SetValueByName("Type", pool.SharedName("Metadata"));
  dict->SetValueByName("Subtype", pool.SharedName("XML"));
  // The false argument stores the XMP without compression.
  stream->SetData(xmp, false);
  return true;
}

Bytes GetDocumentMetadata(TPDFDocument& doc) {
  TPDFStream* stream = MetadataStream(doc);
  return stream && MetadataReadable(doc) ? stream->DecodedData() : Bytes();
}

TStatus ReadFileMetadata(const std::string& fileName, Bytes& xmp) {
  xmp.clear();
  if (!platform::FileExists(fileName)) return {TError::FileOpen, fileName};
  TPDFDocument doc;
  if (TStatus status = ReadFromFile(doc, fileName); !status) {
    const TError error = status.error();
    if (error == TError::FileOpen || error == TError::FileRead) return status;
    // Any other load failure is reported as NotPDF, carrying the loader's message.
    return {TError::NotPDF, status.Message()};
  }
  TPDFStream* stream = MetadataStream(doc);
  // A file with no metadata is a success with empty xmp.
  if (!stream) return {};
  // The stored bytes of encrypted metadata are never handed out as if they
  // were the metadata.
  if (!MetadataReadable(doc))
    return {TError::WrongPassword, "the metadata is encrypted and the empty password is refused"};
  xmp = stream->DecodedData();
  return {};
}

}  // namespace kestrel
