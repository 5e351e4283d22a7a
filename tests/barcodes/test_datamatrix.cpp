// DataMatrix symbols: codewords, pads and error correction against the
// published examples, the size chosen or refused, what the drawing writes,
// every size's module pattern against zint's and every size read back by
// dmtxread with error correction switched off.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "barcodes/BarcodeJudges.h"
#include "barcodes/DataMatrix.h"
#include "frame/API.h"
#include "support/DrawnContent.h"

using namespace kestrel;
using kestrel::testing::CountOf;
using kestrel::testing::DrawnSince;

namespace {

std::vector<int> Values(const std::string& s) {
  std::vector<int> out;
  for (char c : s) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// A text of letters, digits, spaces and bytes above 127 that takes as many
// codewords as the size holds (or one fewer, when an upper shift would not
// fit whole).
std::string FillingText(int32_t capacity) {
  const std::string source = "Kestrel DataMatrix 0712 \xe9t\xe9 42; ";
  std::string text;
  for (std::size_t i = 0;; ++i) {
    const std::string next = text + source[i % source.size()];
    if (static_cast<int32_t>(DataMatrixCodewords(next).size()) > capacity) break;
    text = next;
  }
  return text;
}

TEST(DataMatrixCodewords, AsciiEncodationPadsAndErrorCorrection) {
  struct Case {
    const char* text;
    int32_t size;
    std::vector<int> codewords;  // the data codewords
  };
  const Case cases[] = {
      {"", 1, {129, 175, 70}},
      {"123456", 1, {142, 164, 186}},
      {"1234567", 2, {142, 164, 186, 56, 129}},
      {"A", 1, {66, 129, 70}},
      {"\xe9", 1, {235, 106, 129}},
  };
  for (const Case& c : cases) {
    TPDFDataMatrix symbol;
    ASSERT_TRUE(symbol.Encode(c.text, 0)) << c.text;
    EXPECT_EQ(c.size, symbol.SizeNumber()) << c.text;
    const std::string data = symbol.Codewords().substr(
        0, static_cast<std::size_t>(DataMatrixSize(c.size)->DataCodewords));
    EXPECT_EQ(c.codewords, Values(data)) << c.text;
  }
  // The published example: 123456 in 10 x 10 with its five error codewords.
  TPDFDataMatrix symbol;
  ASSERT_TRUE(symbol.Encode("123456", 1));
  EXPECT_EQ((std::vector<int>{142, 164, 186, 114, 25, 5, 88, 102}), Values(symbol.Codewords()));
  // Every size: data and error codewords add up; 144 x 144 has 620 error
  // codewords in 10 blocks and 36 regions.
  for (int32_t n = 1; n <= kDataMatrixSizes; ++n) {
    const TDataMatrixSize& s = *DataMatrixSize(n);
    EXPECT_EQ(0, s.ErrorCodewords % s.Blocks) << n;
    EXPECT_EQ(s.Rows, s.RegionsDown * (s.RegionRows + 2)) << n;
    EXPECT_EQ(s.Columns, s.RegionsAcross * (s.RegionColumns + 2)) << n;
    if (n > 1) {
      EXPECT_LE(DataMatrixSize(n - 1)->DataCodewords, s.DataCodewords) << n;
    }
  }
  EXPECT_EQ(620, DataMatrixSize(30)->ErrorCodewords);
  EXPECT_EQ(36, DataMatrixSize(30)->RegionsDown * DataMatrixSize(30)->RegionsAcross);
}

TEST(DataMatrixSymbol, SizesAreChosenAndTextsThatDoNotFitAreRefused) {
  TPDFDataMatrix symbol;
  // 1558 codewords fill the largest size; one more does not fit anywhere.
  const std::string pairs(2 * 1558, '7');
  ASSERT_TRUE(symbol.Encode(pairs, 0));
  EXPECT_EQ(30, symbol.SizeNumber());
  EXPECT_EQ(146, symbol.Rows());
  EXPECT_FALSE(symbol.Encode(pairs + "77", 0));
  // A fixed size too small for the text: refused, never cut.
  EXPECT_FALSE(symbol.Encode("1234567", 1));
  // An upper shift and its byte fit whole or not at all.
  EXPECT_FALSE(symbol.Encode("123\xe9", 1));
  EXPECT_TRUE(symbol.Encode("1\xe9", 1));

  TKestrel0712 api;
  EXPECT_EQ(0, api.FontCount());
  const Bytes before = api.GetPageContent();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double module;
    const char* text;
    int32_t encoding, size, options;
  };
  const Case refused[] = {{2, "abc", 1, 30, 0},  {2, "abc", 1, -1, 0}, {2, "abc", 2, 0, 0},
                          {2, "abc", 0, 0, 0},   {2, "abc", 1, 0, 1},  {0, "abc", 1, 0, 0},
                          {nan, "abc", 1, 0, 0}, {-2, "abc", 1, 0, 0}, {2, "1234567", 1, 1, 0}};
  for (const Case& c : refused)
    EXPECT_EQ(0, api.DrawDataMatrixSymbol(10, 700, c.module, c.text, c.encoding, c.size, c.options))
        << c.text << " " << c.size;
  EXPECT_EQ(before, api.GetPageContent());
  // The standard font is added even when the call fails.
  EXPECT_EQ(1, api.FontCount());
}

TEST(DataMatrixSymbol, DrawnAsAWhiteSquareAndOneRectangleADarkModule) {
  TKestrel0712 api;
  api.SetFillColor(0, 0, 1);
  const Bytes before = api.GetPageContent();
  ASSERT_EQ(1, api.DrawDataMatrixSymbol(100, 700, 2, "123456", 1, 0, 0));
  const Bytes drawn = DrawnSince(api, before);
  // 12 x 12 modules with the quiet zone, upper-left corner at (100, 700).
  EXPECT_EQ(0u, drawn.find("q\n1 1 1 rg\n100 676 24 24 re\nf\n0 0 0 rg\n")) << drawn;
  TPDFDataMatrix symbol;
  ASSERT_TRUE(symbol.Encode("123456", 0));
  int dark = 0;
  for (int32_t r = 0; r < symbol.Rows(); ++r)
    for (int32_t c = 0; c < symbol.Columns(); ++c) dark += symbol.Dark(r, c) ? 1 : 0;
  EXPECT_EQ(dark + 1, CountOf(drawn, " re\n"));
  // The upper-left module of the symbol (inside the quiet zone) is dark.
  EXPECT_NE(Bytes::npos, drawn.find("\n102 696 2 2 re\n")) << drawn;
  EXPECT_NE(Bytes::npos, drawn.find("re\nf\nQ\n")) << drawn;
  // The host's fill colour is written again before its next drawing.
  const Bytes after = api.GetPageContent();
  api.DrawBox(10, 10, 5, 5, 1);
  EXPECT_NE(Bytes::npos, DrawnSince(api, after).find("0 0 1 rg")) << DrawnSince(api, after);
}

// zint's module rows: hexadecimal digits, eight modules a byte, the last
// digit of a row possibly holding fewer.
std::vector<std::string> ZintRows(const std::string& dump, int32_t columns) {
  std::vector<std::string> rows(1);
  for (char c : dump) {
    if (c == '\n') {
      rows.emplace_back();
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      const int v = std::stoi(std::string(1, c), nullptr, 16);
      for (int b = 3; b >= 0; --b) rows.back() += ((v >> b) & 1) ? '1' : '0';
    }
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  for (std::string& row : rows) row.resize(static_cast<std::size_t>(columns));
  return rows;
}

int ZintVersion(const TDataMatrixSize& s) {
  const int square[] = {10, 12, 14, 16, 18, 20, 22, 24, 26,  32,  36,  40,
                        44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
  const std::pair<int, int> rect[] = {{8, 18}, {8, 32}, {12, 26}, {12, 36}, {16, 36}, {16, 48}};
  for (int i = 0; i < 24; ++i)
    if (s.Rows == square[i] && s.Columns == square[i]) return i + 1;
  for (int i = 0; i < 6; ++i)
    if (rect[i] == std::pair<int, int>{s.Rows, s.Columns}) return 25 + i;
  return 0;
}

TEST(DataMatrixJudged, EverySizesModulesAreZintsModules) {
  // Digits only, where ASCII is the encodation zint uses too. zint moves the
  // error codewords of 144 x 144 symbols between blocks (a "skew" it keeps
  // for some readers); that size is judged by dmtxread alone, which reads
  // the plain interleaving without correcting an error.
  for (int32_t n = 1; n < kDataMatrixSizes; ++n) {
    const TDataMatrixSize& s = *DataMatrixSize(n);
    std::string digits;
    for (int32_t i = 0; i < 2 * s.DataCodewords - 3; ++i)
      digits += static_cast<char>('0' + (i * 7) % 10);
    TPDFDataMatrix symbol;
    ASSERT_TRUE(symbol.Encode(digits, n));
    int status = 0;
    const std::string dump = kestrel::testing::CommandOutput(
        "zint -b 71 --vers=" + std::to_string(ZintVersion(s)) + " -d " + digits + " --dump",
        status);
    ASSERT_EQ(0, status) << dump;
    const std::vector<std::string> zint = ZintRows(dump, s.Columns);
    ASSERT_EQ(static_cast<std::size_t>(s.Rows), zint.size()) << n;
    std::vector<std::string> ours;
    for (int32_t r = 1; r <= s.Rows; ++r) {
      std::string row;
      for (int32_t c = 1; c <= s.Columns; ++c) row += symbol.Dark(r, c) ? '1' : '0';
      ours.push_back(row);
    }
    EXPECT_EQ(zint, ours) << s.Rows << " x " << s.Columns;
  }
}

TEST(DataMatrixJudged, DmtxreadReadsEverySizeWithoutCorrectingAnError) {
  TKestrel0712 api;
  std::vector<std::string> texts;
  for (int32_t n = 0; n < kDataMatrixSizes; ++n) {
    // Size 0 chooses the largest size for a text only it holds.
    const int32_t holds = DataMatrixSize(n == 0 ? kDataMatrixSizes : n)->DataCodewords;
    texts.push_back(FillingText(holds));
    if (n > 0) api.NewPage();
    const TDataMatrixSize& s = *DataMatrixSize(n == 0 ? kDataMatrixSizes : n);
    const double module = std::min(8.0, 420.0 / (s.Columns + 2));
    ASSERT_EQ(1, api.DrawDataMatrixSymbol(80, 720, module, texts.back(), 1, n, 0)) << n;
  }
  const std::vector<std::string> read = kestrel::testing::DecodePages(
      api, "dmtx", kDataMatrixSizes, 150, "dmtxread -C 0 -N 1 -m 20000");
  for (int32_t n = 0; n < kDataMatrixSizes; ++n)
    EXPECT_EQ(texts[static_cast<std::size_t>(n)], read[static_cast<std::size_t>(n)])
        << "size " << n;
}

}  // namespace
