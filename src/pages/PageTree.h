// The page side of a document, kept as one of the document's states. The
// tree is not copied: pages are found by walking the "Kids" arrays and
// "Count" values of the PDF objects under the catalog's "Pages" node, and
// exactly one page is selected.
//
// The tree keeps pages by their indirect object numbers rather than by
// pointer, so that an object unloaded and loaded again is simply found
// again.
#pragma once

#include <cstdint>
#include <functional>

#include "document/Document.h"
#include "objects/Structure.h"
#include "pages/PageIndex.h"

namespace kestrel {

// A new empty content stream carrying the marker "/LC /Kstl", which says
// that the library wrote the stream and may append to it.
TPDFStream* NewContentStream(TPDFStructure& pool);

class TPDFPageTree : public TDocumentState {
 public:
  // Made by the document on first use (TPDFDocument::State): takes up the
  // document's page tree as it stands then.
  explicit TPDFPageTree(TPDFDocument& document);
  static TPDFPageTree& Of(TPDFDocument& document) { return document.State<TPDFPageTree>(); }

  TPDFPageTree(const TPDFPageTree&) = delete;
  TPDFPageTree& operator=(const TPDFPageTree&) = delete;

  // Takes up the document's present page tree: reads the default page size
  // from a "MediaBox" on the root node, forgets cached lookups and selects
  // page 1.
  void Build();

  // The root "Count"; 0 when missing, not a number or negative. A count
  // above the number of indirect objects of the document (more pages than
  // the tree could hold) gives the number of pages the tree really holds.
  int32_t PageCount();
  // When the root's "Count" cannot be true (PageCount counted the pages
  // instead), writes the counted number in its place, so that the counts
  // the library keeps while it changes the tree stay meaningful.
  void SettleRootCount();
  // Page `number` (1-based) found through "Kids" and "Count", or nothing.
  // Only indirect references to dictionaries typed "Pages" or "Page" take
  // part; a node whose "Count" covers the page but that does not hold it
  // ends the search with nothing.
  TPDFDictionary* FindPage(int32_t number);
  // As FindPage, with the path of nodes that leads to the page.
  bool Locate(int32_t number, TPagePlace& place);
  // The page tree's index, through which the library's own changes of the
  // tree's shape go (see PageIndex.h).
  TPDFPageIndex& Index() { return index_; }
  // Selects page `number`. 1 when that page is now selected, otherwise 0
  // and the previous selection stays.
  int32_t SelectPage(int32_t number);
  int32_t SelectedPage() const { return selected_; }
  // The selected page's dictionary, or nothing when no page is selected.
  TPDFDictionary* SelectedPageDictionary();
  // The "Pages" node that held the selected page.
  TPDFDictionary* SelectedParent();
  // Names the node that now holds the selected page (after it moved).
  void SetSelectedParent(const TPageNodeRef& parent) { selectedParent_ = parent; }

  // Size of the selected page in points, from its "MediaBox" (inherited
  // through "Parent"). When no "MediaBox" exists, the default size is used
  // and written on the page.
  double PageWidth();
  double PageHeight();
  // Measures the selected page again at the next PageWidth or PageHeight
  // (after its boxes changed).
  void ForgetPageSize() { widthValid_ = heightValid_ = false; }
  double DefaultWidth = 612;
  double DefaultHeight = 792;

  // Makes `count` new pages of the selected page's size so that the first
  // becomes page `position` (1..PageCount()+1) and selects it. Pages for
  // the first or last place go into the root's "Kids"; others right after
  // page position-1 in its "Kids". The new page count, or 0 when nothing
  // could be added.
  int32_t AddPages(int32_t position, int32_t count);

  // Flate-compresses the content streams of the selected page, or of every
  // page in turn (each is selected; the last one stays selected).
  void CompressSelectedPage();
  void CompressEveryPage();

  // The names of the resource kinds ("Font", "XObject", ...) used by any
  // page, each once, in the order first met, each followed by a carriage
  // return and a line feed.
  Bytes ResourceNameList();

  // Forgets the page lookups made so far (after the tree changed shape by
  // other means than the index).
  void ClearPageCache() {
    index_.Clear();
    leaves_ = {};
  }

  // Calls `fn(page, number)` for pages 1, 2, ... in tree order, at most
  // PageCount of them, in one walk. Each "Pages" node is entered once.
  void ForEachPage(const std::function<void(TPDFDictionary*, int32_t)>& fn);

  // Enters `value` (normally a reference) under `name` in the resource
  // sub-dictionary `kind` ("Font", "XObject", "ExtGState", "ColorSpace",
  // "Pattern", "Properties", ...) of the selected page. The page's own
  // "Resources" is used; without one, that of the "Pages" node that held the
  // page; without that either, a new dictionary on the page. A "Resources"
  // or kind entry that is not a dictionary is replaced by a new one. The
  // name is added when absent and replaced when it names another object;
  // otherwise it stays. False when no page is selected. `value` is taken
  // over by the pool either way.
  bool AddResource(std::string_view kind, std::string_view name, TPDFObject* value);

  // Looks `key` up on `page` and then up its "Parent" chain (references
  // followed); nothing when no node has it.
  TPDFObject* InheritedValue(TPDFDictionary* page, std::string_view key);

  // The object and generation number of the last "Kids" reference that a
  // lookup examined.
  int32_t LastKidNumber = 0;
  int32_t LastKidGeneration = 0;

  // Called before a selection when set (the document installs it while
  // encrypted) with the last reference a lookup reached.
  std::function<void(int32_t number, int32_t generation)> OnMakeObjectReady;
  // Called with the page dictionary after a page was selected.
  std::function<void(TPDFDictionary*)> OnPageSelected;

 private:
  using NodeRef = TPageNodeRef;

  TPDFDictionary* Resolve(const NodeRef& ref);
  // A new page dictionary in the library's form, with an empty content
  // stream, made indirect.
  TPDFDictionary* NewPageDictionary(TPDFDictionary* parent, double width, double height);
  // Calls `fn` for the first `total` pages in tree order, in one walk.
  void VisitLeaves(int32_t total, const std::function<void(TPDFDictionary*, int32_t)>& fn);
  void MeasureSelectedPage();

  TPDFDocument* document_;
  int32_t selected_ = 0;
  NodeRef selectedPage_;
  NodeRef selectedParent_;
  TPDFPageIndex index_;
  // The pages counted when the root's "Count" could not be true, with what
  // the count was made for.
  struct LeafCount {
    bool Valid = false;
    const TPDFDictionary* Root = nullptr;
    int64_t Claimed = 0;
    std::size_t Objects = 0;
    int32_t Counted = 0;
  } leaves_;
  double width_ = 0;
  double height_ = 0;
  bool widthValid_ = false;
  bool heightValid_ = false;
};

}  // namespace kestrel
