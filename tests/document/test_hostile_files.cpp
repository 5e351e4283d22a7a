// Small files that claim far more than they hold: huge object numbers in a
// cross-reference table, a page count of 2^31 - 1, an object numbered
// 8,388,607, nested Flate layers. Each must load, be worked on and save at a
// cost in proportion to its size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Limits.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "frame/API.h"
#include "objects/StreamFilters.h"
#include "pages/PageTree.h"
#include "support/Bombs.h"
#include "support/Judges.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

// The start of a one-page document: catalog 1, page tree 2, page 3.
PdfText PageDocument(std::string_view rootEntries = "/Count 1") {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] " + std::string(rootEntries) + " >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] /Contents 4 0 R >>")
      .Stream(4, "", "0 0 m 10 10 l S");
  return pdf;
}

// A classic table whose last subsection starts at a 19-digit object number.
Bytes NineteenDigitTable() {
  PdfText pdf = PageDocument();
  pdf.XRefTable();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.OffsetOf(4));
  pdf.Raw(std::string("9999999999999999999 3\n") + entry + entry + entry)
      .Trailer("/Size 5 /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

// The same in a cross-reference stream: its "Index" names a range at 2^63
// (the later "Index" replaces the one the helper writes).
Bytes NineteenDigitStream() {
  PdfText pdf = PageDocument();
  const long at4 = static_cast<long>(pdf.OffsetOf(4));
  pdf.XRefStream(5,
                 {{1, 1, static_cast<long>(pdf.OffsetOf(1)), 0},
                  {2, 1, static_cast<long>(pdf.OffsetOf(2)), 0},
                  {3, 1, static_cast<long>(pdf.OffsetOf(3)), 0},
                  {4, 1, at4, 0},
                  {6, 1, at4, 0},
                  {7, 1, at4, 0}},
                 "/Root 1 0 R /Index [ 1 4 9223372036854775807 2 ]");
  pdf.StartXRef();
  return pdf.Text();
}

// The root claims 2^31 - 1 pages over one.
Bytes HugePageCount() {
  PdfText pdf = PageDocument("/Count 2147483647");
  pdf.XRefTable().Trailer("/Size 5 /Root 1 0 R").StartXRef();
  return pdf.Text();
}

// One object numbered `number` (8,388,607, the largest there may be),
// listed in a table of subsections.
Bytes FarObjectNumber(int32_t number = limits::kMaxObjectNumber) {
  PdfText pdf = PageDocument();
  pdf.Object(number, "(far away)")
      .XRefSubsections()
      .Trailer("/Size " + std::to_string(number + 1) + " /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

// A bomb of 1 GiB of zeros under two Flate filters, as the information
// dictionary's title and as the page's content.
Bytes TwoFlateBomb() {
  const Bytes bomb = kestrel::testing::FlateTwice(1024);
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] /Contents 4 0 R >>")
      .Stream(4, "/Filter [ /FlateDecode /FlateDecode ]", bomb)
      .Object(5, "<< /Title 4 0 R >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R /Info 5 0 R")
      .StartXRef();
  return pdf.Text();
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixtures are saved inputs of the load fuzz target, which the replay
// of saved inputs runs and the fuzzer starts from; KESTREL_WRITE_FUZZ_SEEDS=1
// writes them there after a fixture changed.
TEST(HostileFiles, FixturesAreSavedFuzzInputs) {
  const auto dir = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fuzz/corpus/load";
  const std::pair<const char*, Bytes> files[] = {
      {"hostile-19-digit-table.pdf", NineteenDigitTable()},
      {"hostile-19-digit-xref-stream.pdf", NineteenDigitStream()},
      {"hostile-huge-page-count.pdf", HugePageCount()},
      {"hostile-far-object-number.pdf", FarObjectNumber()},
      {"hostile-two-flate-bomb.pdf", TwoFlateBomb()},
  };
  const bool write = std::getenv("KESTREL_WRITE_FUZZ_SEEDS") != nullptr;
  for (const auto& [name, text] : files) {
    if (write) std::ofstream(dir / name, std::ios::binary) << text;
    EXPECT_TRUE(FileText(dir / name) == text) << name << " differs from its fixture";
  }
}

TEST(HostileFiles, NineteenDigitObjectNumbersAreReadOver) {
  for (const Bytes& text : {NineteenDigitTable(), NineteenDigitStream()}) {
    TPDFDocument doc;
    ASSERT_TRUE(ReadFromText(doc, text));
    EXPECT_EQ(TPDFPageTree::Of(doc).PageCount(), 1);
    EXPECT_LE(doc.HighestNumber(), limits::kMaxObjectNumber);
    for (const auto& obj : doc.IndirectObjects()) EXPECT_LE(obj->Number, 5);
    TPDFDocument again;
    EXPECT_TRUE(ReadFromText(again, WriteToString(doc)));
  }
}

TEST(HostileFiles, PageCountIsNeverMoreThanTheTreeCanHold) {
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(HugePageCount()), 1);
  ASSERT_EQ(api.PageCount(), 1);
  EXPECT_EQ(api.CompressContent(), 1);
  EXPECT_EQ(api.SelectedPage(), 1);
  EXPECT_EQ(api.SelectPage(2), 0);
  int visited = 0;
  TPDFPageTree::Of(*api.CurrentDocument).ForEachPage([&](TPDFDictionary*, int32_t) { ++visited; });
  EXPECT_EQ(visited, 1);
  TPDFObject* content = api.CurrentDocument->ResolveIndirect(4, 0);
  ASSERT_TRUE(content && content->AsStream());
  EXPECT_EQ(content->AsStream()->Dictionary()->GetText("Filter"), "FlateDecode");
}

TEST(HostileFiles, FarObjectNumberSavesInProportionToTheObjects) {
  const Bytes text = FarObjectNumber();
  EXPECT_LT(text.size(), 600u);
  TPDFDocument doc;
  ASSERT_TRUE(ReadFromText(doc, text));
  const Bytes saved = WriteToString(doc);
  EXPECT_LT(saved.size(), 2 * text.size());
  // Entry 0 and objects 1 to 4 in one subsection, the far object in one of
  // its own; the trailer counts every number.
  const Bytes table = saved.substr(saved.rfind("\nxref\n") + 1);
  EXPECT_EQ(table.compare(0, 9, "xref\n0 5\n"), 0) << table;
  EXPECT_NE(table.find("\n8388607 1\n"), Bytes::npos) << table;
  EXPECT_NE(table.find("/Size 8388608\n"), Bytes::npos) << table;
  TPDFDocument again;
  ASSERT_TRUE(ReadFromText(again, saved));
  TPDFObject* far = again.ResolveIndirect(8388607, 0);
  ASSERT_TRUE(far && far->AsString());
  EXPECT_EQ(far->AsString()->Value(), "far away");
  EXPECT_EQ(TPDFPageTree::Of(again).PageCount(), 1);
}

TEST(HostileFiles, NestedFlateBombsDecodeOnlyUpToTheirBudget) {
  const Bytes text = TwoFlateBomb();
  TKestrel0712 api;
  ASSERT_EQ(api.LoadFromString(text), 1);
  TPDFStream* bomb = api.CurrentDocument->ResolveIndirect(4, 0)->AsStream();
  ASSERT_NE(bomb, nullptr);
  const Bytes raw = bomb->RawData();
  const std::size_t budget = DecodeBudget(raw.size());
  EXPECT_LT(budget, std::size_t{64} << 20);
  // The information entry decodes to the budget and no further.
  const Bytes title = api.GetInformation(2);
  EXPECT_GE(title.size(), budget / 2);
  EXPECT_LE(title.size(), budget);
  // Compressing the page's content would store the cut data in place of
  // the stream's own: the stream is left as it is.
  EXPECT_EQ(api.CompressContent(), 1);
  EXPECT_EQ(bomb->RawData(), raw);
  EXPECT_EQ(bomb->Dictionary()->GetValue("Filter")->Serialize(), "[ /FlateDecode /FlateDecode ]");
}

TEST(HostileFiles, SavedCopiesPassEveryOutsideReader) {
  const auto dir = std::filesystem::temp_directory_path() / "kestrel-hostile";
  std::filesystem::create_directories(dir);
  // The copy of the huge page count keeps the file's own "Count", which the
  // readers other than qpdf reject in the file given as well. Ghostscript
  // 10.0 reads no table subsection starting above object 3,355,443, in the
  // file given either; below that, all four readers take the subsections.
  struct Case {
    const char* name;
    Bytes text;
    bool everyReader;
  };
  const Case cases[] = {
      {"19-digit-table.pdf", NineteenDigitTable(), true},
      {"huge-page-count.pdf", HugePageCount(), false},
      {"object-3000000.pdf", FarObjectNumber(3000000), true},
      {"object-8388607.pdf", FarObjectNumber(), false},
  };
  for (const Case& c : cases) {
    TPDFDocument doc;
    ASSERT_TRUE(ReadFromText(doc, c.text)) << c.name;
    const auto path = dir / c.name;
    ASSERT_TRUE(WriteToFile(doc, path.string())) << c.name;
    EXPECT_EQ(c.everyReader ? kestrel::testing::PdfCheckFindings(path.string())
                            : kestrel::testing::QpdfFindings(path.string()),
              "")
        << c.name;
  }
}

}  // namespace
