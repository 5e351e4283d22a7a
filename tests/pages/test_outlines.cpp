// Outlines (bookmarks): making, moving, removing and walking items, their
// counts, titles, looks and targets, destinations read back, and outline
// trees of files that lie.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Limits.h"
#include "document/Document.h"
#include "frame/API.h"
#include "pages/Destinations.h"
#include "pages/Outlines.h"
#include "pages/PageTree.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

// ---------------------------------------------------------------- helpers

TPDFDictionary* Item(TKestrel0712& api, int32_t id) {
  // Looks the identifier up in the current document's outline table. The helpers below turn a null
  // result into "" or "none".
  return TPDFOutlines::Of(*api.CurrentDocument).Find(id);
}

// The entry's value as written, without the line feed a dictionary value
// ends with; empty when absent.
std::string Text(const TPDFObject* value) {
  if (!value) return "";
  // Serialize writes dictionaries over several lines, such as "<<\n/Type /Action\n...\n>>", so
  // only the trailing line feeds are cut and the inner ones stay.
  std::string text = value->Serialize();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}
std::string Entry(TPDFDictionary* dict, std::string_view key) {
  // A null dictionary gives "", the same as a missing key, so an unknown item compares as having
  // no entries.
  return Text(dict ? dict->GetValue(key) : nullptr);
}
std::string Entry(TKestrel0712& api, int32_t id, std::string_view key) {
  return Entry(Item(api, id), key);
}

TPDFDictionary* Root(TKestrel0712& api) {
  // The catalog holds the root by reference. With true, GetValue gives the object referred to, so
  // this returns the dictionary or null.
  TPDFObject* root = api.CurrentDocument->Catalog()->GetValue("Outlines", true);
  return root ? root->AsDictionary() : nullptr;
}

std::string RefTo(TKestrel0712& api, int32_t id) {
  TPDFDictionary* item = Item(api, id);
  // The text matches the form Entry gives a reference, with generation 0. An unknown id gives
  // "none", which no entry can equal.
  return item ? std::to_string(item->IndirectNumber) + " 0 R" : "none";
}

// The outline as the walking functions give it: "A(B C(D)) E", titles as
// host text.
std::string Shape(TKestrel0712& api) {
  // The recursion follows GetFirstChildOutline, so the text only ends if the library's walk ends.
  // The broken-file tests rely on this.
  std::function<std::string(int32_t)> list = [&](int32_t first) {
    std::string out;
    for (int32_t id = first; id; id = api.GetNextOutline(id)) {
      if (!out.empty()) out += ' ';
      out += api.OutlineTitle(id);
      if (int32_t child = api.GetFirstChildOutline(id)) out += "(" + list(child) + ")";
    }
    return out;
  };
  return list(api.GetFirstOutline());
}

int32_t Find(TKestrel0712& api, std::string_view title) {
  // The search goes by numbering, so a title is found even inside a closed item. The first match
  // wins, and the titles in Sample are all different.
  for (int32_t i = 1; i <= api.OutlineCount(); ++i)
    if (api.OutlineTitle(api.GetOutlineID(i)) == title) return api.GetOutlineID(i);
  return 0;
}

// Checks every item of the walked outline against its dictionary: "Parent",
// "Prev", "Next", "First" and "Last" name the walked neighbours, "Count"
// counts every descendant (its sign aside), the numbering of GetOutlineID
// follows the walk, and the walking functions agree with each other.
void ExpectSound(TKestrel0712& api) {
  std::vector<int32_t> order;
  // Returns how many items lie below parent in the walked tree, so each item's "Count" can be
  // checked against the total of its children's subtrees.
  std::function<int(int32_t, int32_t)> walk = [&](int32_t parent, int32_t first) {
    int descendants = 0;
    int32_t prev = 0;
    // prev trails id by one step. That gives the expected "Prev" here and, after the loop, the
    // last sibling for the parent's "Last".
    for (int32_t id = first; id; prev = id, id = api.GetNextOutline(id)) {
      order.push_back(id);
      SCOPED_TRACE(api.OutlineTitle(id));
      EXPECT_EQ(parent, api.GetParentOutline(id));
      EXPECT_EQ(prev, api.GetPrevOutline(id));
      // For top-level items, parent is the root's identifier, so their "Parent" must name the root
      // object.
      EXPECT_EQ(RefTo(api, parent), Entry(api, id, "Parent"));
      EXPECT_EQ(prev ? RefTo(api, prev) : "", Entry(api, id, "Prev"));
      const int32_t next = api.GetNextOutline(id);
      EXPECT_EQ(next ? RefTo(api, next) : "", Entry(api, id, "Next"));
      const int32_t child = api.GetFirstChildOutline(id);
      EXPECT_EQ(child ? RefTo(api, child) : "", Entry(api, id, "First"));
      // The children are walked before this item's Count is read, because the expected value is
      // their total.
      const int below = child ? walk(id, child) : 0;
      const std::string count = Entry(api, id, "Count");
      // The sign only says open or closed. In Sample, closed A1 has "-2", and A counts A1, A11,
      // A12 and A2 as 4.
      EXPECT_EQ(below, count.empty() ? 0 : std::abs(std::stoi(count)));
      descendants += 1 + below;
    }
    if (parent) {
      // After the loop, prev is the last sibling walked, or 0 when the parent has no children.
      EXPECT_EQ(prev ? RefTo(api, prev) : "", Entry(api, parent, "Last"));
    }
    return descendants;
  };
  const int32_t first = api.GetFirstOutline();
  // The root's own identifier is found as the parent of the first item. An empty outline leaves it
  // 0, which skips the root's checks.
  const int32_t root = first ? api.GetParentOutline(first) : 0;
  const int total = walk(root, first);
  if (root) {
    // The root is never closed, so its Count is read without taking the absolute value.
    EXPECT_EQ(total, std::stoi(Entry(api, root, "Count")));
    EXPECT_EQ(RefTo(api, first), Entry(api, root, "First"));
  }
  // Numbering is depth first: GetOutlineID(i) must be the i-th item walked, with hidden children
  // included.
  ASSERT_EQ(static_cast<int32_t>(order.size()), api.OutlineCount());
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(order[i], api.GetOutlineID(static_cast<int32_t>(i) + 1));
  // One past the last position names nothing.
  EXPECT_EQ(0, api.GetOutlineID(static_cast<int32_t>(order.size()) + 1));
}

// The walking functions agree with each other and with the numbering,
// whatever the dictionaries of a broken file still say.
void ExpectWalk(TKestrel0712& api) {
  std::vector<int32_t> order;
  std::function<void(int32_t, int32_t)> walk = [&](int32_t parent, int32_t first) {
    int32_t prev = 0;
    for (int32_t id = first; id; prev = id, id = api.GetNextOutline(id)) {
      // A loop that the library fails to break shows up as this failure instead of a hang.
      ASSERT_LE(order.size(), 100000u);
      order.push_back(id);
      EXPECT_EQ(parent, api.GetParentOutline(id));
      EXPECT_EQ(prev, api.GetPrevOutline(id));
      if (int32_t child = api.GetFirstChildOutline(id)) walk(id, child);
    }
  };
  const int32_t first = api.GetFirstOutline();
  walk(first ? api.GetParentOutline(first) : 0, first);
  ASSERT_EQ(static_cast<int32_t>(order.size()), api.OutlineCount());
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(order[i], api.GetOutlineID(static_cast<int32_t>(i) + 1));
}

// A file with three pages: page 1 (object 3) 600 x 800, page 2 (object 4)
// 400 x 300 and page 3 (object 5) 500 x 500 inherited from its node 6. The
// catalog gets `catalog` added, and `objects` are written as they are.
std::string ThreePageFile(std::string_view catalog,
                          const std::vector<std::pair<int, std::string>>& objects) {
  // Page 3 has no MediaBox of its own and takes node 6's, 500 x 500. The selected-page fallbacks
  // measure against that size.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R " + std::string(catalog) + " >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 6 0 R ] /Count 3 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 600 800 ] >>")
      .Object(4, "<< /Type /Page /Parent 6 0 R /MediaBox [ 0 0 400 300 ] >>")
      .Object(5, "<< /Type /Page /Parent 6 0 R >>")
      .Object(6, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 5 0 R ] /Count 2 "
                 "/MediaBox [ 0 0 500 500 ] >>");
  // The extra objects are written after the page tree in the order given, and OutlineFile passes
  // them in rising number order.
  for (const auto& [number, body] : objects) pdf.Object(number, body);
  // Size is one more than the larger of the last object's number and 99, so objects ending at 21
  // give 100. Only the last pair is looked at, so objects must come in rising order.
  const int size = std::max(objects.empty() ? 0 : objects.back().first, 99) + 1;
  pdf.XRefTable().Trailer("/Size " + std::to_string(size) + " /Root 1 0 R").StartXRef();
  return pdf.Text();
}

// An outline file: items 10, 11, ... with the given bodies under root 9,
// whose body is `root`.
std::string OutlineFile(std::string_view root, const std::vector<std::string>& items,
                        std::string_view catalog = "",
                        std::vector<std::pair<int, std::string>> more = {}) {
  // Object 9 is the root and the items become objects 10, 11 and so on in order. A body need not
  // be an item; a title string can be one of them.
  std::vector<std::pair<int, std::string>> objects{{9, std::string(root)}};
  for (std::size_t i = 0; i < items.size(); ++i)
    objects.emplace_back(10 + static_cast<int>(i), items[i]);
  objects.insert(objects.end(), more.begin(), more.end());
  return ThreePageFile("/Outlines 9 0 R " + std::string(catalog), objects);
}

struct Loaded {
  // The api member is built before this body runs, so it can load here. A failed load is reported,
  // but the test goes on.
  explicit Loaded(const std::string& text) { EXPECT_EQ(1, api.LoadFromString(text)); }
  TKestrel0712 api;
};

// ---------------------------------------------------------------- making

TEST(Outlines, ADocumentWithoutOutlinesGetsAnEmptyRootOnFirstUse) {
  TKestrel0712 api;
  // This read creates nothing, and a new document has no "Outlines" entry.
  EXPECT_EQ(nullptr, api.CurrentDocument->Catalog()->GetValue("Outlines"));
  // Asking for the count is enough to create the root, as the checks that follow show.
  EXPECT_EQ(0, api.OutlineCount());
  TPDFObject* value = api.CurrentDocument->Catalog()->GetValue("Outlines");
  ASSERT_NE(nullptr, value);
  ASSERT_NE(nullptr, value->AsIndRef());
  ASSERT_NE(nullptr, Root(api));
  EXPECT_EQ(0, Root(api)->Count());
  EXPECT_EQ(0, api.GetFirstOutline());
  EXPECT_EQ(0, api.GetOutlineID(1));
}

TEST(Outlines, TopLevelItemsAreLinkedAndCounted) {
  TKestrel0712 api;
  const int32_t a = api.NewOutline(0, "A", 1, 0);
  const int32_t b = api.NewOutline(0, "B", 1, 0);
  const int32_t c = api.NewStaticOutline(0, "C");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ("3", Entry(Root(api), "Count"));
  EXPECT_EQ(RefTo(api, a), Entry(Root(api), "First"));
  EXPECT_EQ(RefTo(api, c), Entry(Root(api), "Last"));
  EXPECT_EQ(RefTo(api, b), Entry(api, a, "Next"));
  EXPECT_EQ("", Entry(api, a, "Prev"));
  EXPECT_EQ("", Entry(api, c, "Next"));
  EXPECT_EQ(RefTo(api, b), Entry(api, c, "Prev"));
  // Title, parent and destination, in that order; a static item has none.
  TPDFDictionary* first = Item(api, a);
  ASSERT_GE(first->Count(), 3);
  EXPECT_EQ("Title", first->Entries()[0].Key->Value());
  EXPECT_EQ("Parent", first->Entries()[1].Key->Value());
  EXPECT_EQ("Dest", first->Entries()[2].Key->Value());
  // Page 1 of a new document is object 2 here. Position 0 with the default bottom-left origin
  // gives a top of 0, and zoom 0 is written as 0.
  EXPECT_EQ("[ 2 0 R /XYZ 0 0 0 ]", Entry(api, a, "Dest"));
  EXPECT_EQ("", Entry(api, c, "Dest"));
  EXPECT_EQ("A B C", Shape(api));
  ExpectSound(api);
}

TEST(Outlines, ParentsAreCheckedAndChildrenCountedUpToTheRoot) {
  TKestrel0712 api;
  const int32_t a = api.NewStaticOutline(0, "A");
  const int32_t a1 = api.NewStaticOutline(a, "A1");
  const int32_t a11 = api.NewStaticOutline(a1, "A11");
  api.NewStaticOutline(a1, "A12");
  api.NewStaticOutline(0, "B");
  // A parent identifier that names no item, or a negative one, makes nothing.
  EXPECT_EQ(0, api.NewStaticOutline(a11 + 1000, "nobody's child"));
  EXPECT_EQ(0, api.NewOutline(-5, "nobody's child", 1, 0));
  EXPECT_EQ("A(A1(A11 A12)) B", Shape(api));
  // A counts A1, A11 and A12, A1 counts its two children, and the root counts all five items.
  EXPECT_EQ("3", Entry(api, a, "Count"));
  EXPECT_EQ("2", Entry(api, a1, "Count"));
  EXPECT_EQ("5", Entry(Root(api), "Count"));
  // The root is the parent of top-level items and may be named as a parent.
  const int32_t root = api.GetParentOutline(a);
  ASSERT_NE(0, root);
  EXPECT_EQ(0, api.GetParentOutline(root));
  // Naming the root as parent appends at the top level, just as parent 0 does.
  api.NewStaticOutline(root, "C");
  EXPECT_EQ("A(A1(A11 A12)) B C", Shape(api));
  ExpectSound(api);
}

TEST(Outlines, AChildUnderAClosedItemKeepsItClosed) {
  TKestrel0712 api;
  const int32_t a = api.NewStaticOutline(0, "A");
  api.NewStaticOutline(a, "A1");
  api.NewStaticOutline(a, "A2");
  EXPECT_EQ(1, api.CloseOutline(a));
  // Closing negates the count, so two children give "-2".
  EXPECT_EQ("-2", Entry(api, a, "Count"));
  EXPECT_EQ("3", Entry(Root(api), "Count"));  // closing changes no ancestor
  // The new child is counted into the closed item, which stays negative, and into the root, which
  // counts every descendant whether open or not, so 3 becomes 4.
  api.NewStaticOutline(a, "A3");
  EXPECT_EQ("-3", Entry(api, a, "Count"));
  EXPECT_EQ("4", Entry(Root(api), "Count"));
  EXPECT_EQ(1, api.OpenOutline(a));
  EXPECT_EQ("3", Entry(api, a, "Count"));
  EXPECT_EQ(1, api.OpenOutline(a));  // already open: stays
  EXPECT_EQ("3", Entry(api, a, "Count"));
  // An item without children has nothing to open or close.
  const int32_t leaf = api.NewStaticOutline(0, "leaf");
  // A leaf reports success but gets no "Count" entry.
  EXPECT_EQ(1, api.CloseOutline(leaf));
  EXPECT_EQ("", Entry(api, leaf, "Count"));
  EXPECT_EQ(0, api.CloseOutline(leaf + 1000));
}

TEST(Outlines, DestinationsOfNewItems) {
  TKestrel0712 api;
  // NewPage returns the new page count, which is two.
  ASSERT_EQ(2, api.NewPage());
  // A page that does not exist is written as its number less one.
  const int32_t missing = api.NewOutline(0, "x", 99, 0);
  EXPECT_EQ("[ 98 /XYZ 0 0 0 ]", Entry(api, missing, "Dest"));
  EXPECT_EQ(99, api.GetOutlinePage(missing));
  // Positions are converted: top-left origin, millimetres.
  api.SetOrigin(1);
  api.SetMeasurementUnits(1);
  // 25.4 millimetres is 72 points. Measured down from the top of a 792-point page, that is 720,
  // the "/XYZ" top below.
  const int32_t item = api.NewOutline(0, "y", 2, 25.4);
  const TPDFDictionary* page2 = TPDFPageTree::Of(*api.CurrentDocument).FindPage(2);
  EXPECT_EQ("[ " + std::to_string(page2->IndirectNumber) + " 0 R /XYZ 0 720 0 ]",
            Entry(api, item, "Dest"));
  EXPECT_EQ(2, api.GetOutlinePage(item));
}

TEST(Outlines, PositionsAreMeasuredOnTheDestinationPage) {
  // Pages of 800 and 300 points; with the top-left origin a position on
  // page 2 is measured from page 2's top, whichever page is selected.
  Loaded file(ThreePageFile("", {}));
  TKestrel0712& api = file.api;
  api.SetOrigin(1);
  ASSERT_EQ(1, api.SelectPage(1));
  // Page 2 is 300 points high, so 100 from its top is 200 from its bottom, whichever page is
  // selected.
  const int32_t made = api.NewOutline(0, "made", 2, 100);
  EXPECT_EQ("[ 4 0 R /XYZ 0 200 0 ]", Entry(api, made, "Dest"));
  const int32_t set = api.NewStaticOutline(0, "set");
  // Zoom -2 makes a "/FitH" destination, and 50 from the top of page 2 is 250.
  ASSERT_EQ(1, api.SetOutlineDestinationZoom(set, 2, 50, -2));
  EXPECT_EQ("[ 4 0 R /FitH 250 ]", Entry(api, set, "Dest"));
  // Read back with page 1 still selected, and with page 3 selected.
  for (int32_t selected : {1, 3}) {
    ASSERT_EQ(1, api.SelectPage(selected));
    // Key 2 reads the top back in the top-left origin: 300 - 200 = 100.
    EXPECT_DOUBLE_EQ(100, api.GetDestValue(api.GetOutlineDest(made), 2));
    EXPECT_DOUBLE_EQ(50, api.GetDestValue(api.GetOutlineDest(set), 2));
  }
  // A page that does not exist is measured on the selected page (3: 500).
  const int32_t missing = api.NewOutline(0, "missing", 9, 100);
  EXPECT_EQ("[ 8 /XYZ 0 400 0 ]", Entry(api, missing, "Dest"));
}

TEST(Outlines, TitlesAreStoredAsPdfTextAndReadAsHostText) {
  TKestrel0712 api;
  // Windows-1252: 0x80 euro sign, 0xE9 e acute; PDFDocEncoding has the euro
  // sign at 0xA0.
  const int32_t id = api.NewStaticOutline(0, "Caf\xE9 \x80");
  // Only the euro sign changes byte on the way in; e acute is 0xE9 in both encodings. Reading the
  // title converts it back.
  EXPECT_EQ("(Caf\xE9 \xA0)", Entry(api, id, "Title"));
  EXPECT_EQ("Caf\xE9 \x80", api.OutlineTitle(id));
  // A UTF-16 title with its byte-order mark is stored unchanged. The second character has no byte
  // in the host encoding, so it reads as "?".
  EXPECT_EQ(1, api.SetOutlineTitle(id, std::string("\xFE\xFF\x00G\x03\xA3", 6)));  // UTF-16 kept
  EXPECT_EQ("G?", api.OutlineTitle(id));
  EXPECT_EQ(0, api.SetOutlineTitle(id + 1000, "x"));
  EXPECT_EQ("", api.OutlineTitle(id + 1000));
  // A title that is not a string reads as empty.
  Item(api, id)->SetValueByName("Title", api.CurrentDocument->Pool().NewNumber(3));
  EXPECT_EQ("", api.OutlineTitle(id));
}

TEST(Outlines, ColourAndStyle) {
  TKestrel0712 api;
  const int32_t id = api.NewStaticOutline(0, "x");
  // Components above 1 are kept as given.
  EXPECT_EQ(1, api.SetOutlineColor(id, 0.5, 1, 2));  // not clamped
  EXPECT_EQ("[ 0.5 1 2 ]", Entry(api, id, "C"));
  struct Case {
    int32_t italic, bold;
    const char* flags;
  };
  // Flag 1 is italic and flag 2 is bold. Only the value 1 turns a flag on, so italic 2 and bold -1
  // leave theirs clear. Each call rewrites "F" in full.
  for (const Case& c : {Case{1, 0, "1"}, Case{0, 1, "2"}, Case{1, 1, "3"}, Case{0, 0, "0"},
                        Case{2, 1, "2"}, Case{1, -1, "1"}}) {
    EXPECT_EQ(1, api.SetOutlineStyle(id, c.italic, c.bold));
    EXPECT_EQ(c.flags, Entry(api, id, "F")) << c.italic << "/" << c.bold;
  }
  // Identifier 0 names no item.
  EXPECT_EQ(0, api.SetOutlineColor(0, 1, 1, 1));
  EXPECT_EQ(0, api.SetOutlineStyle(0, 1, 1));
}

// ---------------------------------------------------------------- moving and removing

// A tree to change: A(A1(A11 A12) A2) B(B1) C, with A1 closed.
struct Sample {
  Sample() {
    a = api.NewStaticOutline(0, "A");
    a1 = api.NewStaticOutline(a, "A1");
    a11 = api.NewStaticOutline(a1, "A11");
    a12 = api.NewStaticOutline(a1, "A12");
    a2 = api.NewStaticOutline(a, "A2");
    b = api.NewStaticOutline(0, "B");
    b1 = api.NewStaticOutline(b, "B1");
    c = api.NewStaticOutline(0, "C");
    // A1 is closed after all items exist, so its count is "-2". A's count also includes A1's
    // children, which makes 4.
    api.CloseOutline(a1);
  }
  TKestrel0712 api;
  int32_t a, a1, a11, a12, a2, b, b1, c;
};

TEST(Outlines, RemovingAClosedItemLowersItsAncestorsByItsSubtree) {
  Sample s;
  EXPECT_EQ("-2", Entry(s.api, s.a1, "Count"));
  EXPECT_EQ("4", Entry(s.api, s.a, "Count"));
  // Removing A1 takes it and its two children out of each ancestor's count: A goes from 4 to 1 and
  // the root from 8 to 5.
  EXPECT_EQ(1, s.api.RemoveOutline(s.a1));
  EXPECT_EQ("A(A2) B(B1) C", Shape(s.api));
  EXPECT_EQ("1", Entry(s.api, s.a, "Count"));
  EXPECT_EQ("5", Entry(Root(s.api), "Count"));
  ExpectSound(s.api);
  // The removed item keeps its children but hangs on nothing.
  for (const char* key : {"Parent", "Prev", "Next", "First", "Last"})
    EXPECT_EQ("", Entry(s.api, s.a1, key)) << key;
  // A detached item gives 0 for every walking call, but its identifier stays valid and still reads
  // its title.
  EXPECT_EQ(0, s.api.GetNextOutline(s.a1));
  EXPECT_EQ(0, s.api.GetParentOutline(s.a1));
  EXPECT_EQ(0, s.api.GetFirstChildOutline(s.a1));
  EXPECT_EQ("A1", s.api.OutlineTitle(s.a1));
}

TEST(Outlines, RemovingFirstMiddleAndLastItems) {
  struct Case {
    const char* remove;
    const char* shape;
  };
  // The cases cover first, middle and last positions, both at the top level and under A1 and B.
  for (const Case& c : {Case{"A", "B(B1) C"}, Case{"B", "A(A1(A11 A12) A2) C"},
                        Case{"C", "A(A1(A11 A12) A2) B(B1)"}, Case{"A11", "A(A1(A12) A2) B(B1) C"},
                        Case{"A12", "A(A1(A11) A2) B(B1) C"}, Case{"B1", "A(A1(A11 A12) A2) B C"}}) {
    Sample s;
    SCOPED_TRACE(c.remove);
    EXPECT_EQ(1, s.api.RemoveOutline(Find(s.api, c.remove)));
    EXPECT_EQ(c.shape, Shape(s.api));
    ExpectSound(s.api);
  }
  Sample s;
  EXPECT_EQ(0, s.api.RemoveOutline(0));
  EXPECT_EQ(0, s.api.RemoveOutline(s.api.GetParentOutline(s.a)));  // the root stays
  // Both refusals left all eight items in place.
  EXPECT_EQ(8, s.api.OutlineCount());
}

TEST(Outlines, MovingKeepsEveryLinkAndCount) {
  struct Case {
    const char* item;
    const char* sibling;
    bool after;
    const char* shape;
  };
  // A case with no shape must be refused and must leave the Sample unchanged. Moving an item next
  // to itself or next to one of its descendants is refused.
  const Case cases[] = {
      {"C", "A", false, "C A(A1(A11 A12) A2) B(B1)"},
      {"A", "C", true, "B(B1) C A(A1(A11 A12) A2)"},
      {"A1", "B1", true, "A(A2) B(B1 A1(A11 A12)) C"},  // a closed subtree
      {"A1", "B1", false, "A(A2) B(A1(A11 A12) B1) C"},
      {"A12", "A11", false, "A(A1(A12 A11) A2) B(B1) C"},
      {"B", "A11", true, "A(A1(A11 B(B1) A12) A2) C"},
      {"A11", "C", true, "A(A1(A12) A2) B(B1) C A11"},
      {"A2", "A1", false, "A(A2 A1(A11 A12)) B(B1) C"},
      {"B1", "B1", true, nullptr},  // itself
      {"A", "A11", true, nullptr},  // its own descendant
      {"A", "A1", false, nullptr},
      {"A1", "A12", true, nullptr},
  };
  for (const Case& c : cases) {
    Sample s;
    SCOPED_TRACE(std::string(c.item) + (c.after ? " after " : " before ") + c.sibling);
    const int32_t item = Find(s.api, c.item);
    const int32_t sibling = Find(s.api, c.sibling);
    const int32_t moved = c.after ? s.api.MoveOutlineAfter(item, sibling)
                                  : s.api.MoveOutlineBefore(item, sibling);
    EXPECT_EQ(c.shape ? 1 : 0, moved);
    EXPECT_EQ(c.shape ? c.shape : "A(A1(A11 A12) A2) B(B1) C", Shape(s.api));
    ExpectSound(s.api);
    // A closed item stays closed wherever it goes.
    EXPECT_LT(std::stoi(Entry(s.api, s.a1, "Count")), 0);
  }
  Sample s;
  const int32_t root = s.api.GetParentOutline(s.a);
  // The root can neither be moved nor be used as a sibling, and 0 names nothing on either side.
  EXPECT_EQ(0, s.api.MoveOutlineAfter(s.a, root));
  EXPECT_EQ(0, s.api.MoveOutlineBefore(root, s.a));
  EXPECT_EQ(0, s.api.MoveOutlineAfter(s.a, 0));
  EXPECT_EQ(0, s.api.MoveOutlineAfter(0, s.a));
}

TEST(Outlines, ARemovedItemCanBePutBack) {
  Sample s;
  ASSERT_EQ(1, s.api.RemoveOutline(s.a1));
  // Its children stayed behind, so it comes back as a leaf.
  EXPECT_EQ("", Entry(s.api, s.a1, "Count"));
  // Putting A1 back after C adds one to the root: A, A2, B, B1, C and A1 make 6.
  ASSERT_EQ(1, s.api.MoveOutlineAfter(s.a1, s.c));
  EXPECT_EQ("A(A2) B(B1) C A1", Shape(s.api));
  EXPECT_EQ("6", Entry(Root(s.api), "Count"));
  ExpectSound(s.api);
  // So can the children left behind, and a series of changes in a row keeps
  // the outline sound.
  ASSERT_EQ(1, s.api.MoveOutlineBefore(s.a11, s.a2));
  ASSERT_EQ(1, s.api.RemoveOutline(s.b));
  EXPECT_NE(0, s.api.NewStaticOutline(s.a12, "A121"));
  ASSERT_EQ(1, s.api.MoveOutlineAfter(s.a12, s.a1));
  ASSERT_EQ(1, s.api.MoveOutlineAfter(s.b, s.a11));
  EXPECT_EQ("A(A11 B A2) C A1 A12(A121)", Shape(s.api));
  ExpectSound(s.api);
}

// ---------------------------------------------------------------- identifiers and walking

TEST(Outlines, IdentifiersStayTheSameForAnItem) {
  Sample s;
  EXPECT_EQ(s.a, s.api.GetFirstOutline());
  EXPECT_EQ(s.a, s.api.GetOutlineID(1));
  // Position 3 is A11, counted inside closed A1 after A and A1.
  EXPECT_EQ(s.a11, s.api.GetOutlineID(3));
  EXPECT_EQ(s.c, s.api.GetOutlineID(8));
  EXPECT_EQ(0, s.api.GetOutlineID(0));
  // Sample has eight items, so position 9 names nothing.
  EXPECT_EQ(0, s.api.GetOutlineID(9));
  // After the move, the same identifiers walk in the new order.
  ASSERT_EQ(1, s.api.MoveOutlineBefore(s.c, s.a));
  EXPECT_EQ(s.c, s.api.GetFirstOutline());
  EXPECT_EQ(s.a, s.api.GetNextOutline(s.c));
  // Identifiers of one document mean nothing in another.
  ASSERT_NE(0, s.api.NewDocument());
  EXPECT_EQ("", s.api.OutlineTitle(s.a));
  EXPECT_EQ(0, s.api.GetNextOutline(s.c));
}

TEST(Outlines, WalkingALoadedOutline) {
  // Item 12's title is object 14, a string held by reference. Object 14 is passed as an item body
  // but is no outline item, so four items are counted.
  Loaded file(OutlineFile("<< /Count 4 /First 10 0 R /Last 12 0 R >>",
                          {"<< /Title (one) /Parent 9 0 R /Next 11 0 R /Dest [ 3 0 R /Fit ] >>",
                           "<< /Title (two) /Parent 9 0 R /Prev 10 0 R /Next 12 0 R "
                           "/First 13 0 R /Last 13 0 R /Count -1 /Dest [ 5 0 R /Fit ] >>",
                           "<< /Title 14 0 R /Parent 9 0 R /Prev 11 0 R >>",
                           "<< /Title (two.one) /Parent 11 0 R /Dest [ 4 0 R /Fit ] >>",
                           "(three)"}));
  TKestrel0712& api = file.api;
  EXPECT_EQ("one two(two.one) three", Shape(api));
  EXPECT_EQ(4, api.OutlineCount());
  // "two" is closed ("Count -1"), but its child is still walked and numbered.
  const int32_t two = api.GetOutlineID(2);
  // In ThreePageFile, object 5 is page 3 and object 4 is page 2.
  EXPECT_EQ(3, api.GetOutlinePage(two));
  EXPECT_EQ(2, api.GetOutlinePage(api.GetFirstChildOutline(two)));
  ExpectSound(api);
}

// ---------------------------------------------------------------- targets

TEST(Outlines, DestinationZoomsAndTheirRange) {
  TKestrel0712 api;
  api.SetOrigin(1);
  const int32_t id = api.NewStaticOutline(0, "x");
  // A web link is set first, so each zoom call must drop the "A" entry.
  ASSERT_EQ(1, api.SetOutlineWebLink(id, "https://example.org/"));
  struct Case {
    int32_t zoom;
    const char* dest;
  };
  // With the top-left origin, 100 from the top of the 792-point page 1 is 692. Zoom -1 gives
  // "/Fit" and -2 gives "/FitH". A positive zoom is a percentage: 150 becomes 1.5, and 1600, the
  // largest allowed, becomes 16.
  for (const Case& c : {Case{-1, "[ 2 0 R /Fit ]"}, Case{-2, "[ 2 0 R /FitH 692 ]"},
                        Case{0, "[ 2 0 R /XYZ 0 692 0 ]"}, Case{150, "[ 2 0 R /XYZ 0 692 1.5 ]"},
                        Case{1600, "[ 2 0 R /XYZ 0 692 16 ]"}}) {
    EXPECT_EQ(1, api.SetOutlineDestinationZoom(id, 1, 100, c.zoom)) << c.zoom;
    EXPECT_EQ(c.dest, Entry(api, id, "Dest"));
    EXPECT_EQ("", Entry(api, id, "A"));  // the web link went
  }
  // Out-of-range zooms are refused and leave the last destination as it was.
  for (int32_t zoom : {1601, -3}) {
    EXPECT_EQ(0, api.SetOutlineDestinationZoom(id, 1, 0, zoom));
    EXPECT_EQ("[ 2 0 R /XYZ 0 692 16 ]", Entry(api, id, "Dest"));
  }
  EXPECT_EQ(1, api.SetOutlineDestination(id, 1, 0));
  // Position 0 from the top is 792 from the bottom, and SetOutlineDestination writes zoom 0.
  EXPECT_EQ("[ 2 0 R /XYZ 0 792 0 ]", Entry(api, id, "Dest"));
  EXPECT_EQ(0, api.SetOutlineDestination(0, 1, 0));
}

TEST(Outlines, WebLinks) {
  TKestrel0712 api;
  const int32_t id = api.NewOutline(0, "x", 1, 0);
  EXPECT_EQ("", api.GetOutlineWebLink(id));
  ASSERT_EQ(1, api.SetOutlineWebLink(id, "http://a/b?c=(d)"));
  // The web link replaces the destination.
  EXPECT_EQ("", Entry(api, id, "Dest"));
  // The parentheses in the address are escaped inside the PDF string and come back plain.
  EXPECT_EQ("<<\n/Type /Action\n/S /URI\n/URI (http://a/b?c=\\(d\\))\n>>", Entry(api, id, "A"));
  EXPECT_EQ("http://a/b?c=(d)", api.GetOutlineWebLink(id));
  EXPECT_EQ("", api.GetOutlineOpenFile(id));
  // An item with only a web link has no page.
  EXPECT_EQ(0, api.GetOutlinePage(id));
  EXPECT_EQ(0, api.SetOutlineWebLink(0, "x"));
}

TEST(Outlines, LinksAndFilesAreFoundAlongTheActionChain) {
  // In item "chain", the GoTo action's next action has "/Type /Other", and its URI is not taken as
  // the link. Its own "/Next" leads on to object 20, and object 21 names itself as next.
  Loaded file(OutlineFile(
      "<< /Count 4 /First 10 0 R /Last 13 0 R >>",
      {"<< /Title (chain) /Parent 9 0 R /Next 11 0 R /A << /S /GoTo /D [ 3 0 R /Fit ] "
       "/Next << /Type /Other /S /URI /URI (wrong) /Next 20 0 R >> >> >>",
       "<< /Title (dictionary) /Parent 9 0 R /Prev 10 0 R /Next 12 0 R "
       "/A << /S /Launch /F << /Type /Filespec /F (a.pdf) >> >> >>",
       "<< /Title (dos) /Parent 9 0 R /Prev 11 0 R /Next 13 0 R "
       "/A << /Type /Action /S /Launch /F << /DOS (B.PDF) >> >> >>",
       "<< /Title (loop) /Parent 9 0 R /Prev 12 0 R /A 21 0 R >>"},
      "",
      {{20, "<< /Type /Action /S /URI /URI (right) /Next 21 0 R >>"},
       {21, "<< /S /JavaScript /JS (x) /Next 21 0 R >>"}}));
  TKestrel0712& api = file.api;
  const int32_t chain = api.GetOutlineID(1);
  // The link comes from object 20, and the page comes from the first action's "/D".
  EXPECT_EQ("right", api.GetOutlineWebLink(chain));
  EXPECT_EQ(1, api.GetOutlinePage(chain));
  // A file named inside a file specification dictionary and one given only as "/DOS" are both
  // read.
  EXPECT_EQ("a.pdf", api.GetOutlineOpenFile(api.GetOutlineID(2)));
  EXPECT_EQ("B.PDF", api.GetOutlineOpenFile(api.GetOutlineID(3)));
  EXPECT_EQ("", api.GetOutlineWebLink(api.GetOutlineID(4)));  // ends at the loop
  EXPECT_EQ("", api.GetOutlineOpenFile(api.GetOutlineID(4)));
}

TEST(Outlines, FilesToOpen) {
  struct Case {
    const char* given;
    const char* written;
  };
  // Backslashes and a drive letter's colon turn into the slash form: C:\docs\a.pdf becomes
  // /C/docs/a.pdf, and a UNC name starts with //. In d/x:y and C:/x, the given forward slash is
  // written escaped with a backslash.
  for (const Case& c : {Case{"C:\\docs\\a.pdf", "/C/docs/a.pdf"}, Case{"a.pdf", "a.pdf"},
                        Case{"dir/a.pdf", "dir/a.pdf"},
                        Case{"\\\\server\\share\\a.pdf", "//server/share/a.pdf"},
                        Case{"C:a.pdf", "/C/a.pdf"}, Case{"d/x:y", "d\\/x:y"},
                        Case{"C:/x", "/C/\\/x"}}) {
    EXPECT_EQ(c.written, TPDFOutlines::PdfFileName(c.given)) << c.given;
  }
  TKestrel0712 api;
  const int32_t id = api.NewOutline(0, "x", 1, 0);
  ASSERT_EQ(1, api.SetOutlineOpenFile(id, "C:\\docs\\a.pdf"));
  EXPECT_EQ("", Entry(api, id, "Dest"));
  TPDFObject* action = Item(api, id)->GetValue("A");
  // The launch action is held by reference.
  ASSERT_NE(nullptr, action->AsIndRef());
  TPDFDictionary* launch = action->AsIndRef()->Resolve()->AsDictionary();
  EXPECT_EQ("/Action", Entry(launch, "Type"));
  EXPECT_EQ("/Launch", Entry(launch, "S"));
  // The file is written as a plain string, not as a file specification dictionary.
  EXPECT_EQ("(/C/docs/a.pdf)", Entry(launch, "F"));
  EXPECT_EQ("/C/docs/a.pdf", api.GetOutlineOpenFile(id));
  // An action that is there already is reused.
  ASSERT_EQ(1, api.SetOutlineOpenFile(id, "b.pdf"));
  // The reference is unchanged, so the second file name went into the same action object.
  EXPECT_EQ(action->Serialize(), Item(api, id)->GetValue("A")->Serialize());
  EXPECT_EQ("b.pdf", api.GetOutlineOpenFile(id));
}

TEST(Outlines, ScriptsAreStoredAsTheJavaScriptModeSays) {
  struct Case {
    int32_t mode;
    const char* kind;  // how "JS" is stored
  };
  // Mode 0 stores "JS" as a string, mode 1 as a stream, and mode 2 as a stream with a
  // "FlateDecode" filter.
  for (const Case& c : {Case{0, "string"}, Case{1, "stream"}, Case{2, "compressed"}}) {
    TKestrel0712 api;
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(1, api.SetJavaScriptMode(c.mode));
    const int32_t id = api.NewOutline(0, "x", 1, 0);
    // The script is converted like titles are, so 0x80 is stored as 0xA0.
    ASSERT_EQ(1, api.SetOutlineJavaScript(id, "app.alert('\x80');"));
    EXPECT_EQ("", Entry(api, id, "Dest"));
    TPDFObject* value = Item(api, id)->GetValue("A", true);
    TPDFDictionary* action = value ? value->AsDictionary() : nullptr;
    ASSERT_NE(nullptr, action);
    // The action is an indirect object in every mode.
    EXPECT_TRUE(action->IsIndirect);
    EXPECT_EQ("/Action", Entry(action, "Type"));
    EXPECT_EQ("/JavaScript", Entry(action, "S"));
    TPDFObject* js = action->GetValue("JS", true);
    ASSERT_NE(nullptr, js);
    const std::string expected = "app.alert('\xA0');";  // in PDF text
    if (c.mode == 0) {
      ASSERT_NE(nullptr, js->AsString());
      EXPECT_EQ(expected, js->AsString()->Value());
    } else {
      ASSERT_NE(nullptr, js->AsStream());
      EXPECT_TRUE(js->IsIndirect);
      EXPECT_EQ(c.mode == 2 ? "/FlateDecode" : "", Entry(js->AsStream()->Dictionary(), "Filter"));
      EXPECT_EQ(expected, js->AsStream()->DecodedData());
    }
    // A second script goes into the same place.
    ASSERT_EQ(1, api.SetOutlineJavaScript(id, "two"));
    // The same "JS" object is rewritten, not replaced.
    EXPECT_EQ(js, action->GetValue("JS", true));
    EXPECT_EQ("two", c.mode == 0 ? js->AsString()->Value() : js->AsStream()->DecodedData());
  }
}

TEST(Outlines, AScriptTurnsAnyActionIntoAJavaScriptAction) {
  TKestrel0712 api;
  const int32_t link = api.NewStaticOutline(0, "link");
  ASSERT_EQ(1, api.SetOutlineWebLink(link, "http://x/"));
  const int32_t launch = api.NewStaticOutline(0, "launch");
  ASSERT_EQ(1, api.SetOutlineOpenFile(launch, "a.pdf"));
  for (int32_t id : {link, launch}) {
    // The existing action becomes a JavaScript action. A fresh document stores the script as a
    // string, with its parentheses escaped.
    ASSERT_EQ(1, api.SetOutlineJavaScript(id, "go()"));
    TPDFDictionary* action = Item(api, id)->GetValue("A", true)->AsDictionary();
    EXPECT_EQ("/JavaScript", Entry(action, "S"));
    EXPECT_EQ("(go\\(\\))", Entry(action, "JS"));
  }
  // Once the action is JavaScript, the link and file getters find nothing.
  EXPECT_EQ("", api.GetOutlineWebLink(link));
  EXPECT_EQ("", api.GetOutlineOpenFile(launch));
  EXPECT_EQ(0, api.SetOutlineJavaScript(0, "x"));
}

// ---------------------------------------------------------------- destinations read back

TEST(Destinations, TypesByNumber) {
  TKestrel0712 api;
  TPDFStructure& pool = api.CurrentDocument->Pool();
  TPDFDestinations& destinations = TPDFDestinations::Of(*api.CurrentDocument);
  struct Case {
    const char* array;
    int32_t type;
  };
  // A missing type, a string in place of a name, an unknown name and an empty array all give 0.
  for (const Case& c : {Case{"[ 2 0 R /XYZ 1 2 3 ]", 1}, Case{"[ 2 0 R /Fit ]", 2},
                        Case{"[ 2 0 R /FitH 5 ]", 3}, Case{"[ 2 0 R /FitV 5 ]", 4},
                        Case{"[ 2 0 R /FitR 1 2 3 4 ]", 5}, Case{"[ 2 0 R /FitB ]", 6},
                        Case{"[ 2 0 R /FitBH 1 ]", 7}, Case{"[ 2 0 R /FitBV 1 ]", 8},
                        Case{"[ 2 0 R ]", 0}, Case{"[ 2 0 R (Fit) ]", 0},
                        Case{"[ 2 0 R /Fat ]", 0}, Case{"[ ]", 0}}) {
    TPDFArray* array = pool.Parse(c.array)->AsArray();
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(c.type, api.GetDestType(destinations.IdOf(array))) << c.array;
  }
  EXPECT_EQ(0, api.GetDestType(0));
  EXPECT_EQ(0, api.GetDestPage(12345));
  EXPECT_EQ(0, api.GetDestValue(12345, 1));
}

TEST(Destinations, ValuesInTheCallersUnitsAndOrigin) {
  // Page 2 of the file is 400 x 300 points; page 1, selected, 600 x 800.
  Loaded file(ThreePageFile("", {}));
  TKestrel0712& api = file.api;
  TPDFStructure& pool = api.CurrentDocument->Pool();
  TPDFDestinations& destinations = TPDFDestinations::Of(*api.CurrentDocument);
  struct Case {
    const char* array;
    int32_t origin, key;
    double value;
  };
  // Key 1 is left, 2 top, 3 bottom, 4 right and 5 the zoom in percent (1.5 reads as 150). Origin 1
  // measures y down from the top of page 2: 300 - 200 = 100. Origins 2 and 3 measure x from the
  // right: 400 - 10 = 390. Origin 3 keeps y from the bottom. A null top reads as 0, so origin 1
  // gives 300.
  const Case cases[] = {
      {"[ 4 0 R /XYZ 10 200 1.5 ]", 0, 1, 10},  {"[ 4 0 R /XYZ 10 200 1.5 ]", 0, 2, 200},
      {"[ 4 0 R /XYZ 10 200 1.5 ]", 0, 5, 150}, {"[ 4 0 R /XYZ 10 200 1.5 ]", 1, 2, 100},
      {"[ 4 0 R /XYZ 10 200 1.5 ]", 2, 1, 390}, {"[ 4 0 R /XYZ 10 200 1.5 ]", 3, 2, 200},
      {"[ 4 0 R /XYZ 10 200 1.5 ]", 0, 3, 0},   {"[ 4 0 R /XYZ 10 200 1.5 ]", 0, 6, 0},
      {"[ 4 0 R /XYZ null null null ]", 1, 2, 300},
      {"[ 4 0 R /FitH 250 ]", 1, 2, 50},         {"[ 4 0 R /FitH 250 ]", 0, 1, 0},
      {"[ 4 0 R /FitBH 250 ]", 0, 2, 250},       {"[ 4 0 R /FitV 30 ]", 3, 1, 370},
      {"[ 4 0 R /FitBV 30 ]", 0, 1, 30},         {"[ 4 0 R /FitR 1 2 3 4 ]", 0, 1, 1},
      {"[ 4 0 R /FitR 1 2 3 4 ]", 0, 3, 2},      {"[ 4 0 R /FitR 1 2 3 4 ]", 0, 4, 3},
      {"[ 4 0 R /FitR 1 2 3 4 ]", 1, 2, 296},    {"[ 4 0 R /Fit ]", 0, 5, 0},
      {"[ 3 0 R /XYZ 0 700 0 ]", 1, 2, 100},     {"[ 1 /XYZ 0 200 0 ]", 1, 2, 100},
      {"[ 99 0 R /XYZ 0 700 0 ]", 1, 2, 100},  // no such page: the selected one
  };
  // The page height always comes from the destination's page. "3 0 R" is page 1 (800 - 700 = 100),
  // the number 1 is page 2 (300 - 200 = 100), and "99 0 R", which is no page, falls back to
  // selected page 1.
  for (const Case& c : cases) {
    api.SetOrigin(c.origin);
    TPDFArray* array = pool.Parse(c.array)->AsArray();
    EXPECT_DOUBLE_EQ(c.value, api.GetDestValue(destinations.IdOf(array), c.key))
        << c.array << " origin " << c.origin << " key " << c.key;
  }
  // Units: millimetres.
  api.SetOrigin(0);
  api.SetMeasurementUnits(1);
  TPDFArray* array = pool.Parse("[ 4 0 R /XYZ 72 144 1 ]")->AsArray();
  // 72 points is 25.4 millimetres and 144 points is 50.8. The zoom is not a length, so it stays
  // 100.
  EXPECT_NEAR(25.4, api.GetDestValue(destinations.IdOf(array), 1), 1e-9);
  EXPECT_NEAR(50.8, api.GetDestValue(destinations.IdOf(array), 2), 1e-9);
  EXPECT_DOUBLE_EQ(100, api.GetDestValue(destinations.IdOf(array), 5));
}

TEST(Destinations, PageNumbers) {
  // Object 20 is a page dictionary that no page tree lists.
  Loaded file(ThreePageFile("", {{20, "<< /Type /Page >>"}}));
  TKestrel0712& api = file.api;
  TPDFStructure& pool = api.CurrentDocument->Pool();
  TPDFDestinations& destinations = TPDFDestinations::Of(*api.CurrentDocument);
  struct Case {
    const char* array;
    int32_t page;
    const char* after;  // the array after reading
  };
  // A number counts pages from 0 and is rewritten as that page's reference when the page exists;
  // -4 gives -3. A page tree node, a page outside the tree, a missing object, null or no page at
  // all give 0.
  for (const Case& c : {Case{"[ 3 0 R /Fit ]", 1, nullptr}, Case{"[ 4 0 R /Fit ]", 2, nullptr},
                        Case{"[ 5 0 R /Fit ]", 3, nullptr},
                        Case{"[ 2 /Fit ]", 3, "[ 5 0 R /Fit ]"},  // a number becomes the page
                        Case{"[ 7 /Fit ]", 8, "[ 7 /Fit ]"},  // no page 8: stays a number
                        Case{"[ -4 /Fit ]", -3, nullptr}, Case{"[ 6 0 R /Fit ]", 0, nullptr},
                        Case{"[ 20 0 R /Fit ]", 0, nullptr},  // a page in no tree
                        Case{"[ 99 0 R /Fit ]", 0, nullptr}, Case{"[ null /Fit ]", 0, nullptr},
                        Case{"[ /Fit ]", 0, nullptr}, Case{"[ ]", 0, nullptr}}) {
    TPDFArray* array = pool.Parse(c.array)->AsArray();
    EXPECT_EQ(c.page, api.GetDestPage(destinations.IdOf(array))) << c.array;
    if (c.after) {
      EXPECT_EQ(c.after, Text(array)) << c.array;
    }
  }
  // Pages added since are found; the open action's destination is one too.
  ASSERT_EQ(4, api.NewPage());
  const TPDFDictionary* page4 = TPDFPageTree::Of(*api.CurrentDocument).FindPage(4);
  TPDFArray* array = pool.Parse("[ " + std::to_string(page4->IndirectNumber) + " 0 R /Fit ]")->AsArray();
  EXPECT_EQ(4, api.GetDestPage(destinations.IdOf(array)));
  // Zoom -1 makes a "/Fit" destination, which is type 2.
  ASSERT_EQ(1, api.SetOpenActionDestination(2, -1));
  EXPECT_EQ(2, api.GetDestPage(api.GetOpenActionDestination()));
  EXPECT_EQ(2, api.GetDestType(api.GetOpenActionDestination()));
}

TEST(Destinations, IdentifiersOfReplacedDestinationsNameNothing) {
  TKestrel0712 api;
  const int32_t id = api.NewOutline(0, "x", 1, 0);
  const int32_t dest = api.GetOutlineDest(id);
  ASSERT_NE(0, dest);
  EXPECT_EQ(dest, api.GetOutlineDest(id));
  EXPECT_EQ(1, api.GetDestType(dest));
  // Zoom -1 replaces the "/XYZ" destination with a "/Fit" one, and the old identifier then names
  // nothing.
  ASSERT_EQ(1, api.SetOutlineDestinationZoom(id, 1, 0, -1));
  EXPECT_EQ(0, api.GetDestType(dest));
  EXPECT_EQ(0, api.GetDestPage(dest));
  EXPECT_EQ(2, api.GetDestType(api.GetOutlineDest(id)));
}

TEST(Destinations, NamedDestinationsAreLookedUp) {
  // A name tree of two levels with limits, a catalog "Dests" dictionary, and
  // items naming destinations every way a file can.
  Loaded file(OutlineFile(
      "<< /Count 8 /First 10 0 R /Last 17 0 R >>",
      {"<< /Title (string) /Parent 9 0 R /Next 11 0 R /Dest (sec.2) >>",
       "<< /Title (name) /Parent 9 0 R /Prev 10 0 R /Next 12 0 R /Dest /Old >>",
       "<< /Title (goto) /Parent 9 0 R /Prev 11 0 R /Next 13 0 R "
       "/A << /S /GoTo /D (sec.3) >> >>",
       "<< /Title (dict) /Parent 9 0 R /Prev 12 0 R /Next 14 0 R /Dest (wrapped) >>",
       "<< /Title (nowhere) /Parent 9 0 R /Prev 13 0 R /Next 15 0 R /Dest (sec.9) >>",
       "<< /Title (ref) /Parent 9 0 R /Prev 14 0 R /Next 16 0 R /Dest 25 0 R >>",
       "<< /Title (nota) /Parent 9 0 R /Prev 15 0 R /Next 17 0 R /Dest 3 >>",
       "<< /Title (other) /Parent 9 0 R /Prev 16 0 R /A << /S /Launch /F (x) /D [ 3 0 R /Fit ] >> >>"},
      "/Names << /Dests 21 0 R >> /Dests << /Old [ 4 0 R /Fit ] >>",
      {{21, "<< /Kids [ 22 0 R 23 0 R ] >>"},
       {22, "<< /Limits [ (a) (sec.2) ] /Names [ (a) [ 3 0 R /Fit ] (sec.2) 24 0 R ] >>"},
       {23, "<< /Limits [ (sec.3) (wrapped) ] /Names [ (sec.3) [ 5 0 R /FitH 3 ] "
            "(wrapped) << /D [ 3 0 R /XYZ 1 2 3 ] >> ] >>"},
       {24, "[ 4 0 R /FitR 1 2 3 4 ]"},
       {25, "[ 5 0 R /Fit ]"}}));
  TKestrel0712& api = file.api;
  struct Case {
    const char* title;
    int32_t page, type;
  };
  // "sec.2" is found in the tree's first leaf and names object 24, a "/FitR" on page 2. "/Old"
  // comes from the catalog's "Dests". "wrapped" is a dictionary whose "/D" holds the array.
  // "sec.9" is in no leaf's Names list. "/Dest 3" is a number, not a destination. A "/D" inside a
  // Launch action is not followed.
  for (const Case& c : {Case{"string", 2, 5}, Case{"name", 2, 2}, Case{"goto", 3, 3},
                        Case{"dict", 1, 1}, Case{"nowhere", 0, 0}, Case{"ref", 3, 2},
                        Case{"nota", 0, 0}, Case{"other", 0, 0}}) {
    const int32_t id = Find(api, c.title);
    ASSERT_NE(0, id) << c.title;
    EXPECT_EQ(c.page, api.GetOutlinePage(id)) << c.title;
    const int32_t dest = api.GetOutlineDest(id);
    // An item gets a destination identifier exactly when its destination has a known type.
    EXPECT_EQ(c.type != 0, dest != 0) << c.title;
    EXPECT_EQ(c.type, api.GetDestType(dest)) << c.title;
  }
}

// ---------------------------------------------------------------- files that lie

TEST(BrokenOutlines, NextAndFirstLoopsEndTheWalk) {
  struct Case {
    const char* what;
    std::vector<std::string> items;
    const char* shape;
  };
  const Case cases[] = {
      {"next leads back to the first",
       {"<< /Title (a) /Next 11 0 R >>", "<< /Title (b) /Next 12 0 R >>",
        "<< /Title (c) /Next 10 0 R >>"},
       "a b c"},
      {"next names itself", {"<< /Title (a) /Next 10 0 R >>"}, "a"},
      {"first names an ancestor",
       {"<< /Title (a) /First 11 0 R /Next 12 0 R >>", "<< /Title (b) /First 10 0 R >>",
        "<< /Title (c) /First 9 0 R >>"},
       "a(b) c"},
      {"a child is also the next sibling",
       {"<< /Title (a) /First 11 0 R /Next 11 0 R >>", "<< /Title (b) >>"}, "a(b)"},
      {"links name no dictionary",
       {"<< /Title (a) /First 50 0 R /Next 3 0 R >>"}, "a"},  // 3 is a page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The root names only its first item and a count of 3, with no "Last". Shape must still end
    // for every case.
    Loaded file(OutlineFile("<< /First 10 0 R /Count 3 >>", c.items));
    TKestrel0712& api = file.api;
    EXPECT_EQ(c.shape, Shape(api));
    // Every change ends too, and leaves the outline sound.
    const int32_t added = api.NewStaticOutline(0, "new");
    ASSERT_NE(0, added);
    EXPECT_EQ(1, api.MoveOutlineBefore(added, api.GetFirstOutline()));
    EXPECT_EQ(1, api.RemoveOutline(api.GetOutlineID(2)));
    ExpectWalk(api);
  }
}

TEST(BrokenOutlines, WrongParentLastAndCountGiveWayToTheTreeAsWalked) {
  // b claims c as its parent, the root's "Last" names a, and the counts are
  // wrong or not numbers.
  Loaded file(OutlineFile("<< /First 10 0 R /Last 10 0 R /Count (lots) >>",
                          {"<< /Title (a) /Parent 9 0 R /Next 12 0 R /First 11 0 R "
                           "/Last 12 0 R /Count 99999999999 >>",
                           "<< /Title (b) /Parent 12 0 R >>",
                           "<< /Title (c) /Parent 10 0 R /Prev 11 0 R /Count -7 >>"}));
  TKestrel0712& api = file.api;
  // The tree as walked follows "First" and "Next", so b's "Parent" naming c and the root's "Last"
  // naming a are overridden.
  EXPECT_EQ("a(b) c", Shape(api));
  const int32_t a = api.GetFirstOutline();
  const int32_t b = api.GetFirstChildOutline(a);
  const int32_t c = api.GetNextOutline(a);
  EXPECT_EQ(a, api.GetParentOutline(b));
  EXPECT_EQ(a, api.GetPrevOutline(c));
  // Adding goes after the real last item; counts stay within int32.
  const int32_t d = api.NewStaticOutline(0, "d");
  EXPECT_EQ("a(b) c d", Shape(api));
  // The root's "Last" is rewritten to name the new item.
  EXPECT_EQ(RefTo(api, d), Entry(Root(api), "Last"));
  EXPECT_EQ(c, api.GetPrevOutline(d));
  const int32_t b2 = api.NewStaticOutline(a, "b2");
  // a's "Count" of 99999999999 is above the int32 range, and adding a child leaves it at the int32
  // maximum.
  EXPECT_EQ("2147483647", Entry(api, a, "Count"));
  EXPECT_EQ(1, api.RemoveOutline(b2));
  EXPECT_EQ(1, api.RemoveOutline(b));
  EXPECT_EQ("a c d", Shape(api));
  // Removing an item with a huge count leaves 0 above it, not less.
  EXPECT_EQ(1, api.RemoveOutline(a));
  EXPECT_EQ("0", Entry(Root(api), "Count"));
  EXPECT_EQ("c d", Shape(api));
  // c's "-7" is left as it was, even though c has no children.
  EXPECT_EQ("-7", Entry(api, c, "Count"));
}

TEST(BrokenOutlines, TheRootIsMadeSoundFirst) {
  {  // a direct root becomes indirect and keeps its items
    Loaded file(ThreePageFile("/Outlines << /First 10 0 R /Last 10 0 R /Count 1 >>",
                              {{10, "<< /Title (a) >>"}}));
    EXPECT_EQ("a", Shape(file.api));
    // The catalog now holds the root by reference.
    EXPECT_NE(nullptr, file.api.CurrentDocument->Catalog()->GetValue("Outlines")->AsIndRef());
    file.api.NewStaticOutline(0, "b");
    EXPECT_EQ("a b", Shape(file.api));
  }
  {  // a root that is no dictionary gives way to an empty one
    // "/Names 7" is no dictionary either, and the outline reads as empty.
    Loaded file(ThreePageFile("/Outlines 3 0 R /Names 7", {}));
    EXPECT_EQ("", Shape(file.api));
    // Object 77 does not exist, so the count is 0 and the first new item is made under a new root.
    Loaded other(ThreePageFile("/Outlines 77 0 R", {}));
    EXPECT_EQ(0, other.api.OutlineCount());
    EXPECT_NE(0, other.api.NewStaticOutline(0, "a"));
    EXPECT_EQ("a", Shape(other.api));
  }
}

TEST(BrokenOutlines, DeepChainsStopAtTheDepthLimit) {
  std::vector<std::string> items;
  // Each item names the next object as its first child, making a chain 50 items deeper than the
  // limit. The last item names an object that does not exist.
  const int depth = limits::kMaxOutlineDepth + 50;
  for (int i = 0; i < depth; ++i)
    items.push_back("<< /Title (x) /First " + std::to_string(11 + i) + " 0 R >>");
  Loaded file(OutlineFile("<< /First 10 0 R >>", items));
  TKestrel0712& api = file.api;
  // Only items down to the depth limit are walked and numbered.
  EXPECT_EQ(limits::kMaxOutlineDepth, api.OutlineCount());
  const int32_t deepest = api.GetOutlineID(limits::kMaxOutlineDepth);
  // The deepest walked item shows no child and refuses a new one, while its parent, one level up,
  // accepts one.
  EXPECT_EQ(0, api.GetFirstChildOutline(deepest));
  EXPECT_EQ(0, api.NewStaticOutline(deepest, "too deep"));
  EXPECT_NE(0, api.NewStaticOutline(api.GetParentOutline(deepest), "deep enough"));
}

TEST(BrokenOutlines, DestinationsThatLeadNowhere) {
  // "/Loop" maps to itself in the catalog's "Dests". Node 30 of the name tree lists itself and
  // node 31, and node 31 lists node 30 again.
  Loaded file(OutlineFile(
      "<< /First 10 0 R >>",
      {"<< /Title (missing page) /Next 11 0 R /Dest [ 88 0 R /XYZ 1 2 3 ] >>",
       "<< /Title (no name tree) /Next 12 0 R /Dest (nothing) >>",
       "<< /Title (name loop) /Next 13 0 R /Dest /Loop >>",
       "<< /Title (tree loop) /Next 14 0 R /A << /S /GoTo /D (zzz) >> >>",
       "<< /Title (empty) /Dest [ ] >>"},
      "/Dests << /Loop /Loop >> /Names << /Dests 30 0 R >>",
      {{30, "<< /Kids [ 30 0 R 31 0 R ] >>"}, {31, "<< /Kids [ 30 0 R ] >>"}}));
  TKestrel0712& api = file.api;
  api.SetOrigin(1);
  const int32_t missing = api.GetOutlineID(1);
  EXPECT_EQ(0, api.GetOutlinePage(missing));
  // Object 88 is missing, so the value is measured on selected page 1, which is 800 points high.
  // The top of 2 reads as 798.
  EXPECT_DOUBLE_EQ(800 - 2, api.GetDestValue(api.GetOutlineDest(missing), 2));  // selected page
  for (int32_t i = 2; i <= 5; ++i) {
    SCOPED_TRACE(api.OutlineTitle(api.GetOutlineID(i)));
    EXPECT_EQ(0, api.GetOutlinePage(api.GetOutlineID(i)));
    // For the fifth item, whose array is empty, only the page is required to be 0.
    if (i < 5) {
      EXPECT_EQ(0, api.GetOutlineDest(api.GetOutlineID(i)));
    }
  }
}

}  // namespace
