// A font as reading page content sees it: how the bytes of a string split
// into character codes, how far each code moves the pen, and what text it
// stands for. The content interpreter asks a TFontSource for the font of a
// font dictionary; the fonts subsystem provides the real one (read from the
// dictionary, its widths, encoding, ToUnicode map and CMap), so this layer
// needs nothing of the font code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

class TTextFont {
 public:
  virtual ~TTextFont() = default;
  // Reads the code that starts at `pos` in `bytes` and moves `pos` behind
  // it (one byte for simple fonts; per the CMap's code space ranges for
  // composite fonts). False, with `pos` unchanged, at the end of `bytes`.
  virtual bool NextCode(std::string_view bytes, std::size_t& pos, uint32_t& code,
                        std::size_t& length) const = 0;
  // The code's horizontal advance in text space units at size 1 (the
  // glyph width times the font matrix: 0.5 for a width of 500 in an
  // ordinary font).
  virtual double Width(uint32_t code) const = 0;
  // The text the code stands for, as UTF-8; empty when the font does not
  // say and its encoding does not tell.
  virtual std::string Unicode(uint32_t code) const = 0;
  // Word spacing applies to the single-byte code 32 only.
  bool IsWordSpace(uint32_t code, std::size_t length) const { return code == 32 && length == 1; }
  // Written top to bottom (composite fonts with a vertical CMap).
  virtual bool Vertical() const { return false; }
  // Ascent and descent in text space units at size 1 (descent negative).
  virtual double Ascent() const { return 0.75; }
  virtual double Descent() const { return -0.25; }
  // Glyph space to text space: 0.001 0 0 0.001 0 0 except for Type 3 fonts.
  virtual std::array<double, 6> FontMatrix() const { return {0.001, 0, 0, 0.001, 0, 0}; }
  // The font's "BaseFont" (or Type 3 "Name"), for reports.
  virtual std::string_view Name() const = 0;
};

class TFontSource {
 public:
  virtual ~TFontSource() = default;
  // The font of a font dictionary, made on first use and kept for the life
  // of the source (keyed by the indirect object number when the dictionary
  // is indirect, 0 otherwise, and the dictionary). nullptr when the
  // dictionary is not a font that can be read.
  virtual const TTextFont* FontFor(const TPDFDictionary& fontDictionary, int32_t objectNumber) = 0;
};

}  // namespace kestrel
