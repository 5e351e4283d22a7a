// The PDF syntax reader: object syntax, number tokens, indirect object
// headers, stream body location, hexadecimal text, the nesting limit and
// hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Limits.h"
#include "objects/Parser.h"
#include "objects/Structure.h"

using namespace kestrel;
using namespace std::string_literals;

namespace {

// Serialization of the parsed object, or "<none>" when nothing was read.
// The text is copied into a buffer of exactly its size, so that the address
// sanitizer sees any read behind its end.
std::string ParsedText(std::string_view text) {
  const std::vector<char> buffer(text.begin(), text.end());
  // Each call gets its own pool, so objects from earlier rows never add to what this parse
  // produces.
  TPDFStructure pool;
  TPDFObject* obj = pool.Parse(std::string_view(buffer.data(), buffer.size()));
  // The pool owns obj, so the text is serialized before the pool goes out of scope, and obj is
  // never used after the return.
  return obj ? obj->Serialize() : "<none>";
}

// Counts the distinct objects reachable from `obj` (the parser never shares
// one object between two places).
int Reachable(const TPDFObject* obj) {
  // A null item or value counts as nothing, so a dictionary entry without a value adds only its
  // key.
  if (!obj) return 0;
  int count = 1;
  if (const TPDFArray* a = obj->AsArray()) {
    for (const TPDFObject* item : a->Items()) count += Reachable(item);
  } else if (const TPDFDictionary* d = obj->AsDictionary()) {
    // Keys are objects too and count along with their values: "<< /A 1 >>" gives 1 for the
    // dictionary, plus 1 for /A, plus 1 for the number, making 3.
    for (const auto& e : d->Entries()) count += Reachable(e.Key) + Reachable(e.Value);
  }
  return count;
}

// One row of the syntax table: a label printed on failure, the input bytes, and the expected
// serialization of what Parse returns.
struct SyntaxCase {
  const char* name;
  // The input is a std::string so that rows built with the s suffix can carry an embedded NUL, as
  // "false\0x" does.
  std::string text;
  std::string serialized;  // "<none>" when nothing is read
};

TEST(ParseSyntax, ReadsEachFormAsDescribed) {
  // The rows pin down tolerant reading. A repeated key takes the later value but keeps the first
  // key's position. A missing closing bracket is accepted. A stray byte ends the enclosing array.
  // Text cut short inside an escape or keyword gives nothing. Too few bytes after an opening
  // delimiter stop that form from being read at all: "[]" yields nothing while "[ ]" reads. An
  // object number too large for 32 bits clamps to 2147483647.
  const SyntaxCase cases[] = {
      // Dictionaries
      {"comment inside dictionary", "<< /A 1 % note\n  /B 2 >>", "<<\n/A 1\n/B 2\n>>\n"},
      {"nested dictionary", "<</A<</B[1]>>>>", "<<\n/A <<\n/B [ 1 ]\n>>\n>>\n"},
      {"repeated key keeps first place", "<< /A 1 /B 2 /A 3 >>", "<<\n/A 3\n/B 2\n>>\n"},
      {"missing >> tolerated", "<< /A 1 /B (x)", "<<\n/A 1\n/B (x)\n>>\n"},
      {"key without value skipped", "<< /A 1 /B >>", "<<\n/A 1\n>>\n"},
      {"value followed by no name: skipped up to the next name", "<< /A 1 2 3 /B 4 >>",
       "<<\n/B 4\n>>\n"},
      {"'<<' needs five bytes left", "<<>>", "<>"},
      {"'<<' alone", "<<", "<none>"},
      // Arrays
      {"references", "[1 0 R 2 0 R]", "[ 1 0 R 2 0 R ]"},
      {"numbers", "[1 2 3]", "[ 1 2 3 ]"},
      {"'x' after R ends the array", "[1 0 Rx]", "[ 1 0 R ]"},
      {"mixed items", "[/a true false null (s) <41> [ ] 1.5]",
       "[ /a true false null (s) <41> [ ] 1.5 ]"},
      {"stray ')' ends the array", "[(x) ) 5]", "[ (x) ]"},
      {"missing ] tolerated", "[1 2", "[ 1 2 ]"},
      {"'[' needs three bytes left", "[]", "<none>"},
      {"empty array", "[ ]", "[ ]"},
      {"comment between items", "[1 %c]\n2]", "[ 1 2 ]"},
      // Keywords
      {"true before ]", "[true]", "[ true ]"},
      {"true at end", "true", "true"},
      {"truex", "truex", "<none>"},
      {"true}", "true}", "<none>"},
      {"null before comment", "null%x", "null"},
      {"false before NUL", "false\0x"s, "false"},
      // Numbers and references
      {"-.5", "-.5", "-0.5"},
      {"5.", "5.", "5"},
      {"plus sign", "+5", "<none>"},
      {"lone minus", "-", "0"},
      {"lone point", ".", "0"},
      {"second point ends the token", "[1.2.3]", "[ 1.2 0.3 ]"},
      {"minus ends the token", "[1-2]", "[ 1 -2 ]"},
      {"reference across comments", "1 %a\n 0 %b\r\n R", "1 0 R"},
      {"number then obj", "1 0 obj", "1"},
      {"point in first number: no reference", "1.0 0 R", "1"},
      {"generation rounded", "[7 2.5 R]", "[ 7 2 R ]"},
      {"negative object number", "-3 0 R", "-3 0 R"},
      {"negative generation is no reference", "[1 -2 R]", "[ 1 -2 ]"},
      {"object number clamped", "99999999999 0 R", "2147483647 0 R"},
      // Strings and names
      {"hex with spaces", "<48 65 6C6C 6F>", "<48656C6C6F>"},
      {"odd hex", "<ABC>", "<ABC0>"},
      {"hex drops other bytes", "<4g1>", "<41>"},
      {"hex without >", "<414", "<4140>"},
      {"'<' needs three bytes left", "<4", "<none>"},
      {"unclosed literal", "(abc", "<none>"},
      {"unclosed literal in array", "[1 (abc]", "[ 1 ]"},
      {"backslash second-last closes", "(abc\\)", "(abc\\\\)"},
      {"name ends at delimiter", "/A/B", "/A"},
      {"name ends at {", "/A{b", "/A"},
      {"} belongs to the name", "/A}", "/A#7D"},
      {"empty name", "/ 1", "/"},
      // Text that ends early
      {"cut after <<", "<< /A", "<<\n>>\n"},
      {"cut inside reference", "[1 0", "[ 1 0 ]"},
      {"cut after R", "[1 0 R", "[ 1 0 R ]"},
      {"cut after escape", "(\\", "<none>"},
      {"cut inside octal escape", "(\\1", "<none>"},
      {"cut inside # escape", "/#4", "/#234"},
      {"cut inside a reference value", "<< /A 1 0", "<<\n>>\n"},
      {"cut keyword", "tru", "<none>"},
      {"cut comment", "%\r", "<none>"},
      // Nothing readable
      {"empty text", "", "<none>"},
      {"only comment", "  % comment", "<none>"},
      {"stray >", ">", "<none>"},
      {"stray {", "{1}", "<none>"},
      {"lone R", "R", "<none>"},
      {"obj", "obj", "<none>"},
  };
  for (const SyntaxCase& c : cases) {
    // The row's label is streamed into the failure message, so a mismatch names its case.
    EXPECT_EQ(ParsedText(c.text), c.serialized) << c.name;
  }
}

// The input is a const char*, so it ends at its first NUL, while the expected value is a
// std::string and may hold NUL bytes.
struct BytesCase {
  const char* text;
  std::string value;
};

TEST(ParseSyntax, LiteralStringEscapes) {
  // In these rows an octal escape takes at most three digits ("\0053" gives byte 5 and then '3'),
  // and the digits 8 and 9 are still read as octal digits. An unknown escape keeps its backslash.
  // A backslash before CR, LF or CRLF removes the line break. A bare CR or CRLF inside the string
  // becomes LF.
  const BytesCase cases[] = {
      {"(a\\101b)", "aAb"},
      {"(\\0053)",
       "\x05"
       "3"},
      {"(\\1a3)",
       "\x01"
       "a3"},
      {"(\\q)", "\\q"},
      {"(\\999)", "\x91"},  // 9*64 + 9*8 + 9 = 657, modulo 256
      {"(\\8)", "\x08"},
      {"(line1\\\nline2)", "line1line2"},
      {"(a\\\r\nb)", "ab"},
      {"(a\\\rb)", "ab"},
      {"(a\r\nb)", "a\nb"},
      {"(a\rb)", "a\nb"},
      {"(a\n\rb)", "a\n\nb"},
      {"(\\(\\)\\\\)", "()\\"},
      {"(\\b\\f\\n\\r\\t)", "\b\f\n\r\t"},
      {"(a(b)c)", "a(b)c"},
      {"(a\\)b)", "a)b"},
      {"(abc\\)", "abc\\"},
      {"()", ""},
  };
  for (const BytesCase& c : cases) {
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(c.text);
    ASSERT_NE(obj, nullptr) << c.text;
    // The kind is asserted first so that AsString below does not return null; ASSERT ends only
    // this test on failure.
    ASSERT_TRUE(obj->Is(ObjKind::String)) << c.text;
    EXPECT_EQ(obj->AsString()->Value(), c.value) << c.text;
    // Parenthesized input must come back marked Literal, so it serializes in that form again.
    EXPECT_EQ(obj->AsString()->WriteMode(), TPDFString::Literal) << c.text;
  }
}

TEST(ParseSyntax, HexStringsAndNames) {
  // An odd final digit is padded with zero: "<ABC>" gives the bytes AB and C0. Lower-case digits
  // read like upper-case ones.
  const BytesCase hex[] = {{"<48 65 6C6C 6F>", "Hello"}, {"<ABC>", "\xAB\xC0"}, {"<ab>", "\xAB"}};
  for (const BytesCase& c : hex) {
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(c.text);
    ASSERT_TRUE(obj && obj->Is(ObjKind::String)) << c.text;
    EXPECT_EQ(obj->AsString()->Value(), c.value) << c.text;
    EXPECT_EQ(obj->AsString()->WriteMode(), TPDFString::Hex) << c.text;
  }
  // A '#' followed by two hex digits decodes to one byte in either case. An incomplete or invalid
  // escape stays literally in the name, as in "/A#2", "/A#2g" and the lone "#".
  const BytesCase names[] = {
      {"/A#20B", "A B"}, {"/A#2", "A#2"}, {"/A#2g", "A#2g"}, {"/#e9#E9", "\xE9\xE9"}, {"/#", "#"}};
  for (const BytesCase& c : names) {
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(c.text);
    ASSERT_TRUE(obj && obj->Is(ObjKind::Name)) << c.text;
    EXPECT_EQ(obj->AsName()->Value(), c.value) << c.text;
    EXPECT_FALSE(obj->AsName()->Shared()) << c.text;
  }
}

TEST(ParseSyntax, NumberValues) {
  struct Case {
    const char* text;
    double value;
  };
  // The integer part keeps every digit up to 64 bits. Only nine fraction digits count, so
  // "1.23456789012" reads as 1.23456789 and "0.0000000001" reads as 0. Larger integer parts
  // saturate at the largest 64-bit value, and a fraction is still added.
  const Case cases[] = {
      {"123456789012", 123456789012.0},
      {"1.23456789012", 1.23456789},
      {"-1.5", -1.5},
      {"12345678", 12345678},
      {"-1234567", -1234567},
      {"-123456789", -123456789},
      {"000000000007", 7},
      {"0.000000001", 1e-9},
      {"0.0000000001", 0},  // only nine fraction digits count
      // Too large for 64 bits: saturates.
      {"123456789012345678901234567890", 9223372036854775807.0},
      {"-123456789012345678901234567890.5", -9223372036854775807.5},
  };
  for (const Case& c : cases) {
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(c.text);
    ASSERT_TRUE(obj && obj->Is(ObjKind::Numeric)) << c.text;
    // EXPECT_DOUBLE_EQ allows four units in the last place, so the saturated rows compare with the
    // nearest representable doubles.
    EXPECT_DOUBLE_EQ(obj->AsNumeric()->Value(), c.value) << c.text;
  }
}

// NumberTokenValue needs the whole token to be one number, and any stray byte, leading space,
// second point or inner minus gives 0. The parser instead ends the token there: "[1.2.3]" reads as
// 1.2 and 0.3.
TEST(NumberToken, MalformedTokensAreZero) {
  EXPECT_EQ(NumberTokenValue(""), 0);
  EXPECT_EQ(NumberTokenValue("1-2"), 0);
  EXPECT_EQ(NumberTokenValue("1.2.3"), 0);
  EXPECT_EQ(NumberTokenValue("12a"), 0);
  EXPECT_EQ(NumberTokenValue("--1"), 0);
  EXPECT_EQ(NumberTokenValue(" 1"), 0);
  EXPECT_EQ(NumberTokenValue("1.25"), 1.25);
}

TEST(ParseDictionary, ReleasesWhatItDoesNotKeep) {
  struct Case {
    const char* text;
    int kept;  // objects left in the pool
  };
  // Every object the reader drops must leave the pool: replaced values, skipped keys, and values
  // without a name before them, together with their nested items. For "<< /A 1 /A 2 >>" the
  // dictionary, one /A and the 2 remain, which makes 3.
  const Case cases[] = {
      {"<< /A 1 /A 2 >>", 3},                // first key and value replaced
      {"<< /A [1 2] /A 3 >>", 3},            // a replaced array goes with its items
      {"<< /A >>", 1},                       // key without value
      {"<< 1 2 >>", 1},                      // number key and its value
      {"<< [1 2 3] (v) >>", 1},              // array key with its items
      {"<< /A 1 (k) << /X 1 >> >>", 1},      // value before a string key, all skipped
      {"<< /A << /B 1 /B 2 >> /A 3 >>", 3},  // nested garbage
  };
  for (const Case& c : cases) {
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(c.text);
    ASSERT_NE(obj, nullptr) << c.text;
    EXPECT_EQ(pool.ObjectCount(), c.kept) << c.text;
    // Equality with the reachable count shows that no dropped object is left in the pool.
    EXPECT_EQ(Reachable(obj), pool.ObjectCount()) << c.text;
  }
}

// A dictionary entry that does not read costs itself only: the reader goes
// on at the next name and reports each skip to the pool's warning list.
TEST(ParseDictionary, SkipsAnEntryThatDoesNotReadAndWarns) {
  struct Case {
    const char* text;
    const char* serialized;
    std::size_t warnings;
  };
  // "2 -1 R" has a negative generation, so it is not a reference. The /Info entry is skipped with
  // one warning, and reading resumes at /Root. The third row skips three entries, each with its
  // own warning. In the last row the bytes behind ">>" are never read, so no warning is raised.
  const Case cases[] = {
      {"<< /Info 2 -1 R /Root 1 0 R /Size 6 >>", "<<\n/Root 1 0 R\n/Size 6\n>>\n", 1},
      {"<< /Foo 9 -1 R /MediaBox [ 0 0 1 2 ] /Contents 4 0 R >>",
       "<<\n/MediaBox [ 0 0 1 2 ]\n/Contents 4 0 R\n>>\n", 1},
      {"<< /A R /B 1 obj /C 2 (s) 3 /D [ /E ] >>", "<<\n/D [ /E ]\n>>\n", 3},
      {"<< /A 1 >> /B 2", "<<\n/A 1\n>>\n", 0},
  };
  for (const Case& c : cases) {
    TPDFStructure pool;
    TWarnings warnings;
    // The list is attached before Parse so that every skip made while reading is recorded in it.
    pool.Warnings = &warnings;
    TPDFObject* obj = pool.Parse(c.text);
    ASSERT_NE(obj, nullptr) << c.text;
    EXPECT_EQ(obj->Serialize(), c.serialized) << c.text;
    EXPECT_EQ(warnings.Items().size(), c.warnings) << c.text;
    EXPECT_EQ(Reachable(obj), pool.ObjectCount()) << c.text;
  }
}

TEST(ParseArray, ReservesSlotsForReferences) {
  struct Case {
    const char* text;
    int count;
    int spare;
  };
  // Spare is the number of reserved but unused slots. In "[1 0 R /RR]" the leading reference plus
  // the two R bytes of /RR reserve three slots; two items fill them, leaving one spare.
  const Case cases[] = {
      // Room for the two references behind the first is made at once; the
      // usual doubling would leave one spare slot after three adds.
      {"[1 0 R 2 0 R 3 0 R]", 3, 0},
      // Every "R" up to the "]" counts, also those in names.
      {"[1 0 R /RR]", 2, 1},
      // Counting stops at the next "]", even an inner array's.
      {"[1 0 R /R [ ] 2 0 R]", 4, 0},
      // A first item that is no reference reserves nothing.
      {"[1 /RRRR]", 2, 0},
  };
  for (const Case& c : cases) {
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(c.text);
    ASSERT_TRUE(obj && obj->Is(ObjKind::Array)) << c.text;
    EXPECT_EQ(obj->AsArray()->Count(), c.count) << c.text;
    EXPECT_EQ(obj->AsArray()->Spare(), c.spare) << c.text;
  }
}

TEST(ParseArray, NestedReferenceArraysShareOneReservationBudget) {
  // Every one of the nested arrays sees the same long run of "R" bytes up
  // to the one "]"; reserving that run for each would take memory in
  // proportion to nesting times length.
  std::string text;
  // The text has 400 arrays, each beginning with the reference "1 0 R" and then holding the next
  // array, and the innermost one runs into a single 200000-byte run of R bytes.
  for (int i = 0; i < 400; ++i) text += "[1 0 R ";
  text += std::string(200000, 'R') + "]";
  TPDFStructure pool;
  TPDFObject* obj = pool.Parse(text);
  ASSERT_NE(obj, nullptr);
  std::size_t spare = 0;
  int arrays = 0;
  // Item(0) of each level is the reference, so the walk goes down through Item(1) and stops at the
  // first level that holds no second array.
  for (const TPDFObject* a = obj; a && a->AsArray(); ++arrays) {
    spare += static_cast<std::size_t>(a->AsArray()->Spare());
    a = a->AsArray()->Count() > 1 ? a->AsArray()->Item(1) : nullptr;
  }
  EXPECT_EQ(arrays, 400);
  // A positive total shows the reservation took place. The upper bound, about a quarter of the
  // text length, keeps memory linear in the input rather than 400 times the run.
  EXPECT_GT(spare, 0u);
  EXPECT_LE(spare, text.size() / 4 + 1);
}

// Builds "[[[ ... inner ... ]]]" with `levels` arrays.
std::string NestedArrays(int levels, const std::string& inner) {
  return std::string(static_cast<std::size_t>(levels), '[') + inner +
         std::string(static_cast<std::size_t>(levels), ']');
}

// Only arrays are counted along the first-item chain, so a number at the bottom adds nothing, and
// an empty or null end stops the walk.
int ArrayDepth(const TPDFObject* obj) {
  int depth = 0;
  while (obj && obj->AsArray()) {
    ++depth;
    obj = obj->AsArray()->Item(0);
  }
  return depth;
}

TEST(ParseLimits, ReadsUpToTheNestingLimitAndStopsPastIt) {
  const int limit = limits::kMaxObjectDepth;
  {
    // Arrays at levels 0..limit, the number 7 one level deeper: all read,
    // and every closing bracket consumed, so 8 lands in the outer array.
    TPDFStructure pool;
    // The extra outer "[" gives limit + 1 arrays around the 7. The pool holds those arrays, the 7
    // and the 8: limit + 3 objects.
    TPDFObject* obj = pool.Parse("[" + NestedArrays(limit, "7") + " 8]");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(ArrayDepth(obj), limit + 1);
    ASSERT_EQ(obj->AsArray()->Count(), 2);
    EXPECT_EQ(obj->AsArray()->Item(1)->Serialize(), "8");
    const TPDFObject* inner = obj;
    while (inner->AsArray()) inner = inner->AsArray()->Item(0);
    EXPECT_EQ(inner->AsNumeric()->Value(), 7);
    EXPECT_EQ(pool.ObjectCount(), limit + 3);
  }
  {
    // One array more: it is not read, nor anything behind it; every array
    // ends where it stands.
    TPDFStructure pool;
    // Here limit + 2 arrays are opened, but only limit + 1 are read. The 7 and the 8 are both
    // dropped, so the pool holds the arrays alone.
    TPDFObject* obj = pool.Parse("[" + NestedArrays(limit + 1, "7") + " 8]");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(ArrayDepth(obj), limit + 1);
    EXPECT_EQ(obj->AsArray()->Count(), 1);
    EXPECT_EQ(pool.ObjectCount(), limit + 1);
  }
  {
    // The same for dictionaries.
    std::string text;
    // The loop opens limit + 2 dictionaries. Limit + 1 of them are read, linked by limit /K keys,
    // which makes 2 * limit + 1 objects.
    for (int i = 0; i <= limit + 1; ++i) text += "<< /K ";
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(text);
    int depth = 0;
    for (const TPDFObject* d = obj; d && d->AsDictionary(); d = d->AsDictionary()->GetValue("K"))
      ++depth;
    EXPECT_EQ(depth, limit + 1);
    EXPECT_EQ(pool.ObjectCount(), 2 * limit + 1);
  }
}

TEST(ParseLimits, HugeNestingIsCutQuickly) {
  const std::size_t size = 10u << 20;
  // Each input is 10 MiB: a run of '[', a run of '<', and "<</A " repeated until the size is
  // reached.
  const std::string inputs[] = {std::string(size, '['), std::string(size, '<'), [&] {
                                  std::string t;
                                  while (t.size() < size) t += "<</A ";
                                  return t;
                                }()};
  for (const std::string& text : inputs) {
    TPDFStructure pool;
    TPDFObject* obj = pool.Parse(text);
    ASSERT_NE(obj, nullptr);
    // The bounds allow at most one key and one container per level, and up to 16 bytes of text per
    // level, whatever the input length.
    EXPECT_LE(pool.ObjectCount(), 2 * (limits::kMaxObjectDepth + 1));
    EXPECT_LE(obj->Serialize().size(), 16u * (limits::kMaxObjectDepth + 1));
  }
}

TEST(ParseLimits, UnclosedStringDeepInsideIsScannedOnce) {
  // Each enclosing array retries the unreadable string; without memory of
  // the failure that would be nesting times a scan of the whole text.
  const std::string text = std::string(500, '[') + "(" + std::string(4u << 20, 'x');
  TPDFStructure pool;
  TPDFObject* obj = pool.Parse(text);
  EXPECT_EQ(ArrayDepth(obj), 500);
  // Only the 500 arrays remain in the pool; the unreadable string leaves nothing behind.
  EXPECT_EQ(pool.ObjectCount(), 500);
}

TEST(ParseRoundTrip, ReparsingTheSerializationGivesTheSameText) {
  TPDFStructure pool;
  std::vector<TPDFObject*> objects;
  Bytes allBytes;
  // All 256 byte values, including NUL and the delimiters, go through the string and name
  // escaping.
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  objects.push_back(pool.NewString(allBytes));
  objects.push_back(pool.NewString(allBytes, TPDFString::Hex));
  // Unbalanced parentheses and a backslash have to be escaped for a literal string to read back.
  objects.push_back(pool.NewString("a(b)\\c)("));
  objects.push_back(pool.NewName(allBytes));
  objects.push_back(pool.NewName(""));
  for (double v : {0.0, -12.25, 1.23456789, 123456789012345.0, 0.0001, -7.0})
    objects.push_back(pool.NewNumber(v));
  objects.push_back(pool.NewReference(12, 0));
  // A negative object number and generation 65535 must survive the round trip.
  objects.push_back(pool.NewReference(-4, 65535));
  objects.push_back(pool.NewBoolean(false));
  objects.push_back(pool.NewNull());
  objects.push_back(pool.NewEmptyArray());
  objects.push_back(pool.NewDictionary());

  TPDFArray* mixed = pool.NewEmptyArray();
  for (int i = 0; i < 40; ++i) {
    mixed->Add(pool.NewNumber(i));
    mixed->Add(pool.NewReference(i, 0));
  }
  mixed->Add(pool.NewDictionary());
  mixed->Add(pool.NewString(""));
  mixed->Add(pool.NewString("", TPDFString::Hex));
  objects.push_back(mixed);

  TPDFDictionary* page = pool.NewDictionary();
  page->SetValueByName("Type", pool.NewName("Page"));
  page->SetValueByName("MediaBox", pool.NewNumberArray(std::vector<int32_t>{0, 0, 612, 792}, 3));
  TPDFDictionary* resources = pool.NewDictionary();
  resources->SetValueByName("Font", pool.NewDictionary());
  resources->SetValueByName("X", pool.NewString("x", TPDFString::Hex));
  page->SetValueByName("Resources", resources);
  page->SetValueByName("Kids", pool.NewArray({pool.NewReference(3, 0), pool.NewNull()}, 1));
  objects.push_back(page);

  // Deeper than the writer goes: the levels past the limit are written as
  // "null", and that text reads back the same.
  TPDFObject* deep = pool.NewNumber(1);
  for (int i = 0; i < limits::kMaxObjectDepth + 20; ++i) {
    TPDFArray* a = pool.NewEmptyArray();
    a->Add(deep);
    deep = a;
  }
  objects.push_back(deep);

  // Only a fixed point is required: the first serialization, parsed again, must write the same
  // text. The text need not match how the object was built, as with the deep array written with
  // "null" past the limit.
  for (const TPDFObject* obj : objects) {
    const Bytes text = obj->Serialize();
    // A separate pool keeps the parsed objects apart from the ones built above.
    TPDFStructure other;
    const TPDFObject* back = other.Parse(text);
    ASSERT_NE(back, nullptr) << text;
    EXPECT_EQ(back->Serialize(), text);
  }
}

TEST(ParseRoundTrip, KnownExceptions) {
  // An empty hexadecimal string alone is too short to be read, and a
  // negative number that writes as "-0" reads back as 0.
  EXPECT_EQ(ParsedText("<>"), "<none>");
  TPDFStructure pool;
  // -0.00004 rounds to zero when written, yet keeps its sign, giving "-0".
  EXPECT_EQ(pool.NewNumber(-0.00004)->Serialize(), "-0");
  EXPECT_EQ(ParsedText("-0"), "0");
}

// ---------------------------------------------------------------- headers

TEST(ObjectHeaderReading, ReadsNumberGenerationWordAndBody) {
  struct Case {
    std::string text;
    double number;
    double generation;
    const char* word;
    const char* body;
  };
  // The word runs from the generation up to whitespace, NUL or '<'; a '(' does not end it, so
  // "obj(abc)" becomes the word with an empty body. Bytes that are not digits are skipped before
  // each number, as in "x12 y0". A malformed token such as "1.2.3" reads as 0. Whitespace after
  // the word is skipped before the body.
  const Case cases[] = {
      {"12 0 obj\n<< /A 1 >>", 12, 0, "obj", "<< /A 1 >>"},
      {"12 0 obj<</A 1>>", 12, 0, "obj", "<</A 1>>"},
      {"7 1 obj[1 2]", 7, 1, "obj", "[1 2]"},
      {"\r\n 3 2 obj \t\r\n5 endobj", 3, 2, "obj", "5 endobj"},
      {"12 0 obj(abc)", 12, 0, "obj(abc)", ""},
      {"12 0 objx 5", 12, 0, "objx", "5"},
      {"x12 y0 obj 5", 12, 0, "obj", "5"},
      {"1.5 0 obj 1", 1.5, 0, "obj", "1"},
      {"1.2.3 4 obj 1", 0, 4, "obj", "1"},
      {"12 0\0obj\0 5"s, 12, 0, "obj", "5"},
      {"12", 12, 0, "", ""},
      {"", 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    const ObjectHeader h = ReadObjectHeader(c.text);
    EXPECT_EQ(h.Number, c.number) << c.text;
    EXPECT_EQ(h.Generation, c.generation) << c.text;
    EXPECT_EQ(h.Word, c.word) << c.text;
    EXPECT_EQ(h.Body, c.body) << c.text;
  }
}

TEST(ObjectHeaderReading, MatchesOnlyTheRightObject) {
  // Matches needs the word to be exactly "obj" and both numbers to be equal, so 12.5 or "objx"
  // never match.
  EXPECT_TRUE(ReadObjectHeader("12 0 obj 1").Matches(12, 0));
  EXPECT_FALSE(ReadObjectHeader("12 0 obj 1").Matches(12, 1));
  EXPECT_FALSE(ReadObjectHeader("12 0 obj 1").Matches(13, 0));
  EXPECT_FALSE(ReadObjectHeader("12.5 0 obj 1").Matches(12, 0));
  EXPECT_FALSE(ReadObjectHeader("12 0 objx 1").Matches(12, 0));
}

// ---------------------------------------------------------------- streams

struct StreamCase {
  // A label for failure messages, the body text, whether a span is expected, and the bytes that
  // span should cover.
  const char* name;
  std::string body;
  bool isStream;
  std::string data;
};

TEST(StreamBodyLocation, FindsTheDataBehindTheDictionary) {
  TPDFStructure document;
  TPDFNumeric* five = document.NewNumber(5);
  TPDFName* notNumber = document.NewName("Five");
  // The lookup resolves 9 0 to the number 5 and 10 0 to a name; every other reference resolves to
  // null.
  const ReferenceLookup lookup = [&](int32_t number, int32_t generation) -> const TPDFObject* {
    if (number == 9 && generation == 0) return five;
    if (number == 10 && generation == 0) return notNumber;
    return nullptr;
  };
  // After "stream" comes LF, CRLF or a lone CR, and a space there means no stream. Length is
  // rounded, so 4.6 takes five bytes. A negative Length gives empty data. A Length past the body
  // stops at its end: 50 gives the 15 bytes "Hello\nendstream". Without "endstream", or when
  // Length does not resolve to a number, there is no stream. The keyword is searched for only
  // behind the dictionary.
  const StreamCase cases[] = {
      {"line feed", "<< /Length 5 >>\nstream\nHello\nendstream", true, "Hello"},
      {"CR LF", "<< /Length 5 >>\r\nstream\r\nHello\r\nendstream", true, "Hello"},
      {"lone CR", "<< /Length 5 >>stream\rHello\rendstream", true, "Hello"},
      {"Length as a reference", "<< /Length 9 0 R >>stream\nHello\nendstream", true, "Hello"},
      {"Length refers to a missing object", "<< /Length 8 0 R >>stream\nHello\nendstream", false,
       ""},
      {"Length refers to a name", "<< /Length 10 0 R >>stream\nHello\nendstream", false, ""},
      {"Length beyond the body", "<< /Length 50 >>stream\nHello\nendstream", true,
       "Hello\nendstream"},
      {"Length shorter than the data", "<< /Length 3 >>stream\nHello\nendstream", true, "Hel"},
      {"Length rounded", "<< /Length 4.6 >>stream\nHello\nendstream", true, "Hello"},
      {"negative Length", "<< /Length -4 >>stream\nHello\nendstream", true, ""},
      {"no Length", "<< /L 5 >>stream\nHello\nendstream", false, ""},
      {"Length not a number", "<< /Length /Five >>stream\nHello\nendstream", false, ""},
      {"space after stream", "<< /Length 5 >>stream Hello\nendstream", false, ""},
      {"stream at the very end", "<< /Length 5 >>stream", false, ""},
      {"no endstream", "<< /Length 5 >>stream\nHello", false, ""},
      {"no stream", "<< /Length 5 >>", false, ""},
      // The letters inside the dictionary are not the keyword.
      {"stream in a name",
       "<< /Subtype /application#2Foctet-stream /Length 5 >>\nstream\nHello\nendstream", true,
       "Hello"},
      {"stream in a string", "<< /Title (a stream\nof) /Length 5 >>\nstream\nHello\nendstream",
       true, "Hello"},
      {"only inside the dictionary", "<< /Note (stream\nendstream) /Length 5 >>", false, ""},
  };
  for (const StreamCase& c : cases) {
    std::vector<char> buffer(c.body.begin(), c.body.end());
    const std::string_view body(buffer.data(), buffer.size());
    // The span holds offsets, and DataIn cuts the same body with them, so the body must outlive
    // the span.
    const auto span = LocateStreamBody(body, lookup);
    ASSERT_EQ(span.has_value(), c.isStream) << c.name;
    if (span) {
      EXPECT_EQ(span->DataIn(body), c.data) << c.name;
    }
  }
}

TEST(StreamBodyLocation, NeedsADictionaryAndALookupForReferences) {
  // A leading array gives no dictionary and thus no span. A reference Length without a lookup
  // cannot be resolved, so it also gives none.
  EXPECT_FALSE(LocateStreamBody("[ /Length 5 ] stream\nHello\nendstream", nullptr));
  EXPECT_FALSE(LocateStreamBody("<< /Length 9 0 R >>stream\nHello\nendstream", nullptr));
  // With the dictionary given, the body is not parsed again.
  TPDFStructure pool;
  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValueByName("Length", pool.NewNumber(2));
  // "junk " is 5 bytes and "stream" 6 more, so CRLF ends at offset 13, where the data starts. A
  // Length of 2 covers "He".
  const auto span = LocateStreamBody("junk stream\r\nHello endstream", 0, *dict, nullptr);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->Start, 13u);
  EXPECT_EQ(span->Length, 2u);
  // The search starts where the dictionary ended.
  EXPECT_FALSE(LocateStreamBody("junk stream\r\nHello endstream", 6, *dict, nullptr));
}

// ---------------------------------------------------------------- hex text

TEST(HexText, ConvertsBracketedHexadecimalText) {
  // Text must start with '<' and end with '>', or the result is empty. Whitespace and '-' are
  // dropped, as "<-4-1->" giving 'A' shows. The rows "<GG41>" and "<4G>" show G bytes yielding
  // zero bytes, unlike the parser, which drops 'g' in "<4g1>".
  const BytesCase cases[] = {
      {"<48656C6C6F>", "Hello"},
      {"<48 65\n6c>", "Hel"},
      {"<ABC>", "\xAB\xC0"},
      {"<GG41>",
       "\x00"
       "A"s},
      {"<4G>", "\x00"s},
      {"<-4-1->", "A"},
      {"<>", ""},
      {"48656C", ""},
      {"<48656C", ""},
      {"48656C>", ""},
      {">", ""},
      {"<", ""},
  };
  for (const BytesCase& c : cases) EXPECT_EQ(HexTextToBytes(c.text), c.value) << c.text;
}

}  // namespace
