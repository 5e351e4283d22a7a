/*
 * Maps small integer choices to fixed name tables for the catalog's viewer settings, builds GoTo
 * and Named open actions, and filters custom keys against slash-separated reserved-key lists.
 * Setters write through SetCatalogName, or through ViewerPreferences, which makes that dictionary
 * on demand. Getters read through NameIndex and give 0 for anything absent or unknown.
 * Reserved-key checks are substring searches, so they also match the beginnings of keys.
 */
#include "document/Catalog.h"

#include "document/Document.h"

namespace kestrel {

namespace {

// Keys the custom-information methods leave to their own methods.
constexpr std::string_view kStandardInfoKeys = "/Author/Title/Subject/Keywords/Creator/Producer/";
// The keys CustomKeys(1) leaves out.
constexpr std::string_view kListedInfoKeys =
    "/Author/Title/Subject/Keywords/Creator/Producer/CreationDate/ModDate";
// Catalog keys the catalog-information and custom-data methods leave
// alone, "OutputIntents" among them so that custom data cannot replace a
// document's output intents.
constexpr std::string_view kReservedCatalogKeys =
    "/Type/Version/Pages/PageLabels/Names/Dests/ViewerPreferences/PageLayout/PageMode/Outlines/"
    "Threads/OpenAction/AA/URI/AcroForm/Metadata/StructTreeRoot/MarkInfo/Lang/SpiderInfo/"
    "OutputIntents/PieceInfo/OCProperties/Perms/Legal";

// True when "/" + key occurs in `reserved`: a key that is the start of a
// reserved key ("Tit") counts as reserved too.
bool IsReserved(std::string_view key, std::string_view reserved) {
  // The probe "/Tit" matches inside "/Title/". An empty key probes "/" alone and so counts as
  // reserved in every list here.
  std::string probe = "/";
  probe.append(key);
  return reserved.find(probe) != std::string_view::npos;
}

// Array order defines the integers of the public API, and index 0 is the fallback for both setters
// and getters.
constexpr const char* kPageModes[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
constexpr const char* kPageLayouts[] = {"SinglePage", "OneColumn", "TwoColumnLeft",
                                        "TwoColumnRight"};
constexpr const char* kViewerFlags[] = {"HideToolbar", "HideMenubar",  "HideWindowUI",
                                        "FitWindow",   "CenterWindow", "DisplayDocTitle"};
// The values 0 to 2 of option 7, in this order.
constexpr const char* kNonFullScreenModes[] = {"UseNone", "UseOutlines", "UseThumbs"};

// The value under `key`, references followed; nullptr when absent.
TPDFObject* ValueOf(TPDFDictionary* dict, std::string_view key) {
  return dict ? dict->GetValue(key, true) : nullptr;
}

Bytes NameOf(TPDFObject* value) {
  if (const TPDFName* name = value ? value->AsName() : nullptr) return name->Value();
  return {};
}

// Index of the name under `key` in `names`; -1 when absent or another name.
template <std::size_t N>
int NameIndex(TPDFDictionary* dict, std::string_view key, const char* const (&names)[N]) {
  TPDFObject* value = ValueOf(dict, key);
  // A value that is not a name, such as a string, gives -1 just as an absent key does.
  if (!value || !value->AsName()) return -1;
  const Bytes name = NameOf(value);
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

// Puts the name `names[choice]` under `key` in the catalog; a choice out of
// range is taken as the first name.
template <std::size_t N>
void SetCatalogName(TPDFDocument& doc, std::string_view key, const char* const (&names)[N],
                    int32_t choice) {
  // Clamping keeps names[choice] in bounds: SetPageMode(doc, 7) writes /UseNone.
  if (choice < 0 || static_cast<std::size_t>(choice) >= N) choice = 0;
  doc.Catalog()->SetValueByName(key, doc.Pool().NewName(names[choice]));
}

// The catalog's "ViewerPreferences" dictionary, made (direct) when missing
// or not a dictionary.
TPDFDictionary* ViewerPreferences(TPDFDocument& doc) {
  TPDFDictionary* catalog = doc.Catalog();
  // A ViewerPreferences value that is not a dictionary, even after references are followed, is
  // replaced, and whatever it held is lost.
  if (TPDFObject* value = ValueOf(catalog, "ViewerPreferences"))
    if (TPDFDictionary* prefs = value->AsDictionary()) return prefs;
  TPDFDictionary* prefs = doc.Pool().NewDictionary();
  catalog->SetValueByName("ViewerPreferences", prefs);
  return prefs;
}

// "Key1","Key2",... for the keys of `dict` that are not reserved.
Bytes QuotedKeys(TPDFDictionary* dict, std::string_view reserved) {
  Bytes out;
  if (!dict) return out;
  for (const TPDFDictionary::Entry& e : dict->Entries()) {
    const Bytes& key = e.Key->Value();
    if (IsReserved(key, reserved)) continue;
    out += '"';
    out += key;
    out += "\",";
  }
  // Drops the trailing comma: keys A and B give "A","B", and no custom keys give empty text.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace

void SetPageMode(TPDFDocument& doc, int32_t mode) {
  SetCatalogName(doc, "PageMode", kPageModes, mode);
}

int32_t GetPageMode(TPDFDocument& doc) {
  const int index = NameIndex(doc.Catalog(), "PageMode", kPageModes);
  return index < 0 ? 0 : index;
}

void SetPageLayout(TPDFDocument& doc, int32_t layout) {
  SetCatalogName(doc, "PageLayout", kPageLayouts, layout);
}

int32_t GetPageLayout(TPDFDocument& doc) {
  const int index = NameIndex(doc.Catalog(), "PageLayout", kPageLayouts);
  return index < 0 ? 0 : index;
}

bool SetViewerPreference(TPDFDocument& doc, int32_t option, int32_t value) {
  TPDFStructure& pool = doc.Pool();
  // Option n maps to kViewerFlags[n - 1], and only 0 or 1 is accepted as its value.
  if (option >= 1 && option <= 6) {
    if (value != 0 && value != 1) return false;
    // The dictionary is fetched only after validation, so a refused call never creates an empty
    // ViewerPreferences.
    ViewerPreferences(doc)->SetValueByName(kViewerFlags[option - 1],
                               pool.NewBoolean(value == 1));
    return true;
  }
  if (option == 7) {
    if (value < 0 || value > 2) return false;
    ViewerPreferences(doc)->SetValueByName("NonFullScreenPageMode",
                               pool.NewName(kNonFullScreenModes[value]));
    return true;
  }
  return false;
}

int32_t GetViewerPreference(TPDFDocument& doc, int32_t option) {
  if (option < 1 || option > 7) return 0;
  TPDFObject* value = ValueOf(doc.Catalog(), "ViewerPreferences");
  TPDFDictionary* prefs = value ? value->AsDictionary() : nullptr;
  if (!prefs) return 0;
  if (option <= 6) {
    TPDFObject* flag = ValueOf(prefs, kViewerFlags[option - 1]);
    const TPDFBoolean* b = flag ? flag->AsBoolean() : nullptr;
    // Only a real boolean true reads as 1; a number 1 or a name reads as 0.
    return b && b->Value ? 1 : 0;
  }
  const int index = NameIndex(prefs, "NonFullScreenPageMode", kNonFullScreenModes);
  // Index -1 (absent or unknown) reads as 0, UseNone.
  return index == 2 ? 2 : index == 1 ? 1 : 0;
}

void SetOpenActionGoTo(TPDFDocument& doc, const TPDFDictionary& page, double pageHeight,
                       int32_t zoom) {
  TPDFStructure& pool = doc.Pool();
  TPDFArray* destination = pool.NewEmptyArray();
  // The reference uses the page's own indirect number and generation; nothing here registers the
  // page as an indirect object.
  destination->Add(pool.NewReference(page.IndirectNumber, page.IndirectGeneration));
  // Zoom -1 gives [page /Fit], -2 gives [page /FitH height], and any other value, for example 150,
  // gives [page /XYZ 0 height 1.5].
  if (zoom == -1) {
    destination->Add(pool.NewName("Fit"));
  } else if (zoom == -2) {
    destination->Add(pool.NewName("FitH"));
    destination->Add(pool.NewNumber(pageHeight));
  } else {
    destination->Add(pool.SharedName("XYZ"));
    destination->Add(pool.NewNumber(0));
    destination->Add(pool.NewNumber(pageHeight));
    destination->Add(pool.NewNumber(zoom / 100.0));
  }
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.NewName("Action"));
  action->SetValueByName("S", pool.NewName("GoTo"));
  action->SetValueByName("D", destination);
  // Replaces any earlier open action.
  doc.Catalog()->SetValueByName("OpenAction", action);
}

TPDFArray* OpenActionDestination(TPDFDocument& doc) {
  TPDFObject* value = ValueOf(doc.Catalog(), "OpenAction");
  TPDFDictionary* action = value ? value->AsDictionary() : nullptr;
  if (!action) return nullptr;
  TPDFObject* type = ValueOf(action, "Type");
  // A missing Type is accepted, but a Type that is present and not /Action rejects the action.
  if (type && NameOf(type) != "Action") return nullptr;
  // NameOf gives empty for a missing or non-name S, so only /GoTo passes.
  if (NameOf(ValueOf(action, "S")) != "GoTo") return nullptr;
  TPDFObject* destination = ValueOf(action, "D");
  // Only an explicit destination array is returned; a named destination gives null.
  return destination ? destination->AsArray() : nullptr;
}

void SetOpenActionNamed(TPDFDocument& doc, std::string_view menuItem) {
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.NewName("Action"));
  action->SetValueByName("S", pool.NewName("Named"));
  action->SetValueByName("N", pool.NewName(menuItem));
  doc.Catalog()->SetValueByName("OpenAction", action);
}

bool IsStandardInfoKey(std::string_view key) { return IsReserved(key, kStandardInfoKeys); }

bool IsReservedCatalogKey(std::string_view key) { return IsReserved(key, kReservedCatalogKeys); }

Bytes CustomKeys(TPDFDocument& doc, int32_t location) {
  // Location 1 also hides CreationDate and ModDate, which IsStandardInfoKey allows. Both branches
  // create the dictionary through InfoDictionary or Catalog when it is absent.
  if (location == 1) return QuotedKeys(doc.InfoDictionary(), kListedInfoKeys);
  if (location == 2) return QuotedKeys(doc.Catalog(), kReservedCatalogKeys);
  return {};
}

}  // namespace kestrel
