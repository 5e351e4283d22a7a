// Font metrics: widths by code, the encoding step, measuring and kerning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fonts/FontMetrics.h"
#include "fonts/StandardFonts.h"

using namespace kestrel;

namespace {

// Codes 30 to 34 with widths 0, 500, -7, 1, 250.
TFontMetrics SmallFont() {
  TFontMetrics m;
  m.FirstChar = 30;
  m.LastChar = 34;
  m.Widths = {0, 500, -7, 1, 250};
  return m;
}

std::string Block(unsigned char high, unsigned char low, int width) {
  std::string block(513, '\0');
  block[0] = static_cast<char>(high);
  block[1 + 2 * low] = static_cast<char>(width >> 8);
  block[2 + 2 * low] = static_cast<char>(width & 0xFF);
  return block;
}

TEST(FontMetrics, OneByteWidthsByCode) {
  const TFontMetrics m = SmallFont();
  struct Case {
    int32_t code, width;
  };
  const Case cases[] = {{29, 0},   {30, 0}, {31, 500}, {32, -7},       {33, 1},
                        {34, 250}, {35, 0}, {-1, 0},   {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.width, m.CharWidth(c.code)) << c.code;

  // A widths list that does not fit the range gives 0 everywhere.
  TFontMetrics broken = SmallFont();
  broken.Widths.pop_back();
  EXPECT_EQ(0, broken.CharWidth(31));
  EXPECT_EQ(0, broken.Measure("\x1F").WidthSum);
  EXPECT_FALSE(broken.SetCharWidth(31, 9));
  // A range far from zero does not overflow.
  TFontMetrics far;
  far.FirstChar = INT32_MIN;
  far.LastChar = INT32_MIN + 1;
  far.Widths = {3, 4};
  EXPECT_EQ(4, far.CharWidth(INT32_MIN + 1));
  EXPECT_EQ(0, far.CharWidth(0));
  EXPECT_EQ(0, far.Measure("A").WidthSum);
}

TEST(FontMetrics, SetCharWidthOnlyWithinTheRange) {
  TFontMetrics m = SmallFont();
  EXPECT_TRUE(m.SetCharWidth(34, 700));
  EXPECT_EQ(700, m.CharWidth(34));
  EXPECT_FALSE(m.SetCharWidth(35, 700));
  EXPECT_FALSE(m.SetCharWidth(29, 700));
  EXPECT_EQ(5u, m.Widths.size());

  TFontMetrics twoByte;
  twoByte.SetTwoByteWidths(Block(0, 'A', 600));
  EXPECT_FALSE(twoByte.SetCharWidth('A', 700));
  EXPECT_EQ(600, twoByte.CharWidth('A'));
}

TEST(FontMetrics, EncodingKeepsOnlyCodesWithAWidth) {
  const TFontMetrics m = SmallFont();
  // Kept: 31 (500), 33 (1), 34 (250). Dropped: 30 (width 0), 32 (negative),
  // everything outside 30..34, NUL included.
  const std::string text("\x1E\x1F\x20\x21\x22\x23\x00\x1F\xFF", 9);
  EXPECT_EQ("\x1F\x21\x22\x1F", m.EncodeText(text));
  EXPECT_EQ("", m.EncodeText(""));
  EXPECT_EQ("", TFontMetrics().EncodeText("abc"));
}

TEST(FontMetrics, TwoByteWidthsFromBlocks) {
  TFontMetrics m;
  // Two blocks for high byte 0 (the first counts), one for 0x30, and a
  // partial block at the end that is ignored.
  std::string blocks = Block(0x00, ' ', 500) + Block(0x00, ' ', 900) + Block(0x30, 0x42, 1000);
  blocks += Block(0x31, 0x00, 700).substr(0, 100);
  m.SetTwoByteWidths(blocks);
  EXPECT_EQ(2, m.CodeBytes());
  struct Case {
    int32_t code, width;
  };
  const Case cases[] = {
      {0x0020, 500},                                    // first block for high byte 0
      {0x00A0, 500},                                    // 160 is measured as 32
      {0x0041, 1000},                                   // width 0 in the block: 1000
      {0x3042, 1000}, {0x3043, 1000},  {0x3100, 1000},  // only in the partial block
      {0x7F00, 1000},                                   // no block
      {-5, 1000},     {0x10000, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.width, m.CharWidth(c.code)) << std::hex << c.code;
  m.SetTwoByteWidths(Block(0x30, 0x42, 1234));
  EXPECT_EQ(1234, m.CharWidth(0x3042));
  EXPECT_EQ(1000, m.CharWidth(0x0020));
}

TEST(FontMetrics, TwoByteEncodingNeedsAByteOrderMark) {
  TFontMetrics m;
  m.SetTwoByteWidths("");
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {std::string("\xFE\xFF\x30\x42\x00\x41", 6), std::string("\x30\x42\x00\x41", 4)},
      {std::string("\xFF\xFE\x42\x30\x41\x00", 6), std::string("\x30\x42\x00\x41", 4)},
      {std::string("\xFF\xFE\x42\x30\x41", 5), std::string("\x30\x42", 2)},  // odd byte dropped
      {std::string("\xFE\xFF\x30", 3), ""},
      {"\xFE\xFF", ""},
      {"AB", ""},
      {"\xFE", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, m.EncodeText(c.in));
}

TEST(FontMetrics, MeasuringSumsWidthsCharactersAndWords) {
  const TFontMetrics helvetica = *NewStandardFontMetrics(kHelvetica);
  // A 667 + V 667 + space 278 + A 667.
  const TTextExtent extent = helvetica.Measure("AV A");
  EXPECT_EQ(2279, extent.WidthSum);
  EXPECT_EQ(4, extent.Characters);
  EXPECT_EQ(2, extent.Words);
  EXPECT_DOUBLE_EQ(27.348, TextWidthInPoints(extent, {12, 0, 0, 100}));
  // (22.79 + 1 * 4 characters + 2 * 1 word gap) * 50 / 100
  EXPECT_DOUBLE_EQ(14.395, TextWidthInPoints(extent, {10, 1, 2, 50}));
  const TTextExtent empty = helvetica.Measure("");
  EXPECT_EQ(1, empty.Words);
  EXPECT_DOUBLE_EQ(0, TextWidthInPoints(empty, {12, 3, 5, 100}));

  // Two-byte codes: every unit counts, words are the 00 20 units.
  TFontMetrics cjk;
  cjk.SetTwoByteWidths(Block(0, 'A', 600));
  const TTextExtent units = cjk.Measure(std::string("\x00\x41\x00\x20\x30\x42\x00\x20\x00", 9));
  EXPECT_EQ(600 + 1000 + 1000 + 1000, units.WidthSum);
  EXPECT_EQ(4, units.Characters);
  EXPECT_EQ(2, units.Words);

  // Sizes that overflow give 0, never an infinite or undefined number.
  const double huge = std::numeric_limits<double>::max();
  EXPECT_EQ(0, TextWidthInPoints(extent, {huge, 0, 0, 100}));
  EXPECT_EQ(0, TextWidthInPoints(extent, {std::nan(""), 0, 0, 100}));
  EXPECT_EQ(0, TextWidthInPoints(extent, {12, 0, 0, huge * 10}));
}

TEST(FontMetrics, KerningPairsStaySortedWithOneRecordPerKey) {
  TFontMetrics m;
  EXPECT_FALSE(m.HasKerning());
  EXPECT_EQ(0, m.Kerning('A', 'V'));
  m.SetKerning('V', 'A', 60);
  m.SetKerning('A', 'V', 80);
  m.SetKerning('A', 'W', 40);
  m.SetKerning('A', 'V', -10);  // replaces
  m.SetKerning(0x3042, 0x3044, 5);
  EXPECT_TRUE(m.HasKerning());
  EXPECT_EQ(-10, m.Kerning('A', 'V'));
  EXPECT_EQ(60, m.Kerning('V', 'A'));
  EXPECT_EQ(40, m.Kerning('A', 'W'));
  EXPECT_EQ(5, m.Kerning(0x3042, 0x3044));
  EXPECT_EQ(0, m.Kerning('W', 'A'));
  ASSERT_EQ(4u, m.KerningPairs().size());
  EXPECT_EQ(KerningPairKey('A', 'V'), m.KerningPairs()[0].PairKey);
  EXPECT_EQ(KerningPairKey('A', 'V'), 65u * 65536u + 86u);
  for (std::size_t i = 1; i < m.KerningPairs().size(); ++i)
    EXPECT_LT(m.KerningPairs()[i - 1].PairKey, m.KerningPairs()[i].PairKey);

  // A whole list in any order; the later record of a repeated key counts.
  m.SetKerningPairs({{KerningPairKey('T', 'o'), 7},
                     {KerningPairKey('A', 'T'), 9},
                     {KerningPairKey('T', 'o'), 8}});
  ASSERT_EQ(2u, m.KerningPairs().size());
  EXPECT_EQ(9, m.Kerning('A', 'T'));
  EXPECT_EQ(8, m.Kerning('T', 'o'));
  EXPECT_EQ(0, m.Kerning('A', 'V'));
}

}  // namespace
