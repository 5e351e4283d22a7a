/*
 * Decodes PNG files into a DecodedImage. ReadChunks gathers the header, palette, pHYs values and
 * the joined IDAT data, and ReadPng checks the header and inflates the data to exactly the size
 * its rows need. It then undoes each row's filter with Unfilter. A non-interlaced image with no
 * alpha is unfiltered and compacted inside the inflated buffer itself. Any other image, including
 * every interlaced one, is unfiltered pass by pass and copied into a zeroed output buffer,
 * dropping alpha as pixels are copied. PngHasSize reads no further than IHDR.
 */
#include "images/PNG.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "objects/Flate.h"

namespace kestrel {

using imagefile::BE32;
using imagefile::Byte;

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n", 8);

// Filled by ReadChunks from IHDR, PLTE, IDAT and pHYs; a tRNS chunk only sets transparency, and
// its values are not kept.
struct PngFile {
  uint32_t width = 0;
  uint32_t height = 0;
  int depth = 0;
  int colorType = 0;
  int compression = 0;
  int filterMethod = 0;
  int interlace = 0;
  Bytes palette;
  Bytes idat;
  bool havePhys = false;
  uint32_t physX = 0, physY = 0;
  int physUnit = 0;
  bool transparency = false;
};

// Walks the chunks: length, type, data and a check value that is not
// verified. Stops at IEND, at the end of the data or at a chunk whose data
// is cut short. False when the first chunk is not IHDR.
bool ReadChunks(std::string_view d, PngFile& png, bool headerOnly) {
  if (d.size() < 8 || d.substr(0, 8) != kSignature) return false;
  std::size_t pos = 8;
  bool first = true;
  while (imagefile::Fits(d, pos, 8)) {
    const uint32_t length = BE32(d, pos);
    const std::string_view type = d.substr(pos + 4, 4);
    const std::size_t dataPos = pos + 8;
    if (!imagefile::Fits(d, dataPos, length)) break;
    const std::string_view chunk = d.substr(dataPos, length);
    // The first chunk must be IHDR with at least 13 data bytes, or the whole file is refused.
    if (first) {
      if (type != "IHDR" || length < 13) return false;
      png.width = BE32(chunk, 0);
      png.height = BE32(chunk, 4);
      png.depth = static_cast<int>(Byte(chunk, 8));
      png.colorType = static_cast<int>(Byte(chunk, 9));
      png.compression = static_cast<int>(Byte(chunk, 10));
      png.filterMethod = static_cast<int>(Byte(chunk, 11));
      png.interlace = static_cast<int>(Byte(chunk, 12));
      first = false;
      if (headerOnly) return true;
    } else if (type == "PLTE") {
      // Only whole three-byte entries are kept, at most 256: a length of 770 keeps 768 bytes, and
      // a length of 8 keeps 6.
      png.palette.assign(chunk.substr(0, std::min<std::size_t>(length / 3, 256) * 3));
    } else if (type == "IDAT") {
      // IDAT chunks are joined in file order, since their data forms one compressed stream.
      png.idat.append(chunk);
    } else if (type == "pHYs" && length >= 9) {
      png.havePhys = true;
      png.physX = BE32(chunk, 0);
      png.physY = BE32(chunk, 4);
      png.physUnit = static_cast<int>(Byte(chunk, 8));
    } else if (type == "tRNS") {
      png.transparency = true;
    } else if (type == "IEND") {
      break;
    }
    // Skips the data and the 4-byte check value that follows it.
    pos = dataPos + length + 4;
  }
  // True only once IHDR has been read, so a file whose first chunk is cut short fails.
  return !first;
}

// Samples per pixel for each colour type; 0 marks a type PNG does not define, which ValidDepth
// also rejects.
int ChannelCount(int colorType) {
  switch (colorType) {
    case 0:
    case 3:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 0;
  }
}

bool ValidDepth(int colorType, int depth) {
  switch (colorType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

bool HeaderUsable(const PngFile& png) {
  // The width and height limits let the later casts to int32_t hold.
  return png.width > 0 && png.height > 0 && png.width <= INT32_MAX && png.height <= INT32_MAX &&
         ValidDepth(png.colorType, png.depth) && png.compression == 0 && png.filterMethod == 0 &&
         (png.interlace == 0 || png.interlace == 1);
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. For a=10, b=20, c=15, p
// is 15 and pc is 0, so c is chosen.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes one row's filter in place; `prev` is the row above, already
// unfiltered, or null for the first row of an image or pass.
void Unfilter(uint8_t* row, const uint8_t* prev, std::size_t length, int filter,
              std::size_t dist) {
  switch (filter) {
    case 1:
      // The first `dist` bytes have no left neighbour and stay as they are; every sum wraps modulo
      // 256.
      for (std::size_t i = dist; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - dist]);
      break;
    case 2:
      // With no row above, adding zeros would change nothing, so the row is left as it is.
      if (prev)
        for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < length; ++i) {
        const int left = i >= dist ? row[i - dist] : 0;
        const int up = prev ? prev[i] : 0;
        row[i] = static_cast<uint8_t>(row[i] + (left + up) / 2);
      }
      break;
    case 4:
      for (std::size_t i = 0; i < length; ++i) {
        const int left = i >= dist ? row[i - dist] : 0;
        const int up = prev ? prev[i] : 0;
        const int upLeft = prev && i >= dist ? prev[i - dist] : 0;
        row[i] = static_cast<uint8_t>(row[i] + Paeth(left, up, upLeft));
      }
      break;
    default:
      break;  // 0, and unknown types, leave the row as it is
  }
}

struct Pass {
  uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

// Pixels of one pass along one axis. For a size of 5, start 4 and step 8: (5 - 4 + 7) / 8 = 1; for
// a size of 3 and start 4: 0.
uint64_t PassSize(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (static_cast<uint64_t>(size) - start + step - 1) / step : 0;
}

}  // namespace

bool PngHasSize(std::string_view data) {
  PngFile png;
  return ReadChunks(data, png, true) && png.width > 0 && png.height > 0;
}

std::optional<DecodedImage> ReadPng(std::string_view d) {
  PngFile png;
  if (!ReadChunks(d, png, false) || !HeaderUsable(png)) return std::nullopt;
  if (png.colorType == 3 && png.palette.empty()) return std::nullopt;

  const int channels = ChannelCount(png.colorType);
  // Alpha is dropped, so RGBA becomes 3 output channels and grey-with-alpha becomes 1.
  const int outChannels = png.colorType == 2 || png.colorType == 6 ? 3 : 1;
  const uint64_t pixelBits = static_cast<uint64_t>(channels) * png.depth;
  // Bytes per whole pixel for the filters, at least 1. RGBA at 16 bits gives 64 bits, so 8; grey
  // at 1 bit gives 1.
  const std::size_t dist = std::max<std::size_t>(1, pixelBits / 8);
  const uint64_t outRow = (static_cast<uint64_t>(png.width) * outChannels * png.depth + 7) / 8;

  const bool interlaced = png.interlace == 1;
  const Pass* passes = interlaced ? kAdam7 : &kWhole;
  const int passCount = interlaced ? 7 : 1;
  uint64_t rawSize = 0;
  for (int p = 0; p < passCount; ++p) {
    const uint64_t pw = PassSize(png.width, passes[p].x0, passes[p].dx);
    const uint64_t ph = PassSize(png.height, passes[p].y0, passes[p].dy);
    // Each row of a pass holds one filter byte and then its packed pixels.
    if (pw && ph) rawSize += ph * (1 + (pw * pixelBits + 7) / 8);
  }
  // Both the inflated size and the output size are checked against the file's size.
  if (!imagefile::SizeAllowed(png.width, png.height, std::max(rawSize, outRow * png.height),
                              d.size()))
    return std::nullopt;

  Bytes raw = FlateDecode(png.idat, static_cast<std::size_t>(rawSize));
  // Swapping with an empty buffer releases the compressed data before the output is built.
  Bytes().swap(png.idat);
  // Data that ends early leaves zero bytes. Zero filter bytes mean no filter, so the rows it does
  // not reach decode as zero.
  raw.resize(static_cast<std::size_t>(rawSize), '\0');

  DecodedImage image;
  image.Kind = ImageKind::Png;
  image.Width = static_cast<int32_t>(png.width);
  image.Height = static_cast<int32_t>(png.height);
  image.BitsPerComponent = png.depth;
  image.AlwaysCompress = true;
  image.DroppedTransparency = png.transparency || png.colorType == 4 || png.colorType == 6;
  if (png.colorType == 3) {
    image.ColorSpace = ImageColorSpace::Indexed;
    image.Palette = png.palette;
  } else {
    image.ColorSpace = outChannels == 3 ? ImageColorSpace::RGB : ImageColorSpace::Gray;
  }
  image.HorizontalResolution = image.VerticalResolution = 96;
  image.ResolutionUnits = 2;
  if (png.havePhys) {
    if (png.physUnit == 1) {
      // Unit 1 is pixels per metre, so multiplying by 0.0254 gives dots per inch: 3780 gives 96.
      image.HorizontalResolution = static_cast<int32_t>(uint64_t{png.physX} * 254 / 10000);
      image.VerticalResolution = static_cast<int32_t>(uint64_t{png.physY} * 254 / 10000);
    } else if (png.physX != 0) {
      // With no unit, only the aspect ratio counts: horizontal stays 96 and vertical scales by
      // physY / physX, so 1:2 gives 192.
      image.VerticalResolution =
          static_cast<int32_t>(std::min<uint64_t>(uint64_t{png.physY} * 96 / png.physX, INT32_MAX));
    }
  }

  const auto rowBytes = static_cast<std::size_t>(outRow);
  // True for colour types 0, 2 and 3; then input and output rows have the same byte count.
  const bool sameLayout = channels == outChannels;
  const std::size_t outPixel = static_cast<std::size_t>(outChannels) * png.depth / 8;
  if (!interlaced && sameLayout) {
    // Unfilter in place and close the gaps the filter bytes leave.
    const std::size_t inRow = rowBytes;
    uint8_t* base = reinterpret_cast<uint8_t*>(raw.data());
    const uint8_t* prev = nullptr;
    for (uint32_t y = 0; y < png.height; ++y) {
      uint8_t* row = base + y * (inRow + 1);
      Unfilter(row + 1, prev, inRow, row[0], dist);
      prev = row + 1;
    }
    // Moving each row down by its row number of bytes keeps every row the
    // next one still reads from intact (the move runs top down and the
    // destination always lies at or before the source).
    for (uint32_t y = 0; y < png.height; ++y)
      std::memmove(base + static_cast<std::size_t>(y) * inRow, base + y * (inRow + 1) + 1, inRow);
    raw.resize(static_cast<std::size_t>(inRow) * png.height);
    image.Data = std::move(raw);
    return image;
  }

  // Zeroed first, because pixels below 8 bits are ORed into place.
  image.Data.assign(rowBytes * png.height, '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(image.Data.data());
  uint8_t* base = reinterpret_cast<uint8_t*>(raw.data());
  std::size_t passStart = 0;
  for (int p = 0; p < passCount; ++p) {
    const Pass& pass = passes[p];
    const uint64_t pw = PassSize(png.width, pass.x0, pass.dx);
    const uint64_t ph = PassSize(png.height, pass.y0, pass.dy);
    if (!pw || !ph) continue;
    const auto inRow = static_cast<std::size_t>((pw * pixelBits + 7) / 8);
    const uint8_t* prev = nullptr;
    for (uint64_t j = 0; j < ph; ++j) {
      // Passes lie one after another in raw. prev starts as null for each pass, because a pass's
      // first row has no row above it.
      uint8_t* row = base + passStart + j * (inRow + 1);
      Unfilter(row + 1, prev, inRow, row[0], dist);
      prev = row + 1;
      const uint8_t* in = row + 1;
      uint8_t* target = out + (pass.y0 + j * pass.dy) * rowBytes;
      // Alpha comes last in a pixel, so copying the first outPixel of its dist bytes drops it.
      // RGBA at 8 bits copies 3 of 4.
      if (png.depth >= 8) {
        for (uint64_t i = 0; i < pw; ++i)
          std::memcpy(target + (pass.x0 + i * pass.dx) * outPixel, in + i * dist, outPixel);
      } else {
        // Only grey and palette images are below 8 bits, with one sample per pixel, and the
        // non-interlaced ones take the in-place path. Bits are read first from the high end: at
        // depth 2, pixel 5 lies in byte 1, shifted right by 4.
        const int depth = png.depth;
        const uint32_t mask = (1u << depth) - 1;
        for (uint64_t i = 0; i < pw; ++i) {
          const uint64_t srcBit = i * depth;
          const uint32_t v = (in[srcBit / 8] >> (8 - depth - srcBit % 8)) & mask;
          const uint64_t dstBit = (pass.x0 + i * pass.dx) * depth;
          target[dstBit / 8] |= static_cast<uint8_t>(v << (8 - depth - dstBit % 8));
        }
      }
    }
    passStart += static_cast<std::size_t>(ph) * (inRow + 1);
  }
  return image;
}

}  // namespace kestrel
