// Reading cross-reference sections: tables with every line-end style,
// streams, hybrid files, update chains and the damage a reader must survive.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/XRef.h"
#include "support/PdfText.h"

using kestrel::TPDFXRefReader;
using kestrel::testing::PdfText;

namespace {

struct Entry {
  int64_t offset;
  char kind;
  int32_t generation;
};

// Reads a file and keeps what the callbacks report; the first report of an
// object number wins, as in the document.
struct Reading {
  explicit Reading(const std::string& text) : source(kestrel::MemorySource(text)), reader(*source) {
    reader.OnEntry = [this](int32_t n, int64_t off, char kind, int32_t gen) {
      reported.push_back(n);
      entries.emplace(n, Entry{off, kind, gen});
    };
    reader.OnTrailer = [this](const kestrel::Bytes& t) { trailers.push_back(t); };
    reader.OnSection = [this](int64_t p) { sections.push_back(p); };
    ok = reader.Read();
  }
  kestrel::TSourcePtr source;
  TPDFXRefReader reader;
  bool ok = false;
  std::vector<int32_t> reported;
  std::map<int32_t, Entry> entries;
  std::vector<std::string> trailers;
  std::vector<int64_t> sections;
};

TEST(XRefTable, EveryLineEndStyleReadsTheSameEntries) {
  for (const char* end : {" \n", "\r\n", "\n", " \r"}) {
    PdfText pdf = kestrel::testing::OnePageDocument(end);
    Reading r(pdf.Text());
    ASSERT_TRUE(r.ok) << "entry end " << testing::PrintToString(std::string(end));
    ASSERT_EQ(r.entries.size(), 5u);
    EXPECT_EQ(r.entries[0].kind, 'f');
    EXPECT_EQ(r.entries[0].generation, 65535);
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(r.entries[n].kind, 'n');
      EXPECT_EQ(r.entries[n].offset, static_cast<int64_t>(pdf.OffsetOf(n)));
    }
    ASSERT_EQ(r.trailers.size(), 1u);
    EXPECT_EQ(r.trailers[0], "<<\n/Size 5\n/Root 1 0 R\n>>\n");
    EXPECT_EQ(r.sections, std::vector<int64_t>{static_cast<int64_t>(pdf.LastXRef())});
  }
}

TEST(XRefTable, StartPositionsThatAreALittleOffStillRead) {
  // The section is searched for around the position: up to 10 bytes too far
  // or about 30 bytes too early is tolerated, further off is not.
  const std::pair<long, bool> cases[] = {{0, true},   {5, true},   {10, true},   {-15, true},
                                         {-20, true}, {11, false}, {-40, false}, {100000, false}};
  for (auto [delta, readable] : cases) {
    PdfText pdf;
    pdf.Header().Object(1, "<< /Type /Catalog >>").XRefTable().Trailer("/Size 2 /Root 1 0 R");
    pdf.StartXRef(delta);
    Reading r(pdf.Text());
    EXPECT_EQ(r.ok, readable) << "delta " << delta;
    if (readable) {
      EXPECT_EQ(r.entries.count(1), 1u) << "delta " << delta;
    }
  }
}

TEST(XRefTable, EndMarkerRules) {
  PdfText base = kestrel::testing::OnePageDocument();
  // A few hundred bytes of trailing data are fine.
  EXPECT_TRUE(Reading(base.Text() + std::string(300, 'x')).ok);
  // More than 1024 bytes after "%%EOF": the marker is not found.
  EXPECT_FALSE(Reading(base.Text() + std::string(1100, 'x')).ok);
  // Two markers near the end: the last one's start position counts.
  std::string twice = base.Text() + "startxref\n999999\n%%EOF\n";
  EXPECT_FALSE(Reading(twice).ok);
  std::string back = base.Text() + "startxref\n" + std::to_string(base.LastXRef()) + "\n%%EOF\n";
  EXPECT_TRUE(Reading(back).ok);
  // No marker at all: position 0, where the header stands, not a section.
  std::string cut = base.Text().substr(0, base.Text().rfind("%%EOF"));
  EXPECT_FALSE(Reading(cut).ok);
}

TEST(XRefTable, UpdateChainsReportTheNewestSectionFirst) {
  PdfText pdf;
  pdf.Header().Object(1, "<< /Type /Catalog /V 1 >>").Object(2, "(old)").XRefTable();
  pdf.Trailer("/Size 3 /Root 1 0 R");
  const std::size_t first = pdf.LastXRef();
  pdf.StartXRef();
  pdf.Object(2, "(new)");
  const std::size_t newer = pdf.OffsetOf(2);
  pdf.Raw("xref\n0 1\n0000000000 65535 f \n2 1\n");
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", newer);
  const std::size_t second = pdf.Size();
  pdf.Raw(std::string("xref\n2 1\n") + entry);
  pdf.Trailer("/Size 3 /Root 1 0 R /Prev " + std::to_string(first));
  pdf.Raw("startxref\n" + std::to_string(second) + "\n%%EOF\n");
  Reading r(pdf.Text());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries[2].offset, static_cast<int64_t>(newer));
  ASSERT_EQ(r.trailers.size(), 2u);
  EXPECT_NE(r.trailers[0].find("/Prev"), std::string::npos);
  EXPECT_EQ(r.sections,
            (std::vector<int64_t>{static_cast<int64_t>(second), static_cast<int64_t>(first)}));
}

TEST(XRefTable, APrevChainThatLoopsEndsWhereItCameBack) {
  PdfText pdf;
  pdf.Header().Object(1, "<< /Type /Catalog >>").XRefTable();
  const std::size_t self = pdf.LastXRef();
  pdf.Trailer("/Size 2 /Root 1 0 R /Prev " + std::to_string(self)).StartXRef();
  Reading r(pdf.Text());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.sections.size(), 1u);
}

TEST(XRefTable, APrevPastTheEndFailsTheRead) {
  PdfText pdf;
  pdf.Header().Object(1, "<< /Type /Catalog >>").XRefTable();
  pdf.Trailer("/Size 2 /Root 1 0 R /Prev 99999999").StartXRef();
  EXPECT_FALSE(Reading(pdf.Text()).ok);
}

TEST(XRefTable, LyingCountsAndCutTablesStopAtTheEnd) {
  PdfText pdf;
  pdf.Header().Object(1, "<< /Type /Catalog >>");
  const std::size_t at = pdf.Size();
  pdf.Raw("xref\n0 999999999\n0000000000 65535 f \n");
  pdf.Raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
  Reading r(pdf.Text());
  EXPECT_FALSE(r.ok);  // no trailer after the entries
  EXPECT_LE(r.reported.size(), 3u);
}

TEST(XRefStream, EntriesOfEveryTypeAndIndexRanges) {
  PdfText pdf;
  pdf.Header().Object(1, "<< /Type /Catalog >>");
  pdf.ObjectStream(5, {{6, "<< /A 1 >>"}, {7, "(seven)"}});
  const long catalog = static_cast<long>(pdf.OffsetOf(1));
  const long objstm = static_cast<long>(pdf.OffsetOf(5));
  pdf.XRefStream(8,
                 {{0, 0, 0, 65535},
                  {1, 1, catalog, 0},
                  {5, 1, objstm, 0},
                  {6, 2, 5, 0},
                  {7, 2, 5, 1},
                  {9, 7, 0, 0}},
                 "/Root 1 0 R");
  pdf.StartXRef();
  Reading r(pdf.Text());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries[0].kind, 'f');
  EXPECT_EQ(r.entries[1].kind, 'n');
  EXPECT_EQ(r.entries[1].offset, catalog);
  EXPECT_EQ(r.entries[6].kind, 'c');
  EXPECT_EQ(r.entries[6].offset, 5);
  EXPECT_EQ(r.entries[7].generation, 1);  // index in the container
  EXPECT_EQ(r.entries[9].kind, ' ');
  ASSERT_EQ(r.trailers.size(), 1u);
  EXPECT_NE(r.trailers[0].find("/Type /XRef"), std::string::npos);
  EXPECT_NE(r.trailers[0].find("/Root 1 0 R"), std::string::npos);
}

TEST(XRefStream, ZeroWidthFieldsAndMissingPiecesNeitherHangNorReport) {
  struct Case {
    const char* body;
    bool readable;
    bool reportsNothing;
  };
  const Case cases[] = {
      {"<< /Type /XRef /Size 2000000000 /W [ 0 0 0 ] /Length 0 >>\nstream\n\nendstream", true,
       true},
      {"<< /Type /XRef /Size 5 /W [ 1 2 ] /Length 0 >>\nstream\n\nendstream", false, true},
      {"<< /Type /Other /Size 5 /W [ 1 2 1 ] /Length 0 >>\nstream\n\nendstream", false, true},
      {"<< /Type /XRef /W [ 1 2 1 ] /Length 0 >>\nstream\n\nendstream", false, true},
      // A length past the end of the file: what is there is read, no more.
      {"<< /Type /XRef /Size 5 /W [ 1 2 1 ] /Length 99999 >>\nstream\n\x01\x01", true, false},
      // A length given by reference is not followed here: no data.
      {"<< /Type /XRef /Size 5 /W [ 1 2 1 ] /Length 1 0 R >>\nstream\n\x01\x01\x10\x01\nendstream",
       true, true},
  };
  for (auto [body, readable, reportsNothing] : cases) {
    PdfText pdf;
    pdf.Header().Object(3, body);
    pdf.Raw("startxref\n" + std::to_string(pdf.OffsetOf(3)) + "\n%%EOF\n");
    Reading r(pdf.Text());
    EXPECT_EQ(r.ok, readable) << body;
    if (reportsNothing) {
      EXPECT_TRUE(r.reported.empty()) << body;
    }
  }
}

TEST(XRefHybrid, TheTableWinsAndTheStreamFillsTheGaps) {
  PdfText pdf;
  pdf.Header().Object(1, "<< /Type /Catalog >>");
  pdf.ObjectStream(4, {{5, "(in the stream)"}});
  pdf.XRefStream(6, {{4, 1, static_cast<long>(pdf.OffsetOf(4)), 0}, {5, 2, 4, 0}, {1, 1, 7, 0}},
                 "");
  const std::size_t stream = pdf.LastXRef();
  // The table lists 1 (its own offset wins over the stream's) and marks 5 free.
  pdf.XRefTable();
  pdf.Trailer("/Size 7 /Root 1 0 R /XRefStm " + std::to_string(stream)).StartXRef();
  Reading r(pdf.Text());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries[1].offset, static_cast<int64_t>(pdf.OffsetOf(1)));
  // Number 5 is reported free by the table first; a document keeps only
  // in-use and compressed entries, so the stream's entry is the one it keeps.
  EXPECT_EQ(r.entries[5].kind, 'f');
  int compressed = 0;
  for (int32_t n : r.reported) compressed += n == 5;
  EXPECT_EQ(compressed, 2);
}

}  // namespace
