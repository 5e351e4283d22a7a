#include "pages/PageEdit.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Limits.h"
#include "document/Document.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

uint64_t KeyOf(int32_t number, int32_t generation) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) |
         static_cast<uint32_t>(generation);
}

// A reference to the node `ref` names, for a page's "Parent"; nothing for a
// root node that is a direct object.
TPDFIndRef* ParentReference(TPDFStructure& pool, const TPageNodeRef& ref) {
  return ref.Number == 0 ? nullptr : pool.NewReference(ref.Number, ref.Generation);
}

void SetParent(TPDFStructure& pool, TPDFDictionary* page, const TPageNodeRef& parent) {
  if (TPDFIndRef* ref = ParentReference(pool, parent))
    page->SetValueByName("Parent", ref);
  else
    page->RemoveKey("Parent");
}

// The streams a page's "Contents" names: one stream, or an array of them
// (direct or indirect).
std::vector<const TPDFIndRef*> ContentReferences(TPDFDictionary* page) {
  std::vector<const TPDFIndRef*> refs;
  TPDFObject* contents = page->GetValue("Contents");
  if (!contents) return refs;
  if (const TPDFIndRef* ref = contents->AsIndRef()) {
    TPDFObject* target = ref->Resolve();
    if (target && target->AsStream()) {
      refs.push_back(ref);
      return refs;
    }
    contents = target;
  }
  if (const TPDFArray* array = contents ? contents->AsArray() : nullptr)
    for (const TPDFObject* item : array->Items())
      if (const TPDFIndRef* ref = item->AsIndRef()) refs.push_back(ref);
  return refs;
}

// ---------------------------------------------------------------- cloning

// The attributes a page may take from the "Pages" nodes above it.
constexpr std::string_view kInheritable[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

// A copy of `value` for another dictionary: a reference to the same object,
// or a copy of a direct value.
TPDFObject* CopyValue(TPDFStructure& pool, const TPDFObject* value) {
  if (const TPDFIndRef* ref = value->AsIndRef())
    return pool.NewReference(ref->Number, ref->Generation);
  return pool.Parse(value->Serialize());
}

// Cuts the copy's "Contents" array down to its first element, the content
// stream the copy shares with the page. The array becomes the copy's own (a
// direct array), so that a layer added to the copy never lands in an array
// the page uses too. A single stream stays as it is.
void KeepFirstLayer(TPDFDocument& doc, TPDFDictionary* copy) {
  TPDFStructure& pool = doc.Pool();
  TPDFObject* contents = copy->GetValue("Contents");
  if (const TPDFIndRef* ref = contents ? contents->AsIndRef() : nullptr) contents = ref->Resolve();
  const TPDFArray* layers = contents ? contents->AsArray() : nullptr;
  if (!layers) return;
  TPDFArray* first = pool.NewEmptyArray();
  if (layers->Count() > 0)
    if (TPDFObject* item = CopyValue(pool, layers->Item(0))) first->Add(item);
  copy->SetValueByName("Contents", first);
}

// The copy of `page` in the library's way: written out and read back (direct
// objects are copied, references still name the same objects), hung under
// the root node.
TPDFDictionary* CopyPage(TPDFDocument& doc, TPDFDictionary* page, const TPageNodeRef& root) {
  TPDFStructure& pool = doc.Pool();
  TPDFObject* parsed = pool.Parse(page->Serialize());
  TPDFDictionary* copy = parsed ? parsed->AsDictionary() : nullptr;
  if (!copy) {
    if (parsed) parsed->Release();
    return nullptr;
  }
  // The copy sits under the root: what the page took from a node between it
  // and the root is written on the copy, so that it keeps its size,
  // resources and rotation.
  TPDFDictionary* rootNode = doc.PagesRoot();
  for (std::string_view key : kInheritable) {
    if (copy->GetValue(key)) continue;
    TPDFObject* parent = page->GetValue("Parent", true);
    TPDFDictionary* node = parent ? parent->AsDictionary() : nullptr;
    for (int depth = 0; node && node != rootNode && depth <= limits::kMaxPageTreeDepth; ++depth) {
      if (const TPDFObject* value = node->GetValue(key)) {
        if (TPDFObject* made = CopyValue(pool, value)) copy->SetValueByName(key, made);
        break;
      }
      parent = node->GetValue("Parent", true);
      node = parent ? parent->AsDictionary() : nullptr;
    }
  }
  SetParent(pool, copy, root);
  KeepFirstLayer(doc, copy);
  return copy;
}

// ---------------------------------------------------------------- deleting

// The resource kinds whose objects a deleted page may leave unused.
constexpr std::string_view kCleanedKinds[] = {"Font",     "XObject", "Properties",
                                              "ExtGState", "Shading", "ColorSpace"};

// Pages deleted since the streams they used were last looked at, and those
// streams. Emptying a stream is safe only once nothing else in the document
// reaches it, which takes a walk over the whole document; the walk is made
// for a batch of deletions at a time (so that deleting pages one by one
// costs time in proportion to the pages, not to their square) and before
// the document is saved.
class TPDFDeletedPages : public TDocumentState {
 public:
  explicit TPDFDeletedPages(TPDFDocument& document) : document_(document) {}
  static TPDFDeletedPages& Of(TPDFDocument& d) { return d.State<TPDFDeletedPages>(); }

  // Notes a page that was taken out of the tree, with the streams of its
  // "Contents" and the streams its resources name.
  void Note(TPDFDictionary* page, const TPageNodeRef& ref);
  int32_t PendingPages() const { return static_cast<int32_t>(pages_.size()); }
  void Finish();
  void BeforeSave() override { Finish(); }

 private:
  enum class Use : uint8_t { Content, Resource };
  void NoteStream(const TPDFIndRef* ref, Use use);
  std::unordered_set<uint64_t> PagesInTree();
  std::vector<uint8_t> Reachable(const std::unordered_set<uint64_t>& skipped);

  TPDFDocument& document_;
  std::unordered_set<uint64_t> pages_;
  std::unordered_map<uint64_t, Use> streams_;
};

void TPDFDeletedPages::NoteStream(const TPDFIndRef* ref, Use use) {
  TPDFObject* target = ref->Resolve();
  if (!target || !target->AsStream()) return;
  streams_.emplace(KeyOf(ref->Number, ref->Generation), use);
}

void TPDFDeletedPages::Note(TPDFDictionary* page, const TPageNodeRef& ref) {
  pages_.insert(KeyOf(ref.Number, ref.Generation));
  // The page's layers: what combining them and emptying the result would
  // leave, done on the objects.
  for (const TPDFIndRef* layer : ContentReferences(page)) NoteStream(layer, Use::Content);
  TPDFObject* value = TPDFPageTree::Of(document_).InheritedValue(page, "Resources");
  const TPDFDictionary* resources = value ? value->AsDictionary() : nullptr;
  if (!resources) return;
  for (std::string_view kind : kCleanedKinds) {
    TPDFObject* sub = resources->GetValue(kind, true);
    const TPDFDictionary* entries = sub ? sub->AsDictionary() : nullptr;
    if (!entries) continue;
    for (const TPDFDictionary::Entry& e : entries->Entries())
      if (const TPDFIndRef* named = e.Value->AsIndRef()) NoteStream(named, Use::Resource);
  }
}

// The pages noted as deleted that are still reachable through "Kids" from
// the root (whatever the counts say).
std::unordered_set<uint64_t> TPDFDeletedPages::PagesInTree() {
  std::unordered_set<uint64_t> pages;
  std::unordered_set<const TPDFDictionary*> entered;
  std::vector<std::pair<TPDFDictionary*, int>> nodes;
  if (TPDFDictionary* root = document_.PagesRoot()) nodes.emplace_back(root, 0);
  while (!nodes.empty()) {
    auto [node, depth] = nodes.back();
    nodes.pop_back();
    if (!entered.insert(node).second) continue;
    TPDFObject* value = node->GetValue("Kids", true);
    const TPDFArray* kids = value ? value->AsArray() : nullptr;
    if (!kids) continue;
    for (const TPDFObject* item : kids->Items()) {
      const TPDFIndRef* ref = item->AsIndRef();
      TPDFObject* target = ref ? ref->Resolve() : nullptr;
      TPDFDictionary* kid = target ? target->AsDictionary() : nullptr;
      if (!kid) continue;
      const Bytes type = kid->TypeName();
      const uint64_t key = KeyOf(ref->Number, ref->Generation);
      if (type == "Page" && pages_.count(key))
        pages.insert(key);
      else if (type == "Pages" && depth < limits::kMaxPageTreeDepth)
        nodes.emplace_back(kid, depth + 1);
    }
  }
  return pages;
}

// The object numbers reachable from the trailer without passing through
// the `skipped` objects, one flag per number. Objects that were not loaded
// before are let go again once read, so that the walk does not keep a
// loaded file parsed.
std::vector<uint8_t> TPDFDeletedPages::Reachable(const std::unordered_set<uint64_t>& skipped) {
  std::vector<uint8_t> reached(static_cast<std::size_t>(std::max(document_.HighestNumber(), 0)) + 1);
  std::vector<std::pair<int32_t, int32_t>> pending;
  std::vector<const TPDFObject*> members;
  auto scan = [&](const TPDFObject* top) {
    members.assign(1, top);
    while (!members.empty()) {
      const TPDFObject* obj = members.back();
      members.pop_back();
      switch (obj->Kind()) {
        case ObjKind::IndRef: {
          const TPDFIndRef* ref = static_cast<const TPDFIndRef*>(obj);
          if (ref->Number <= 0 || static_cast<std::size_t>(ref->Number) >= reached.size()) break;
          uint8_t& flag = reached[static_cast<std::size_t>(ref->Number)];
          if (flag || (!skipped.empty() && skipped.count(KeyOf(ref->Number, ref->Generation))))
            break;
          flag = 1;
          pending.emplace_back(ref->Number, ref->Generation);
          break;
        }
        case ObjKind::Dictionary:
          for (const TPDFDictionary::Entry& e : static_cast<const TPDFDictionary*>(obj)->Entries())
            if (!e.Value->Is(ObjKind::Numeric) && !e.Value->Is(ObjKind::Name))
              members.push_back(e.Value);
          break;
        case ObjKind::Array:
          for (const TPDFObject* item : static_cast<const TPDFArray*>(obj)->Items())
            if (!item->Is(ObjKind::Numeric)) members.push_back(item);
          break;
        case ObjKind::Stream:
          members.push_back(static_cast<const TPDFStream*>(obj)->Dictionary());
          break;
        default:
          break;
      }
    }
  };
  if (document_.Trailer) scan(document_.Trailer);
  while (!pending.empty()) {
    const auto [number, generation] = pending.back();
    pending.pop_back();
    TPDFIndObj* entry = document_.FindIndirect(number, generation);
    const bool wasLoaded = entry && entry->Loaded;
    if (const TPDFObject* obj = document_.ResolveIndirect(number, generation)) scan(obj);
    if (entry && !wasLoaded) entry->DropParsed();
  }
  return reached;
}

void TPDFDeletedPages::Finish() {
  if (streams_.empty()) {
    pages_.clear();
    return;
  }
  // A page deleted under one number may still be in the tree under another
  // (a page listed twice in "Kids"); it keeps what it uses.
  const std::unordered_set<uint64_t> inTree = PagesInTree();
  std::unordered_set<uint64_t> skipped;
  for (uint64_t page : pages_)
    if (!inTree.count(page)) skipped.insert(page);
  const std::vector<uint8_t> reached = Reachable(skipped);
  for (const auto& [key, use] : streams_) {
    const std::size_t number = static_cast<std::size_t>(key >> 32);
    if (number < reached.size() && reached[number]) continue;
    TPDFObject* obj = document_.ResolveIndirect(static_cast<int32_t>(key >> 32),
                                                static_cast<int32_t>(key & 0xFFFFFFFFu));
    TPDFStream* stream = obj ? obj->AsStream() : nullptr;
    if (!stream) continue;
    stream->Dictionary()->RemoveKey("DecodeParms");
    stream->SetData(use == Use::Content ? "" : "123", false);
  }
  streams_.clear();
  pages_.clear();
}

// Where the selected page is now and its number there. It is normally the
// page under the selected number; after the selected page was moved (which
// keeps the selected number) it is looked for.
bool LocateSelected(TPDFPageTree& tree, int32_t& number, TPagePlace& place) {
  TPDFDictionary* selected = tree.SelectedPageDictionary();
  if (!selected) return false;
  number = tree.SelectedPage();
  if (tree.Locate(number, place) && tree.Index().Resolve(place.Page) == selected) return true;
  int32_t found = 0;
  tree.ForEachPage([&](TPDFDictionary* page, int32_t n) {
    if (!found && page == selected) found = n;
  });
  if (!found || !tree.Locate(found, place) || tree.Index().Resolve(place.Page) != selected)
    return false;
  number = found;
  return true;
}

}  // namespace

bool ClonePages(TPDFDocument& doc, int32_t first, int32_t last, int32_t repeat) {
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  tree.SettleRootCount();
  const int32_t total = tree.PageCount();
  if (first < 1 || first > last || last > total) return false;
  if (repeat < 1) return true;
  // Each copy takes two object numbers (its dictionary and its new layer).
  const int64_t copies = (static_cast<int64_t>(last) - first + 1) * repeat;
  if (static_cast<int64_t>(doc.HighestNumber()) + 2 * copies > limits::kMaxObjectNumber)
    return false;

  TPDFDictionary* root = doc.PagesRoot();
  const TPageNodeRef rootRef = tree.Index().RootRef();
  std::vector<TPDFIndRef*> made;
  made.reserve(static_cast<std::size_t>(copies));
  for (int32_t round = 0; round < repeat; ++round) {
    for (int32_t number = first; number <= last; ++number) {
      TPDFDictionary* page = tree.FindPage(number);
      TPDFDictionary* copy = page ? CopyPage(doc, page, rootRef) : nullptr;
      TPDFIndRef* ref = copy ? doc.MakeReference(copy) : nullptr;
      if (ref) made.push_back(ref);
    }
  }
  TPDFObject* kids = root->GetValue("Kids", true);
  const int end = kids && kids->AsArray() ? kids->AsArray()->Count() : 0;
  if (made.empty() || !tree.Index().Insert({{rootRef, 0}}, end, made)) return true;
  tree.Index().Rebalance({{rootRef, 0}});
  // Each copy is selected (which takes up its layers) and gets a new layer;
  // then the first copy is selected.
  const int64_t firstCopy = static_cast<int64_t>(total) + 1;
  const int64_t lastCopy = firstCopy + static_cast<int64_t>(made.size()) - 1;
  if (lastCopy > INT32_MAX) return true;
  for (int64_t number = firstCopy; number <= lastCopy; ++number)
    if (tree.SelectPage(static_cast<int32_t>(number)) == 1) tree.NewLayer();
  tree.SelectPage(static_cast<int32_t>(firstCopy));
  return true;
}

int32_t DeletePages(TPDFDocument& doc, int32_t start, int32_t count) {
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  tree.SettleRootCount();
  const int32_t total = tree.PageCount();
  if (start < 1 || start > total) return 0;
  int64_t n = std::clamp<int64_t>(count, 1, static_cast<int64_t>(total) - start + 1);
  if (n >= total) n = total - 1;  // one page always remains
  if (n < 1) return 0;
  const int32_t last = static_cast<int32_t>(start + n - 1);

  // Every page of the range, and one page that stays, must be found before
  // anything changes: a tree whose counts lie fails cleanly.
  TPagePlace place;
  for (int32_t number = start; number <= last; ++number)
    if (!tree.Locate(number, place)) return 0;
  if (!tree.Locate(start > 1 ? start - 1 : last + 1, place)) return 0;

  // From the last page of the range back, so that the pages still to go
  // keep their numbers.
  TPDFDeletedPages& deleted = TPDFDeletedPages::Of(doc);
  for (int32_t number = last; number >= start; --number) {
    if (!tree.Locate(number, place)) continue;
    TPDFDictionary* page = tree.Index().Resolve(place.Page);
    if (!page || !tree.Index().Remove(place)) continue;
    tree.Index().Rebalance(place.Path);
    deleted.Note(page, place.Page);
  }
  tree.SelectPage(1);
  const int32_t remaining = tree.PageCount();
  // A batch is finished once it holds as many pages as are left, so that
  // each walk over the document is paid for by as many deleted pages.
  if (deleted.PendingPages() >= remaining) deleted.Finish();
  return remaining == total - n ? remaining : 0;
}

void FinishDeletedPages(TPDFDocument& doc) { TPDFDeletedPages::Of(doc).Finish(); }

bool MoveSelectedPage(TPDFDocument& doc, int32_t location) {
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  tree.SettleRootCount();
  const int32_t total = tree.PageCount();
  if (location == tree.SelectedPage() || location < 1 || location > total) return false;
  int32_t selected = 0;
  TPagePlace from;
  if (!LocateSelected(tree, selected, from)) return false;
  // Once the page is out there are total-1 pages: it goes right after page
  // location-1 when it becomes the last page, else right before page
  // `location`. That page is found first, under its number before the move.
  const bool behind = location == total;
  const int32_t neighbour = behind ? location - 1 : location;
  TPagePlace at;
  if (!tree.Locate(neighbour < selected ? neighbour : neighbour + 1, at)) return false;
  TPDFDictionary* page = tree.Index().Resolve(from.Page);
  if (!page || !tree.Index().Remove(from)) return false;
  // Taking the page out moved the kids behind it in its node one place up.
  for (TPagePlace::Step& step : at.Path)
    if (step.Node == from.Holder().Node && step.Index > from.Holder().Index) --step.Index;
  TPDFStructure& pool = doc.Pool();
  const int index = at.Holder().Index + (behind ? 1 : 0);
  const TPageNodeRef& pageRef = from.Page;
  TPageNodeRef holder = at.Holder().Node;
  if (!tree.Index().Insert(at.Path, index,
                           {pool.NewReference(pageRef.Number, pageRef.Generation)})) {
    // Back where it was.
    tree.Index().Insert(from.Path, from.Holder().Index,
                        {pool.NewReference(pageRef.Number, pageRef.Generation)});
    holder = from.Holder().Node;
  }
  SetParent(pool, page, holder);
  tree.Index().Rebalance(from.Path);
  tree.Index().Rebalance(at.Path);
  // The node that holds the page now (a new one when its node was split).
  const TPDFObject* parent = page->GetValue("Parent");
  const TPDFIndRef* parentRef = parent ? parent->AsIndRef() : nullptr;
  tree.SetSelectedParent(parentRef ? TPageNodeRef{parentRef->Number, parentRef->Generation} : holder);
  return true;
}

bool HideSelectedPage(TPDFDocument& doc) {
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  tree.SettleRootCount();
  if (tree.PageCount() < 2) return false;
  int32_t located = 0;
  TPagePlace place;
  if (!LocateSelected(tree, located, place) || !tree.Index().Remove(place)) return false;
  tree.Index().Rebalance(place.Path);
  tree.SelectPage(std::max(1, std::min(tree.SelectedPage(), tree.PageCount())));
  return true;
}

}  // namespace kestrel
