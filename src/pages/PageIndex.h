// Finding page N in a page tree quickly, and changing the tree's shape
// (taking pages out, putting pages in) while keeping what was learnt about
// it.
//
// For every "Pages" node it has met, the index keeps the running page count
// after each kid of the node's "Kids", as far as the kids have been read.
// Page N is then found with one binary search per level, and the kids of a
// node are read only as far as a lookup needs. The numbers are those of a
// walk that trusts each node's "Count": a node whose count covers N is
// entered, and when it does not hold page N there is no page N.
//
// The index describes the "Kids" arrays as the library last saw them. Code
// that changes a "Kids" array or a "Count" in any other way than through
// Remove and Insert calls Clear afterwards.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// A page or "Pages" node named by its indirect object numbers; number 0
// stands for a root node that is a direct object.
struct TPageNodeRef {
  int32_t Number = 0;
  int32_t Generation = 0;
  bool operator==(const TPageNodeRef& other) const {
    return Number == other.Number && Generation == other.Generation;
  }
  bool operator!=(const TPageNodeRef& other) const { return !(*this == other); }
};

// Where a page sits: the nodes from the root down to the one whose "Kids"
// holds the page, each with the index in its "Kids" of the kid the path
// goes on with (for the last node, the page itself).
struct TPagePlace {
  struct Step {
    TPageNodeRef Node;
    int Index = 0;
  };
  std::vector<Step> Path;
  TPageNodeRef Page;
  const Step& Holder() const { return Path.back(); }
};

// The "Count" of a "Pages" node: 0 when it is missing, not a number or
// negative.
int64_t PageNodeCount(const TPDFDictionary* node);

class TPDFPageIndex {
 public:
  explicit TPDFPageIndex(TPDFDocument& document) : document_(document) {}

  // Page `number` (1-based): true with its place when there is one.
  bool Locate(int32_t number, TPagePlace& place);
  // The node or page a reference names, or nothing.
  TPDFDictionary* Resolve(const TPageNodeRef& ref);
  // The reference that names the root node (number 0 when it is direct).
  TPageNodeRef RootRef();

  // Forgets everything learnt about the tree.
  void Clear() { nodes_.clear(); }

  // Takes the page at `place` out of its node's "Kids" and lowers the
  // "Count" of every node on the path by one (never below 0). The page's
  // own objects stay. False, and nothing changes, when the "Kids" entry is
  // no longer there.
  bool Remove(const TPagePlace& place);
  // Puts `pages` (references to page dictionaries, taken over) into the
  // "Kids" of the last node of `path` before kid `index` (the count of
  // "Kids" appends), making the "Kids" array when the node has none, and
  // raises the "Count" of every node on the path by their number. The
  // pages' own "Parent" entries are left to the caller. False, and the
  // references are released, when the node cannot take them.
  bool Insert(const std::vector<TPagePlace::Step>& path, int index,
              const std::vector<TPDFIndRef*>& pages);

  // Nodes the library changes are kept small: Rebalance splits a node whose
  // "Kids" has grown past LargestNode entries into nodes of GroupSize kids,
  // placed beside it in its parent (the root gets them below it instead),
  // like a B-tree; the pages keep their numbers. So taking pages out and
  // putting pages in never moves long arrays, and the tree stays shallow. A
  // direct root node, a "Kids" given by reference, a path with a loop or a
  // document out of object numbers stays as it is.
  // `path` leads from the root to the node that changed (its indices are
  // not used); nodes above it that grow too large in turn are split too.
  void Rebalance(const std::vector<TPagePlace::Step>& path);
  int LargestNode = 2048;
  int GroupSize = 256;

  // How many "Kids" entries lookups have read and classified so far. Each
  // is read once while the tree stays as it is, so selecting every page in
  // turn reads each kid once: the tests hold lookups to that.
  uint64_t KidsRead = 0;

  // The object and generation number of the last "Kids" reference a lookup
  // examined.
  int32_t LastKidNumber = 0;
  int32_t LastKidGeneration = 0;

 private:
  enum : uint8_t { kSkip = 0, kPage = 1, kNode = 2 };
  struct NodeInfo {
    // The array the entries describe and its length then; an array that is
    // no longer the node's "Kids", or of another length, is read again.
    const TPDFArray* Kids = nullptr;
    int Count = 0;
    // For the kids read so far: the pages up to and including kid i, and
    // what kid i is.
    std::vector<int64_t> Ends;
    std::vector<uint8_t> Kinds;
  };
  static uint64_t Key(const TPageNodeRef& ref) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(ref.Number)) << 32) |
           static_cast<uint32_t>(ref.Generation);
  }
  // What kid `item` is, and how many page numbers it takes.
  uint8_t KindOf(const TPDFObject* item, int64_t& pages);
  NodeInfo& InfoFor(const TPageNodeRef& ref, const TPDFArray* kids);
  // New "Pages" nodes with parent `owner` holding kids start..end-1 of
  // `kids` (GroupSize each), the kids' "Parent" pointed at them: an array of
  // references to them, their page counts added to `counts`.
  TPDFArray* SplitKids(const TPageNodeRef& owner, const TPDFArray* kids, std::size_t start,
                       std::size_t end, std::vector<int64_t>& counts);
  NodeInfo* ValidInfo(const TPageNodeRef& ref, const TPDFArray* kids);
  // The first kid whose running count reaches `target`, reading further
  // kids as needed; -1 when none does.
  int FirstReaching(NodeInfo& info, TPDFArray* kids, int64_t target);
  // Raises "Count" by `delta` (never below 0) on every node of `path`, from
  // the last up, and moves the running counts of the nodes above with it.
  void ChangeCounts(const std::vector<TPagePlace::Step>& path, int64_t delta);

  TPDFDocument& document_;
  std::unordered_map<uint64_t, NodeInfo> nodes_;
};

}  // namespace kestrel
