// Outline trees and destinations of whole files: load, walk the outline
// every way the exported functions allow, read every target, change the
// tree, and check that the walk still agrees with the count and numbering.
// Nothing may crash or hang, whatever the links, counts, name trees and
// action chains of the file claim.
#include <cstdlib>
#include <vector>

#include "../FuzzTarget.h"
#include "frame/API.h"

namespace {

using namespace kestrel;

// Items read per input: enough for real outlines, small enough that a file
// with a huge one stays quick.
constexpr int kMostItems = 2000;

// The items in walking order through First, FirstChild, Next and Parent.
std::vector<int32_t> Walk(TKestrel0712& api) {
  std::vector<int32_t> order;
  int32_t item = api.GetFirstOutline();
  int depth = 0;
  while (item && static_cast<int>(order.size()) <= kMostItems) {
    order.push_back(item);
    if (int32_t child = api.GetFirstChildOutline(item)) {
      item = child;
      ++depth;
      continue;
    }
    int32_t next = 0;
    while (!(next = api.GetNextOutline(item)) && depth > 0) {
      item = api.GetParentOutline(item);
      --depth;
    }
    item = next;
  }
  return order;
}

void ReadTargets(TKestrel0712& api, int32_t item) {
  api.OutlineTitle(item);
  api.GetOutlineWebLink(item);
  api.GetOutlineOpenFile(item);
  api.GetOutlinePage(item);
  const int32_t dest = api.GetOutlineDest(item);
  api.GetDestPage(dest);
  api.GetDestType(dest);
  for (int32_t key = 1; key <= 5; ++key) api.GetDestValue(dest, key);
}

// The walk and the numbering agree; every item's previous sibling is the
// one walked before it at its level.
void Check(TKestrel0712& api) {
  const std::vector<int32_t> order = Walk(api);
  if (static_cast<int>(order.size()) > kMostItems) return;
  if (static_cast<int32_t>(order.size()) != api.OutlineCount()) std::abort();
  for (std::size_t i = 0; i < order.size(); ++i)
    if (api.GetOutlineID(static_cast<int32_t>(i) + 1) != order[i]) std::abort();
  for (int32_t item : order) {
    const int32_t next = api.GetNextOutline(item);
    if (next && api.GetPrevOutline(next) != item) std::abort();
    const int32_t child = api.GetFirstChildOutline(item);
    if (child && api.GetParentOutline(child) != item) std::abort();
  }
}

}  // namespace

KESTREL_FUZZ_TARGET(outlines) {
  TKestrel0712 api;
  if (api.LoadFromString(Bytes(reinterpret_cast<const char*>(data), size)) != 1) return 0;
  Check(api);
  const std::vector<int32_t> order = Walk(api);
  for (int32_t item : order) ReadTargets(api, item);
  if (order.empty() || static_cast<int>(order.size()) > kMostItems) return 0;
  // Changes chosen by the input's last bytes.
  const uint8_t pick = size ? data[size - 1] : 0;
  const int32_t some = order[pick % order.size()];
  const int32_t other = order[(pick / 7) % order.size()];
  api.NewOutline(some, "added", 1, 10);
  if (pick & 1)
    api.MoveOutlineAfter(some, other);
  else
    api.MoveOutlineBefore(other, some);
  api.RemoveOutline(order[(pick / 3) % order.size()]);
  api.SetOutlineJavaScript(other, "x");
  api.CloseOutline(some);
  Check(api);
  api.SaveToString();
  return 0;
}
