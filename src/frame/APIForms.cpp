// Form fields of the selected document: the list, values, making and
// removing fields, their place on pages, flags and looks.
#include "document/Document.h"
#include "document/JavaScript.h"
#include "document/TextConvert.h"
#include "forms/Form.h"
#include "frame/API.h"
#include "pages/Capture.h"

namespace kestrel {

namespace {

// Form fetches the document's form, and Result turns a bool into 1 or 0.
TPDFForm& Form(TPDFDocument* doc) { return TPDFForm::Of(*doc); }

int32_t Result(bool ok) { return ok ? 1 : 0; }

}  // namespace

// ---- the form

int32_t TKestrel0712::FormFieldCount() { return Form(CurrentDocument).Count(); }

int32_t TKestrel0712::SetNeedAppearances(int32_t NeedAppearances) {
  // Any nonzero value is passed on as true.
  return Result(Form(CurrentDocument).SetNeedAppearances(NeedAppearances != 0));
}

int32_t TKestrel0712::AddFormFont(int32_t FontID) { return Form(CurrentDocument).AddFormFont(FontID); }

int32_t TKestrel0712::GetFormFontCount() { return Form(CurrentDocument).FormFontCount(); }

Bytes TKestrel0712::GetFormFontName(int32_t FontIndex) {
  return Form(CurrentDocument).FormFontName(FontIndex);
}

// ---- finding fields

int32_t TKestrel0712::FindFormFieldByTitle(Bytes Title) { return Form(CurrentDocument).Find(Title); }

Bytes TKestrel0712::GetFormFieldTitle(int32_t Index) {
  const TPDFField* field = Form(CurrentDocument).At(Index);
  // FullTitle is returned here, while GetFormFieldChildTitle returns the field's own Title.
  return field ? field->FullTitle : Bytes();
}

Bytes TKestrel0712::GetFormFieldChildTitle(int32_t Index) {
  const TPDFField* field = Form(CurrentDocument).At(Index);
  return field ? field->Title : Bytes();
}

int32_t TKestrel0712::SetFormFieldChildTitle(int32_t Index, Bytes Title) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // Fails with 0 when Index names no field or when the form rejects the title.
  return Result(field && Form(CurrentDocument).SetChildTitle(*field, Title));
}

int32_t TKestrel0712::GetFormFieldType(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).Type(*field) : 0;
}

int32_t TKestrel0712::GetFormFieldSubCount(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // Counts the sub-entries the form reports for the field; an unknown field gives 0.
  return field ? static_cast<int32_t>(Form(CurrentDocument).Subs(*field).size()) : 0;
}

Bytes TKestrel0712::GetFormFieldSubName(int32_t Index, int32_t SubIndex) {
  TPDFForm& form = Form(CurrentDocument);
  TPDFField* field = form.Target(Index);
  if (!field) return {};
  const std::vector<TFieldSub>& subs = form.Subs(*field);
  // SubIndex counts from 1, so SubIndex 1 reads subs[0]. Zero or values past the end give empty
  // bytes.
  if (SubIndex < 1 || SubIndex > static_cast<int32_t>(subs.size())) return {};
  const Bytes& name = subs[static_cast<std::size_t>(SubIndex - 1)].Name;
  // Only names of choice fields are converted with PdfTextToHost; the rest are returned as stored.
  return form.Type(*field) == kFieldChoice ? PdfTextToHost(name) : name;
}

int32_t TKestrel0712::GetFormFieldSubTempIndex(int32_t Index, int32_t SubIndex) {
  return Form(CurrentDocument).SubTempIndex(Index, SubIndex);
}

// ---- values

Bytes TKestrel0712::GetFormFieldValue(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // Reads the value stored under "V". The default-value getter uses the same path with "DV".
  return field ? Form(CurrentDocument).Value(*field, "V") : Bytes();
}

int32_t TKestrel0712::SetFormFieldValue(int32_t Index, Bytes Value) {
  return Result(Form(CurrentDocument).SetValue(Index, Value, "V"));
}

Bytes TKestrel0712::GetFormFieldValueByTitle(Bytes Title) {
  // The index Find returns is passed straight to At, so a title that is not found gives whatever
  // At returns for that index.
  TPDFField* field = Form(CurrentDocument).At(Form(CurrentDocument).Find(Title));
  return field ? Form(CurrentDocument).Value(*field, "V") : Bytes();
}

int32_t TKestrel0712::SetFormFieldValueByTitle(Bytes Title, Bytes Value) {
  TPDFForm& form = Form(CurrentDocument);
  const std::vector<int32_t> all = form.FindAll(Title);
  // Every field with the title is set. The SetValue results are ignored, so 1 only means at least
  // one field matched.
  for (int32_t index : all) form.SetValue(index, Value, "V");
  return Result(!all.empty());
}

Bytes TKestrel0712::GetFormFieldDefaultValue(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).Value(*field, "DV") : Bytes();
}

int32_t TKestrel0712::SetFormFieldDefaultValue(int32_t Index, Bytes Value) {
  return Result(Form(CurrentDocument).SetValue(Index, Value, "DV"));
}

// ---- making and removing

int32_t TKestrel0712::NewFormField(Bytes Title, int32_t FieldType) {
  // Returns whatever NewField reports for the new field.
  return Form(CurrentDocument).NewField(Title, FieldType);
}

int32_t TKestrel0712::AddFormFieldSub(int32_t Index, Bytes SubName) {
  return Form(CurrentDocument).AddSub(Index, SubName);
}

int32_t TKestrel0712::DeleteFormField(int32_t Index) {
  return Result(Form(CurrentDocument).Delete(Index));
}

int32_t TKestrel0712::GetFormFieldKidCount(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).KidCount(*field) : 0;
}

int32_t TKestrel0712::FormFieldHasParent(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // A Parent of 0 or more means the field has a parent.
  return Result(field && field->Parent >= 0);
}

// ---- place on pages

int32_t TKestrel0712::GetFormFieldPage(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // An unknown field gives page 0.
  return field ? Form(CurrentDocument).Page(*field) : 0;
}

int32_t TKestrel0712::SetFormFieldPage(int32_t Index, int32_t Page) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetPage(*field, Page));
}

double TKestrel0712::GetFormFieldBound(int32_t Index, int32_t Edge) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // An unknown field reads as 0 for every edge.
  return field ? Form(CurrentDocument).Bound(*field, Edge) : 0;
}

int32_t TKestrel0712::SetFormFieldBounds(int32_t Index, double Left, double Top, double Width,
                                         double Height) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // The four numbers go to SetBounds as given, with no check here.
  return Result(field && Form(CurrentDocument).SetBounds(*field, Left, Top, Width, Height));
}

int32_t TKestrel0712::GetFormFieldTabOrder(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).TabOrder(*field) : 0;
}

int32_t TKestrel0712::SetFormFieldTabOrder(int32_t Index, int32_t Order) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetTabOrder(*field, Order));
}

int32_t TKestrel0712::SetFormFieldCalcOrder(int32_t Index, int32_t Order) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetCalcOrder(*field, Order));
}

// ---- flags

int32_t TKestrel0712::GetFormFieldFlags(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).At(Index);
  // The flag methods resolve the index with At, while most other methods here use Target.
  return field ? Form(CurrentDocument).Flags(*field) : 0;
}

int32_t TKestrel0712::SetFormFieldFlags(int32_t Index, int32_t Flags) {
  TPDFField* field = Form(CurrentDocument).At(Index);
  return Result(field && Form(CurrentDocument).SetFlags(*field, Flags));
}

int32_t TKestrel0712::GetFormFieldReadOnly(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).At(Index);
  // Reports only bit 1 of the flags, so the result is 0 or 1.
  return field ? (Form(CurrentDocument).Flags(*field) & 1) : 0;
}

int32_t TKestrel0712::SetFormFieldReadOnly(int32_t Index, int32_t ReadOnly) {
  TPDFField* field = Form(CurrentDocument).At(Index);
  return Result(field && Form(CurrentDocument).SetReadOnly(*field, ReadOnly != 0));
}

int32_t TKestrel0712::GetFormFieldTextFlags(int32_t Index, int32_t FlagKind) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).TextFlag(*field, FlagKind) : 0;
}

int32_t TKestrel0712::SetFormFieldTextFlags(int32_t Index, int32_t Multiline, int32_t Password,
                                            int32_t FileSelect, int32_t DoNotSpellCheck,
                                            int32_t DoNotScroll) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetTextFlags(*field, Multiline, Password, FileSelect,
                                                            DoNotSpellCheck, DoNotScroll));
}

int32_t TKestrel0712::GetFormFieldComb(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // Kind 6 of TextFlag is what is reported here as the comb flag.
  return field ? Form(CurrentDocument).TextFlag(*field, 6) : 0;
}

int32_t TKestrel0712::SetFormFieldComb(int32_t Index, int32_t Comb) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // Only Comb equal to 1 turns the flag on; any other value turns it off.
  return Result(field && Form(CurrentDocument).SetComb(*field, Comb == 1));
}

int32_t TKestrel0712::GetFormFieldChoiceType(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).At(Index);
  if (!field) return 0;
  // Returns 2 when bit 131072 of the flags is set and 1 otherwise. Only a missing field gives 0.
  return (Form(CurrentDocument).Flags(*field) & 131072) ? 2 : 1;
}

int32_t TKestrel0712::GetFormFieldMaxLen(int32_t Index) {
  TPDFForm& form = Form(CurrentDocument);
  TPDFField* field = form.Target(Index);
  // The value may come from the field or be inherited. A missing or non-numeric value reads as 0.
  const TPDFObject* value = field ? form.Inherited(*field, "MaxLen") : nullptr;
  return value && value->AsNumeric() ? value->AsNumeric()->AsInteger() : 0;
}

int32_t TKestrel0712::SetFormFieldMaxLen(int32_t Index, int32_t MaxLen) {
  return Result(Form(CurrentDocument).SetMaxLen(Index, MaxLen));
}

int32_t TKestrel0712::GetFormFieldAlignment(int32_t Index) {
  TPDFForm& form = Form(CurrentDocument);
  TPDFField* field = form.Target(Index);
  // Read through the same inheritance path as MaxLen; a missing or non-numeric value gives 0.
  const TPDFObject* value = field ? form.Inherited(*field, "Q") : nullptr;
  return value && value->AsNumeric() ? value->AsNumeric()->AsInteger() : 0;
}

int32_t TKestrel0712::SetFormFieldAlignment(int32_t Index, int32_t Alignment) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetAlignment(*field, Alignment));
}

// ---- widget flags

int32_t TKestrel0712::GetFormFieldAnnotFlags(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).AnnotFlags(*field) : 0;
}

int32_t TKestrel0712::SetFormFieldAnnotFlags(int32_t Index, int32_t Flags) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetAnnotFlags(*field, Flags));
}

int32_t TKestrel0712::GetFormFieldVisible(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).Visible(*field));
}

int32_t TKestrel0712::GetFormFieldPrintable(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).Printable(*field));
}

int32_t TKestrel0712::SetFormFieldVisible(int32_t Index, int32_t Visible) {
  TPDFForm& form = Form(CurrentDocument);
  TPDFField* field = form.At(Index);
  // Only Visible equal to 1 counts as visible, and the current printable state is passed back
  // unchanged.
  return Result(field && form.SetVisibility(*field, Visible == 1, form.Printable(*field)));
}

int32_t TKestrel0712::SetFormFieldPrintable(int32_t Index, int32_t Printable) {
  TPDFForm& form = Form(CurrentDocument);
  TPDFField* field = form.At(Index);
  // Only Printable equal to 1 counts as printable, and the current visibility is kept.
  return Result(field && form.SetVisibility(*field, form.Visible(*field), Printable == 1));
}

// ---- text appearance

Bytes TKestrel0712::GetFormFieldFontName(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).FontName(*field) : Bytes();
}

double TKestrel0712::GetFormFieldTextSize(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).TextSize(*field) : 0;
}

int32_t TKestrel0712::SetFormFieldFont(int32_t Index, int32_t FontIndex) {
  TPDFForm& form = Form(CurrentDocument);
  TPDFField* field = form.Target(Index);
  // The font list comes from the Font dictionary inside the form's DR resources. A missing
  // dictionary at either level makes the call fail.
  TPDFDictionary* resources = form.FormDictionary()
                                  ? ResolvedDictionary(form.FormDictionary()->GetValue("DR"))
                                  : nullptr;
  TPDFDictionary* fonts = resources ? ResolvedDictionary(resources->GetValue("Font")) : nullptr;
  // FontIndex counts from 1 over the Font entries in stored order, and the entry's key is passed
  // to SetFont. For example, FontIndex 2 picks the second key.
  if (!field || !fonts || FontIndex < 1 || FontIndex > fonts->Count()) return 0;
  return Result(
      form.SetFont(*field, fonts->Entries()[static_cast<std::size_t>(FontIndex - 1)].Key->Value()));
}

int32_t TKestrel0712::SetFormFieldStandardFont(int32_t Index, int32_t StandardFont) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetStandardFont(*field, StandardFont));
}

int32_t TKestrel0712::SetFormFieldTextSize(int32_t Index, double TextSize) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetTextSize(*field, TextSize));
}

double TKestrel0712::GetFormFieldColor(int32_t Index, int32_t ColorComponent) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).Color(*field, ColorComponent) : 0;
}

int32_t TKestrel0712::SetFormFieldColor(int32_t Index, double Red, double Green, double Blue) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // RGB and CMYK calls differ only in passing three or four components, always with an empty
  // separation name.
  return Result(field && Form(CurrentDocument).SetColor(*field, {Red, Green, Blue}, {}));
}

int32_t TKestrel0712::SetFormFieldColorCMYK(int32_t Index, double C, double M, double Y, double K) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetColor(*field, {C, M, Y, K}, {}));
}

int32_t TKestrel0712::SetFormFieldColorSep(int32_t Index, Bytes ColorName, double Tint) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // A separation needs a non-empty name and carries one tint as its single component.
  return Result(field && !ColorName.empty() &&
                Form(CurrentDocument).SetColor(*field, {Tint}, ColorName));
}

// ---- widget look

namespace {

// Looks up the field and passes the components on. `background` true picks the background colour
// and false the border colour.
int32_t LookColor(TPDFDocument* doc, int32_t index, bool background,
                  const std::vector<double>& components, const Bytes& separation) {
  TPDFField* field = Form(doc).Target(index);
  return Result(field && Form(doc).SetLookColor(*field, background, components, separation));
}

}  // namespace

int32_t TKestrel0712::SetFormFieldBackgroundColor(int32_t Index, double Red, double Green,
                                                  double Blue) {
  return LookColor(CurrentDocument, Index, true, {Red, Green, Blue}, {});
}

int32_t TKestrel0712::SetFormFieldBorderColor(int32_t Index, double Red, double Green, double Blue) {
  return LookColor(CurrentDocument, Index, false, {Red, Green, Blue}, {});
}

int32_t TKestrel0712::SetFormFieldBackgroundColorCMYK(int32_t Index, double C, double M, double Y,
                                                      double K) {
  return LookColor(CurrentDocument, Index, true, {C, M, Y, K}, {});
}

int32_t TKestrel0712::SetFormFieldBorderColorCMYK(int32_t Index, double C, double M, double Y,
                                                  double K) {
  return LookColor(CurrentDocument, Index, false, {C, M, Y, K}, {});
}

int32_t TKestrel0712::SetFormFieldBackgroundColorSep(int32_t Index, Bytes ColorName, double Tint) {
  // An empty separation name is refused before the field is looked up.
  return ColorName.empty() ? 0 : LookColor(CurrentDocument, Index, true, {Tint}, ColorName);
}

int32_t TKestrel0712::SetFormFieldBorderColorSep(int32_t Index, Bytes ColorName, double Tint) {
  return ColorName.empty() ? 0 : LookColor(CurrentDocument, Index, false, {Tint}, ColorName);
}

double TKestrel0712::GetFormFieldBackgroundColor(int32_t Index, int32_t ColorComponent) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // An unknown field reads as 0 for every colour component.
  return field ? Form(CurrentDocument).LookColor(*field, true, ColorComponent) : 0;
}

double TKestrel0712::GetFormFieldBorderColor(int32_t Index, int32_t ColorComponent) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).LookColor(*field, false, ColorComponent) : 0;
}

int32_t TKestrel0712::SetFormFieldBorderStyle(int32_t Index, int32_t Style, double Width,
                                              double DashOn, double DashOff) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // Width and both dash lengths go to SetBorderStyle unchecked.
  return Result(field && Form(CurrentDocument).SetBorderStyle(*field, Style, Width, DashOn, DashOff));
}

int32_t TKestrel0712::GetFormFieldBorderStyle(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).BorderStyle(*field) : 0;
}

double TKestrel0712::GetFormFieldBorderProperty(int32_t Index, int32_t PropKey) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).BorderProperty(*field, PropKey) : 0;
}

int32_t TKestrel0712::SetFormFieldCaption(int32_t Index, Bytes Caption) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetCaption(*field, Caption));
}

Bytes TKestrel0712::GetFormFieldCaption(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).Caption(*field) : Bytes();
}

int32_t TKestrel0712::SetFormFieldRotation(int32_t Index, int32_t Angle) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetRotation(*field, Angle));
}

int32_t TKestrel0712::GetFormFieldRotation(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).Rotation(*field) : 0;
}

int32_t TKestrel0712::SetFormFieldIcon(int32_t Index, int32_t IconType, int32_t CaptureID) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // The captured page is looked up by id, and its object number and generation are passed on. An
  // unknown capture id fails with 0.
  const TPDFCapturedPage* capture = TPDFCaptureList::Of(*CurrentDocument).Find(CaptureID);
  return Result(field && capture &&
                Form(CurrentDocument).SetIcon(*field, IconType, capture->Number, capture->Generation));
}

int32_t TKestrel0712::SetFormFieldIconStyle(int32_t Index, int32_t Placement, int32_t HorizontalShift,
                                            int32_t VerticalShift, int32_t ScaleType,
                                            int32_t ScaleWhen) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // The five placement and scale values go to SetIconStyle unchecked.
  return Result(field && Form(CurrentDocument).SetIconStyle(*field, Placement, HorizontalShift,
                                                            VerticalShift, ScaleType, ScaleWhen));
}

int32_t TKestrel0712::SetFormFieldHighlightMode(int32_t Index, int32_t Mode) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  // The mode is not checked here before SetHighlightMode is called.
  return Result(field && Form(CurrentDocument).SetHighlightMode(*field, Mode));
}

// ---- descriptions and actions

Bytes TKestrel0712::GetFormFieldDescription(int32_t Index) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return field ? Form(CurrentDocument).Description(*field) : Bytes();
}

int32_t TKestrel0712::SetFormFieldDescription(int32_t Index, Bytes Description) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  return Result(field && Form(CurrentDocument).SetDescription(*field, Description));
}

int32_t TKestrel0712::FormFieldJavaScriptAction(int32_t Index, Bytes ActionType, Bytes JavaScript) {
  // The action methods resolve the index with At; the JavaScript action is built only after the
  // field is found.
  TPDFField* field = Form(CurrentDocument).At(Index);
  if (!field) return 0;
  return Result(Form(CurrentDocument)
                    .SetAction(*field, ActionType,
                               NewJavaScriptAction(*CurrentDocument, JavaScript, true)));
}

// The script is read from the action stored under ActionType; a missing field or action gives
// empty bytes.
Bytes TKestrel0712::GetFormFieldJavaScript(int32_t Index, Bytes ActionType) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  TPDFDictionary* action = field ? Form(CurrentDocument).Action(*field, ActionType) : nullptr;
  return action ? ScriptOf(*CurrentDocument, action) : Bytes();
}

int32_t TKestrel0712::FormFieldWebLinkAction(int32_t Index, Bytes ActionType, Bytes Link) {
  TPDFField* field = Form(CurrentDocument).At(Index);
  if (!field) return 0;
  TPDFStructure& pool = CurrentDocument->Pool();
  // Builds a URI action holding Link as a string; the link text is not checked.
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.SharedName("Action"));
  action->SetValueByName("S", pool.SharedName("URI"));
  action->SetValueByName("URI", pool.NewString(Link));
  return Result(Form(CurrentDocument).SetAction(*field, ActionType, action));
}

Bytes TKestrel0712::GetFormFieldWebLink(int32_t Index, Bytes ActionType) {
  TPDFField* field = Form(CurrentDocument).Target(Index);
  TPDFDictionary* action = field ? Form(CurrentDocument).Action(*field, ActionType) : nullptr;
  // The URI is read with references followed, and a value that is not a string gives empty bytes.
  const TPDFObject* uri = action ? action->GetValue("URI", true) : nullptr;
  return uri && uri->AsString() ? uri->AsString()->Value() : Bytes();
}

}  // namespace kestrel
