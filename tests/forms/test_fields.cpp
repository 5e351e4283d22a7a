// The field list of a form: depth-first order, full titles, inherited
// entries, types, sub-items and their encoded indexes, lookup by title,
// and field trees of files that lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/Form.h"
#include "forms/FormDocs.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// Builds the index that stands for one sub-item of a field: kSubIndexBase plus field * 256 plus
// the sub-item number. For field 4, sub-item 1 the added part is 4 * 256 + 1 = 0x401, which is how
// the literal 0x55000401 further down ends. The stride of 256 is why sub-item 256 cannot be
// encoded.
int32_t Encoded(int32_t field, int32_t sub) { return kSubIndexBase + field * 256 + sub; }

TEST(FormFields, ListDepthFirstWithFullTitlesTypesAndInheritedEntries) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // Each row holds what the getters must return for one field, in list order. Parent is 1 for kids
  // of "name", and page is 0 for "name", which has no widget of its own. The type numbers follow
  // the table in test_making: 1 text, 3 check box, 4 radio group, 5 choice.
  struct Row {
    const char* title;
    const char* own;
    int32_t type, parent, kids, flags, maxLen, alignment;
    const char* value;
    double size;
    int32_t page;
  };
  // The kids of the radio group are its states, not fields.
  const Row rows[] = {
      {"name", "name", 1, 0, 2, 4096, 20, 1, "", 12, 0},
      {"name.first", "first", 1, 1, 0, 4096, 20, 1, "Ann", 12, 1},
      {"name.last", "last", 1, 1, 0, 4096, 20, 1, "", 12, 1},
      {"agree", "agree", 3, 0, 0, 0, 0, 0, "Off", 0, 1},
      {"color", "color", 4, 0, 2, 49152, 0, 0, "Off", 0, 0},
      {"pick", "pick", 5, 0, 0, 2097152, 0, 0, "", 0, 1},
  };
  // Six fields: "name", its two kids right after it, then the three top-level fields, with indexes
  // counted from 1.
  ASSERT_EQ(6, api.FormFieldCount());
  for (int32_t i = 1; i <= 6; ++i) {
    const Row& row = rows[i - 1];
    SCOPED_TRACE(row.title);
    EXPECT_EQ(row.title, api.GetFormFieldTitle(i));
    EXPECT_EQ(row.own, api.GetFormFieldChildTitle(i));
    EXPECT_EQ(row.type, api.GetFormFieldType(i));
    EXPECT_EQ(row.parent, api.FormFieldHasParent(i));
    EXPECT_EQ(row.kids, api.GetFormFieldKidCount(i));
    EXPECT_EQ(row.flags, api.GetFormFieldFlags(i));
    EXPECT_EQ(row.maxLen, api.GetFormFieldMaxLen(i));
    EXPECT_EQ(row.alignment, api.GetFormFieldAlignment(i));
    EXPECT_EQ(row.value, api.GetFormFieldValue(i));
    EXPECT_EQ(row.size, api.GetFormFieldTextSize(i));
    // Every full title must map back to its own index, so no two titles in this form may collide.
    EXPECT_EQ(i, api.FindFormFieldByTitle(row.title));
    EXPECT_EQ(row.page, api.GetFormFieldPage(i));
  }
  EXPECT_EQ(3, api.FindFormFieldByTitle("name.last"));
  // Lookup matches the whole full title and is case-sensitive; the child title "last" alone finds
  // nothing.
  EXPECT_EQ(0, api.FindFormFieldByTitle("Name.last"));
  EXPECT_EQ(0, api.FindFormFieldByTitle("last"));
  EXPECT_EQ("Ann", api.GetFormFieldValueByTitle("name.first"));
  // "DA" falls back on the form's; the colour and font come from it.
  EXPECT_EQ("Helvetica", api.GetFormFieldFontName(2));
  // Component 3 of the inherited "1 0 0.5 rg" is 0.5, while field 4 takes the form's "0 g", whose
  // first component is 0.
  EXPECT_EQ(0.5, api.GetFormFieldColor(1, 3));
  EXPECT_EQ(0, api.GetFormFieldColor(4, 1));
  EXPECT_EQ("Helvetica", api.GetFormFieldFontName(4));
  // 0 and 7 lie just outside 1..6. Encoded(1, 1) names a sub-item of a text field, which has none,
  // and Encoded(7, 1) names a field that does not exist. Setters and deleting must refuse these
  // indexes as the getters do.
  for (int32_t bad : {0, -1, 7, INT32_MIN, INT32_MAX, Encoded(1, 1), Encoded(7, 1)}) {
    EXPECT_EQ("", api.GetFormFieldTitle(bad));
    EXPECT_EQ(0, api.GetFormFieldType(bad));
    EXPECT_EQ(0, api.SetFormFieldValue(bad, "x"));
    EXPECT_EQ(0, api.DeleteFormField(bad));
  }
}

TEST(FormFields, SubItemsOfChoicesCheckBoxesAndRadioGroups) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  struct Row {
    int32_t field;
    std::vector<std::string> subs;
  };
  // Field 6 lists choice options, field 4 the check box states, and field 5 the radio states
  // including "Off". The text field 1 has none, so for it only the out-of-range reads are checked.
  const Row rows[] = {{6, {"A", "b", "C"}}, {4, {"Off", "Yes"}}, {5, {"Off", "Red", "Blue"}}, {1, {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    ASSERT_EQ(static_cast<int32_t>(row.subs.size()), api.GetFormFieldSubCount(row.field));
    for (std::size_t i = 0; i < row.subs.size(); ++i)
      EXPECT_EQ(row.subs[i], api.GetFormFieldSubName(row.field, static_cast<int32_t>(i + 1)));
    // Both 0 and one past the count read as empty, so the valid range is 1 to the count.
    EXPECT_EQ("", api.GetFormFieldSubName(row.field, 0));
    EXPECT_EQ("", api.GetFormFieldSubName(row.field, static_cast<int32_t>(row.subs.size() + 1)));
  }
  // Encoded indexes for buttons only, inside the sub-item count and 255.
  EXPECT_EQ(0x55000401, api.GetFormFieldSubTempIndex(4, 1));
  EXPECT_EQ(Encoded(5, 3), api.GetFormFieldSubTempIndex(5, 3));
  // {4, 3} is past the check box's two states; {6, 1} and {1, 1} are not buttons; {5, 256} and {5,
  // 300} pass 255; and field 9 does not exist.
  for (auto [field, sub] : std::vector<std::pair<int32_t, int32_t>>{
           {4, 3}, {4, 0}, {4, -1}, {6, 1}, {1, 1}, {5, 256}, {5, 300}, {9, 1}})
    EXPECT_EQ(0, api.GetFormFieldSubTempIndex(field, sub)) << field << " " << sub;
  // An encoded index acts on the widget its state came from.
  const int32_t blue = api.GetFormFieldSubTempIndex(5, 3);
  // The type is that of the radio group (4), while the page and bound are those of Blue's own
  // widget.
  EXPECT_EQ(4, api.GetFormFieldType(blue));
  EXPECT_EQ(1, api.GetFormFieldPage(blue));
  EXPECT_EQ(40, api.GetFormFieldBound(blue, 0));
  EXPECT_EQ(1, api.FormFieldHasParent(blue));
  EXPECT_EQ(1, api.SetFormFieldAnnotFlags(blue, 6));
  EXPECT_EQ(6, api.GetFormFieldAnnotFlags(blue));
  // Red's widget still reads 0, so annotation flags set through an encoded index stay on that one
  // widget.
  EXPECT_EQ(0, api.GetFormFieldAnnotFlags(api.GetFormFieldSubTempIndex(5, 2)));
  // A check box's encoded index is the check box itself.
  EXPECT_EQ(3, api.GetFormFieldType(0x55000401));
  // The bound here is 10, not the radio widget's 40, because this index reaches the check box's
  // own rectangle.
  EXPECT_EQ(10, api.GetFormFieldBound(0x55000401, 0));
}

TEST(FormFields, RectanglesAreReadInOrderAndBoundsFollowUnitsAndOrigin) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  // "first" has its corners the wrong way round.
  EXPECT_EQ(10, api.GetFormFieldBound(2, 0));
  EXPECT_EQ(700, api.GetFormFieldBound(2, 1));
  EXPECT_EQ(100, api.GetFormFieldBound(2, 2));
  EXPECT_EQ(20, api.GetFormFieldBound(2, 3));
  // Index 4 is past the four bounds and reads 0.
  EXPECT_EQ(0, api.GetFormFieldBound(2, 4));
  api.SetOrigin(1);
  api.SetMeasurementUnits(2);
  // With the origin at the top, 700 points up becomes 92 down, which fits a page 792 high; in
  // inches that is 92 / 72.
  EXPECT_DOUBLE_EQ(92.0 / 72, api.GetFormFieldBound(2, 1));
  EXPECT_DOUBLE_EQ(100.0 / 72, api.GetFormFieldBound(2, 2));
  // Worked through: left 1 in = 72, top 1 in below the top = 792 - 72 = 720, width 2 in = 144,
  // height 0.5 in = 36. The saved Rect is then [72 684 216 720], with its corners in order.
  ASSERT_EQ(1, api.SetFormFieldBounds(2, 1, 1, 2, 0.5));
  EXPECT_DOUBLE_EQ(1, api.GetFormFieldBound(2, 0));
  EXPECT_DOUBLE_EQ(1, api.GetFormFieldBound(2, 1));
  EXPECT_DOUBLE_EQ(0.5, api.GetFormFieldBound(2, 3));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "bounds");
  EXPECT_EQ("[72 684 216 720]", Field(judged["name.first"], "Rect"));
}

TEST(FormFields, TreesThatLoopOrLieGiveWhatTheyHoldAndNothingElse) {
  const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 0 10 10] ";
  // "Fields" repeats 6, holds a string and names a missing object 99. Object 6 lists itself as a
  // kid and as its parent, 16 loops back to 6, 7 is its own parent and kid, and 8 and 9 are each
  // other's parent.
  LoadedForm doc(FormFile(
      "16 0 R", "6 0 R 7 0 R 6 0 R 8 0 R (junk) 99 0 R",
      {{6, "<< /T (a) /FT /Tx /Kids [16 0 R 6 0 R] /Parent 6 0 R >>"},
       {7, "<< /T (self) /FT /Ch /Parent 7 0 R /Kids [7 0 R] /Opt [1 [] [(x)] (y) [(z) (Z) (q)] "
           "<< >>] /MaxLen 99999999999 /V <FEFF00410042D83D> >>"},
       {8, "<< /T (loop) /FT /Btn /Ff 65536 /Parent 9 0 R >>"},
       {9, "<< /T (back) /Parent 8 0 R /Kids [8 0 R] >>"},
       {16, "<< " + widget + "/T (kid) /Parent 6 0 R /Kids [6 0 R 16 0 R] >>"}}));
  TKestrel0712& api = doc.api;
  // Each object is listed once. "back" (9) is reached only as a parent, never from "Fields" or
  // "Kids", so it is not a field.
  ASSERT_EQ(4, api.FormFieldCount());
  EXPECT_EQ("a", api.GetFormFieldTitle(1));
  EXPECT_EQ("a.kid", api.GetFormFieldTitle(2));
  EXPECT_EQ("self", api.GetFormFieldTitle(3));
  EXPECT_EQ("loop", api.GetFormFieldTitle(4));
  // Inheritance up a looping "Parent" chain ends.
  EXPECT_EQ(2, api.GetFormFieldType(4));
  // "a" has no "MaxLen", so the kid inherits none and reads 0.
  EXPECT_EQ(0, api.GetFormFieldMaxLen(2));
  // Options of the wrong shape keep their places, with no text.
  ASSERT_EQ(6, api.GetFormFieldSubCount(3));
  const std::vector<std::string> options{"", "", "x", "y", "z", ""};
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(options[i - 1], api.GetFormFieldSubName(3, i));
  // 99999999999 does not fit in int32_t and reads as INT32_MAX.
  EXPECT_EQ(INT32_MAX, api.GetFormFieldMaxLen(3));
  // A UTF-16 value with a broken surrogate reads as far as it goes.
  EXPECT_EQ("AB?", api.GetFormFieldValue(3));
  // Lowering the maximum length also cuts the stored value down to that length.
  EXPECT_EQ(1, api.SetFormFieldMaxLen(3, 1));
  EXPECT_EQ("A", api.GetFormFieldValue(3));
  // A negative length is refused.
  EXPECT_EQ(0, api.SetFormFieldMaxLen(3, -1));
  EXPECT_EQ(1, api.SetFormFieldValue(3, "y"));
  EXPECT_EQ(1, api.SetFormFieldValue(1, "text"));
  // The true flag hands judging to qpdf, as the comment in test_making's first test describes.
  std::map<std::string, std::string> judged = SaveAndJudge(api, "lying", true);
  EXPECT_EQ("text", Field(judged["a"], "V"));
  EXPECT_EQ("y", Field(judged["self"], "V"));
  // "y" is the fourth option, so its zero-based index is 3.
  EXPECT_EQ("[3]", Field(judged["self"], "I"));
}

TEST(FormFields, ADocumentWithoutAFormAnswersNothingAndChangesNothing) {
  // A fresh instance with no document loaded.
  TKestrel0712 api;
  EXPECT_EQ(0, api.FormFieldCount());
  EXPECT_EQ(0, api.SetNeedAppearances(1));
  EXPECT_EQ(0, api.GetFormFontCount());
  EXPECT_EQ(0, api.AddFormFont(api.AddStandardFont(4)));
  EXPECT_EQ(0, api.FindFormFieldByTitle(""));
  EXPECT_EQ("", api.GetFormFieldValueByTitle(""));
  EXPECT_EQ(0, api.SetFormFieldValueByTitle("", "x"));
  // None of the calls above created an "AcroForm" entry.
  EXPECT_EQ(nullptr, api.CurrentDocument->Catalog()->GetValue("AcroForm"));
}

// The form is read again after documents merged: the merged fields join
// the list.
TEST(FormFields, MergedFieldsJoinTheList) {
  LoadedForm doc(SampleForm());
  TKestrel0712& api = doc.api;
  ASSERT_EQ(6, api.FormFieldCount());
  const int32_t target = api.SelectedDocument();
  ASSERT_EQ(1, api.LoadFromString(SampleForm()));
  const int32_t source = api.SelectedDocument();
  ASSERT_EQ(1, api.SelectDocument(target));
  // The merged copy's six fields follow the first six, so its "name.first" is 6 + 2 = 8.
  ASSERT_EQ(1, api.MergeDocument(source));
  EXPECT_EQ(12, api.FormFieldCount());
  EXPECT_EQ("name.first", api.GetFormFieldTitle(8));
  // Setting a value by title changes every field with that title, here both 2 and 8.
  EXPECT_EQ(1, api.SetFormFieldValueByTitle("name.first", "Both"));
  EXPECT_EQ("Both", api.GetFormFieldValue(2));
  EXPECT_EQ("Both", api.GetFormFieldValue(8));
  std::map<std::string, std::string> judged = SaveAndJudge(api, "merged");
  EXPECT_EQ("Both", Field(judged["name.first"], "V"));
}

}  // namespace
