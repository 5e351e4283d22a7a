// Linear barcodes: what the encoders make of a text, which texts and
// options are refused with which error code, what the drawing writes, and
// every symbology read back by zbarimg from the rendered page.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "barcodes/Barcode.h"
#include "barcodes/BarcodeJudges.h"
#include "frame/API.h"
#include "support/DrawnContent.h"

using namespace kestrel;
using kestrel::testing::CountOf;
using kestrel::testing::DrawnSince;

namespace {

TEST(BarcodeEncoders, BarArraysHaveTheSymbologysWidths) {
  // Code 39: 65 units a character, the start and stop "*" added once.
  EXPECT_EQ(325, TotalUnits(EncodeCode39("abc")));
  EXPECT_EQ(325, TotalUnits(EncodeCode39("*ABC*")));
  // A character outside the table leaves no bars.
  EXPECT_EQ(TotalUnits(EncodeCode39("AB")), TotalUnits(EncodeCode39("A#B")));

  TBarArray bars;
  TBarcodeStatus status;
  ASSERT_TRUE(EncodeEan13("4006381333931", bars, status));
  EXPECT_EQ(95, TotalUnits(bars));
  EXPECT_EQ(59u, bars.size());
  for (std::size_t guard : {0u, 2u, 28u, 30u, 56u, 58u}) EXPECT_TRUE(bars[guard].IsBar) << guard;

  // POSTNET: frame, five bars a digit (the check digit too), frame.
  ASSERT_TRUE(EncodePostnet("1-2345", bars));
  EXPECT_EQ(32u, bars.size());
  EXPECT_FALSE(EncodePostnet("1234", bars));
  EXPECT_TRUE(EncodePostnet("12345-6789", bars));

  // Interleaved 2 of 5: 1 2 3 gets the check digit 6 (3*1 + 2 + 3*3 = 14).
  ASSERT_TRUE(EncodeInterleaved2of5("123", true, bars));
  TBarArray expected;
  ASSERT_TRUE(EncodeInterleaved2of5("1236", false, expected));
  EXPECT_EQ(TotalUnits(expected), TotalUnits(bars));
  // Start, two pairs of 2 wide and 3 narrow elements a digit, stop.
  EXPECT_EQ(8 + 2 * 2 * (2 * 5 + 3 * 2) + 9, TotalUnits(bars));
  EXPECT_FALSE(EncodeInterleaved2of5("1234", true, bars));
  EXPECT_FALSE(EncodeInterleaved2of5("123", false, bars));
}

TEST(BarcodeEncoders, Code128SwitchesBetweenSetsBAndC) {
  struct Case {
    const char* text;
    std::vector<int32_t> values;  // without the checksum
  };
  const Case cases[] = {
      {"12345678", {105, 12, 34, 56, 78}},
      {"AB12", {104, 33, 34, 17, 18}},
      // Five digits: one in B, then C for the other four.
      {"A12345", {104, 33, 17, 99, 23, 45}},
      // Digits first, then a letter: back to B.
      {"1234A", {105, 12, 34, 100, 33}},
      {"123", {104, 17, 18, 19}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> values = Code128Values(c.text);
    ASSERT_FALSE(values.empty());
    int64_t sum = values[0];
    for (std::size_t i = 1; i + 1 < values.size(); ++i) sum += values[i] * static_cast<int64_t>(i);
    EXPECT_EQ(sum % 103, values.back()) << c.text;
    values.pop_back();
    EXPECT_EQ(c.values, values) << c.text;
  }
  TBarArray bars;
  EXPECT_FALSE(EncodeCode128("tab\there", bars));
  EXPECT_FALSE(EncodeCode128("\xe9t\xe9", bars));
}

TEST(BarcodeCalls, RefusalsLeaveTheirErrorCodesAndDrawNothing) {
  struct Case {
    const char* text;
    int32_t barcode, options;
    int32_t code;
  };
  const Case cases[] = {
      {"ABC", 0, 0, 301},
      {"ABC", 6, 0, 301},
      {"ABC", 1, 1, 301},
      {"4006381333931", 2, 4, 301},
      {"123456", 5, 14, 301},
      {"ABC", 3, -1, 301},
      {"4006381333932", 2, 0, 303},
      {"40063813339A1", 2, 0, 302},
      {"400638133393", 2, 0, 0},
      {"caf\xe9", 3, 0, 0},
      {"", 3, 0, 0},
      {"", 1, 0, 0},
      {"1234", 4, 0, 0},
      {"1234", 5, 1, 0},
      {"123", 5, 0, 0},
      {"1", 5, 2, 0},
  };
  TKestrel0712 api;
  const Bytes before = api.GetPageContent();
  for (const Case& c : cases) {
    api.ErrorCode = 7;
    EXPECT_EQ(0, api.DrawBarcode(10, 700, 200, 50, c.text, c.barcode, c.options)) << c.text;
    EXPECT_EQ(c.code, api.ErrorCode) << c.text << " " << c.barcode;
  }
  // Sizes that are not there.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [w, h] : {std::pair{0.0, 50.0}, {200.0, 0.0}, {nan, 50.0}, {200.0, -5.0}})
    EXPECT_EQ(0, api.DrawBarcode(10, 700, w, h, "ABC", 1, 0));
  EXPECT_EQ(0, api.DrawBarcode(nan, 700, 200, 50, "ABC", 1, 0));
  EXPECT_EQ(before, api.GetPageContent());
}

TEST(BarcodeCalls, WidthQueryScalesTheNominalWidthAndConvertsIt) {
  TKestrel0712 api;
  EXPECT_DOUBLE_EQ(81.25, api.GetBarcodeWidth(1, "abc", 1));
  EXPECT_DOUBLE_EQ(95 * 0.5, api.GetBarcodeWidth(0.5, "4006381333931", 2));
  EXPECT_DOUBLE_EQ(32, api.GetBarcodeWidth(1, "12345", 4));
  // Code 128 "AB12": start, A, B, 1, 2, checksum, stop.
  EXPECT_DOUBLE_EQ(6 * 11 + 13, api.GetBarcodeWidth(1, "AB12", 3));
  // Interleaved 2 of 5: an odd count gets its check digit; units of 2.
  EXPECT_DOUBLE_EQ((8 + 64 + 9) / 2.0, api.GetBarcodeWidth(1, "123", 5));
  // The turn is not part of the text.
  EXPECT_DOUBLE_EQ(81.25, api.GetBarcodeWidth(1, "abc/RU", 1));
  // Refusals: 0, EAN-13 codes left without resetting others.
  api.ErrorCode = 0;
  EXPECT_EQ(0, api.GetBarcodeWidth(1, "ABC", 6));
  EXPECT_EQ(0, api.GetBarcodeWidth(1, "4006381333932", 2));
  EXPECT_EQ(303, api.ErrorCode);
  EXPECT_EQ(0, api.GetBarcodeWidth(1, "4006381333x31", 2));
  EXPECT_EQ(302, api.ErrorCode);
  EXPECT_EQ(0, api.GetBarcodeWidth(1, "abc\x01", 3));
  EXPECT_EQ(302, api.ErrorCode);
  // Divided by the units factor, as drawing lengths are.
  api.SetMeasurementUnits(1);
  EXPECT_NEAR(81.25 * 72 / 25.4, api.GetBarcodeWidth(1, "abc", 1), 1e-9);
}

TEST(BarcodeDrawing, BarsAreRectanglesInsideSavedStateWithTheTurnAsAMatrix) {
  TKestrel0712 api;
  Bytes before = api.GetPageContent();
  // A box 100 by 50 points at (10, 700): the bars start at its bottom.
  ASSERT_EQ(1, api.DrawBarcode(10, 700, 130, 50, "abc", 1, 0));
  Bytes drawn = DrawnSince(api, before);
  // 5 characters of 5 bars; 130 / 325 units = 0.4 a unit; a narrow bar
  // 1.6 points; with no fill colour set the bars are black.
  EXPECT_EQ(0u, drawn.find("q\n0 0 0 rg\n1 0 0 1 10 650 cm\n0 50 1.6 -50 re\n")) << drawn;
  EXPECT_EQ(25, CountOf(drawn, " re\n"));
  EXPECT_NE(Bytes::npos, drawn.find("re\nf\nQ\n")) << drawn;

  struct Turn {
    const char* suffix;
    const char* matrix;
  };
  const Turn turns[] = {{"/RC", "0 -1 1 0 10 700 cm"},
                        {"/RA", "0 1 -1 0 140 650 cm"},
                        {"/RU", "-1 0 0 -1 140 700 cm"}};
  for (const Turn& t : turns) {
    before = api.GetPageContent();
    ASSERT_EQ(1, api.DrawBarcode(10, 700, 130, 50, std::string("abc") + t.suffix, 1, 0));
    drawn = DrawnSince(api, before);
    EXPECT_NE(Bytes::npos, drawn.find(t.matrix)) << drawn;
    EXPECT_EQ(25, CountOf(drawn, " re\n")) << t.suffix;
  }

  // 10 % narrower: 5 % of each bar trimmed on each side.
  before = api.GetPageContent();
  ASSERT_EQ(1, api.DrawBarcode(10, 700, 130, 50, "abc", 1, 10));
  EXPECT_NE(Bytes::npos, DrawnSince(api, before).find("0.08 50 1.44 -50 re\n"));

  // POSTNET: fixed 1.44 point bars, 9 and 3.6 high, whatever the box.
  before = api.GetPageContent();
  ASSERT_EQ(1, api.DrawBarcode(10, 700, 400, 30, "12345", 4, 0));
  drawn = DrawnSince(api, before);
  EXPECT_EQ(32, CountOf(drawn, " 1.44 "));
  EXPECT_EQ(14, CountOf(drawn, " 1.44 9 re"));
  EXPECT_EQ(18, CountOf(drawn, " 1.44 3.6 re"));

  // Bearer bars: two more filled rectangles across the whole length.
  before = api.GetPageContent();
  ASSERT_EQ(1, api.DrawBarcode(10, 700, 130, 50, "123456", 5, 2));
  EXPECT_EQ(3, CountOf(DrawnSince(api, before), "re\nf\n"));
}

TEST(BarcodeDrawing, TheHostsSettingsAreWhatTheyWereAfterwards) {
  TKestrel0712 api;
  EXPECT_EQ(0, api.FontCount());
  api.SetFillColor(1, 0, 0);
  Bytes before = api.GetPageContent();
  // EAN-13 with its digits and marker adds the standard font the digits use.
  ASSERT_EQ(1, api.DrawBarcode(100, 700, 190, 60, "4006381333931", 2, 3));
  EXPECT_EQ(1, api.FontCount());
  Bytes drawn = DrawnSince(api, before);
  EXPECT_EQ(0u, drawn.find("q\n1 0 0 rg\n")) << drawn;
  EXPECT_EQ(4, CountOf(drawn, ")Tj\n"));
  EXPECT_NE(Bytes::npos, drawn.find("(>)Tj")) << drawn;
  // Guard bars reach 5 modules (10 points) further down.
  EXPECT_EQ(6, CountOf(drawn, " -70 re\n")) << drawn;

  api.SetTextSize(17);
  api.SetTextAlign(2);
  ASSERT_EQ(1, api.DrawBarcode(100, 500, 190, 60, "4006381333931/RU", 2, 12));
  EXPECT_DOUBLE_EQ(17, api.GetTextSize());
  // After "Q" the next drawing writes its colour and the text its size.
  before = api.GetPageContent();
  api.DrawBox(10, 10, 5, 5, 1);
  api.DrawText(10, 30, "x");
  drawn = DrawnSince(api, before);
  EXPECT_NE(Bytes::npos, drawn.find("1 0 0 rg")) << drawn;
  EXPECT_NE(Bytes::npos, drawn.find(" 17 Tf")) << drawn;
}

// Every symbology drawn at a readable size, plain, turned and narrower,
// read back by zbarimg.
TEST(BarcodeJudged, ZbarReadsWhatWasDrawn) {
  struct Case {
    std::string text;
    int32_t barcode, options;
    std::string read;  // what zbarimg prints
  };
  std::string ascii;
  for (int c = 32; c <= 126; ++c) ascii += static_cast<char>(c);
  const std::vector<Case> cases = {
      {"code39 test", 1, 0, "CODE-39:CODE39 TEST"},
      {"*KESTREL-39*/RC", 1, 10, "CODE-39:KESTREL-39"},
      {"HELLO $/+%./RU", 1, 0, "CODE-39:HELLO $/+%."},
      {"4006381333931", 2, 0, "EAN-13:4006381333931"},
      {"9780201379624", 2, 3, "EAN-13:9780201379624"},
      {"5901234123457/RA", 2, 12, "EAN-13:5901234123457"},
      {"Kestrel 128", 3, 0, "CODE-128:Kestrel 128"},
      {"12345678", 3, 0, "CODE-128:12345678"},
      {"AB123456789CD", 3, 10, "CODE-128:AB123456789CD"},
      {"1234A5678901/RU", 3, 0, "CODE-128:1234A5678901"},
      {ascii.substr(0, 48), 3, 0, "CODE-128:" + ascii.substr(0, 48)},
      {ascii.substr(48), 3, 0, "CODE-128:" + ascii.substr(48)},
      {"12345670", 5, 0, "I2/5:12345670"},
      {"1234567", 5, 1, "I2/5:12345670"},
      {"123456789012", 5, 12, "I2/5:123456789012"},
      {"9876543/RC", 5, 3, "I2/5:98765430"},
  };
  TKestrel0712 api;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (i > 0) api.NewPage();
    const bool turned = cases[i].text.find("/RC") != std::string::npos ||
                        cases[i].text.find("/RA") != std::string::npos;
    const double width = turned ? 120 : 420, height = turned ? 420 : 120;
    ASSERT_EQ(1, api.DrawBarcode(60, 700, width, height, cases[i].text, cases[i].barcode,
                                 cases[i].options))
        << cases[i].text;
  }
  const std::vector<std::string> read =
      kestrel::testing::DecodePages(api, "zbar", static_cast<int>(cases.size()), 150, "zbarimg -q");
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].read, read[i]) << cases[i].text;
}

// POSTNET is not read by zbar: its bars are compared with zint's.
TEST(BarcodeJudged, PostnetBarsAreZintsBars) {
  int status = 0;
  const std::string dump =
      kestrel::testing::CommandOutput("zint -b 40 -d 555551237 --dump", status);
  ASSERT_EQ(0, status) << dump;
  // zint's rows in hexadecimal, eight modules a byte: the upper row has a
  // module for every full bar, the lower one for every bar; bars sit on
  // every other column.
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
  ASSERT_EQ(2u, rows.size());
  std::string zint;
  for (std::size_t c = 0; c < rows.back().size(); c += 2)
    if (rows.back()[c] == '1') zint += rows.front()[c] == '1' ? 'F' : 'H';
  TBarArray bars;
  ASSERT_TRUE(EncodePostnet("55555-1237", bars));
  std::string ours;
  for (const TBarElement& e : bars) ours += e.IsBar ? 'F' : 'H';
  EXPECT_EQ(zint, ours);
}

}  // namespace
