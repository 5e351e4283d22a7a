// The content lexer on a table of texts, each written back as the tokens
// it read: numbers, names, strings, containers, inline images, and what is
// left of broken or hostile text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Limits.h"
#include "content/ContentLexer.h"

namespace kestrel {
namespace {

std::string Show(const TContentValue& v) {
  std::string out;
  auto bytes = [&](const std::string& b) {
    for (unsigned char c : b) {
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        out += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\%02x", c);
        out += hex;
      }
    }
  };
  switch (v.Kind) {
    case ContentKind::Null:
      return "null";
    case ContentKind::Boolean:
      return v.Boolean ? "true" : "false";
    case ContentKind::Number: {
      char text[32];
      std::snprintf(text, sizeof text, "%g", v.Number);
      return text;
    }
    case ContentKind::Name:
      out = "/";
      bytes(v.Text);
      return out;
    case ContentKind::String:
      out = v.Hex ? "<" : "(";
      bytes(v.Text);
      out += v.Hex ? ">" : ")";
      return out;
    case ContentKind::Operator:
      return v.Text;
    case ContentKind::Array:
    case ContentKind::Dictionary:
    case ContentKind::InlineImage: {
      const bool array = v.Kind == ContentKind::Array;
      out = v.Kind == ContentKind::InlineImage ? "BI<<" : array ? "[" : "<<";
      for (std::size_t i = 0; i < v.Items.size(); ++i) out += (i ? " " : "") + Show(v.Items[i]);
      out += array ? "]" : ">>";
      if (v.Kind == ContentKind::InlineImage) {
        out += "{";
        bytes(v.Text);
        out += v.Truncated ? "...}" : "}";
      }
      return out;
    }
  }
  return "?";
}

std::string Lex(std::string_view text) {
  TContentLexer lexer(text);
  TContentValue token;
  std::string out;
  std::size_t last = 0;
  while (lexer.Next(token)) {
    EXPECT_GT(lexer.Position(), last) << "a token without bytes";
    last = lexer.Position();
    if (!out.empty()) out += ' ';
    out += Show(token);
  }
  EXPECT_LE(lexer.Position(), text.size());
  return out;
}

TEST(ContentLexer, ReadsTheTokensOfATableOfTexts) {
  using namespace std::string_literals;
  const struct {
    std::string text, tokens;
  } cases[] = {
      // numbers: the object reader's rules, plus a leading "+"
      {"1 -2 .5 -.5 +3 4. 1.2.3 - + 0012", "1 -2 0.5 -0.5 3 4 1.2 0.3 -0 0 12"},
      {"12345678901.25 -0.000001", "1.23457e+10 -1e-06"},
      // names with #xx, a lone "#", the empty name
      {"/A#20B /#41#42 /a#2 /a#zz / /x", "/A B /AB /a#2 /a#zz / /x"},
      {"/F1 12 Tf", "/F1 12 Tf"},
      // literal strings: nested parentheses, escapes, octal, line ends
      {"(a(b)c\\)d\\n\\101\\7x\\\r\ny\rz) Tj", "(a(b)c)d\\0aA\\07xy\\0az) Tj"},
      {"(\\q)", "(\\5cq)"},
      // hexadecimal strings: spaces, mixed case, odd digit count
      {"<48 65 6c6C6f7> <> <zz41>", "<Hellop> <> <A>"},
      // containers as operands
      {"[(a) -120 (b)] TJ", "[(a) -120 (b)] TJ"},
      {"/Span << /ActualText (x) /K [1 2] /D << /E true >> /N null >> BDC",
       "/Span <</ActualText (x) /K [1 2] /D <</E true>> /N null>> BDC"},
      {"[[] [[1]] <<>>]", "[[] [[1]] <<>>]"},
      // keywords and the quote operators
      {"true false null T* ' \" d0 EMC", "true false null T* ' \" d0 EMC"},
      {"q 1 0 0 1 0 0 cm/Im1 Do Q", "q 1 0 0 1 0 0 cm /Im1 Do Q"},
      {"1 % a comment ( [\n2 %\r3", "1 2 3"},
      // inline images: "EI" inside binary data is not the end
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x01" "EI\x01 EI Q"s,
       "BI<</W 2 /H 1 /BPC 8 /CS /G>>{\\01EI\\01} Q"},
      {"BI /W 4 /H 1 ID a EI \xff\xfe EI\nQ", "BI<</W 4 /H 1>>{a EI \\ff\\fe} Q"},
      {"BI /W 1 /H 1 /D [1 0] /DP << /K -1 >> ID\nxy\nEI", "BI<</W 1 /H 1 /D [1 0] /DP <</K -1>>>>{xy}"},
      // a declared length is taken when "EI" follows it
      {"BI /W 1 /L 4 ID EI \x01\nEI Tj"s, "BI<</W 1 /L 4>>{EI \\01} Tj"},
      // a wrong length falls back to the search
      {"BI /L 1 ID abc EI n", "BI<</L 1>>{abc} n"},
      {"BI /W 1 ID\nEI q", "BI<</W 1>>{} q"},
      // truncated text
      {"1 2 (unclosed", "1 2"},
      {"[1 2", "[1 2]"},
      {"<< /A", "<<>>"},
      {"<< /A 1", "<</A 1>>"},
      {"<41", "<A>"},
      {"BI /W 1 ID abc", "BI<</W 1>>{abc}"},
      {"BI /W 1", "BI<</W 1>>{}"},
      {"BI /W Q", "BI<<>>{} Q"},
      // garbage: stray closing brackets, braces, missing brackets
      {") ] } > { 5 Tj", "5 Tj"},
      {"[ (a) 1 Tj ET", "[(a) 1] Tj ET"},
      {"<< /A 1 /B BT", "<</A 1>> BT"},
      {"<< 1 2 /A /B >>", "<</A /B>>"},
      {"\x80\xff\x01 Tj"s, "\x80\xff\x01 Tj"s},
      {""s, ""},
      {"\0\t\n\f\r "s, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Lex(c.text), c.tokens) << c.text;
}

TEST(ContentLexer, HoldsNestingAndInlineImageSizeToTheirLimits) {
  // Brackets past the depth limit are skipped; their items stay.
  const int deep = limits::kMaxContentOperandDepth + 50;
  const std::string text = std::string(deep, '[') + "7" + std::string(deep, ']') + " x";
  TContentLexer lexer(text);
  TContentValue token;
  ASSERT_TRUE(lexer.Next(token));
  int depth = 0;
  const TContentValue* v = &token;
  while (v->Kind == ContentKind::Array && !v->Items.empty()) {
    v = &v->Items.back();
    ++depth;
  }
  EXPECT_EQ(depth, limits::kMaxContentOperandDepth);
  EXPECT_TRUE(v->IsNumber());
  ASSERT_TRUE(lexer.Next(token));
  EXPECT_TRUE(token.IsOperator("x"));
  EXPECT_FALSE(lexer.Next(token));

  // An inline image beyond the size limit is stepped over, its data dropped.
  const std::string big =
      "BI /W 1 ID " + std::string(limits::kMaxInlineImageData + 1, 'a') + " EI Q";
  EXPECT_EQ(Lex(big), "BI<</W 1>>{...} Q");
}

}  // namespace
}  // namespace kestrel
