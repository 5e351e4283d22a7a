// The API object's embedded files, document JavaScript, custom data and
// metadata methods. All act on the selected document.
#include "document/CustomData.h"
#include "document/Document.h"
#include "document/EmbeddedFiles.h"
#include "document/JavaScript.h"
#include "frame/API.h"
#include "platform/Files.h"

namespace kestrel {

// The new file's ID comes back through the out parameter. The result is 0 when the document call
// fails, and also when it succeeds without setting the ID, because `id` starts at 0.
int32_t TKestrel0712::AddEmbeddedFile(Bytes FileName, Bytes MIMEType) {
  int32_t id = 0;
  return kestrel::AddEmbeddedFile(*CurrentDocument, FileName, MIMEType, id) ? id : 0;
}

// The boolean from the document-level function becomes the API's 1 or 0. No ID is returned here,
// unlike AddEmbeddedFile.
int32_t TKestrel0712::AddFileAttachment(Bytes Title, int32_t EmbeddedFileID) {
  return kestrel::AddFileAttachment(*CurrentDocument, Title, EmbeddedFileID) ? 1 : 0;
}

int32_t TKestrel0712::EmbedFile(Bytes Title, Bytes FileName, Bytes MIMEType) {
  return kestrel::EmbedFile(*CurrentDocument, Title, FileName, MIMEType) ? 1 : 0;
}

int32_t TKestrel0712::AddGlobalJavaScript(Bytes PackageName, Bytes JavaScript) {
  return kestrel::AddGlobalJavaScript(*CurrentDocument, PackageName, JavaScript) ? 1 : 0;
}

Bytes TKestrel0712::GetGlobalJavaScript(Bytes PackageName) {
  return kestrel::GetGlobalJavaScript(*CurrentDocument, PackageName);
}

int32_t TKestrel0712::GlobalJavaScriptCount() {
  return kestrel::GlobalJavaScriptCount(*CurrentDocument);
}

Bytes TKestrel0712::GlobalJavaScriptPackageName(int32_t Index) {
  return kestrel::GlobalJavaScriptPackageName(*CurrentDocument, Index);
}

// The unqualified SetDocJavaScriptAction resolves to the document-level function in this
// namespace, not to a member, because the member has a different name.
int32_t TKestrel0712::DocJavaScriptAction(Bytes TriggerEvent, Bytes JavaScript) {
  return SetDocJavaScriptAction(*CurrentDocument, TriggerEvent, JavaScript) ? 1 : 0;
}

Bytes TKestrel0712::GetDocJavaScript(Bytes TriggerEvent) {
  return kestrel::GetDocJavaScript(*CurrentDocument, TriggerEvent);
}

int32_t TKestrel0712::SetOpenActionJavaScript(Bytes JavaScript) {
  return kestrel::SetOpenActionJavaScript(*CurrentDocument, JavaScript) ? 1 : 0;
}

Bytes TKestrel0712::GetOpenActionJavaScript() {
  return kestrel::GetOpenActionJavaScript(*CurrentDocument);
}

int32_t TKestrel0712::StoreCustomDataFromString(Bytes Key, Bytes NewValue, int32_t StorageType,
                                                int32_t Location) {
  return StoreCustomData(*CurrentDocument, Key, NewValue, StorageType, Location) ? 1 : 0;
}

// Reading the file and storing it are two separate steps, so a file problem shows up as 0 before
// the document is touched.
int32_t TKestrel0712::StoreCustomDataFromFile(Bytes Key, Bytes FileName, int32_t StorageType,
                                              int32_t Location) {
  Bytes data;
  // A missing file and an unreadable one both give 0, and no error code is set for either.
  if (!platform::FileExists(FileName) || !platform::ReadWholeFile(FileName, data)) return 0;
  // The file's bytes are moved into the string variant, so both entry points store through the
  // same path.
  return StoreCustomDataFromString(Key, std::move(data), StorageType, Location);
}

Bytes TKestrel0712::RetrieveCustomDataToString(Bytes Key, int32_t Location) {
  return RetrieveCustomData(*CurrentDocument, Key, Location);
}

int32_t TKestrel0712::RetrieveCustomDataToFile(Bytes Key, Bytes FileName, int32_t Location) {
  return kestrel::RetrieveCustomDataToFile(*CurrentDocument, Key, FileName, Location) ? 1 : 0;
}

int32_t TKestrel0712::SetDocumentMetadata(Bytes XMP) {
  return kestrel::SetDocumentMetadata(*CurrentDocument, XMP) ? 1 : 0;
}

Bytes TKestrel0712::GetDocumentMetadata() {
  return kestrel::GetDocumentMetadata(*CurrentDocument);
}

// Works on a file named by path rather than on the selected document. ErrorCode is cleared first
// so that an earlier call's code does not survive a success.
Bytes TKestrel0712::GetFileMetadata(Bytes FileName) {
  ErrorCode = errors::kNone;
  Bytes xmp;
  const TStatus status = ReadFileMetadata(FileName, xmp);
  // On failure the status is mapped into the input-file family of codes. Whatever `xmp` holds is
  // still returned.
  if (!status) ErrorCode = errors::CodeFor(status, errors::Family::InputFile);
  return xmp;
}

}  // namespace kestrel
