// What drawing calls wrote: the content added to the selected page since an
// earlier read, and how often a piece of text occurs in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/API.h"

namespace kestrel::testing {

// The content drawn on the selected page since `before` was read. (The
// content read back always ends with a line feed: an empty layer reads as
// one.)
inline Bytes DrawnSince(TKestrel0712& api, const Bytes& before) {
  const Bytes now = api.GetPageContent();
  if (before == "\n" && now.compare(0, 1, "\n") != 0) return now;
  EXPECT_EQ(now.compare(0, before.size(), before), 0) << now;
  return now.substr(before.size());
}

// How many times `part` occurs in `text`, overlapping occurrences counted.
inline int CountOf(const Bytes& text, const Bytes& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != Bytes::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace kestrel::testing
