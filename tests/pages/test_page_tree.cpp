// Page lookup through "Kids" and "Count", selection, inherited page size,
// and the behaviour on broken or hostile trees.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Limits.h"
#include "document/Document.h"
#include "pages/PageTree.h"

using namespace kestrel;

namespace {

// A document whose page tree is put together by hand. Pages carry a "Tag"
// number so that a test can tell which one a lookup found.
class Tree {
 public:
  Tree() {
    root = Node(0);
    doc.Catalog()->SetValueByName("Pages", Ref(root));
  }

  TPDFDictionary* Node(int32_t count) {
    TPDFDictionary* node = pool().NewDictionary();
    node->SetValueByName("Type", pool().SharedName("Pages"));
    node->SetValueByName("Count", pool().NewNumber(count));
    node->SetValueByName("Kids", pool().NewEmptyArray());
    doc.AddIndirect(node);
    return node;
  }
  TPDFDictionary* Page(int32_t tag) {
    TPDFDictionary* page = pool().NewDictionary();
    page->SetValueByName("Type", pool().SharedName("Page"));
    page->SetValueByName("Tag", pool().NewNumber(tag));
    doc.AddIndirect(page);
    return page;
  }
  // Appends `kid` to the "Kids" of `parent` and points its "Parent" back.
  void Add(TPDFDictionary* parent, TPDFDictionary* kid) {
    parent->GetValue("Kids")->AsArray()->Add(Ref(kid));
    kid->SetValueByName("Parent", Ref(parent));
  }
  void SetCount(TPDFDictionary* node, int32_t count) {
    node->GetValue("Count")->AsNumeric()->SetValue(count);
  }
  void SetBox(TPDFDictionary* node, const std::vector<double>& box) {
    node->SetValueByName("MediaBox", pool().NewNumberArray(box, static_cast<int>(box.size()) - 1));
  }
  TPDFIndRef* Ref(TPDFDictionary* obj) {
    return pool().NewReference(obj->IndirectNumber, obj->IndirectGeneration);
  }
  int32_t TagOf(int32_t number) {
    TPDFDictionary* page = tree()->FindPage(number);
    return page ? page->GetInteger("Tag", -1) : 0;
  }
  TPDFStructure& pool() { return doc.Pool(); }
  TPDFPageTree* tree() { return &TPDFPageTree::Of(doc); }

  TPDFDocument doc;
  TPDFDictionary* root;
};

// root: [ A(p1, p2), p3, <direct dict>, <annotation>, <missing>, B(p4) ]
class NestedTree : public Tree {
 public:
  NestedTree() {
    a = Node(2);
    b = Node(1);
    Add(root, a);
    Add(a, Page(1));
    Add(a, Page(2));
    Add(root, Page(3));
    TPDFArray* kids = root->GetValue("Kids")->AsArray();
    TPDFDictionary* direct = pool().NewDictionary();
    direct->SetValueByName("Type", pool().SharedName("Page"));
    kids->Add(direct);
    TPDFDictionary* annot = pool().NewDictionary();
    annot->SetValueByName("Type", pool().SharedName("Annot"));
    kids->Add(doc.MakeReference(annot));
    kids->Add(pool().NewReference(999, 0));
    Add(root, b);
    Add(b, Page(4));
    SetCount(root, 4);
  }
  TPDFDictionary* a;
  TPDFDictionary* b;
};

TEST(PageLookup, FindsEveryPageOfANestedTree) {
  NestedTree t;
  EXPECT_EQ(4, t.tree()->PageCount());
  for (int32_t n = 1; n <= 4; ++n) EXPECT_EQ(n, t.TagOf(n)) << n;
  for (int32_t n : {0, -1, 5, INT32_MAX, INT32_MIN}) EXPECT_EQ(nullptr, t.tree()->FindPage(n)) << n;
}

TEST(PageLookup, SelectionKeepsThePageAndItsParent) {
  NestedTree t;
  // The tree takes up the document when first used, with page 1 selected.
  TPDFPageTree* tree = t.tree();
  EXPECT_EQ(1, tree->SelectedPage());
  EXPECT_EQ(1, tree->SelectedPageDictionary()->GetInteger("Tag", 0));
  EXPECT_EQ(1, tree->SelectPage(2));
  EXPECT_EQ(2, tree->SelectedPage());
  EXPECT_EQ(2, tree->SelectedPageDictionary()->GetInteger("Tag", 0));
  EXPECT_EQ(t.a, tree->SelectedParent());
  EXPECT_EQ(1, tree->SelectPage(3));
  EXPECT_EQ(t.root, tree->SelectedParent());
  // Out of range: 0, and the selection stays.
  for (int32_t n : {0, 5, -3}) {
    EXPECT_EQ(0, tree->SelectPage(n));
    EXPECT_EQ(3, tree->SelectedPage());
  }
  // The hook sees every selected page.
  std::vector<int32_t> seen;
  tree->OnPageSelected = [&](TPDFDictionary* page) { seen.push_back(page->GetInteger("Tag", 0)); };
  tree->SelectPage(4);
  tree->SelectPage(1);
  EXPECT_EQ((std::vector<int32_t>{4, 1}), seen);
  // The last reference a lookup examined.
  tree->ClearPageCache();
  tree->FindPage(4);
  EXPECT_EQ(t.b->GetValue("Kids")->AsArray()->Item(0)->AsIndRef()->Number, tree->LastKidNumber);
}

TEST(PageLookup, CountsDecideWhereToLook) {
  Tree t;
  TPDFDictionary* empty = t.Node(0);  // holds a page but claims none: skipped
  t.Add(t.root, empty);
  t.Add(empty, t.Page(100));
  t.Add(t.root, t.Page(1));
  TPDFDictionary* bad = t.Node(0);  // "Count" not a number counts as 0
  bad->SetValueByName("Count", t.pool().NewName("two"));
  t.Add(bad, t.Page(200));
  t.Add(t.root, bad);
  t.Add(t.root, t.Page(2));
  t.SetCount(t.root, 2);
  EXPECT_EQ(1, t.TagOf(1));
  EXPECT_EQ(2, t.TagOf(2));

  struct CountCase {
    TPDFObject* count;
    int32_t pages;
  };
  const CountCase cases[] = {{t.pool().NewNumber(-5), 0},
                             {t.pool().NewName("many"), 0},
                             {t.pool().NewNumber(7.6), 8},
                             // More than the objects: the four pages in the tree.
                             {t.pool().NewNumber(1e12), 4}};
  for (const CountCase& c : cases) {
    t.root->SetValueByName("Count", c.count);
    EXPECT_EQ(c.pages, t.tree()->PageCount());
  }
  t.root->RemoveKey("Count");
  EXPECT_EQ(0, t.tree()->PageCount());
  EXPECT_EQ(nullptr, t.tree()->FindPage(1));
}

TEST(PageLookup, CountsThatLieCauseNoHarm) {
  Tree t;
  t.Add(t.root, t.Page(1));
  t.Add(t.root, t.Page(2));
  t.SetCount(t.root, INT32_MAX);
  // More pages than the document has objects: the pages there are counted.
  EXPECT_EQ(2, t.tree()->PageCount());
  EXPECT_EQ(2, t.TagOf(2));
  for (int32_t n : {3, 1000, INT32_MAX}) EXPECT_EQ(nullptr, t.tree()->FindPage(n)) << n;
  EXPECT_EQ(1, t.tree()->SelectPage(1));
  EXPECT_EQ(0, t.tree()->SelectPage(INT32_MAX));
  EXPECT_EQ(1, t.tree()->SelectedPage());

  // A node claiming more pages than it holds ends the search: the page
  // behind it is not found under a wrong number.
  Tree u;
  TPDFDictionary* liar = u.Node(5);
  u.Add(liar, u.Page(1));
  u.Add(u.root, liar);
  u.Add(u.root, u.Page(2));
  u.doc.AddIndirect(u.pool().NewNull());  // six objects: a count of 6 could be true
  u.SetCount(u.root, 6);
  EXPECT_EQ(1, u.TagOf(1));
  EXPECT_EQ(nullptr, u.tree()->FindPage(2));
  EXPECT_EQ(2, u.TagOf(6));
}

TEST(PageLookup, HostileTreesEndQuickly) {
  // A node that lists itself.
  Tree loop;
  TPDFDictionary* self = loop.Node(10);
  loop.Add(loop.root, self);
  self->GetValue("Kids")->AsArray()->Add(loop.Ref(self));
  loop.SetCount(loop.root, 10);
  EXPECT_EQ(nullptr, loop.tree()->FindPage(1));
  int visited = 0;
  loop.tree()->ForEachPage([&](TPDFDictionary*, int32_t) { ++visited; });
  EXPECT_EQ(0, visited);

  // Every level lists the next node twice: 2^60 paths if walked naively.
  Tree dag;
  TPDFDictionary* node = dag.root;
  for (int level = 0; level < 60; ++level) {
    TPDFDictionary* next = dag.Node(1000);
    dag.Add(node, next);
    node->GetValue("Kids")->AsArray()->Add(dag.Ref(next));
    node = next;
  }
  dag.Add(node, dag.Page(1));
  dag.SetCount(dag.root, 1000);
  EXPECT_EQ(1, dag.TagOf(1));
  EXPECT_EQ(nullptr, dag.tree()->FindPage(2));
  visited = 0;
  dag.tree()->ForEachPage([&](TPDFDictionary*, int32_t) { ++visited; });
  EXPECT_EQ(1, visited);
  // The lookups read each kid of the 60 levels once, not 2^60 paths.
  EXPECT_LE(dag.tree()->Index().KidsRead, 2u * 61);
}

TEST(PageLookup, DepthIsLimited) {
  // A chain of nodes a little within the limit is walked; one far beyond it
  // is refused without running out of stack.
  for (int depth : {limits::kMaxPageTreeDepth - 1, 50000}) {
    Tree t;
    TPDFDictionary* node = t.root;
    for (int level = 0; level < depth; ++level) {
      TPDFDictionary* next = t.Node(1);
      t.Add(node, next);
      node = next;
    }
    TPDFDictionary* page = t.Page(7);
    t.Add(node, page);
    t.SetCount(t.root, 1);
    const bool reachable = depth < limits::kMaxPageTreeDepth;
    EXPECT_EQ(reachable ? 7 : 0, t.TagOf(1)) << depth;
    // The inherited size walks the "Parent" chain under the same limit.
    t.SetBox(t.root, {0, 0, 100, 200});
    t.tree()->Build();
    EXPECT_EQ(reachable ? 1 : 0, t.tree()->SelectedPage());
    int count = 0;
    t.tree()->ForEachPage([&](TPDFDictionary*, int32_t) { ++count; });
    EXPECT_EQ(reachable ? 1 : 0, count);
    EXPECT_EQ(nullptr, t.tree()->InheritedValue(page, "Missing"));
  }
}

TEST(PageLookup, InOrderLookupsAgreeWithFreshOnes) {
  // A tree of nested nodes, some with counts that lie; looking pages up in
  // order (which continues behind the page found before) must give the
  // same answers as a walk from the root for every number.
  Tree t;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  int tag = 0;
  std::vector<TPDFDictionary*> nodes{t.root};
  int32_t total = 0;
  for (int step = 0; step < 400; ++step) {
    TPDFDictionary* parent = nodes[next(static_cast<uint32_t>(nodes.size()))];
    if (next(4) == 0) {
      TPDFDictionary* node = t.Node(0);
      t.Add(parent, node);
      nodes.push_back(node);
    } else {
      t.Add(parent, t.Page(++tag));
    }
  }
  // Counts: the true number of pages below each node, off by one here and
  // there.
  std::function<int32_t(TPDFDictionary*)> fill = [&](TPDFDictionary* node) {
    int32_t pages = 0;
    TPDFArray* kids = node->GetValue("Kids")->AsArray();
    for (int i = 0; i < kids->Count(); ++i) {
      TPDFDictionary* kid = kids->Item(i)->AsIndRef()->Resolve()->AsDictionary();
      pages += kid->TypeName() == "Pages" ? fill(kid) : 1;
    }
    const int32_t claimed =
        node != t.root && next(8) == 0 ? pages + 1 - 2 * int32_t(next(2)) : pages;
    t.SetCount(node, claimed);
    return claimed;
  };
  total = fill(t.root);
  ASSERT_GT(total, 100);
  std::vector<int32_t> inOrder;
  for (int32_t n = 1; n <= total; ++n) inOrder.push_back(t.TagOf(n));
  for (int32_t n = 1; n <= total; ++n) {
    t.tree()->ClearPageCache();
    EXPECT_EQ(inOrder[static_cast<std::size_t>(n - 1)], t.TagOf(n)) << n;
  }
}

TEST(PageLookup, PagesCachedBeforeTheKidsChangedAreLookedUpAgain) {
  Tree t;
  for (int32_t tag = 1; tag <= 5; ++tag) t.Add(t.root, t.Page(tag));
  t.SetCount(t.root, 5);
  for (int32_t n = 1; n <= 4; ++n) ASSERT_EQ(n, t.TagOf(n));  // pages 1 to 4 are cached
  // Pages 3 to 5 are taken out through the objects while the count still
  // claims five: page 5 would be sought right behind the cached page 4, at
  // an index the array no longer has, and pages 3 and 4 are gone.
  TPDFArray* kids = t.root->GetValue("Kids")->AsArray();
  for (int i = 4; i >= 2; --i) kids->Delete(i);
  EXPECT_EQ(nullptr, t.tree()->FindPage(5));
  EXPECT_EQ(nullptr, t.tree()->FindPage(4));
  EXPECT_EQ(0, t.TagOf(3));
  EXPECT_EQ(2, t.TagOf(2));
  // A page moved inside its "Kids" is found where it is now.
  kids->Move(0, 1);
  EXPECT_EQ(2, t.TagOf(1));
  EXPECT_EQ(1, t.TagOf(2));
  EXPECT_EQ(0, t.tree()->SelectPage(4));
  EXPECT_EQ(1, t.tree()->SelectPage(2));
  EXPECT_EQ(1, t.tree()->SelectedPageDictionary()->GetInteger("Tag", 0));
}

TEST(PageLookup, SelectingEveryPageOfAFlatTreeStaysLinear) {
  // Each lookup starting over from the root would make this quadratic.
  Tree t;
  constexpr int32_t kPages = 50000;
  for (int32_t i = 1; i <= kPages; ++i) t.Add(t.root, t.Page(i));
  t.SetCount(t.root, kPages);
  int32_t selected = 0;
  for (int32_t n = 1; n <= kPages; ++n) selected += t.tree()->SelectPage(n);
  EXPECT_EQ(kPages, selected);
  EXPECT_EQ(kPages, t.tree()->SelectedPageDictionary()->GetInteger("Tag", 0));
  // Every kid was read once, however many lookups passed it.
  EXPECT_EQ(static_cast<uint64_t>(kPages), t.tree()->Index().KidsRead);
  // Going back to the start reads nothing again.
  EXPECT_EQ(1, t.tree()->SelectPage(1));
  EXPECT_EQ(static_cast<uint64_t>(kPages), t.tree()->Index().KidsRead);
}

TEST(PageSize, MediaBoxOnThePageOrInherited) {
  struct Case {
    const char* name;
    std::vector<double> pageBox, parentBox, rootBox;
    double width, height;
    bool pageGetsBox;
  };
  const Case cases[] = {
      {"own box", {0, 0, 300, 400}, {0, 0, 10, 10}, {}, 300, 400, true},
      {"from parent", {}, {0, 0, 500, 600}, {0, 0, 10, 10}, 500, 600, false},
      {"only on the root", {}, {}, {0, 0, 842, 595}, 842, 595, false},
      {"nowhere: default", {}, {}, {}, 612, 792, true},
      {"reversed", {612, 792, 0, 0}, {}, {}, 612, 792, true},
      {"offset", {-100, 50, 200, 450}, {}, {}, 300, 400, true},
      {"short array", {10, 20, 110}, {}, {}, 100, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    TPDFDictionary* parent = t.Node(1);
    t.Add(t.root, parent);
    TPDFDictionary* page = t.Page(1);
    t.Add(parent, page);
    t.SetCount(t.root, 1);
    if (!c.pageBox.empty()) t.SetBox(page, c.pageBox);
    if (!c.parentBox.empty()) t.SetBox(parent, c.parentBox);
    if (!c.rootBox.empty()) t.SetBox(t.root, c.rootBox);
    t.tree()->Build();
    ASSERT_EQ(1, t.tree()->SelectedPage());
    EXPECT_DOUBLE_EQ(c.width, t.tree()->PageWidth());
    EXPECT_DOUBLE_EQ(c.height, t.tree()->PageHeight());
    EXPECT_EQ(c.pageGetsBox, page->IndexOf("MediaBox") >= 0);
  }
}

TEST(PageSize, BoxElementsThatAreNotPlainNumbers) {
  Tree t;
  TPDFDictionary* page = t.Page(1);
  t.Add(t.root, page);
  t.SetCount(t.root, 1);
  TPDFArray* box = t.pool().NewEmptyArray();
  box->Add(t.pool().NewNumber(0));
  box->Add(t.pool().NewName("zero"));  // counts as 0
  box->Add(t.doc.MakeReference(t.pool().NewNumber(250)));
  box->Add(t.pool().NewNumber(-300));
  page->SetValueByName("MediaBox", t.doc.MakeReference(box));
  t.tree()->Build();
  EXPECT_DOUBLE_EQ(250, t.tree()->PageWidth());
  EXPECT_DOUBLE_EQ(300, t.tree()->PageHeight());
}

TEST(PageSize, ParentLoopFallsBackToTheDefault) {
  Tree t;
  TPDFDictionary* page = t.Page(1);
  t.Add(t.root, page);
  t.SetCount(t.root, 1);
  TPDFDictionary* loop = t.Node(0);
  loop->SetValueByName("Parent", t.Ref(loop));
  page->SetValueByName("Parent", t.Ref(loop));
  t.tree()->Build();
  EXPECT_DOUBLE_EQ(612, t.tree()->PageWidth());
  EXPECT_EQ("[ 0 0 612 792 ]", page->GetValue("MediaBox")->Serialize());
}

TEST(PageSize, MeasuredAgainAfterEachSelection) {
  Tree t;
  TPDFDictionary* first = t.Page(1);
  TPDFDictionary* second = t.Page(2);
  t.Add(t.root, first);
  t.Add(t.root, second);
  t.SetCount(t.root, 2);
  t.SetBox(first, {0, 0, 100, 100});
  t.SetBox(second, {0, 0, 200, 300});
  t.tree()->Build();
  EXPECT_DOUBLE_EQ(100, t.tree()->PageWidth());
  t.tree()->SelectPage(2);
  EXPECT_DOUBLE_EQ(200, t.tree()->PageWidth());
  EXPECT_DOUBLE_EQ(300, t.tree()->PageHeight());
  t.SetBox(second, {0, 0, 50, 60});
  EXPECT_DOUBLE_EQ(200, t.tree()->PageWidth());  // cached until selected again
  t.tree()->SelectPage(2);
  EXPECT_DOUBLE_EQ(50, t.tree()->PageWidth());
}

TEST(PageWalk, VisitsPagesInOrderUpToTheCount) {
  NestedTree t;
  std::vector<std::pair<int32_t, int32_t>> seen;
  t.tree()->ForEachPage([&](TPDFDictionary* page, int32_t number) {
    seen.emplace_back(number, page->GetInteger("Tag", 0));
  });
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}), seen);
  t.SetCount(t.root, 3);
  seen.clear();
  t.tree()->ForEachPage([&](TPDFDictionary* page, int32_t number) {
    seen.emplace_back(number, page->GetInteger("Tag", 0));
  });
  EXPECT_EQ(3u, seen.size());
}

}  // namespace
