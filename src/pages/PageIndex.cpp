/*
 * Finds, removes and inserts page references in the page tree, keeping its "Count" entries and a
 * per-node cache in step. For each node visited the cache holds running page totals over its kids
 * and each kid's kind, filled lazily as Locate searches, so later lookups binary-search instead of
 * re-reading kids. An entry counts only while the node's "Kids" is the same array object of the
 * same length. Remove and Insert patch the holder's entry, then ChangeCounts adjusts "Count" on
 * every node of the path and the running totals above; Rebalance afterwards splits overlong "Kids"
 * arrays into new "Pages" nodes along that path.
 */
#include "pages/PageIndex.h"

#include <algorithm>

#include "Limits.h"
#include "document/Document.h"

namespace kestrel {

namespace {

// Accepts a null node so callers can pass Resolve's result straight in; a node without an array
// "Kids" gives null.
TPDFArray* KidsOf(TPDFDictionary* node) {
  TPDFObject* kids = node ? node->GetValue("Kids", true) : nullptr;
  return kids ? kids->AsArray() : nullptr;
}

}  // namespace

// A missing or negative "Count" counts as 0 pages, so such a node takes no share of the page
// numbers.
int64_t PageNodeCount(const TPDFDictionary* node) {
  const int32_t count = node->GetInteger("Count", 0);
  return count < 0 ? 0 : count;
}

TPDFDictionary* TPDFPageIndex::Resolve(const TPageNodeRef& ref) {
  // Number 0 stands for a root held directly rather than as an indirect object; RootRef returns
  // exactly that for such a root.
  if (ref.Number == 0) return document_.PagesRoot();
  TPDFObject* obj = document_.ResolveIndirect(ref.Number, ref.Generation);
  return obj ? obj->AsDictionary() : nullptr;
}

TPageNodeRef TPDFPageIndex::RootRef() {
  TPDFDictionary* root = document_.PagesRoot();
  // The empty reference is the marker Resolve maps back to the root.
  if (!root || !root->IsIndirect) return {};
  return {root->IndirectNumber, root->IndirectGeneration};
}

TPDFPageIndex::NodeInfo* TPDFPageIndex::ValidInfo(const TPageNodeRef& ref, const TPDFArray* kids) {
  auto it = nodes_.find(Key(ref));
  if (it == nodes_.end()) return nullptr;
  // An entry holds only for the array object and length it was built for; a replaced array, or one
  // changed outside Insert and Remove, discards it so the totals are rebuilt from the kids.
  if (it->second.Kids != kids || it->second.Count != kids->Count()) {
    nodes_.erase(it);
    return nullptr;
  }
  return &it->second;
}

TPDFPageIndex::NodeInfo& TPDFPageIndex::InfoFor(const TPageNodeRef& ref, const TPDFArray* kids) {
  if (NodeInfo* info = ValidInfo(ref, kids)) return *info;
  // A fresh entry has no running totals yet; FirstReaching reads kids into it on demand.
  NodeInfo& info = nodes_[Key(ref)];
  info.Kids = kids;
  info.Count = kids->Count();
  return info;
}

// Only references to dictionaries typed "Pages" or "Page" take a share of
// the page numbers.
uint8_t TPDFPageIndex::KindOf(const TPDFObject* item, int64_t& pages) {
  pages = 0;
  // KidsRead counts every kid inspected, and LastKidNumber and LastKidGeneration keep the last
  // reference seen, even one then skipped.
  ++KidsRead;
  const TPDFIndRef* ref = item->AsIndRef();
  if (!ref) return kSkip;
  LastKidNumber = ref->Number;
  LastKidGeneration = ref->Generation;
  TPDFObject* target = document_.ResolveIndirect(ref->Number, ref->Generation);
  const TPDFDictionary* kid = target ? target->AsDictionary() : nullptr;
  if (!kid) return kSkip;
  const Bytes type = kid->TypeName();
  if (type == "Pages") {
    // A node's share is its own "Count" as written, not a recount of its subtree.
    pages = PageNodeCount(kid);
    return kNode;
  }
  if (type == "Page") {
    pages = 1;
    return kPage;
  }
  return kSkip;
}

int TPDFPageIndex::FirstReaching(NodeInfo& info, TPDFArray* kids, int64_t target) {
  // Ends never decreases, so lower_bound gives the first kid whose running total reaches the
  // target: a page, a node of 3 and a page give Ends [1, 4, 5], and target 3 gives index 1. Kids
  // with share 0 (skipped or empty nodes) repeat the previous total and are never picked, since
  // the target is always above it.
  if (!info.Ends.empty() && info.Ends.back() >= target)
    return static_cast<int>(std::lower_bound(info.Ends.begin(), info.Ends.end(), target) -
                            info.Ends.begin());
  // Read further kids.
  while (static_cast<int>(info.Ends.size()) < kids->Count()) {
    const int i = static_cast<int>(info.Ends.size());
    int64_t pages = 0;
    const uint8_t kind = KindOf(kids->Item(i), pages);
    info.Ends.push_back((info.Ends.empty() ? 0 : info.Ends.back()) + pages);
    info.Kinds.push_back(kind);
    if (info.Ends.back() >= target) return i;
  }
  // -1 once every kid is read and the node holds fewer pages than the target.
  return -1;
}

bool TPDFPageIndex::Locate(int32_t number, TPagePlace& place) {
  place.Path.clear();
  TPageNodeRef ref = RootRef();
  TPDFDictionary* node = document_.PagesRoot();
  if (!node || number <= 0) return false;
  int64_t target = number;  // the page's number counted from the start of `node`
  // The depth cap ends a walk that would loop forever in a damaged tree.
  for (int depth = 0; depth <= limits::kMaxPageTreeDepth; ++depth) {
    TPDFArray* kids = KidsOf(node);
    if (!kids) return false;
    NodeInfo& info = InfoFor(ref, kids);
    const int i = FirstReaching(info, kids, target);
    if (i < 0) return false;
    const TPDFIndRef* kid = kids->Item(i)->AsIndRef();
    if (!kid) return false;
    LastKidNumber = kid->Number;
    LastKidGeneration = kid->Generation;
    // Each step records the node and the kid taken in it; the last step names the node holding the
    // page.
    place.Path.push_back({ref, i});
    const TPageNodeRef kidRef{kid->Number, kid->Generation};
    if (info.Kinds[static_cast<std::size_t>(i)] == kPage) {
      place.Page = kidRef;
      return true;
    }
    // Continuing the example, target 3 in kid 1 with Ends[0] = 1 becomes page 2 inside that node.
    target -= i > 0 ? info.Ends[static_cast<std::size_t>(i) - 1] : 0;
    node = Resolve(kidRef);
    ref = kidRef;
    if (!node) return false;
  }
  return false;
}

void TPDFPageIndex::ChangeCounts(const std::vector<TPagePlace::Step>& path, int64_t delta) {
  TPDFStructure& pool = document_.Pool();
  bool repeated = false;
  // From the holder upward, so each node's change is known before the node above shifts its
  // running totals.
  for (std::size_t level = path.size(); level-- > 0;) {
    TPDFDictionary* node = Resolve(path[level].Node);
    if (!node) continue;
    // A node met twice on one path (a loop in a damaged tree) counts once,
    // and what was learnt about such a tree is dropped afterwards.
    bool seen = false;
    for (std::size_t above = level + 1; above < path.size() && !seen; ++above)
      seen = path[above].Node == path[level].Node;
    if (seen) {
      repeated = true;
      continue;
    }
    const int64_t before = PageNodeCount(node);
    // Clamped at 0, so the change passed upward is the clamped difference, which may differ from
    // delta.
    const int64_t after = std::max<int64_t>(0, before + delta);
    // A number in place takes the new value (a new entry would cost a new
    // key object each time).
    TPDFObject* present = node->GetValue("Count");
    if (TPDFNumeric* number = present ? present->AsNumeric() : nullptr)
      number->SetValue(static_cast<double>(after));
    else
      node->SetValueByName("Count", pool.NewNumber(static_cast<double>(after)));
    // At the root, or when clamping left the count unchanged, nothing above needs adjusting.
    if (level == 0 || after == before) continue;
    // The node above counted this node's pages in its running counts.
    const TPagePlace::Step& above = path[level - 1];
    TPDFArray* kids = KidsOf(Resolve(above.Node));
    NodeInfo* info = kids ? ValidInfo(above.Node, kids) : nullptr;
    if (!info) continue;
    // Only kids from this node's position on include its pages in their running totals.
    for (std::size_t k = static_cast<std::size_t>(above.Index); k < info->Ends.size(); ++k)
      info->Ends[k] += after - before;
  }
  // Totals learnt along a looping path may be off, so the cache is dropped.
  if (repeated) Clear();
}

bool TPDFPageIndex::Remove(const TPagePlace& place) {
  if (place.Path.empty()) return false;
  const TPagePlace::Step& holder = place.Holder();
  TPDFArray* kids = KidsOf(Resolve(holder.Node));
  if (!kids || holder.Index < 0 || holder.Index >= kids->Count()) return false;
  const TPDFIndRef* ref = kids->Item(holder.Index)->AsIndRef();
  // A place whose index no longer names this page is refused, leaving the tree untouched.
  if (!ref || TPageNodeRef{ref->Number, ref->Generation} != place.Page) return false;
  // Fetched before the delete, since afterwards the length no longer matches and ValidInfo would
  // discard the entry instead of letting it be patched.
  NodeInfo* info = ValidInfo(holder.Node, kids);
  kids->Delete(holder.Index);
  if (info) {
    info->Count = kids->Count();
    const std::size_t at = static_cast<std::size_t>(holder.Index);
    if (at < info->Ends.size()) {
      // The removed kid's share comes off every later total: Ends [1, 4, 5] with kid 1 removed
      // become [1, 2].
      const int64_t share = info->Ends[at] - (at > 0 ? info->Ends[at - 1] : 0);
      info->Ends.erase(info->Ends.begin() + static_cast<std::ptrdiff_t>(at));
      info->Kinds.erase(info->Kinds.begin() + static_cast<std::ptrdiff_t>(at));
      for (std::size_t k = at; k < info->Ends.size(); ++k) info->Ends[k] -= share;
    }
  }
  // The holder's totals were patched above; ChangeCounts lowers "Count" along the path and shifts
  // the totals of the nodes above.
  ChangeCounts(place.Path, -1);
  return true;
}

bool TPDFPageIndex::Insert(const std::vector<TPagePlace::Step>& path, int index,
                           const std::vector<TPDFIndRef*>& pages) {
  // Insert takes the references: on any failure all of them are released, so the caller must not
  // use them again.
  auto releaseAll = [&pages] {
    for (TPDFIndRef* ref : pages)
      if (ref) ref->Release();
  };
  TPDFDictionary* holder = path.empty() ? nullptr : Resolve(path.back().Node);
  if (!holder) {
    releaseAll();
    return false;
  }
  TPDFArray* kids = KidsOf(holder);
  if (!kids) {
    // A holder without "Kids" gets an empty array, so appending to a bare node works.
    kids = document_.Pool().NewEmptyArray();
    holder->SetValueByName("Kids", kids);
  }
  // An index equal to the count appends.
  if (index < 0 || index > kids->Count()) {
    releaseAll();
    return false;
  }
  // For a new or replaced array no entry holds, and the cache is left to be rebuilt.
  NodeInfo* info = ValidInfo(path.back().Node, kids);
  int added = 0;
  for (TPDFIndRef* ref : pages) {
    // Null entries are skipped, so `added` can be below pages.size(), and only `added` feeds the
    // counts.
    if (!ref) continue;
    kids->Insert(index + added, ref);
    ++added;
  }
  if (info) {
    info->Count = kids->Count();
    const std::size_t at = static_cast<std::size_t>(index);
    if (at <= info->Ends.size()) {
      const int64_t start = at > 0 ? info->Ends[at - 1] : 0;
      for (std::size_t k = at; k < info->Ends.size(); ++k) info->Ends[k] += added;
      std::vector<int64_t> ends(static_cast<std::size_t>(added));
      // Each inserted kid is taken as one page. With Ends [1, 4, 5], two kids at index 3 append
      // [6, 7]; at index 1, [2, 3] go in and the later totals become [6, 7].
      for (int k = 0; k < added; ++k) ends[static_cast<std::size_t>(k)] = start + k + 1;
      info->Ends.insert(info->Ends.begin() + static_cast<std::ptrdiff_t>(at), ends.begin(),
                        ends.end());
      info->Kinds.insert(info->Kinds.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<std::size_t>(added), kPage);
    }
  }
  ChangeCounts(path, added);
  return true;
}

TPDFArray* TPDFPageIndex::SplitKids(const TPageNodeRef& owner, const TPDFArray* kids,
                                     std::size_t start, std::size_t end,
                                     std::vector<int64_t>& counts) {
  TPDFStructure& pool = document_.Pool();
  TPDFArray* refs = pool.NewEmptyArray();
  // Kids start..end-1 are cut into groups of GroupSize, the last possibly shorter: GroupSize 4
  // over kids 0..9 makes groups of 4, 4 and 2.
  for (std::size_t first = start; first < end; first += static_cast<std::size_t>(GroupSize)) {
    const std::size_t last = std::min(end, first + static_cast<std::size_t>(GroupSize));
    TPDFDictionary* group = pool.NewDictionary();
    TPDFArray* chunk = pool.NewEmptyArray();
    NodeInfo info;
    int64_t pages = 0;
    for (std::size_t i = first; i < last; ++i) {
      int64_t share = 0;
      // The group's cache entry is built while copying, so the new node needs no reading later.
      info.Kinds.push_back(KindOf(kids->Item(static_cast<int>(i)), share));
      info.Ends.push_back(pages += share);
      chunk->Add(kids->Item(static_cast<int>(i)));
    }
    group->SetValueByName("Type", pool.SharedName("Pages"));
    group->SetValueByName("Parent", pool.NewReference(owner.Number, owner.Generation));
    group->SetValueByName("Kids", chunk);
    // The sum of the kids' shares, so skipped kids add nothing.
    group->SetValueByName("Count", pool.NewNumber(static_cast<double>(pages)));
    TPDFIndRef* groupRef = document_.MakeReference(group);
    // The kids now hang from the group.
    for (std::size_t i = first; i < last; ++i) {
      // Skipped kids have no dictionary to re-parent; for the others KindOf has already shown the
      // item is a reference.
      if (info.Kinds[i - first] == kSkip) continue;
      const TPDFIndRef* kid = kids->Item(static_cast<int>(i))->AsIndRef();
      if (TPDFDictionary* dict = Resolve({kid->Number, kid->Generation}))
        dict->SetValueByName("Parent",
                                   pool.NewReference(groupRef->Number, groupRef->Generation));
    }
    info.Kids = chunk;
    info.Count = chunk->Count();
    // The new group's entry is keyed by its new object number and valid for the array just built.
    nodes_[Key({groupRef->Number, groupRef->Generation})] = std::move(info);
    refs->Add(groupRef);
    // One page total per group, in group order, for the caller's cache entry.
    counts.push_back(pages);
  }
  return refs;
}

void TPDFPageIndex::Rebalance(const std::vector<TPagePlace::Step>& path) {
  // A GroupSize below 2 turns rebalancing off.
  if (GroupSize < 2 || path.empty()) return;
  for (std::size_t a = 0; a < path.size(); ++a)
    for (std::size_t b = a + 1; b < path.size(); ++b)
      if (path[a].Node == path[b].Node) return;  // a loop: left as it is
  TPDFStructure& pool = document_.Pool();
  // From the deepest node upward; the walk stops at the first node not over LargestNode.
  for (std::size_t level = path.size(); level-- > 0;) {
    const TPageNodeRef ref = path[level].Node;
    TPDFDictionary* node = Resolve(ref);
    TPDFObject* value = node ? node->GetValue("Kids") : nullptr;
    TPDFArray* kids = value ? value->AsArray() : nullptr;
    // A root held directly (number 0) is never split, since the new nodes need a reference to name
    // it as their parent.
    if (!kids || kids->Count() <= LargestNode || ref.Number == 0) return;
    const std::size_t count = static_cast<std::size_t>(kids->Count());
    const int64_t groups = (static_cast<int64_t>(count) + GroupSize - 1) / GroupSize;
    // Each group takes a new object number; a split that would pass the limit is not made.
    if (document_.HighestNumber() + groups > limits::kMaxObjectNumber) return;
    std::vector<int64_t> counts;
    // Below the root, the node keeps its first kids and new nodes beside it
    // in its parent take the others, so that the tree stays shallow; the
    // root (or a node its parent no longer lists) gets new nodes below it.
    TPDFDictionary* parent = level > 0 ? Resolve(path[level - 1].Node) : nullptr;
    TPDFObject* parentValue = parent ? parent->GetValue("Kids") : nullptr;
    TPDFArray* parentKids = parentValue ? parentValue->AsArray() : nullptr;
    int at = -1;
    // Finds where the node sits among its parent's kids; the first match is used.
    for (int i = 0; parentKids && i < parentKids->Count() && at < 0; ++i) {
      const TPDFIndRef* kid = parentKids->Item(i)->AsIndRef();
      if (kid && TPageNodeRef{kid->Number, kid->Generation} == ref) at = i;
    }
    // At the root there is no parent, so the kids move one level down into new nodes and the tree
    // grows by a level; the walk ends there.
    if (at < 0) {
      TPDFArray* below = SplitKids(ref, kids, 0, count, counts);
      NodeInfo info;
      int64_t total = 0;
      for (int64_t pages : counts) {
        info.Ends.push_back(total += pages);
        info.Kinds.push_back(kNode);
      }
      info.Kids = below;
      info.Count = below->Count();
      // The old array lets go of the kids, which the new nodes hold now.
      node->SetValueByName("Kids", below);
      // The node's entry is rebuilt with one kNode kid per group and their running totals.
      nodes_[Key(ref)] = std::move(info);
      return;
    }
    const TPageNodeRef parentRef = path[level - 1].Node;
    const std::size_t keep = static_cast<std::size_t>(GroupSize);
    // Groups made from kid GroupSize onward name the parent as theirs, since they go beside the
    // node: with GroupSize 4, a node at parent index 2 with 10 kids keeps 0..3, and groups of 4..7
    // and 8..9 go in at parent indexes 3 and 4.
    TPDFArray* siblings = SplitKids(parentRef, kids, keep, count, counts);
    // The node keeps its first kids.
    TPDFArray* kept = pool.NewEmptyArray();
    int64_t keptPages = 0;
    for (std::size_t i = 0; i < keep; ++i) {
      int64_t share = 0;
      KindOf(kids->Item(static_cast<int>(i)), share);
      keptPages += share;
      kept->Add(kids->Item(static_cast<int>(i)));
    }
    node->SetValueByName("Kids", kept);
    TPDFObject* present = node->GetValue("Count");
    if (TPDFNumeric* number = present ? present->AsNumeric() : nullptr)
      number->SetValue(static_cast<double>(keptPages));
    else
      node->SetValueByName("Count", pool.NewNumber(static_cast<double>(keptPages)));
    // The node's entry is dropped because its "Kids" array was replaced.
    nodes_.erase(Key(ref));
    // The parent gets new references to the groups; the temporary array holding the originals is
    // released after.
    for (int i = 0; i < siblings->Count(); ++i)
      parentKids->Insert(at + 1 + i, pool.NewReference(siblings->Item(i)->AsIndRef()->Number,
                                                       siblings->Item(i)->AsIndRef()->Generation));
    siblings->Release();
    // The parent's totals no longer match its kids, so its entry is dropped; its "Count" stays, as
    // its pages only moved between its kids.
    nodes_.erase(Key(parentRef));
    // The parent may have grown too large in turn.
  }
}

}  // namespace kestrel
