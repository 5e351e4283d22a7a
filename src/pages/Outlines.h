// The document outline (bookmarks): the tree of item dictionaries under the
// catalog's "Outlines" root, linked through "First", "Last", "Next", "Prev"
// and "Parent", each item with its "Title", its target ("Dest" or an action
// "A"), its colour "C", style "F" and its "Count".
//
// "Count" counts every descendant of an item, positive while the item is
// open and negative while it is closed. Adding an item adds 1 to the
// magnitude of each ancestor's count; taking an item with its subtree out
// takes the magnitude of its own count plus 1 from them, so that every
// count stays what adding the present items one by one would have made.
//
// Items are named to the host by identifiers that stand for their indirect
// object numbers: an item keeps its identifier while the document is open,
// however often it is changed, moved or loaded again.
//
// The tree is walked once, when first needed, into an index that every
// change made here keeps up to date, so that each step of a walk is a
// lookup. The walk takes each item at most once, in outline order (an
// item, its children, then its next sibling): a "Next" or "First" that leads
// back to an item met before ends that list, and an item's parent,
// neighbours and children are the ones the walk found, whatever its own
// "Parent", "Prev" or "Last" claim. So walking ends in every file, and a
// change relinks the item's actual neighbours. Items outside the walked tree
// (taken out by RemoveOutline, or unreachable in a broken file) answer with
// their own links, and changes to them never touch the walked tree.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/Document.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFOutlines : public TDocumentState {
 public:
  explicit TPDFOutlines(TPDFDocument& document);
  static TPDFOutlines& Of(TPDFDocument& document) { return document.State<TPDFOutlines>(); }

  // Every function below first makes sure the root exists: a missing root
  // (or one that is not a dictionary) becomes a new empty indirect
  // dictionary, a direct one is made indirect. Identifiers that name no
  // outline dictionary give 0, the empty string or false, and change
  // nothing.

  // A new last child of `parentId` (0: the root) titled `title` (host text)
  // and, with `withDestination`, "Dest" [R /XYZ 0 T 0] for page `page` at
  // y position `position` (TPDFDestinations::NewDestination). Its
  // identifier, or 0 when the parent is invalid or already at
  // limits::kMaxOutlineDepth.
  int32_t Add(int32_t parentId, std::string_view title, bool withDestination, int32_t page,
              double position);
  // Unlinks the item from its parent and siblings; its children stay with
  // it, attached to nothing. False for the root.
  bool Remove(int32_t id);
  // Moves the item (with its children) right after or before `siblingId`,
  // into the sibling's parent. False when either is invalid or the root,
  // when they are the same, when the sibling has no parent, or when the
  // sibling lies inside the item's own subtree.
  bool Move(int32_t id, int32_t siblingId, bool after);

  // The number of items in the tree, and the identifier of item `index`
  // (1-based) in outline order (0 when out of range).
  int32_t Count();
  int32_t IdAt(int32_t index);
  // Walking steps; 0 when there is no such item. The parent of a top-level
  // item is the root.
  int32_t First();
  int32_t FirstChild(int32_t id);
  int32_t Next(int32_t id);
  int32_t Prev(int32_t id);
  int32_t Parent(int32_t id);

  // The item's dictionary, or nothing when `id` names none.
  TPDFDictionary* Find(int32_t id);

  // "Count" made positive (open) or negative (closed); ancestors keep
  // theirs. False only for an invalid identifier.
  bool SetOpen(int32_t id, bool open);

  // ---- title and looks (OutlineTargets.cpp)
  // "Title" as host text; empty when absent or not a string.
  Bytes Title(int32_t id);
  // Titles arrive as host text and are stored as PDF text.
  bool SetTitle(int32_t id, std::string_view title);
  // "C" [red green blue], values as given.
  bool SetColor(int32_t id, double red, double green, double blue);
  // "F": 1 italic, 2 bold, 3 both, 0 neither; a flag counts only when 1.
  bool SetStyle(int32_t id, int32_t italic, int32_t bold);

  // ---- targets (OutlineTargets.cpp)
  // A new "Dest" for page `page` at y position `position` with `zoom`
  // (-1 fit, -2 fit width, 0..1600 percent); the action "A" goes. False for
  // a zoom out of range.
  bool SetDestination(int32_t id, int32_t page, double position, int32_t zoom);
  // Makes the item run `script` (host text, stored as PDF text): into the
  // "JS" of its action, which becomes a JavaScript action whatever it was,
  // or a new JavaScript action. A new script goes into a string or an
  // indirect stream as the document's JavaScript mode says. "Dest" goes.
  bool SetJavaScript(int32_t id, std::string_view script);
  // Makes "A" a URI action for `link` (bytes unchanged); "Dest" goes.
  bool SetWebLink(int32_t id, std::string_view link);
  // Makes the action a launch action for `fileName`, written as PdfFileName
  // gives it; "Dest" goes.
  bool SetOpenFile(int32_t id, std::string_view fileName);
  // The URI of the first URI action, or the file of the first launch
  // action, in the chain of the item's action and its "Next" actions;
  // bytes unchanged, empty when none.
  Bytes WebLink(int32_t id);
  Bytes OpenFile(int32_t id);
  // The destination array the item jumps to: its "Dest", or the "D" of a
  // go-to action, named destinations looked up; nothing when it has none.
  TPDFArray* Destination(int32_t id);

  // A host file name the way PDF writes file names, when it holds ":" or
  // "\": "/" becomes "\/", "\" becomes "/", and "X:rest" becomes "/X/rest"
  // (one "/" dropped when rest starts with one). Other names stay as they
  // are.
  static Bytes PdfFileName(std::string_view fileName);

 private:
  using Key = uint64_t;  // object number and generation of an item
  struct Node {
    Key Parent = 0, Prev = 0, Next = 0, First = 0, Last = 0;
  };
  enum class Link { Parent, Prev, Next, First, Last };

  // The root's key, made and indexed when needed; 0 when none can be made.
  Key Root();
  void Build(Key root);
  // Adds the items reachable below `top` (already indexed, at `depth`).
  void WalkBelow(Key top, int depth);
  void BuildOrder();
  void Forget(Key top);  // takes `top` and its subtree out of the index

  static Key KeyOf(int32_t number, int32_t generation);
  static Key RefKey(const TPDFObject* value);
  TPDFDictionary* Dict(Key key);
  Key KeyOfId(int32_t id);
  int32_t IdOf(Key key);
  bool Indexed(Key key) const { return nodes_.count(key) != 0; }
  // True for an item on the given side of the walked tree (in it, or
  // outside it); false for none.
  bool OnSide(Key key, bool inTree) const { return key && Indexed(key) == inTree; }
  // The item's links as walked when it is in the index, otherwise as its
  // dictionary has them.
  Node LinksOf(Key key);
  // Sets one link of an item in its dictionary (0 removes the entry) and in
  // the index.
  void SetLink(Key key, Link link, Key value);
  // The item's parent, its parent's parent and so on up to the root.
  std::vector<Key> Ancestors(Key key);
  void Unlink(Key key);
  // Adds `delta` to the magnitude of the "Count" of `start` and of each of
  // its ancestors, sign kept, within 0..INT32_MAX; the chain ends where it
  // leaves the given side of the walked tree.
  void AdjustCounts(Key start, int64_t delta, bool inTree);
  // 1 + the magnitude of the item's "Count": what its subtree added to the
  // counts above it.
  int64_t Weight(Key key);

  TPDFDocument& document_;
  Key root_ = 0;
  bool built_ = false;
  std::unordered_map<Key, Node> nodes_;  // the root and every item walked
  std::vector<Key> order_;               // items in outline order
  bool orderValid_ = false;
  std::unordered_map<int32_t, Key> keyOfId_;
  std::unordered_map<Key, int32_t> idOfKey_;
};

}  // namespace kestrel
