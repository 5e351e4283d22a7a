/*
 * Answers code page and character set questions from the generated tables and from fixed switch
 * tables. FindPage is the one lookup into the code page array; the character, differences and
 * known-page queries all go through it and treat an unknown page as absent.
 */
#include "fonts/CodePages.h"

#include "fonts/CodePageTables.h"

namespace kestrel {

namespace {

const font_tables::TCodePageTable* FindPage(int32_t codePage) {
  for (const auto& page : font_tables::kCodePages)
    if (page.CodePage == codePage) return &page;
  return nullptr;
}

}  // namespace

uint8_t CharsetOfCodePage(int32_t codePage) {
  switch (codePage) {
    case 437:
    case 850:
    case 852: return 255;
    case 1250: return 238;
    case 1251: return 204;
    case 1252: return 0;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1257: return 186;
    case 1258: return 163;
    default: return 1;
  }
}

// This is not the inverse of CharsetOfCodePage: 850 and 852 give 255, which comes back here as
// 437, and 874, 10000 and 1256 appear only in this direction.
int32_t CodePageOfCharset(uint8_t charSet) {
  switch (charSet) {
    case 0:
    case 1: return 1252;
    case 77: return 10000;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
  }
}

bool IsKnownCodePage(int32_t codePage) { return FindPage(codePage) != nullptr; }

char32_t CodePageCharacter(int32_t codePage, uint8_t code) {
  const auto* page = FindPage(codePage);
  return page ? page->Unicode[code] : 0;
}

std::string_view CodePageDifferences(int32_t codePage) {
  const auto* page = FindPage(codePage);
  return page && page->Differences ? std::string_view(page->Differences) : std::string_view();
}

int32_t CharsetOfSubsetIndex(int32_t index) {
  static constexpr uint8_t kSets[19] = {0,   1,   2,   128, 129, 134, 136, 255, 130, 177,
                                        178, 161, 162, 163, 222, 238, 204, 77,  186};
  // CharsetIndex counts from 1, so index 4 reads kSets[3], which is 128.
  return index >= 1 && index <= 19 ? kSets[index - 1] : -1;
}

std::string_view CJKWidthArray() { return font_tables::kCJKWidthArray; }

std::string_view CJKWidthBlocks() {
  // The length comes from sizeof, not from a terminator, so zero width bytes inside the blocks
  // stay in the view.
  return std::string_view(reinterpret_cast<const char*>(font_tables::kCJKWidthBlocks),
                          sizeof font_tables::kCJKWidthBlocks);
}

uint8_t SystemCodePageByte(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  // Bytes 80..FF are scanned in order, so the lowest byte that shows the character wins.
  for (int code = 0x80; code < 256; ++code)
    if (CodePageCharacter(1252, static_cast<uint8_t>(code)) == c) return static_cast<uint8_t>(code);
  return '?';
}

}  // namespace kestrel
