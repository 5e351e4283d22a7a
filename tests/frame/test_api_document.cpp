// The API object's document information, catalog, viewer and open-action
// methods and its page selection, on the selected document.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTree.h"

using namespace kestrel;

namespace {

// Each test gets its own api object; doc() and catalog() reach whichever document the api
// currently selects, so after NewDocument or SelectDocument they follow the new selection.
class ApiDocument : public testing::Test {
 protected:
  // Dereferences CurrentDocument without a check, so the api must have a document selected when a
  // test calls this.
  TPDFDocument& doc() { return *api.CurrentDocument; }
  TPDFDictionary* catalog() { return doc().Catalog(); }
  // Gives the entry's serialized form, or the empty text when the key is absent, so a test can
  // tell a missing entry from a present one and compare whole entries before and after a call.
  std::string CatalogEntry(const char* key) {
    TPDFObject* value = catalog()->GetValue(key);
    return value ? value->Serialize() : "";
  }

  TKestrel0712 api;
};

// SetInformation returns 1 on success and 0 on refusal; keys 1 to 6 name the standard entries, in
// the order of the keys array below.
TEST_F(ApiDocument, SetInformationKeysAndCodes) {
  EXPECT_EQ(1, api.SetInformation(2, "Report"));
  EXPECT_EQ("Report", api.GetInformation(2));
  EXPECT_EQ(0, api.LastErrorCode());
  // An empty value removes the entry, which reads back as the empty text.
  EXPECT_EQ(1, api.SetInformation(2, ""));
  // IndexOf gives -1, so the empty value takes the key out of the dictionary rather than storing
  // an empty string.
  EXPECT_EQ(-1, doc().InfoDictionary()->IndexOf("Title"));
  // Key 7 is refused here even though GetInformation(7) reads a date, so the settable range is
  // narrower than the readable one.
  for (int32_t key : {-1, 7, 100}) {
    EXPECT_EQ(0, api.SetInformation(key, "x")) << key;
    EXPECT_EQ(errors::kInfoKeyRange, api.LastErrorCode()) << key;
  }
  // keys[key - 1] pairs key 1 with "Author" and key 6 with "Producer".
  const char* keys[] = {"Author", "Title", "Subject", "Keywords", "Creator", "Producer"};
  for (int32_t key = 1; key <= 6; ++key) {
    EXPECT_EQ(1, api.SetInformation(key, "value " + std::to_string(key)));
    EXPECT_EQ("value " + std::to_string(key), doc().GetInfo(keys[key - 1]));
  }
  // Each successful call leaves the error code at 0, even after the refusals above set it.
  EXPECT_EQ(0, api.LastErrorCode());
}

// Key 0 is the document version, which is kept on the document itself rather than in the
// information dictionary.
TEST_F(ApiDocument, VersionIsSetOnlyToKnownVersions) {
  // A new document starts at version 1.4.
  EXPECT_EQ("1.4", api.GetInformation(0));
  // An unknown version returns 0 and leaves the old one in place.
  EXPECT_EQ(0, api.SetInformation(0, "1.6"));
  EXPECT_EQ("1.4", api.GetInformation(0));
  EXPECT_EQ(1, api.SetInformation(0, "1.3"));
  EXPECT_EQ("1.3", doc().Version);
  // A trailing space is refused, so the version must match a known one exactly.
  EXPECT_EQ(0, api.SetInformation(0, "1.3 "));
  EXPECT_EQ(1, api.SetInformation(0, "1.0"));
  EXPECT_EQ(0, api.LastErrorCode());
}

// Once a document is encrypted, its information can still be read but no longer set.
TEST_F(ApiDocument, EncryptedDocumentRefusesInformation) {
  api.SetInformation(1, "Ann");
  // Encryption must succeed for the refusal below to mean anything.
  ASSERT_EQ(1, api.Encrypt("owner", "user", 1, api.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)));
  EXPECT_EQ(0, api.SetInformation(1, "Bob"));
  EXPECT_EQ(errors::kInfoEncrypted, api.LastErrorCode());
  EXPECT_EQ("Ann", api.GetInformation(1));
  EXPECT_EQ(0, api.LastErrorCode());  // reading clears the code
}

TEST_F(ApiDocument, GetInformationReadsDatesAndIgnoresOtherKeys) {
  // A result of 0 from find means the text begins with "D:", so keys 7 and 8 read dates even on a
  // new document.
  EXPECT_EQ(0u, api.GetInformation(7).find("D:"));
  EXPECT_EQ(0u, api.GetInformation(8).find("D:"));
  // Keys past 8 and below 0 read as the empty text.
  EXPECT_EQ("", api.GetInformation(9));
  EXPECT_EQ("", api.GetInformation(-1));
  // Host text goes through the conversion table: the euro sign is stored as
  // 0xA0 and read back as 0x80.
  EXPECT_EQ(1, api.SetInformation(3, "\x80"));
  // Reads the raw stored string, bypassing GetInformation's conversion back.
  EXPECT_EQ("\xA0", doc().InfoDictionary()->GetValue("Subject")->AsString()->Value());
  EXPECT_EQ("\x80", api.GetInformation(3));
}

// A custom key is refused when it equals a standard key or is a leading part of one ("Tit",
// "Auth"); "itle" is not a leading part of any, so it is taken. The date keys count as custom.
TEST_F(ApiDocument, CustomInformationKeepsOffTheStandardKeys) {
  struct Case {
    const char* key;
    int32_t result;
  };
  const Case cases[] = {{"Tit", 0},          {"Title", 0},  {"Producer", 0}, {"", 0},
                        {"CreationDate", 1}, {"Auth", 0},   {"Company", 1},  {"itle", 1},
                        {"Author/Title", 0}, {"ModDate", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, api.SetCustomInformation(c.key, "x")) << c.key;
    // A refused key also reads back as the empty text.
    EXPECT_EQ(c.result ? "x" : "", api.GetCustomInformation(c.key)) << c.key;
  }
  // The custom "CreationDate" writes the same entry that GetInformation(7) reads.
  EXPECT_EQ("x", api.GetInformation(7));
  api.SetInformation(2, "T");
  // The getter refuses a standard key even when that entry holds a value.
  EXPECT_EQ("", api.GetCustomInformation("Title"));
  // An empty value still returns 1; it removes the entry, which then reads as empty.
  EXPECT_EQ(1, api.SetCustomInformation("Company", ""));
  EXPECT_EQ("", api.GetCustomInformation("Company"));
}

// Location 1 lists the keys of the information dictionary and location 2 those of the catalog;
// each key is quoted, and keys are separated by commas.
TEST_F(ApiDocument, CustomKeysAreListedQuotedAndSeparated) {
  EXPECT_EQ("", api.GetCustomKeys(1));  // Producer, Creator and the dates only
  api.SetCustomInformation("Company", "Acme");
  EXPECT_EQ("\"Company\"", api.GetCustomKeys(1));
  api.SetCustomInformation("Dept", "Sales");
  // Standard keys such as Author never appear in the list.
  api.SetInformation(1, "Ann");
  EXPECT_EQ("\"Company\",\"Dept\"", api.GetCustomKeys(1));
  EXPECT_EQ("", api.GetCustomKeys(2));
  api.SetCatalogInformation("Custom", "v");
  EXPECT_EQ("\"Custom\"", api.GetCustomKeys(2));
  // Locations other than 1 and 2 list nothing.
  for (int32_t location : {0, 3, -1}) EXPECT_EQ("", api.GetCustomKeys(location));
}

// As with custom information, a key is refused when it equals a reserved catalog key or begins
// one: "Page" begins "Pages" and "Leg" begins "Legal".
TEST_F(ApiDocument, CatalogInformationKeepsOffTheReservedKeys) {
  struct Case {
    const char* key;
    int32_t result;
  };
  // A document's output intents are protected like its other catalog keys
  // (the beginning "Output" too); a misspelt key is just a custom one.
  const Case cases[] = {{"Page", 0},          {"Pages", 0},          {"Type", 0},
                        {"OutputIntents", 0}, {"Output", 0},         {"OuputIntents", 1},
                        {"Custom", 1},        {"Legal", 0},          {"Leg", 0},
                        {"Lang", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, api.SetCatalogInformation(c.key, "v")) << c.key;
    EXPECT_EQ(c.result ? "v" : "", api.GetCatalogInformation(c.key)) << c.key;
  }
  // The value is stored as a PDF string.
  EXPECT_EQ("(v)", CatalogEntry("Custom"));
  EXPECT_EQ("", api.GetCatalogInformation("Pages"));
  // The getter refuses a reserved key even though the catalog holds a value under it.
  EXPECT_EQ("1 0 R", CatalogEntry("Pages"));
  // The catalog's custom keys come out in the order they were set.
  EXPECT_EQ("\"OuputIntents\",\"Custom\"", api.GetCustomKeys(2));
}

// Values 0 to 3 map to names for each setting; any other value falls back to 0, and the setter
// still returns 1.
TEST_F(ApiDocument, PageModeAndLayout) {
  struct Case {
    int32_t value;
    const char* mode;
    int32_t modeBack;
    const char* layout;
    int32_t layoutBack;
  };
  const Case cases[] = {
      {0, "/UseNone", 0, "/SinglePage", 0},      {1, "/UseOutlines", 1, "/OneColumn", 1},
      {2, "/UseThumbs", 2, "/TwoColumnLeft", 2}, {3, "/FullScreen", 3, "/TwoColumnRight", 3},
      {7, "/UseNone", 0, "/SinglePage", 0},      {-1, "/UseNone", 0, "/SinglePage", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(1, api.SetPageMode(c.value));
    EXPECT_EQ(c.mode, CatalogEntry("PageMode"));
    EXPECT_EQ(c.modeBack, api.GetPageMode());
    EXPECT_EQ(1, api.SetPageLayout(c.value));
    EXPECT_EQ(c.layout, CatalogEntry("PageLayout"));
    EXPECT_EQ(c.layoutBack, api.GetPageLayout());
  }
  // A name outside the four the setter writes reads as 0, as does an absent entry.
  catalog()->SetValueByName("PageMode", doc().Pool().NewName("UseOC"));
  EXPECT_EQ(0, api.GetPageMode());
  catalog()->SetValueByName("PageLayout", doc().Pool().NewName("TwoPageLeft"));
  EXPECT_EQ(0, api.GetPageLayout());
  catalog()->RemoveKey("PageMode");
  EXPECT_EQ(0, api.GetPageMode());
}

// Modes 1 and 2 are kept as given; any other value is stored as 0, and the setter returns 1 either
// way.
TEST_F(ApiDocument, JavaScriptMode) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 2}, {3, 0}, {-1, 0}, {0, 0}};
  for (const auto& [given, stored] : cases) {
    EXPECT_EQ(1, api.SetJavaScriptMode(given));
    EXPECT_EQ(stored, doc().JavaScriptMode) << given;
  }
}

// Options 1 to 6 are on/off flags; option 7 takes 0, 1 or 2 and writes NonFullScreenPageMode.
// Before anything is set, a getter reads 0.
TEST_F(ApiDocument, ViewerPreferences) {
  EXPECT_EQ(0, api.GetViewerPreferences(1));
  EXPECT_EQ(1, api.SetViewerPreferences(7, 2));
  // After the first call the dictionary holds only the one entry, with value 2 written as
  // /UseThumbs.
  EXPECT_EQ("<<\n/NonFullScreenPageMode /UseThumbs\n>>\n", CatalogEntry("ViewerPreferences"));
  EXPECT_EQ(2, api.GetViewerPreferences(7));
  EXPECT_EQ(1, api.SetViewerPreferences(7, 1));
  EXPECT_EQ(1, api.GetViewerPreferences(7));
  EXPECT_EQ(1, api.SetViewerPreferences(7, 0));
  EXPECT_EQ(0, api.GetViewerPreferences(7));
  const char* flags[] = {"HideToolbar", "HideMenubar",  "HideWindowUI",
                         "FitWindow",   "CenterWindow", "DisplayDocTitle"};
  for (int32_t option = 1; option <= 6; ++option) {
    EXPECT_EQ(1, api.SetViewerPreferences(option, 1));
    EXPECT_EQ(1, api.GetViewerPreferences(option));
    // prefs is taken once and used again after the second call, so clearing a flag writes false
    // into the same dictionary instead of removing the key.
    TPDFDictionary* prefs = catalog()->GetValue("ViewerPreferences")->AsDictionary();
    EXPECT_EQ("true", prefs->GetValue(flags[option - 1])->Serialize());
    EXPECT_EQ(1, api.SetViewerPreferences(option, 0));
    EXPECT_EQ(0, api.GetViewerPreferences(option));
    EXPECT_EQ("false", prefs->GetValue(flags[option - 1])->Serialize());
  }
  // Values and options that are not allowed change nothing.
  const std::pair<int32_t, int32_t> refused[] = {{1, 2}, {1, -1}, {7, 3}, {0, 1}, {8, 0}};
  // The snapshot lets each refusal below be checked against the state left by the loop above.
  const std::string before = CatalogEntry("ViewerPreferences");
  for (const auto& [option, value] : refused)
    EXPECT_EQ(0, api.SetViewerPreferences(option, value)) << option << " " << value;
  EXPECT_EQ(before, CatalogEntry("ViewerPreferences"));
  // Unknown options read as 0.
  EXPECT_EQ(0, api.GetViewerPreferences(8));
  EXPECT_EQ(0, api.GetViewerPreferences(0));
}

// Zoom -2 fits the width at the page's top (792), -1 fits the page, and 0 to 1600 is a percentage
// divided by 100 (150 gives 1.5); 1601, -3, and pages outside the one-page document are refused.
TEST_F(ApiDocument, OpenActionDestinations) {
  struct Case {
    int32_t page, zoom, result;
    const char* destination;
  };
  const Case cases[] = {{1, -2, 1, "[ 2 0 R /FitH 792 ]"},
                        {1, -1, 1, "[ 2 0 R /Fit ]"},
                        {1, 0, 1, "[ 2 0 R /XYZ 0 792 0 ]"},
                        {1, 150, 1, "[ 2 0 R /XYZ 0 792 1.5 ]"},
                        {1, 1600, 1, "[ 2 0 R /XYZ 0 792 16 ]"},
                        {1, 1601, 0, nullptr},
                        {1, -3, 0, nullptr},
                        {2, 100, 0, nullptr},
                        {0, 100, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.zoom));
    // The action changes from one case to the next, so each refusal is compared with the entry
    // left by the previous case.
    const std::string before = CatalogEntry("OpenAction");
    EXPECT_EQ(c.result, api.SetOpenActionDestination(c.page, c.zoom));
    if (c.destination)
      EXPECT_EQ(std::string("<<\n/Type /Action\n/S /GoTo\n/D ") + c.destination + "\n>>\n",
                CatalogEntry("OpenAction"));
    else
      EXPECT_EQ(before, CatalogEntry("OpenAction"));
  }
}

// Each setter replaces its entry: after the first round of values, calling
// it again and again leaves the document's pool exactly as large.
TEST_F(ApiDocument, RepeatedSettingsKeepThePoolBounded) {
  const int zooms[] = {-2, -1, 150};
  // Each setter cycles through its values with i modulo 2, 3, 4, 6 or 12, and each of these
  // divides 12. The first round of 12 calls therefore creates every object a setter can need.
  const std::pair<const char*, std::function<int32_t(int)>> setters[] = {
      {"SetPageMode", [&](int i) { return api.SetPageMode(i % 4); }},
      {"SetPageLayout", [&](int i) { return api.SetPageLayout(i % 4); }},
      {"SetViewerPreferences", [&](int i) { return api.SetViewerPreferences(1 + i % 6, i % 2); }},
      {"SetViewerPreferences 7", [&](int i) { return api.SetViewerPreferences(7, i % 3); }},
      {"SetOpenActionDestination",
       [&](int i) { return api.SetOpenActionDestination(1, zooms[i % 3]); }},
      {"SetOpenActionMenu", [&](int i) { return api.SetOpenActionMenu(i % 2 ? "Print" : "Quit"); }},
      {"SetInformation", [&](int i) { return api.SetInformation(1, std::to_string(i % 12)); }},
      {"SetCustomInformation",
       [&](int i) { return api.SetCustomInformation("Dept", std::to_string(i % 12)); }},
      {"SetCatalogInformation",
       [&](int i) { return api.SetCatalogInformation("Custom", i % 2 ? "a" : ""); }},
  };
  const int round = 12;  // every setter has gone through all its values
  for (const auto& [name, set] : setters) {
    for (int i = 0; i < round; ++i) ASSERT_EQ(1, set(i)) << name;
    // The pool size after the first round is the baseline; the remaining 11988 calls must not add
    // to it.
    const int count = doc().Pool().ObjectCount();
    for (int i = round; i < 1000 * round; ++i) set(i);
    EXPECT_EQ(count, doc().Pool().ObjectCount()) << name;
  }
}

TEST_F(ApiDocument, OpenActionDestinationIdentifiers) {
  // With no open action, the getter returns 0.
  EXPECT_EQ(0, api.GetOpenActionDestination());
  api.SetOpenActionDestination(1, -1);
  const int32_t id = api.GetOpenActionDestination();
  ASSERT_NE(0, id);
  EXPECT_EQ(id, api.GetOpenActionDestination());  // the same array, the same identifier
  // The identifier resolves through the document's handle table to the destination array itself.
  TPDFObject* destination = doc().ObjectHandles.Find(id);
  ASSERT_TRUE(destination);
  EXPECT_EQ("[ 2 0 R /Fit ]", destination->Serialize());

  // A menu action replaces the destination, whose identifier then names
  // nothing.
  EXPECT_EQ(1, api.SetOpenActionMenu("Print"));
  EXPECT_EQ("<<\n/Type /Action\n/S /Named\n/N /Print\n>>\n", CatalogEntry("OpenAction"));
  // The old destination's handle is gone from the table as well as from the action.
  EXPECT_EQ(nullptr, doc().ObjectHandles.Find(id));
  EXPECT_EQ(0, api.GetOpenActionDestination());

  // "Type" may be absent but not another name; "D" must be an array.
  TPDFStructure& pool = doc().Pool();
  // The action is set as an indirect reference, so the getter must follow the reference.
  TPDFObject* action = pool.Parse("<< /S /GoTo /D [ 2 0 R /Fit ] >>");
  catalog()->SetValueByName("OpenAction", doc().MakeReference(action));
  EXPECT_NE(0, api.GetOpenActionDestination());
  // A Type other than /Action makes the getter return 0.
  catalog()->SetValueByName("OpenAction", pool.Parse("<< /Type /Annot /S /GoTo /D [ 1 ] >>"));
  EXPECT_EQ(0, api.GetOpenActionDestination());
  // A destination given as a string rather than an array also returns 0.
  catalog()->SetValueByName("OpenAction", pool.Parse("<< /S /GoTo /D (name) >>"));
  EXPECT_EQ(0, api.GetOpenActionDestination());
}

TEST_F(ApiDocument, DocumentResourceListGathersEveryPage) {
  // Names are separated by CR LF; a new document's single page has only a ProcSet resource.
  EXPECT_EQ("ProcSet\r\n", api.GetDocumentResourceList());
  TPDFDictionary* page = TPDFPageTree::Of(doc()).SelectedPageDictionary();
  TPDFDictionary* resources = page->GetValue("Resources")->AsDictionary();
  resources->SetValueByName("Font", doc().Pool().NewDictionary());
  resources->SetValueByName("XObject", doc().Pool().NewDictionary());
  EXPECT_EQ("ProcSet\r\nFont\r\nXObject\r\n", api.GetDocumentResourceList());
  // A page without resources of its own inherits them from its parent.
  doc().PagesRoot()->SetValueByName("Resources", page->DetachValue("Resources"));
  EXPECT_EQ("ProcSet\r\nFont\r\nXObject\r\n", api.GetDocumentResourceList());
  // A Resources value that is not a dictionary empties the whole list instead of being skipped.
  page->SetValueByName("Resources", doc().Pool().NewName("broken"));
  EXPECT_EQ("", api.GetDocumentResourceList());
}

// A new document has one page of 612 by 792, and page 1 is selected; selecting a page past the
// count returns 0.
TEST_F(ApiDocument, PagesOfTheSelectedDocument) {
  EXPECT_EQ(1, api.PageCount());
  EXPECT_EQ(1, api.SelectedPage());
  EXPECT_DOUBLE_EQ(612, api.PageWidth());
  EXPECT_DOUBLE_EQ(792, api.PageHeight());
  EXPECT_EQ(0, api.SelectPage(2));
  EXPECT_EQ(1, api.SelectPage(1));
  EXPECT_EQ(1, api.SelectedPage());

  // The methods follow the selected document.
  TPDFDocument* first = api.CurrentDocument;
  api.SetInformation(2, "first");
  // NewDocument returns a non-zero identifier and selects the new document, so the information set
  // just above is not visible there.
  const int32_t second = api.NewDocument();
  ASSERT_NE(0, second);
  EXPECT_EQ("", api.GetInformation(2));
  TPDFArray* box =
      TPDFPageTree::Of(*api.CurrentDocument).SelectedPageDictionary()->GetValue("MediaBox")->AsArray();
  // Item 2 of the MediaBox is the upper-right x; with a lower-left x of 0, the width becomes 300.
  box->Item(2)->AsNumeric()->SetValue(300);
  api.SelectPage(1);
  EXPECT_DOUBLE_EQ(300, api.PageWidth());
  // Selecting the first document by its Id brings back its own title and its 612 width.
  api.SelectDocument(first->Id);
  EXPECT_EQ("first", api.GetInformation(2));
  EXPECT_DOUBLE_EQ(612, api.PageWidth());
}

}  // namespace
