// Filling in: values of text, button, choice and signature fields, default
// values, the longest text, and what changing a value does to appearances;
// every saved form read back by pikepdf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/Form.h"
#include "forms/FormDocs.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// Each case loads a fresh copy of the sample form, so values set in one case never carry into the
// next; the expected entries are checked against pikepdf's reading of the saved file.
TEST(FormValues, EachTypeStoresItsValueAsViewersReadIt) {
  struct Case {
    const char* title;
    std::vector<std::string> values;  // set in turn
    const char* read;                 // GetFormFieldValue afterwards
    const char* v;                    // "V" as pikepdf reads it
    const char* extra;                // another entry, KEY=VALUE, as pikepdf reads it
  };
  const Case cases[] = {
      {"name.first", {"Zo\xE9 \x80"}, "Zo\xE9 \x80", "Zoé €", "AP=no"},
      {"agree", {"Yes"}, "Yes", "/Yes", "AS=/Yes"},
      // A lone check box shows only a state it can draw.
      {"agree", {"Maybe"}, "Maybe", "/Maybe", "AS=/Off"},
      {"color", {"Blue"}, "Blue", "/Blue", "AS=/Blue"},
      // Choosing twice in a list of several choices: both chosen, the
      // indexes in order.
      {"pick", {"C", "A"}, "C\r\nA\r\n", "[C A]", "I=[0 2]"},
      {"pick", {"A", "A"}, "A\r\nA\r\n", "[A A]", "I=[0]"},
      // An option that is not there clears the choice.
      {"pick", {"A", "Z"}, "", "-", "I=-"},
  };
  for (const Case& c : cases) {
    // Several cases share a title, so the trace adds the expected V to tell them apart.
    SCOPED_TRACE(std::string(c.title) + " " + c.v);
    LoadedForm doc(SampleForm());
    TKestrel0712& api = doc.api;
    const int32_t index = api.FindFormFieldByTitle(c.title);
    // An index of 0 is taken as no field with that title and stops the case before any value is
    // set.
    ASSERT_NE(0, index);
    // Every value in turn must be accepted; for the list case {"C", "A"} the read value then holds
    // both, each ending in CR LF.
    for (const std::string& value : c.values) ASSERT_EQ(1, api.SetFormFieldValue(index, value));
    EXPECT_EQ(c.read, api.GetFormFieldValue(index));
    // SaveAndJudge's result is keyed by field title, with the form's own NeedAppearances line
    // under its own key; Field picks one entry from a field's line.
    std::map<std::string, std::string> judged = SaveAndJudge(api, "value");
    EXPECT_EQ(c.v, Field(judged[c.title], "V"));
    const std::string extra = c.extra;
    const std::size_t eq = extra.find('=');
    // Example: "I=[0 2]" gives eq 1, so the key is "I" and the expected value "[0 2]".
    EXPECT_EQ(extra.substr(eq + 1), Field(judged[c.title], extra.substr(0, eq)));
    // Each case, whatever the field type, expects the saved form to ask the viewer to draw
    // appearances.
    EXPECT_EQ("NeedAppearances=true", judged["NeedAppearances"]);
  }
}

TEST(FormValues, RadioStatesGoToTheWidgetThatHasThem) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // Field 5 is the radio group read back under "color"; its kids 2 and 3 are then checked one by
  // one.
  ASSERT_EQ(1, api.SetFormFieldValue(5, "Red"));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "radio");
  // The kids have no titles: their lines are "color." in turn; read them
  // in the file instead.
  TPDFForm& form = TPDFForm::Of(*api.CurrentDocument);
  // The kid's index is turned into its field object, whose dictionary holds the widget's AS state.
  TPDFField* red = form.Target(api.GetFormFieldSubTempIndex(5, 2));
  ASSERT_NE(nullptr, red);
  EXPECT_EQ("/Red", form.Dictionary(*red)->GetValue("AS")->Serialize());
  TPDFField* blue = form.Target(api.GetFormFieldSubTempIndex(5, 3));
  ASSERT_NE(nullptr, blue);
  // The widget with no Red state is switched off rather than left as it was.
  EXPECT_EQ("/Off", form.Dictionary(*blue)->GetValue("AS")->Serialize());
  EXPECT_EQ("/Red", Field(judged["color"], "V"));
}

TEST(FormValues, ChoiceFieldsThatTakeTypedTextKeepIt) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // A combo box that may be edited (bits 18 and 19).
  ASSERT_EQ(1, api.SetFormFieldFlags(6, 131072 | 262144));
  // With the combo flag set, the choice type reads 2.
  EXPECT_EQ(2, api.GetFormFieldChoiceType(6));
  ASSERT_EQ(1, api.SetFormFieldValue(6, "typed"));
  ASSERT_EQ(1, api.SetFormFieldValue(6, "b"));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "combo");
  EXPECT_EQ("b", Field(judged["pick"], "V"));
  EXPECT_EQ("[1]", Field(judged["pick"], "I"));
  EXPECT_EQ("[A [b B] C]", Field(judged["pick"], "Opt"));
  EXPECT_EQ(std::to_string(131072 | 262144), Field(judged["pick"], "Ff"));
  ASSERT_EQ(1, api.SetFormFieldValue(6, "typed"));
  judged = SaveAndJudge(api, "combo-typed");
  EXPECT_EQ("typed", Field(judged["pick"], "V"));
  EXPECT_EQ("-", Field(judged["pick"], "I"));
  EXPECT_EQ(1, api.GetFormFieldChoiceType(1));
}

TEST(FormValues, DefaultValuesTakeTheFormsOfValues) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // Defaults go to the text field, the check box and the list, while their current values stay as
  // loaded: V "Ann" and AS /Off below.
  ASSERT_EQ(1, api.SetFormFieldDefaultValue(2, "Default"));
  ASSERT_EQ(1, api.SetFormFieldDefaultValue(4, "Yes"));
  ASSERT_EQ(1, api.SetFormFieldDefaultValue(6, "b"));
  EXPECT_EQ("Default", api.GetFormFieldDefaultValue(2));
  EXPECT_EQ("Yes", api.GetFormFieldDefaultValue(4));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "defaults");
  EXPECT_EQ("Default", Field(judged["name.first"], "DV"));
  EXPECT_EQ("Ann", Field(judged["name.first"], "V"));
  // The button's default is stored as a name, like its value.
  EXPECT_EQ("/Yes", Field(judged["agree"], "DV"));
  EXPECT_EQ("/Off", Field(judged["agree"], "AS"));
  EXPECT_EQ("[b]", Field(judged["pick"], "DV"));  // a list of several choices
  EXPECT_EQ("-", Field(judged["pick"], "I"));
}

TEST(FormValues, TheLongestTextCutsCharactersNotBytes) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // The value is set first and the length limit after, so the limit truncates a stored value:
  // "abcdef" with 3 gives "abc".
  ASSERT_EQ(1, api.SetFormFieldValue(2, "abcdef"));
  ASSERT_EQ(1, api.SetFormFieldMaxLen(2, 3));
  EXPECT_EQ("abc", api.GetFormFieldValue(2));
  EXPECT_EQ(3, api.GetFormFieldMaxLen(2));
  // Field 3 keeps the MaxLen of 20 it was loaded with until it is changed below.
  EXPECT_EQ(20, api.GetFormFieldMaxLen(3));
  // UTF-16: three characters, one of them a surrogate pair.
  ASSERT_EQ(1, api.SetFormFieldValue(3, std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00\x00\x42\x00\x43", 12)));
  // With a limit of 2, only A and the surrogate pair's character remain; pikepdf reads them back
  // as A and four UTF-8 bytes.
  ASSERT_EQ(1, api.SetFormFieldMaxLen(3, 2));
  // A very large limit is accepted and saved as it is, while a negative one is refused with 0 and
  // changes nothing.
  ASSERT_EQ(1, api.SetFormFieldMaxLen(1, 2000000000));
  EXPECT_EQ(0, api.SetFormFieldMaxLen(1, -5));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "maxlen");
  EXPECT_EQ("abc", Field(judged["name.first"], "V"));
  EXPECT_EQ("A\xF0\x9F\x98\x80", Field(judged["name.last"], "V"));
  EXPECT_EQ("2000000000", Field(judged["name"], "MaxLen"));
}

TEST(FormValues, AppearancesGoOrStayByTheFormsSetting) {
  struct Case {
    const char* formExtra;
    const char* need;
  };
  // Appearances are not drawn yet, so a form that draws its own is told to
  // have the viewer draw them.
  const Case cases[] = {{"", "true"}, {"/NeedAppearances true", "true"}, {"/NeedAppearances false", "true"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formExtra);
    // Every appearance in the fixture points at object 15.
    const std::string ap = " /AP << /N 15 0 R >>";
    LoadedForm doc(FormFile("7 0 R 8 0 R", "6 0 R 8 0 R",
                            {{6, "<< /T (t) /FT /Tx /Kids [7 0 R]" + ap + " >>"},
                             {7, "<< /Type /Annot /Subtype /Widget /P 3 0 R /Parent 6 0 R /T (k) "
                                 "/Rect [0 0 9 9]" + ap + " >>"},
                             {8, "<< /Type /Annot /Subtype /Widget /P 3 0 R /T (c) /FT /Btn "
                                 "/Rect [0 0 9 9] /AS /Off /AP << /N << /On 15 0 R /Off 15 0 R >> >> >>"}},
                            c.formExtra));
    TKestrel0712& api = doc.api;
    ASSERT_EQ(1, api.SetFormFieldValue(1, "x"));
    // "On" is one of the states in object 8's /N dictionary, so the check box can show it with its
    // existing drawing.
    ASSERT_EQ(1, api.SetFormFieldValue(3, "On"));
    std::map<std::string, std::string> judged = SaveAndJudge(api, "appearances");
    EXPECT_EQ(std::string("NeedAppearances=") + c.need, judged["NeedAppearances"]);
    // After the value change the text field and its widget lose AP, while the check box keeps its
    // own.
    EXPECT_EQ("AP=no", "AP=" + Field(judged["t"], "AP"));
    EXPECT_EQ("AP=no", "AP=" + Field(judged["t.k"], "AP"));
    EXPECT_EQ("AP=yes", "AP=" + Field(judged["c"], "AP"));
  }
}

TEST(FormValues, SignatureFieldsTakeTaggedEntries) {
  LoadedForm doc(FormFile("6 0 R", "6 0 R",
                          {{6, "<< /Type /Annot /Subtype /Widget /P 3 0 R /T (sig) /FT /Sig "
                               "/Rect [0 0 9 9] >>"}}));
  TKestrel0712& api = doc.api;
  // A value without a Kestrel tag is refused, and the field stays empty.
  EXPECT_EQ(0, api.SetFormFieldValue(1, "no tag"));
  EXPECT_EQ("", api.GetFormFieldValue(1));
  // Each tagged call adds one entry to the signature value; ExtraCert adds to the Cert array,
  // giving (one) (two).
  ASSERT_EQ(1, api.SetFormFieldValue(1, "KestrelName:Jo"));
  ASSERT_EQ(1, api.SetFormFieldValue(1, "KestrelReason:Approved"));
  ASSERT_EQ(1, api.SetFormFieldValue(1, "KestrelCert:one"));
  ASSERT_EQ(1, api.SetFormFieldValue(1, "KestrelExtraCert:two"));
  const std::string value = api.GetFormFieldValue(1);
  for (const char* part : {"/Type /Sig", "/Name (Jo)", "/Reason (Approved)", "/Cert [ (one) (two) ]",
                           "/ByteRange [ 999999990 999999991 999999992 999999993 ]"})
    EXPECT_NE(std::string::npos, value.find(part)) << part << " in " << value;
  std::map<std::string, std::string> judged = SaveAndJudge(api, "signature");
  // pikepdf writes the V dictionary's Name entry without parentheses.
  EXPECT_NE(std::string::npos, Field(judged["sig"], "V").find("/Name Jo"));
}

}  // namespace
