// Code pages and character sets of fonts of installed families: which
// character set a code page asks the system for, the characters of a
// single-byte code page, the "Differences" array that turns
// WinAnsiEncoding into a code page, and the character sets a glyph-outline
// font may be asked for.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

// The character set a font with this code page is opened with: 437, 850
// and 852 the OEM set (255), 1250 Eastern European (238), 1251 Russian
// (204), 1252 ANSI (0), 1253 Greek (161), 1254 Turkish (162), 1255 Hebrew
// (177), 1257 Baltic (186), 1258 Vietnamese (163); any other number the
// default set (1).
uint8_t CharsetOfCodePage(int32_t codePage);

// The single-byte code page whose characters a font of the character set
// shows: 1252 for ANSI and the default set (the system's own code page),
// 437 for OEM, 10000 (Mac OS Roman) for Mac, the Windows page of each
// other one-byte set; 0 for the symbol set and the two-byte sets
// (Shift-JIS, Hangul, Johab, GB2312, Big5).
int32_t CodePageOfCharset(uint8_t charSet);

// True for the code pages whose characters the library knows: 437, 850,
// 852, 874, 1250 to 1258 and 10000.
bool IsKnownCodePage(int32_t codePage);

// The character of a code; 0 when the code page has none there or is not
// known.
char32_t CodePageCharacter(int32_t codePage, uint8_t code);

// The "Differences" array ("[ 128 /Euro ... ]") of a code page; empty for a
// code page that has none (874, 1256, 10000 and unknown ones).
std::string_view CodePageDifferences(int32_t codePage);

// The character set of CharsetIndex 1 to 19 of a glyph-outline font: 1 ANSI
// (0), 2 default (1), 3 symbol (2), 4 Shift-JIS (128), 5 Hangul (129), 6
// GB2312 (134), 7 Big5 (136), 8 OEM (255), 9 Johab (130), 10 Hebrew (177),
// 11 Arabic (178), 12 Greek (161), 13 Turkish (162), 14 Vietnamese (163),
// 15 Thai (222), 16 Eastern European (238), 17 Russian (204), 18 Mac (77),
// 19 Baltic (186). -1 for another index.
int32_t CharsetOfSubsetIndex(int32_t index);

// The Japanese font's widths: the "W" array of its descendant font (as
// PDF text), and its width blocks by Unicode code in the form
// TFontMetrics::SetTwoByteWidths takes (codes the blocks leave at 0, and
// codes of other high bytes, measure a full em).
std::string_view CJKWidthArray();
std::string_view CJKWidthBlocks();

// A character as a byte of the system's single-byte code page
// (Windows-1252): its code, or '?' when the page has no such character.
uint8_t SystemCodePageByte(char32_t c);

}  // namespace kestrel
