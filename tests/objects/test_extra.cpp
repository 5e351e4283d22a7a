/*
 * Checks the string list, its case-sensitive variant, and the integer and sorted number lists
 * through their public methods only. The string lists are tested for byte comparison with letter
 * folding, sorted and unsorted adding and lookup, name=value access, index bounds, capacity
 * growth, sorting and the CRLF text form. Sorted lists are filled in order, duplicates are handled
 * and objects travel with their strings. The number-list tests cover adding, lookup, sorting and
 * the nearest larger value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "objects/Extra.h"
#include "platform/Files.h"

namespace kestrel {
namespace {

using Items = std::vector<std::string>;

// Copies the list into a vector so that a whole list can be compared in one EXPECT_EQ and printed
// on failure.
Items ItemsOf(const TKestrelStringList& list) {
  Items out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

void Fill(TKestrelStringList& list, const Items& items) {
  for (const auto& s : items) list.Add(s);
}

// Reduces any Compare result to -1, 0 or 1, since only its sign is checked; for example -7 gives 0
// - 1 = -1.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

// ---------------------------------------------------------------- Compare

struct CompareCase {
  std::string a, b;
  int insensitive;  // expected sign, case-insensitive list
  int sensitive;    // expected sign, case-sensitive list
};

// Each case is checked in both argument orders, so the expected sign must flip: this catches
// comparisons that are not antisymmetric.
TEST(StringListCompare, FoldsWindows1252LettersAndComparesUnsignedBytes) {
  const std::vector<CompareCase> cases = {
      {"Font", "FONT", 0, 1},
      {"", "", 0, 0},
      {"a", "ab", -1, -1},
      {"ab", "a", 1, 1},
      // Folding goes to lower case: "[" (0x5B) sorts before "a" and "A" alike.
      {"[", "A", -1, 1},
      {"Z", "a", 1, -1},
      {"\xC0", "\xE0", 0, -1},   // A grave
      {"\xDE", "\xFE", 0, -1},   // thorn
      {"\xD7", "\xF7", -1, -1},  // multiplication and division signs are not letters
      {"\xDF", "\xFF", -1, -1},  // sharp s has no capital here
      {"\x8A", "\x9A", 0, -1},   // S caron
      {"\x8C", "\x9C", 0, -1},   // OE
      {"\x8E", "\x9E", 0, -1},   // Z caron
      {"\x9F", "\xFF", 0, -1},   // Y diaeresis
      {"\x80", "a", 1, 1},       // bytes compare unsigned
      {std::string("a\0b", 3), std::string("a\0c", 3), -1, -1},
  };
  TKestrelStringList ci;
  TKestrelCaseSensitiveStringList cs;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    // Folding goes to lower case: "Z" vs "a" compares "z" (0x7A) with 0x61 and gives 1, while the
    // case-sensitive list compares 0x5A with 0x61 and gives -1.
    EXPECT_EQ(c.insensitive, Sign(ci.Compare(c.a, c.b)));
    EXPECT_EQ(-c.insensitive, Sign(ci.Compare(c.b, c.a)));
    EXPECT_EQ(c.sensitive, Sign(cs.Compare(c.a, c.b)));
    EXPECT_EQ(-c.sensitive, Sign(cs.Compare(c.b, c.a)));
  }
}

// ------------------------------------------------------ Adding and lookup

TEST(StringList, SortedListIgnoresDuplicatesUnsortedKeepsThem) {
  TKestrelStringList sorted;
  sorted.SetSorted(true);
  Fill(sorted, {"c", "b"});
  // "a" sorts before "c" and "b", so it lands at 0 although it was added last.
  const int32_t first = sorted.Add("a");
  EXPECT_EQ(0, first);
  // With duplicates ignored, Add returns the index of the equal item already there instead of
  // inserting.
  EXPECT_EQ(first, sorted.Add("a"));
  EXPECT_EQ(first, sorted.Add("A"));  // equal when case is ignored
  EXPECT_EQ((Items{"a", "b", "c"}), ItemsOf(sorted));

  TKestrelStringList unsorted;
  EXPECT_EQ(0, unsorted.Add("a"));
  EXPECT_EQ(1, unsorted.Add("a"));
  EXPECT_EQ((Items{"a", "a"}), ItemsOf(unsorted));
}

TEST(StringList, SortedInsertionKeepsOrderAndObjects) {
  int x = 0, y = 0, z = 0;
  TKestrelStringList list;
  list.SetSorted(true);
  // "Apple" then goes before "mango" at 0 and "banana" between them at 1; the objects must follow
  // their strings as they shift.
  EXPECT_EQ(0, list.AddObject("mango", &x));
  EXPECT_EQ(0, list.AddObject("Apple", &y));
  EXPECT_EQ(1, list.AddObject("banana", &z));
  EXPECT_EQ((Items{"Apple", "banana", "mango"}), ItemsOf(list));
  EXPECT_EQ(&y, list.Objects(0));
  EXPECT_EQ(&z, list.Objects(1));
  EXPECT_EQ(&x, list.Objects(2));
  EXPECT_EQ(2, list.IndexOfObject(&x));
  // A pointer never stored reports -1.
  EXPECT_EQ(-1, list.IndexOfObject(&list));
}

TEST(StringList, AcceptedDuplicatesAndFindReturnsFirstEqualItem) {
  TKestrelStringList list;
  list.SetSorted(true);
  // With this setting all six additions stay, as Count shows. Sorted without case, the list is a,
  // four b's at 1 to 4, then c at 5.
  list.SetDuplicates(1);
  Fill(list, {"b", "a", "B", "b", "c", "b"});
  EXPECT_EQ(6, list.Count());
  int32_t index = -1;
  EXPECT_TRUE(list.Find("b", index));
  // Find returns the first of the equal items, not whichever one the binary search meets.
  EXPECT_EQ(1, index);
  EXPECT_EQ(1, list.IndexOf("B"));
  // Absent strings report where they would go.
  EXPECT_FALSE(list.Find("bb", index));
  // "bb" sorts after every "b" and before "c", so its place is 5; "" goes first and "z" at Count.
  EXPECT_EQ(5, index);
  EXPECT_FALSE(list.Find("", index));
  EXPECT_EQ(0, index);
  EXPECT_FALSE(list.Find("z", index));
  EXPECT_EQ(6, index);
}

TEST(StringList, IndexOfFollowsCaseSensitivity) {
  TKestrelStringList ci;
  TKestrelCaseSensitiveStringList cs;
  for (TKestrelStringList* list : {&ci, static_cast<TKestrelStringList*>(&cs)}) {
    Fill(*list, {"Size", "Font"});
  }
  // Unsorted, the items stay as added ("Size", "Font"); sorting swaps them, so the index moves
  // from 1 to 0.
  EXPECT_EQ(1, ci.IndexOf("FONT"));  // unsorted: linear search
  EXPECT_EQ(-1, cs.IndexOf("FONT"));
  EXPECT_EQ(1, cs.IndexOf("Font"));
  ci.SetSorted(true);
  cs.SetSorted(true);
  EXPECT_EQ(0, ci.IndexOf("FONT"));  // sorted: binary search
  EXPECT_EQ(-1, cs.IndexOf("FONT"));
  EXPECT_EQ(0, cs.IndexOf("Font"));
  EXPECT_EQ(-1, ci.IndexOf("Fon"));
}

TEST(StringList, IndexOfNameAndValues) {
  TKestrelStringList list;
  // Items without "=" are never names. The first "=" splits name from value, so a value may hold
  // further "=" and a name may be empty.
  Fill(list, {"Size", "Size=10", "Name=a=b", "=anonymous", "Empty="});
  struct Case {
    std::string name;
    int32_t index;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"Size", 1, "10"},     // the item without "=" is skipped
      {"SIZE", 1, "10"},     // names compare without case
      {"Name", 2, "a=b"},    // split at the first "="
      {"", 3, "anonymous"},  //
      {"Empty", 4, ""},      //
      {"Missing", -1, ""},   //
      {"Size=10", -1, ""},   // the name stops at "="
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.index, list.IndexOfName(c.name));
    EXPECT_EQ(c.value, list.Values(c.name));
  }
  TKestrelStringList bare;
  bare.Add("Size");
  // A bare item matches no name, and a missing name reads as an empty value.
  EXPECT_EQ(-1, bare.IndexOfName("Size"));
  EXPECT_EQ("", bare.Values("Size"));

  TKestrelCaseSensitiveStringList cs;
  cs.Add("Size=10");
  EXPECT_EQ(-1, cs.IndexOfName("SIZE"));
}

TEST(StringList, AddStringsCopiesItemsAndObjectsEvenFromItself) {
  int x = 0;
  TKestrelStringList source;
  source.AddObject("one", &x);
  source.Add("two");
  TKestrelStringList target;
  target.Add("zero");
  target.AddStrings(source);
  EXPECT_EQ((Items{"zero", "one", "two"}), ItemsOf(target));
  EXPECT_EQ(&x, target.Objects(1));

  // Appending a list to itself copies only the items present at the start, so the list doubles
  // once and objects come along.
  target.AddStrings(target);
  EXPECT_EQ((Items{"zero", "one", "two", "zero", "one", "two"}), ItemsOf(target));
  EXPECT_EQ(&x, target.Objects(4));

  TKestrelStringList sorted;
  sorted.SetSorted(true);
  // Adding to a sorted list ignores the repeated items, leaving three.
  sorted.AddStrings(target);
  EXPECT_EQ((Items{"one", "two", "zero"}), ItemsOf(sorted));
}

// ------------------------------------------------ Index bounds and editing

TEST(StringList, OutOfRangeIndicesChangeNothing) {
  int x = 0;
  TKestrelStringList list;
  list.AddObject("a", &x);
  list.Add("b");
  // INT32_MIN and INT32_MAX check that bounds tests do not overflow; each call must leave the list
  // unchanged.
  for (int32_t i : {-1, 2, 3, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(i);
    EXPECT_EQ("", list.Strings(i));
    EXPECT_EQ(nullptr, list.Objects(i));
    list.Delete(i);
    list.PutString(i, "z");
    list.PutObject(i, &x);
    list.Exchange(i, 0);
    list.Exchange(0, i);
  }
  // Count is excluded because inserting there appends.
  for (int32_t i : {-1, 3, INT32_MIN, INT32_MAX}) {  // Count (2) is a valid place
    SCOPED_TRACE(i);
    list.Insert(i, "z");
    list.InsertObject(i, "z", &x);
  }
  EXPECT_EQ((Items{"a", "b"}), ItemsOf(list));
  EXPECT_EQ(&x, list.Objects(0));
  EXPECT_EQ(nullptr, list.Objects(1));

  TKestrelStringList empty;
  EXPECT_EQ("", empty.Strings(0));
  empty.Delete(0);
  empty.Exchange(0, 0);
  EXPECT_EQ(0, empty.Count());
}

TEST(StringList, InPlaceEditing) {
  int x = 0, y = 0;
  TKestrelStringList list;
  Fill(list, {"a", "b", "c"});
  list.Insert(0, "first");
  // Index 4 equals Count after the first insert, so this appends.
  list.InsertObject(4, "last", &x);
  list.Insert(2, "mid");
  EXPECT_EQ((Items{"first", "a", "mid", "b", "c", "last"}), ItemsOf(list));
  EXPECT_EQ(&x, list.Objects(5));

  // Exchange swaps objects together with strings; slot 0 now holds the pointer and slot 5 holds
  // none.
  list.Exchange(0, 5);
  EXPECT_EQ((Items{"last", "a", "mid", "b", "c", "first"}), ItemsOf(list));
  EXPECT_EQ(&x, list.Objects(0));
  EXPECT_EQ(nullptr, list.Objects(5));

  list.PutString(0, "renamed");
  list.PutObject(1, &y);
  list.Delete(2);
  EXPECT_EQ((Items{"renamed", "a", "b", "c", "first"}), ItemsOf(list));
  EXPECT_EQ(&x, list.Objects(0));
  EXPECT_EQ(&y, list.Objects(1));
}

TEST(StringList, CapacityGrowsByFourThenSixteenThenAQuarter) {
  TKestrelStringList list;
  EXPECT_EQ(0, list.Capacity());
  std::vector<int32_t> seen;
  for (int i = 0; i < 100; ++i) {
    list.Add(std::to_string(i));
    if (seen.empty() || seen.back() != list.Capacity()) seen.push_back(list.Capacity());
  }
  // Growth is 4 while the capacity is at most 8, then 16 up to 64, then a quarter: 60 + 16 = 76,
  // 76 + 19 = 95, 95 + 23 = 118.
  EXPECT_EQ((std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}), seen);
  list.Delete(0);
  // Deleting keeps the capacity; only Clear releases it.
  EXPECT_EQ(118, list.Capacity());
  list.Clear();
  EXPECT_EQ(0, list.Count());
  EXPECT_EQ(0, list.Capacity());
}

// ----------------------------------------------------------------- Sorting

TEST(StringList, SortOrdersArbitraryBytesAndKeepsObjectsWithTheirStrings) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> len(0, 6);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::string> originals;
  for (int i = 0; i < 3000; ++i) {
    std::string s;  // random bytes, many "a"s so that equal and prefix strings occur
    // A quarter of draws become 'a', so short strings often coincide or prefix one another. A
    // second draw supplies the other bytes.
    for (int n = len(rng); n > 0; --n) s += static_cast<char>(byte(rng) % 4 == 0 ? 'a' : byte(rng));
    originals.push_back(s);
  }
  TKestrelStringList list;
  // The objects point into originals, which no longer grows, so the pointers stay valid. After
  // sorting, each object still names its string.
  for (auto& s : originals) list.AddObject(s, &s);

  list.Sort();
  ASSERT_EQ(3000, list.Count());
  for (int32_t i = 0; i < list.Count(); ++i) {
    const auto* original = static_cast<const std::string*>(list.Objects(i));
    ASSERT_EQ(*original, list.Strings(i));
    if (i > 0) {
      // Sort uses the list's own Compare, so the order is checked with that same method.
      ASSERT_LE(list.Compare(list.Strings(i - 1), list.Strings(i)), 0) << i;
    }
  }
}

TEST(StringList, SetSortedSortsFirstAndThenKeepsOrder) {
  TKestrelCaseSensitiveStringList list;
  Fill(list, {"b", "B", "a", "A", "b"});
  list.SetSorted(true);
  EXPECT_TRUE(list.Sorted());
  // The case-sensitive order puts capitals first. Duplicates present before sorting are kept,
  // although new ones are not.
  EXPECT_EQ((Items{"A", "B", "a", "b", "b"}), ItemsOf(list));  // existing duplicates stay
  // "a" already sits at 2, so that index comes back and nothing is inserted.
  EXPECT_EQ(2, list.Add("a"));
  EXPECT_EQ(3, list.Add("ab"));
  EXPECT_EQ((Items{"A", "B", "a", "ab", "b", "b"}), ItemsOf(list));
  list.SetSorted(false);
  // Once unsorted, Add appends at the end again, even though "0" would sort first.
  EXPECT_EQ(6, list.Add("0"));
}

// ------------------------------------------------------------- Text form

TEST(StringList, SetTextSplitsLines) {
  struct Case {
    std::string text;
    Items items;
  };
  // CR, LF and CRLF each end a line, and so does a NUL byte. A final line end adds no empty item,
  // yet empty text still gives one empty item.
  const std::vector<Case> cases = {
      {"ab\r\ncd", {"ab", "cd"}},
      {"x", {"x"}},
      {"", {""}},
      {"ab\r\n", {"ab"}},
      {"\r\n", {""}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
      {std::string("a\0b\0", 4), {"a", "b"}},
      {std::string("\0", 1), {""}},
      {"\xFF\r\n\x80", {"\xFF", "\x80"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    TKestrelStringList list;
    list.Add("old");
    // SetText replaces what was there: "old" must be gone.
    list.SetText(c.text);
    EXPECT_EQ(c.items, ItemsOf(list));
  }
}

TEST(StringList, TextEndsEveryItemWithCrLfAndRoundTrips) {
  TKestrelStringList list;
  EXPECT_EQ("", list.Text());
  Fill(list, {"a", "b"});
  // Every item, the last one too, ends with CRLF; an empty list gives empty text.
  EXPECT_EQ("a\r\nb\r\n", list.Text());

  // The trailing empty item survives the round trip because Text ends it with its own CRLF, which
  // SetText does not count as an extra line.
  const Items items = {"first", "", "Size=10", " spaced ", "\xE9t\xE9", ""};
  TKestrelStringList source;
  Fill(source, items);
  TKestrelStringList copy;
  copy.SetText(source.Text());
  EXPECT_EQ(items, ItemsOf(copy));
  EXPECT_EQ(source.Text(), copy.Text());
}

TEST(StringList, SaveWritesText) {
  TKestrelStringList list;
  Fill(list, {"one", "two"});
  std::string stream = "head:";
  list.SaveToStream(stream);
  // SaveToStream appends to the string rather than replacing it.
  EXPECT_EQ("head:one\r\ntwo\r\n", stream);

  const std::string path =
      (std::filesystem::temp_directory_path() / ("kestrel_lists_" + std::to_string(::getpid())))
          .string();
  // Longer earlier content checks that saving truncates the file instead of overwriting only its
  // start.
  ASSERT_TRUE(platform::WriteWholeFile(path, "a much longer previous content"));
  ASSERT_TRUE(list.SaveToFile(path));
  std::string back;
  ASSERT_TRUE(platform::ReadWholeFile(path, back));
  EXPECT_EQ("one\r\ntwo\r\n", back);
  platform::RemoveFile(path);
  EXPECT_FALSE(list.SaveToFile(path + "/no/such/folder/file.txt"));
}

// ----------------------------------------------------------- Number lists

TEST(IntegerList, AddGetIndexOfSort) {
  TKestrelIntegerList list;
  EXPECT_EQ(0, list.Add(5));
  EXPECT_EQ(1, list.Add(INT32_MIN));
  EXPECT_EQ(2, list.Add(5));
  EXPECT_EQ(3, list.Add(INT32_MAX));
  EXPECT_EQ(0, list.IndexOf(5));
  EXPECT_EQ(3, list.IndexOf(INT32_MAX));
  EXPECT_EQ(-1, list.IndexOf(4));
  // Indices outside the list read as 0.
  EXPECT_EQ(0, list.Get(-1));
  EXPECT_EQ(0, list.Get(4));
  list.Sort();
  EXPECT_EQ(INT32_MIN, list.Get(0));
  EXPECT_EQ(5, list.Get(1));
  EXPECT_EQ(5, list.Get(2));
  EXPECT_EQ(INT32_MAX, list.Get(3));
}

TEST(SortedNumberList, NextAbove) {
  struct Case {
    std::vector<int32_t> numbers;  // added in this order, then sorted
    int32_t value;
    int32_t expected;
  };
  // NextAbove gives the smallest number strictly above the value, the largest when none is above,
  // and 0 for an empty list.
  const std::vector<Case> cases = {
      {{9, 3, 7, 1}, 5, 7},
      {{9, 3, 7, 1}, 9, 9},  // none greater: the largest
      {{9, 3, 7, 1}, 100, 9},
      {{9, 3, 7, 1}, 7, 9},  // strictly greater
      {{9, 3, 7, 1}, 8, 9},
      {{9, 3, 7, 1}, 1, 3},
      {{9, 3, 7, 1}, 0, 1},
      {{9, 3, 7, 1}, -50, 1},
      {{}, 5, 0},
      {{4}, 3, 4},
      {{4}, 4, 4},
      {{2, 5, 2, 5}, 2, 5},
      {{2, 5, 2, 5}, 1, 2},
      {{2, 5, 2, 5}, 5, 5},
      {{INT32_MIN, INT32_MAX}, INT32_MIN, INT32_MAX},
      {{INT32_MIN, 0}, INT32_MAX, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.numbers) + " above " + std::to_string(c.value));
    TSortedNumberList list;
    for (int32_t n : c.numbers) list.Add(n);
    list.Sort();
    EXPECT_EQ(c.expected, list.NextAbove(c.value));
  }
}

TEST(SortedNumberList, AddAppendsUntilSorted) {
  TSortedNumberList list;
  // Until Sort is called, Add keeps the order of adding, so 30 stays first.
  for (int32_t n : {30, 10, 20}) list.Add(n);
  EXPECT_EQ(3, list.Count());
  EXPECT_EQ(30, list.Get(0));
  list.Sort();
  EXPECT_EQ(10, list.Get(0));
  EXPECT_EQ(30, list.Get(2));
  EXPECT_EQ(0, list.Get(3));
  EXPECT_EQ(1, list.Numbers().IndexOf(20));
}

}  // namespace
}  // namespace kestrel
