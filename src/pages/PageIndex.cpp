#include "pages/PageIndex.h"

#include <algorithm>
#include <unordered_set>

#include "Limits.h"
#include "document/Document.h"

namespace kestrel {

namespace {

TPDFArray* KidsOf(TPDFDictionary* node) {
  TPDFObject* kids = node ? node->GetValue("Kids", true) : nullptr;
  return kids ? kids->AsArray() : nullptr;
}

}  // namespace

int64_t PageNodeCount(const TPDFDictionary* node) {
  const int32_t count = node->GetInteger("Count", 0);
  return count < 0 ? 0 : count;
}

TPDFDictionary* TPDFPageIndex::Resolve(const TPageNodeRef& ref) {
  if (ref.Number == 0) return document_.PagesRoot();
  TPDFObject* obj = document_.ResolveIndirect(ref.Number, ref.Generation);
  return obj ? obj->AsDictionary() : nullptr;
}

TPageNodeRef TPDFPageIndex::RootRef() {
  TPDFDictionary* root = document_.PagesRoot();
  if (!root || !root->IsIndirect) return {};
  return {root->IndirectNumber, root->IndirectGeneration};
}

TPDFPageIndex::NodeInfo* TPDFPageIndex::ValidInfo(const TPageNodeRef& ref, const TPDFArray* kids) {
  auto it = nodes_.find(Key(ref));
  if (it == nodes_.end()) return nullptr;
  if (it->second.Kids != kids || it->second.Count != kids->Count()) {
    nodes_.erase(it);
    return nullptr;
  }
  return &it->second;
}

TPDFPageIndex::NodeInfo& TPDFPageIndex::InfoFor(const TPageNodeRef& ref, const TPDFArray* kids) {
  if (NodeInfo* info = ValidInfo(ref, kids)) return *info;
  NodeInfo& info = nodes_[Key(ref)];
  info.Kids = kids;
  info.Count = kids->Count();
  return info;
}

int TPDFPageIndex::FirstReaching(NodeInfo& info, TPDFArray* kids, int64_t target) {
  if (!info.Ends.empty() && info.Ends.back() >= target)
    return static_cast<int>(std::lower_bound(info.Ends.begin(), info.Ends.end(), target) -
                            info.Ends.begin());
  // Read further kids. Only references to dictionaries typed "Pages" or
  // "Page" take a share of the page numbers.
  while (static_cast<int>(info.Ends.size()) < kids->Count()) {
    const int i = static_cast<int>(info.Ends.size());
    uint8_t kind = kSkip;
    int64_t pages = 0;
    if (const TPDFIndRef* ref = kids->Item(i)->AsIndRef()) {
      LastKidNumber = ref->Number;
      LastKidGeneration = ref->Generation;
      TPDFObject* target = document_.ResolveIndirect(ref->Number, ref->Generation);
      if (const TPDFDictionary* kid = target ? target->AsDictionary() : nullptr) {
        const Bytes type = kid->TypeName();
        if (type == "Pages") {
          kind = kNode;
          pages = PageNodeCount(kid);
        } else if (type == "Page") {
          kind = kPage;
          pages = 1;
        }
      }
    }
    info.Ends.push_back((info.Ends.empty() ? 0 : info.Ends.back()) + pages);
    info.Kinds.push_back(kind);
    if (info.Ends.back() >= target) return i;
  }
  return -1;
}

bool TPDFPageIndex::Locate(int32_t number, TPagePlace& place) {
  place.Path.clear();
  TPageNodeRef ref = RootRef();
  TPDFDictionary* node = document_.PagesRoot();
  if (!node || number <= 0) return false;
  int64_t target = number;  // the page's number counted from the start of `node`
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
    place.Path.push_back({ref, i});
    const TPageNodeRef kidRef{kid->Number, kid->Generation};
    if (info.Kinds[static_cast<std::size_t>(i)] == kPage) {
      place.Page = kidRef;
      return true;
    }
    target -= i > 0 ? info.Ends[static_cast<std::size_t>(i) - 1] : 0;
    node = Resolve(kidRef);
    ref = kidRef;
    if (!node) return false;
  }
  return false;
}

void TPDFPageIndex::ChangeCounts(const std::vector<TPagePlace::Step>& path, int64_t delta) {
  TPDFStructure& pool = document_.Pool();
  std::unordered_set<uint64_t> changed;
  bool repeated = false;
  for (std::size_t level = path.size(); level-- > 0;) {
    TPDFDictionary* node = Resolve(path[level].Node);
    if (!node) continue;
    // A node met twice on one path (a loop in a damaged tree) counts once,
    // and what was learnt about such a tree is dropped afterwards.
    if (!changed.insert(Key(path[level].Node)).second) {
      repeated = true;
      continue;
    }
    const int64_t before = PageNodeCount(node);
    const int64_t after = std::max<int64_t>(0, before + delta);
    TPDFDocument::ReplaceValue(node, "Count", pool.NewNumber(static_cast<double>(after)));
    if (level == 0 || after == before) continue;
    // The node above counted this node's pages in its running counts.
    const TPagePlace::Step& above = path[level - 1];
    TPDFArray* kids = KidsOf(Resolve(above.Node));
    NodeInfo* info = kids ? ValidInfo(above.Node, kids) : nullptr;
    if (!info) continue;
    for (std::size_t k = static_cast<std::size_t>(above.Index); k < info->Ends.size(); ++k)
      info->Ends[k] += after - before;
  }
  if (repeated) Clear();
}

bool TPDFPageIndex::Remove(const TPagePlace& place) {
  if (place.Path.empty()) return false;
  const TPagePlace::Step& holder = place.Holder();
  TPDFArray* kids = KidsOf(Resolve(holder.Node));
  if (!kids || holder.Index < 0 || holder.Index >= kids->Count()) return false;
  const TPDFIndRef* ref = kids->Item(holder.Index)->AsIndRef();
  if (!ref || TPageNodeRef{ref->Number, ref->Generation} != place.Page) return false;
  NodeInfo* info = ValidInfo(holder.Node, kids);
  kids->Delete(holder.Index);
  if (info) {
    info->Count = kids->Count();
    const std::size_t at = static_cast<std::size_t>(holder.Index);
    if (at < info->Ends.size()) {
      const int64_t share = info->Ends[at] - (at > 0 ? info->Ends[at - 1] : 0);
      info->Ends.erase(info->Ends.begin() + static_cast<std::ptrdiff_t>(at));
      info->Kinds.erase(info->Kinds.begin() + static_cast<std::ptrdiff_t>(at));
      for (std::size_t k = at; k < info->Ends.size(); ++k) info->Ends[k] -= share;
    }
  }
  ChangeCounts(place.Path, -1);
  return true;
}

bool TPDFPageIndex::Insert(const std::vector<TPagePlace::Step>& path, int index,
                           const std::vector<TPDFIndRef*>& pages) {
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
    kids = document_.Pool().NewEmptyArray();
    TPDFDocument::ReplaceValue(holder, "Kids", kids);
  }
  if (index < 0 || index > kids->Count()) {
    releaseAll();
    return false;
  }
  NodeInfo* info = ValidInfo(path.back().Node, kids);
  int added = 0;
  for (TPDFIndRef* ref : pages) {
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

}  // namespace kestrel
