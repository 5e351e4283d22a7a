// The API object's document information, catalog and page-selection
// methods. All act on the selected document.
#include "document/Catalog.h"
#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

constexpr const char* kInfoKeys[] = {"Author",  "Title",    "Subject",      "Keywords",
                                     "Creator", "Producer", "CreationDate", "ModDate"};

}  // namespace

int32_t TKestrel0712::SetInformation(int32_t Key, Bytes NewValue) {
  ErrorCode = errors::kNone;
  TPDFDocument* doc = CurrentDocument;
  if (doc->Encrypted()) {
    ErrorCode = errors::kInfoEncrypted;
    return 0;
  }
  if (Key < 0 || Key > 6) {
    ErrorCode = errors::kInfoKeyRange;
    return 0;
  }
  if (Key == 0) {
    for (const char* version : {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5"})
      if (NewValue == version) doc->SetVersion(NewValue);
  } else {
    doc->SetInfo(kInfoKeys[Key - 1], NewValue);
  }
  return GetInformation(Key) == NewValue ? 1 : 0;
}

Bytes TKestrel0712::GetInformation(int32_t Key) {
  ErrorCode = errors::kNone;
  if (Key == 0) return CurrentDocument->Version;
  if (Key < 1 || Key > 8) return {};
  return CurrentDocument->GetInfo(kInfoKeys[Key - 1]);
}

int32_t TKestrel0712::SetCustomInformation(Bytes Key, Bytes NewValue) {
  if (IsStandardInfoKey(Key)) return 0;
  CurrentDocument->SetInfo(Key, NewValue);
  return 1;
}

Bytes TKestrel0712::GetCustomInformation(Bytes Key) {
  if (IsStandardInfoKey(Key)) return {};
  return CurrentDocument->GetInfo(Key);
}

int32_t TKestrel0712::SetCatalogInformation(Bytes Key, Bytes NewValue) {
  if (IsReservedCatalogKey(Key)) return 0;
  CurrentDocument->SetCatalogEntry(Key, NewValue, 0);
  return 1;
}

Bytes TKestrel0712::GetCatalogInformation(Bytes Key) {
  if (IsReservedCatalogKey(Key)) return {};
  return CurrentDocument->GetCatalogText(Key);
}

Bytes TKestrel0712::GetCustomKeys(int32_t Location) {
  return CustomKeys(*CurrentDocument, Location);
}

int32_t TKestrel0712::SetPageMode(int32_t NewPageMode) {
  kestrel::SetPageMode(*CurrentDocument, NewPageMode);
  return 1;
}

int32_t TKestrel0712::GetPageMode() { return kestrel::GetPageMode(*CurrentDocument); }

int32_t TKestrel0712::SetPageLayout(int32_t NewPageLayout) {
  kestrel::SetPageLayout(*CurrentDocument, NewPageLayout);
  return 1;
}

int32_t TKestrel0712::GetPageLayout() { return kestrel::GetPageLayout(*CurrentDocument); }

int32_t TKestrel0712::SetJavaScriptMode(int32_t JavaScriptMode) {
  CurrentDocument->JavaScriptMode = (JavaScriptMode < 0 || JavaScriptMode > 2) ? 0 : JavaScriptMode;
  return 1;
}

int32_t TKestrel0712::SetViewerPreferences(int32_t Option, int32_t NewValue) {
  return SetViewerPreference(*CurrentDocument, Option, NewValue) ? 1 : 0;
}

int32_t TKestrel0712::GetViewerPreferences(int32_t Option) {
  return GetViewerPreference(*CurrentDocument, Option);
}

int32_t TKestrel0712::SetOpenActionDestination(int32_t OpenPage, int32_t Zoom) {
  if (Zoom < -2 || Zoom > 1600) return 0;
  TPDFPageTree& tree = TPDFPageTree::Of(*CurrentDocument);
  TPDFDictionary* page = tree.FindPage(OpenPage);
  if (!page || !page->IsIndirect) return 0;
  if (tree.SelectPage(OpenPage) != 1) return 0;
  SetOpenActionGoTo(*CurrentDocument, *page, tree.PageHeight(), Zoom);
  return 1;
}

int32_t TKestrel0712::GetOpenActionDestination() {
  TPDFArray* destination = OpenActionDestination(*CurrentDocument);
  if (!destination) return 0;
  destination->HasHandle = true;
  return CurrentDocument->ObjectHandles.IdOf(destination);
}

int32_t TKestrel0712::SetOpenActionMenu(Bytes MenuItem) {
  SetOpenActionNamed(*CurrentDocument, MenuItem);
  return 1;
}

Bytes TKestrel0712::GetDocumentResourceList() {
  return TPDFPageTree::Of(*CurrentDocument).ResourceNameList();
}

}  // namespace kestrel
