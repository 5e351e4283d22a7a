// Code pages, character sets and the Differences arrays of fonts with a
// code page.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fonts/CodePages.h"
#include "fonts/Encodings.h"
#include "fonts/FontMetrics.h"

using namespace kestrel;

// CharsetOfCodePage gives 255 for the DOS pages 437, 850 and 852, and 1 for 1256, 874, 932 and any
// page outside its table, including 0 and negative numbers.
TEST(CodePages, ACodePageChoosesTheCharacterSet) {
  struct Case {
    int32_t page;
    int set;
  } cases[] = {{437, 255},  {850, 255},  {852, 255},  {1250, 238}, {1251, 204}, {1252, 0},
               {1253, 161}, {1254, 162}, {1255, 177}, {1257, 186}, {1258, 163}, {1256, 1},
               {874, 1},    {932, 1},    {0, 1},      {-5, 1}};
  for (const Case& c : cases) EXPECT_EQ(c.set, CharsetOfCodePage(c.page)) << c.page;
}

TEST(CodePages, GlyphOutlineFontsNumberTheirCharacterSets) {
  const int expected[] = {0, 1, 2, 128, 129, 134, 136, 255, 130, 177,
                          178, 161, 162, 163, 222, 238, 204, 77, 186};
  // Valid indexes run from 1 to 19, so expected[i - 1] pairs index 1 with 0 and index 19 with 186;
  // 0, 20 and -1 are out of range and give -1.
  for (int i = 1; i <= 19; ++i) EXPECT_EQ(expected[i - 1], CharsetOfSubsetIndex(i)) << i;
  for (int i : {0, 20, -1}) EXPECT_EQ(-1, CharsetOfSubsetIndex(i));
}

TEST(CodePages, CharactersOfEachPage) {
  struct Case {
    int32_t page;
    uint8_t code;
    char32_t c;
  } cases[] = {
      {1252, 0x80, U'\u20AC'}, {1252, 0x81, 0},         {1252, 'A', U'A'},
      {1251, 0xC0, U'\u0410'}, {1251, 0x88, U'\u20AC'}, {1250, 0x8C, U'\u015A'},
      {1253, 0xD9, U'\u03A9'}, {1255, 0xE0, U'\u05D0'}, {1255, 0xFD, U'\u200E'},
      {437, 0xEA, U'\u03A9'},  {437, 0xFF, U'\u00A0'},  {437, 0xC4, U'\u2500'},
      {850, 0x9B, U'\u00F8'},  {852, 0x8A, U'\u0150'},  {874, 0xA1, U'\u0E01'},
      {1256, 0xC7, U'\u0627'}, {1257, 0xC0, U'\u0104'}, {1258, 0xD2, U'\u0309'},
      {10000, 0x80, U'\u00C4'}, {932, 0x41, 0},
  };
  // A code with no character in its page gives 0, as 0x81 does in 1252; page 932 gives 0 even for
  // 'A', in line with IsKnownCodePage(932) being false.
  for (const Case& c : cases)
    EXPECT_EQ(c.c, CodePageCharacter(c.page, c.code)) << c.page << " " << int(c.code);
  for (int32_t page : {437, 850, 852, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000})
    EXPECT_TRUE(IsKnownCodePage(page)) << page;
  EXPECT_FALSE(IsKnownCodePage(932));
  // CodePageOfCharset maps only some sets back: 204 gives 1251, 1 gives 1252, and 128 and 2 give
  // 0.
  EXPECT_EQ(1251, CodePageOfCharset(204));
  EXPECT_EQ(1252, CodePageOfCharset(1));
  EXPECT_EQ(437, CodePageOfCharset(255));
  EXPECT_EQ(0, CodePageOfCharset(128));
  EXPECT_EQ(0, CodePageOfCharset(2));
}

// In these arrays a number starts a run and each following name takes the next code, so "221
// /Idotaccent /Scedilla" names 221 and 222.
TEST(CodePages, DifferencesAsTheWindowsLatinPagesNeedThem) {
  EXPECT_EQ("[ 128 /Euro 142 /Zcaron 149 /bullet 153 /trademark 158 /zcaron 160 /space ]",
            CodePageDifferences(1252));
  EXPECT_EQ(
      "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 208 /Gbreve 221 /Idotaccent /Scedilla "
      "240 /gbreve 253 /dotlessi /scedilla ]",
      CodePageDifferences(1254));
  EXPECT_EQ(
      "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 195 /Abreve 204 /gravecomb 208 /Dcroat "
      "210 /hookabovecomb 213 /Ohorn 221 /Uhorn /tildecomb 227 /abreve 236 /acutecomb 240 /dcroat "
      "242 /dotbelowcomb 245 /ohorn 253 /uhorn /dong ]",
      CodePageDifferences(1258));
  // Pages without an array, known or not, give an empty string.
  for (int32_t page : {874, 1256, 10000, 932, 0}) EXPECT_EQ("", CodePageDifferences(page)) << page;
}

TEST(CodePages, DifferencesOfTheOtherPagesStartAndEndAsPublished) {
  struct Case {
    int32_t page;
    const char* begins;
    const char* ends;
  } cases[] = {
      {1251, "[ 128 /afii10051 /afii10052 131 /afii10100 136 /Euro", "/afii10096 /afii10097 ]"},
      {1255, "[ 128 /Euro", "253 /afii299 /afii300 ]"},
      {1250, "[ 128 /Euro 140 /Sacute /Tcaron /Zcaron /Zacute", " ]"},
      {1253, "[ 128 /Euro", " ]"},
      {1257, "[ 128 /Euro", " ]"},
      {437, "[ 128 /Ccedilla /udieresis /eacute /acircumflex", "/nbspace ]"},
      {850, "[ 128 /Ccedilla /udieresis", "/nbspace ]"},
      {852, "[ 128 /Ccedilla /udieresis", "/nbspace ]"},
  };
  for (const Case& c : cases) {
    const std::string d(CodePageDifferences(c.page));
    // Position 0 means the array starts with begins; the rfind check below requires it to end with
    // ends.
    EXPECT_EQ(0u, d.find(c.begins)) << c.page << ": " << d.substr(0, 80);
    EXPECT_EQ(d.size() - std::string(c.ends).size(), d.rfind(c.ends)) << c.page;
  }
  const std::string dos(CodePageDifferences(437));
  // Each name is searched with a trailing space, so a name that is only the prefix of a longer one
  // does not count.
  for (const char* name : {"/peseta", "/logicalnotreversed", "/Omegagreek", "/bulletoperator",
                           "/integraltop", "/integralbottom", "/SF010000", "/SF540000", "/ltshade",
                           "/shade", "/dkshade", "/block", "/dnblock", "/lfblock", "/rtblock", "/upblock"})
    EXPECT_NE(std::string::npos, dos.find(std::string(name) + " ")) << name;
}

TEST(CodePages, EveryDifferencesArrayNamesItsCodesOnceInOrder) {
  // Every name follows its code (numbers restart the count), codes rise,
  // and the DOS pages name all 128 upper codes.
  for (int32_t page : {437, 850, 852, 1250, 1251, 1252, 1253, 1254, 1255, 1257, 1258}) {
    const std::string d(CodePageDifferences(page));
    ASSERT_EQ("[ ", d.substr(0, 2));
    // code stays -1 until a number is read, so a name before any number fails ASSERT_GE; last
    // keeps the previous name's code so that codes must rise.
    int code = -1, names = 0, last = -1;
    std::size_t at = 2;
    while (at < d.size() && d[at] != ']') {
      // Every word, the last one included, must be followed by a space, or find returns npos and
      // the walk ends.
      const std::size_t end = d.find(' ', at);
      const std::string word = d.substr(at, end - at);
      if (word[0] == '/') {
        ASSERT_GE(code, 128) << page;
        EXPECT_GT(code, last) << page;
        // Trace of "[ 128 /Euro 142 /Zcaron": "128" sets code to 128, /Euro takes 128 and moves
        // code to 129, and "142" restarts the count for /Zcaron.
        last = code++;
        ++names;
      } else {
        code = std::stoi(word);
      }
      at = end + 1;
    }
    EXPECT_LE(last, 255) << page;
    if (page == 437 || page == 850 || page == 852) {
      // Codes start at 128 or above, rise and end at 255 or below, so 128 names means every code
      // from 128 to 255 is named.
      EXPECT_EQ(128, names) << page;
    }
  }
}

TEST(CodePages, TheSystemCodePageIsWindows1252) {
  EXPECT_EQ('A', SystemCodePageByte(U'A'));
  EXPECT_EQ(0x80, SystemCodePageByte(U'\u20AC'));
  EXPECT_EQ(0xE9, SystemCodePageByte(U'\u00E9'));
  EXPECT_EQ(0x9F, SystemCodePageByte(U'\u0178'));
  // Characters with no Windows-1252 byte, such as Cyrillic Zhe and U+0081, come back as '?'.
  EXPECT_EQ('?', SystemCodePageByte(U'\u0416'));
  EXPECT_EQ('?', SystemCodePageByte(U'\u0081'));
}

TEST(CodePages, TheJapaneseFontsWidthsAgreeByCidAndByCode) {
  const std::string w(CJKWidthArray());
  EXPECT_EQ(0u, w.find("[ 1 [ 278 278 355 556 556 889 667 191 333 333 389 584 "));
  EXPECT_NE(std::string::npos, w.find("] 231 632 500 8718 [ 500 ] ]"));
  TFontMetrics m;
  m.SetTwoByteWidths(std::string(CJKWidthBlocks()));
  // SetTwoByteWidths gives 6 blocks of 513 bytes each; the first byte of each block is compared
  // with order, which fixes the order of the blocks.
  ASSERT_EQ(6u * 513, m.TwoByteWidths().size());
  const std::string order = {0x00, 0x20, 0x03, 0x01, static_cast<char>(0xFB), static_cast<char>(0xFF)};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(order[i], m.TwoByteWidths()[i * 513]);
  struct Case {
    int32_t code, width;
  } cases[] = {
      {0x0020, 278}, {0x0022, 355}, {0x00A0, 278}, {0x0041, 667},  // Helvetica's, by CID
      {0xFB01, 500}, {0xFF61, 500},                                // fi ligature, half-width stop
      {0xFF21, 1000}, {0x2003, 1000}, {0x3042, 1000}, {0x4E00, 1000},  // full width
  };
  // 0x0020 to 0x00A0 take Helvetica's widths through their CID, 0xFB01 and 0xFF61 take 500, and
  // full-width characters take 1000.
  for (const Case& c : cases) EXPECT_EQ(c.width, m.CharWidth(c.code)) << std::hex << c.code;
}
