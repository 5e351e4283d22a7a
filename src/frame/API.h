// The API object: one per library instance. Every exported function except
// the frame's own calls the method of the same name here, with the same
// arguments after the instance identifier.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/Handles.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;
class TPDFFont;
class TPDFImage;

// Error codes left in ErrorCode by the methods that report them.
namespace errors {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kEncryptStrength = 101;
inline constexpr int32_t kEncryptPermissions = 102;
inline constexpr int32_t kAlreadyEncrypted = 103;
inline constexpr int32_t kInfoEncrypted = 201;
inline constexpr int32_t kInfoKeyRange = 202;
inline constexpr int32_t kBarcodeCombination = 301;
inline constexpr int32_t kEanCharacter = 302;
inline constexpr int32_t kEanCheckDigit = 303;
inline constexpr int32_t kInputFile = 401;
inline constexpr int32_t kOutputDelete = 402;
inline constexpr int32_t kOutputWrite = 403;
inline constexpr int32_t kPassword = 404;
inline constexpr int32_t kNotEncrypted = 405;
inline constexpr int32_t kInputEncrypted = 406;
inline constexpr int32_t kFileStrength = 407;
inline constexpr int32_t kFilePermissions = 408;
inline constexpr int32_t kNotPdf = 409;
inline constexpr int32_t kMergeEncrypted = 410;
inline constexpr int32_t kDirectAccessId = 501;
inline constexpr int32_t kNoOutput = 999;
}  // namespace errors

class TKestrel0712 {
 public:
  TKestrel0712();
  ~TKestrel0712();
  TKestrel0712(const TKestrel0712&) = delete;
  TKestrel0712& operator=(const TKestrel0712&) = delete;

  // True when construction made the first document (an instance without one
  // is not handed out).
  bool Ready() const { return CurrentDocument != nullptr; }

  // ---- documents, selections and instance settings
  int32_t DocumentCount();
  int32_t GetDocumentID(int32_t Location);
  int32_t SelectedDocument();
  int32_t SelectDocument(int32_t DocumentID);
  int32_t RemoveDocument(int32_t DocumentID);
  int32_t NewDocument();
  int32_t LastErrorCode();
  Bytes LibraryVersion();
  int32_t SetTempPath(const Bytes& Path);
  Bytes GetTempPath();
  int32_t TestTempPath();
  Bytes ToPDFUnicode(const std::u16string& Source);
  int32_t SetJPEGQuality(int32_t Quality);
  int32_t SetGDIPlusFileName(const Bytes& DLLFileName);
  int32_t SetGDIPlusOptions(int32_t OptionID, int32_t NewValue);

  // ---- document information and catalog (APIDocument.cpp)
  int32_t SetInformation(int32_t Key, const Bytes& NewValue);
  Bytes GetInformation(int32_t Key);
  int32_t SetCustomInformation(const Bytes& Key, const Bytes& NewValue);
  Bytes GetCustomInformation(const Bytes& Key);
  int32_t SetCatalogInformation(const Bytes& Key, const Bytes& NewValue);
  Bytes GetCatalogInformation(const Bytes& Key);
  Bytes GetCustomKeys(int32_t Location);
  int32_t SetPageMode(int32_t NewPageMode);
  int32_t GetPageMode();
  int32_t SetPageLayout(int32_t NewPageLayout);
  int32_t GetPageLayout();
  int32_t SetJavaScriptMode(int32_t JavaScriptMode);
  int32_t SetViewerPreferences(int32_t Option, int32_t NewValue);
  int32_t GetViewerPreferences(int32_t Option);
  int32_t SetOpenActionDestination(int32_t OpenPage, int32_t Zoom);
  int32_t GetOpenActionDestination();
  int32_t SetOpenActionMenu(const Bytes& MenuItem);
  Bytes GetDocumentResourceList();

  // ---- loading and saving (APIFiles.cpp)
  int32_t LoadFromFile(const Bytes& FileName);
  int32_t LoadFromString(Bytes Source);
  int32_t CheckObjects();
  Bytes GetDocumentIdentifier(int32_t Part, int32_t Options);
  int32_t SaveToFile(const Bytes& FileName);
  Bytes SaveToString();
  int32_t CompressContent();
  int32_t CompressPage();
  int32_t CompressImages(int32_t Compress);
  int32_t CompressFonts(int32_t Compress);
  int32_t Linearized();
  int32_t SetTempFile(const Bytes& FileName);

  // ---- pages (APIDocument.cpp)
  int32_t PageCount();
  int32_t SelectPage(int32_t PageNumber);
  int32_t SelectedPage();
  int32_t NewPage();
  int32_t NewPages(int32_t PageCount);
  int32_t InsertPages(int32_t StartPage, int32_t PageCount);
  double PageWidth();
  double PageHeight();

  // ---- state (read by the frame's tests and by later families)
  std::vector<std::unique_ptr<TPDFDocument>> DocumentList;
  TPDFDocument* CurrentDocument = nullptr;
  TPDFImage* CurrentImage = nullptr;
  TPDFFont* CurrentFont = nullptr;
  int32_t ErrorCode = 0;
  Bytes TempPath;
  Bytes GDIPlusFileName = "gdiplus.dll";
  uint8_t GDIPlusAntiAlias = 1;
  uint8_t GDIPlusUse = 1;
  int32_t JPEGQuality = 75;
  uint8_t KerningMode = 0;
  int32_t PNGTransparentColor = 0xFFFFFF;
  uint8_t PNGTransparency = 0;

  // Identifiers of PDF objects handed to the host (destinations and the
  // like), per document; see TPDFDocument::ObjectHandles.

 private:
  TPDFDocument* FindDocument(int32_t id) const;
  // Loads `source` into a new document that becomes the selected one; 0
  // (and no document) when it cannot be read.
  int32_t LoadDocument(Bytes source);
  // Compresses the content streams of the selected page.
  void CompressSelectedPage();
  // Makes a new document, fills it as a new document and appends it; the
  // new document's identifier, or 0 (nothing is appended then).
  int32_t AddNewDocument();
};

}  // namespace kestrel
