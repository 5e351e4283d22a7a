// Merging documents and copying pages between them: range lists, what a
// copied page takes along (inherited attributes, shared resources, links
// between copied pages, form fields and optional content), and what stays
// behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Limits.h"
#include "document/Document.h"
#include "document/Load.h"
#include "pages/Merge.h"
#include "pages/PageTree.h"
#include "support/Objects.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;
using kestrel::testing::Text;

namespace {

// The number an (indirect) reference value names; 0 for anything else.
int32_t RefNumber(TPDFObject* obj) {
  // A null object or any non-reference gives 0; otherwise the number the reference names, whether
  // or not that object exists.
  const TPDFIndRef* ref = obj ? obj->AsIndRef() : nullptr;
  return ref ? ref->Number : 0;
}

// Three pages under a root that holds their size, rotation and resources
// (font 13, optional content groups 30 and 31). Page 1 has a link to
// itself and the widget of field B; page 2 the widget of field A; page 3
// links to pages 1 and 2. The form's fonts and default appearance, and the
// default configuration hides group 31.
std::string SourceDocument(const std::string& extraTrailer = "") {
  PdfText pdf;
  // extraTrailer is appended inside the trailer after /Root, which lets a test add an /Encrypt
  // entry to the same document; /Size 32 is one past the highest object, 31.
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R /OCProperties << /OCGs [ 30 0 R "
                 "31 0 R ] /D << /OFF [ 31 0 R ] /Order [ 30 0 R 31 0 R ] >> >> >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 500 700 ] "
                 "/Rotate 90 /Resources 10 0 R >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Annots [ 7 0 R 22 0 R ] >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /MediaBox [ 0 0 300 400 ] "
                 "/Annots [ 21 0 R ] >>")
      .Object(5, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R /Annots [ 11 0 R 12 0 R ] >>")
      .Stream(6, "", "BT /F1 12 Tf 72 600 Td (one) Tj ET")
      .Object(7, "<< /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] /Dest [ 3 0 R /Fit ] >>")
      .Stream(8, "", "BT /F1 12 Tf 72 300 Td (two) Tj ET")
      .Stream(9, "", "BT /F1 12 Tf 72 600 Td (three) Tj ET")
      .Object(10, "<< /Font << /F1 13 0 R >> /Properties << /oc1 30 0 R /oc2 31 0 R >> >>")
      .Object(11, "<< /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] /Dest [ 3 0 R /Fit ] >>")
      .Object(12, "<< /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] /Dest [ 4 0 R /Fit ] >>")
      .Object(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Object(20, "<< /Fields [ 21 0 R 22 0 R ] /DR << /Font << /F1 13 0 R >> >> "
                  "/DA (/F1 10 Tf 0 g) /NeedAppearances true >>")
      .Object(21, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (A) /P 4 0 R /Rect [ 0 0 9 9 ] >>")
      .Object(22, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (B) /P 3 0 R /Rect [ 0 0 9 9 ] >>")
      .Object(30, "<< /Type /OCG /Name (shown) >>")
      .Object(31, "<< /Type /OCG /Name (hidden) >>")
      .XRefTable()
      .Trailer("/Size 32 /Root 1 0 R " + extraTrailer)
      .StartXRef();
  return pdf.Text();
}

// Each test starts from a new target document, which holds one blank page, and the source parsed
// from SourceDocument; the ASSERT in SetUp ends the test if parsing fails.
class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target.InitNewDocument();
    ASSERT_TRUE(ReadFromText(source, SourceDocument()));
  }
  TPDFDictionary* Page(int32_t number) { return TPDFPageTree::Of(target).FindPage(number); }
  // A missing dictionary gives "(no dictionary)", so a failed lookup shows in the expectation; a
  // missing key shows as whatever Text gives for null, which the tests expect to be "(none)".
  std::string Entry(TPDFDictionary* dict, const char* key) {
    return dict ? Text(dict->GetValue(key)) : "(no dictionary)";
  }
  // Resolves the catalog's AcroForm whether it is inline or a reference; null when there is none.
  TPDFDictionary* Form() { return ResolvedDictionary(target.Catalog()->GetValue("AcroForm")); }
  // The names ("T") of the target's fields.
  std::string FieldNames() {
    std::string names;
    // Each field's T is followed by a space, so two fields read "A B ", and no form or no Fields
    // array gives "".
    if (TPDFArray* fields = Form() ? ResolvedArray(Form()->GetValue("Fields")) : nullptr)
      for (TPDFObject* field : fields->Items())
        names += ResolvedDictionary(field)->GetText("T") + " ";
    return names;
  }

  TPDFDocument target;
  TPDFDocument source;
};

TEST(RangeList, PagesInTheOrderWritten) {
  struct Case {
    const char* text;
    std::vector<int32_t> pages;
  };
  // "-3" starts at 1, "5-3" keeps only its start, junk such as "x" is skipped, repeats are kept, 0
  // is dropped so "0-2" gives 1 and 2, and digits split by junk join, so "1x2" reads as 12. A
  // number too large for int32 becomes INT32_MAX.
  const Case cases[] = {
      {"1,3-5", {1, 3, 4, 5}},
      {"-3", {1, 2, 3}},
      {"5-3", {5}},
      {"2,4-6,x", {2, 4, 5, 6}},
      {"3,1", {3, 1}},
      {"2,2,2", {2, 2, 2}},
      {"7-9,-2", {7, 8, 9}},
      {"0,0-2,0", {1, 2}},
      {"1x2, 3", {12, 3}},
      {"--3", {1, 2, 3}},
      {"3-", {3}},
      {"", {}},
      {",,-,", {}},
      {"pages one to three", {}},
      {"99999999999", {INT32_MAX}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRangeList(c.text), c.pages) << c.text;
  // A range past any document is cut at the limit.
  const std::vector<int32_t> huge = ParseRangeList("1-99999999999");
  ASSERT_EQ(static_cast<int32_t>(huge.size()), limits::kMaxRangeListPages);
  EXPECT_EQ(huge.back(), limits::kMaxRangeListPages);
}

TEST_F(MergeTest, CopiedPagesKeepTheirLinksAndAttributes) {
  // With false the target's blank page stays first, so the copies of source pages 3 and 1 become
  // pages 2 and 3, in that order.
  ASSERT_TRUE(CopyPages(target, source, {3, 1}, false));
  TPDFPageTree& tree = TPDFPageTree::Of(target);
  ASSERT_EQ(tree.PageCount(), 3);
  TPDFDictionary* three = Page(2);
  TPDFDictionary* one = Page(3);
  ASSERT_TRUE(three && one);
  // The link on the copy of page 3 to page 1 leads to the copy of page 1;
  // the one to page 2, which was not copied, to "1 0 R".
  TPDFArray* links = ResolvedArray(three->GetValue("Annots"));
  ASSERT_EQ(links->Count(), 2);
  EXPECT_EQ(Entry(ResolvedDictionary(links->Item(0)), "Dest"),
            "[ " + std::to_string(one->IndirectNumber) + " 0 R /Fit ]");
  EXPECT_EQ(Entry(ResolvedDictionary(links->Item(1)), "Dest"), "[ 1 0 R /Fit ]");
  // What the pages inherited is written on the copies; the resources they
  // share are copied once.
  for (TPDFDictionary* page : {three, one}) {
    EXPECT_EQ(Entry(page, "MediaBox"), "[ 0 0 500 700 ]");
    EXPECT_EQ(Entry(page, "CropBox"), "[ 0 0 500 700 ]");
    EXPECT_EQ(Entry(page, "Rotate"), "90");
    EXPECT_EQ(Entry(page, "Parent"), "1 0 R");
  }
  // Resources become one indirect object shared by both copies, holding the single font.
  EXPECT_NE(RefNumber(three->GetValue("Resources")), 0);
  EXPECT_EQ(RefNumber(three->GetValue("Resources")), RefNumber(one->GetValue("Resources")));
  EXPECT_EQ(
      ResolvedDictionary(ResolvedDictionary(one->GetValue("Resources"))->GetValue("Font"))->Count(),
      1);
  EXPECT_EQ(ResolvedObject(one->GetValue("Contents"))->AsStream()->DecodedData(),
            "BT /F1 12 Tf 72 600 Td (one) Tj ET");
  // Page 2 itself, and the source's own page tree, stayed behind.
  for (const auto& entry : target.IndirectObjects()) {
    TPDFDictionary* dict = ResolvedDictionary(entry->GetObject());
    if (!dict) continue;
    EXPECT_NE(dict->GetText("T"), "A");
    if (dict->TypeName() == "Pages") {
      EXPECT_EQ(entry->Number, 1);
    }
  }
  // The field whose widget is on a copied page came along; its form got
  // the source's fonts and default appearance.
  EXPECT_EQ(FieldNames(), "B ");
  EXPECT_EQ(Entry(Form(), "NeedAppearances"), "true");
  EXPECT_EQ(Entry(Form(), "DA"), "(/F1 10 Tf 0 g)");
  EXPECT_NE(ResolvedDictionary(ResolvedDictionary(Form()->GetValue("DR"))->GetValue("Font"))
                ->GetValue("F1"),
            nullptr);
  // The groups the pages use came along, the hidden one hidden.
  TPDFDictionary* oc = ResolvedDictionary(target.Catalog()->GetValue("OCProperties"));
  ASSERT_NE(oc, nullptr);
  TPDFArray* groups = ResolvedArray(oc->GetValue("OCGs"));
  // Both groups come along because the shared resources name both; the default configuration's OFF
  // list names the copy of the second, whose Name is checked next.
  ASSERT_EQ(groups->Count(), 2);
  EXPECT_EQ(Entry(ResolvedDictionary(oc->GetValue("D")), "OFF"),
            "[ " + std::to_string(RefNumber(groups->Item(1))) + " 0 R ]");
  EXPECT_EQ(ResolvedDictionary(groups->Item(1))->GetText("Name"), "hidden");
}

TEST_F(MergeTest, PagesBeyondTheSourceStayBlank) {
  // Asking for pages 4 and 5 of a three-page source adds blank pages for them: 1 + 5 = 6 pages,
  // with target page 3 being source page 2.
  ASSERT_TRUE(CopyPages(target, source, {1, 2, 3, 4, 5}, false));
  TPDFPageTree& tree = TPDFPageTree::Of(target);
  ASSERT_EQ(tree.PageCount(), 6);
  EXPECT_EQ(Entry(Page(3), "MediaBox"), "[ 0 0 300 400 ]");
  for (int32_t blank : {5, 6}) {
    TPDFDictionary* page = Page(blank);
    ASSERT_NE(page, nullptr) << blank;
    // A blank page takes letter size and one empty content stream that carries the marker.
    EXPECT_EQ(Entry(page, "MediaBox"), "[ 0 0 612 792 ]");
    TPDFArray* contents = ResolvedArray(page->GetValue("Contents"));
    ASSERT_EQ(contents->Count(), 1);
    TPDFStream* content = ResolvedObject(contents->Item(0))->AsStream();
    EXPECT_EQ(content->RawData(), "");
    EXPECT_EQ(Entry(content->Dictionary(), "LC"), "/Kstl");
  }
}

TEST_F(MergeTest, AFreshDocumentsBlankPageIsUsedUp) {
  // With true the fresh document's blank page takes the first copy, so one page remains and it
  // keeps object number 2.
  ASSERT_TRUE(CopyPages(target, source, {2}, true));
  TPDFPageTree& tree = TPDFPageTree::Of(target);
  ASSERT_EQ(tree.PageCount(), 1);
  TPDFDictionary* page = Page(1);
  EXPECT_EQ(page->IndirectNumber, 2);  // the new document's own page
  EXPECT_EQ(Entry(page, "MediaBox"), "[ 0 0 300 400 ]");
  EXPECT_EQ(FieldNames(), "A ");
  // Every object is reached from the trailer: nothing was left over.
  std::vector<bool> reached(static_cast<std::size_t>(target.HighestNumber()) + 1, false);
  std::vector<TPDFObject*> work{target.Trailer};
  while (!work.empty()) {
    TPDFObject* obj = work.back();
    work.pop_back();
    if (TPDFIndRef* ref = obj->AsIndRef()) {
      // A number past HighestNumber or one already reached is skipped; this also ends cycles, such
      // as a page naming its Parent, which lists the page again in Kids.
      if (ref->Number > target.HighestNumber() || reached[ref->Number]) continue;
      reached[ref->Number] = true;
      if (TPDFObject* value = ref->Resolve()) work.push_back(value);
    } else if (TPDFDictionary* dict = obj->AsDictionary()) {
      for (const auto& e : dict->Entries()) work.push_back(e.Value);
    } else if (TPDFArray* array = obj->AsArray()) {
      for (TPDFObject* item : array->Items()) work.push_back(item);
    } else if (TPDFStream* stream = obj->AsStream()) {
      work.push_back(stream->Dictionary());
    }
  }
  // Every indirect object must have been reached, so a leftover of the replaced blank page or
  // anything copied but unused makes this fail.
  for (const auto& entry : target.IndirectObjects())
    EXPECT_TRUE(reached[entry->Number]) << Text(entry->GetObject());
}

TEST_F(MergeTest, NothingHappensWithoutPagesOrFromAnEncryptedFile) {
  // Every refused call must leave the same object count and one page: an empty list, copying or
  // merging a document into itself, an encrypted document on either side, and a document with no
  // pages, each with its own error.
  const std::size_t objects = target.IndirectObjects().size();
  EXPECT_FALSE(CopyPages(target, source, {}, false));
  EXPECT_FALSE(CopyPages(target, target, {1}, false));
  EXPECT_EQ(MergeDocuments(target, target).error(), TError::InvalidArgument);
  TPDFDocument encrypted;
  // The /Encrypt entry in the trailer is all that marks this source as encrypted.
  ASSERT_TRUE(ReadFromText(encrypted, SourceDocument("/Encrypt << /Filter /Standard >>")));
  EXPECT_FALSE(CopyPages(target, encrypted, {1}, false));
  EXPECT_EQ(MergeDocuments(target, encrypted).error(), TError::BadState);
  EXPECT_EQ(MergeDocuments(encrypted, target).error(), TError::BadState);
  TPDFDocument empty;
  EXPECT_EQ(MergeDocuments(target, empty).error(), TError::NotFound);
  EXPECT_FALSE(CopyPages(target, empty, {1}, false));
  EXPECT_EQ(target.IndirectObjects().size(), objects);
  EXPECT_EQ(TPDFPageTree::Of(target).PageCount(), 1);
}

TEST_F(MergeTest, ARootCountThatLiesIsNotCarriedOn) {
  // One page under a root that claims the largest int32: merging or
  // copying counts from the pages there are, and the count stays an int32.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 2147483647 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>")
      .XRefTable()
      .Trailer("/Size 4 /Root 1 0 R")
      .StartXRef();
  // Merging adds the source's 3 pages for 1 + 3 = 4, copying pages 2 and 3 gives 1 + 2 = 3; adding
  // to the claimed 2147483647 would overflow int32.
  for (bool merge : {true, false}) {
    TPDFDocument lying;
    ASSERT_TRUE(ReadFromText(lying, pdf.Text()));
    if (merge)
      ASSERT_TRUE(MergeDocuments(lying, source));
    else
      ASSERT_TRUE(CopyPages(lying, source, {2, 3}, false));
    const char* count = merge ? "4" : "3";
    EXPECT_EQ(Entry(lying.PagesRoot(), "Count"), count) << merge;
    EXPECT_EQ(TPDFPageTree::Of(lying).PageCount(), merge ? 4 : 3) << merge;
    ASSERT_NE(TPDFPageTree::Of(lying).FindPage(merge ? 4 : 3), nullptr) << merge;
  }
}

TEST_F(MergeTest, MergedPagesHangBelowTheTargetRoot) {
  ASSERT_TRUE(MergeDocuments(target, source));
  TPDFPageTree& tree = TPDFPageTree::Of(target);
  ASSERT_EQ(tree.PageCount(), 4);
  // The target root's Kids holds its own blank page and then the source's whole page root, hung
  // below it with Parent 1 0 R and Count 3.
  TPDFArray* kids = ResolvedArray(target.PagesRoot()->GetValue("Kids"));
  ASSERT_EQ(kids->Count(), 2);
  TPDFDictionary* sourceRoot = ResolvedDictionary(kids->Item(1));
  EXPECT_EQ(Entry(sourceRoot, "Parent"), "1 0 R");
  EXPECT_EQ(sourceRoot->GetInteger("Count", 0), 3);
  // Page 1 is the target's letter-size blank page; pages 2 to 4 are the source's, page 3 keeping
  // its own 300 by 400 box.
  const char* sizes[] = {"[ 0 0 612 792 ]", "[ 0 0 500 700 ]", "[ 0 0 300 400 ]",
                         "[ 0 0 500 700 ]"};
  for (int32_t n = 1; n <= 4; ++n) {
    ASSERT_NE(Page(n), nullptr) << n;
    EXPECT_EQ(Entry(Page(n), "MediaBox"), sizes[n - 1]) << n;
    if (n > 1) {
      // Rotate and Resources from the source root are expected on each merged page.
      EXPECT_EQ(Entry(Page(n), "Rotate"), "90") << n;
      EXPECT_NE(Page(n)->GetValue("Resources"), nullptr) << n;
    }
  }
  // Both fields join the target's form, and the optional content comes across with both groups in
  // its Order.
  EXPECT_EQ(FieldNames(), "A B ");
  TPDFDictionary* oc = ResolvedDictionary(target.Catalog()->GetValue("OCProperties"));
  ASSERT_NE(oc, nullptr);
  EXPECT_EQ(ResolvedArray(ResolvedDictionary(oc->GetValue("D"))->GetValue("Order"))->Count(), 2);
  // The source's catalog did not come along.
  for (const auto& entry : target.IndirectObjects()) {
    TPDFDictionary* dict = ResolvedDictionary(entry->GetObject());
    if (dict && dict->TypeName() == "Catalog") {
      EXPECT_EQ(entry->Number, 3);
    }
  }
}

TEST_F(MergeTest, FieldsOfBothDocumentsKeepTheirFonts) {
  // The target's own form uses the name F1 for another font.
  TPDFDocument own;
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 5 0 R ] /DR << /Font "
                 "<< /F1 6 0 R >> >> /DA (/F1 12 Tf 0 g) >> >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Annots [ 5 0 R ] >>")
      .Object(5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Own) /P 3 0 R /Rect [ 0 0 9 9 ] >>")
      .Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
      .XRefTable()
      .Trailer("/Size 7 /Root 1 0 R")
      .StartXRef();
  ASSERT_TRUE(ReadFromText(own, pdf.Text()));
  ASSERT_TRUE(MergeDocuments(own, source));
  TPDFDictionary* form = ResolvedDictionary(own.Catalog()->GetValue("AcroForm"));
  TPDFDictionary* fonts =
      ResolvedDictionary(ResolvedDictionary(form->GetValue("DR"))->GetValue("Font"));
  EXPECT_EQ(Text(fonts->GetValue("F1")), "6 0 R");
  // The source's font is added under F1_1, so the target's F1 is kept.
  ASSERT_NE(fonts->GetValue("F1_1"), nullptr);
  EXPECT_EQ(ResolvedDictionary(fonts->GetValue("F1_1"))->GetText("BaseFont"), "Helvetica");
  // The form's default appearance stays the target's, so each source field gets its own DA naming
  // F1_1, while the target's field, which never had one, still has none.
  EXPECT_EQ(Entry(form, "DA"), "(/F1 12 Tf 0 g)");
  TPDFArray* fields = ResolvedArray(form->GetValue("Fields"));
  ASSERT_EQ(fields->Count(), 3);
  EXPECT_EQ(Entry(ResolvedDictionary(fields->Item(0)), "DA"), "(none)");
  for (int i = 1; i < 3; ++i)
    EXPECT_EQ(Entry(ResolvedDictionary(fields->Item(i)), "DA"), "(/F1_1 10 Tf 0 g)");
}

TEST_F(MergeTest, CopiedFieldsJoinTheTargetsOwn) {
  TPDFDocument own;
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 5 0 R ] >> >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Annots [ 5 0 R ] >>")
      .Object(5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Own) /P 3 0 R /Rect [ 0 0 9 9 ] >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R")
      .StartXRef();
  ASSERT_TRUE(ReadFromText(own, pdf.Text()));
  // Copying both pages that hold widgets adds fields A and B after the target's own field rather
  // than replacing the form.
  ASSERT_TRUE(CopyPages(own, source, {1, 2}, false));
  TPDFArray* fields =
      ResolvedArray(ResolvedDictionary(own.Catalog()->GetValue("AcroForm"))->GetValue("Fields"));
  ASSERT_NE(fields, nullptr);
  std::string names;
  for (TPDFObject* field : fields->Items()) names += ResolvedDictionary(field)->GetText("T") + " ";
  EXPECT_EQ(names, "Own A B ");
}

TEST_F(MergeTest, MergingLeavesWhatIsMergedAlready) {
  // Each merge adds the new document's objects and touches nothing before
  // them but the root's "Kids" and "Count".
  std::vector<std::string> before;
  // before[n] holds object n's text after the previous round, before[0] being a placeholder so the
  // index equals the object number; the first round has nothing to compare.
  for (int round = 0; round < 20; ++round) {
    TPDFDocument next;
    ASSERT_TRUE(ReadFromText(next, SourceDocument()));
    const int32_t highest = target.HighestNumber();
    ASSERT_TRUE(MergeDocuments(target, next));
    // The catalog and the form grow with each merge.
    const auto form = static_cast<std::size_t>(RefNumber(target.Catalog()->GetValue("AcroForm")));
    // Object 1, the root, is left out because its Kids and Count change; object 3, the catalog,
    // and the form, when indirect, are left out because they grow.
    for (std::size_t n = 2; n < before.size(); ++n) {
      if (n == 3 || n == form) continue;
      EXPECT_EQ(Text(target.ResolveIndirect(static_cast<int32_t>(n), 0)), before[n]) << n;
    }
    before.clear();
    // Only objects that existed before this round's merge are recorded, and the next round
    // compares them again.
    for (int32_t n = 0; n <= highest; ++n)
      before.push_back(n == 0 ? "" : Text(target.ResolveIndirect(n, 0)));
  }
  // Each merge adds the source's 3 pages and 2 fields to the target's single page: 1 + 20 × 3 = 61
  // pages and 20 × 2 = 40 fields.
  EXPECT_EQ(TPDFPageTree::Of(target).PageCount(), 1 + 20 * 3);
  EXPECT_EQ(
      ResolvedArray(ResolvedDictionary(target.Catalog()->GetValue("AcroForm"))->GetValue("Fields"))
          ->Count(),
      40);
}

}  // namespace
