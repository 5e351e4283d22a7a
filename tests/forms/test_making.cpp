// Making fields of every type, radio buttons, deleting fields with their
// widgets, titles, and where widgets sit: pages, tab order and calculation
// order; every saved form judged by pdfcheck and read back by pikepdf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/Form.h"
#include "forms/FormDocs.h"
#include "pages/PageTree.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// Gives the serialized "Annots" of a page, or "none" when the page has none.
std::string Annots(TKestrel0712& api, int32_t page) {
  TPDFObject* annots = TPDFPageTree::Of(*api.CurrentDocument).FindPage(page)->GetValue("Annots", true);
  return annots ? annots->Serialize() : "none";
}

// Gives the reference text for the field at a 1-based index, with generation 0, or "none" when
// there is no such field.
std::string RefOf(TKestrel0712& api, int32_t index) {
  const TPDFField* field = TPDFForm::Of(*api.CurrentDocument).At(index);
  return field ? std::to_string(field->Number) + " 0 R" : "none";
}

TEST(FormMaking, NewFieldsOfEveryTypeAsViewersReadThem) {
  struct Case {
    int32_t type;
    const char* ft;
    const char* ff;
    const char* v;
    bool widget;
  };
  // The radio group (type 4) gets no widget, so it has no page and no "Rect".
  const Case cases[] = {{1, "/Tx", "-", "-", true},     {2, "/Btn", "65536", "-", true},
                        {3, "/Btn", "0", "/Off", true}, {4, "/Btn", "32768", "/Off", false},
                        {5, "/Ch", "-", "-", true},     {6, "/Sig", "-", "-", true}};
  TKestrel0712 api;
  for (const Case& c : cases) {
    const std::string title = "f.i" + std::to_string(c.type);
    // Each type is made in turn on an empty document, so the new field's index equals its type.
    EXPECT_EQ(c.type, api.NewFormField(title, c.type));
    EXPECT_EQ(c.type, api.GetFormFieldType(c.type));
    // The dot in "f.i1" does not survive: the title reads "fi1", and that is also the judged key.
    EXPECT_EQ("fi" + std::to_string(c.type), api.GetFormFieldTitle(c.type));
    // New fields start at text size 10, which the saved "DA" repeats as " 10 Tf".
    EXPECT_EQ(10, api.GetFormFieldTextSize(c.type));
    EXPECT_EQ(c.widget ? 1 : 0, api.GetFormFieldPage(c.type));
  }
  // Types 0 and 7 fall outside 1..6 and are refused.
  EXPECT_EQ(0, api.NewFormField("x", 0));
  EXPECT_EQ(0, api.NewFormField("x", 7));
  EXPECT_EQ(6, api.FormFieldCount());
  // Making fields adds Helvetica as the form's only font.
  EXPECT_EQ(1, api.GetFormFontCount());
  EXPECT_EQ("Helvetica", api.GetFormFontName(1));
  EXPECT_EQ("", api.GetFormFontName(2));
  // Ghostscript warns of the push button without appearance streams, which
  // the viewer is asked to draw: qpdf judges this one.
  std::map<std::string, std::string> judged = SaveAndJudge(api, "new-fields", true);
  for (const Case& c : cases) {
    const std::string line = judged["fi" + std::to_string(c.type)];
    SCOPED_TRACE(line);
    EXPECT_EQ(c.ft, Field(line, "FT"));
    EXPECT_EQ(c.ff, Field(line, "Ff"));
    EXPECT_EQ(c.v, Field(line, "V"));
    // A new widget gets an empty rectangle; "-" means the entry is missing.
    EXPECT_EQ(c.widget ? "[0 0 0 0]" : "-", Field(line, "Rect"));
    EXPECT_NE(std::string::npos, Field(line, "DA").find(" 10 Tf"));
  }
}

TEST(FormMaking, RadioButtonsJoinTheirGroupAndChooseOneAnother) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.NewFormField("group", 4));
  // The first button added becomes sub-item 2 of field 1.
  EXPECT_EQ(kSubIndexBase + 256 + 2, api.AddFormFieldSub(1, "X"));
  const int32_t a = api.AddFormFieldSub(1, "A");
  api.NewPage();
  // This button is added after NewPage and lands on page 2, as checked below.
  const int32_t b = api.AddFormFieldSub(1, "B");
  EXPECT_EQ(kSubIndexBase + 256 + 3, a);
  EXPECT_EQ(kSubIndexBase + 256 + 4, b);
  // There is no field 2.
  EXPECT_EQ(0, api.AddFormFieldSub(2, "C"));
  // The buttons are kids of the group, not fields, so the field count stays 1.
  EXPECT_EQ(3, api.GetFormFieldKidCount(1));
  EXPECT_EQ(1, api.GetFormFieldPage(a));
  EXPECT_EQ(2, api.GetFormFieldPage(b));
  EXPECT_EQ(1, api.FormFieldCount());
  ASSERT_EQ(1, api.SetFormFieldValue(1, "B"));
  TPDFForm& form = TPDFForm::Of(*api.CurrentDocument);
  // Choosing "B" sets its widget's "AS" to "/B" and turns the others "Off".
  EXPECT_EQ("/Off", form.Dictionary(*form.Target(a))->GetValue("AS")->Serialize());
  EXPECT_EQ("/B", form.Dictionary(*form.Target(b))->GetValue("AS")->Serialize());
  std::map<std::string, std::string> judged = SaveAndJudge(api, "radio-new");
  EXPECT_EQ("/B", Field(judged["group"], "V"));
  // A second field of the same kind is no radio group.
  EXPECT_EQ(0, api.AddFormFieldSub(api.NewFormField("text", 1), "Z"));
}

TEST(FormMaking, DeletingAFieldTakesItsWidgetsOffTheirOwnPages) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // "name" and its kids go: the kids' widgets leave page 1 though the
  // page selected is another.
  api.NewPage();
  // Listing "name" in the calculation order first lets the deletion show that it also leaves "CO".
  ASSERT_EQ(1, api.SetFormFieldCalcOrder(1, 1));
  ASSERT_EQ(1, api.DeleteFormField(1));
  EXPECT_EQ(3, api.FormFieldCount());
  // The remaining fields move up: "agree" becomes 1 and "color" 2.
  EXPECT_EQ("agree", api.GetFormFieldTitle(1));
  EXPECT_EQ(0, api.FindFormFieldByTitle("name.first"));
  EXPECT_EQ(2, api.FindFormFieldByTitle("color"));
  // Page 1 held 7 8 9 11 12 13, and the kids' widgets 7 and 8 are gone.
  EXPECT_EQ("[ 9 0 R 11 0 R 12 0 R 13 0 R ]", Annots(api, 1));
  // The radio group goes with its buttons.
  ASSERT_EQ(1, api.DeleteFormField(2));
  // The radio buttons' widgets 11 and 12 go with their group.
  EXPECT_EQ("[ 9 0 R 13 0 R ]", Annots(api, 1));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "deleted");
  EXPECT_EQ(0u, judged.count("name"));
  EXPECT_EQ(0u, judged.count("color"));
  EXPECT_EQ(1u, judged.count("pick"));
  const std::string co = TPDFForm::Of(*api.CurrentDocument).FormDictionary()->GetValue("CO")->Serialize();
  EXPECT_EQ("[ ]", co);
}

TEST(FormMaking, KidsDeletedLeaveTheirParentsKids) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // Deleting "name.first" leaves "name" one kid, and "name.last" moves up to index 2.
  ASSERT_EQ(1, api.DeleteFormField(2));
  EXPECT_EQ(1, api.GetFormFieldKidCount(1));
  EXPECT_EQ("name.last", api.GetFormFieldTitle(2));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "kid-deleted");
  EXPECT_EQ(0u, judged.count("name.first"));
  EXPECT_EQ(1u, judged.count("name.last"));
}

TEST(FormMaking, ChildTitlesChangeFullTitlesBelowThem) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // The new child title has a byte above 127; the saved file reads it as "né".
  ASSERT_EQ(1, api.SetFormFieldChildTitle(1, "n\xE9"));
  EXPECT_EQ("n\xE9.last", api.GetFormFieldTitle(3));
  EXPECT_EQ(3, api.FindFormFieldByTitle("n\xE9.last"));
  EXPECT_EQ(0, api.FindFormFieldByTitle("name.last"));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "titles");
  EXPECT_EQ(1u, judged.count("né.last"));
}

TEST(FormMaking, PagesTabOrderAndCalculationOrder) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  api.NewPage();
  // Page 1 lists 7 8 9 11 12 13.
  EXPECT_EQ(0, api.GetFormFieldTabOrder(2));
  EXPECT_EQ(5, api.GetFormFieldTabOrder(6));
  // The setter counts from 1, so position 3 puts 7 third.
  ASSERT_EQ(1, api.SetFormFieldTabOrder(2, 3));  // the first one moves
  EXPECT_EQ("[ 8 0 R 9 0 R 7 0 R 11 0 R 12 0 R 13 0 R ]", Annots(api, 1));
  ASSERT_EQ(1, api.SetFormFieldTabOrder(6, 1));
  EXPECT_EQ("[ 13 0 R 8 0 R 9 0 R 7 0 R 11 0 R 12 0 R ]", Annots(api, 1));
  // Positions outside 1..6 are refused and leave the list as it was.
  for (int32_t order : {0, -1, 7})
    EXPECT_EQ(0, api.SetFormFieldTabOrder(6, order));
  EXPECT_EQ(0, api.SetFormFieldTabOrder(1, 1));  // "name" has no widget of its own
  EXPECT_EQ("[ 13 0 R 8 0 R 9 0 R 7 0 R 11 0 R 12 0 R ]", Annots(api, 1));

  // Moving "pick" to page 2 takes widget 13 out of page 1's "Annots".
  ASSERT_EQ(1, api.SetFormFieldPage(6, 2));
  EXPECT_EQ(2, api.GetFormFieldPage(6));
  EXPECT_EQ("[ 8 0 R 9 0 R 7 0 R 11 0 R 12 0 R ]", Annots(api, 1));
  EXPECT_EQ("[ 13 0 R ]", Annots(api, 2));
  // Moving it again to the same page adds no second entry.
  ASSERT_EQ(1, api.SetFormFieldPage(6, 2));
  EXPECT_EQ("[ 13 0 R ]", Annots(api, 2));
  // There are only two pages, and -1 is refused.
  EXPECT_EQ(0, api.SetFormFieldPage(6, 3));
  EXPECT_EQ(0, api.SetFormFieldPage(6, -1));
  EXPECT_EQ(2, api.GetFormFieldPage(6));

  TPDFDictionary* form = TPDFForm::Of(*api.CurrentDocument).FormDictionary();
  ASSERT_EQ(1, api.SetFormFieldCalcOrder(2, 1));
  ASSERT_EQ(1, api.SetFormFieldCalcOrder(4, 2));
  // Placing 6 at position 1 inserts it before the others: [6, 2, 4].
  ASSERT_EQ(1, api.SetFormFieldCalcOrder(6, 1));
  EXPECT_EQ("[ " + RefOf(api, 6) + " " + RefOf(api, 2) + " " + RefOf(api, 4) + " ]",
            form->GetValue("CO")->Serialize());
  // Position 3 moves 6 to the end, to give [2, 4, 6].
  ASSERT_EQ(1, api.SetFormFieldCalcOrder(6, 3));
  EXPECT_EQ("[ " + RefOf(api, 2) + " " + RefOf(api, 4) + " " + RefOf(api, 6) + " ]",
            form->GetValue("CO")->Serialize());
  // Positions are 1 to one past the last: a field not listed yet may be
  // appended, never placed beyond.
  for (int32_t order : {0, -2, 5, 100})
    EXPECT_EQ(0, api.SetFormFieldCalcOrder(1, order));
  EXPECT_EQ(3, form->GetValue("CO")->AsArray()->Count());
  // With three entries, 4 is one past the last and appends field 1.
  ASSERT_EQ(1, api.SetFormFieldCalcOrder(1, 4));
  EXPECT_EQ(4, form->GetValue("CO")->AsArray()->Count());
  std::map<std::string, std::string> judged = SaveAndJudge(api, "orders");
  EXPECT_EQ(1u, judged.count("pick"));
}

}  // namespace

namespace {

// Entries held by reference are changed where they are, never replaced.
TEST(FormMaking, EntriesHeldByReferenceAreChangedInPlace) {
  // "Fields", "DR", its "Font", "CO", the widget's "MK" and "AA", and the page's "Annots" are each
  // separate objects reached by reference.
  PdfText pdf;
  pdf.Header("1.7");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 25 0 R >>");
  pdf.Object(5, "<< /Fields 20 0 R /DR 21 0 R /CO 22 0 R /DA (/Helv 0 Tf 0 g) >>");
  pdf.Object(6, "<< /Type /Annot /Subtype /Widget /P 3 0 R /T (t) /FT /Tx /Rect [0 0 9 9] "
                "/MK 24 0 R /AA 26 0 R >>");
  pdf.Object(14, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.Object(20, "[6 0 R]");
  pdf.Object(21, "<< /Font 23 0 R >>");
  pdf.Object(22, "[6 0 R]");
  pdf.Object(23, "<< /Helv 14 0 R >>");
  pdf.Object(24, "<< /BG [1 0 0] /CA (keep) >>");
  pdf.Object(25, "[6 0 R]");
  pdf.Object(26, "<< /K << /S /JavaScript /JS (k) >> >>");
  pdf.XRefSubsections();
  pdf.Trailer("/Size 27 /Root 1 0 R");
  pdf.StartXRef();
  LoadedForm doc(pdf.Text());
  TKestrel0712& api = doc.api;
  // Standard font 0 adds "/Cour" to the font dictionary (object 23).
  ASSERT_EQ(1, api.SetFormFieldStandardFont(1, 0));
  ASSERT_EQ(1, api.SetFormFieldBackgroundColor(1, 0, 1, 0));
  ASSERT_EQ(1, api.FormFieldJavaScriptAction(1, "F", "f"));
  // The new field is added to "Fields" and its widget to page 1's "Annots".
  ASSERT_EQ(2, api.NewFormField("second", 1));
  ASSERT_EQ(1, api.SetFormFieldCalcOrder(2, 1));
  TPDFDocument& d = *api.CurrentDocument;
  auto text = [&](int32_t number) { return d.ResolveIndirect(number, 0)->Serialize(); };
  // Objects 20, 22 and 25 keep their numbers and gain the new field's reference; in "CO" it comes
  // first because of position 1.
  EXPECT_EQ("[ 6 0 R " + RefOf(api, 2) + " ]", text(20));
  EXPECT_EQ("[ " + RefOf(api, 2) + " 6 0 R ]", text(22));
  EXPECT_EQ("[ 6 0 R " + RefOf(api, 2) + " ]", text(25));
  EXPECT_NE(std::string::npos, text(23).find("/Cour")) << text(23);
  // "MK" keeps "CA" while its "BG" changes, and "AA" keeps "K" beside the new "F".
  EXPECT_NE(std::string::npos, text(24).find("/CA (keep)")) << text(24);
  EXPECT_NE(std::string::npos, text(24).find("/BG [ 0 1 0 ]")) << text(24);
  EXPECT_NE(std::string::npos, text(26).find("/K")) << text(26);
  EXPECT_NE(std::string::npos, text(26).find("/F")) << text(26);
  EXPECT_EQ("k", api.GetFormFieldJavaScript(1, "K"));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "in-place");
  EXPECT_EQ(1u, judged.count("second"));
}

}  // namespace
