#include "images/GIF.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "objects/LZW.h"

namespace kestrel {

using imagefile::Byte;
using imagefile::LE16;

namespace {

// A colour table: `size` entries declared by packed flags, as many of them
// as lie in the data. Moves `pos` past the declared table.
std::string_view ReadColorTable(std::string_view d, std::size_t& pos, uint32_t flags) {
  const std::size_t bytes = std::size_t{3} << ((flags & 7) + 1);
  const std::size_t start = std::min(pos, d.size());
  pos += bytes;
  return d.substr(start, std::min(bytes, d.size() - start));
}

// The data sub-blocks from `pos` on, joined; moves `pos` past the empty
// block that ends them.
Bytes ReadSubBlocks(std::string_view d, std::size_t& pos) {
  Bytes out;
  while (pos < d.size()) {
    const std::size_t length = Byte(d, pos++);
    if (length == 0) break;
    if (pos < d.size()) out.append(d.substr(pos, std::min(length, d.size() - pos)));
    pos += length;
  }
  return out;
}

void SkipSubBlocks(std::string_view d, std::size_t& pos) {
  while (pos < d.size()) {
    const std::size_t length = Byte(d, pos++);
    if (length == 0) break;
    pos += length;
  }
}

// Frame rows in the order an interlaced frame stores them: every eighth
// row from 0, every eighth from 4, every fourth from 2, every second from 1.
std::vector<uint32_t> InterlacedRows(uint32_t height) {
  std::vector<uint32_t> rows;
  rows.reserve(height);
  constexpr uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (uint32_t r = kStart[pass]; r < height; r += kStep[pass]) rows.push_back(r);
  return rows;
}

struct Screen {
  uint32_t width, height;
  uint8_t background[3];
  Bytes& pixels;

  void Fill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y < y1; ++y) {
      char* p = &pixels[(std::size_t{y} * width + x0) * 3];
      for (uint32_t x = x0; x < x1; ++x) {
        *p++ = static_cast<char>(background[0]);
        *p++ = static_cast<char>(background[1]);
        *p++ = static_cast<char>(background[2]);
      }
    }
  }
};

}  // namespace

std::optional<DecodedImage> ReadGif(std::string_view d) {
  if (d.size() < 13 || (d.substr(0, 6) != "GIF87a" && d.substr(0, 6) != "GIF89a"))
    return std::nullopt;
  const uint32_t width = LE16(d, 6), height = LE16(d, 8);
  const uint32_t flags = Byte(d, 10), backgroundIndex = Byte(d, 11);
  const uint64_t screenBytes = uint64_t{width} * height * 3;
  if (!imagefile::SizeAllowed(width, height, screenBytes, d.size())) return std::nullopt;
  std::size_t pos = 13;
  std::string_view global;
  if (flags & 0x80) global = ReadColorTable(d, pos, flags);

  DecodedImage image;
  image.Kind = ImageKind::Bitmap;
  image.Width = static_cast<int32_t>(width);
  image.Height = static_cast<int32_t>(height);
  image.ColorSpace = ImageColorSpace::RGB;
  image.BitsPerComponent = 8;
  image.AlwaysCompress = true;
  image.Data.assign(static_cast<std::size_t>(screenBytes), '\0');
  Screen screen{width, height, {0, 0, 0}, image.Data};
  if (std::size_t{backgroundIndex} * 3 + 2 < global.size()) {
    for (int c = 0; c < 3; ++c)
      screen.background[c] = static_cast<uint8_t>(global[backgroundIndex * 3 + c]);
  }
  screen.Fill(0, 0, width, height);

  // Every frame paints its area at least once (its background), so the
  // total area painted, with the pixels decoded, is held to the budget a
  // file of this size gets.
  const uint64_t budget = imagefile::DecodeBudget(d.size());
  uint64_t painted = 0;
  while (pos < d.size()) {
    const uint32_t block = Byte(d, pos++);
    if (block == ';') break;
    if (block == '!') {
      ++pos;  // the extension's label
      SkipSubBlocks(d, pos);
      continue;
    }
    if (block != ',' || !imagefile::Fits(d, pos, 9)) break;
    const uint32_t left = LE16(d, pos), top = LE16(d, pos + 2);
    const uint32_t frameWidth = LE16(d, pos + 4), frameHeight = LE16(d, pos + 6);
    const uint32_t frameFlags = Byte(d, pos + 8);
    pos += 9;
    std::string_view local;
    if (frameFlags & 0x80) local = ReadColorTable(d, pos, frameFlags);
    const int literalBits = static_cast<int>(Byte(d, pos++));
    const Bytes codes = ReadSubBlocks(d, pos);

    if (left >= width || top >= height || frameWidth == 0 || frameHeight == 0) continue;
    const uint32_t visibleWidth = std::min(frameWidth, width - left);
    const uint32_t visibleHeight = std::min(frameHeight, height - top);
    painted += uint64_t{visibleWidth} * visibleHeight;
    if (painted > budget) break;
    screen.Fill(left, top, left + visibleWidth, top + visibleHeight);

    const bool interlaced = (frameFlags & 0x40) != 0;
    // Rows below the screen are not needed unless the rows come interlaced;
    // the pixels decoded count against the budget too.
    const uint64_t rowsNeeded = interlaced ? frameHeight : visibleHeight;
    const Bytes indices =
        LZWDecode(codes, LZWCodeRules{literalBits, true, false},
                  static_cast<std::size_t>(std::min(rowsNeeded * frameWidth, budget - painted)));
    painted += indices.size();
    const std::string_view table = (frameFlags & 0x80) ? local : global;
    const std::vector<uint32_t> rowOrder =
        interlaced ? InterlacedRows(frameHeight) : std::vector<uint32_t>();
    const std::size_t rowsDecoded = indices.size() / frameWidth +
                                    (indices.size() % frameWidth ? 1 : 0);
    for (std::size_t r = 0; r < rowsDecoded; ++r) {
      const uint32_t row = interlaced ? rowOrder[r] : static_cast<uint32_t>(r);
      if (row >= visibleHeight) continue;
      const std::size_t first = r * frameWidth;
      const std::size_t count = std::min<std::size_t>(visibleWidth, indices.size() - first);
      char* out = &image.Data[(std::size_t{top + row} * width + left) * 3];
      for (std::size_t x = 0; x < count; ++x) {
        const std::size_t entry = static_cast<uint8_t>(indices[first + x]) * std::size_t{3};
        if (entry + 2 < table.size()) {
          out[0] = table[entry];
          out[1] = table[entry + 1];
          out[2] = table[entry + 2];
        } else {
          out[0] = out[1] = out[2] = 0;
        }
        out += 3;
      }
    }
  }
  return image;
}

}  // namespace kestrel
