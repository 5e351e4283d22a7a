// The read-side fonts of page content: codes, widths and text of simple,
// Type 3 and composite font dictionaries (a table of small fixtures), the
// cache of a font source, and the text of the corpus's pages decoded
// through them against pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/Load.h"
#include "fonts/ReadFont.h"
#include "pages/PageTree.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

// Adapts a loaded TPDFDocument to the TResolver interface the font reader uses: references go to
// the document's indirect lookup, and stream data to the stream's own decoding.
class TDocumentResolver : public TResolver {
 public:
  explicit TDocumentResolver(TPDFDocument& document) : document_(document) {}
  TPDFObject* Resolve(int32_t number, int32_t generation) override {
    return document_.ResolveIndirect(number, generation);
  }
  // Reports success whatever DecodedData produced, so the font reader always goes on with the
  // bytes it gets.
  bool DecodedData(const TPDFStream& stream, Bytes& out) override {
    out = stream.DecodedData();
    return true;
  }

 private:
  // Held by reference, so the document must outlive the resolver.
  TPDFDocument& document_;
};

struct FontCase {
  const char* what;
  // The font dictionary goes in as object 5; FontFor is later asked for it under that number.
  std::string font;                                  // object 5
  std::vector<std::pair<int, std::string>> objects;  // more objects; "stream:" + dict + "|" + data
  std::string shown;
  // The codes NextCode should return for shown, the width of each, and the text of all of them
  // joined.
  std::vector<uint32_t> codes;
  std::vector<double> widths;
  std::string text;  // of every code, joined
};

// Writes a minimal file around one case: a catalog, an empty page tree, the font as object 5 and
// the case's extra objects, with a cross-reference table so ReadFromText can resolve them.
std::string BuildFile(const FontCase& c) {
  PdfText pdf;
  pdf.Header();
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.Object(5, c.font);
  for (const auto& [number, body] : c.objects) {
    // A prefix test; the stream dictionary is the text between "stream:" (7 characters) and the
    // first '|', and the data is all after it, so "stream:/Type /CMap|..." gives the dictionary
    // entry /Type /CMap.
    if (body.rfind("stream:", 0) == 0) {
      const std::size_t bar = body.find('|');
      pdf.Stream(number, body.substr(7, bar - 7), body.substr(bar + 1));
    } else {
      pdf.Object(number, body);
    }
  }
  pdf.XRefSubsections();
  // /Size 20 leaves room for every object number the cases use (up to 8).
  pdf.Trailer("/Size 20 /Root 1 0 R");
  pdf.StartXRef();
  return pdf.Text();
}

// Traced for the Identity-H case: code 1 maps to A and 2 to B through the first range, 0x0A to the
// surrogate pair of U+1F600, 0x0B to the two letters "fi", 0x21 to U+03B2 from the array; 0x63 has
// no entry, so it adds no text.
const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "2 beginbfchar <000A> <D83DDE00> <000B> <00660069> endbfchar\n"
    "2 beginbfrange <0001> <0002> <0041> <0020> <0021> [<03B1> <03B2>] endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

// Bytes 00 to 80 are one-byte codes, 8140 to 9FFC two-byte ones; 0x20 to 0x7E map to CIDs from 1
// (0x42 gives 0x42 - 0x20 + 1 = 35), 8140 maps to CID 633, and /WMode 1 makes the font vertical.
const char* kEmbeddedCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /WMode 1 def\n"
    "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
    "1 begincidrange <20> <7e> 1 endcidrange\n"
    "1 begincidchar <8140> 633 endcidchar\n"
    "endcmap";

// Traces: WinAnsi 0x80 is the euro (width 556) and 0xA0 is measured and read as a space. Type 3
// widths go through the font matrix, so 50 gives 0.5. In the Identity-H case 0x63 and 0x21 (CID
// 33, just past the W entry for 32) fall back to DW 300. In the four-byte case 0x00000002 maps to
// CID 7, width 250; the last two bytes are too short for a four-byte code and come back as code 0.
std::vector<FontCase> Cases() {
  return {
      {"standard font, built-in widths, WinAnsi",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
       {},
       "AV\x80\xa0",
       {65, 86, 128, 160},
       {0.667, 0.667, 0.556, 0.278},
       "AV\xe2\x82\xac "},
      {"TrueType widths, MissingWidth, MacRoman base with Differences",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FirstChar 32 /LastChar 34 "
       "/Widths [250 300 400] /FontDescriptor 6 0 R /Encoding << /BaseEncoding "
       "/MacRomanEncoding /Differences [33 /uni00410042 /f_i.alt] >> >>",
       {{6,
         "<< /Type /FontDescriptor /FontName /Foo /MissingWidth 111 /Ascent 800 "
         "/Descent -200 >>"}},
       " !\"\x8a",
       {32, 33, 34, 0x8a},
       {0.25, 0.3, 0.4, 0.111},
       " ABfi\xc3\xa4"},
      {"Type 3: widths through the font matrix, names to text",
       "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100] "
       "/CharProcs << >> /FirstChar 0 /LastChar 2 /Widths [50 80 10] "
       "/Encoding << /Differences [0 /a /u1F600 /Gamma.sc] >> >>",
       {},
       std::string("\0\1\2", 3),
       {0, 1, 2},
       {0.5, 0.8, 0.1},
       "a\xf0\x9f\x98\x80\xce\x93"},
      {"Type 3 whose glyph names give no text: the codes show themselves",
       "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 97 "
       "/LastChar 98 /Widths [1000 500] /Encoding << /Differences [97 /square /triangle] >> >>",
       {},
       "ab\x80",
       {97, 98, 128},
       {1.0, 0.5, 0},
       "ab\xe2\x82\xac"},
      {"Symbol: its own encoding and widths",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
       {},
       "ab",
       {0x61, 0x62},
       {0.631, 0.549},
       "\xce\xb1\xce\xb2"},
      {"ToUnicode before the encoding in a simple font",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 65 /LastChar 66 "
       "/Widths [1 2] /Encoding /WinAnsiEncoding /ToUnicode 7 0 R >>",
       {{7, "stream:|2 beginbfchar <41> <0042> <0042> <0043> endbfchar"}},
       "AB",
       {65, 66},
       {0.001, 0.002},
       "BC"},
      {"Type 0 Identity-H: W, DW, ToUnicode ranges, surrogates, several characters",
       "<< /Type /Font /Subtype /Type0 /BaseFont /ABC+Font /Encoding /Identity-H "
       "/DescendantFonts [8 0 R] /ToUnicode 7 0 R >>",
       {{7, std::string("stream:|") + kToUnicode},
        {8,
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABC+Font /DW 300 "
         "/W [1 [500 600] 10 11 700 32 [1]] /CIDSystemInfo << /Registry (Adobe) /Ordering "
         "(Identity) /Supplement 0 >> >>"}},
       std::string("\0\1\0\2\0\x0a\0\x0b\0\x63\0\x21", 12),
       {1, 2, 10, 11, 0x63, 0x21},
       {0.5, 0.6, 0.7, 0.7, 0.3, 0.3},
       "AB\xf0\x9f\x98\x80"
       "fi\xce\xb2"},
      {"Type 0 with an embedded CMap: one- and two-byte codes, unmatched bytes",
       "<< /Type /Font /Subtype /Type0 /BaseFont /J /Encoding 7 0 R /DescendantFonts [8 0 R] >>",
       {{7, std::string("stream:/Type /CMap|") + kEmbeddedCMap},
        {8, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /J /W [1 [111] 633 [999]] >>"}},
       "\x20\x81\x40\xa0\x9f",
       {0x20, 0x8140, 0xa0, 0x9f},
       {0.111, 0.999, 1.0, 1.0},
       ""},
      {"Type 0 with four-byte codes",
       "<< /Type /Font /Subtype /Type0 /BaseFont /Q /Encoding 7 0 R /DescendantFonts [8 0 R] >>",
       {{7,
         "stream:|1 begincodespacerange <00000000> <0000FFFF> endcodespacerange "
         "1 begincidrange <00000000> <000000FF> 5 endcidrange"},
        {8, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Q /DW 0 /W [7 [250]] >>"}},
       std::string("\0\0\0\2\0\0\1\0\0\0", 10),
       {2, 0x100, 0},
       {0.25, 0, 0},
       ""},
  };
}

// Each case is read from its own freshly built file, so no font is shared between cases.
TEST(ReadFont, CodesWidthsAndTextOfFontDictionaries) {
  for (const FontCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TPDFDocument document;
    ASSERT_TRUE(ReadFromText(document, BuildFile(c)));
    TDocumentResolver resolver(document);
    TReadFontSource source(resolver);
    TPDFObject* object = document.ResolveIndirect(5, 0);
    ASSERT_TRUE(object && object->AsDictionary());
    const TTextFont* font = source.FontFor(*object->AsDictionary(), 5);
    ASSERT_NE(nullptr, font);
    // A second request for the same dictionary and number returns the pointer already made.
    EXPECT_EQ(font, source.FontFor(*object->AsDictionary(), 5));  // kept
    std::vector<uint32_t> codes;
    std::vector<double> widths;
    std::string text;
    std::size_t pos = 0, length = 0;
    uint32_t code = 0;
    // The guard ends the loop after 100 codes, so a NextCode that stopped advancing would fail the
    // test instead of hanging it.
    for (std::size_t guard = 0; guard < 100 && font->NextCode(c.shown, pos, code, length);
         ++guard) {
      codes.push_back(code);
      widths.push_back(font->Width(code));
      text += font->Unicode(code);
    }
    // Every byte is consumed, even bytes that match no code space, such as the lone 0x9F in the
    // embedded-CMap case.
    EXPECT_EQ(c.shown.size(), pos);
    EXPECT_EQ(c.codes, codes);
    ASSERT_EQ(c.widths.size(), widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i)
      EXPECT_NEAR(c.widths[i], widths[i], 1e-9) << "code " << codes[i];
    EXPECT_EQ(c.text, text);
  }
}

TEST(ReadFont, MetricsMatrixAndKindsOfFonts) {
  const std::vector<FontCase> cases = Cases();
  // TReadFont::Read is called directly, without the caching source; each case's document is
  // declared in the test's scope so it stays alive while its font is checked.
  auto read = [](const FontCase& c, TPDFDocument& document) {
    EXPECT_TRUE(ReadFromText(document, BuildFile(c)));
    TDocumentResolver resolver(document);
    return TReadFont::Read(*document.ResolveIndirect(5, 0)->AsDictionary(), resolver);
  };
  TPDFDocument d1, d2, d3, d4, d5;
  const auto helvetica = read(cases[0], d1);
  EXPECT_EQ("Helvetica", helvetica->Name());
  // Helvetica has no descriptor here, so its 718 and -207 come from the built-in metrics, in
  // thousandths.
  EXPECT_NEAR(0.718, helvetica->Ascent(), 1e-9);
  EXPECT_NEAR(-0.207, helvetica->Descent(), 1e-9);
  const auto described = read(cases[1], d2);
  // Taken from the descriptor's /Ascent 800 and /Descent -200.
  EXPECT_NEAR(0.8, described->Ascent(), 1e-9);
  EXPECT_NEAR(-0.2, described->Descent(), 1e-9);
  const auto type3 = read(cases[2], d3);
  EXPECT_EQ(TReadFont::TKind::Type3, type3->Kind());
  EXPECT_EQ((std::array<double, 6>{0.01, 0, 0, 0.01, 0, 0}), type3->FontMatrix());
  const auto identity = read(cases[6], d4);
  EXPECT_FALSE(identity->Vertical());
  EXPECT_EQ("Adobe", identity->Registry());
  EXPECT_EQ("Identity", identity->Ordering());
  const auto embedded = read(cases[7], d5);
  EXPECT_TRUE(embedded->Vertical());  // /WMode 1 in the CMap
  EXPECT_EQ(633u, embedded->CID(0x8140));
  // 0x42 falls in the cidrange that starts at CID 1 for 0x20: 0x42 - 0x20 + 1 = 35.
  EXPECT_EQ(0x42u - 0x20 + 1, embedded->CID(0x42));
  // 0xA0 lies in neither code space range and has no CID mapping, so CID 0.
  EXPECT_EQ(0u, embedded->CID(0xa0));

  // A descendant font on its own is no font page content shows.
  TPDFDocument d6;
  ASSERT_TRUE(ReadFromText(
      d6, BuildFile({"", "<< /Type /Font /Subtype /CIDFontType2 >>", {}, "", {}, {}, ""})));
  TDocumentResolver resolver(d6);
  TReadFontSource source(resolver);
  EXPECT_EQ(nullptr, source.FontFor(*d6.ResolveIndirect(5, 0)->AsDictionary(), 5));
}

// ---------------------------------------------------------------- corpus

// Just enough of page content to find the strings shown and the fonts they
// are shown in (Tf, Tj, ', ", TJ; forms drawn with Do, a few levels deep);
// inline image data skipped. Only for this check: reading content is not
// this test's business.
class ShownText {
 public:
  // One TReadFontSource serves every page and form, so a font used on several pages is read once.
  ShownText(TPDFDocument& document, TResolver& resolver)
      : document_(document), resolver_(resolver), fonts_(resolver) {}

  // Scans tokens left to right: strings gather as operands until the next operator, and name keeps
  // only the latest name token, which is what Tf and Do refer to. The current font is local to
  // each call, so a form's content starts with no font until its own Tf.
  void Content(const Bytes& content, const TPDFDictionary* resources, int depth) {
    std::vector<Bytes> strings;  // operands: strings (arrays flattened)
    Bytes name;
    std::size_t at = 0;
    const TTextFont* font = nullptr;
    // A '%' starts a comment that runs to the end of the line, so it is skipped with the white
    // space.
    auto skipSpace = [&] {
      while (at < content.size() &&
             (std::isspace(static_cast<unsigned char>(content[at])) || content[at] == '%')) {
        if (content[at] == '%')
          while (at < content.size() && content[at] != '\n' && content[at] != '\r') ++at;
        else
          ++at;
      }
    };
    while (true) {
      skipSpace();
      if (at >= content.size()) break;
      const char c = content[at];
      // A literal string keeps balanced parentheses; an escaped backslash followed by a line end
      // is a continuation and adds nothing, and other escaped characters stand for themselves, as
      // in \( for '('.
      if (c == '(') {
        Bytes s;
        int depthParen = 1;
        ++at;
        while (at < content.size()) {
          char d = content[at++];
          if (d == '\\' && at < content.size()) {
            d = content[at++];
            // Up to three octal digits make one byte: \101 gives 'A', and \0 followed by a
            // non-digit gives a zero byte.
            if (d >= '0' && d <= '7') {
              int v = d - '0';
              for (int k = 0;
                   k < 2 && at < content.size() && content[at] >= '0' && content[at] <= '7'; ++k)
                v = v * 8 + (content[at++] - '0');
              s += static_cast<char>(v);
            } else if (d == 'n')
              s += '\n';
            else if (d == 'r')
              s += '\r';
            else if (d == 't')
              s += '\t';
            else if (d == 'b')
              s += '\b';
            else if (d == 'f')
              s += '\f';
            else if (d == '\r') {
              if (at < content.size() && content[at] == '\n') ++at;
            } else if (d != '\n')
              s += d;
            continue;
          }
          if (d == '(') ++depthParen;
          if (d == ')' && --depthParen == 0) break;
          s += d;
        }
        strings.push_back(s);
      } else if (c == '<' && at + 1 < content.size() && content[at + 1] == '<') {
        at += 2;
      } else if (c == '<') {
        Bytes s;
        int high = -1;
        ++at;
        while (at < content.size() && content[at] != '>') {
          const char d = content[at++];
          // Non-hex characters such as white space are ignored inside a hex string.
          int v = std::isxdigit(static_cast<unsigned char>(d))
                      ? std::stoi(std::string(1, d), nullptr, 16)
                      : -1;
          if (v < 0) continue;
          if (high < 0)
            high = v;
          else {
            s += static_cast<char>(high * 16 + v);
            high = -1;
          }
        }
        // An odd final digit is padded with 0, so "<4>" gives the byte 0x40.
        if (high >= 0) s += static_cast<char>(high * 16);
        ++at;
        strings.push_back(s);
      } else if (c == '/') {
        const std::size_t start = ++at;
        while (at < content.size() && !std::isspace(static_cast<unsigned char>(content[at])) &&
               !std::strchr("/[]<>()%{}", content[at]))
          ++at;
        name = content.substr(start, at - start);
      } else if (c == '[' || c == ']' || c == '>' || c == '{' || c == '}' || c == ')') {
        ++at;
      } else {
        const std::size_t start = at;
        while (at < content.size() && !std::isspace(static_cast<unsigned char>(content[at])) &&
               !std::strchr("/[]<>()%{}", content[at]))
          ++at;
        const Bytes word = content.substr(start, at - start);
        // The scan still advances on a token of length zero, so the loop cannot stall.
        if (word.empty()) {
          ++at;
          continue;
        }
        // Numeric operands are not needed; skipping them keeps the strings gathered for the
        // operator that follows.
        if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.' ||
            word[0] == '+')
          continue;
        if (word == "Tf") {
          font = FontNamed(resources, name);
        } else if (word == "Tj" || word == "TJ" || word == "'" || word == "\"") {
          for (const Bytes& s : strings) Decode(font, s);
        } else if (word == "Do" && depth < 4) {
          Form(resources, name, depth);
        } else if (word == "ID") {
          const std::size_t end = content.find("EI", at);
          at = end == Bytes::npos ? content.size() : end + 2;
        }
        // Operands belong only to the operator right after them, so they are dropped after every
        // operator.
        if (word != "TJ" || true) strings.clear();
      }
    }
  }

  std::string Text() const { return text_; }
  int Undecoded() const { return undecoded_; }

 private:
  // Looks up one entry of a resource dictionary, following references, and gives null if it is
  // missing or not a dictionary.
  const TPDFDictionary* Sub(const TPDFDictionary* resources, const char* key) {
    if (!resources) return nullptr;
    TPDFObject* value = resolver_.Follow(resources->GetValue(key));
    return value ? value->AsDictionary() : nullptr;
  }
  const TTextFont* FontNamed(const TPDFDictionary* resources, const Bytes& name) {
    const TPDFDictionary* fonts = Sub(resources, "Font");
    if (!fonts) return nullptr;
    TPDFObject* raw = fonts->GetValue(name);
    // The object number goes with the dictionary to FontFor; a font written directly in the
    // resources gets 0.
    const int32_t number = raw && raw->AsIndRef() ? raw->AsIndRef()->Number : 0;
    TPDFObject* value = resolver_.Follow(raw);
    return value && value->AsDictionary() ? fonts_.FontFor(*value->AsDictionary(), number)
                                          : nullptr;
  }
  // Draws a form only when the XObject is a stream with /Subtype /Form; its own /Resources are
  // used if present, otherwise it inherits the caller's.
  void Form(const TPDFDictionary* resources, const Bytes& name, int depth) {
    const TPDFDictionary* xobjects = Sub(resources, "XObject");
    TPDFObject* value = xobjects ? resolver_.Follow(xobjects->GetValue(name)) : nullptr;
    TPDFStream* form = value ? value->AsStream() : nullptr;
    if (!form) return;
    TPDFObject* subtype = resolver_.Follow(form->Dictionary()->GetValue("Subtype"));
    if (!subtype || !subtype->AsName() || subtype->AsName()->Value() != "Form") return;
    const TPDFDictionary* own = Sub(form->Dictionary(), "Resources");
    Bytes data;
    resolver_.DecodedData(*form, data);
    Content(data, own ? own : resources, depth + 1);
  }
  // A string shown with no current font adds no text and is counted as undecoded.
  void Decode(const TTextFont* font, const Bytes& s) {
    if (!font) {
      ++undecoded_;
      return;
    }
    std::size_t pos = 0, length = 0;
    uint32_t code = 0;
    while (font->NextCode(s, pos, code, length)) text_ += font->Unicode(code);
  }

  TPDFDocument& document_;
  TResolver& resolver_;
  TReadFontSource fonts_;
  std::string text_;
  int undecoded_ = 0;
};

// At least four uppercase hex digits: 0x41 gives "0041", 0x1F600 gives "1F600".
std::string CodePoint(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
  return buffer;
}

// The characters of UTF-8 text other than white space, counted; the
// ligature characters as the letters they join (pdftotext writes those).
std::map<char32_t, int> Characters(const std::string& text) {
  std::map<char32_t, int> counts;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length and the mask 0x7F >> n keeps its payload bits: E2 82 AC gives
    // 2, then (2 << 6) | 2, then (130 << 6) | 0x2C = 0x20AC.
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    // A sequence cut short by the end of the text keeps only the bytes present.
    for (int k = 1; k < n && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    i += n;
    static const std::map<char32_t, const char*> ligatures = {
        {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"}};
    // A ligature counts as its letters, so U+FB01 adds one 'f' and one 'i'.
    if (const auto l = ligatures.find(c); l != ligatures.end()) {
      for (const char* p = l->second; *p; ++p) ++counts[static_cast<char32_t>(*p)];
      continue;
    }
    // White space, and the direction marks pdftotext adds around
    // right-to-left runs.
    if (c <= 0x20 || c == 0xA0 || c == 0xFEFF || (c >= 0x2000 && c <= 0x200F) ||
        (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      continue;
    ++counts[c];
  }
  return counts;
}

// The files whose text needs what the read-side fonts do not have, and why.
const std::map<std::string, std::string> kMissingText = {
    {"japanese-vertical.pdf", "a CID font without ToUnicode (text from the embedded font's cmap)"},
    {"japanese-jlshort.pdf",
     "CID fonts without ToUnicode (Adobe-Japan1 tables); two codes of a "
     "compact font program's own encoding"},
    {"cid-nonembedded-identity-h.pdf", "a CID font without ToUnicode (Adobe-Japan1 tables)"},
    {"cjk-nonembedded-90ms-rksj-h.pdf", "a predefined CJK CMap and Adobe-Japan1 tables"},
};

// For the text-bearing files of the corpus: the characters of the first
// pages' shown strings, decoded through the read-side fonts, against those
// pdftotext -raw prints for the same pages. Agreement is the count of
// characters both have (multiset intersection) over the larger of the two
// counts; reading content in full (clipping, text outside the page,
// annotations) is not this check's business, so a small shortfall is
// allowed.
TEST(ReadFont, CorpusPagesDecodeAsPdftotextReadsThem) {
  // Only the "text" and "fonts" folders are read; a file ReadFromText cannot load is skipped and
  // not counted.
  const std::filesystem::path corpus = std::filesystem::path(KESTREL_SHARED_DIR) / "corpus";
  int checked = 0;
  for (const char* folder : {"text", "fonts"}) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus / folder)) {
      if (entry.path().extension() != ".pdf") continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      TPDFDocument document;
      if (!ReadFromText(document, data)) continue;
      TDocumentResolver resolver(document);
      ShownText shown(document, resolver);
      constexpr int kPages = 2;
      TPDFPageTree::Of(document).ForEachPage([&](TPDFDictionary* page, int32_t index) {
        // Pages past kPages are left out, to match the -f 1 -l kPages range given to pdftotext.
        if (index > kPages) return;
        TPDFObject* value = resolver.Follow(page->GetValue("Resources"));
        const TPDFDictionary* resources = value ? value->AsDictionary() : nullptr;
        TPDFObject* contents = resolver.Follow(page->GetValue("Contents"));
        std::vector<TPDFStream*> streams;
        // /Contents may be a single stream or an array of streams; the streams are decoded and
        // joined.
        if (contents && contents->AsStream()) streams.push_back(contents->AsStream());
        if (contents && contents->AsArray())
          for (int i = 0; i < contents->AsArray()->Count(); ++i)
            if (TPDFObject* item = resolver.Follow(contents->AsArray()->Item(i));
                item && item->AsStream())
              streams.push_back(item->AsStream());
        Bytes all;
        for (TPDFStream* stream : streams) {
          Bytes part;
          resolver.DecodedData(*stream, part);
          // The newline between streams keeps the last token of one stream from running into the
          // first of the next.
          all += part + "\n";
        }
        shown.Content(all, resources, 0);
      });
      const std::string theirs =
          kestrel::testing::CheckedOutput("pdftotext -q -raw -f 1 -l " + std::to_string(kPages) +
                                          " '" + entry.path().string() + "' -");
      const auto ours = Characters(shown.Text());
      const auto judged = Characters(theirs);
      // both sums, for each character, the smaller of the two counts: ours {a:3, b:1} against
      // theirs {a:2, c:1} gives 2 in common, 4 and 3 in all, and an agreement of 2 / 4 = 0.5.
      int both = 0, ourCount = 0, theirCount = 0;
      std::string differences;
      for (const auto& [c, n] : ours) {
        ourCount += n;
        const auto other = judged.find(c);
        if (other != judged.end()) both += std::min(n, other->second);
        // Characters only we produce are listed first; the list of count mismatches from
        // pdftotext's side stops growing once it passes 200 characters.
        if (other == judged.end())
          differences += " U+" + CodePoint(c) + ":" + std::to_string(n) + "/0";
      }
      for (const auto& [c, n] : judged) {
        theirCount += n;
        const auto mine = ours.find(c);
        const int have = mine == ours.end() ? 0 : mine->second;
        if (have != n && differences.size() < 200)
          differences +=
              " U+" + CodePoint(c) + ":" + std::to_string(have) + "/" + std::to_string(n);
      }
      const int larger = std::max(ourCount, theirCount);
      // Two empty texts agree fully.
      const double agreement = larger == 0 ? 1.0 : static_cast<double>(both) / larger;
      if (std::getenv("KESTREL_SHOW_TEXT")) {
        std::printf("OURS:\n%s\nTHEIRS:\n%s\n", shown.Text().c_str(), theirs.c_str());
      }
      std::printf("%-50s ours %6d pdftotext %6d common %6d agreement %.3f%s\n",
                  entry.path().filename().string().c_str(), ourCount, theirCount, both, agreement,
                  differences.c_str());
      // For the listed files only what we decode is judged: at most 1 in 100 of our characters may
      // be missing from pdftotext's text, while what pdftotext has and we lack is not counted.
      if (const auto known = kMissingText.find(entry.path().filename().string());
          known != kMissingText.end()) {
        // What is decoded is right (but for 1 in 100: the built-in
        // encodings of compact font programs are not read, Standard
        // encoding stands in); what is missing is the known part.
        EXPECT_LE(ourCount - both, ourCount / 100) << known->second;
      } else {
        EXPECT_GE(agreement, 0.95);
      }
      ++checked;
    }
  }
  // The corpus must hold at least 20 loadable files, so an empty or moved corpus does not pass the
  // test unnoticed.
  EXPECT_GE(checked, 20);
}

}  // namespace
