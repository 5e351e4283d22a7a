/*
 * Keeps which page is selected and works on the page tree around it: counting pages without
 * trusting an inflated root "Count", finding and selecting page N through the page index,
 * measuring the selected page, adding resources, walking every page, putting in new blank pages
 * and compressing contents. Build resets everything cached (index, counted leaves, selection,
 * sizes, layers) and selects page 1. SelectPage clears the cached sizes, which PageWidth and
 * PageHeight measure again on demand. AddPages first makes the root "Count" agree with PageCount,
 * because index lookups trust the counts.
 */
#include "pages/PageTree.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Limits.h"
#include "content/Canvas.h"
#include "document/Compress.h"
#include "document/Document.h"

namespace kestrel {

namespace {

// Element `index` of a box array as a number (references followed); 0 for
// anything else or a missing element.
double BoxElement(TPDFArray* box, int index) {
  TPDFObject* item = box->Item(index);
  if (!item) return 0;
  if (TPDFIndRef* ref = item->AsIndRef()) item = ref->Resolve();
  if (!item) return 0;
  if (const TPDFNumeric* n = item->AsNumeric()) return n->Value();
  return 0;
}

// Width and height of a box array: |x2 - x1| and |y2 - y1|.
std::pair<double, double> BoxSize(TPDFArray* box) {
  const TPDFRectangle rect(box);
  // A valid rectangle gives its own size; otherwise each element is read alone, a non-number
  // counting 0, so [10 20 /x 100] would give |0 - 10| = 10 and |100 - 20| = 80.
  if (rect.IsValid()) return {rect.Value(TPDFRectangle::Width), rect.Value(TPDFRectangle::Height)};
  return {std::fabs(BoxElement(box, 2) - BoxElement(box, 0)),
          std::fabs(BoxElement(box, 3) - BoxElement(box, 1))};
}

TPDFArray* ValueAsArray(TPDFDictionary* dict, std::string_view key) {
  TPDFObject* v = dict->GetValue(key, true);
  return v ? v->AsArray() : nullptr;
}

}  // namespace

TPDFPageTree::TPDFPageTree(TPDFDocument& document) : document_(&document), index_(document) {
  Build();
}

void TPDFPageTree::Build() {
  // The tree may have changed since the last build, so what the index learnt and the counted
  // leaves are dropped before page 1 is looked up again. selected_ 0 means no page, and the
  // selected-page getters then give null.
  index_.Clear();
  leaves_ = {};
  selected_ = 0;
  selectedPage_ = {};
  selectedParent_ = {};
  widthValid_ = heightValid_ = false;
  // Used by MeasureSelectedPage and AddPages when nothing better is found; only a "MediaBox" on
  // the root itself replaces them here.
  DefaultWidth = 612;
  DefaultHeight = 792;
  if (TPDFDictionary* root = document_->PagesRoot()) {
    if (TPDFArray* box = ValueAsArray(root, "MediaBox")) {
      std::tie(DefaultWidth, DefaultHeight) = BoxSize(box);
    }
  }
  // Page 1 is selected without being changed; its layers are taken up
  // when first needed.
  layers_.clear();
  current_ = 0;
  editable_ = false;
  layersTaken_ = false;
  TPagePlace place;
  // Locate rather than SelectPage, so no drawing is stored and no layers are taken up;
  // layersTaken_ stays false.
  if (TPDFDictionary* page = Locate(1, place) ? Resolve(place.Page) : nullptr) {
    selected_ = 1;
    selectedPage_ = place.Page;
    selectedParent_ = place.Holder().Node;
    if (OnPageSelected) OnPageSelected(page);
  }
}

// The root's "Count" is taken at its word (so that counting needs no page
// loaded) as long as the tree could hold that many pages. Every page is an
// indirect object of its own, so a count above the number of indirect
// objects of the document cannot be true: then the pages the tree really
// holds are counted, once, in one walk that enters each node once, and that
// number stands until the root's "Count" or the objects change. So the
// count handed out is never above the number of objects, and a host that
// visits every page (CompressContent does) does work in proportion to the
// file, not to what a hostile "Count" claims.
int32_t TPDFPageTree::PageCount() {
  TPDFDictionary* root = document_->PagesRoot();
  if (!root) return 0;
  const int64_t claimed = PageNodeCount(root);
  const std::size_t objects = document_->IndirectObjects().size();
  // With 50 indirect objects, a claimed 10 is returned at once with no page read, while a claimed
  // 1000000 cannot be true and the leaves are counted instead.
  if (claimed <= static_cast<int64_t>(objects)) return static_cast<int32_t>(claimed);
  // The counted number holds only while root, claimed count and object count are all unchanged;
  // any difference counts again.
  if (!leaves_.Valid || leaves_.Root != root || leaves_.Claimed != claimed ||
      leaves_.Objects != objects) {
    int32_t counted = 0;
    // INT32_MAX so that the walk is not cut short by the claimed count it is checking.
    VisitLeaves(INT32_MAX, [&](TPDFDictionary*, int32_t) { ++counted; });
    leaves_ = {true, root, claimed, objects, counted};
  }
  return leaves_.Counted;
}

void TPDFPageTree::SettleRootCount() {
  TPDFDictionary* root = document_->PagesRoot();
  const int32_t pages = PageCount();
  // Makes the stored "Count" equal what PageCount reports, so index lookups, which trust "Count",
  // agree with it; the index is cleared because its running counts were built on the old value.
  if (!root || PageNodeCount(root) == pages) return;
  root->SetValueByName("Count", document_->Pool().NewNumber(pages));
  index_.Clear();
}

TPDFDictionary* TPDFPageTree::Resolve(const NodeRef& ref) { return index_.Resolve(ref); }

bool TPDFPageTree::Locate(int32_t number, TPagePlace& place) {
  // Numbers past PageCount are refused before the index is asked, so an inflated "Count" never
  // sends a lookup past the real pages.
  if (number <= 0 || number > PageCount()) return false;
  const bool found = index_.Locate(number, place);
  // Kept for the next SelectPage, which hands these numbers of the previous lookup to
  // OnMakeObjectReady before looking up anything new.
  LastKidNumber = index_.LastKidNumber;
  LastKidGeneration = index_.LastKidGeneration;
  return found;
}

TPDFDictionary* TPDFPageTree::FindPage(int32_t number) {
  TPagePlace place;
  return Locate(number, place) ? Resolve(place.Page) : nullptr;
}

int32_t TPDFPageTree::SelectPage(int32_t number) {
  widthValid_ = heightValid_ = false;
  if (OnMakeObjectReady) OnMakeObjectReady(LastKidNumber, LastKidGeneration);
  // An out-of-range number selects the current page again; the result is 1 only when `number`
  // itself ends up selected, so SelectPage(0) with page 3 selected gives 0. A failed lookup leaves
  // the selection as it was.
  const int32_t target = (number < 1 || number > PageCount()) ? selected_ : number;
  TPagePlace place;
  TPDFDictionary* page = Locate(target, place) ? Resolve(place.Page) : nullptr;
  if (page) {
    // Drawing not yet saved belongs to the page selected so far, so it is stored before the
    // selection moves.
    StoreUnsavedDrawing();
    selected_ = target;
    selectedPage_ = place.Page;
    selectedParent_ = place.Holder().Node;
    // Nothing of the page's "Annots" is loaded here: the annotation list
    // looks it up on the selected page on every call, so it never goes
    // stale.
    TakeUpLayers(page);
    if (OnPageSelected) OnPageSelected(page);
  }
  return selected_ == number ? 1 : 0;
}

TPDFDictionary* TPDFPageTree::SelectedPageDictionary() {
  if (selected_ == 0) return nullptr;
  return Resolve(selectedPage_);
}

TPDFDictionary* TPDFPageTree::SelectedParent() {
  if (selected_ == 0) return nullptr;
  return Resolve(selectedParent_);
}

TPDFObject* TPDFPageTree::InheritedValue(TPDFDictionary* page, std::string_view key) {
  TPDFDictionary* node = page;
  for (int depth = 0; node && depth <= limits::kMaxPageTreeDepth; ++depth) {
    if (TPDFObject* value = node->GetValue(key, true)) return value;
    TPDFObject* parent = node->GetValue("Parent", true);
    node = parent ? parent->AsDictionary() : nullptr;
  }
  return nullptr;
}

bool TPDFPageTree::AddResource(std::string_view kind, std::string_view name, TPDFObject* value) {
  TPDFStructure& pool = document_->Pool();
  TPDFDictionary* page = SelectedPageDictionary();
  if (!page || !value) {
    // The value is taken over either way, so it is released when there is no page to hold it.
    if (value) value->Release();
    return false;
  }
  TPDFDictionary* holder = page;
  // A page without its own "Resources" gets the entry on its parent when the parent has one, so
  // the page keeps inheriting a single dictionary; otherwise it goes on the page.
  if (!page->GetValue("Resources")) {
    TPDFDictionary* parent = SelectedParent();
    if (parent && parent != page && parent->GetValue("Resources")) holder = parent;
  }
  EnterResource(pool, *DictionaryEntry(pool, holder, "Resources"), kind, name, value);
  return true;
}

void TPDFPageTree::MeasureSelectedPage() {
  // Defaults first, so no selected page still gives a size. Both flags are set since one walk
  // settles both.
  width_ = DefaultWidth;
  height_ = DefaultHeight;
  widthValid_ = heightValid_ = true;
  TPDFDictionary* page = SelectedPageDictionary();
  if (!page) return;
  TPDFDictionary* node = page;
  for (int depth = 0; node && depth <= limits::kMaxPageTreeDepth; ++depth) {
    if (TPDFArray* box = ValueAsArray(node, "MediaBox")) {
      std::tie(width_, height_) = BoxSize(box);
      return;
    }
    TPDFObject* parent = node->GetValue("Parent", true);
    node = parent ? parent->AsDictionary() : nullptr;
  }
  TPDFStructure& pool = document_->Pool();
  const std::vector<double> box{0, 0, width_, height_};
  // No box was found on the page or any ancestor, so the default size is written onto the page,
  // and what is reported matches what the file then says.
  page->SetValueByName("MediaBox", pool.NewNumberArray(box, 3));
}

double TPDFPageTree::PageWidth() {
  if (!widthValid_) MeasureSelectedPage();
  return width_;
}

double TPDFPageTree::PageHeight() {
  if (!heightValid_) MeasureSelectedPage();
  return height_;
}

void TPDFPageTree::ForEachPage(const std::function<void(TPDFDictionary*, int32_t)>& fn) {
  VisitLeaves(PageCount(), fn);
}

// Depth first in "Kids" order, numbering only "Page" dictionaries. Direct kids, kids that do not
// resolve and other types are passed over. Each "Pages" node is entered once and depth is capped,
// so a loop or a very deep tree still ends. The walk stops after `total` pages.
void TPDFPageTree::VisitLeaves(int32_t total,
                               const std::function<void(TPDFDictionary*, int32_t)>& fn) {
  TPDFDictionary* root = document_->PagesRoot();
  if (!root || total <= 0) return;
  struct Level {
    TPDFArray* Kids;
    int Next;
  };
  std::vector<Level> stack;
  std::unordered_set<const TPDFDictionary*> entered{root};
  if (TPDFArray* kids = ValueAsArray(root, "Kids")) stack.push_back({kids, 0});
  int32_t number = 0;
  while (!stack.empty() && number < total) {
    Level& level = stack.back();
    if (level.Next >= level.Kids->Count()) {
      stack.pop_back();
      continue;
    }
    const TPDFIndRef* ref = level.Kids->Item(level.Next++)->AsIndRef();
    if (!ref) continue;
    TPDFObject* target = document_->ResolveIndirect(ref->Number, ref->Generation);
    TPDFDictionary* kid = target ? target->AsDictionary() : nullptr;
    if (!kid) continue;
    const Bytes type = kid->TypeName();
    if (type == "Page") {
      fn(kid, ++number);
    } else if (type == "Pages" && static_cast<int>(stack.size()) <= limits::kMaxPageTreeDepth &&
               entered.insert(kid).second) {
      if (TPDFArray* kids = ValueAsArray(kid, "Kids")) stack.push_back({kids, 0});
    }
  }
}

TPDFDictionary* TPDFPageTree::NewPageDictionary(TPDFDictionary* parent, double width,
                                                double height) {
  TPDFStructure& pool = document_->Pool();
  TPDFDictionary* page = pool.NewDictionary();
  page->SetValueByName("Type", pool.SharedName("Page"));
  // Only an indirect parent can be referred to; under a direct root the new page gets no "Parent".
  if (parent && parent->IsIndirect)
    page->SetValueByName("Parent",
                         pool.NewReference(parent->IndirectNumber, parent->IndirectGeneration));
  const std::vector<double> box{0, 0, width, height};
  page->SetValueByName("MediaBox", pool.NewNumberArray(box, 3));
  page->SetValueByName("CropBox", pool.NewNumberArray(box, 3));
  page->SetValueByName("Rotate", pool.NewNumber(0));
  if (TPDFObject* resources = pool.Parse("<< /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >>"))
    page->SetValueByName("Resources", resources);
  TPDFArray* contents = pool.NewEmptyArray();
  // One fresh content layer when one can be made, otherwise an empty "Contents".
  if (TPDFIndRef* ref = NewLayerReference()) contents->Add(ref);
  page->SetValueByName("Contents", contents);
  return page;
}

int32_t TPDFPageTree::AddPages(int32_t position, int32_t count) {
  TPDFDictionary* root = document_->PagesRoot();
  if (!root || count < 1) return 0;
  // Settled first so positions computed from PageCount match what the index finds.
  SettleRootCount();
  const int32_t pages = PageCount();
  if (position < 1 || position > pages + 1) return 0;
  const double width = selected_ ? PageWidth() : DefaultWidth;
  const double height = selected_ ? PageHeight() : DefaultHeight;

  // The path to the receiving node: the root for the first and the last
  // place, otherwise the node holding page position-1.
  std::vector<TPagePlace::Step> path{{index_.RootRef(), 0}};
  int insertAt = 0;
  // With 5 pages, position 1 goes before the root's first kid and position 6 after its last;
  // position 3 goes into the node holding page 2, just after it.
  if (position == 1 || position == pages + 1) {
    TPDFObject* kids = root->GetValue("Kids", true);
    insertAt = position == 1 || !kids || !kids->AsArray() ? 0 : kids->AsArray()->Count();
  } else {
    TPagePlace before;
    if (!Locate(position - 1, before)) return 0;
    path = before.Path;
    insertAt = before.Holder().Index + 1;
  }
  TPDFDictionary* node = Resolve(path.back().Node);
  std::vector<TPDFIndRef*> refs;
  refs.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TPDFIndRef* ref = document_->MakeReference(NewPageDictionary(node, width, height));
    // Stops at the first page that gets no reference; those already made are still put in.
    if (!ref) break;
    refs.push_back(ref);
  }
  // On failure Insert has already released the references, so nothing is left to free here.
  if (refs.empty() || !index_.Insert(path, insertAt, refs)) return 0;
  index_.Rebalance(path);
  // The first new page becomes the selected one; the result is the new page count.
  SelectPage(position);
  return PageCount();
}

void TPDFPageTree::CompressSelectedPage() {
  if (selected_ == 0) return;
  // Selecting again stores unsaved drawing onto the page before its contents are compressed.
  SelectPage(selected_);
  if (TPDFDictionary* page = SelectedPageDictionary()) CompressContents(page->GetValue("Contents", true));
}

void TPDFPageTree::CompressEveryPage() {
  const int32_t count = PageCount();
  for (int32_t page = 1; page <= count; ++page) {
    // Pages in turn, so the index reads each kid once in all; a page that cannot be selected is
    // passed over.
    if (SelectPage(page) != 1) continue;
    if (TPDFDictionary* dict = SelectedPageDictionary())
      CompressContents(dict->GetValue("Contents", true));
  }
}

Bytes TPDFPageTree::ResourceNameList() {
  Bytes out;
  std::unordered_set<Bytes> seen;
  // Each key of each page's effective, possibly inherited, "Resources" is listed once, in
  // first-seen order and followed by CR LF, for example "Font\r\nXObject\r\n".
  ForEachPage([&](TPDFDictionary* page, int32_t) {
    TPDFObject* value = InheritedValue(page, "Resources");
    TPDFDictionary* resources = value ? value->AsDictionary() : nullptr;
    if (!resources) return;
    for (const TPDFDictionary::Entry& e : resources->Entries()) {
      if (!seen.insert(e.Key->Value()).second) continue;
      out += e.Key->Value();
      out += "\r\n";
    }
  });
  return out;
}

}  // namespace kestrel
