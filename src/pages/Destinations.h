// Explicit destinations: the arrays [page /Kind values...] that outline
// items, links and the open action jump to. This unit turns what a file
// names as a target (an array, a named destination, an action's "D") into
// the array, finds the number of the page it names, reads its position
// values in the caller's units and makes new arrays.
//
// Positions are measured on the destination's own page (its height for y
// and its width for x), never on the selected page, so that they stay right
// in documents whose pages differ in size.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "document/Document.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDestinations : public TDocumentState {
 public:
  explicit TPDFDestinations(TPDFDocument& document);
  static TPDFDestinations& Of(TPDFDocument& document) {
    return document.State<TPDFDestinations>();
  }

  // The destination array `target` stands for: an array itself; a
  // reference followed; a dictionary replaced by its "D"; a string looked up
  // in the "Dests" name tree of the catalog's "Names" (then in the catalog's
  // "Dests" dictionary); a name looked up the other way round. Nothing when
  // the chain does not end at an array within limits::kMaxDestinationSteps.
  // The array belongs to the document's pool and lives as long as whatever
  // holds it.
  TPDFArray* Resolve(TPDFObject* target);

  // The host identifier of a destination array (made on first request, the
  // same one every time, dropped when the array is freed), and the array an
  // identifier names: nothing when it names no live array.
  int32_t IdOf(TPDFArray* destination);
  TPDFArray* Find(int32_t id);

  // 1 XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR, 6 FitB, 7 FitBH, 8 FitBV; 0 for
  // an array of fewer than two elements or whose second is another name or
  // no name.
  static int32_t Type(const TPDFArray& destination);

  // The number of the page the destination names. A number n in first
  // place stands for page n + 1: when that page exists it takes the number's
  // place as a reference, otherwise n + 1 is the answer. A reference gives
  // the page's number in the page tree, or 0 when it names no page of the
  // document. 0 for an empty array or any other first element.
  int32_t PageNumber(TPDFArray& destination);

  // Value `key` of the destination in the caller's units and origin: 1 left,
  // 2 top, 3 bottom, 4 right (each read from the element its kind keeps it
  // in), 5 the zoom of an "XYZ" destination times 100. A missing or
  // non-numeric element reads as 0 before the origin is applied; other keys
  // give 0.
  double Value(TPDFArray& destination, int32_t key);

  // A new array for page `page` at the caller's y position `position`
  // (measured on that page): zoom -1 [R /Fit], -2 [R /FitH top], otherwise
  // [R /XYZ 0 top zoom/100]. When the page does not exist, the number
  // page - 1 stands in place of the reference R and the position is
  // measured on the selected page.
  TPDFArray* NewDestination(int32_t page, double position, int32_t zoom);

 private:
  // The page dictionary the first element names (a reference, or a number
  // n for page n + 1); nothing when it names none.
  TPDFDictionary* TargetPage(const TPDFArray& destination);
  // Width and height in points of `page` from its "MediaBox" (inherited
  // through "Parent"); of the selected page when `page` is nothing.
  double WidthOf(TPDFDictionary* page);
  double HeightOf(TPDFDictionary* page);
  // The value filed under `name` in the catalog's "Dests" name tree
  // (`inTree`) or "Dests" dictionary; nothing when absent.
  TPDFObject* Named(std::string_view name, bool inTree);
  // The number of the page object numbered `number` `generation`; 0 when it
  // is no page of the document.
  int32_t NumberOfPage(int32_t number, int32_t generation);
  int32_t CountPagesBefore(TPDFDictionary* page, int32_t number, int32_t generation);
  void MapPageNumbers();

  TPDFDocument& document_;
  // Page numbers by object number and generation, made by one walk of the
  // page tree and checked against the tree on every use, so that a tree
  // that changed since is walked again instead of giving a stale number.
  std::unordered_map<uint64_t, int32_t> pageNumbers_;
  int32_t mappedPageCount_ = -1;
};

}  // namespace kestrel
