/*
 * Keeps the instance's documents and which one is selected, along with its settings: temp path,
 * JPEG quality and GDI+ options. Construction makes the first document through AddNewDocument,
 * which builds one with MakeNewDocument, appends it and selects it. Documents are looked up by Id
 * through FindDocument. SelectDocument moves CurrentDocument and resets the first font and image
 * selection of that document's lists, when they exist. CodeFor turns a failed status into the
 * numeric code of a family of methods.
 */
#include "frame/API.h"

#include <algorithm>

#include "direct/DirectFile.h"
#include "document/Document.h"
#include "fonts/FontList.h"
#include "images/Image.h"
#include "pages/PageTree.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace kestrel {

namespace {

constexpr char kLibraryVersion[] = "7.12";

Bytes WithSeparator(Bytes path) {
  if (path.empty() || path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  return path;
}

}  // namespace

TKestrel0712::TKestrel0712()
    : TempPath(platform::SystemTempPath()), DirectFiles(std::make_unique<TDirectFiles>()) {
  AddNewDocument();
}

TKestrel0712::~TKestrel0712() = default;

TPDFDocument* TKestrel0712::FindDocument(int32_t id) const {
  // Id 0 never names a document, so 0 can mean "none" in the return values here.
  if (id == 0) return nullptr;
  for (const auto& doc : DocumentList)
    if (doc->Id == id) return doc.get();
  return nullptr;
}

std::unique_ptr<TPDFDocument> TKestrel0712::MakeNewDocument() {
  auto doc = std::make_unique<TPDFDocument>();
  // A document whose Id is 0 could not be told apart from the failure value 0 that AddNewDocument
  // returns, so it is dropped.
  if (doc->Id == 0 || !doc->InitNewDocument()) return nullptr;
  doc->SetInfo("Producer", kDefaultProducer);
  doc->SetInfo("Creator", kDefaultProducer);
  // One timestamp is read so that the creation and modification dates are equal.
  const Bytes now = doc->NowAsPdfDate();
  doc->SetInfo("CreationDate", now);
  doc->SetInfo("ModDate", now);
  return doc;
}

int32_t TKestrel0712::AddNewDocument() {
  auto doc = MakeNewDocument();
  if (!doc) return 0;
  const int32_t id = doc->Id;
  DocumentList.push_back(std::move(doc));
  SelectDocument(id);
  // The page tree, made now, selects page 1 (leaving it as it is until
  // something is drawn on it).
  TPDFPageTree::Of(*CurrentDocument);
  return id;
}

int32_t TKestrel0712::DocumentCount() { return static_cast<int32_t>(DocumentList.size()); }

int32_t TKestrel0712::GetDocumentID(int32_t Location) {
  // Location is 1-based: Location 1 is DocumentList[0], and 0 or a value past the count gives 0.
  if (Location < 1 || Location > DocumentCount()) return 0;
  return DocumentList[static_cast<std::size_t>(Location - 1)]->Id;
}

int32_t TKestrel0712::SelectedDocument() { return CurrentDocument ? CurrentDocument->Id : 0; }

int32_t TKestrel0712::SelectDocument(int32_t DocumentID) {
  TPDFDocument* doc = FindDocument(DocumentID);
  if (!doc) return 0;
  CurrentDocument = doc;
  // The selected font of a document is its first one again.
  if (TPDFFontList* fonts = doc->FindState<TPDFFontList>()) fonts->SelectFirst();
  // Selections inside a document are not remembered across documents: its
  // first image becomes the selected one.
  if (TPDFImageList* images = doc->FindState<TPDFImageList>()) images->SelectFirst();
  return 1;
}

int32_t TKestrel0712::RemoveDocument(int32_t DocumentID) {
  TPDFDocument* doc = FindDocument(DocumentID);
  // The only remaining document is never removed, so there is always a document to select.
  if (!doc || DocumentList.size() < 2) return 0;
  auto it = std::find_if(DocumentList.begin(), DocumentList.end(),
                         [&](const auto& d) { return d.get() == doc; });
  // The selection moves before the erase so CurrentDocument never points at a freed document. The
  // previous document is chosen, or the next one when the removed one is first. For example,
  // removing index 0 of three selects index 1, which becomes index 0 after the erase.
  if (doc == CurrentDocument) {
    const std::size_t index = static_cast<std::size_t>(it - DocumentList.begin());
    SelectDocument(DocumentList[index == 0 ? 1 : index - 1]->Id);
  }
  DocumentList.erase(it);
  return 1;
}

int32_t TKestrel0712::NewDocument() {
  ErrorCode = errors::kNone;
  return AddNewDocument();
}

int32_t TKestrel0712::LastErrorCode() { return ErrorCode; }

// Each inner switch returns on every path. The same reason maps differently per family:
// Unsupported gives 101 under Encrypt but 409 under InputFile.
int32_t errors::CodeFor(const TStatus& status, Family family) {
  switch (family) {
    case Family::Encrypt:
      switch (status.error()) {
        case TError::BadState: return kAlreadyEncrypted;
        case TError::Unsupported: return kEncryptStrength;
        case TError::InvalidArgument: return kEncryptPermissions;
        default: return kNone;
      }
    case Family::InputFile:
      switch (status.error()) {
        case TError::FileOpen:
        case TError::FileRead: return kInputFile;
        case TError::WrongPassword: return kPassword;
        case TError::NotPDF:
        case TError::Damaged:
        case TError::Unsupported:
        case TError::LimitReached: return kNotPdf;
        case TError::FileWrite: return kOutputWrite;
        default: return kNone;
      }
  }
  return kNone;
}

Bytes TKestrel0712::LibraryVersion() {
  ErrorCode = errors::kNone;
  return kLibraryVersion;
}

// On failure (0) the previous path is restored, so a bad directory never stays in effect.
int32_t TKestrel0712::SetTempPath(Bytes Path) {
  Bytes previous = TempPath;
  TempPath = WithSeparator(Path);
  const int32_t result = platform::DirectoryExists(TempPath) ? TestTempPath() : 0;
  if (result == 0) TempPath = std::move(previous);
  return result;
}

Bytes TKestrel0712::GetTempPath() { return TempPath; }

// Proves the directory is writable by writing and then deleting a one-byte "test.dat". A leftover
// probe that cannot be deleted fails the test.
int32_t TKestrel0712::TestTempPath() {
  if (!platform::DirectoryExists(TempPath)) return 0;
  const Bytes probe = TempPath + "test.dat";
  if (platform::FileExists(probe) && !platform::RemoveFile(probe)) return 0;
  if (!platform::WriteWholeFile(probe, Bytes(1, static_cast<char>(123)))) return 0;
  if (!platform::FileExists(probe)) return 0;
  return platform::RemoveFile(probe) ? 1 : 0;
}

// Writes the FE FF byte order mark, then each UTF-16 unit high byte first. For example, u"A"
// (0x0041) becomes FE FF 00 41.
Bytes TKestrel0712::ToPDFUnicode(std::u16string Source) {
  Bytes out;
  out.reserve(2 + Source.size() * 2);
  out += '\xFE';
  out += '\xFF';
  for (char16_t unit : Source) {
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
  }
  return out;
}

int32_t TKestrel0712::SetJPEGQuality(int32_t Quality) {
  // Out-of-range values are clamped, not rejected: 0 becomes 1 and 150 becomes 100.
  JPEGQuality = std::clamp(Quality, 1, 100);
  return 1;
}

int32_t TKestrel0712::SetGDIPlusFileName(Bytes DLLFileName) {
  if (!platform::FileExists(DLLFileName)) return 0;
  GDIPlusFileName = DLLFileName;
  return 1;
}

int32_t TKestrel0712::SetGDIPlusOptions(int32_t OptionID, int32_t NewValue) {
  // Only 0 or 1 are accepted. OptionID 0 sets GDIPlusUse and 1 sets GDIPlusAntiAlias; anything
  // else returns 0 with no change.
  if (NewValue != 0 && NewValue != 1) return 0;
  switch (OptionID) {
    case 0: GDIPlusUse = static_cast<uint8_t>(NewValue); return 1;
    case 1: GDIPlusAntiAlias = static_cast<uint8_t>(NewValue); return 1;
    default: return 0;
  }
}

}  // namespace kestrel
