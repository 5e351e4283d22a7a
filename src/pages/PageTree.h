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
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/Document.h"
#include "objects/Structure.h"
#include "pages/PageIndex.h"

namespace kestrel {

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
  // Selects page `number` (a number out of range selects the selected page
  // again). 1 when that page is now selected, otherwise 0 and the previous
  // selection stays. Drawing the painter holds back in page update mode is
  // stored into the old page first. The page's content streams become its
  // layers: a page without "Contents" gets an array with one new stream, a
  // single stream is put into an array, anything in the array that is not
  // a stream is replaced by a new empty one, and a new empty layer is
  // appended when the last one is not a stream the library may append to
  // (see TakeUpLayers). The painter is reset and loaded with the last
  // layer, which becomes current.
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

  // Selects the selected page again, then Flate-compresses its content
  // streams; or does so for every page in turn (the last one stays
  // selected).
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

  // ---- content and layers of the selected page
  // The content streams of the selected page, in "Contents" order, are its
  // layers. One is current: the painter holds its text and drawing is
  // stored into it.
  int32_t LayerCount() {
    EnsureLayers();
    return static_cast<int32_t>(layers_.size());
  }
  int32_t CurrentLayer() {
    EnsureLayers();
    return current_;
  }
  // The page selected with the tree (page 1 of a document made or loaded)
  // is not changed by that: its content streams are taken up as layers,
  // as SelectPage does, when they are first needed.
  void EnsureLayers() {
    if (!layersTaken_) TakeUpSelectedLayers();
  }
  // The current layer's stream, or nothing.
  TPDFStream* CurrentLayerStream();
  // Makes layer `index` (clamped to 1..LayerCount) current. When its data
  // decodes completely the painter is reset and loaded with it and the
  // layer is editable; otherwise the painter keeps what it holds and the
  // layer is not editable: drawing then never reaches it. 1 when layer
  // `index` is now current.
  int32_t SelectLayer(int32_t index);
  // True when the current layer was loaded into the painter.
  bool LayerEditable() {
    EnsureLayers();
    return editable_;
  }
  // True when the current layer carries the library's marker "/LC /Kstl".
  bool LayerSafe();
  // Appends an empty layer with the marker and makes it current; its
  // number, or 0 when "Contents" is not an array.
  int32_t NewLayer();
  // Removes the current layer from the page (false when it is the only
  // one) and makes a neighbour current. Its data is emptied unless another
  // page, or this page again, still uses the stream.
  bool DeleteLayer();
  // Moves layer `from` to place `to` (both 1..LayerCount), then selects the
  // page again.
  bool MoveLayer(int32_t from, int32_t to);
  // Joins the decoded text of every layer, one space apart, into the first
  // as "q\n" + text + "\nQ\n", marked; "Contents" keeps that one stream and
  // the page is selected again. Streams other pages still use keep their
  // data, and when the first layer is one of them the joined text goes into
  // a new stream instead. `inUseElsewhere` names the streams to keep (object
  // numbers); without it the other pages are looked at, one walk over the
  // tree; callers that combine the layers of many pages pass the set, made
  // once with CollectContentStreams. False, and nothing changes, when
  // "Contents" is not an array or a layer does not decode completely.
  bool CombineLayers(const std::unordered_set<int32_t>* inUseElsewhere = nullptr);
  // Adds the object numbers of the content streams `page` refers to.
  static void CollectContentStreams(TPDFDictionary* page, std::unordered_set<int32_t>& numbers);
  // Layers of loaded pages lack the marker; with unsafe layers allowed the
  // painter appends to such a layer instead of a new one. Allowing them
  // also removes the current layer when it is an empty last layer of
  // several (the one selection appended).
  bool UseUnsafeLayers() const { return useUnsafeLayers_; }
  void SetUseUnsafeLayers(bool allow);
  // Wraps the current layer as "q " + text + " Q " and marks the painter's
  // settings for writing again. False when the layer does not decode.
  bool EncapsulateLayer();
  // Gives every content stream used by more than one page, or twice by
  // one page, a private copy (Flate-compressed, marked) for each use, then
  // selects the page again. False when none is shared.
  bool RemoveSharedLayers();
  // The decoded text of the current layer, ending with a line feed.
  Bytes PageContent();
  // Replaces the current layer's data (stored plain) and loads the painter
  // with it. False when there is no layer.
  bool SetPageContent(std::string_view content);
  // Replaces `tag` by `value` in the current layer, as often as a search
  // from the start still finds it, and stores the result as
  // SetPageContent does. The number of replacements; 0 for an empty tag or
  // a layer that does not decode.
  int32_t ReplaceTag(std::string_view tag, std::string_view value);
  // Stores drawing that the painter holds back into the current layer.
  void StoreUnsavedDrawing();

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
  // Builds the layer list of `page` (steps of SelectPage) and loads the
  // painter with the last layer.
  void TakeUpLayers(TPDFDictionary* page);
  void TakeUpSelectedLayers();
  // The page's "Contents" array; an array that is an object of its own is
  // first replaced by the page's own copy. Nothing when "Contents" is not
  // an array.
  TPDFArray* ContentsArray(TPDFDictionary* page);
  // A new empty stream with the marker, registered; a reference to it.
  TPDFIndRef* NewLayerReference();
  // Resets the painter with the current layer when it decodes completely
  // (the layer is then editable).
  void LoadCurrentLayer();
  // The streams of the selected page's layers that another page uses too.
  std::unordered_set<int32_t> StreamsUsedByOtherPages();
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

  std::vector<NodeRef> layers_;
  int32_t current_ = 0;
  bool editable_ = false;
  // False while the selected page's layers are still to be taken up.
  bool layersTaken_ = false;
  bool useUnsafeLayers_ = false;
  // Set while layers are combined: selection then appends no layer for
  // size.
  bool combining_ = false;
};

}  // namespace kestrel
