// What the library knows about a font's characters without asking the
// operating system: a width for every code, ascent, descent, bounding box
// and kerning pairs, plus the step that turns text into the codes the font
// can show. Text drawing, measuring, layout and field appearances read only
// this; every kind of font fills it (the standard fonts from the built-in
// tables, StandardFonts.h; TrueType, Type 1 and loaded fonts from their
// files and dictionaries; the two-byte CJK font from its width blocks).
//
// All widths and lengths here are in thousandths of the em.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// One kerning pair: PairKey = first code * 65536 + second code; a positive
// KernAmount moves the second character towards the first.
struct TKerningPair {
  uint32_t PairKey = 0;
  int32_t KernAmount = 0;
};

constexpr uint32_t KerningPairKey(uint32_t first, uint32_t second) {
  return first * 65536u + second;
}

// The sums text measuring is made of, for one encoded text.
struct TTextExtent {
  int64_t WidthSum = 0;    // sum of the codes' widths
  int64_t Characters = 0;  // codes (bytes, or two-byte units)
  // Words that word spacing separates: for one-byte codes 1 + the number
  // of spaces (byte 32); for two-byte codes the number of 00 20 units.
  int64_t Words = 0;
};

// The text state that measuring adds in: size in points, character and
// word spacing in points, horizontal scaling in percent.
struct TTextSpacing {
  double Size = 12;
  double CharSpacing = 0;
  double WordSpacing = 0;
  double HorizontalScaling = 100;
};

// Width in points of a measured text:
//   (WidthSum * Size / 1000 + CharSpacing * Characters
//    + WordSpacing * (Words - 1)) * HorizontalScaling / 100.
// Values that do not give a finite number give 0.
double TextWidthInPoints(const TTextExtent& extent, const TTextSpacing& spacing);

class TFontMetrics {
 public:
  // Widths of one-byte codes: element 0 belongs to FirstChar. When Widths
  // does not have exactly LastChar - FirstChar + 1 elements, every code has
  // width 0.
  int32_t FirstChar = 0;
  int32_t LastChar = -1;
  std::vector<int32_t> Widths;

  int32_t Ascent = 0;
  int32_t Descent = 0;  // negative
  int32_t BBoxLeft = 0;
  int32_t BBoxTop = 0;
  int32_t BBoxRight = 0;
  int32_t BBoxBottom = 0;

  // 1, or 2 once SetTwoByteWidths made the codes two-byte units.
  int CodeBytes() const { return twoByte_ ? 2 : 1; }

  // Makes the codes two bytes wide (high byte first), with widths from
  // `blocks`: blocks of 513 bytes, byte 0 the high byte of the codes it
  // covers and then 256 big-endian 16-bit widths for the low bytes 0 to
  // 255. The first block of a high byte counts; a trailing partial block
  // is ignored.
  void SetTwoByteWidths(std::string blocks);
  const std::string& TwoByteWidths() const { return blocks_; }

  // Width of a code: a table index. One-byte codes: 0 outside FirstChar to
  // LastChar. Two-byte codes: 160 counts as 32; 1000 when no block covers
  // the code or its width there is 0.
  int32_t CharWidth(int32_t code) const {
    if (twoByte_) return TwoByteWidth(code);
    const int64_t index = static_cast<int64_t>(code) - FirstChar;
    if (index < 0 || code > LastChar || !WidthsMatchRange()) return 0;
    return Widths[static_cast<std::size_t>(index)];
  }

  // Stores a width for a one-byte code within FirstChar to LastChar; false
  // (and nothing changes) for another code or for two-byte codes.
  bool SetCharWidth(int32_t code, int32_t width);

  // Text as the font's codes, the step every text goes through before it is
  // measured or drawn. One-byte codes: the bytes whose code lies within
  // FirstChar to LastChar and has a width of at least 1, in order; the
  // others are dropped. Two-byte codes: the text must be UTF-16 behind a
  // byte order mark: after FF FE the little-endian units are written high
  // byte first, after FE FF the rest is kept as it is (a trailing odd byte
  // dropped in both cases); any other text gives nothing.
  std::string EncodeText(std::string_view text) const;

  // The sums for an encoded text. A trailing odd byte of two-byte text is
  // not a code.
  TTextExtent Measure(std::string_view encoded) const;

  // Kerning pairs, kept sorted by PairKey with one record per key. Lookup
  // is a binary search.
  int32_t Kerning(uint32_t first, uint32_t second) const;
  // Replaces the pair's amount, or inserts the pair at its place.
  void SetKerning(uint32_t first, uint32_t second, int32_t amount);
  // Takes a whole list (any order); for a key listed twice the later
  // record counts.
  void SetKerningPairs(std::vector<TKerningPair> pairs);
  bool HasKerning() const { return !kerning_.empty(); }
  const std::vector<TKerningPair>& KerningPairs() const { return kerning_; }

 private:
  bool WidthsMatchRange() const {
    return static_cast<int64_t>(LastChar) - FirstChar + 1 == static_cast<int64_t>(Widths.size());
  }
  int32_t TwoByteWidth(int32_t code) const;

  bool twoByte_ = false;
  std::string blocks_;
  // Offset in blocks_ of the block for each high byte; -1 for none.
  std::array<int32_t, 256> blockOf_{};
  std::vector<TKerningPair> kerning_;
};

}  // namespace kestrel
