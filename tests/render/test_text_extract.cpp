#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/DocumentResolver.h"
#include "document/Document.h"
#include "document/Load.h"
#include "render/TextExtract.h"
#include "support/PdfText.h"

namespace kestrel {
namespace {

using testing::PdfText;

// One 600 by 800 page with Helvetica as /F1 (and as a direct dictionary,
// /F2), and a form /Fm1 that shows "Inside".
struct Page {
  TPDFDocument doc;
  TDocumentResolver resolver{doc};

  explicit Page(std::string_view content) {
    PdfText pdf;
    pdf.Header()
        .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R /F2 << /Type /Font /Subtype /Type1 "
                   "/BaseFont /Courier >> >> /XObject << /Fm1 6 0 R >> >> >>")
        .Stream(4, "", content)
        .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        .Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 600 800] "
                   "/Resources << /Font << /F1 5 0 R >> >>",
                "BT /F1 10 Tf 1 0 0 1 100 100 Tm (Inside) Tj ET")
        .XRefTable()
        .Trailer("/Size 7 /Root 1 0 R")
        .StartXRef();
    EXPECT_TRUE(ReadFromText(doc, pdf.Text()));
  }
  std::string Text(int option, const TTextPlacement& placement = {}) {
    const TPDFObject* page = doc.ResolveIndirect(3, 0);
    return page ? ExtractPageText(resolver, *page->AsDictionary(), option, placement) : "<none>";
  }
};

TEST(TextExtract, PlainTextFollowsThePen) {
  struct Case {
    const char* content;
    const char* expected;
  } cases[] = {
      {"BT /F1 12 Tf 1 0 0 1 72 700 Tm (Hello) Tj ET", "Hello"},
      // Lines 14 points apart: one line end; 30 apart: a blank line.
      {"BT /F1 12 Tf 72 700 Td (one) Tj 0 -14 Td (two) Tj ET", "one\r\ntwo"},
      {"BT /F1 12 Tf 72 700 Td (one) Tj 0 -30 Td (two) Tj ET", "one\r\n\r\ntwo"},
      {"BT /F1 12 Tf 72 700 Td (a) Tj 0 -300 Td (b) Tj 0 -300 Td (c) Tj ET", "a\r\n\r\nb\r\n\r\nc"},
      // A TJ gap wider than half a space (Helvetica's is 278) is a space.
      {"BT /F1 12 Tf 72 700 Td [(to) -300 (gether)] TJ ET", "to gether"},
      {"BT /F1 12 Tf 72 700 Td [(to) -100 (gether)] TJ ET", "together"},
      // A jump along the line of more than half a space is one.
      {"BT /F1 12 Tf 72 700 Td (left) Tj 100 0 Td (right) Tj ET", "left right"},
      {"BT /F1 12 Tf 72 700 Td (a) Tj T* (b) Tj ' ET", "a\r\nb"},
      {"BT /F1 12 Tf 14 TL 72 700 Td (a) Tj (b) ' ET", "a\r\nb"},
      // Hexadecimal strings and a font given directly are read too.
      {"BT /F2 12 Tf 72 700 Td <48690A> Tj ET", "Hi"},
      // Text in a form is left to the block forms; a text object never
      // closed still gives its text.
      {"/Fm1 Do BT /F1 12 Tf (open", ""},
      {"BT /F1 12 Tf (unclosed) Tj", "unclosed"},
      {"BT /Missing 12 Tf (plain) Tj ET", "plain"},
  };
  for (const Case& c : cases) {
    Page page(c.content);
    EXPECT_EQ(page.Text(0), c.expected) << c.content;
    EXPECT_EQ(page.Text(1), page.Text(0)) << c.content;
  }
  Page page("BT /F1 12 Tf (x) Tj ET");
  EXPECT_EQ(page.Text(5), "");
  EXPECT_EQ(page.Text(-1), "");
}

TEST(TextExtract, CsvLinesPerShowingOperator) {
  Page page(
      "1 0 0 rg BT /F1 12 Tf 1 0 0 1 72 700 Tm (Hello) Tj 0.5 g [(A) -500 (\"q\")] TJ ET");
  // Blue byte first in this form's colour; x after "Hello" is 72 plus its
  // advance (Helvetica: 722 556 222 222 556 at 12 points).
  EXPECT_EQ(page.Text(2),
            "72.00,700.00,#0000FF,12.00,\"Helvetica\",\"Hello\"\r\n"
            "99.33,700.00,#808080,12.00,\"Helvetica\",\"A \\\"q\\\"\"");
}

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    rows.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size());
  return rows;
}

TEST(TextExtract, BlocksJoinStringsOfOneLineAndWordsStaySeparate) {
  struct Case {
    const char* content;
    int option;
    std::vector<std::string> rows;
  } cases[] = {
      // Two strings one after the other: one block; its corners run from the
      // first string's start to the second's end (Helvetica descent -207,
      // ascent 718 at 10 points), coordinates of the form included.
      {"BT /F1 10 Tf 1 0 0 1 50 60 Tm (ab) Tj (cd) Tj ET /Fm1 Do", 3,
       {"\"Helvetica\",#000000,10.00,50.0000,57.9300,71.6800,57.9300,71.6800,67.1800,50.0000,"
        "67.1800,\"abcd\"",
        "\"Helvetica\",#000000,10.00,100.0000,97.9300,126.6800,97.9300,126.6800,107.1800,"
        "100.0000,107.1800,\"Inside\""}},
      // A gap of a space: joined after one space; another colour: its own.
      {"BT /F1 10 Tf 50 60 Td [(ab) -278 (cd)] TJ 1 0 0 rg (e) Tj ET", 3,
       {"\"Helvetica\",#000000,10.00,50.0000,57.9300,74.4600,57.9300,74.4600,67.1800,50.0000,"
        "67.1800,\"ab cd\"",
        "\"Helvetica\",#FF0000,10.00,74.4600,57.9300,80.0200,57.9300,80.0200,67.1800,74.4600,"
        "67.1800,\"e\""}},
      // Words: each its own block; pieces of one word split over strings join.
      {"BT /F1 10 Tf 50 60 Td (one two three) Tj ET", 4, {}},
      {"BT /F1 10 Tf 50 60 Td (wo) Tj (rd) Tj ET", 4, {}},
  };
  for (const Case& c : cases) {
    Page page(c.content);
    const std::vector<std::string> rows = Rows(page.Text(c.option));
    if (!c.rows.empty()) {
      EXPECT_EQ(rows, c.rows) << c.content;
      continue;
    }
    std::vector<std::string> texts;
    for (const std::string& row : rows) texts.push_back(row.substr(row.rfind(",\"") + 1));
    if (std::string(c.content).find("three") != std::string::npos)
      EXPECT_EQ(texts, (std::vector<std::string>{"\"one\"", "\"two\"", "\"three\""}));
    else
      EXPECT_EQ(texts, std::vector<std::string>{"\"word\""});
  }
}

TEST(TextExtract, BlockCornersInTheCallersUnitsAndCorner) {
  Page page("BT /F1 10 Tf 1 0 0 1 72 720 Tm (x) Tj ET");
  TTextPlacement topLeftInches{1, 1.0 / 72, 600.0 / 72, 800.0 / 72};
  const std::vector<std::string> rows = Rows(page.Text(3, topLeftInches));
  ASSERT_EQ(rows.size(), 1u);
  // x 72 pt = 1 in; baseline 720 - 2.07 pt from the bottom = 1.1398 in from
  // the top; the size stays in points.
  EXPECT_EQ(rows[0].substr(0, 53), "\"Helvetica\",#000000,10.00,1.0000,1.1398,1.0694,1.1398");
}

TEST(TextExtract, NumbersAreCutNotRounded) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {{72.456, 2, "72.45"}, {-3.5, 2, "-3.50"}, {7, 4, "7.0000"},
               {1e-7, 4, "0.00"},    {2e16, 2, "0.00"},  {-0.0001, 2, "0.00"}};
  for (const Case& c : cases) EXPECT_EQ(TextNumber(c.value, c.decimals), c.text) << c.value;
}

TEST(TextExtract, FunnelJoinsThroughItsIndexOnADensePage) {
  // 200 lines of 500 pieces, each piece continuing the one before: one
  // block per line, found among the blocks of its own key and cell.
  TTextFunnel funnel;
  for (int line = 0; line < 200; ++line)
    for (int i = 0; i < 500; ++i) {
      const double x = i * 5.0, y = line * 12.0;
      funnel.AddPiece({x, y, x + 5, y, x + 5, y + 8, x, y + 8}, "a", 10, "F", "k", "#000000");
    }
  ASSERT_EQ(funnel.Blocks().size(), 200u);
  EXPECT_EQ(funnel.Blocks()[7].Text.size(), 500u);
  EXPECT_EQ(funnel.Blocks()[7].Corners[2], 2500);
}

}  // namespace
}  // namespace kestrel
