// Name trees read and extended in place: flat roots, trees with "Kids" as
// other programs write them (the "Limits" of every node kept right), and
// broken trees that must end a walk instead of looping.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "document/Document.h"
#include "document/Load.h"
#include "document/NameTree.h"
#include "document/PdfDate.h"
#include "platform/Clock.h"
#include "support/Objects.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;
using kestrel::testing::Text;

namespace {

// Catalog 1, pages 2, page 3, Names 4, the "EmbeddedFiles" root 5 with one
// intermediate node 8 over two leaves 6 (keys b, d) and 7 (m, p); the
// values are the dictionaries 10 to 13. `extra` objects are added as given.
std::string KidsTree(const std::string& leaf6 = "", const std::string& root5 = "") {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /Names 4 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>")
      .Object(4, "<< /EmbeddedFiles 5 0 R >>")
      .Object(5, root5.empty() ? "<< /Kids [ 8 0 R ] >>" : root5)
      .Object(6, leaf6.empty() ? "<< /Limits [ (b) (d) ] /Names [ (b) 10 0 R (d) 11 0 R ] >>" : leaf6)
      .Object(7, "<< /Limits [ (m) (p) ] /Names 9 0 R >>")
      .Object(8, "<< /Limits [ (b) (p) ] /Kids [ 6 0 R 7 0 R ] >>")
      .Object(9, "[ (m) 12 0 R (p) 13 0 R ]");
  for (int n = 10; n <= 13; ++n) pdf.Object(n, "<< /N " + std::to_string(n) + " >>");
  pdf.XRefTable().Trailer("/Size 14 /Root 1 0 R").StartXRef();
  return pdf.Text();
}

std::string Entry(TPDFDocument& doc, int number, const char* key) {
  TPDFObject* obj = doc.ResolveIndirect(number, 0);
  TPDFDictionary* dict = obj ? obj->AsDictionary() : nullptr;
  return dict ? Text(dict->GetValue(key, true)) : "(none)";
}

class KidsTreeTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    ASSERT_TRUE(ReadFromText(doc, text));
    root = CatalogNameTree(doc, "EmbeddedFiles", false);
    ASSERT_NE(root, nullptr);
  }
  TPDFDocument doc;
  TPDFDictionary* root = nullptr;
};

TEST_F(KidsTreeTest, ReadsEveryLeafInOrder) {
  Load(KidsTree());
  const TNameTree tree(root);
  EXPECT_EQ(tree.Count(), 4);
  const char* keys[] = {"b", "d", "m", "p"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tree.KeyAt(i + 1), keys[i]);
    EXPECT_EQ(Text(tree.Find(keys[i])), std::to_string(10 + i) + " 0 R") << keys[i];
  }
  EXPECT_EQ(tree.KeyAt(0), "");
  EXPECT_EQ(tree.KeyAt(5), "");
  EXPECT_EQ(tree.Find("c"), nullptr);
  EXPECT_EQ(tree.Find("q"), nullptr);
}

TEST_F(KidsTreeTest, AddPutsTheKeyInItsLeafAndWidensTheLimits) {
  struct Case {
    const char* key;
    const char* leaf6;   // "Names" of leaf 6 afterwards
    const char* limits6;
    const char* leaf7;   // the array 9 that leaf 7 refers to
    const char* limits7;
    const char* limits8;
  };
  const Case cases[] = {
      // Below every key: the first leaf, whose least key drops.
      {"a", "[ (a) 20 0 R (b) 10 0 R (d) 11 0 R ]", "[ (a) (d) ]",
       "[ (m) 12 0 R (p) 13 0 R ]", "[ (m) (p) ]", "[ (a) (p) ]"},
      // Inside the first leaf's range.
      {"c", "[ (b) 10 0 R (c) 20 0 R (d) 11 0 R ]", "[ (b) (d) ]",
       "[ (m) 12 0 R (p) 13 0 R ]", "[ (m) (p) ]", "[ (b) (p) ]"},
      // Between the leaves: the first leaf whose greatest key is not below it.
      {"e", "[ (b) 10 0 R (d) 11 0 R ]", "[ (b) (d) ]",
       "[ (e) 20 0 R (m) 12 0 R (p) 13 0 R ]", "[ (e) (p) ]", "[ (b) (p) ]"},
      // Above every key: the last leaf, and every node above it, grow.
      {"z", "[ (b) 10 0 R (d) 11 0 R ]", "[ (b) (d) ]",
       "[ (m) 12 0 R (p) 13 0 R (z) 20 0 R ]", "[ (m) (z) ]", "[ (b) (z) ]"},
  };
  for (const Case& c : cases) {
    Load(KidsTree());
    TNameTree tree(root);
    ASSERT_TRUE(tree.Add(c.key, doc.Pool().NewReference(20, 0))) << c.key;
    EXPECT_EQ(Entry(doc, 6, "Names"), c.leaf6) << c.key;
    EXPECT_EQ(Entry(doc, 6, "Limits"), c.limits6) << c.key;
    EXPECT_EQ(Text(doc.ResolveIndirect(9, 0)), c.leaf7) << c.key;
    EXPECT_EQ(Entry(doc, 7, "Limits"), c.limits7) << c.key;
    EXPECT_EQ(Entry(doc, 8, "Limits"), c.limits8) << c.key;
    EXPECT_EQ(tree.Count(), 5) << c.key;
    EXPECT_EQ(Text(tree.Find(c.key)), "20 0 R") << c.key;
    // The root keeps no "Limits".
    EXPECT_EQ(root->GetValue("Limits"), nullptr);
    // A key already there is refused and the tree stays as it is.
    TPDFObject* again = doc.Pool().NewReference(21, 0);
    EXPECT_FALSE(tree.Add(c.key, again)) << c.key;
    again->Release();
    EXPECT_EQ(tree.Count(), 5) << c.key;
  }
}

TEST_F(KidsTreeTest, SetReplacesAValueInPlaceOrAdds) {
  Load(KidsTree());
  TNameTree tree(root);
  ASSERT_TRUE(tree.Set("m", doc.Pool().NewReference(30, 0)));
  EXPECT_EQ(Text(doc.ResolveIndirect(9, 0)), "[ (m) 30 0 R (p) 13 0 R ]");
  ASSERT_TRUE(tree.Set("n", doc.Pool().NewReference(31, 0)));
  EXPECT_EQ(tree.Count(), 5);
  EXPECT_EQ(tree.KeyAt(4), "n");
}

TEST_F(KidsTreeTest, BrokenTreesEndTheWalk) {
  // Leaf 6 leads back to the root: each node is entered once.
  Load(KidsTree("<< /Limits [ (b) (d) ] /Kids [ 5 0 R 8 0 R ] >>"));
  {
    TNameTree tree(root);
    EXPECT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.Find("b"), nullptr);
    EXPECT_TRUE(tree.Add("n", doc.Pool().NewReference(20, 0)));
    EXPECT_EQ(tree.Count(), 3);
  }
  // Kids that lead to nothing usable: nothing to read, nowhere to add.
  Load(KidsTree("", "<< /Kids [ 99 0 R 10 0 R (x) ] >>"));
  {
    TNameTree tree(root);
    EXPECT_EQ(tree.Count(), 0);
    TPDFObject* value = doc.Pool().NewReference(20, 0);
    // Dictionary 10 is taken as a leaf without pairs: it gets the key.
    EXPECT_TRUE(tree.Add("k", value));
    EXPECT_EQ(Entry(doc, 10, "Names"), "[ (k) 20 0 R ]");
    EXPECT_EQ(Entry(doc, 10, "Limits"), "[ (k) (k) ]");
  }
  // A root whose "Kids" is empty becomes a flat root.
  Load(KidsTree("", "<< /Kids [ ] >>"));
  {
    TNameTree tree(root);
    EXPECT_TRUE(tree.Add("k", doc.Pool().NewReference(20, 0)));
    EXPECT_EQ(Text(root->GetValue("Names")), "[ (k) 20 0 R ]");
    EXPECT_EQ(root->GetValue("Kids"), nullptr);
  }
}

TEST(NameTree, AChainDeeperThanTheLimitEnds) {
  // Root 5 -> 100 -> 101 -> ... -> 399, each node the only kid of the one
  // above, with a leaf at the bottom: far past the depth a walk follows.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /JavaScript 5 0 R >> >>")
      .Object(2, "<< /Type /Pages /Kids [ ] /Count 0 >>")
      .Object(5, "<< /Kids [ 100 0 R ] >>");
  for (int n = 100; n < 400; ++n)
    pdf.Object(n, n == 399 ? "<< /Limits [ (a) (a) ] /Names [ (a) 1 0 R ] >>"
                           : "<< /Limits [ (a) (a) ] /Kids [ " + std::to_string(n + 1) + " 0 R ] >>");
  pdf.XRefTable().Trailer("/Size 400 /Root 1 0 R").StartXRef();
  TPDFDocument doc;
  ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
  TNameTree tree(CatalogNameTree(doc, "JavaScript", false));
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.Find("a"), nullptr);
  TPDFObject* value = doc.Pool().NewNull();
  EXPECT_FALSE(tree.Add("b", value));
  value->Release();
}

TEST(NameTree, CatalogTreesAreMadeOnlyWhenAsked) {
  TPDFDocument doc;
  doc.InitNewDocument();
  EXPECT_EQ(CatalogNameTree(doc, "EmbeddedFiles", false), nullptr);
  EXPECT_EQ(doc.Catalog()->GetValue("Names"), nullptr);
  TPDFDictionary* root = CatalogNameTree(doc, "EmbeddedFiles", true);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text(doc.Catalog()->GetValue("Names")), "<<\n/EmbeddedFiles <<\n/Names [ ]\n>>\n>>\n");
  EXPECT_EQ(CatalogNameTree(doc, "EmbeddedFiles", false), root);
  // Keys go in byte order, so a tree of the library's own stays sorted.
  TNameTree tree(root);
  for (const char* key : {"m", "B", "a", "\xE9", "z"})
    EXPECT_TRUE(tree.Add(key, doc.Pool().NewNull())) << key;
  EXPECT_EQ(Text(root->GetValue("Names")), "[ (B) null (a) null (m) null (z) null (\xE9) null ]");
  TPDFObject* again = doc.Pool().NewNull();
  EXPECT_FALSE(tree.Add("m", again));  // a key the tree holds is kept
  again->Release();
  EXPECT_EQ(tree.Count(), 5);
  EXPECT_EQ(tree.KeyAt(1), "B");
  EXPECT_EQ(tree.KeyAt(6), "");
}

TEST(NameTree, LeavesInOrderOrNotFindEveryKey) {
  // Sorted leaves are searched by halving; one written out of order by
  // another program must still give every key (values are not only
  // references).
  TPDFStructure pool;
  for (const char* names : {"[ (a) 1 (b) 2 0 R (c) 3 (d) 4 (e) 5 ]", "[ (d) 4 (b) 2 0 R (e) 5 (a) 1 (c) 3 ]"}) {
    TPDFDictionary* root = pool.NewDictionary();
    root->SetValueByName("Names", pool.Parse(names));
    TNameTree tree(root);
    for (const char* key : {"a", "b", "c", "d", "e"})
      EXPECT_NE(tree.Find(key), nullptr) << names << " " << key;
    EXPECT_EQ(Text(tree.Find("b")), "2 0 R") << names;
    EXPECT_EQ(tree.Find("bb"), nullptr) << names;
  }
}

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

TEST(FileDates, LocalTimeAndItsOffsetNameTheSameMoment) {
  // Whatever the zone, the local time at a moment, taken back by the
  // offset in force then, is that moment.
  for (int64_t moment : {int64_t{0}, int64_t{951782400}, int64_t{1610712000},
                         int64_t{1626350400}, int64_t{4102444800}}) {
    const platform::LocalDateTime local = platform::LocalTimeAt(moment);
    const int64_t seconds = DaysFromCivil(local.Year, local.Month, local.Day) * 86400 +
                            local.Hour * 3600 + local.Minute * 60 + local.Second -
                            int64_t{local.OffsetMinutes} * 60;
    EXPECT_EQ(seconds, moment);
    const std::string date = PdfDateAt(moment);
    EXPECT_EQ(date.size(), local.OffsetMinutes == 0 ? 17u : 23u) << date;
  }
}

TEST(FileDates, TakeTheOffsetInForceAtTheirOwnTime) {
#ifdef _WIN32
  GTEST_SKIP() << "the zone of a Windows process is fixed when it starts";
#else
  const char* previous = getenv("TZ");
  const std::string saved = previous ? previous : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // 15 January and 15 July 2021, 12:00 UTC: one hour east in winter, two in
  // summer, whatever the season is now.
  EXPECT_EQ(PdfDateAt(1610712000), "D:20210115130000+01'00'");
  EXPECT_EQ(PdfDateAt(1626350400), "D:20210715140000+02'00'");
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  EXPECT_EQ(PdfDateAt(1610712000), "D:20210115083000-03'30'");
  EXPECT_EQ(PdfDateAt(1626350400), "D:20210715093000-02'30'");
  if (previous)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
#endif
}

}  // namespace
