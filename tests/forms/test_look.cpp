// How fields look and behave: the font, size and colour of "DA", the
// widget's "MK", "BS" and "H", field and widget flags, descriptions and
// actions; every saved form judged by pdfcheck and read back by pikepdf.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/Form.h"
#include "forms/FormDocs.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

TEST(FormLook, FontSizeAndColourOfTheDefaultAppearance) {
  // set applies one change to a fresh form; field is the field whose saved "DA" must then equal
  // da.
  struct Case {
    std::function<int32_t(TKestrel0712&)> set;
    int32_t field;
    const char* da;
  };
  const Case cases[] = {
      // "first" inherits "/Helv 12 Tf 1 0 0.5 rg" from "name".
      {[](TKestrel0712& a) { return a.SetFormFieldTextSize(2, 9.5); }, 2, "/Helv 9.5 Tf 1 0 0.5 rg"},
      {[](TKestrel0712& a) { return a.SetFormFieldColor(2, 0, 0.25, 1); }, 2, "/Helv 12 Tf 0 0.25 1 rg"},
      {[](TKestrel0712& a) { return a.SetFormFieldColorCMYK(2, 0, 0, 0, 1); }, 2, "/Helv 12 Tf 0 0 0 1 k"},
      // The form's "/Helv 0 Tf 0 g".
      {[](TKestrel0712& a) { return a.SetFormFieldStandardFont(4, 9); }, 4, "/TiBo 0 Tf 0 g"},
      {[](TKestrel0712& a) { return a.SetFormFieldFont(4, 1); }, 4, "/Helv 0 Tf 0 g"},
      {[](TKestrel0712& a) { return a.SetFormFieldColor(4, 1, 0, 0); }, 4, "/Helv 0 Tf 1 0 0 rg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.da);
    // Each case loads its own form, so the changes never build on one another.
    LoadedForm doc(SampleForm());
    ASSERT_EQ(1, c.set(doc.api));
    std::map<std::string, std::string> judged = SaveAndJudge(doc.api, "da");
    // The judged map is keyed by full title, and Field picks one entry from that field's line.
    EXPECT_EQ(c.da, Field(judged[doc.api.GetFormFieldTitle(c.field)], "DA"));
  }
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // Standard fonts 14 and -1 are refused, and form font 2 is refused while the form holds only one
  // font.
  EXPECT_EQ(0, api.SetFormFieldStandardFont(4, 14));
  EXPECT_EQ(0, api.SetFormFieldStandardFont(4, -1));
  EXPECT_EQ(0, api.SetFormFieldFont(4, 2));
  // Font 13 is accepted and the standard font joins the form's fonts, so the count below becomes
  // 2.
  ASSERT_EQ(1, api.SetFormFieldStandardFont(4, 13));
  EXPECT_EQ("ZapfDingbats", api.GetFormFieldFontName(4));
  EXPECT_EQ(2, api.GetFormFontCount());
  ASSERT_EQ(1, api.SetFormFieldColor(1, 0.5, 0.25, 0.125));
  // An RGB colour has three components: component 3 is 0.125, and component 4 reads 0.
  EXPECT_EQ(0.125, api.GetFormFieldColor(1, 3));
  EXPECT_EQ(0, api.GetFormFieldColor(1, 4));
  // A separation must be added before a field can use it.
  EXPECT_EQ(0, api.SetFormFieldColorSep(1, "Unknown ink", 0.5));
  ASSERT_EQ(1, api.AddSeparationColor("Gold", 0, 0.2, 0.8, 0));
  ASSERT_EQ(1, api.SetFormFieldColorSep(1, "Gold", 0.5));
  // For a separation colour, component 1 reads the tint.
  EXPECT_EQ(0.5, api.GetFormFieldColor(1, 1));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "da-more");
  const std::string da = Field(judged["name"], "DA");
  // The font part of "DA" is kept, and the colour is written as a named colour space set with "cs"
  // and filled with "scn".
  EXPECT_EQ(0u, da.find("/Helv 12 Tf /KestrelCS")) << da;
  EXPECT_NE(std::string::npos, da.find(" cs 0.5 scn")) << da;
}

TEST(FormLook, WidgetColoursBordersCaptionsAndHighlight) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  ASSERT_EQ(1, api.SetFormFieldBackgroundColor(6, 1, 0.5, 0));
  ASSERT_EQ(1, api.SetFormFieldBorderColorCMYK(6, 0, 0, 0, 1));
  // Component 2 of (1, 0.5, 0) is 0.5. The CMYK border has four components, so component 5 reads
  // 0.
  EXPECT_EQ(0.5, api.GetFormFieldBackgroundColor(6, 2));
  EXPECT_EQ(1, api.GetFormFieldBorderColor(6, 4));
  EXPECT_EQ(0, api.GetFormFieldBorderColor(6, 5));
  ASSERT_EQ(1, api.SetFormFieldCaption(6, "Pick \x80"));
  // The caption's byte comes back unchanged, and the saved file reads it as the euro sign, as the
  // "MK" check below shows.
  EXPECT_EQ("Pick \x80", api.GetFormFieldCaption(6));
  ASSERT_EQ(1, api.SetFormFieldRotation(6, 270));
  // 45 is refused and leaves the 270 set before.
  EXPECT_EQ(0, api.SetFormFieldRotation(6, 45));
  EXPECT_EQ(270, api.GetFormFieldRotation(6));
  ASSERT_EQ(1, api.SetFormFieldHighlightMode(6, 3));
  // Mode 3 is saved as "/P", and mode 9 is accepted and saved as "/N".
  ASSERT_EQ(1, api.SetFormFieldHighlightMode(4, 9));
  api.SetMeasurementUnits(2);  // inches
  // Width and dash lengths are taken in inches: 1 in = 72, 0.5 in = 36 and 0.25 in = 18 in the
  // saved "BS", where style 1 becomes "/S /D".
  ASSERT_EQ(1, api.SetFormFieldBorderStyle(6, 1, 1, 0.5, 0.25));
  EXPECT_EQ(1, api.GetFormFieldBorderStyle(6));
  EXPECT_DOUBLE_EQ(1, api.GetFormFieldBorderProperty(6, 1));
  EXPECT_DOUBLE_EQ(0.25, api.GetFormFieldBorderProperty(6, 3));
  // Property 4 is past the ones kept and reads 0.
  EXPECT_EQ(0, api.GetFormFieldBorderProperty(6, 4));
  // Style 7 is accepted, yet the style and property 2 both read back as 0.
  ASSERT_EQ(1, api.SetFormFieldBorderStyle(4, 7, 0, 1, 1));
  EXPECT_EQ(0, api.GetFormFieldBorderStyle(4));
  EXPECT_EQ(0, api.GetFormFieldBorderProperty(4, 2));
  // None of 9, 150 or -3 appears in the saved "IF" and "TP", as the last check shows.
  ASSERT_EQ(1, api.SetFormFieldIconStyle(4, 9, 150, -3, 1, 2));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "look");
  EXPECT_EQ("<</BC [0 0 0 1] /BG [1 0.5 0] /CA Pick € /R 270>>", Field(judged["pick"], "MK"));
  EXPECT_EQ("/P", Field(judged["pick"], "H"));
  EXPECT_EQ("/N", Field(judged["agree"], "H"));
  EXPECT_EQ("<</D [36 18] /S /D /Type /Border /W 72>>", Field(judged["pick"], "BS"));
  EXPECT_EQ("<</IF <</A [1 0] /S /P /SW /S>> /TP 0>>", Field(judged["agree"], "MK"));
}

TEST(FormLook, FieldFlagsByMeaning) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // The fifth argument, 2, sets nothing: only the values 1 turn flags on.
  ASSERT_EQ(1, api.SetFormFieldTextFlags(2, 1, 0, 1, 1, 2));
  // Multiline, file select and do-not-spell-check on top of the inherited
  // 4096 (multiline already).
  EXPECT_EQ(4096 | (1 << 20) | (1 << 22), api.GetFormFieldFlags(2));
  const int32_t expected[] = {1, 0, 1, 1, 0, 0};
  // Kinds 1 to 5 read back in the same order as the setter's arguments; kind 6 stays 0.
  for (int32_t kind = 1; kind <= 6; ++kind) EXPECT_EQ(expected[kind - 1], api.GetFormFieldTextFlags(2, kind));
  EXPECT_EQ(0, api.GetFormFieldTextFlags(2, 7));
  EXPECT_EQ(0, api.SetFormFieldTextFlags(6, 1, 1, 1, 1, 1));  // not a text field
  ASSERT_EQ(1, api.SetFormFieldComb(2, 1));
  EXPECT_EQ(1, api.GetFormFieldComb(2));
  // The value 2 turns comb off rather than on.
  ASSERT_EQ(1, api.SetFormFieldComb(2, 2));
  EXPECT_EQ(0, api.GetFormFieldComb(2));
  // Do-not-spell-check counts for lists too; multiline does not.
  ASSERT_EQ(1, api.SetFormFieldFlags(6, (1 << 22) | (1 << 12)));
  EXPECT_EQ(1, api.GetFormFieldTextFlags(6, 4));
  EXPECT_EQ(0, api.GetFormFieldTextFlags(6, 1));
  // "agree" had no flags, so being read-only alone makes its saved "Ff" equal 1.
  ASSERT_EQ(1, api.SetFormFieldReadOnly(4, 1));
  EXPECT_EQ(1, api.GetFormFieldReadOnly(4));
  // Clearing read-only on "name.first" leaves its other bits, as the saved "Ff" below shows.
  ASSERT_EQ(1, api.SetFormFieldReadOnly(2, 0));
  ASSERT_EQ(1, api.SetFormFieldAlignment(2, 2));
  // Alignment 4 is refused. Field 3 has no alignment of its own and still inherits 1.
  EXPECT_EQ(0, api.SetFormFieldAlignment(2, 4));
  EXPECT_EQ(2, api.GetFormFieldAlignment(2));
  EXPECT_EQ(1, api.GetFormFieldAlignment(3));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "flags");
  EXPECT_EQ(std::to_string(4096 | (1 << 20) | (1 << 22)), Field(judged["name.first"], "Ff"));
  EXPECT_EQ("1", Field(judged["agree"], "Ff"));
  EXPECT_EQ("2", Field(judged["name.first"], "Q"));
}

TEST(FormLook, VisibleAndPrintableKeepEachOtherAndOtherBits) {
  // The rows show the rules. Visible reads 0 when bit 2 or 32 is set, and printable reads 1 only
  // when 4 is set without 2. Setting both off writes 2 | 32, visible but not printable writes 0,
  // and printable but not visible writes 4 | 32. Any other bit stays.
  struct Case {
    const char* f;  // the widget's "F" before, or "" for none
    int32_t visible, printable;
    int32_t wasVisible, wasPrintable;
    int32_t after;  // "F" after setting both
  };
  const Case cases[] = {
      {"", 1, 1, 1, 0, 4},       {"", 0, 1, 1, 0, 36},        {"4", 0, 0, 1, 1, 34},
      {"36", 1, 0, 0, 1, 0},     {"2", 0, 1, 0, 0, 36},       {"128 ", 0, 0, 1, 0, 162},
      {"38", 1, 1, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("F ") + c.f);
    // An empty f means the widget has no "F" entry at all.
    const std::string f = *c.f ? std::string(" /F ") + c.f : "";
    LoadedForm doc(FormFile("6 0 R", "6 0 R",
                            {{6, "<< /Type /Annot /Subtype /Widget /P 3 0 R /T (w) /FT /Tx "
                                 "/Rect [0 0 9 9]" + f + " >>"}}));
    TKestrel0712& api = doc.api;
    EXPECT_EQ(c.wasVisible, api.GetFormFieldVisible(1));
    EXPECT_EQ(c.wasPrintable, api.GetFormFieldPrintable(1));
    ASSERT_EQ(1, api.SetFormFieldVisible(1, c.visible));
    ASSERT_EQ(1, api.SetFormFieldPrintable(1, c.printable));
    // For example "128 " with both off keeps 128 and adds 2 | 32, which gives 162.
    EXPECT_EQ(c.after, api.GetFormFieldAnnotFlags(1));
    EXPECT_EQ(c.visible, api.GetFormFieldVisible(1));
    EXPECT_EQ(c.printable, api.GetFormFieldPrintable(1));
  }
}

TEST(FormLook, DescriptionsScriptsAndLinks) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  ASSERT_EQ(1, api.SetFormFieldDescription(2, "First name \x80"));
  // The description's byte comes back unchanged here; pikepdf reads it as the euro sign.
  EXPECT_EQ("First name \x80", api.GetFormFieldDescription(2));
  ASSERT_EQ(1, api.FormFieldJavaScriptAction(2, "U", "app.alert('up');"));
  ASSERT_EQ(1, api.FormFieldJavaScriptAction(2, "K", "AFNumber_Keystroke(2);"));
  api.SetJavaScriptMode(2);
  // After mode 2 the script is stored as a stream, which is why the pikepdf line reads it with
  // read_bytes().
  ASSERT_EQ(1, api.FormFieldJavaScriptAction(2, "F", "AFNumber_Format(2);"));
  ASSERT_EQ(1, api.FormFieldWebLinkAction(6, "U", "https://example.org/a?b=c"));
  ASSERT_EQ(1, api.FormFieldWebLinkAction(6, "E", "https://example.org/enter"));
  // An empty trigger is refused.
  EXPECT_EQ(0, api.FormFieldWebLinkAction(6, "", "x"));
  // A radio button's encoded index takes no script.
  EXPECT_EQ(0, api.FormFieldJavaScriptAction(api.GetFormFieldSubTempIndex(5, 2), "U", "x"));
  EXPECT_EQ("app.alert('up');", api.GetFormFieldJavaScript(2, "U"));
  EXPECT_EQ("AFNumber_Keystroke(2);", api.GetFormFieldJavaScript(2, "K"));
  EXPECT_EQ("AFNumber_Format(2);", api.GetFormFieldJavaScript(2, "F"));
  // A trigger with no action reads empty.
  EXPECT_EQ("", api.GetFormFieldJavaScript(2, "X"));
  EXPECT_EQ("https://example.org/a?b=c", api.GetFormFieldWebLink(6, "U"));
  EXPECT_EQ("https://example.org/enter", api.GetFormFieldWebLink(6, "E"));
  const std::string path = OutputPath("forms", "actions.pdf").string();
  ASSERT_EQ(1, api.SaveToFile(path));
  // pdfcheck prints nothing for a file it accepts.
  EXPECT_EQ("", RunPdfCheck(path));
  // "Fields" holds only the top-level fields "name", "agree", "color" and "pick", so f[3] is
  // "pick" (field 6) and f[0].Kids[0] is "name.first". "U" lands in "A", and "K", "F" and "E" land
  // in "AA".
  const std::string out = CheckedOutput(
      "/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
      "f=p.Root.AcroForm.Fields; k=f[0].Kids[0]; c=f[3]; "
      "print(k.TU, k.A.JS, k.AA.K.JS, k.AA.F.JS.read_bytes().decode(), c.A.URI, c.AA.E.URI, sep='|')\" '" +
      path + "'");
  EXPECT_EQ("First name €|app.alert('up');|AFNumber_Keystroke(2);|AFNumber_Format(2);|"
            "https://example.org/a?b=c|https://example.org/enter\n",
            out);
}

}  // namespace

namespace {

TEST(FormLook, FormFontsNeedAppearancesIconsAndSeparationLooks) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  EXPECT_EQ(1, api.GetFormFontCount());
  EXPECT_EQ("Helvetica", api.GetFormFontName(1));
  // Font 0 is not a font of the document and is refused.
  EXPECT_EQ(0, api.AddFormFont(0));
  const int32_t courier = api.AddStandardFont(0);
  EXPECT_EQ(2, api.AddFormFont(courier));
  // Adding the same font again returns its existing index instead of a second copy.
  EXPECT_EQ(2, api.AddFormFont(courier));
  EXPECT_EQ("Courier", api.GetFormFontName(2));
  ASSERT_EQ(1, api.SetFormFieldFont(6, 2));
  EXPECT_EQ("Courier", api.GetFormFieldFontName(6));
  EXPECT_EQ(1, api.SetNeedAppearances(0));
  // A font from another instance's document is not one of this document.
  TKestrel0712 other;
  // The font belongs to another instance's document and is refused.
  EXPECT_EQ(0, api.AddFormFont(other.AddStandardFont(1)));

  ASSERT_EQ(1, api.AddSeparationColor("Gold", 0, 0.2, 0.8, 0));
  ASSERT_EQ(1, api.SetFormFieldBackgroundColorSep(6, "Gold", 0.75));
  // "Silver" was never added, so it is refused.
  EXPECT_EQ(0, api.SetFormFieldBorderColorSep(6, "Silver", 0.75));
  ASSERT_EQ(1, api.SetFormFieldBorderColor(6, 0, 0, 1));
  ASSERT_EQ(1, api.SetFormFieldBackgroundColorCMYK(4, 0.1, 0.2, 0.3, 0.4));
  // The separation background reads its tint, 0.75, as component 1.
  EXPECT_EQ(0.75, api.GetFormFieldBackgroundColor(6, 1));
  EXPECT_EQ(0.4, api.GetFormFieldBackgroundColor(4, 4));

  // An icon is a captured page of this document.
  api.NewPage();
  api.NewPage();
  // Two new pages make three, and page 3 is captured.
  const int32_t capture = api.CapturePage(3);
  ASSERT_NE(0, capture);
  // capture + 1 is no capture, and icon kind 3 is refused.
  EXPECT_EQ(0, api.SetFormFieldIcon(4, 0, capture + 1));
  EXPECT_EQ(0, api.SetFormFieldIcon(4, 3, capture));
  ASSERT_EQ(1, api.SetFormFieldIcon(4, 1, capture));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "icons");
  EXPECT_EQ("NeedAppearances=true", judged["NeedAppearances"]);
  const std::string pick = Field(judged["pick"], "MK");
  // The separation background is saved as its tint with the named colour space beside it.
  EXPECT_EQ(0u, pick.find("<</BC [0 0 1] /BG [0.75] /KestrelBGColorSpace /KestrelCS")) << pick;
  const std::string agree = Field(judged["agree"], "MK");
  // Icon kind 1 is saved under "RI" as a form XObject.
  EXPECT_EQ(0u, agree.find("<</BG [0.1 0.2 0.3 0.4] /RI <<")) << agree;
  EXPECT_NE(std::string::npos, agree.find("/Subtype /Form")) << agree;
}

}  // namespace
