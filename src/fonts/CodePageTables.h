// The single-byte code pages that fonts of installed families are encoded
// with, made by tools/gen_font_tables.py from the code page tables and the
// glyph lists (CodePageTables.gen.cpp; rerun the tool after changing it, a
// test fails while the file is stale). CodePages.h is the interface the
// rest of the library uses.
#pragma once

#include <cstdint>

namespace kestrel::font_tables {

constexpr int kCodePageCount = 14;

struct TCodePageTable {
  uint16_t CodePage;
  uint16_t Unicode[256];    // 0 where the page has no character
  const char* Differences;  // the array text, or nullptr when the page has none
};

// In the order 437, 850, 852, 874, 1250 to 1258, 10000 (Mac OS Roman).
extern const TCodePageTable kCodePages[kCodePageCount];

}  // namespace kestrel::font_tables
