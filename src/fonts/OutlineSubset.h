// A glyph-outline subset: a Type 3 font whose glyph procedures are the
// outlines of a chosen set of characters of an installed face, as paths.
// This is the font-independent part: choosing the characters, giving each
// a code, writing each glyph procedure, and the font's widths, box,
// encoding entries and ToUnicode map. The font dictionary is made from it
// by the font maker.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/Structure.h"
#include "platform/Fonts.h"

namespace kestrel {

// The most characters a subset holds (one byte of codes, less one).
constexpr std::size_t kMaxSubsetCharacters = 255;

struct TSubsetGlyph {
  char16_t Character = 0;
  // "Kestrel" and the four upper-case hexadecimal digits of the character.
  std::string Name;
  // The code that shows it, 1 to 255 (0 only for the character U+0000);
  // -1 when every code was taken.
  int32_t Code = -1;
  int32_t Width = 0;
  // Smallest and largest x and y of the outline's points, rounded; 1000,
  // 1000, 0, 0 for a glyph without points.
  std::array<int32_t, 4> Box{1000, 1000, 0, 0};
  // The glyph procedure's content.
  Bytes Procedure;
};

struct TOutlineSubset {
  // In order of first appearance of their characters.
  std::vector<TSubsetGlyph> Glyphs;
  // The glyph (an index into Glyphs) at each code, -1 for none.
  std::array<int32_t, 256> GlyphAtCode;
  int32_t FirstChar = 0;
  int32_t LastChar = 0;
  // FirstChar to LastChar, 0 for codes without a glyph.
  std::vector<int32_t> Widths;
  // The union of the glyph boxes, starting from 1000, 1000, 0, 0:
  // left, bottom, right, top.
  std::array<int32_t, 4> FontBox{1000, 1000, 0, 0};

  TOutlineSubset() { GlyphAtCode.fill(-1); }

  // The ToUnicode character map that gives each code its character.
  Bytes ToUnicodeMap() const;
};

// The name of a character's glyph: "Kestrel" + four upper-case hex digits.
std::string SubsetGlyphName(char16_t c);

// The distinct code units of `chars` in order of first appearance, at
// most kMaxSubsetCharacters.
std::u16string SubsetCharacters(std::u16string_view chars);

// The glyph procedure of an outline: the "d1" line with the advance width
// and the box, then the contours as a filled path with 2 decimals
// (quadratic B-splines become cubic segments). `box` receives the box.
Bytes GlyphProcedure(const platform::TGlyphOutline& outline, std::array<int32_t, 4>& box);

// Builds the subset of `chars` (their distinct units, SubsetCharacters).
// `outlineOf` gives the outline of a character, or false when the face
// has no glyph for it; such characters are left out of the subset.
TOutlineSubset BuildOutlineSubset(
    std::u16string_view chars,
    const std::function<bool(char16_t, platform::TGlyphOutline&)>& outlineOf);

}  // namespace kestrel
