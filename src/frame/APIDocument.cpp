// The API object's document information, catalog and page-selection
// methods. All act on the selected document.
#include <string_view>
#include <unordered_set>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

// Keys the custom-information methods leave to their own methods.
constexpr std::string_view kStandardInfoKeys = "/Author/Title/Subject/Keywords/Creator/Producer/";
// The keys GetCustomKeys(1) leaves out.
constexpr std::string_view kListedInfoKeys =
    "/Author/Title/Subject/Keywords/Creator/Producer/CreationDate/ModDate";
// Catalog keys the catalog-information methods leave alone. The text is
// matched as it stands, spelling included.
constexpr std::string_view kReservedCatalogKeys =
    "/Type/Version/Pages/PageLabels/Names/Dests/ViewerPreferences/PageLayout/PageMode/Outlines/"
    "Threads/OpenAction/AA/URI/AcroForm/Metadata/StructTreeRoot/MarkInfo/Lang/SpiderInfo/"
    "OuputIntents/PieceInfo/OCProperties/Perms/Legal";

// True when "/" + key occurs in `reserved`: a key that is the start of a
// reserved key ("Tit") counts as reserved too.
bool IsReserved(std::string_view key, std::string_view reserved) {
  // The probe gets a leading slash but no trailing one, so any prefix of a reserved name matches.
  // For example, "Auth" is reserved against the standard keys, while "Title2" is not. An empty key
  // becomes "/", which occurs in every reserved list here, so it always counts as reserved.
  std::string probe = "/";
  probe.append(key);
  return reserved.find(probe) != std::string_view::npos;
}

// Indexed by Key - 1: keys 1 to 8 give Author through ModDate. SetInformation only accepts up to
// 6, so the two dates can be read here but not set through it.
constexpr const char* kInfoKeys[] = {"Author",  "Title",    "Subject",      "Keywords",
                                     "Creator", "Producer", "CreationDate", "ModDate"};

// A mode's position here is its integer code in SetPageMode and GetPageMode: 0 is UseNone and 3 is
// FullScreen.
constexpr const char* kPageModes[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
// A layout's position here is its integer code in SetPageLayout and GetPageLayout.
constexpr const char* kPageLayouts[] = {"SinglePage", "OneColumn", "TwoColumnLeft",
                                        "TwoColumnRight"};
// Viewer preference options 1 to 6 pick these keys in this order.
constexpr const char* kViewerFlags[] = {"HideToolbar", "HideMenubar",  "HideWindowUI",
                                        "FitWindow",   "CenterWindow", "DisplayDocTitle"};
// Option 7's value 0 to 2 selects one of these names.
constexpr const char* kNonFullScreenModes[] = {"UseNone", "UseOutlines", "UseThumbs"};

// The value under `key`, references followed; nullptr when absent.
TPDFObject* ValueOf(TPDFDictionary* dict, std::string_view key) {
  // A null dictionary gives nullptr, so callers can chain lookups without a separate check.
  return dict ? dict->GetValue(key, true) : nullptr;
}

Bytes NameOf(TPDFObject* value) {
  // Gives empty bytes both for a missing value and for a value that is not a name. Callers that
  // compare the result to a literal therefore reject both cases alike.
  if (const TPDFName* name = value ? value->AsName() : nullptr) return name->Value();
  return {};
}

// Index of the name under `key` in `names`; -1 when absent or another name.
template <std::size_t N>
int NameIndex(TPDFDictionary* dict, std::string_view key, const char* const (&names)[N]) {
  TPDFObject* value = ValueOf(dict, key);
  // A value that exists but is not a name is treated the same as a missing one.
  if (!value || !value->AsName()) return -1;
  const Bytes name = NameOf(value);
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

void ReplaceEntry(TPDFDictionary* dict, std::string_view key, TPDFObject* value) {
  dict->SetValueByName(key, value);
}

// Puts the name `names[choice]` under `key` in the catalog; a choice out of
// range is taken as the first name.
template <std::size_t N>
void SetCatalogName(TPDFDocument* doc, std::string_view key, const char* const (&names)[N],
                    int32_t choice) {
  // An out-of-range choice falls back to index 0. For example, SetPageMode(7) writes UseNone and
  // SetPageLayout(-1) writes SinglePage.
  if (choice < 0 || static_cast<std::size_t>(choice) >= N) choice = 0;
  ReplaceEntry(doc->Catalog(), key, doc->Pool().NewName(names[choice]));
}

// The catalog's "ViewerPreferences" dictionary, made (direct) when missing
// or not a dictionary.
TPDFDictionary* ViewerPreferences(TPDFDocument* doc) {
  // An existing entry that is not a dictionary is overwritten by the new empty one, so its old
  // value is lost.
  TPDFDictionary* catalog = doc->Catalog();
  if (TPDFObject* value = ValueOf(catalog, "ViewerPreferences"))
    if (TPDFDictionary* prefs = value->AsDictionary()) return prefs;
  TPDFDictionary* prefs = doc->Pool().NewDictionary();
  ReplaceEntry(catalog, "ViewerPreferences", prefs);
  return prefs;
}

// "Key1","Key2",... for the keys of `dict` that are not reserved.
Bytes QuotedKeys(TPDFDictionary* dict, std::string_view reserved) {
  // Builds text such as "Foo","Bar", with the trailing comma removed. An absent dictionary, or one
  // holding only reserved keys, gives empty bytes.
  Bytes out;
  if (!dict) return out;
  for (const TPDFDictionary::Entry& e : dict->Entries()) {
    const Bytes& key = e.Key->Value();
    // Because of the prefix rule, a custom key that is the start of a reserved name is also left
    // out.
    if (IsReserved(key, reserved)) continue;
    out += '"';
    out += key;
    out += "\",";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace

int32_t TKestrel0712::SetInformation(int32_t Key, const Bytes& NewValue) {
  ErrorCode = errors::kNone;
  TPDFDocument* doc = CurrentDocument;
  // Encryption is checked before the key range, so an encrypted document reports kInfoEncrypted
  // even when Key is also out of range.
  if (doc->Encrypted()) {
    ErrorCode = errors::kInfoEncrypted;
    return 0;
  }
  if (Key < 0 || Key > 6) {
    ErrorCode = errors::kInfoKeyRange;
    return 0;
  }
  if (Key == 0) {
    // The version changes only when NewValue is exactly one of these strings. Any other text
    // leaves it alone, and the read-back check below then returns 0.
    for (const char* version : {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5"})
      if (NewValue == version) doc->SetVersion(NewValue);
  } else {
    doc->SetInfo(kInfoKeys[Key - 1], NewValue);
  }
  // Success is judged by reading the value back. A value that was stored but reads back
  // differently counts as failure.
  return GetInformation(Key) == NewValue ? 1 : 0;
}

Bytes TKestrel0712::GetInformation(int32_t Key) {
  ErrorCode = errors::kNone;
  // Key 0 is the version and keys 1 to 8 come from the info dictionary. Any other key gives empty
  // bytes.
  if (Key == 0) return CurrentDocument->Version;
  if (Key < 1 || Key > 8) return {};
  return CurrentDocument->GetInfo(kInfoKeys[Key - 1]);
}

int32_t TKestrel0712::SetCustomInformation(const Bytes& Key, const Bytes& NewValue) {
  // CreationDate and ModDate are not in kStandardInfoKeys, so they can be written through this
  // custom path.
  if (IsReserved(Key, kStandardInfoKeys)) return 0;
  CurrentDocument->SetInfo(Key, NewValue);
  return 1;
}

Bytes TKestrel0712::GetCustomInformation(const Bytes& Key) {
  if (IsReserved(Key, kStandardInfoKeys)) return {};
  return CurrentDocument->GetInfo(Key);
}

int32_t TKestrel0712::SetCatalogInformation(const Bytes& Key, const Bytes& NewValue) {
  // Reserved catalog keys, and any prefix of one, are refused with 0 before anything is written.
  if (IsReserved(Key, kReservedCatalogKeys)) return 0;
  CurrentDocument->SetCatalogEntry(Key, NewValue, 0);
  return 1;
}

Bytes TKestrel0712::GetCatalogInformation(const Bytes& Key) {
  if (IsReserved(Key, kReservedCatalogKeys)) return {};
  return CurrentDocument->GetCatalogText(Key);
}

Bytes TKestrel0712::GetCustomKeys(int32_t Location) {
  TPDFDocument* doc = CurrentDocument;
  // Location 1 filters with kListedInfoKeys, which unlike kStandardInfoKeys also hides the two
  // date keys. Location 2 lists catalog keys, and any other location gives empty bytes.
  if (Location == 1) return QuotedKeys(doc->InfoDictionary(), kListedInfoKeys);
  if (Location == 2) return QuotedKeys(doc->Catalog(), kReservedCatalogKeys);
  return {};
}

int32_t TKestrel0712::SetPageMode(int32_t NewPageMode) {
  SetCatalogName(CurrentDocument, "PageMode", kPageModes, NewPageMode);
  return 1;
}

int32_t TKestrel0712::GetPageMode() {
  const int index = NameIndex(CurrentDocument->Catalog(), "PageMode", kPageModes);
  // A missing or unknown mode reads as 0, so it cannot be told apart from UseNone.
  return index < 0 ? 0 : index;
}

int32_t TKestrel0712::SetPageLayout(int32_t NewPageLayout) {
  SetCatalogName(CurrentDocument, "PageLayout", kPageLayouts, NewPageLayout);
  return 1;
}

int32_t TKestrel0712::GetPageLayout() {
  const int index = NameIndex(CurrentDocument->Catalog(), "PageLayout", kPageLayouts);
  return index < 0 ? 0 : index;
}

int32_t TKestrel0712::SetJavaScriptMode(int32_t JavaScriptMode) {
  // Any value outside 0 to 2 is stored as 0.
  CurrentDocument->JavaScriptMode = (JavaScriptMode < 0 || JavaScriptMode > 2) ? 0 : JavaScriptMode;
  return 1;
}

int32_t TKestrel0712::SetViewerPreferences(int32_t Option, int32_t NewValue) {
  TPDFDocument* doc = CurrentDocument;
  TPDFStructure& pool = doc->Pool();
  // NewValue is validated before ViewerPreferences is called, so a rejected call never creates the
  // dictionary.
  if (Option >= 1 && Option <= 6) {
    if (NewValue != 0 && NewValue != 1) return 0;
    ReplaceEntry(ViewerPreferences(doc), kViewerFlags[Option - 1], pool.NewBoolean(NewValue == 1));
    return 1;
  }
  if (Option == 7) {
    if (NewValue < 0 || NewValue > 2) return 0;
    ReplaceEntry(ViewerPreferences(doc), "NonFullScreenPageMode",
                 pool.NewName(kNonFullScreenModes[NewValue]));
    return 1;
  }
  return 0;
}

int32_t TKestrel0712::GetViewerPreferences(int32_t Option) {
  // Unlike the setter, this never creates ViewerPreferences. Anything missing or of the wrong kind
  // reads as 0.
  if (Option < 1 || Option > 7) return 0;
  TPDFObject* value = ValueOf(CurrentDocument->Catalog(), "ViewerPreferences");
  TPDFDictionary* prefs = value ? value->AsDictionary() : nullptr;
  if (!prefs) return 0;
  if (Option <= 6) {
    TPDFObject* flag = ValueOf(prefs, kViewerFlags[Option - 1]);
    const TPDFBoolean* b = flag ? flag->AsBoolean() : nullptr;
    return b && b->Value ? 1 : 0;
  }
  const int index = NameIndex(prefs, "NonFullScreenPageMode", kNonFullScreenModes);
  // Folds the name index into 0 to 2, with a missing or unknown name giving 0, the same as
  // UseNone.
  return index == 2 ? 2 : index == 1 ? 1 : 0;
}

int32_t TKestrel0712::SetOpenActionDestination(int32_t OpenPage, int32_t Zoom) {
  // Zoom -1 fits the whole page, and -2 fits the width at the page's height. Values 0 to 1600 are
  // a percentage, so 150 becomes the factor 1.5.
  if (Zoom < -2 || Zoom > 1600) return 0;
  TPDFDocument* doc = CurrentDocument;
  TPDFPageTree* tree = doc->PageTree();
  TPDFDictionary* page = tree->FindPage(OpenPage);
  // The page must be an indirect object, because the destination refers to it by object number and
  // generation.
  if (!page || !page->IsIndirect) return 0;
  // As a side effect, OpenPage becomes the selected page, so PageHeight below reports that page's
  // height.
  if (tree->SelectPage(OpenPage) != 1) return 0;
  TPDFStructure& pool = doc->Pool();
  const double height = tree->PageHeight();
  TPDFArray* destination = pool.NewEmptyArray();
  destination->Add(pool.NewReference(page->IndirectNumber, page->IndirectGeneration));
  if (Zoom == -1) {
    destination->Add(pool.NewName("Fit"));
  } else if (Zoom == -2) {
    destination->Add(pool.NewName("FitH"));
    destination->Add(pool.NewNumber(height));
  } else {
    destination->Add(pool.SharedName("XYZ"));
    destination->Add(pool.NewNumber(0));
    destination->Add(pool.NewNumber(height));
    destination->Add(pool.NewNumber(Zoom / 100.0));
  }
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.NewName("Action"));
  action->SetValueByName("S", pool.NewName("GoTo"));
  action->SetValueByName("D", destination);
  // Any earlier OpenAction is replaced.
  ReplaceEntry(doc->Catalog(), "OpenAction", action);
  return 1;
}

int32_t TKestrel0712::GetOpenActionDestination() {
  TPDFDocument* doc = CurrentDocument;
  TPDFObject* value = ValueOf(doc->Catalog(), "OpenAction");
  TPDFDictionary* action = value ? value->AsDictionary() : nullptr;
  if (!action) return 0;
  TPDFObject* type = ValueOf(action, "Type");
  // Type is optional, but when it is present it must be the name Action.
  if (type && NameOf(type) != "Action") return 0;
  if (NameOf(ValueOf(action, "S")) != "GoTo") return 0;
  TPDFObject* destination = ValueOf(action, "D");
  if (!destination || !destination->AsArray()) return 0;
  // The destination is marked as having a handle before ObjectHandles is asked for its id; that id
  // is the result. Every failed check before this returns 0.
  destination->HasHandle = true;
  return doc->ObjectHandles.IdOf(destination);
}

int32_t TKestrel0712::SetOpenActionMenu(const Bytes& MenuItem) {
  TPDFDocument* doc = CurrentDocument;
  TPDFStructure& pool = doc->Pool();
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.NewName("Action"));
  action->SetValueByName("S", pool.NewName("Named"));
  // MenuItem is not checked, and any earlier OpenAction is replaced.
  action->SetValueByName("N", pool.NewName(MenuItem));
  ReplaceEntry(doc->Catalog(), "OpenAction", action);
  return 1;
}

Bytes TKestrel0712::GetDocumentResourceList() {
  TPDFPageTree* tree = CurrentDocument->PageTree();
  Bytes out;
  std::unordered_set<Bytes> seen;
  // Collects the keys of each page's own or inherited Resources dictionary. Each key is listed
  // once, in first-seen order across pages, and followed by CRLF, for example
  // "Font\r\nXObject\r\n". Pages without a resource dictionary add nothing.
  tree->ForEachPage([&](TPDFDictionary* page, int32_t) {
    TPDFObject* value = tree->InheritedValue(page, "Resources");
    TPDFDictionary* resources = value ? value->AsDictionary() : nullptr;
    if (!resources) return;
    for (const TPDFDictionary::Entry& e : resources->Entries()) {
      if (!seen.insert(e.Key->Value()).second) continue;
      out += e.Key->Value();
      out += "\r\n";
    }
  });
  return out;
}

int32_t TKestrel0712::PageCount() {
  return CurrentDocument->PageTree()->PageCount();
}

int32_t TKestrel0712::SelectPage(int32_t PageNumber) {
  // The page chosen here is the one PageWidth and PageHeight report on.
  return CurrentDocument->PageTree()->SelectPage(PageNumber);
}

int32_t TKestrel0712::SelectedPage() {
  return CurrentDocument->PageTree()->SelectedPage();
}

double TKestrel0712::PageWidth() {
  return CurrentDocument->PageTree()->PageWidth();
}

double TKestrel0712::PageHeight() {
  return CurrentDocument->PageTree()->PageHeight();
}

}  // namespace kestrel
