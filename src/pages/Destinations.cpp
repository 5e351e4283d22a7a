/*
 * Turns destination targets into explicit destination arrays, reads and rewrites them, and builds
 * new ones. Resolve follows references, "D" entries and named destinations until it reaches an
 * array. PageNumber and TargetPage read the array's first element. Value uses Type to pick the
 * element, then converts it through the painter using the size of the destination's own page from
 * WidthOf and HeightOf. NumberOfPage keeps a map of page numbers by object key, with
 * mappedPageCount_ at -1 meaning "not mapped". When the map misses or is stale, it walks "Parent"
 * links through CountPagesBefore.
 */
#include "pages/Destinations.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Limits.h"
#include "document/NameTree.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {

// Kept in the order of DestType from kXYZ on, because Type returns index + 1; "FitH" at index 2
// gives 3, which is kFitH.
constexpr const char* kTypeNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
enum DestType { kNone = 0, kXYZ, kFit, kFitH, kFitV, kFitR, kFitB, kFitBH, kFitBV };

// Packs the object number into the high 32 bits and the generation into the low 32, so object 12
// generation 0 gives 12 << 32. Casting through uint32_t first stops a negative value from
// sign-extending over the other half.
uint64_t KeyOf(int32_t number, int32_t generation) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) |
         static_cast<uint32_t>(generation);
}

// Element `index` as a number (a reference followed); 0 for a missing or
// non-numeric element.
double NumberAt(const TPDFArray& array, int index) {
  // A value that is NaN or infinite also reads as 0.
  const TPDFObject* item = ResolvedObject(array.Item(index));
  const TPDFNumeric* number = item ? item->AsNumeric() : nullptr;
  return number && std::isfinite(number->Value()) ? number->Value() : 0;
}

// The value of `key` of a dictionary that `value` is (or refers to).
TPDFDictionary* DictionaryValue(TPDFDictionary* dict, std::string_view key) {
  TPDFObject* value = dict ? dict->GetValue(key, true) : nullptr;
  return value ? value->AsDictionary() : nullptr;
}

// Width and height of a box array as |x2 - x1| and |y2 - y1|, elements
// read as numbers (references followed, anything else 0).
std::pair<double, double> BoxSize(const TPDFArray& box) {
  // Taking the absolute value makes the order of corners irrelevant: [0 0 612 792] and [612 792 0
  // 0] both give 612 by 792.
  return {std::fabs(NumberAt(box, 2) - NumberAt(box, 0)),
          std::fabs(NumberAt(box, 3) - NumberAt(box, 1))};
}

}  // namespace

TPDFDestinations::TPDFDestinations(TPDFDocument& document) : document_(document) {}

TPDFObject* TPDFDestinations::Named(std::string_view name, bool inTree) {
  TPDFDictionary* catalog = document_.Catalog();
  // The tree is the "Dests" entry of the catalog's "Names" dictionary; the other lookup is the
  // older "Dests" dictionary of the catalog itself.
  if (inTree) return TNameTree(DictionaryValue(DictionaryValue(catalog, "Names"), "Dests")).Find(name);
  TPDFDictionary* dests = DictionaryValue(catalog, "Dests");
  return dests ? dests->GetValue(name) : nullptr;
}

TPDFArray* TPDFDestinations::Resolve(TPDFObject* target) {
  // The step bound ends a cycle, such as a dictionary whose "D" leads back to itself or a name
  // that names itself, with nothing instead of looping.
  for (int step = 0; target && step < limits::kMaxDestinationSteps; ++step) {
    switch (target->Kind()) {
      case ObjKind::Array:
        return target->AsArray();
      case ObjKind::IndRef:
        target = target->AsIndRef()->Resolve();
        break;
      case ObjKind::Dictionary:
        target = target->AsDictionary()->GetValue("D");
        break;
      case ObjKind::String: {
        const Bytes& name = target->AsString()->Value();
        TPDFObject* found = Named(name, true);
        target = found ? found : Named(name, false);
        break;
      }
      case ObjKind::Name: {
        const Bytes& name = target->AsName()->Value();
        TPDFObject* found = Named(name, false);
        target = found ? found : Named(name, true);
        break;
      }
      default:
        return nullptr;
    }
  }
  return nullptr;
}

int32_t TPDFDestinations::IdOf(TPDFArray* destination) {
  if (!destination) return 0;
  destination->HasHandle = true;
  return document_.ObjectHandles.IdOf(destination);
}

TPDFArray* TPDFDestinations::Find(int32_t id) {
  TPDFObject* found = document_.ObjectHandles.Find(id);
  return found ? found->AsArray() : nullptr;
}

int32_t TPDFDestinations::Type(const TPDFArray& destination) {
  if (destination.Count() < 2) return kNone;
  const TPDFObject* second = ResolvedObject(destination.Item(1));
  const TPDFName* name = second ? second->AsName() : nullptr;
  if (!name) return kNone;
  for (int i = 0; i < static_cast<int>(std::size(kTypeNames)); ++i)
    if (name->Value() == kTypeNames[i]) return i + 1;
  return kNone;
}

TPDFDictionary* TPDFDestinations::TargetPage(const TPDFArray& destination) {
  TPDFObject* first = destination.Item(0);
  if (!first) return nullptr;
  // A number in first place is a zero-based page index. The INT32_MAX test keeps n + 1 from
  // overflowing.
  if (const TPDFNumeric* number = first->AsNumeric()) {
    const int32_t n = number->AsInteger();
    return n < INT32_MAX ? TPDFPageTree::Of(document_).FindPage(n + 1) : nullptr;
  }
  TPDFObject* target = first->AsIndRef() ? first->AsIndRef()->Resolve() : nullptr;
  TPDFDictionary* page = target ? target->AsDictionary() : nullptr;
  return page && page->TypeName() == "Page" ? page : nullptr;
}

double TPDFDestinations::WidthOf(TPDFDictionary* page) {
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  // The selected page, or no page, uses the tree's current page size. Any other page uses its
  // inherited "MediaBox", and the tree's default size when it has none.
  if (!page || page == tree.SelectedPageDictionary()) return tree.PageWidth();
  TPDFObject* box = tree.InheritedValue(page, "MediaBox");
  if (TPDFArray* array = box ? box->AsArray() : nullptr) return BoxSize(*array).first;
  return tree.DefaultWidth;
}

double TPDFDestinations::HeightOf(TPDFDictionary* page) {
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  if (!page || page == tree.SelectedPageDictionary()) return tree.PageHeight();
  TPDFObject* box = tree.InheritedValue(page, "MediaBox");
  if (TPDFArray* array = box ? box->AsArray() : nullptr) return BoxSize(*array).second;
  return tree.DefaultHeight;
}

void TPDFDestinations::MapPageNumbers() {
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  pageNumbers_.clear();
  // Only indirect pages are mapped, since a reference can name nothing else.
  tree.ForEachPage([this](TPDFDictionary* page, int32_t number) {
    if (page->IsIndirect)
      pageNumbers_.emplace(KeyOf(page->IndirectNumber, page->IndirectGeneration), number);
  });
  mappedPageCount_ = tree.PageCount();
}

// A page's number comes from the map when the page tree still has that page
// under that number. A page missing from the map is looked up again after a
// change of the page count, and otherwise counted by walking up its
// "Parent" chain.
int32_t TPDFDestinations::NumberOfPage(int32_t number, int32_t generation) {
  TPDFObject* object = document_.ResolveIndirect(number, generation);
  TPDFDictionary* page = object ? object->AsDictionary() : nullptr;
  if (!page || page->TypeName() != "Page") return 0;
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  const uint64_t key = KeyOf(number, generation);
  // There are at most two tries. A hit that FindPage confirms is returned at once. A stale hit, or
  // a miss after the page count changed, clears the map so the next try remaps it. A miss on an
  // unchanged count goes straight to the walk.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (mappedPageCount_ < 0) MapPageNumbers();
    auto it = pageNumbers_.find(key);
    if (it != pageNumbers_.end()) {
      if (tree.FindPage(it->second) == page) return it->second;
    } else if (mappedPageCount_ == tree.PageCount()) {
      break;
    }
    mappedPageCount_ = -1;  // the tree changed: map it again
  }
  return CountPagesBefore(page, number, generation);
}

// The page's number as 1 + the pages before it: at each level the pages of
// the "Kids" entries before it ("Pages" nodes by their "Count", pages as 1),
// then the same for its node within the node above, up to the root. 0 when
// a node does not list the one below it or the chain does not reach the
// root.
int32_t TPDFDestinations::CountPagesBefore(TPDFDictionary* page, int32_t number,
                                           int32_t generation) {
  TPDFDictionary* root = document_.PagesRoot();
  // Summed in 64 bits so that large "Count" values cannot overflow; the result is clamped to
  // INT32_MAX at the root.
  int64_t before = 0;
  TPDFDictionary* node = page;
  for (int depth = 0; node && depth <= limits::kMaxPageTreeDepth; ++depth) {
    // Example: a page that is the second kid of a node, whose node follows a "Pages" kid with
    // Count 5 and one page under the root, has 1 + (5 + 1) = 7 before it and gets number 8.
    if (node == root) return static_cast<int32_t>(std::min<int64_t>(before + 1, INT32_MAX));
    TPDFDictionary* parent = DictionaryValue(node, "Parent");
    TPDFObject* kidsValue = parent ? parent->GetValue("Kids", true) : nullptr;
    const TPDFArray* kids = kidsValue ? kidsValue->AsArray() : nullptr;
    if (!kids) return 0;
    int64_t counted = 0;
    bool found = false;
    // Kids are matched by reference number and generation without resolving. Kids after the match
    // are not counted, direct kids are skipped, and a negative "Count" adds nothing.
    for (TPDFObject* item : kids->Items()) {
      const TPDFIndRef* ref = item->AsIndRef();
      if (!ref) continue;
      if (ref->Number == number && ref->Generation == generation) {
        found = true;
        break;
      }
      TPDFObject* kidValue = ref->Resolve();
      const TPDFDictionary* kid = kidValue ? kidValue->AsDictionary() : nullptr;
      if (!kid) continue;
      const Bytes type = kid->TypeName();
      if (type == "Page") counted += 1;
      if (type == "Pages") counted += std::max<int32_t>(kid->GetInteger("Count", 0), 0);
    }
    // Only the root may be a direct object, named by no reference.
    if (!found || (!parent->IsIndirect && parent != root)) return 0;
    before += counted;
    node = parent;
    // At the next level up, the search is for the parent's own reference among its parent's kids.
    number = parent->IndirectNumber;
    generation = parent->IndirectGeneration;
  }
  return 0;
}

int32_t TPDFDestinations::PageNumber(TPDFArray& destination) {
  if (destination.Count() == 0) return 0;
  TPDFObject* first = destination.Item(0);
  // A page index that names an existing indirect page is replaced in the array by a reference to
  // it, so the reference branch below gives its number from the tree. Otherwise n + 1 is returned,
  // or n itself at INT32_MAX.
  if (const TPDFNumeric* number = first->AsNumeric()) {
    const int32_t n = number->AsInteger();
    TPDFDictionary* page = n < INT32_MAX ? TPDFPageTree::Of(document_).FindPage(n + 1) : nullptr;
    if (!page || !page->IsIndirect) return n < INT32_MAX ? n + 1 : n;
    destination.SetItem(0, document_.Pool().NewReference(page->IndirectNumber,
                                                         page->IndirectGeneration));
    first = destination.Item(0);
  }
  if (const TPDFIndRef* ref = first->AsIndRef()) return NumberOfPage(ref->Number, ref->Generation);
  return 0;
}

// Example: [R /FitR 10 20 300 400] gives left 10, bottom 20, right 300 and top 400 before
// conversion. [R /XYZ 50 700 1.5] gives left 50, top 700 and zoom 150. A kind with no element for
// a key still converts 0.
double TPDFDestinations::Value(TPDFArray& destination, int32_t key) {
  const int32_t type = Type(destination);
  TPDFPainter& painter = TPDFPainter::Of(document_);
  // The element that holds the value for this kind of destination; -1 when
  // the kind has none (read as 0).
  int element = -1;
  switch (key) {
    case 1:  // left
      if (type == kXYZ || type == kFitV || type == kFitR || type == kFitBV) element = 2;
      return painter.XFromPoints(element < 0 ? 0 : NumberAt(destination, element),
                                 WidthOf(TargetPage(destination)));
    case 2:  // top
      if (type == kFitH || type == kFitBH) element = 2;
      if (type == kXYZ) element = 3;
      if (type == kFitR) element = 5;
      return painter.YFromPoints(element < 0 ? 0 : NumberAt(destination, element),
                                 HeightOf(TargetPage(destination)));
    case 3:  // bottom
      if (type == kFitR) element = 3;
      return painter.YFromPoints(element < 0 ? 0 : NumberAt(destination, element),
                                 HeightOf(TargetPage(destination)));
    case 4:  // right
      if (type == kFitR) element = 4;
      return painter.XFromPoints(element < 0 ? 0 : NumberAt(destination, element),
                                 WidthOf(TargetPage(destination)));
    case 5:  // zoom
      return type == kXYZ ? NumberAt(destination, 4) * 100 : 0;
    default:
      return 0;
  }
}

TPDFArray* TPDFDestinations::NewDestination(int32_t page, double position, int32_t zoom) {
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* target = TPDFPageTree::Of(document_).FindPage(page);
  // A direct page dictionary cannot be referenced, so it is treated as missing and the position is
  // measured on the selected page.
  if (target && !target->IsIndirect) target = nullptr;
  const double top = TPDFPainter::Of(document_).YToPoints(position, HeightOf(target));
  TPDFArray* destination = pool.NewEmptyArray();
  if (target)
    destination->Add(pool.NewReference(target->IndirectNumber, target->IndirectGeneration));
  else
    destination->Add(pool.NewNumber(static_cast<double>(page) - 1));
  // Only -1 and -2 choose the fit kinds; any other value becomes an "XYZ" zoom, so 150 is stored
  // as 1.5.
  if (zoom == -1) {
    destination->Add(pool.NewName("Fit"));
  } else if (zoom == -2) {
    destination->Add(pool.NewName("FitH"));
    destination->Add(pool.NewNumber(top));
  } else {
    destination->Add(pool.SharedName("XYZ"));
    destination->Add(pool.NewNumber(0));
    destination->Add(pool.NewNumber(top));
    destination->Add(pool.NewNumber(zoom / 100.0));
  }
  return destination;
}

}  // namespace kestrel
