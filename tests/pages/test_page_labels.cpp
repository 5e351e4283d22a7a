// Page labels: the numbering styles, label ranges added and cleared, number
// trees with kids, and label trees that lie.
#include <gtest/gtest.h>

#include <string>

#include "Limits.h"
#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageLabels.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

// The letter style repeats one letter: for value n the letter is number (n-1) mod 26 and it
// appears (n-1)/26+1 times. So 444 gives 443 mod 26 = 1, letter B, repeated 17+1 = 18 times. Roman
// numerals keep adding M past 3999, as the twelve Ms for 12345 show. Zero and negative values give
// empty labels.
TEST(PageLabelStyles, RomanNumeralsAndLetters) {
  struct Case {
    int64_t value;
    const char* roman;
    const char* letters;
  };
  const Case cases[] = {
      {1, "I", "A"},         {4, "IV", "D"},          {9, "IX", "I"},
      {14, "XIV", "N"},      {26, "XXVI", "Z"},       {27, "XXVII", "AA"},
      {28, "XXVIII", "BB"},  {40, "XL", "NN"},        {52, "LII", "ZZ"},
      {53, "LIII", "AAA"},   {90, "XC", "LLLL"},      {444, "CDXLIV", "BBBBBBBBBBBBBBBBBB"},
      {1994, "MCMXCIV", nullptr}, {3999, "MMMCMXCIX", nullptr},
      {12345, "MMMMMMMMMMMMCCCXLV", nullptr}, {0, "", ""}, {-7, "", ""},
  };
  // Each case is checked again in lower case, built by lowering the upper-case expectation; cases
  // with no letters string check the roman form only.
  for (const Case& c : cases) {
    EXPECT_EQ(RomanNumeral(c.value, true), c.roman) << c.value;
    Bytes lower = c.roman;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
    EXPECT_EQ(RomanNumeral(c.value, false), lower) << c.value;
    if (c.letters) {
      EXPECT_EQ(LetterNumeral(c.value, true), c.letters) << c.value;
    }
  }
  EXPECT_EQ(LetterNumeral(28, false), "bb");
  // Values near the int32 limit give labels of bounded length.
  EXPECT_EQ(RomanNumeral(INT32_MAX, true), Bytes(limits::kMaxPageLabelRepeat, 'M') + "DCXLVII");
  // INT32_MAX holds 2147483 thousands, so its run of M, like the letter run, is cut to
  // kMaxPageLabelRepeat, while the remainder 647 still reads DCXLVII.
  EXPECT_EQ(LetterNumeral(INT32_MAX, true).size(), static_cast<std::size_t>(limits::kMaxPageLabelRepeat));
}

// AddPageLabels takes a first page, a style code, a start number and a prefix. As these calls
// show, codes 1 to 5 give D, R, r, A and a, code 0 gives the prefix alone, and a start of 0 leaves
// St out so that counting begins at 1.
TEST(PageLabels, RangesGiveEveryPageItsLabel) {
  TKestrel0712 api;
  api.NewPages(11);
  EXPECT_EQ(api.GetPageLabel(3), "3");  // no labels: the page number
  EXPECT_EQ(api.AddPageLabels(1, 3, 4, ""), 1);  // r from 4
  EXPECT_EQ(api.GetPageLabel(3), "vi");
  EXPECT_EQ(api.AddPageLabels(9, 5, 0, "App-"), 1);  // a, from 1
  EXPECT_EQ(api.AddPageLabels(5, 1, 0, ""), 1);      // D, added out of order
  EXPECT_EQ(api.AddPageLabels(8, 0, 0, "Cover"), 1); // prefix only
  EXPECT_EQ(api.AddPageLabels(12, 4, 27, "X"), 1);   // A, from 27
  // Indexed by page number, so entry 0 is unused; page 8 shows its prefix alone, and page 12
  // starts its letters at 27, AA.
  const char* expected[] = {"", "iv", "v", "vi", "vii", "1", "2", "3", "Cover", "App-a",
                            "App-b", "App-c", "XAA"};
  for (int32_t page = 1; page <= 12; ++page) EXPECT_EQ(api.GetPageLabel(page), expected[page]) << page;
  EXPECT_EQ(api.GetPageLabel(0), "");
  // Pages past the last one still take the last range: page 1000 is 988 pages into it, value
  // 27+988 = 1015, which is A repeated 40 times.
  EXPECT_EQ(api.GetPageLabel(1000), "XAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
  // The ranges are kept in key order, each written as asked.
  const TPDFDictionary* tree =
      api.CurrentDocument->Catalog()->GetValue("PageLabels", true)->AsDictionary();
  // The label tree lives in an object of its own, referenced from the catalog.
  ASSERT_TRUE(api.CurrentDocument->Catalog()->GetValue("PageLabels")->AsIndRef());
  // Each key is the first page minus one, so page 5 is written as key 4 and page 12 as key 11.
  EXPECT_EQ(tree->GetValue("Nums")->Serialize(),
            "[ 0 <<\n/S /r\n/St 4\n>>\n4 <<\n/S /D\n>>\n7 <<\n/P (Cover)\n>>\n8 <<\n/S /a\n/P "
            "(App-)\n>>\n11 \n<<\n/S /A\n/P (X)\n/St 27\n>>\n]");
  // The same key again replaces the range.
  EXPECT_EQ(api.AddPageLabels(5, 2, 0, ""), 1);
  // Page 6 is the second page of the range at key 4, now upper-case roman, hence II.
  EXPECT_EQ(api.GetPageLabel(6), "II");
  // Out of range.
  EXPECT_EQ(api.AddPageLabels(1, 6, 0, ""), 0);
  // A negative style code fails like code 6 does, and so does page 0; each returns 0.
  EXPECT_EQ(api.AddPageLabels(1, -1, 0, ""), 0);
  EXPECT_EQ(api.AddPageLabels(0, 1, 0, ""), 0);
  // Clearing removes the catalog entry, so labels fall back to plain page numbers.
  EXPECT_EQ(api.ClearPageLabels(), 1);
  EXPECT_EQ(api.GetPageLabel(6), "6");
  EXPECT_EQ(api.CurrentDocument->Catalog()->GetValue("PageLabels"), nullptr);
}

TEST(PageLabels, PrefixesAreHostText) {
  TKestrel0712 api;
  EXPECT_EQ(api.AddPageLabels(1, 1, 0, "\x80-"), 1);  // the euro sign in Windows-1252
  // Reading the label turns the stored prefix back into host text, so the byte passed in comes
  // back unchanged.
  EXPECT_EQ(api.GetPageLabel(1), "\x80-1");
  const TPDFDictionary* tree =
      api.CurrentDocument->Catalog()->GetValue("PageLabels", true)->AsDictionary();
  const TPDFDictionary* range = tree->GetValue("Nums")->AsArray()->Item(1)->AsDictionary();
  EXPECT_EQ(range->GetText("P"), "\xA0-");  // the euro sign in PDFDocEncoding
}

// A label tree spread over two leaves under "Kids", with a value given by
// reference, and maybe a further kid and an object 8.
PdfText LabelTreeDocument(const std::string& extraKid, const std::string& object8) {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /PageLabels 4 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R >>")
      .Object(4, "<< /Kids [ 5 0 R 6 0 R " + extraKid + "] >>")
      .Object(5, "<< /Limits [ 0 2 ] /Nums [ 0 << /S /R >> 2 7 0 R ] >>")
      .Object(6, "<< /Limits [ 10 10 ] /Nums [ 10 << /S /D /P (B-) /St 100 >> ] >>")
      .Object(7, "<< /S /A >>");
  // Object 8 is written only when text for it is given; the trailer's Size counts it either way.
  if (!object8.empty()) pdf.Object(8, object8);
  pdf.XRefTable()
      .Trailer("/Size 9 /Root 1 0 R")
      .StartXRef();
  return pdf;
}

// Leaf 5 gives key 2 its dictionary through reference 7, so page 3 starts an A range and page 10,
// eight pages into it, reads H; leaf 6 starts page 11 at B-100.
TEST(PageLabels, TreesWithKidsAreReadAndGatheredWhenAdded) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(LabelTreeDocument("", "").Text()), 1);
  const std::pair<int32_t, const char*> labels[] = {{1, "I"}, {2, "II"}, {3, "A"}, {10, "H"},
                                                    {11, "B-100"}, {13, "B-102"}};
  for (const auto& [page, label] : labels) EXPECT_EQ(api.GetPageLabel(page), label) << page;
  EXPECT_EQ(api.AddPageLabels(6, 1, 0, ""), 1);
  for (const auto& [page, label] : {std::pair<int32_t, const char*>{3, "A"}, {7, "2"}, {11, "B-100"}})
    EXPECT_EQ(api.GetPageLabel(page), label) << page;
  // Adding a range merges both leaves into one flat Nums on the tree object, with the referenced
  // value kept: keys 0, 2, 5 and 10 make four pairs, eight items.
  const TPDFDictionary* tree = api.CurrentDocument->ResolveIndirect(4, 0)->AsDictionary();
  EXPECT_EQ(tree->GetValue("Kids"), nullptr);
  EXPECT_EQ(tree->GetValue("Nums")->AsArray()->Count(), 8);
}

// Each broken part is skipped: a kid naming the tree itself does not loop, kids that are not
// leaves are passed over, and a key that is not a number is dropped. Key 30, whose value is not a
// dictionary, gives page 31 an empty label. A start of INT32_MAX plus four pages goes past the
// int32 range, and the label comes out as the capped run of a.
TEST(PageLabels, TreesThatLieGiveLabelsOrNothing) {
  struct Case {
    const char* name;
    std::string kid, objects;
    int32_t page;
    const char* label;
  };
  const Case cases[] = {
      {"a kid that is the tree itself", "4 0 R ", "", 3, "A"},
      {"a kid that is not a dictionary", "7 0 R 8 0 R ", "(text)", 11, "B-100"},
      {"a key that is not a number", "8 0 R ",
       "<< /Nums [ (twenty) << /S /R >> 30 (not a dict) ] >>", 31, ""},
      {"a huge start number", "8 0 R ", "<< /Nums [ 40 << /S /a /St 2147483647 >> ] >>", 45,
       nullptr},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    ASSERT_EQ(api.LoadFromString(LabelTreeDocument(c.kid, c.objects).Text()), 1) << c.name;
    // The document has one page, yet labels for pages 31 and 45 are still taken from the tree.
    const Bytes label = api.GetPageLabel(c.page);
    if (c.label)
      EXPECT_EQ(label, c.label) << c.name;
    else
      EXPECT_EQ(label, Bytes(limits::kMaxPageLabelRepeat, 'a')) << c.name;
  }
}

}  // namespace
