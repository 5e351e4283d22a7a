/*
 * Decodes Windows bitmap files into DecodedImage rows, top row first. ParseHeader reads the file
 * and info headers into BmpHeader, filling in default channel masks and the palette. ChooseLayout
 * picks 1-bit, grey or RGB output, and OutputRowBytes gives that output's row width, which SizeOk
 * checks against the size limits before any pixel buffer is allocated. ReadBmp then copies 1-bit
 * rows as they are, expands palette indices from UnpackIndices or DecodeRunLengths, or scales
 * direct-colour pixels through one Channel per mask; BmpLoads runs only the header checks.
 */
#include "images/BMP.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace kestrel {

using imagefile::Byte;
using imagefile::LE16;
using imagefile::LE32;

namespace {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

struct BmpHeader {
  std::size_t dataOffset = 0;
  int64_t width = 0;
  int64_t height = 0;  // rows, always positive
  bool topDown = false;
  uint32_t bitCount = 0;
  uint32_t compression = kRgb;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  uint32_t alphaMask = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
};

enum class Layout { OneBit, Gray, RGB };

bool ParseHeader(std::string_view d, BmpHeader& h) {
  // Needs the 14-byte file header plus a 12-byte core header, and the two-byte signature at offset
  // 0.
  if (d.size() < 26 || LE16(d, 0) != 0x4D42) return false;
  h.dataOffset = LE32(d, 10);
  const uint32_t headerSize = LE32(d, 14);
  std::size_t paletteStart = 0;
  std::size_t entrySize = 4;
  uint32_t colorsUsed = 0;
  if (headerSize == 12) {
    // The core header: 16-bit sizes and three-byte palette entries.
    h.width = LE16(d, 18);
    h.height = LE16(d, 20);
    h.bitCount = LE16(d, 24);
    paletteStart = 26;
    entrySize = 3;
  } else if (headerSize >= 16 && headerSize <= 4096) {
    if (!imagefile::Fits(d, 14, std::min<uint32_t>(headerSize, 40))) return false;
    // The casts to int32_t keep the sign, so a negative height can mark top-down rows below.
    h.width = static_cast<int32_t>(LE32(d, 18));
    h.height = static_cast<int32_t>(LE32(d, 22));
    h.bitCount = LE16(d, 28);
    if (headerSize >= 20) h.compression = LE32(d, 30);
    if (headerSize >= 36) colorsUsed = LE32(d, 46);
    // The palette follows the info header; with a 40-byte header it starts at 54.
    paletteStart = 14 + static_cast<std::size_t>(headerSize);
    // The OS/2 header of 64 bytes gives codes 3 and 4 other meanings
    // (Huffman and 24-bit run lengths), neither of which is read here.
    if ((headerSize == 64 || headerSize == 16) && h.compression > kRle4) return false;
    if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
      std::size_t maskPos = 54;
      // Headers of 52 bytes or more hold the masks at 54 themselves; in a 40-byte header they
      // follow it at 54, moving the palette to 66, or to 70 when an alpha mask sits after them.
      if (headerSize < 52) {
        // The masks follow a 40-byte header, before the palette.
        maskPos = paletteStart;
        paletteStart += h.compression == kAlphaBitfields ? 16 : 12;
      }
      for (int i = 0; i < 3; ++i) h.masks[i] = LE32(d, maskPos + 4 * i);
    }
    // For a 40-byte header with code 6 the alpha mask's position is 14 + 40 + 12, which is 66, the
    // same offset the longer headers use.
    if (headerSize >= 56 || (headerSize < 52 && h.compression == kAlphaBitfields))
      h.alphaMask = LE32(d, headerSize >= 56 ? 66 : 14 + static_cast<std::size_t>(headerSize) + 12);
  } else {
    return false;
  }
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (h.width <= 0 || h.height <= 0) return false;
  // Run lengths are allowed only as 8-bit RLE8 or 4-bit RLE4; masks only at 16 and 32 bits.
  switch (h.bitCount) {
    case 1:
    case 8:
    case 24:
      if (h.compression != kRgb && !(h.compression == kRle8 && h.bitCount == 8)) return false;
      break;
    case 4:
      if (h.compression != kRgb && h.compression != kRle4) return false;
      break;
    case 16:
    case 32:
      if (h.compression != kRgb && h.compression != kBitfields &&
          h.compression != kAlphaBitfields)
        return false;
      break;
    default:
      return false;
  }
  // Without given masks, 16-bit pixels are read as 5-5-5 and 32-bit ones as 8-8-8.
  if (h.compression == kRgb || (h.masks[0] | h.masks[1] | h.masks[2]) == 0) {
    if (h.bitCount == 16) {
      h.masks[0] = 0x7C00, h.masks[1] = 0x3E0, h.masks[2] = 0x1F;
    } else {
      h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
    }
  }
  if (h.bitCount <= 8) {
    // The entry count is colorsUsed, or 2 to the bit count, capped at 256 and at the entries the
    // file holds: 8 bits, colorsUsed 0 and 600 bytes of 4-byte entries give 150.
    uint64_t count = colorsUsed ? colorsUsed : (1u << h.bitCount);
    count = std::min<uint64_t>(count, 256);
    if (paletteStart < d.size()) count = std::min<uint64_t>(count, (d.size() - paletteStart) / entrySize);
    else count = 0;
    if (count == 0) return false;
    h.palette.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t p = paletteStart + i * entrySize;
      // Entries are stored blue, green, red, and are packed here into 0xRRGGBB.
      h.palette[i] = Byte(d, p + 2) << 16 | Byte(d, p + 1) << 8 | Byte(d, p);
    }
  }
  return h.dataOffset < d.size();
}

Layout ChooseLayout(const BmpHeader& h) {
  if (h.bitCount == 1) return Layout::OneBit;
  // Grey only when all 256 entries hold i in every channel, so 8-bit indices can serve as grey
  // levels unchanged.
  if (h.bitCount == 8 && h.palette.size() == 256) {
    bool ramp = true;
    for (uint32_t i = 0; i < 256 && ramp; ++i) ramp = h.palette[i] == (i << 16 | i << 8 | i);
    if (ramp) return Layout::Gray;
  }
  return Layout::RGB;
}

std::size_t OutputRowBytes(const BmpHeader& h, Layout layout) {
  const auto w = static_cast<std::size_t>(h.width);
  switch (layout) {
    case Layout::OneBit:
      // Eight pixels a byte; a width of 10 needs 2 bytes.
      return (w + 7) / 8;
    case Layout::Gray:
      return w;
    case Layout::RGB:
      return w * 3;
  }
  return 0;
}

bool SizeOk(std::string_view d, const BmpHeader& h) {
  // The product is taken in 64 bits so that a large width times height cannot wrap before
  // SizeAllowed sees it.
  const uint64_t bytes = static_cast<uint64_t>(OutputRowBytes(h, ChooseLayout(h))) *
                         static_cast<uint64_t>(h.height);
  return imagefile::SizeAllowed(h.width, h.height, bytes, d.size());
}

// Palette indices of run-length data, one byte a pixel, top row first;
// pixels no code reaches stay 0.
Bytes DecodeRunLengths(std::string_view d, const BmpHeader& h) {
  const auto w = static_cast<std::size_t>(h.width);
  const auto rows = static_cast<std::size_t>(h.height);
  Bytes indices(w * rows, '\0');
  const bool four = h.compression == kRle4;
  uint64_t x = 0, y = 0;  // y counts rows in file order
  // Pixels outside the image are dropped but still advance x, so a run past the right edge changes
  // nothing.
  auto put = [&](uint32_t value) {
    if (x < w && y < rows) {
      const std::size_t row = h.topDown ? y : rows - 1 - y;
      indices[row * w + x] = static_cast<char>(value);
    }
    ++x;
  };
  std::size_t pos = h.dataOffset;
  while (pos + 1 < d.size() && y < rows) {
    const uint32_t n = Byte(d, pos), v = Byte(d, pos + 1);
    pos += 2;
    if (n > 0) {
      // A 4-bit run alternates the high and low nibble of v: n = 5, v = 0x12 gives 1, 2, 1, 2, 1.
      for (uint32_t i = 0; i < n; ++i) put(four ? (i % 2 ? v & 15 : v >> 4) : v);
    } else if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (pos + 1 >= d.size()) break;
      x += Byte(d, pos);
      y += Byte(d, pos + 1);
      pos += 2;
    } else {
      // A literal run of v pixels, padded to a 16-bit boundary.
      const std::size_t bytes = four ? (v + 1) / 2 : v;
      for (uint32_t i = 0; i < v; ++i) {
        const uint32_t b = Byte(d, pos + (four ? i / 2 : i));
        put(four ? (i % 2 ? b & 15 : b >> 4) : b);
      }
      pos += bytes + (bytes & 1);
    }
  }
  return indices;
}

// Palette indices of plain 4- and 8-bit rows, one byte a pixel, top row first.
Bytes UnpackIndices(std::string_view d, const BmpHeader& h, std::size_t stride) {
  const auto w = static_cast<std::size_t>(h.width);
  const auto rows = static_cast<std::size_t>(h.height);
  Bytes indices(w * rows, '\0');
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t src = h.dataOffset + r * stride;
    // Rows past the end of the data stay index 0.
    if (src >= d.size()) break;
    const std::size_t row = h.topDown ? r : rows - 1 - r;
    char* out = &indices[row * w];
    if (h.bitCount == 8) {
      // A short last row copies only the bytes that exist.
      const std::size_t n = std::min(w, d.size() - src);
      std::copy_n(d.data() + src, n, out);
    } else {
      for (std::size_t x = 0; x < w; ++x) {
        const uint32_t b = Byte(d, src + x / 2);
        out[x] = static_cast<char>(x % 2 ? b & 15 : b >> 4);
      }
    }
  }
  return indices;
}

// One channel of a direct-colour pixel, scaled to 0..255.
struct Channel {
  // The shift drops the mask's trailing zeros and max is the largest channel value: mask 0x7C00
  // gives shift 10 and max 31, so 31 scales to 255 and 16 to 131.
  explicit Channel(uint32_t mask) : mask(mask), shift(mask ? std::countr_zero(mask) : 0) {
    max = mask >> shift;
  }
  uint32_t operator()(uint32_t pixel) const {
    // A zero mask reads as channel value 0.
    if (max == 0) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>((pixel & mask) >> shift) * 255 / max);
  }
  uint32_t mask;
  int shift;
  uint32_t max;
};

}  // namespace

bool BmpLoads(std::string_view data) {
  BmpHeader h;
  return ParseHeader(data, h) && SizeOk(data, h);
}

std::optional<DecodedImage> ReadBmp(std::string_view d) {
  BmpHeader h;
  if (!ParseHeader(d, h) || !SizeOk(d, h)) return std::nullopt;
  const Layout layout = ChooseLayout(h);
  const auto w = static_cast<std::size_t>(h.width);
  const auto rows = static_cast<std::size_t>(h.height);
  // Rows are padded to 4 bytes: width 10 at 24 bits takes (240 + 31) / 32 * 4 = 32 bytes.
  const std::size_t stride = (w * h.bitCount + 31) / 32 * 4;
  const std::size_t outRow = OutputRowBytes(h, layout);

  DecodedImage image;
  image.Kind = ImageKind::Bitmap;
  image.Width = static_cast<int32_t>(w);
  image.Height = static_cast<int32_t>(rows);
  image.BitsPerComponent = 8;
  image.Data.assign(outRow * rows, '\0');

  if (layout == Layout::OneBit) {
    image.BitsPerComponent = 1;
    const uint32_t first = h.palette[0];
    const uint32_t second = h.palette.size() > 1 ? h.palette[1] : 0;
    // Black then white keeps plain grey bits; white then black gets Decode {1, 0} to invert them;
    // any other pair becomes an indexed image of the palette colours.
    if (first == 0 && second == 0xFFFFFF) {
      image.Decode = {0, 1};
    } else if (first == 0xFFFFFF && second == 0) {
      image.Decode = {1, 0};
    } else {
      image.ColorSpace = ImageColorSpace::Indexed;
      for (uint32_t c : h.palette) {
        image.Palette.push_back(static_cast<char>(c >> 16));
        image.Palette.push_back(static_cast<char>(c >> 8));
        image.Palette.push_back(static_cast<char>(c));
      }
    }
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t src = h.dataOffset + r * stride;
      if (src >= d.size()) break;
      const std::size_t row = h.topDown ? r : rows - 1 - r;
      // Packed 1-bit rows are copied as they are, outRow bytes each, without unpacking.
      std::copy_n(d.data() + src, std::min(outRow, d.size() - src), &image.Data[row * outRow]);
    }
    return image;
  }

  if (h.bitCount <= 8) {
    const Bytes indices = h.compression == kRgb ? UnpackIndices(d, h, stride)
                                                : DecodeRunLengths(d, h);
    if (layout == Layout::Gray) {
      image.Data = indices;
      return image;
    }
    image.ColorSpace = ImageColorSpace::RGB;
    char* out = image.Data.data();
    for (const char c : indices) {
      const auto index = static_cast<uint8_t>(c);
      // An index beyond the palette gives black.
      const uint32_t rgb = index < h.palette.size() ? h.palette[index] : 0;
      *out++ = static_cast<char>(rgb >> 16);
      *out++ = static_cast<char>(rgb >> 8);
      *out++ = static_cast<char>(rgb);
    }
    return image;
  }

  image.ColorSpace = ImageColorSpace::RGB;
  // Transparency is flagged only for 32-bit pixels with masks and a non-zero alpha mask.
  image.DroppedTransparency = h.bitCount == 32 && h.compression != kRgb && h.alphaMask != 0;
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
  const std::size_t pixelBytes = h.bitCount / 8;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t src = h.dataOffset + r * stride;
    if (src >= d.size()) break;
    const std::size_t row = h.topDown ? r : rows - 1 - r;
    char* out = &image.Data[row * outRow];
    // Only whole pixels are read, so a partial last pixel stays black.
    const std::size_t whole = std::min(w, (d.size() - src) / pixelBytes);
    for (std::size_t x = 0; x < whole; ++x) {
      const std::size_t p = src + x * pixelBytes;
      uint32_t pixel = 0;
      // Pixels are assembled low byte first; at 24 bits the default mask 0xFF0000 takes red from
      // the third byte.
      for (std::size_t b = 0; b < pixelBytes; ++b) pixel |= Byte(d, p + b) << (8 * b);
      *out++ = static_cast<char>(red(pixel));
      *out++ = static_cast<char>(green(pixel));
      *out++ = static_cast<char>(blue(pixel));
    }
  }
  return image;
}

}  // namespace kestrel
