// Page open and close actions, the page's thumbnail, its transparency
// group and PostScript XObjects.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "document/Digest.h"
#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageActions.h"
#include "pages/PageTestDocs.h"
#include "pages/PageTree.h"

using namespace kestrel;
using kestrel::testing::SmallImage;

namespace {

// Returns the dictionary of the page the document's page tree has selected, so the tests can check
// the raw PDF entries that the API calls write, not only what the API reads back.
TPDFDictionary* SelectedPage(TKestrel0712& api) {
  return TPDFPageTree::Of(*api.CurrentDocument).SelectedPageDictionary();
}

// Mode 0 stores the script as a direct string, mode 1 as an uncompressed stream and mode 2 as a
// FlateDecode stream; in each mode GetPageJavaScript gives back the host bytes, while the stored
// object holds the byte \xA0 where the host text had \x80.
TEST(PageJavaScript, StoredAsTheDocumentsModeSaysAndReadBack) {
  // The euro sign and a parenthesis: host text in, PDF text stored.
  const Bytes script = "app.alert(\"\x80 1\");";
  // `stream` says whether JS is expected to be an indirect reference to a stream; `compressed`
  // says whether that stream carries a FlateDecode filter.
  struct Case {
    int32_t mode;
    bool stream, compressed;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
    TKestrel0712 api;
    ASSERT_EQ(api.SetJavaScriptMode(c.mode), 1);
    EXPECT_EQ(api.PageJavaScriptAction("O", script), 1);
    EXPECT_EQ(api.GetPageJavaScript("O"), script) << c.mode;
    EXPECT_EQ(api.GetPageJavaScript("C"), "");
    // The open action is read from the page's additional-actions dictionary (AA) under the key O.
    const TPDFDictionary* action =
        SelectedPage(api)->GetValue("AA")->AsDictionary()->GetValue("O")->AsDictionary();
    EXPECT_EQ(action->GetText("Type"), "Action");
    EXPECT_EQ(action->GetText("S"), "JavaScript");
    TPDFObject* js = action->GetValue("JS");
    if (c.stream) {
      ASSERT_TRUE(js->AsIndRef()) << c.mode;
      const TPDFStream* stream = js->AsIndRef()->Resolve()->AsStream();
      ASSERT_NE(stream, nullptr);
      // An uncompressed stream has no Filter entry, and GetText gives an empty string for it.
      EXPECT_EQ(stream->Dictionary()->GetText("Filter"), c.compressed ? "FlateDecode" : "");
      EXPECT_EQ(stream->DecodedData(), "app.alert(\"\xA0 1\");");
    } else {
      ASSERT_TRUE(js->AsString());
      EXPECT_EQ(js->AsString()->Value(), "app.alert(\"\xA0 1\");");
    }
  }
}

// Only the exact keys "O" and "C" are taken: "X" and lower-case "o" return 0 and leave the page
// without an AA entry.
TEST(PageJavaScript, ExistingActionsAreReusedAndOtherTypesRefused) {
  TKestrel0712 api;
  EXPECT_EQ(api.PageJavaScriptAction("X", "x();"), 0);
  EXPECT_EQ(api.PageJavaScriptAction("o", "x();"), 0);
  EXPECT_EQ(SelectedPage(api)->GetValue("AA"), nullptr);
  TPDFStructure& pool = api.CurrentDocument->Pool();
  // A close action with a /Next entry and an old script is placed here first, so the next call
  // must reuse this dictionary rather than make a new one.
  SelectedPage(api)->SetValueByName("AA", pool.Parse("<< /C << /Next 9 0 R /JS (old) >> >>"));
  EXPECT_EQ(api.PageJavaScriptAction("C", "closing();"), 1);
  EXPECT_EQ(api.PageJavaScriptAction("O", "opening();"), 1);
  // The reused C action keeps /Next first and its JS in place, with Type and S added after them;
  // the new O action is written in the order Type, S, JS.
  EXPECT_EQ(SelectedPage(api)->GetValue("AA")->Serialize(),
            "<<\n/C <<\n/Next 9 0 R\n/JS (closing\\(\\);)\n/Type /Action\n/S /JavaScript\n>>\n"
            "/O <<\n/Type /Action\n/S /JavaScript\n/JS (opening\\(\\);)\n>>\n>>\n");
  EXPECT_EQ(api.GetPageJavaScript("C"), "closing();");
  // A menu item replaces every page action.
  EXPECT_EQ(api.SetPageActionMenu("NextPage"), 1);
  // After the menu call, AA holds only a Named O action, so the C action is gone and no page
  // JavaScript is left.
  EXPECT_EQ(SelectedPage(api)->GetValue("AA")->Serialize(),
            "<<\n/O <<\n/S /Named\n/N /NextPage\n>>\n>>\n");
  EXPECT_EQ(api.GetPageJavaScript("O"), "");
}

// Space 1 gives DeviceRGB and 2 gives DeviceCMYK, while 0 and 3 are refused and no Group is
// written; isolated and knockout are true only when given as 1, so 2 and -1 are written as false.
TEST(PageTransparencyGroup, ColourSpaceAndFlags) {
  struct Case {
    int32_t space, isolated, knockout, result;
    const char* group;
  };
  const Case cases[] = {
      {1, 1, 0, 1, "<<\n/Type /Group\n/S /Transparency\n/CS /DeviceRGB\n/I true\n/K false\n>>\n"},
      {2, 0, 1, 1, "<<\n/Type /Group\n/S /Transparency\n/CS /DeviceCMYK\n/I false\n/K true\n>>\n"},
      {1, 2, -1, 1, "<<\n/Type /Group\n/S /Transparency\n/CS /DeviceRGB\n/I false\n/K false\n>>\n"},
      {3, 1, 1, 0, nullptr},
      {0, 1, 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    EXPECT_EQ(api.SetPageTransparencyGroup(c.space, c.isolated, c.knockout), c.result);
    const TPDFObject* group = SelectedPage(api)->GetValue("Group");
    if (c.group)
      EXPECT_EQ(group ? group->Serialize() : "", c.group);
    else
      EXPECT_EQ(group, nullptr);
  }
}

TEST(PageThumbnail, TheImageReplacesAnyThumbnailAndOnlyImagesAreTaken) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  // Gives the object number of the selected page's Thumb reference, or 0 when there is no entry or
  // the entry is not a reference.
  auto thumb = [&] {
    const TPDFObject* value = SelectedPage(api)->GetValue("Thumb");
    return value && value->AsIndRef() ? value->AsIndRef()->Number : 0;
  };
  TPDFIndRef* first = SmallImage(doc);
  const int32_t firstNumber = first->Number;
  EXPECT_TRUE(SetPageThumbnail(doc, first));
  EXPECT_EQ(thumb(), firstNumber);
  TPDFIndRef* second = SmallImage(doc);
  const int32_t secondNumber = second->Number;
  EXPECT_TRUE(SetPageThumbnail(doc, second));
  EXPECT_EQ(thumb(), secondNumber);
  // No image, a form XObject, a reference to nothing: refused, the
  // thumbnail stays.
  EXPECT_FALSE(SetPageThumbnail(doc, nullptr));
  EXPECT_FALSE(SetPageThumbnail(doc, SmallImage(doc, "Form")));
  // Object 9999 was never made, so this reference resolves to nothing.
  EXPECT_FALSE(SetPageThumbnail(doc, doc.Pool().NewReference(9999, 0)));
  EXPECT_EQ(thumb(), secondNumber);
  // Each page has its own.
  ASSERT_EQ(api.NewPage(), 2);
  // NewPage leaves the new page selected, which has no thumbnail of its own.
  EXPECT_EQ(thumb(), 0);
  ASSERT_TRUE(SetPageThumbnail(doc, SmallImage(doc)));
  EXPECT_NE(thumb(), secondNumber);
  ASSERT_EQ(api.SelectPage(1), 1);
  EXPECT_EQ(thumb(), secondNumber);
}

// The PostScript is trimmed of the whitespace around it and ends with one newline, so empty code
// is stored as "\n". Identifiers are distinct and only resolve in the document that made them.
TEST(PostScriptXObjects, MadeCompressedAndKnownOnlyToTheirDocument) {
  TKestrel0712 api;
  TPDFDocument& doc = *api.CurrentDocument;
  const int32_t id = api.NewPostScriptXObject(" \r\n 0 0 moveto showpage \n\t");
  ASSERT_NE(id, 0);
  const int32_t other = api.NewPostScriptXObject("");
  ASSERT_NE(other, 0);
  EXPECT_NE(id, other);
  TPDFIndRef* ref = PostScriptXObjectReference(doc, id);
  ASSERT_NE(ref, nullptr);
  const TPDFStream* stream = ref->Resolve()->AsStream();
  EXPECT_EQ(stream->Dictionary()->GetText("Subtype"), "PS");
  EXPECT_EQ(stream->Dictionary()->GetText("Filter"), "FlateDecode");
  EXPECT_EQ(stream->DecodedData(), "0 0 moveto showpage\n");
  EXPECT_EQ(PostScriptXObjectReference(doc, other)->Resolve()->AsStream()->DecodedData(), "\n");
  // The reference is released after its last use.
  ref->Release();
  // Unknown identifiers, and those of another document.
  EXPECT_EQ(PostScriptXObjectReference(doc, 0), nullptr);
  EXPECT_EQ(PostScriptXObjectReference(doc, id + 1000), nullptr);
  ASSERT_NE(api.NewDocument(), 0);
  EXPECT_EQ(PostScriptXObjectReference(*api.CurrentDocument, id), nullptr);
  // A resource name is the MD5 hex of the identifier written in decimal; the fixed value for 12
  // pins down that string form.
  EXPECT_EQ(PostScriptResourceName(id), MD5Hex(std::to_string(id)));
  EXPECT_EQ(PostScriptResourceName(12), "c20ad4d76fe97759aa27a0c99bff6710");
}

TEST(PostScriptXObjects, DrawnOnThePageUnderTheirName) {
  TKestrel0712 api;
  const int32_t id = api.NewPostScriptXObject("showpage");
  ASSERT_NE(id, 0);
  const Bytes name = PostScriptResourceName(id);
  EXPECT_EQ(api.DrawPostScriptXObject(id), 1);
  EXPECT_EQ(api.DrawPostScriptXObject(id), 1);
  // Each draw appends a "/name Do" line to the page content.
  EXPECT_EQ(api.GetPageContent(), "/" + name + " Do\n/" + name + " Do\n");
  const TPDFDictionary* xobjects = SelectedPage(api)
                                       ->GetValue("Resources", true)
                                       ->AsDictionary()
                                       ->GetValue("XObject", true)
                                       ->AsDictionary();
  // Drawing twice adds one resource entry, because both draws use the same name.
  ASSERT_EQ(xobjects->Count(), 1);
  EXPECT_EQ(xobjects->GetValue(name, true)->AsStream()->Dictionary()->GetText("Subtype"), "PS");
  // Identifiers that are not this document's.
  EXPECT_EQ(api.DrawPostScriptXObject(0), 0);
  EXPECT_EQ(api.DrawPostScriptXObject(id + 1), 0);
  ASSERT_NE(api.NewDocument(), 0);
  // NewDocument switches CurrentDocument, so the old identifier is unknown there and nothing is
  // drawn on the new page.
  EXPECT_EQ(api.DrawPostScriptXObject(id), 0);
  EXPECT_EQ(api.GetPageContent(), "\n");
}

}  // namespace
