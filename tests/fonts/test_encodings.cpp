// The simple encodings: codes, Unicode values, glyph names, and host text
// turned into codes.
#include <gtest/gtest.h>

#include <string>

#include "document/TextConvert.h"
#include "fonts/Encodings.h"

using namespace kestrel;

namespace {

constexpr TSimpleEncoding kAll[] = {TSimpleEncoding::Standard, TSimpleEncoding::MacRoman,
                                    TSimpleEncoding::WinAnsi,  TSimpleEncoding::PDFDoc,
                                    TSimpleEncoding::Symbol,   TSimpleEncoding::ZapfDingbats};

TEST(Encodings, CodesGlyphNamesAndUnicodeValues) {
  struct Case {
    TSimpleEncoding encoding;
    uint8_t code;
    const char* name;
    char32_t unicode;
  };
  const Case cases[] = {
      {TSimpleEncoding::WinAnsi, 0x80, "Euro", 0x20AC},
      {TSimpleEncoding::WinAnsi, 0x41, "A", 0x41},
      {TSimpleEncoding::WinAnsi, 0xA0, "", 0xA0},  // no-break space: a code, no row
      {TSimpleEncoding::WinAnsi, 0xAD, "", 0xAD},  // soft hyphen
      {TSimpleEncoding::WinAnsi, 0x81, "", 0},
      {TSimpleEncoding::WinAnsi, 0x1F, "", 0},
      {TSimpleEncoding::Standard, 0x27, "quoteright", 0x2019},
      {TSimpleEncoding::Standard, 0xE9, "Oslash", 0xD8},
      {TSimpleEncoding::Standard, 0x80, "", 0},
      {TSimpleEncoding::MacRoman, 0xDB, "currency", 0xA4},
      {TSimpleEncoding::MacRoman, 0xCA, "", 0xA0},
      {TSimpleEncoding::MacRoman, 0xF0, "", 0},
      {TSimpleEncoding::PDFDoc, 0xA0, "Euro", 0x20AC},
      {TSimpleEncoding::PDFDoc, 0x18, "breve", 0x2D8},
      {TSimpleEncoding::PDFDoc, 0xAD, "", 0},
      {TSimpleEncoding::Symbol, 0x61, "alpha", 0x3B1},
      {TSimpleEncoding::Symbol, 0x22, "universal", 0x2200},
      {TSimpleEncoding::Symbol, 0xA0, "Euro", 0x20AC},
      {TSimpleEncoding::Symbol, 0x7F, "", 0},
      {TSimpleEncoding::ZapfDingbats, 0x21, "a1", 0x2701},
      {TSimpleEncoding::ZapfDingbats, 0x20, "space", 0x20},
      {TSimpleEncoding::ZapfDingbats, 0xFF, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.encoding) << " " << int(c.code));
    EXPECT_EQ(c.name, GlyphName(c.encoding, c.code));
    EXPECT_EQ(c.unicode, CodeToUnicode(c.encoding, c.code));
  }
  const auto unknown = static_cast<TSimpleEncoding>(6);
  EXPECT_EQ("", GlyphName(unknown, 'A'));
  EXPECT_EQ(0u, CodeToUnicode(unknown, 'A'));
  EXPECT_EQ(-1, UnicodeToCode(unknown, 'A'));
  EXPECT_EQ("", HostTextToCodes(unknown, "A"));
}

TEST(Encodings, UnicodeLeadsBackToTheCode) {
  for (TSimpleEncoding encoding : kAll) {
    int codes = 0;
    for (int code = 0; code < 256; ++code) {
      const char32_t value = CodeToUnicode(encoding, static_cast<uint8_t>(code));
      if (value == 0) continue;
      ++codes;
      const int32_t back = UnicodeToCode(encoding, value);
      ASSERT_GE(back, 0) << int(encoding) << " " << code;
      EXPECT_EQ(value, CodeToUnicode(encoding, static_cast<uint8_t>(back)));
      EXPECT_LE(back, code);
    }
    EXPECT_GT(codes, 140) << int(encoding);
    EXPECT_EQ(-1, UnicodeToCode(encoding, 0));
    EXPECT_EQ(-1, UnicodeToCode(encoding, 0x1F600));
    EXPECT_EQ(-1, UnicodeToCode(encoding, 0x110000 + 'A'));
  }
  // WinAnsiEncoding is the host code page.
  for (int code = 0x20; code < 256; ++code) {
    const char16_t host = Win1252ToUnicode(static_cast<unsigned char>(code));
    const bool defined = host >= 0xA0 || (host >= 0x20 && host < 0x7F) || host > 0xFF;
    EXPECT_EQ(defined ? host : 0,
              CodeToUnicode(TSimpleEncoding::WinAnsi, static_cast<uint8_t>(code)))
        << code;
  }
}

TEST(Encodings, HostTextBecomesTheEncodingsCodes) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The host code page and the fonts' own encodings take the bytes as they are.
  EXPECT_EQ(all, HostTextToCodes(TSimpleEncoding::WinAnsi, all));
  EXPECT_EQ(all, HostTextToCodes(TSimpleEncoding::Symbol, all));
  EXPECT_EQ(all, HostTextToCodes(TSimpleEncoding::ZapfDingbats, all));

  struct Case {
    TSimpleEncoding encoding;
    std::string host, codes;
  };
  const Case cases[] = {
      // Right single quote, e acute (none in StandardEncoding), no-break
      // space and soft hyphen (space and hyphen), the euro sign (none).
      {TSimpleEncoding::Standard, "A\x92\xE9\xA0\xAD\x80", "A\x27 -"},
      {TSimpleEncoding::MacRoman, "A\x92\xE9\xA0\xAD\x80", "A\xD5\x8E\xCA-"},
      {TSimpleEncoding::PDFDoc, "A\x92\xE9\xA0\xAD\x80", "A\x90\xE9 -\xA0"},
      {TSimpleEncoding::Standard, std::string("a\0b", 3), "ab"},
      {TSimpleEncoding::PDFDoc, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.codes, HostTextToCodes(c.encoding, c.host));

  // PDFDocEncoding agrees with the conversion of host text to PDF text for
  // every host character that both encodings have.
  const std::string pdf = HostTextToCodes(TSimpleEncoding::PDFDoc, all);
  std::string expected;
  for (const char c : all) {
    const auto host = static_cast<unsigned char>(c);
    const unsigned char converted = Win1252ToPdfDoc(host);
    if (host == 0xA0 || host == 0xAD) {
      expected += host == 0xA0 ? ' ' : '-';
    } else if (Win1252ToUnicode(host) != 0 &&
               CodeToUnicode(TSimpleEncoding::PDFDoc, converted) == Win1252ToUnicode(host)) {
      expected += static_cast<char>(converted);
    }
  }
  EXPECT_EQ(expected, pdf);
  // Each of the 216 glyphs the two share, and the no-break space and soft
  // hyphen.
  EXPECT_EQ(218u, pdf.size());
}

}  // namespace
