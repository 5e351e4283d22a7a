#include "document/NameTree.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "Limits.h"
#include "document/Document.h"

namespace kestrel {

namespace {

TPDFArray* ArrayEntry(const TPDFDictionary* node, std::string_view key) {
  TPDFObject* value = node->GetValue(key, true);
  return value ? value->AsArray() : nullptr;
}

// The key of pair `i` of a "Names" array when it is a string.
const TPDFString* PairKey(const TPDFArray* names, int i) {
  TPDFObject* key = ResolvedObject(names->Item(i));
  return key ? key->AsString() : nullptr;
}

// The index of the key of the pair `key` in a "Names" array, or -1. Keys
// are kept sorted, so they are searched by halving first; a leaf that is
// not in order is then read through.
int FindPair(const TPDFArray* names, std::string_view key) {
  int low = 0;
  int high = names->Count() / 2 - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const TPDFString* k = PairKey(names, 2 * middle);
    if (!k) break;
    const int order = std::string_view(k->Value()).compare(key);
    if (order == 0) return 2 * middle;
    if (order < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  for (int i = 0; i + 1 < names->Count(); i += 2) {
    const TPDFString* k = PairKey(names, i);
    if (k && k->Value() == key) return i;
  }
  return -1;
}

// A node's "Kids" when it is an array with at least one element: such a
// node is an intermediate node, any other a leaf.
TPDFArray* KidsOf(const TPDFDictionary* node) {
  TPDFArray* kids = ArrayEntry(node, "Kids");
  return kids && kids->Count() > 0 ? kids : nullptr;
}

// The two strings of a node's "Limits", or nothing.
std::pair<TPDFString*, TPDFString*> LimitStrings(const TPDFDictionary* node) {
  TPDFArray* limits = ArrayEntry(node, "Limits");
  if (!limits || limits->Count() != 2) return {nullptr, nullptr};
  TPDFObject* low = ResolvedObject(limits->Item(0));
  TPDFObject* high = ResolvedObject(limits->Item(1));
  if (!low || !high || !low->AsString() || !high->AsString()) return {nullptr, nullptr};
  return {low->AsString(), high->AsString()};
}

// Least and greatest key of a subtree.
struct Bounds {
  bool Known = false;
  Bytes Low, High;
  void Widen(std::string_view key) {
    if (!Known || key < std::string_view(Low)) Low.assign(key);
    if (!Known || key > std::string_view(High)) High.assign(key);
    Known = true;
  }
};

// Calls `fn(leafNames)` for each leaf below `start` in tree order until it
// returns false; `enter(node)` decides whether an intermediate node's
// subtree is walked at all. Each node is entered once.
void Walk(TPDFDictionary* start, const std::function<bool(const TPDFDictionary*)>& enter,
          const std::function<bool(TPDFArray*)>& fn) {
  if (!start) return;
  struct Level {
    TPDFArray* Kids;
    int Next;
  };
  std::unordered_set<const TPDFDictionary*> entered{start};
  std::vector<Level> stack;
  if (TPDFArray* kids = KidsOf(start)) {
    stack.push_back({kids, 0});
  } else if (TPDFArray* names = ArrayEntry(start, "Names")) {
    fn(names);
    return;
  }
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.Next >= level.Kids->Count()) {
      stack.pop_back();
      continue;
    }
    TPDFDictionary* kid = ResolvedDictionary(level.Kids->Item(level.Next++));
    if (!kid || !entered.insert(kid).second || !enter(kid)) continue;
    if (TPDFArray* kids = KidsOf(kid)) {
      if (static_cast<int>(stack.size()) < limits::kMaxNameTreeDepth) stack.push_back({kids, 0});
    } else if (TPDFArray* names = ArrayEntry(kid, "Names")) {
      if (!fn(names)) return;
    }
  }
}

// The bounds a node's "Limits" state, or those found by walking it.
Bounds BoundsOf(TPDFDictionary* node) {
  Bounds bounds;
  if (auto [low, high] = LimitStrings(node); low) {
    bounds.Widen(low->Value());
    bounds.Widen(high->Value());
    return bounds;
  }
  Walk(
      node, [](const TPDFDictionary*) { return true; },
      [&](TPDFArray* names) {
        for (int i = 0; i + 1 < names->Count(); i += 2)
          if (const TPDFString* key = PairKey(names, i)) bounds.Widen(key->Value());
        return true;
      });
  return bounds;
}

// Widens a node's "Limits" to take `key`. A node without "Limits" is left
// so: the library does not guess bounds the file never stated.
void WidenLimits(TPDFDictionary* node, std::string_view key) {
  auto [low, high] = LimitStrings(node);
  if (!low) return;
  if (key < std::string_view(low->Value())) low->SetValue(key);
  if (key > std::string_view(high->Value())) high->SetValue(key);
}

}  // namespace

void TNameTree::ForEachLeaf(const std::function<bool(TPDFArray*)>& fn) const {
  Walk(
      root_, [](const TPDFDictionary*) { return true; }, fn);
}

bool TNameTree::Locate(std::string_view key, TPDFArray*& found, int& index) const {
  bool hit = false;
  Walk(
      root_,
      [key](const TPDFDictionary* node) {
        auto [low, high] = LimitStrings(node);
        return !low || (key >= std::string_view(low->Value()) &&
                        key <= std::string_view(high->Value()));
      },
      [&](TPDFArray* names) {
        const int i = FindPair(names, key);
        if (i < 0) return true;
        found = names;
        index = i;
        hit = true;
        return false;
      });
  return hit;
}

TPDFObject* TNameTree::Find(std::string_view key) const {
  TPDFArray* names = nullptr;
  int index = 0;
  if (!Locate(key, names, index)) return nullptr;
  return names->Item(index + 1);
}

bool TNameTree::Add(std::string_view key, TPDFObject* value) {
  if (!root_ || !value || Find(key)) return false;
  return Insert(key, value);
}

bool TNameTree::Set(std::string_view key, TPDFObject* value) {
  if (!root_ || !value) return false;
  TPDFArray* names = nullptr;
  int index = 0;
  if (!Locate(key, names, index)) return Insert(key, value);
  names->SetItem(index + 1, value);
  return true;
}

bool TNameTree::Insert(std::string_view key, TPDFObject* value) {
  TPDFStructure& pool = *root_->Owner;
  // Down from the root to the leaf where the key belongs.
  std::vector<TPDFDictionary*> path{root_};
  std::unordered_set<const TPDFDictionary*> entered{root_};
  TPDFDictionary* node = root_;
  while (TPDFArray* kids = KidsOf(node)) {
    if (static_cast<int>(path.size()) > limits::kMaxNameTreeDepth) return false;
    TPDFDictionary* chosen = nullptr;
    for (int i = 0; i < kids->Count(); ++i) {
      TPDFDictionary* kid = ResolvedDictionary(kids->Item(i));
      if (!kid || entered.count(kid)) continue;
      chosen = kid;
      const Bounds bounds = BoundsOf(kid);
      if (bounds.Known && key <= std::string_view(bounds.High)) break;
    }
    if (!chosen) return false;
    entered.insert(chosen);
    path.push_back(chosen);
    node = chosen;
  }
  TPDFArray* names = ArrayEntry(node, "Names");
  if (!names) {
    // A leaf without pairs (or a root whose "Kids" is empty) gets a
    // "Names" array of its own.
    node->RemoveKey("Kids");
    names = pool.NewEmptyArray();
    node->SetValueByName("Names", names);
    if (node != root_) {
      TPDFArray* limits = pool.NewEmptyArray();
      limits->Add(pool.NewString(key));
      limits->Add(pool.NewString(key));
      node->SetValueByName("Limits", limits);
    }
  }
  int insertAt = 0;
  for (int i = 0; i + 1 < names->Count(); i += 2) {
    const TPDFString* k = PairKey(names, i);
    if (k && std::string_view(k->Value()) < key) insertAt = i + 2;
  }
  names->Insert(insertAt, pool.NewString(key, TPDFString::Literal));
  names->Insert(insertAt + 1, value);
  for (std::size_t i = 1; i < path.size(); ++i) WidenLimits(path[i], key);
  return true;
}

int TNameTree::Count() const {
  int count = 0;
  ForEachLeaf([&](TPDFArray* names) {
    for (int i = 0; i + 1 < names->Count(); i += 2)
      if (PairKey(names, i)) ++count;
    return true;
  });
  return count;
}

Bytes TNameTree::KeyAt(int index) const {
  Bytes out;
  if (index < 1) return out;
  int seen = 0;
  ForEachLeaf([&](TPDFArray* names) {
    for (int i = 0; i + 1 < names->Count(); i += 2) {
      const TPDFString* key = PairKey(names, i);
      if (key && ++seen == index) {
        out = key->Value();
        return false;
      }
    }
    return true;
  });
  return out;
}

TPDFDictionary* CatalogNameTree(TPDFDocument& doc, std::string_view tree, bool make) {
  TPDFDictionary* catalog = nullptr;
  if (make) {
    catalog = doc.Catalog();
  } else if (TPDFObject* root = doc.Trailer->GetValue("Root", true)) {
    catalog = root->AsDictionary();
  }
  if (!catalog) return nullptr;
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* names = ResolvedDictionary(catalog->GetValue("Names"));
  if (!names) {
    if (!make) return nullptr;
    names = pool.NewDictionary();
    catalog->SetValueByName("Names", names);
  }
  TPDFDictionary* root = ResolvedDictionary(names->GetValue(tree));
  if (!root) {
    if (!make) return nullptr;
    root = pool.NewDictionary();
    root->SetValueByName("Names", pool.NewEmptyArray());
    names->SetValueByName(tree, root);
  }
  return root;
}

}  // namespace kestrel
