// The object model: exact serialization, container operations, the release
// rules of the pool, rectangles and flat name trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "Limits.h"
#include "objects/Structure.h"

using namespace kestrel;

namespace {

struct NumberCase {
  double value;
  int precision;
  const char* text;
};

// FormatNumber cuts the number at the requested decimal place without rounding, so 1.23456789 at 4
// gives "1.2345" and 2.99999 gives "2.9999". Trailing zeros and a bare point are dropped.
// Requested precisions are held between 2 and 8, so 1.239 at 1 is read at 2 and gives "1.23". NaN
// and both infinities come out as "0", and so does 1.0e20, while 123456789012 is written whole.
TEST(NumberFormat, CutsDecimalsAndDropsTrailingZeros) {
  const double inf = std::numeric_limits<double>::infinity();
  // Two rows show how the sign is handled: -0.00004 keeps its sign as "-0", while -0.0 gives "0".
  // At 8 decimals 0.1 + 0.2 gives "0.3", because the tiny binary excess falls beyond the cut.
  const NumberCase cases[] = {
      {612, 4, "612"},
      {0.5, 4, "0.5"},
      {-12.25, 4, "-12.25"},
      {1.23456789, 4, "1.2345"},
      {2.99999, 4, "2.9999"},
      {0.000001, 4, "0"},
      {1.0e20, 4, "0"},
      {-0.00004, 4, "-0"},
      {3.14159, 2, "3.14"},
      {3.0, 2, "3"},
      {0.1 + 0.2, 8, "0.3"},
      {1.23456789, 8, "1.23456789"},
      {1.23456789, 12, "1.23456789"},  // precision is clamped to 8
      {1.239, 1, "1.23"},              // and to 2
      {123456789012.0, 4, "123456789012"},
      {-0.0, 4, "0"},
      {0.00001, 8, "0.00001"},
      {std::nan(""), 4, "0"},
      {inf, 4, "0"},
      {-inf, 4, "0"},
  };
  // The value and the precision are streamed into the failure message so that a failing row can be
  // found in the table.
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.precision), c.text) << c.value << " at " << c.precision;
  }
}

// GetInteger rounds a stored number half to even, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A
// value that is not a number, such as the name under "D", and a key that is missing both give back
// the caller's default.
TEST(NumberFormat, RoundsHalvesToEvenWhenMadeInteger) {
  TPDFStructure pool;
  TPDFDictionary* d = pool.NewDictionary();
  d->SetValueByName("A", pool.NewNumber(2.5));
  d->SetValueByName("B", pool.NewNumber(3.5));
  d->SetValueByName("C", pool.NewNumber(-2.5));
  d->SetValueByName("D", pool.NewName("x"));
  EXPECT_EQ(d->GetInteger("A", 9), 2);
  EXPECT_EQ(d->GetInteger("B", 9), 4);
  EXPECT_EQ(d->GetInteger("C", 9), -2);
  EXPECT_EQ(d->GetInteger("D", 9), 9);
  EXPECT_EQ(d->GetInteger("Missing", 7), 7);
  // RoundToInt32 clamps at the int32 bounds rather than wrapping, so 1e300 gives the maximum. NaN
  // gives 0.
  EXPECT_EQ(RoundToInt32(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(RoundToInt32(std::nan("")), 0);
}

// A name is written as "/" followed by its bytes. Space, '#', the delimiters, NUL and bytes at
// 0x7F and above become '#' plus two uppercase hex digits. Ordinary letters stay as they are, and
// an empty name is a lone "/".
TEST(Serialization, NamesEscapeDelimitersWhitespaceAndHighBytes) {
  TPDFStructure pool;
  const std::pair<std::string, const char*> cases[] = {
      {"A B#", "/A#20B#23"},
      {"\xE9", "/#E9"},
      {"Type", "/Type"},
      {std::string("a\0b", 3), "/a#00b"},
      {"()<>[]{}/%", "/#28#29#3C#3E#5B#5D#7B#7D#2F#25"},
      {"\x7F", "/#7F"},
      {"", "/"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(pool.NewName(value)->Serialize(), text);
}

// A literal string escapes the parentheses and the backslash, and writes \n, \b, \t, \f and \r as
// backslash escapes. NUL and 0xFF pass through raw, which is why that expectation is built with an
// explicit length of 4. Hex form writes two uppercase digits per byte, and an empty string becomes
// "<>".
TEST(Serialization, StringsInLiteralAndHexForm) {
  TPDFStructure pool;
  EXPECT_EQ(pool.NewString("a(b)\\c\n")->Serialize(), "(a\\(b\\)\\\\c\\n)");
  EXPECT_EQ(pool.NewString("\b\t\f\r")->Serialize(), "(\\b\\t\\f\\r)");
  EXPECT_EQ(pool.NewString(std::string("\0\xFF", 2))->Serialize(), std::string("(\0\xFF)", 4));
  EXPECT_EQ(pool.NewString(std::string("\0\xFF", 2), TPDFString::Hex)->Serialize(), "<00FF>");
  EXPECT_EQ(pool.NewString("", TPDFString::Hex)->Serialize(), "<>");
}

TEST(Serialization, ScalarsAndReferences) {
  TPDFStructure pool;
  EXPECT_EQ(pool.NewNull()->Serialize(), "null");
  EXPECT_EQ(pool.NewBoolean(true)->Serialize(), "true");
  EXPECT_EQ(pool.NewBoolean(false)->Serialize(), "false");
  // A reference is written as its object number, its generation number and "R".
  EXPECT_EQ(pool.NewReference(12, 0)->Serialize(), "12 0 R");
  // The pool precision applies to numbers created after the call, so 3.14159 is cut to "3.14".
  pool.SetPrecision(2);
  EXPECT_EQ(pool.NewNumber(3.14159)->Serialize(), "3.14");
}

// A dictionary opens with "<<" and a line feed and writes each entry as "/Key value" on its own
// line. A nested dictionary ends with its own ">>" and line feed, so the outer dictionary adds no
// extra line feed after it.
TEST(Serialization, PageDictionaryOneEntryPerLine) {
  TPDFStructure pool;
  TPDFDictionary* page = pool.NewDictionary();
  page->SetValueByName("Type", pool.SharedName("Page"));
  page->SetValueByName("Parent", pool.NewReference(1, 0));
  page->SetValueByName("MediaBox", pool.NewNumberArray(std::vector<int32_t>{0, 0, 612, 792}, 3));
  TPDFDictionary* resources = pool.NewDictionary();
  resources->SetValueByName("ProcSet", pool.NewEmptyArray());
  page->SetValueByName("Resources", resources);
  EXPECT_EQ(page->Serialize(),
            "<<\n"
            "/Type /Page\n"
            "/Parent 1 0 R\n"
            "/MediaBox [ 0 0 612 792 ]\n"
            "/Resources <<\n"
            "/ProcSet [ ]\n"
            ">>\n"
            ">>\n");
}

TEST(Serialization, ArraysWrapAfterEightyCharacters) {
  TPDFStructure pool;
  std::vector<int32_t> values(30, 12345);
  const Bytes text = pool.NewNumberArray(values, 29)->Serialize();
  // Each item adds "12345 " (6 characters); the item that takes the text
  // past 80 characters since the "[" (the 14th: 2 + 14 * 6 = 86) gets a
  // line feed behind it, and so on for each following stretch.
  Bytes expected = "[ ";
  // mark holds the position just after the last line feed, so each stretch is measured from there.
  // The first stretch is measured from the start, which includes "[ ". After 13 items the size is
  // 2 + 78 = 80, which is not over 80. The 14th item makes it 86, so the first line feed sits at
  // index 86.
  std::size_t mark = 0;
  for (int i = 0; i < 30; ++i) {
    expected += "12345 ";
    if (expected.size() - mark > 80) {
      expected += '\n';
      mark = expected.size();
    }
  }
  // The closing bracket follows the last item's trailing space directly.
  expected += ']';
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.find('\n'), 2u + 14 * 6);
  EXPECT_EQ(pool.NewEmptyArray()->Serialize(), "[ ]");
}

TEST(Serialization, DictionaryInsideArrayAddsNoSpaceAfterItsLineFeed) {
  TPDFStructure pool;
  TPDFArray* a = pool.NewEmptyArray();
  TPDFDictionary* d = pool.NewDictionary();
  d->SetValueByName("A", pool.NewNumber(1));
  a->Add(d);
  a->Add(pool.NewNumber(2));
  // The dictionary's closing ">>" and its line feed are followed directly by the next item, with
  // no separating space. Item 2 then gets its usual trailing space before "]".
  EXPECT_EQ(a->Serialize(), "[ <<\n/A 1\n>>\n2 ]");
}

TEST(Serialization, StreamWritesDictionaryThenData) {
  TPDFStructure pool;
  TPDFStream* s = pool.NewStream("q Q");
  // NewStream fills /Length with the byte count of the data it is given. The dictionary is written
  // first, then "stream", a line feed, the data, a line feed and "endstream".
  EXPECT_EQ(s->Serialize(), "<<\n/Length 3\n>>\nstream\nq Q\nendstream");
  // SetRawData rewrites the existing /Length entry in place instead of adding a second one, so
  // Count stays at 1 and the value becomes 5.
  s->SetRawData("abcde");
  EXPECT_EQ(s->Dictionary()->Count(), 1);
  EXPECT_EQ(s->Dictionary()->GetInteger("Length", 0), 5);
}

TEST(Serialization, VeryDeepNestingNeitherOverflowsNorRecursesForever) {
  TPDFStructure pool;
  TPDFArray* outer = pool.NewEmptyArray();
  TPDFArray* current = outer;
  const int depth = 100000;
  // This builds a chain of 100000 arrays, each the only item of the one above, with a reference at
  // the very bottom.
  for (int i = 0; i < depth; ++i) {
    TPDFArray* inner = pool.NewEmptyArray();
    current->Add(inner);
    current = inner;
  }
  current->Add(pool.NewReference(1, 0));
  const Bytes text = outer->Serialize();
  // Everything below the depth limit is written as null.
  EXPECT_NE(text.find("null"), Bytes::npos);
  // The reference lies below the depth limit, so its " R" never appears in the text.
  EXPECT_EQ(text.find(" R"), Bytes::npos);
  // The output length is bounded by the depth limit, not by the chain's real depth.
  EXPECT_LT(text.size(), static_cast<std::size_t>(limits::kMaxObjectDepth) * 8);
  // OffsetReferences walks the same deep chain and must finish. The count that follows shows it
  // creates no objects.
  outer->OffsetReferences(5);
  // The outer array, the 100000 inner arrays and the reference make depth + 2 objects.
  EXPECT_EQ(pool.ObjectCount(), depth + 2);
  // Releasing the outer array frees the whole chain, leaving the pool empty.
  outer->Release();
  EXPECT_EQ(pool.ObjectCount(), 0);
}

TEST(Dictionary, SettingKeysKeepsOneEntryInItsFirstPosition) {
  TPDFStructure pool;
  TPDFDictionary* d = pool.NewDictionary();
  d->SetValueByName("A", pool.NewNumber(1));
  d->SetValueByName("B", pool.NewNumber(2));
  // Setting an existing key replaces its value in place, so "A" keeps the first position.
  d->SetValueByName("A", pool.NewNumber(3));
  EXPECT_EQ(d->Serialize(), "<<\n/A 3\n/B 2\n>>\n");
  // A dictionary set as its own value is ignored, so the count stays at 2.
  d->SetValueByName("C", d);  // itself: ignored
  EXPECT_EQ(d->Count(), 2);
  EXPECT_EQ(d->IndexOf("B"), 1);
  // Key lookup is case-sensitive.
  EXPECT_EQ(d->IndexOf("b"), -1);
}

TEST(Dictionary, LookupsFollowReferencesThroughTheResolver) {
  TPDFStructure pool;
  TPDFNumeric* target = pool.NewNumber(42);
  // The pool calls this resolver with an object number and a generation number whenever a lookup
  // asks for references to be followed. Returning nullptr means the reference cannot be resolved.
  pool.ResolveReference = [&](int32_t n, int32_t g) -> TPDFObject* {
    return n == 7 && g == 0 ? target : nullptr;
  };
  TPDFDictionary* d = pool.NewDictionary();
  d->SetValueByName("Length", pool.NewReference(7, 0));
  d->SetValueByName("Gone", pool.NewReference(8, 0));
  d->SetValueByName("Type", pool.SharedName("Font"));
  d->SetValueByName("S", pool.NewString("hello"));
  d->SetValueByName("Arr", pool.NewNumberArray(std::vector<double>{1.5, 2}, 1));
  // Without the resolve flag, GetValue returns the reference object itself.
  EXPECT_EQ(d->GetValue("Length")->Kind(), ObjKind::IndRef);
  EXPECT_EQ(d->GetValue("Length", true), target);
  EXPECT_EQ(d->GetValue("Gone", true), nullptr);
  // GetInteger follows the reference through the resolver and gets 42.
  EXPECT_EQ(d->GetInteger("Length", 0), 42);
  EXPECT_EQ(d->TypeName(), "Font");
  // GetText returns a name without its slash and a string without its delimiters. Other values,
  // such as the array, come back in their written form. "Length", which resolves to a number,
  // gives an empty string.
  EXPECT_EQ(d->GetText("Type"), "Font");
  EXPECT_EQ(d->GetText("S"), "hello");
  EXPECT_EQ(d->GetText("Arr"), "[ 1.5 2 ]");
  EXPECT_EQ(d->GetText("Length"), "");
}

TEST(Dictionary, LargeDictionariesStayConsistentThroughChanges) {
  TPDFStructure pool;
  TPDFDictionary* d = pool.NewDictionary();
  const int n = 500;
  // This fills 500 entries K0 to K499 with their own index as the value.
  for (int i = 0; i < n; ++i) d->SetValue(pool.NewName("K" + std::to_string(i)), pool.NewNumber(i));
  // Every seventh key gets a new value through a fresh key object, which replaces the entry.
  for (int i = 0; i < n; i += 7)
    d->SetValue(pool.NewName("K" + std::to_string(i)), pool.NewNumber(-i));
  // Every fifth key is removed. Keys that are multiples of both 5 and 7, such as K0, K35 and K70,
  // end up removed.
  for (int i = 0; i < n; i += 5) d->RemoveKey("K" + std::to_string(i));
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const std::string key = "K" + std::to_string(i);
    if (i % 5 == 0) {
      EXPECT_EQ(d->IndexOf(key), -1);
      continue;
    }
    ++count;
    EXPECT_EQ(d->GetInteger(key, 99999), i % 7 == 0 ? -i : i) << key;
  }
  // Of the 500 keys, 100 were removed, so 400 remain.
  EXPECT_EQ(d->Count(), count);
  // Replaced and removed keys and values went back to the pool.
  EXPECT_EQ(pool.ObjectCount(), 1 + 2 * count);
}

// Every way a container lets go of a value, each with a value that nothing
// else holds (released together with what it holds), one that another
// array still holds, and one that is indirect (kept for its table entry).
TEST(Ownership, LettingGoReleasesUnlessIndirectOrStillHeld) {
  using LetGo = std::function<void(TPDFStructure&, TPDFDictionary*)>;
  // These small helpers let each way of letting go create its container in the pool under test.
  auto dict = [](TPDFStructure& pool) { return pool.NewDictionary(); };
  auto array = [](TPDFStructure& pool) { return pool.NewEmptyArray(); };
  const std::pair<const char*, LetGo> ways[] = {
      {"SetValueByName over it",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFDictionary* d = dict(pool);
         d->SetValueByName("K", v);
         d->SetValueByName("K", pool.NewNull());
       }},
      {"SetValue with another key object",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFDictionary* d = dict(pool);
         d->SetValue(pool.NewName("K"), v);
         d->SetValue(pool.NewName("K"), pool.NewNull());
       }},
      {"RemoveKey",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFDictionary* d = dict(pool);
         d->SetValueByName("K", v);
         d->RemoveKey("K");
       }},
      {"dictionary Clear",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFDictionary* d = dict(pool);
         d->SetValueByName("K", v);
         d->Clear();
       }},
      {"CopyFrom",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFDictionary* d = dict(pool);
         d->SetValueByName("K", v);
         d->CopyFrom(dict(pool));
       }},
      {"dictionary released",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFDictionary* d = dict(pool);
         d->SetValueByName("K", v);
         pool.ReleaseObject(d);
       }},
      {"SetItem",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFArray* a = array(pool);
         a->Add(v);
         a->SetItem(0, pool.NewNull());
       }},
      {"Delete",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFArray* a = array(pool);
         a->Add(v);
         a->Delete(0);
       }},
      {"Remove",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFArray* a = array(pool);
         a->Add(v);
         a->Remove(v, false);
       }},
      {"Remove by text",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFArray* a = array(pool);
         a->Add(v);
         // The parsed dictionary matches the held value only by its text, so this removes the held
         // value through a different object.
         a->Remove(pool.Parse("<< /N 1 >>"), true);
       }},
      {"array Clear",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFArray* a = array(pool);
         a->Add(v);
         a->Clear();
       }},
      {"array released",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFArray* a = array(pool);
         a->Add(v);
         a->Release();
       }},
      {"SetDictionary",
       [&](TPDFStructure& pool, TPDFDictionary* v) {
         TPDFStream* s = pool.NewStream("");
         s->SetDictionary(v);
         // Replacing a stream's dictionary lets go of the previous one.
         s->SetDictionary(dict(pool));
       }},
  };
  // Loose means nothing else holds the value. HeldElsewhere means the array `other` also holds it.
  // Indirect means the value is flagged as an indirect object.
  enum Situation { Loose, HeldElsewhere, Indirect };
  for (const auto& [name, letGo] : ways) {
    for (Situation situation : {Loose, HeldElsewhere, Indirect}) {
      // Each case gets a fresh pool, so the records in freed never mix between cases.
      TPDFStructure pool;
      std::set<TPDFObject*> freed;
      // The hook records every object destroyed while its HasHandle flag is set. The test sets
      // that flag on both the value and its member.
      pool.OnFlaggedDestroy = [&](TPDFObject* obj) { freed.insert(obj); };
      // The value << /N 1 >>; both objects are watched.
      TPDFDictionary* value = pool.NewDictionary();
      TPDFNumeric* member = pool.NewNumber(1);
      value->SetValueByName("N", member);
      value->HasHandle = member->HasHandle = true;
      TPDFArray* other = pool.NewEmptyArray();
      if (situation == HeldElsewhere) other->Add(value);
      if (situation == Indirect) value->IsIndirect = true;

      letGo(pool, value);
      // Only a loose value goes, and its member number goes with it.
      const bool gone = situation == Loose;
      EXPECT_EQ(freed.count(value), gone ? 1u : 0u) << name << " " << situation;
      EXPECT_EQ(freed.count(member), gone ? 1u : 0u) << name << " " << situation;
      if (!gone) {
        // After letting go, a value held elsewhere is left with the other array as its one holder.
        // An indirect value survives with no holders at all.
        EXPECT_EQ(value->HolderCount(), situation == HeldElsewhere ? 1u : 0u) << name;
        EXPECT_EQ(value->Serialize(), "<<\n/N 1\n>>\n") << name;
      }
    }
  }
}

TEST(Ownership, DetachHandsTheValueOverWithoutReleasingIt) {
  TPDFStructure pool;
  TPDFDictionary* d = pool.NewDictionary();
  TPDFArray* kids = pool.NewNumberArray(std::vector<int32_t>{1, 2}, 1);
  d->SetValue(pool.NewName("Kids"), kids);
  d->SetValueByName("Count", pool.NewNumber(2));
  // before counts the key object made by NewName for "Kids", as well as everything else.
  const int before = pool.ObjectCount();
  // The value comes out whole; the key object of its own goes.
  EXPECT_EQ(d->DetachValue("Kids"), kids);
  EXPECT_EQ(d->DetachValue("Kids"), nullptr);
  // Detaching releases only that non-shared key object, not the value.
  EXPECT_EQ(pool.ObjectCount(), before - 1);
  EXPECT_EQ(kids->HolderCount(), 0u);
  EXPECT_EQ(kids->Serialize(), "[ 1 2 ]");
  TPDFObject* first = kids->DetachItem(0);
  // An index past the end gives nullptr and changes nothing.
  EXPECT_EQ(kids->DetachItem(5), nullptr);
  EXPECT_EQ(first->Serialize(), "1");
  kids->Add(first);  // the caller hands it on
  EXPECT_EQ(kids->Serialize(), "[ 2 1 ]");
  d->SetValueByName("Kids", kids);
  // SetValueByName makes the shared name "Kids" for the first time, which brings the count back to
  // before.
  EXPECT_EQ(pool.ObjectCount(), before);
  d->RemoveKey("Count");
  // Removing "Count" frees the number, while the shared key stays in the pool.
  EXPECT_EQ(pool.ObjectCount(), before - 1);  // the number; the shared key stays
}

// Setting the same entries over and over, a million replacements in all:
// every replaced value, key object of its own and nested graph is
// released, and shared keys are made once, so the pool holds the same
// number of objects after each round.
TEST(Ownership, AMillionReplacementsKeepThePoolBounded) {
  TPDFStructure pool;
  TPDFDictionary* d = pool.NewDictionary();
  TPDFArray* items = pool.NewEmptyArray();
  items->Add(pool.NewNull());
  d->SetValueByName("Items", items);
  TPDFStream* stream = pool.NewStream("q");
  d->SetValueByName("Stream", stream);
  // Each round replaces five values: OpenAction, Parsed, Nested, the array slot and the stream
  // dictionary.
  const int rounds = 200'000;  // five replacements each
  int afterFirst = 0;
  int highest = 0;
  for (int i = 0; i < rounds; ++i) {
    d->SetValueByName("OpenAction", pool.NewNumber(i));
    // A fresh key object each round, which is released along with the replaced entry.
    d->SetValue(pool.NewName("Parsed"), pool.NewString("value"));
    TPDFDictionary* nested = pool.NewDictionary();
    nested->SetValueByName("Kids", pool.NewNumberArray(std::vector<int32_t>{i, i}, 1));
    d->SetValueByName("Nested", nested);
    items->SetItem(0, pool.NewReference(i, 0));
    stream->SetDictionary(pool.NewDictionary());
    // Compression is requested only in every thousandth round. All other rounds store the data
    // plain.
    stream->SetData("q", i % 1000 == 0);
    // The first round has already replaced the values set before the loop, so every later round
    // must end with this same count.
    if (i == 0) afterFirst = pool.ObjectCount();
    highest = std::max(highest, pool.ObjectCount());
  }
  EXPECT_EQ(highest, afterFirst);
  EXPECT_EQ(d->Count(), 5);
  EXPECT_EQ(d->GetInteger("OpenAction", 0), rounds - 1);
  // Keys of their own from a parse go with their entries too.
  TPDFObject* parsed = pool.Parse("<< /A 1 /B [ 2 ] /A 3 >>");
  ASSERT_NE(parsed, nullptr);
  d->SetValueByName("Nested", parsed);
  d->SetValueByName("Nested", pool.NewNull());
  // The nested graph from the last round held four objects: the dictionary, its array and the
  // array's two numbers. Its /Kids key is shared. The parsed dictionary, with its own keys and the
  // duplicate /A, was freed whole. The null that replaces it is one object, so the count is
  // afterFirst - 3.
  EXPECT_EQ(pool.ObjectCount(), afterFirst - 3);  // the nested graph: one object, not four
}

TEST(Array, EditingOperations) {
  TPDFStructure pool;
  TPDFArray* a = pool.NewNumberArray(std::vector<int32_t>{1, 2, 3, 4}, 3);
  // Move takes the item out of its old place and puts it at the new index, so [1 2 3 4] becomes [2
  // 3 4 1].
  a->Move(0, 3);
  EXPECT_EQ(a->Serialize(), "[ 2 3 4 1 ]");
  a->Move(3, 1);
  EXPECT_EQ(a->Serialize(), "[ 2 1 3 4 ]");
  // Inserting at Count appends.
  a->Insert(4, pool.NewName("End"));
  a->Insert(0, pool.NewName("Start"));
  // An index past the end inserts nothing.
  a->Insert(9, pool.NewName("Nowhere"));
  EXPECT_EQ(a->Serialize(), "[ /Start 2 1 3 4 /End ]");
  TPDFNumeric* three = pool.NewNumber(3);
  // IndexOfText compares written forms, so a separate number 3 matches the item at index 3.
  EXPECT_EQ(a->IndexOfText(three), 3);
  EXPECT_TRUE(a->ContainsText("/End"));
  EXPECT_FALSE(a->ContainsText("/Middle"));
  // With true, Remove matches by text and takes out the item written "3".
  a->Remove(three, true);
  EXPECT_EQ(a->Serialize(), "[ /Start 2 1 4 /End ]");
  a->Remove(three, false);  // not an item itself: nothing happens
  EXPECT_EQ(a->Count(), 5);
  const int before = pool.ObjectCount();
  // The new boolean adds one object and the freed number takes one away, so the total stays the
  // same.
  a->SetItem(1, pool.NewBoolean(true));  // the old number is freed
  EXPECT_EQ(pool.ObjectCount(), before);
  a->Delete(0);
  EXPECT_EQ(a->Serialize(), "[ true 1 4 /End ]");
  EXPECT_EQ(a->Item(4), nullptr);
  EXPECT_EQ(a->Item(-1), nullptr);
  // Reserve grows spare capacity without changing Count.
  a->Reserve(100);
  EXPECT_GE(a->Spare(), 100);
  EXPECT_EQ(a->Count(), 4);
  a->Clear();
  EXPECT_EQ(a->Count(), 0);
}

TEST(Pool, ReleaseRules) {
  TPDFStructure pool;
  TPDFDictionary* holder = pool.NewDictionary();
  TPDFNumeric* held = pool.NewNumber(1);
  holder->SetValueByName("Held", held);
  const int count = pool.ObjectCount();

  // ReleaseObject does nothing to an object that a registered dictionary still holds.
  pool.ReleaseObject(held);  // a registered dictionary still holds it
  EXPECT_EQ(pool.ObjectCount(), count);
  EXPECT_EQ(holder->GetValue("Held"), held);

  // SharedName hands out one object per name text, marked Shared. NewName always makes a new
  // object that is not shared.
  TPDFName* shared = pool.SharedName("Type");
  EXPECT_EQ(pool.SharedName("Type"), shared);  // one object per name
  EXPECT_EQ(pool.SharedName("Odd"), pool.SharedName("Odd"));
  EXPECT_TRUE(pool.SharedName("Odd")->Shared());
  EXPECT_FALSE(pool.NewName("Odd")->Shared());
  const int withNames = pool.ObjectCount();
  pool.ReleaseObject(shared);  // shared names are never freed on their own
  EXPECT_EQ(pool.ObjectCount(), withNames);
  EXPECT_EQ(pool.SharedName("Type"), shared);

  TPDFStructure other;
  TPDFNumeric* foreign = other.NewNumber(5);
  // An object from another pool is left untouched, and so is nullptr.
  pool.ReleaseObject(foreign);  // not ours
  EXPECT_EQ(other.ObjectCount(), 1);
  pool.ReleaseObject(nullptr);

  // The number has no other holder left, so removing the key frees it.
  holder->RemoveKey("Held");  // nothing else holds the number: released
  EXPECT_EQ(pool.ObjectCount(), withNames - 1);
}

TEST(Pool, ObjectsHeldTwiceSurviveOneRelease) {
  TPDFStructure pool;
  TPDFDictionary* a = pool.NewDictionary();
  TPDFDictionary* b = pool.NewDictionary();
  TPDFDictionary* d = pool.NewDictionary();
  TPDFArray* arr = pool.NewEmptyArray();
  arr->Add(pool.NewNumber(1));
  a->SetValueByName("X", arr);
  // With both dictionaries in the same pool, CopyFrom makes b hold the very same array object.
  b->CopyFrom(a);  // same pool: both hold the same array now
  d->SetValueByName("Y", arr);
  d->SetValueByName("Z", arr);  // held twice by one dictionary
  // Each holding slot counts as a holder: one in a, one in b and two in d, for a total of 4.
  EXPECT_EQ(arr->HolderCount(), 4u);
  // The array loses one holder and survives, along with its item.
  a->Release();
  EXPECT_EQ(b->GetValue("X"), arr);
  EXPECT_EQ(arr->Count(), 1);
  d->Release();
  b->Release();
  // The array, its number and the dictionaries are gone; the keys are
  // shared names made by SetValueByName ("X", "Y", "Z") and stay until the
  // pool is reset.
  EXPECT_EQ(pool.ObjectCount(), 3);
  // Reset frees everything, shared names included, and returns the precision to 4 with the pattern
  // "0.0000".
  pool.Reset();
  EXPECT_EQ(pool.ObjectCount(), 0);
  EXPECT_EQ(pool.Precision(), 4);
  EXPECT_EQ(pool.PrecisionPattern(), "0.0000");
}

TEST(Dictionary, CopyFromAnotherPoolGoesThroughText) {
  TPDFStructure source, target;
  TPDFDictionary* from = source.NewDictionary();
  from->SetValueByName("Pi", source.NewNumber(3.14159265));
  from->SetValueByName("Ref", source.NewReference(5, 0));
  TPDFDictionary* to = target.NewDictionary();
  to->SetValueByName("Old", target.NewNumber(1));
  // Across pools the copy passes through text. The existing "Old" entry is gone, and Pi is cut to
  // the target's four decimals.
  to->CopyFrom(from);
  // Numbers pass through their written form (four decimals here).
  EXPECT_EQ(to->Serialize(), "<<\n/Pi 3.1415\n/Ref 5 0 R\n>>\n");
  // Every copied value belongs to the target pool.
  for (const auto& e : to->Entries()) EXPECT_EQ(e.Value->Owner, &target);
  const int count = target.ObjectCount();
  to->CopyFrom(to);  // itself: nothing changes
  EXPECT_EQ(target.ObjectCount(), count);
}

TEST(Pool, StreamKeepsItsDictionaryAlive) {
  TPDFStructure pool;
  TPDFStream* s = pool.NewStream("abc");
  TPDFDictionary* dict = s->Dictionary();
  // A stream counts as a holder of its dictionary, so the ReleaseObject call that follows leaves
  // the dictionary in place.
  EXPECT_TRUE(s->ReferencesObject(dict));
  pool.ReleaseObject(dict);
  EXPECT_EQ(s->Dictionary()->GetInteger("Length", 0), 3);
  TPDFDictionary* replacement = pool.NewDictionary();
  // The old dictionary goes together with its /Length number. The shared /Length name stays, so
  // three objects remain.
  s->SetDictionary(replacement);             // the old dictionary and its number go
  EXPECT_EQ(pool.ObjectCount(), 1 + 1 + 1);  // stream, new dictionary, shared /Length
  s->Release();
  // Only the shared /Length name is left once the stream is released.
  EXPECT_EQ(pool.ObjectCount(), 1);
}

TEST(Pool, FindNameAndPrecisionAndReferenceOffsets) {
  TPDFStructure pool;
  TPDFName* first = pool.NewName("Dup");
  pool.NewName("Dup");
  // FindName returns the first name object made with that text.
  EXPECT_EQ(pool.FindName("Dup"), first);
  EXPECT_EQ(pool.FindName("None"), nullptr);

  pool.SetPrecision(6);
  EXPECT_EQ(pool.PrecisionPattern(), "0.000000");
  pool.SetPrecision(20);
  // Precisions above 8 are clamped to 8.
  EXPECT_EQ(pool.Precision(), 8);

  TPDFArray* a = pool.NewEmptyArray();
  a->Add(pool.NewReference(3, 2));
  TPDFDictionary* d = pool.NewDictionary();
  d->SetValueByName("R", pool.NewReference(4, 1));
  a->Add(d);
  // This adds 10 to every object number in the array, including the one inside the nested
  // dictionary, and leaves generations alone: 3 becomes 13 and 4 becomes 14.
  a->OffsetReferences(10);
  EXPECT_EQ(a->Serialize(), "[ 13 2 R <<\n/R 14 1 R\n>>\n]");
  // This subtracts 10 from the object number of every reference in the pool. With the flag set it
  // also zeroes generations, so 13 2 R becomes 3 0 R.
  pool.OffsetAllReferences(-10, true);
  EXPECT_EQ(a->Serialize(), "[ 3 0 R <<\n/R 4 0 R\n>>\n]");
}

TEST(Rectangle, OrdersItsViewButNotTheArray) {
  TPDFStructure pool;
  TPDFArray* box = pool.NewNumberArray(std::vector<int32_t>{100, 50, 10, 5}, 3);
  // The rectangle orders its corners when read, so left and right are the smaller and larger of
  // 100 and 10.
  TPDFRectangle r(box);
  ASSERT_TRUE(r.IsValid());
  // Width is 100 - 10 = 90 and height is 50 - 5 = 45. The selector 6 gives 0.
  const std::pair<int, double> cases[] = {{TPDFRectangle::Left, 10},
                                          {TPDFRectangle::Bottom, 5},
                                          {TPDFRectangle::Right, 100},
                                          {TPDFRectangle::Top, 50},
                                          {TPDFRectangle::Width, 90},
                                          {TPDFRectangle::Height, 45},
                                          {0x80 | 2, 90},
                                          {6, 0}};
  for (auto [selector, value] : cases) EXPECT_EQ(r.Value(selector), value) << selector;
  // Reading through the rectangle leaves the array in its original order.
  EXPECT_EQ(box->Serialize(), "[ 100 50 10 5 ]");

  // A rectangle is valid only over four numeric items. Three items, a name among them, or a null
  // array all make it invalid.
  EXPECT_FALSE(TPDFRectangle(pool.NewNumberArray(std::vector<int32_t>{1, 2, 3}, 2)).IsValid());
  TPDFArray* mixed = pool.NewNumberArray(std::vector<int32_t>{1, 2, 3}, 2);
  mixed->Add(pool.NewName("x"));
  EXPECT_FALSE(TPDFRectangle(mixed).IsValid());
  EXPECT_FALSE(TPDFRectangle(nullptr).IsValid());
}

}  // namespace

namespace {

TEST(Stream, SetDataCompressesOrStoresPlainAndKeepsLengthTrue) {
  TPDFStructure pool;
  TPDFStream* s = pool.NewStream("");
  s->Dictionary()->SetValueByName("Filter", pool.NewName("LZWDecode"));
  const Bytes content(2000, 'q');
  // SetData with compression replaces any existing /Filter with FlateDecode. It stores fewer bytes
  // than the 2000 given and sets /Length to the stored size, and DecodedData gives the original
  // bytes back.
  s->SetData(content, true);
  EXPECT_EQ(s->Dictionary()->GetText("Filter"), "FlateDecode");
  EXPECT_LT(s->RawData().size(), content.size());
  EXPECT_EQ(s->Dictionary()->GetInteger("Length", -1), static_cast<int>(s->RawData().size()));
  EXPECT_EQ(s->DecodedData(), content);
  // Storing plain data removes /Filter.
  s->SetData("plain", false);
  EXPECT_EQ(s->Dictionary()->IndexOf("Filter"), -1);
  EXPECT_EQ(s->RawData(), "plain");
  EXPECT_EQ(s->Dictionary()->GetInteger("Length", -1), 5);
  // A failed load returns false and keeps the current data.
  EXPECT_FALSE(s->LoadFromFile("/no/such/file", true));
  EXPECT_EQ(s->RawData(), "plain");
  // Empty data is stored without a filter, even when compression is requested, and /Length becomes
  // 0.
  s->SetData("", true);
  EXPECT_EQ(s->Dictionary()->IndexOf("Filter"), -1);
  EXPECT_EQ(s->Dictionary()->GetInteger("Length", -1), 0);
}

}  // namespace

namespace {

TEST(NumberFormat, NumbersReadFromTextKeepTheirDigits) {
  TPDFStructure pool;
  // Numbers read from text keep the digits they were written with, even beyond the pool's four
  // decimals.
  TPDFObject* parsed = pool.Parse("[ 0.000123456 1.23456789 -612.5 7 ]");
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->Serialize(), "[ 0.000123456 1.23456789 -612.5 7 ]");
  // A value the library sets is written at the pool's precision again.
  parsed->AsArray()->Item(1)->AsNumeric()->SetValue(1.23456789);
  EXPECT_EQ(parsed->Serialize(), "[ 0.000123456 1.2345 -612.5 7 ]");
}

}  // namespace
