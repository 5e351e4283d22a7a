#include "pages/Outlines.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "Limits.h"
#include "document/TextConvert.h"
#include "objects/Handles.h"
#include "pages/Destinations.h"
#include "pages/OutlineEntries.h"

namespace kestrel {

namespace {

constexpr std::string_view kLinkKeys[] = {"Parent", "Prev", "Next", "First", "Last"};

}  // namespace

TPDFOutlines::TPDFOutlines(TPDFDocument& document) : document_(document) {}

// ---------------------------------------------------------------- identifiers

TPDFOutlines::Key TPDFOutlines::KeyOf(int32_t number, int32_t generation) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) |
         static_cast<uint32_t>(generation);
}

TPDFOutlines::Key TPDFOutlines::RefKey(const TPDFObject* value) {
  const TPDFIndRef* ref = value ? value->AsIndRef() : nullptr;
  if (!ref || ref->Number <= 0 || ref->Generation < 0) return 0;
  return KeyOf(ref->Number, ref->Generation);
}

// Outline dictionaries have no "Type" or "Outline" or "Outlines". Other
// dictionaries a broken file links in (a page, the catalog, a font) are not
// taken as items, so that no outline change can alter them.
TPDFDictionary* TPDFOutlines::Dict(Key key) {
  if (key == 0) return nullptr;
  TPDFObject* obj = document_.ResolveIndirect(static_cast<int32_t>(key >> 32),
                                              static_cast<int32_t>(key & 0xFFFFFFFFu));
  TPDFDictionary* dict = obj ? obj->AsDictionary() : nullptr;
  if (!dict || !dict->GetValue("Type")) return dict;
  const Bytes type = dict->TypeName();
  return type == "Outline" || type == "Outlines" ? dict : nullptr;
}

TPDFOutlines::Key TPDFOutlines::KeyOfId(int32_t id) {
  auto it = keyOfId_.find(id);
  if (it == keyOfId_.end() || !Dict(it->second)) return 0;
  return it->second;
}

int32_t TPDFOutlines::IdOf(Key key) {
  if (key == 0) return 0;
  auto it = idOfKey_.find(key);
  if (it != idOfKey_.end()) return it->second;
  if (!Indexed(key) && !Dict(key)) return 0;
  const int32_t id = NewHandleValue();
  if (id == 0) return 0;
  idOfKey_.emplace(key, id);
  keyOfId_.emplace(id, key);
  return id;
}

TPDFDictionary* TPDFOutlines::Find(int32_t id) {
  if (!Root()) return nullptr;
  return Dict(KeyOfId(id));
}

// ---------------------------------------------------------------- the index

TPDFOutlines::Key TPDFOutlines::Root() {
  TPDFDictionary* catalog = document_.Catalog();
  TPDFObject* value = catalog->GetValue("Outlines");
  Key key = RefKey(value);
  if (!key || !Dict(key)) {
    // A direct dictionary is kept but made indirect, so that items can name
    // it as their parent; anything else gives way to a new empty root.
    TPDFDictionary* direct = value && !value->IsIndirect ? value->AsDictionary() : nullptr;
    TPDFDictionary* root = direct;
    if (direct)
      catalog->DetachValue("Outlines");
    else
      root = document_.Pool().NewDictionary();
    const TPDFIndObj* entry = document_.AddIndirect(root);
    if (!entry) {
      if (direct)
        catalog->SetValueByName("Outlines", direct);
      else
        root->Release();
      return 0;
    }
    key = KeyOf(entry->Number, entry->Generation);
    catalog->SetValueByName("Outlines",
                               document_.Pool().NewReference(entry->Number, entry->Generation));
  }
  if (!built_ || key != root_) Build(key);
  return key;
}

void TPDFOutlines::Build(Key root) {
  nodes_.clear();
  order_.clear();
  orderValid_ = false;
  root_ = root;
  nodes_.emplace(root, Node{});
  WalkBelow(root, 0);
  built_ = true;
}

// Outline order with an explicit path instead of recursion: `path` holds
// the item whose children are being walked and its ancestors up to `top`.
// An item is taken when its reference names a dictionary not taken before.
void TPDFOutlines::WalkBelow(Key top, int depth) {
  nodes_[top].First = nodes_[top].Last = 0;
  TPDFDictionary* topDict = Dict(top);
  if (!topDict || depth >= limits::kMaxOutlineDepth) return;
  std::vector<Key> path{top};
  Key prev = 0;
  Key candidate = RefKey(topDict->GetValue("First"));
  while (true) {
    const Key parent = path.back();
    TPDFDictionary* item = candidate && !Indexed(candidate) ? Dict(candidate) : nullptr;
    if (item) {
      Node node;
      node.Parent = parent;
      node.Prev = prev;
      nodes_.emplace(candidate, node);
      if (prev)
        nodes_[prev].Next = candidate;
      else
        nodes_[parent].First = candidate;
      nodes_[parent].Last = candidate;
      if (depth + static_cast<int>(path.size()) < limits::kMaxOutlineDepth) {
        path.push_back(candidate);
        prev = 0;
        candidate = RefKey(item->GetValue("First"));
      } else {
        prev = candidate;
        candidate = RefKey(item->GetValue("Next"));
      }
      continue;
    }
    // The list of `parent`'s children ends here; go on after `parent`.
    if (path.size() == 1) break;
    path.pop_back();
    prev = parent;
    TPDFDictionary* done = Dict(parent);
    candidate = done ? RefKey(done->GetValue("Next")) : 0;
  }
}

void TPDFOutlines::BuildOrder() {
  order_.clear();
  Key key = nodes_[root_].First;
  while (key && order_.size() < nodes_.size()) {
    order_.push_back(key);
    const Node& node = nodes_.at(key);
    if (node.First) {
      key = node.First;
      continue;
    }
    Key up = key;
    key = 0;
    while (up && up != root_) {
      const Node& above = nodes_.at(up);
      if (above.Next) {
        key = above.Next;
        break;
      }
      up = above.Parent;
    }
  }
  orderValid_ = true;
}

void TPDFOutlines::Forget(Key top) {
  std::vector<Key> work{top};
  while (!work.empty()) {
    const Key key = work.back();
    work.pop_back();
    auto it = nodes_.find(key);
    if (it == nodes_.end()) continue;
    for (Key child = it->second.First; child;) {
      work.push_back(child);
      auto c = nodes_.find(child);
      child = c == nodes_.end() ? 0 : c->second.Next;
    }
    nodes_.erase(it);
  }
  orderValid_ = false;
}

TPDFOutlines::Node TPDFOutlines::LinksOf(Key key) {
  auto it = nodes_.find(key);
  if (it != nodes_.end()) return it->second;
  Node links;
  if (TPDFDictionary* dict = Dict(key)) {
    links.Parent = RefKey(dict->GetValue("Parent"));
    links.Prev = RefKey(dict->GetValue("Prev"));
    links.Next = RefKey(dict->GetValue("Next"));
    links.First = RefKey(dict->GetValue("First"));
    links.Last = RefKey(dict->GetValue("Last"));
  }
  return links;
}

void TPDFOutlines::SetLink(Key key, Link link, Key value) {
  const std::string_view name = kLinkKeys[static_cast<int>(link)];
  if (TPDFDictionary* dict = Dict(key)) {
    if (value)
      PutReference(*dict, name, static_cast<int32_t>(value >> 32),
                   static_cast<int32_t>(value & 0xFFFFFFFFu));
    else
      dict->RemoveKey(name);
  }
  auto it = nodes_.find(key);
  if (it == nodes_.end()) return;
  Node& node = it->second;
  switch (link) {
    case Link::Parent: node.Parent = value; break;
    case Link::Prev: node.Prev = value; break;
    case Link::Next: node.Next = value; break;
    case Link::First: node.First = value; break;
    case Link::Last: node.Last = value; break;
  }
}

// Parents in the index lead to the root without a loop; only a chain of
// "Parent" entries outside the walked tree needs watching for one.
std::vector<TPDFOutlines::Key> TPDFOutlines::Ancestors(Key key) {
  std::vector<Key> chain;
  std::unordered_set<Key> seen;
  Key at = key;
  while (chain.size() <= static_cast<std::size_t>(limits::kMaxOutlineDepth)) {
    const Key next = LinksOf(at).Parent;
    if (!next) break;
    if (!Indexed(at)) {
      if (seen.empty()) seen.insert(key);
      if (!seen.insert(next).second) break;
    }
    chain.push_back(next);
    at = next;
  }
  return chain;
}

// ---------------------------------------------------------------- counts

namespace {

// The item's "Count" as a number; 0 when it is missing or no number.
int64_t CountOf(const TPDFDictionary& dict) {
  const TPDFObject* value = dict.GetValue("Count", true);
  const TPDFNumeric* count = value ? value->AsNumeric() : nullptr;
  return count ? count->AsInteger() : 0;
}

}  // namespace

int64_t TPDFOutlines::Weight(Key key) {
  TPDFDictionary* dict = Dict(key);
  return 1 + (dict ? std::abs(CountOf(*dict)) : 0);
}

void TPDFOutlines::AdjustCounts(Key start, int64_t delta, bool inTree) {
  if (!OnSide(start, inTree)) return;
  std::vector<Key> chain{start};
  const std::vector<Key> above = Ancestors(start);
  chain.insert(chain.end(), above.begin(), above.end());
  for (Key key : chain) {
    if (!OnSide(key, inTree)) break;
    TPDFDictionary* dict = Dict(key);
    if (!dict) continue;
    const int64_t present = CountOf(*dict);
    const int64_t magnitude =
        std::clamp<int64_t>(std::abs(present) + delta, 0, std::numeric_limits<int32_t>::max());
    if (magnitude == 0 && !dict->GetValue("Count")) continue;
    PutNumber(*dict, "Count", static_cast<double>(present < 0 ? -magnitude : magnitude));
  }
}

bool TPDFOutlines::SetOpen(int32_t id, bool open) {
  TPDFDictionary* dict = Find(id);
  if (!dict) return false;
  const TPDFObject* value = dict->GetValue("Count", true);
  const TPDFNumeric* count = value ? value->AsNumeric() : nullptr;
  if (count && ((open && count->Value() < 0) || (!open && count->Value() > 0)))
    PutNumber(*dict, "Count", -count->Value());
  return true;
}

// ---------------------------------------------------------------- changes

int32_t TPDFOutlines::Add(int32_t parentId, std::string_view title, bool withDestination,
                          int32_t page, double position) {
  const Key root = Root();
  if (!root) return 0;
  const Key parent = parentId == 0 ? root : KeyOfId(parentId);
  if (!parent) return 0;
  const std::vector<Key> above = Ancestors(parent);
  if (static_cast<int>(above.size()) >= limits::kMaxOutlineDepth) return 0;

  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* item = pool.NewDictionary();
  const TPDFIndObj* entry = document_.AddIndirect(item);
  if (!entry) {
    item->Release();
    return 0;
  }
  const Key key = KeyOf(entry->Number, entry->Generation);

  // The new item comes last in outline order when its parent's subtree
  // does: when the parent and each of its ancestors is the last child of
  // the one above.
  bool appendsOrder = orderValid_ && Indexed(parent);
  for (Key k = parent; appendsOrder && k != root;) {
    const Key up = nodes_.at(k).Parent;
    appendsOrder = up && nodes_.at(up).Last == k;
    k = up;
  }

  if (Indexed(parent)) nodes_.emplace(key, Node{});
  item->SetValueByName("Title", pool.NewString(HostToPdfText(title)));
  SetLink(key, Link::Parent, parent);
  if (withDestination)
    item->SetValueByName("Dest", TPDFDestinations::Of(document_).NewDestination(page, position, 0));
  const bool inTree = Indexed(parent);
  Key last = LinksOf(parent).Last;
  if (!OnSide(last, inTree)) last = 0;
  if (last) {
    SetLink(key, Link::Prev, last);
    SetLink(last, Link::Next, key);
  } else {
    SetLink(parent, Link::First, key);
  }
  SetLink(parent, Link::Last, key);
  AdjustCounts(parent, 1, inTree);

  if (appendsOrder)
    order_.push_back(key);
  else
    orderValid_ = false;
  return IdOf(key);
}

// Takes the item out of its list: its neighbours and parent are linked
// past it, and its own "Next", "Prev" and "Parent" go. Only items on the
// same side of the walked tree as the item are touched, so that taking out
// an item outside it never changes the tree.
void TPDFOutlines::Unlink(Key key) {
  const Node links = LinksOf(key);
  const bool inTree = Indexed(key);
  if (OnSide(links.Next, inTree)) SetLink(links.Next, Link::Prev, links.Prev);
  if (OnSide(links.Prev, inTree)) SetLink(links.Prev, Link::Next, links.Next);
  if (OnSide(links.Parent, inTree)) {
    const Node parent = LinksOf(links.Parent);
    if (parent.First == key) SetLink(links.Parent, Link::First, links.Next);
    if (parent.Last == key) SetLink(links.Parent, Link::Last, links.Prev);
  }
  SetLink(key, Link::Next, 0);
  SetLink(key, Link::Prev, 0);
  SetLink(key, Link::Parent, 0);
  orderValid_ = false;
}

bool TPDFOutlines::Remove(int32_t id) {
  const Key root = Root();
  const Key key = KeyOfId(id);
  if (!root || !key || key == root) return false;
  const Key parent = LinksOf(key).Parent;
  const int64_t weight = Weight(key);
  const bool inTree = Indexed(key);
  Unlink(key);
  if (inTree) Forget(key);
  // Its children stay behind: it becomes a leaf, which counts nothing.
  SetLink(key, Link::First, 0);
  SetLink(key, Link::Last, 0);
  if (TPDFDictionary* dict = Dict(key)) dict->RemoveKey("Count");
  AdjustCounts(parent, -weight, inTree);
  return true;
}

bool TPDFOutlines::Move(int32_t id, int32_t siblingId, bool after) {
  const Key root = Root();
  const Key key = KeyOfId(id);
  const Key sibling = KeyOfId(siblingId);
  if (!root || !key || !sibling || key == sibling || key == root || sibling == root) return false;
  const std::vector<Key> siblingAbove = Ancestors(sibling);
  if (siblingAbove.empty() || !Dict(siblingAbove.front())) return false;
  // Next to one of its own descendants the item would become its own
  // ancestor, and the outline a loop.
  if (std::find(siblingAbove.begin(), siblingAbove.end(), key) != siblingAbove.end()) return false;
  const Key parent = siblingAbove.front();

  const int64_t weight = Weight(key);
  const Key oldParent = LinksOf(key).Parent;
  const bool wasIndexed = Indexed(key);
  const bool joinsTree = Indexed(sibling);
  Unlink(key);
  AdjustCounts(oldParent, -weight, wasIndexed);
  if (wasIndexed && !joinsTree) Forget(key);
  if (!wasIndexed && joinsTree) nodes_.emplace(key, Node{});

  // Neighbours on the other side of the walked tree stay as they are.
  const Node near = LinksOf(sibling);
  const Key next = OnSide(near.Next, joinsTree) ? near.Next : 0;
  const Key prev = OnSide(near.Prev, joinsTree) ? near.Prev : 0;
  const bool parentOnSide = OnSide(parent, joinsTree);
  if (after) {
    if (next) SetLink(next, Link::Prev, key);
    SetLink(key, Link::Next, next);
    SetLink(sibling, Link::Next, key);
    SetLink(key, Link::Prev, sibling);
    if (parentOnSide && LinksOf(parent).Last == sibling) SetLink(parent, Link::Last, key);
  } else {
    if (prev) SetLink(prev, Link::Next, key);
    SetLink(key, Link::Prev, prev);
    SetLink(sibling, Link::Prev, key);
    SetLink(key, Link::Next, sibling);
    if (parentOnSide && LinksOf(parent).First == sibling) SetLink(parent, Link::First, key);
  }
  SetLink(key, Link::Parent, parent);
  // An item that joins the walked tree brings the items below it.
  if (!wasIndexed && joinsTree) WalkBelow(key, static_cast<int>(Ancestors(key).size()));
  AdjustCounts(parent, weight, joinsTree);
  orderValid_ = false;
  return true;
}

// ---------------------------------------------------------------- walking

int32_t TPDFOutlines::Count() {
  if (!Root()) return 0;
  return static_cast<int32_t>(std::min<std::size_t>(nodes_.size() - 1, INT32_MAX));
}

int32_t TPDFOutlines::IdAt(int32_t index) {
  if (!Root() || index < 1) return 0;
  if (!orderValid_) BuildOrder();
  if (static_cast<std::size_t>(index) > order_.size()) return 0;
  return IdOf(order_[static_cast<std::size_t>(index) - 1]);
}

int32_t TPDFOutlines::First() {
  const Key root = Root();
  return root ? IdOf(nodes_[root].First) : 0;
}

int32_t TPDFOutlines::FirstChild(int32_t id) {
  const Key key = Root() ? KeyOfId(id) : 0;
  return key ? IdOf(LinksOf(key).First) : 0;
}

int32_t TPDFOutlines::Next(int32_t id) {
  const Key key = Root() ? KeyOfId(id) : 0;
  return key ? IdOf(LinksOf(key).Next) : 0;
}

int32_t TPDFOutlines::Prev(int32_t id) {
  const Key key = Root() ? KeyOfId(id) : 0;
  return key ? IdOf(LinksOf(key).Prev) : 0;
}

int32_t TPDFOutlines::Parent(int32_t id) {
  const Key key = Root() ? KeyOfId(id) : 0;
  return key ? IdOf(LinksOf(key).Parent) : 0;
}

}  // namespace kestrel
