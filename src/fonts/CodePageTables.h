// The single-byte code pages that fonts of installed families are encoded
// with, and the widths of the Japanese font, made by tools/gen_font_tables.py
// from the code page tables, the glyph lists and the Adobe-Japan1 CMaps
// (CodePageTables.gen.cpp; rerun the tool after changing it, a test fails
// while the file is stale). CodePages.h is the interface the rest of the
// library uses.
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

// The Japanese font: the text of its descendant font's "W" array, and its
// width blocks (513 bytes each: the high byte of the Unicode codes, then
// 256 big-endian widths, 0 where the font's encoding has no glyph) for the
// high bytes 00, 20, 03, 01, FB and FF.
constexpr int kCJKWidthBlockCount = 6;
extern const char kCJKWidthArray[];
extern const uint8_t kCJKWidthBlocks[kCJKWidthBlockCount * 513];

}  // namespace kestrel::font_tables
