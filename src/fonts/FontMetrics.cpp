/*
 * Measures and encodes text against a font's stored metrics. One-byte fonts use Widths, indexed
 * from FirstChar. Two-byte fonts use 513-byte width blocks, found through a 256-entry index that
 * SetTwoByteWidths builds. Text goes through EncodeText, Measure sums its widths, codes and
 * spaces, and TextWidthInPoints turns those sums into points. Kerning pairs stay sorted by key
 * with one record per key, which the binary searches rely on.
 */
#include "fonts/FontMetrics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrel {

namespace {

// One width block: the high byte, then 256 two-byte widths (1 + 256 * 2).
constexpr std::size_t kBlockSize = 513;

// Compares a stored pair with a bare key, which is the form std::lower_bound needs to search
// kerning_ by PairKey.
bool KeyLess(const TKerningPair& pair, uint32_t key) {
  return pair.PairKey < key;
}

}  // namespace

// Example: WidthSum 5000 at Size 12 gives 60, CharSpacing 1 over 10 characters adds 10 and
// WordSpacing 2 with 3 words adds 4; HorizontalScaling 50 halves the 74 to 37 points.
double TextWidthInPoints(const TTextExtent& extent, const TTextSpacing& spacing) {
  const double width = (static_cast<double>(extent.WidthSum) * spacing.Size / 1000 +
                        spacing.CharSpacing * static_cast<double>(extent.Characters) +
                        spacing.WordSpacing * static_cast<double>(extent.Words - 1)) *
                       spacing.HorizontalScaling / 100;
  return std::isfinite(width) ? width : 0;
}

void TFontMetrics::SetTwoByteWidths(std::string blocks) {
  twoByte_ = true;
  blocks_ = std::move(blocks);
  // Resetting to -1 drops the offsets of blocks from an earlier call, so a high byte the new
  // string lacks falls back to width 1000.
  blockOf_.fill(-1);
  for (std::size_t at = 0; at + kBlockSize <= blocks_.size(); at += kBlockSize) {
    int32_t& slot = blockOf_[static_cast<unsigned char>(blocks_[at])];
    if (slot < 0) slot = static_cast<int32_t>(at);
  }
}

int32_t TFontMetrics::TwoByteWidth(int32_t code) const {
  if (code == 160) code = 32;
  if (code < 0 || code > 0xFFFF) return 1000;
  const int32_t block = blockOf_[static_cast<std::size_t>(code >> 8)];
  if (block < 0) return 1000;
  // Example: code 0x3042 uses the block of high byte 0x30, and its width sits at that block's
  // offset + 1 + 2 * 0x42, read high byte first.
  const std::size_t at =
      static_cast<std::size_t>(block) + 1 + 2 * static_cast<std::size_t>(code & 0xFF);
  const int32_t width =
      (static_cast<unsigned char>(blocks_[at]) << 8) | static_cast<unsigned char>(blocks_[at + 1]);
  return width == 0 ? 1000 : width;
}

bool TFontMetrics::SetCharWidth(int32_t code, int32_t width) {
  // Checking that Widths matches the range keeps the index below inside the vector.
  if (twoByte_ || code < FirstChar || code > LastChar || !WidthsMatchRange()) return false;
  Widths[static_cast<std::size_t>(static_cast<int64_t>(code) - FirstChar)] = width;
  return true;
}

std::string TFontMetrics::EncodeText(std::string_view text) const {
  std::string out;
  if (!twoByte_) {
    if (!WidthsMatchRange()) return out;
    out.resize(text.size());
    std::size_t kept = 0;
    const int32_t* widths = Widths.data();
    for (const char c : text) {
      const int32_t code = static_cast<unsigned char>(c);
      if (code >= FirstChar && code <= LastChar && widths[code - FirstChar] >= 1) out[kept++] = c;
    }
    out.resize(kept);
    return out;
  }
  if (text.size() < 2) return out;
  const auto b0 = static_cast<unsigned char>(text[0]);
  const auto b1 = static_cast<unsigned char>(text[1]);
  // units counts whole code units after the two-byte mark, so a trailing odd byte is dropped; FF
  // FE 41 00 42 gives one unit, written as 00 41.
  const std::size_t units = (text.size() - 2) / 2;
  if (b0 == 0xFE && b1 == 0xFF) return std::string(text.substr(2, units * 2));
  if (b0 != 0xFF || b1 != 0xFE) return out;
  out.resize(units * 2);
  for (std::size_t i = 0; i < units; ++i) {
    out[2 * i] = text[2 + 2 * i + 1];
    out[2 * i + 1] = text[2 + 2 * i];
  }
  return out;
}

TTextExtent TFontMetrics::Measure(std::string_view encoded) const {
  TTextExtent extent;
  if (!twoByte_) {
    extent.Characters = static_cast<int64_t>(encoded.size());
    // One-byte text counts one word more than its spaces, while the two-byte branch below starts
    // from 0.
    extent.Words = 1;
    const bool widths = WidthsMatchRange();
    for (const char c : encoded) {
      const int32_t code = static_cast<unsigned char>(c);
      if (code == ' ') ++extent.Words;
      if (widths && code >= FirstChar && code <= LastChar)
        extent.WidthSum += Widths[static_cast<std::size_t>(static_cast<int64_t>(code) - FirstChar)];
    }
    return extent;
  }
  const std::size_t units = encoded.size() / 2;
  extent.Characters = static_cast<int64_t>(units);
  for (std::size_t i = 0; i < units; ++i) {
    const int32_t code = (static_cast<unsigned char>(encoded[2 * i]) << 8) |
                         static_cast<unsigned char>(encoded[2 * i + 1]);
    if (code == ' ') ++extent.Words;
    extent.WidthSum += TwoByteWidth(code);
  }
  return extent;
}

int32_t TFontMetrics::Kerning(uint32_t first, uint32_t second) const {
  const uint32_t key = KerningPairKey(first, second);
  const auto found = std::lower_bound(kerning_.begin(), kerning_.end(), key, KeyLess);
  return found != kerning_.end() && found->PairKey == key ? found->KernAmount : 0;
}

void TFontMetrics::SetKerning(uint32_t first, uint32_t second, int32_t amount) {
  const uint32_t key = KerningPairKey(first, second);
  const auto found = std::lower_bound(kerning_.begin(), kerning_.end(), key, KeyLess);
  // Inserting at the lower_bound position keeps kerning_ sorted with one record per key, which
  // Kerning's binary search depends on.
  if (found != kerning_.end() && found->PairKey == key)
    found->KernAmount = amount;
  else
    kerning_.insert(found, TKerningPair{key, amount});
}

void TFontMetrics::SetKerningPairs(std::vector<TKerningPair> pairs) {
  // A stable sort keeps the records of one key in list order; the last of
  // them is kept.
  std::stable_sort(pairs.begin(), pairs.end(), [](const TKerningPair& a, const TKerningPair& b) {
    return a.PairKey < b.PairKey;
  });
  kerning_.clear();
  kerning_.reserve(pairs.size());
  for (const TKerningPair& pair : pairs) {
    // Equal keys are adjacent after the sort, so overwriting the last record keeps the later one.
    if (!kerning_.empty() && kerning_.back().PairKey == pair.PairKey)
      kerning_.back() = pair;
    else
      kerning_.push_back(pair);
  }
}

}  // namespace kestrel
