#include "images/TIFF.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Limits.h"
#include "objects/Flate.h"
#include "objects/LZW.h"

namespace kestrel {

using imagefile::Fits;

namespace {

enum Tag : uint16_t {
  kWidth = 256,
  kHeight = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfig = 284,
  kT4Options = 292,
  kResolutionUnit = 296,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
  kTileByteCounts = 325,
  kSampleFormat = 339,
};

enum Compression : uint32_t {
  kNone = 1,
  kCCITT3 = 3,
  kCCITT4 = 4,
  kLZW = 5,
  kDeflate = 8,
  kDeflateOld = 32946,
  kPackBits = 32773,
};

// One directory entry: its type, count and where its values are.
struct Entry {
  bool present = false;
  uint32_t type = 0;
  uint32_t count = 0;
  std::size_t valuePos = 0;
};

std::size_t TypeSize(uint32_t type) {
  switch (type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
      return 1;
    case 3:  // SHORT
    case 8:  // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
      return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
      return 8;
    default:
      return 0;
  }
}

class TiffFile {
 public:
  explicit TiffFile(std::string_view d) : d_(d) {
    if (d.size() < 8) return;
    if (d.substr(0, 2) == "MM") {
      big_ = true;
    } else if (d.substr(0, 2) != "II") {
      return;
    }
    valid_ = U16(2) == 42;
  }

  bool Valid() const { return valid_; }
  std::string_view Data() const { return d_; }
  bool BigEndian() const { return big_; }

  uint32_t U16(std::size_t pos) const {
    return big_ ? imagefile::BE16(d_, pos) : imagefile::LE16(d_, pos);
  }
  uint32_t U32(std::size_t pos) const {
    return big_ ? imagefile::BE32(d_, pos) : imagefile::LE32(d_, pos);
  }

  // The directory offsets of the chain from the header, in order, stopping
  // at a 0 offset, one outside the file, one seen before (a loop) or
  // limits::kMaxTiffPages.
  std::vector<uint32_t> Directories() const {
    std::vector<uint32_t> out;
    if (!valid_) return out;
    std::unordered_set<uint32_t> seen;
    uint32_t offset = U32(4);
    while (offset != 0 && out.size() < static_cast<std::size_t>(limits::kMaxTiffPages)) {
      if (!Fits(d_, offset, 2) || !seen.insert(offset).second) break;
      out.push_back(offset);
      const std::size_t next = std::size_t{offset} + 2 + 12 * std::size_t{U16(offset)};
      if (!Fits(d_, next, 4)) break;
      offset = U32(next);
    }
    return out;
  }

  // The entry of `tag` in the directory at `offset`, or an absent one.
  // Entries that do not fit in the file are not read.
  Entry Find(uint32_t offset, uint16_t tag) const {
    Entry e;
    const uint32_t count = U16(offset);
    for (uint32_t i = 0; i < count; ++i) {
      const std::size_t pos = std::size_t{offset} + 2 + 12 * std::size_t{i};
      if (!Fits(d_, pos, 12)) break;
      if (U16(pos) != tag) continue;
      e.present = true;
      e.type = U16(pos + 2);
      e.count = U32(pos + 4);
      const uint64_t bytes = uint64_t{TypeSize(e.type)} * e.count;
      e.valuePos = bytes <= 4 ? pos + 8 : U32(pos + 8);
      return e;
    }
    return e;
  }

  // Up to `maxCount` unsigned integer values of an entry, as many as lie in
  // the file.
  std::vector<uint32_t> Values(const Entry& e, std::size_t maxCount) const {
    std::vector<uint32_t> out;
    const std::size_t size = TypeSize(e.type);
    if (!e.present || (e.type != 1 && e.type != 3 && e.type != 4)) return out;
    if (e.valuePos >= d_.size()) return out;
    const std::size_t n =
        std::min<std::size_t>({e.count, maxCount, (d_.size() - e.valuePos) / size});
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t pos = e.valuePos + i * size;
      out.push_back(size == 1 ? imagefile::Byte(d_, pos) : size == 2 ? U16(pos) : U32(pos));
    }
    return out;
  }

  uint32_t First(const Entry& e, uint32_t defaultValue) const {
    const std::vector<uint32_t> v = Values(e, 1);
    return v.empty() ? defaultValue : v[0];
  }

  // A RATIONAL value as a number; 0 when missing or the denominator is 0.
  double Rational(const Entry& e) const {
    if (!e.present || e.type != 5 || e.count < 1 || !Fits(d_, e.valuePos, 8)) return 0;
    const uint32_t num = U32(e.valuePos), den = U32(e.valuePos + 4);
    return den ? static_cast<double>(num) / den : 0;
  }

 private:
  std::string_view d_;
  bool big_ = false;
  bool valid_ = false;
};

int32_t RoundResolution(double v) {
  if (!(v > 0)) return 0;
  return static_cast<int32_t>(std::min(std::floor(v + 0.5), 2147483647.0));
}

uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

Bytes ReversedBits(std::string_view in) {
  Bytes out(in);
  for (char& c : out) c = static_cast<char>(ReverseBits(static_cast<uint8_t>(c)));
  return out;
}

// PackBits: a count byte n then n + 1 literal bytes (n 0..127), or one byte
// repeated 1 - n times (n -1..-127); -128 is skipped.
Bytes PackBitsDecode(std::string_view in, std::size_t cap) {
  Bytes out;
  out.reserve(std::min(cap, in.size() * 2));
  std::size_t i = 0;
  while (i < in.size() && out.size() < cap) {
    const int n = static_cast<int8_t>(in[i++]);
    if (n >= 0) {
      const std::size_t length = std::min<std::size_t>(n + 1, in.size() - i);
      out.append(in.substr(i, std::min(length, cap - out.size())));
      i += length;
    } else if (n != -128) {
      if (i >= in.size()) break;
      out.append(std::min<std::size_t>(1 - n, cap - out.size()), in[i++]);
    }
  }
  return out;
}

// Everything of one directory the reader uses.
struct Page {
  uint32_t width = 0, height = 0;
  uint32_t bitsPerSample = 1;
  uint32_t samplesPerPixel = 1;
  uint32_t compression = kNone;
  uint32_t photometric = 0;
  uint32_t fillOrder = 1;
  uint32_t rowsPerStrip = 0;
  uint32_t planar = 1;
  uint32_t t4Options = 0;
  uint32_t predictor = 1;
  uint32_t sampleFormat = 1;
  bool tiled = false;
  uint32_t tileWidth = 0, tileLength = 0;
  std::vector<uint32_t> offsets, byteCounts;  // strips or tiles
  std::vector<uint32_t> colorMap;
  int32_t xDpi = 0, yDpi = 0;
};

Page ReadPage(const TiffFile& f, uint32_t dir) {
  Page p;
  auto first = [&](uint16_t tag, uint32_t def) { return f.First(f.Find(dir, tag), def); };
  p.width = first(kWidth, 0);
  p.height = first(kHeight, 0);
  p.bitsPerSample = first(kBitsPerSample, 1);
  p.samplesPerPixel = first(kSamplesPerPixel, 1);
  p.compression = first(kCompression, kNone);
  p.fillOrder = first(kFillOrder, 1);
  p.rowsPerStrip = first(kRowsPerStrip, 0);
  p.planar = first(kPlanarConfig, 1);
  p.t4Options = first(kT4Options, 0);
  p.predictor = first(kPredictor, 1);
  p.sampleFormat = first(kSampleFormat, 1);
  if (p.bitsPerSample > 32) p.bitsPerSample = 0;
  if (p.bitsPerSample == 0 && p.compression == kPackBits) p.bitsPerSample = 1;
  const Entry photometric = f.Find(dir, kPhotometric);
  if (photometric.present) {
    p.photometric = f.First(photometric, 0);
  } else {
    // No photometric tag: colour for three samples or more, white-is-zero
    // for bilevel images as fax files are, black-is-zero otherwise.
    p.photometric = p.samplesPerPixel >= 3 ? 2 : p.bitsPerSample == 1 ? 0 : 1;
  }

  const Entry tileWidth = f.Find(dir, kTileWidth), tileLength = f.Find(dir, kTileLength);
  const Entry tileOffsets = f.Find(dir, kTileOffsets);
  p.tiled = tileWidth.present && tileLength.present && tileOffsets.present;
  const Entry offsets = p.tiled ? tileOffsets : f.Find(dir, kStripOffsets);
  const Entry counts = f.Find(dir, p.tiled ? kTileByteCounts : kStripByteCounts);
  if (p.tiled) {
    p.tileWidth = f.First(tileWidth, 0);
    p.tileLength = f.First(tileLength, 0);
  }
  if (offsets.present && counts.present && offsets.count == counts.count) {
    const std::size_t maxCount = f.Data().size();  // never more than the file can list
    p.offsets = f.Values(offsets, maxCount);
    p.byteCounts = f.Values(counts, maxCount);
    const std::size_t n = std::min(p.offsets.size(), p.byteCounts.size());
    p.offsets.resize(n);
    p.byteCounts.resize(n);
  }
  if (p.photometric == 3 && p.bitsPerSample >= 1 && p.bitsPerSample <= 8)
    p.colorMap = f.Values(f.Find(dir, kColorMap), std::size_t{3} << p.bitsPerSample);

  const uint32_t unit = first(kResolutionUnit, 2);
  const double scale = unit == 3 ? 2.54 : 1.0;
  p.xDpi = RoundResolution(f.Rational(f.Find(dir, kXResolution)) * scale);
  p.yDpi = RoundResolution(f.Rational(f.Find(dir, kYResolution)) * scale);
  return p;
}

// The bytes of chunk `i` (strip or tile) that lie in the file.
std::string_view ChunkBytes(std::string_view d, const Page& p, std::size_t i) {
  if (i >= p.offsets.size() || p.offsets[i] >= d.size()) return {};
  return d.substr(p.offsets[i], std::min<std::size_t>(p.byteCounts[i], d.size() - p.offsets[i]));
}

// Rows per strip as used: a missing or zero value, or one past the height,
// means the whole height, and so does a single strip that claims fewer rows
// than the image has (a common mistake of writers that store one strip).
uint32_t EffectiveRowsPerStrip(const Page& p, std::size_t stripsPerPlane) {
  uint32_t rps = p.rowsPerStrip;
  if (rps == 0 || rps > p.height) rps = p.height;
  if (stripsPerPlane <= 1) rps = p.height;
  return rps;
}

// ---------------------------------------------------------------- CCITT

std::optional<DecodedImage> ReadCCITTPage(std::string_view d, const Page& p, DecodedImage image) {
  if (p.tiled || p.samplesPerPixel != 1 || p.offsets.empty()) return std::nullopt;
  if (!imagefile::SizeAllowed(p.width, p.height, 0, d.size())) return std::nullopt;
  image.Encoding = ImageEncoding::CCITT;
  image.ColorSpace = ImageColorSpace::Gray;
  image.BitsPerComponent = 1;
  if (p.compression == kCCITT4) {
    image.CCITTK = -1;
  } else {
    image.CCITTK = (p.t4Options & 1) ? 1 : 0;
  }
  image.BlackIs1 = p.photometric == 1;
  const uint32_t rps = EffectiveRowsPerStrip(p, p.offsets.size());
  bool anyData = false;
  std::size_t total = 0;
  for (std::size_t i = 0; i < p.offsets.size(); ++i) {
    const uint64_t top = uint64_t{rps} * i;
    if (top >= p.height) break;
    const std::string_view bytes = ChunkBytes(d, p, i);
    anyData = anyData || !bytes.empty();
    // Strips of a real file do not overlap; strips that all name the same
    // bytes would copy the file over and over.
    total += bytes.size();
    if (total > d.size()) return std::nullopt;
    CCITTStrip strip;
    strip.Rows = static_cast<int32_t>(std::min<uint64_t>(rps, p.height - top));
    strip.Data = p.fillOrder == 2 ? ReversedBits(bytes) : Bytes(bytes);
    image.Strips.push_back(std::move(strip));
  }
  if (!anyData) return std::nullopt;
  return image;
}

// ---------------------------------------------------------------- samples

// What a decoded page becomes.
struct OutputPlan {
  ImageColorSpace space = ImageColorSpace::Gray;
  int components = 1;  // samples taken from each pixel
  int bits = 8;
  std::vector<int> decode;
};

bool PlanOutput(const Page& p, OutputPlan& plan) {
  const uint32_t bps = p.bitsPerSample, spp = p.samplesPerPixel;
  if (p.sampleFormat != 1 || spp == 0 || spp > 64) return false;
  // Chunky samples of fewer than 8 bits are only read one to a pixel.
  if (bps < 8 && spp > 1 && p.planar != 2) return false;
  switch (p.photometric) {
    case 0:
    case 1:
      if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 16) return false;
      plan.space = ImageColorSpace::Gray;
      plan.components = 1;
      plan.bits = static_cast<int>(bps);
      if (p.photometric == 0) {
        plan.decode = {1, 0};
      } else if (bps == 1) {
        plan.decode = {0, 1};
      }
      return true;
    case 2:
      if ((bps != 8 && bps != 16) || spp < 3) return false;
      plan.space = ImageColorSpace::RGB;
      plan.components = 3;
      plan.bits = static_cast<int>(bps);
      return true;
    case 5:
      if ((bps != 8 && bps != 16) || spp < 4) return false;
      plan.space = ImageColorSpace::CMYK;
      plan.components = 4;
      plan.bits = static_cast<int>(bps);
      return true;
    case 3:
      if (bps < 1 || bps > 8 || (bps & (bps - 1)) != 0) return false;
      if (p.colorMap.size() < (std::size_t{3} << bps)) return false;  // a short palette
      plan.space = ImageColorSpace::RGB;
      plan.components = 1;
      plan.bits = 8;
      return true;
    default:
      return false;
  }
}

// Undoes horizontal differencing on one row of `samples` samples, each
// pixel `stride` samples apart.
void UndoHorizontalPredictor(uint8_t* row, std::size_t samples, std::size_t stride, uint32_t bps,
                             bool bigEndian) {
  if (bps == 8) {
    for (std::size_t i = stride; i < samples; ++i)
      row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
    return;
  }
  auto get = [&](std::size_t i) -> uint32_t {
    return bigEndian ? (row[2 * i] << 8 | row[2 * i + 1]) : (row[2 * i] | row[2 * i + 1] << 8);
  };
  for (std::size_t i = stride; i < samples; ++i) {
    const uint32_t v = (get(i) + get(i - stride)) & 0xFFFF;
    row[2 * i] = static_cast<uint8_t>(bigEndian ? v >> 8 : v);
    row[2 * i + 1] = static_cast<uint8_t>(bigEndian ? v : v >> 8);
  }
}

Bytes DecompressChunk(std::string_view raw, const Page& p, std::size_t expected) {
  Bytes reversed;
  if (p.fillOrder == 2) {
    reversed = ReversedBits(raw);
    raw = reversed;
  }
  Bytes out;
  switch (p.compression) {
    case kNone:
      out.assign(raw.substr(0, std::min(raw.size(), expected)));
      break;
    case kLZW: {
      // The first encoders wrote codes from the low bit up and widened them
      // late; their data starts with a zero byte, where a current stream
      // starts with a clear code (bit pattern 1000 0000 0).
      const bool oldStyle = raw.size() >= 2 && raw[0] == 0 && (raw[1] & 1);
      out = LZWDecode(raw, oldStyle ? LZWCodeRules{8, true, false} : LZWCodeRules{8, false, true},
                      expected);
      break;
    }
    case kDeflate:
    case kDeflateOld:
      out = FlateDecode(raw, expected);
      break;
    case kPackBits:
      out = PackBitsDecode(raw, expected);
      break;
    default:
      break;
  }
  out.resize(expected, '\xFF');
  return out;
}

std::optional<DecodedImage> ReadSamplePage(std::string_view d, const TiffFile& f, const Page& p,
                                           DecodedImage image) {
  OutputPlan plan;
  if (!PlanOutput(p, plan)) return std::nullopt;
  const bool usesPredictor = p.compression == kLZW || p.compression == kDeflate ||
                             p.compression == kDeflateOld;
  const bool predict = usesPredictor && p.predictor == 2;
  if (usesPredictor && p.predictor != 1 && !(predict && (p.bitsPerSample == 8 ||
                                                         p.bitsPerSample == 16)))
    return std::nullopt;

  const uint64_t w = p.width, h = p.height, bps = p.bitsPerSample, spp = p.samplesPerPixel;
  const bool planar = p.planar == 2 && spp > 1;
  const uint64_t planes = planar ? spp : 1;
  const uint64_t chunkSpp = planar ? 1 : spp;  // samples of a pixel within one chunk
  const uint64_t planeRow = (w * chunkSpp * bps + 7) / 8;
  const uint64_t outComponents = p.photometric == 3 ? 3 : plan.components;
  const uint64_t outRow = (w * outComponents * plan.bits + 7) / 8;
  const uint64_t nativeBytes = planes * planeRow * h;
  if (!imagefile::SizeAllowed(w, h, std::max(nativeBytes, outRow * h), d.size()))
    return std::nullopt;

  // Geometry of the chunks of one plane.
  uint64_t chunkWidth = w, chunkRows = 0, across = 1, down = 0;
  if (p.tiled) {
    if (p.tileWidth == 0 || p.tileLength == 0) return std::nullopt;
    if ((uint64_t{p.tileWidth} * chunkSpp * bps) % 8 != 0) return std::nullopt;
    chunkWidth = p.tileWidth;
    chunkRows = p.tileLength;
    if (chunkWidth > limits::kMaxImagePixels || chunkRows > limits::kMaxImagePixels)
      return std::nullopt;
    across = (w + chunkWidth - 1) / chunkWidth;
    down = (h + chunkRows - 1) / chunkRows;
    // Tiles are decoded whole, so tiles much larger than the image cost
    // more than the image: their total is held to the same budget.
    const uint64_t tileBytes = (chunkWidth * chunkSpp * bps + 7) / 8 * chunkRows;
    if (chunkWidth * chunkRows > limits::kMaxImagePixels ||
        tileBytes * across * down * planes > imagefile::DecodeBudget(d.size()))
      return std::nullopt;
  } else {
    const std::size_t stripsPerPlane = planar ? p.offsets.size() / planes : p.offsets.size();
    chunkRows = EffectiveRowsPerStrip(p, stripsPerPlane);
    down = (h + chunkRows - 1) / chunkRows;
  }
  const uint64_t chunkRowBytes = (chunkWidth * chunkSpp * bps + 7) / 8;
  const uint64_t chunksPerPlane = across * down;

  Bytes native(static_cast<std::size_t>(nativeBytes), '\xFF');
  bool anyData = false;
  // Chunks may share bytes (some writers store one blank tile for many),
  // but the bytes read all together are held to the budget; chunks past it
  // stay padded.
  uint64_t rawLeft = imagefile::DecodeBudget(d.size());
  for (uint64_t plane = 0; plane < planes; ++plane) {
    uint8_t* planeBase = reinterpret_cast<uint8_t*>(native.data()) + plane * planeRow * h;
    for (uint64_t c = 0; c < chunksPerPlane; ++c) {
      const uint64_t index = plane * chunksPerPlane + c;
      if (index >= p.offsets.size()) break;
      const std::string_view raw = ChunkBytes(d, p, static_cast<std::size_t>(index));
      if (raw.empty() || raw.size() > rawLeft) continue;
      rawLeft -= raw.size();
      anyData = true;
      const uint64_t tx = c % across, ty = c / across;
      const uint64_t top = ty * chunkRows;
      // Strips hold only the rows left at the bottom; tiles are always whole.
      const uint64_t rows = p.tiled ? chunkRows : std::min(chunkRows, h - top);
      Bytes chunk = DecompressChunk(raw, p, static_cast<std::size_t>(rows * chunkRowBytes));
      auto* bytes = reinterpret_cast<uint8_t*>(chunk.data());
      if (predict) {
        for (uint64_t r = 0; r < rows; ++r)
          UndoHorizontalPredictor(bytes + r * chunkRowBytes, chunkWidth * chunkSpp, chunkSpp,
                                  p.bitsPerSample, f.BigEndian());
      }
      const uint64_t xByte = tx * chunkWidth * chunkSpp * bps / 8;
      const uint64_t copy = std::min(chunkRowBytes, planeRow - xByte);
      for (uint64_t r = 0; r < rows && top + r < h; ++r)
        std::memcpy(planeBase + (top + r) * planeRow + xByte, bytes + r * chunkRowBytes, copy);
    }
  }
  if (!anyData) return std::nullopt;

  image.ColorSpace = plan.space;
  image.BitsPerComponent = plan.bits;
  image.Decode = plan.decode;
  image.DroppedTransparency = spp > static_cast<uint64_t>(plan.components) && p.photometric != 3;
  const bool swap16 = bps == 16 && !f.BigEndian();

  if (p.photometric == 3) {
    // Palette indices of the first sample to 8-bit RGB; the palette's
    // 16-bit values keep their high byte.
    const std::size_t entries = std::size_t{1} << bps;
    image.Data.assign(static_cast<std::size_t>(outRow * h), '\0');
    auto* out = reinterpret_cast<uint8_t*>(image.Data.data());
    const auto* in = reinterpret_cast<const uint8_t*>(native.data());
    const uint64_t pixelBits = chunkSpp * bps;
    for (uint64_t y = 0; y < h; ++y) {
      const uint8_t* row = in + y * planeRow;
      for (uint64_t x = 0; x < w; ++x) {
        const uint64_t bit = x * pixelBits;
        const uint32_t index =
            (row[bit / 8] >> (8 - bps - bit % 8)) & static_cast<uint32_t>(entries - 1);
        *out++ = static_cast<uint8_t>(p.colorMap[index] >> 8);
        *out++ = static_cast<uint8_t>(p.colorMap[entries + index] >> 8);
        *out++ = static_cast<uint8_t>(p.colorMap[2 * entries + index] >> 8);
      }
    }
    return image;
  }

  if (!planar && spp == static_cast<uint64_t>(plan.components)) {
    // The rows are already the output; 16-bit samples only need to be high
    // byte first.
    if (swap16)
      for (std::size_t i = 0; i + 1 < native.size(); i += 2) std::swap(native[i], native[i + 1]);
    image.Data = std::move(native);
    return image;
  }

  // Pick the first samples of each pixel, from the pixel or from the planes.
  image.Data.assign(static_cast<std::size_t>(outRow * h), '\0');
  auto* out = reinterpret_cast<uint8_t*>(image.Data.data());
  const auto* in = reinterpret_cast<const uint8_t*>(native.data());
  if (bps < 8) {
    // One grey sample of a few bits (planes: the first plane).
    for (uint64_t y = 0; y < h; ++y) std::memcpy(out + y * outRow, in + y * planeRow, outRow);
    return image;
  }
  const uint64_t sampleBytes = bps / 8;
  for (uint64_t y = 0; y < h; ++y) {
    for (uint64_t x = 0; x < w; ++x) {
      for (int c = 0; c < plan.components; ++c) {
        const uint8_t* s = planar ? in + c * planeRow * h + y * planeRow + x * sampleBytes
                                  : in + y * planeRow + (x * spp + c) * sampleBytes;
        if (sampleBytes == 1) {
          *out++ = s[0];
        } else if (swap16) {
          *out++ = s[1];
          *out++ = s[0];
        } else {
          *out++ = s[0];
          *out++ = s[1];
        }
      }
    }
  }
  return image;
}

}  // namespace

int32_t CountTiffPages(std::string_view data) {
  return static_cast<int32_t>(TiffFile(data).Directories().size());
}

bool ReadTiffResolution(std::string_view data, double& x, double& y) {
  const TiffFile f(data);
  const std::vector<uint32_t> dirs = f.Directories();
  if (dirs.empty()) return false;
  x = f.Rational(f.Find(dirs[0], kXResolution));
  y = f.Rational(f.Find(dirs[0], kYResolution));
  return true;
}

std::optional<DecodedImage> ReadTiff(std::string_view data, int32_t page) {
  const TiffFile f(data);
  const std::vector<uint32_t> dirs = f.Directories();
  if (dirs.empty()) return std::nullopt;
  const auto count = static_cast<int32_t>(dirs.size());
  page = std::clamp(page, 1, count);
  const Page p = ReadPage(f, dirs[static_cast<std::size_t>(page) - 1]);
  if (p.width == 0 || p.height == 0 || p.width > INT32_MAX || p.height > INT32_MAX)
    return std::nullopt;

  DecodedImage image;
  image.Kind = ImageKind::Tiff;
  image.Width = static_cast<int32_t>(p.width);
  image.Height = static_cast<int32_t>(p.height);
  image.PageCount = count;
  image.Page = page;
  image.HorizontalResolution = p.xDpi;
  image.VerticalResolution = p.yDpi;
  image.ResolutionUnits = 2;
  switch (p.compression) {
    case kCCITT3:
    case kCCITT4:
      return ReadCCITTPage(data, p, std::move(image));
    case kNone:
    case kLZW:
    case kDeflate:
    case kDeflateOld:
    case kPackBits:
      image.AlwaysCompress = p.compression == kPackBits;
      return ReadSamplePage(data, f, p, std::move(image));
    default:
      return std::nullopt;
  }
}

}  // namespace kestrel
