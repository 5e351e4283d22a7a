// Loading, saving and compressing documents.
#include "document/Document.h"
#include "document/Load.h"
#include "document/PdfDate.h"
#include "document/Save.h"
#include "frame/API.h"
#include "objects/StreamFilters.h"
#include "pages/PageTree.h"
#include "platform/Files.h"

namespace kestrel {

int32_t TKestrel0712::LoadDocument(const TSourcePtr& source) {
  // A fresh document with Id 0 means no id was free, and the load stops there. The document joins
  // DocumentList and is selected only after ReadFromSource succeeds; otherwise the unique_ptr
  // destroys it.
  auto doc = std::make_unique<TPDFDocument>();
  if (doc->Id == 0) {
    LastLoad = TStatus(TError::LimitReached, "no document handle left");
    return 0;
  }
  LastLoad = ReadFromSource(*doc, source);
  if (!LastLoad.ok()) return 0;
  const int32_t id = doc->Id;
  DocumentList.push_back(std::move(doc));
  SelectDocument(id);
  return 1;
}

int32_t TKestrel0712::LoadFromFile(Bytes FileName) {
  // The existence check comes before ErrorCode is reset, so on a missing file ErrorCode keeps its
  // earlier value and the cause is kept in LastLoad.
  if (!platform::FileExists(FileName)) {
    LastLoad = TStatus(TError::FileOpen, "no such file");
    return 0;
  }
  ErrorCode = errors::kNone;
  TSourcePtr source;
  LastLoad = OpenFileSource(FileName, source);
  if (!LastLoad.ok()) return 0;
  return LoadDocument(source);
}

int32_t TKestrel0712::LoadFromString(Bytes Source) {
  ErrorCode = errors::kNone;
  return LoadDocument(MemorySource(std::move(Source)));
}

int32_t TKestrel0712::CheckObjects() {
  // Forces every indirect object not yet loaded to load; the fetched objects are discarded and the
  // result is always 1.
  for (const auto& obj : CurrentDocument->IndirectObjects())
    if (!obj->Loaded) obj->GetObject();
  return 1;
}

Bytes TKestrel0712::GetDocumentIdentifier(int32_t Part, int32_t Options) {
  TPDFDocument& doc = *CurrentDocument;
  TPDFObject* id = doc.Trailer->GetValue("ID", true);
  // When the trailer has no ID array, MakeFileIdentifier is called and the lookup is repeated.
  if (!id || !id->AsArray()) {
    doc.MakeFileIdentifier();
    id = doc.Trailer->GetValue("ID", true);
  }
  const TPDFArray* parts = id ? id->AsArray() : nullptr;
  TPDFObject* item = parts ? parts->Item(Part) : nullptr;
  // An item that is an indirect reference is resolved to its target before the string check.
  if (item && item->Is(ObjKind::IndRef)) item = item->AsIndRef()->Resolve();
  const TPDFString* s = item ? item->AsString() : nullptr;
  if (!s) return {};
  // Options 1 gives uppercase hex with two characters per byte, so the byte 0x3A becomes "3A". Any
  // other Options value returns the raw bytes.
  if (Options != 1) return s->Value();
  static const char kHex[] = "0123456789ABCDEF";
  Bytes hex;
  hex.reserve(s->Value().size() * 2);
  for (unsigned char c : s->Value()) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

int32_t TKestrel0712::SaveToFile(Bytes FileName) {
  ErrorCode = errors::kNone;
  // ModDate is set before writing, so the document keeps the new date even when the save fails.
  CurrentDocument->SetInfo("ModDate", PdfDateNow());
  // Saving has no codes of its own: the reason stays with the status.
  return WriteToFile(*CurrentDocument, FileName) ? 1 : 0;
}

Bytes TKestrel0712::SaveToString() {
  ErrorCode = errors::kNone;
  CurrentDocument->SetInfo("ModDate", PdfDateNow());
  Bytes out = WriteToString(*CurrentDocument);
  // Empty output is treated as a failure and reported as kNoOutput.
  if (out.empty()) ErrorCode = errors::kNoOutput;
  return out;
}

int32_t TKestrel0712::CompressPage() {
  // Always returns 1; any result of compressing the selected page is not passed on.
  TPDFPageTree::Of(*CurrentDocument).CompressSelectedPage();
  return 1;
}

int32_t TKestrel0712::CompressContent() {
  TPDFPageTree::Of(*CurrentDocument).CompressEveryPage();
  return 1;
}

int32_t TKestrel0712::CompressImages(int32_t Compress) {
  // Only 0 and 1 are accepted. The flag is just stored on the document here.
  if (Compress != 0 && Compress != 1) return 0;
  CurrentDocument->CompressImages = Compress == 1;
  return 1;
}

int32_t TKestrel0712::CompressFonts(int32_t Compress) {
  if (Compress != 0 && Compress != 1) return 0;
  CurrentDocument->CompressFonts = Compress == 1;
  return 1;
}

int32_t TKestrel0712::Linearized() {
  ErrorCode = errors::kNone;
  return CurrentDocument->Linearized ? 1 : 0;
}

int32_t TKestrel0712::SetTempFile(Bytes FileName) {
  return CurrentDocument->SetSwapFile(FileName) ? 1 : 0;
}

}  // namespace kestrel
