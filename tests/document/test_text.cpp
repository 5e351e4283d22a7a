// Text conversions between host text and PDF text, MD5, and the PDF date
// form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/Digest.h"
#include "document/PdfDate.h"
#include "document/TextConvert.h"
#include "support/Hex.h"

using kestrel::test::ToHex;
using namespace kestrel;

namespace {

TEST(TextConvert, DifferencesBetweenTheEncodings) {
  struct Case {
    unsigned char host, pdf;
  };
  // A sample of the table: the euro sign, the quotes and dashes, the places
  // where PDFDocEncoding keeps its own characters (1A, 1F, A0, AD).
  const Case cases[] = {{0x80, 0xA0}, {0x93, 0x8D}, {0x94, 0x8E}, {0x96, 0x85}, {0x97, 0x84},
                        {0x1A, 0x9F}, {0x1F, 0x87}, {0x88, 0x1A}, {0x98, 0x1F}, {0xA0, 0x9A},
                        {0xAD, 0x9B}, {0x9D, 0xAD}, {0x41, 0x41}, {0xE9, 0xE9}, {0x9C, 0x9C}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.pdf, Win1252ToPdfDoc(c.host)) << int(c.host);
    EXPECT_EQ(c.host, PdfDocToWin1252(c.pdf)) << int(c.pdf);
  }
}

TEST(TextConvert, AllBytesRoundTripAndExactly34Differ) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string pdf = HostToPdfText(all);
  ASSERT_EQ(256u, pdf.size());
  int differing = 0;
  for (int i = 0; i < 256; ++i) differing += pdf[i] != all[i];
  EXPECT_EQ(34, differing);
  // One-to-one: the mapped bytes are again all 256 values.
  std::string sorted = pdf;
  std::sort(sorted.begin(), sorted.end());
  std::string sortedAll = all;
  std::sort(sortedAll.begin(), sortedAll.end());
  EXPECT_EQ(sortedAll, sorted);
  EXPECT_EQ(all, PdfTextToHost(pdf));
}

TEST(TextConvert, Utf16ValuesAreKeptOnTheWayInAndConvertedOnTheWayOut) {
  const std::string utf16("\xFE\xFF\x00H\x00i\x20\xAC\x00\xE9\x04\x10\xD8\x3D\xDE\x00\x00!", 18);
  EXPECT_EQ(utf16, HostToPdfText(utf16));
  // H, i, euro (0x80 in Windows-1252), e acute, Cyrillic A (no Windows-1252
  // byte), one character outside the BMP as a surrogate pair, "!".
  EXPECT_EQ(std::string("Hi\x80\xE9?"
                        "?!"),
            PdfTextToHost(utf16));
  // A lone surrogate and a dangling last byte.
  EXPECT_EQ("?A", PdfTextToHost(std::string("\xFE\xFF\xDC\x00\x00\x41\x00", 7)));
  EXPECT_EQ("", PdfTextToHost("\xFE\xFF"));
}

TEST(TextConvert, UnicodeOfWindows1252) {
  EXPECT_EQ(0x20AC, Win1252ToUnicode(0x80));
  EXPECT_EQ(0x0178, Win1252ToUnicode(0x9F));
  EXPECT_EQ(0x81, Win1252ToUnicode(0x81));
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(i, UnicodeToWin1252(Win1252ToUnicode(static_cast<unsigned char>(i)))) << i;
  EXPECT_EQ('?', UnicodeToWin1252(0x0410));
  EXPECT_EQ('?', UnicodeToWin1252(0x80));
}

TEST(MD5, TestSuiteOfTheRfc) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(digest, MD5Hex(text)) << text;
    EXPECT_EQ(digest, ToHex(MD5Bytes(text))) << text;
  }
}

TEST(MD5, PiecewiseUpdatesAcrossBlockBoundaries) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 7 + 3);
  const std::string whole = MD5Bytes(message);
  // Piece sizes that straddle the 64-byte blocks and the 56-byte padding
  // boundary in different ways.
  for (std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 127u}) {
    TMD5 md5;
    for (std::size_t at = 0; at < message.size(); at += piece)
      md5.Update(std::string_view(message).substr(at, piece));
    const TMD5::Digest d = md5.Final();
    EXPECT_EQ(whole, std::string(reinterpret_cast<const char*>(d.data()), 16)) << piece;
  }
  // Final starts over.
  TMD5 md5;
  md5.Update("junk");
  md5.Final();
  md5.Update("abc");
  const TMD5::Digest d = md5.Final();
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72",
            ToHex(std::string(reinterpret_cast<const char*>(d.data()), 16)));
}

TEST(PdfDate, ZoneForms) {
  struct Case {
    int32_t offset;
    const char* text;
  };
  const Case cases[] = {{60, "D:20090305140709+01'00'"},   {-210, "D:20090305140709-03'30'"},
                        {0, "D:20090305140709Z"},          {345, "D:20090305140709+05'45'"},
                        {-600, "D:20090305140709-10'00'"}, {-30, "D:20090305140709-00'30'"}};
  for (const Case& c : cases) {
    platform::LocalDateTime t;
    t.Year = 2009;
    t.Month = 3;
    t.Day = 5;
    t.Hour = 14;
    t.Minute = 7;
    t.Second = 9;
    t.OffsetMinutes = c.offset;
    EXPECT_EQ(c.text, FormatPdfDate(t));
  }
}

TEST(PdfDate, NowHasTheFormAndTheClocksOffset) {
  const platform::LocalDateTime now = platform::LocalNow();
  EXPECT_GE(now.Year, 2020);
  EXPECT_TRUE(now.Month >= 1 && now.Month <= 12);
  EXPECT_TRUE(now.Day >= 1 && now.Day <= 31);
  const std::string date = PdfDateNow();
  ASSERT_GE(date.size(), 17u);
  EXPECT_EQ("D:", date.substr(0, 2));
  for (int i = 2; i < 16; ++i) EXPECT_TRUE(isdigit(static_cast<unsigned char>(date[i]))) << date;
  if (now.OffsetMinutes == 0)
    EXPECT_EQ('Z', date[16]);
  else
    EXPECT_EQ(23u, date.size()) << date;
  // The serial date: days since 30 December 1899; 2020-01-01 is 43831.
  const double serial = platform::LocalSerialDateNow();
  EXPECT_GT(serial, 43831.0);
  EXPECT_LT(serial, 43831.0 + 365.0 * 100);
}

}  // namespace
