// Small image files written at test time, so that a fixture states only the
// fields it is about: PNG chunks, TIFF directories, GIF frames, BMP headers
// and JPEG markers. A damaged fixture is a good one plus the one fault.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel::testing {

using Bytes = std::string;

inline void PutBE(Bytes& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void PutLE(Bytes& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// ---------------------------------------------------------------- PNG

inline Bytes PngChunk(std::string_view type, std::string_view data) {
  Bytes out;
  PutBE(out, data.size(), 4);
  Bytes body = Bytes(type) + Bytes(data);
  out += body;
  PutBE(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())),
        4);
  return out;
}

inline Bytes PngHeader(uint32_t w, uint32_t h, int depth, int colorType, int interlace = 0) {
  Bytes ihdr;
  PutBE(ihdr, w, 4);
  PutBE(ihdr, h, 4);
  ihdr += static_cast<char>(depth);
  ihdr += static_cast<char>(colorType);
  ihdr += '\0';
  ihdr += '\0';
  ihdr += static_cast<char>(interlace);
  return PngChunk("IHDR", ihdr);
}

inline Bytes Zlib(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// A PNG of the given rows (each unfiltered, filter type 0 is added), with
// `extra` chunks between the header and the data.
inline Bytes MakePng(uint32_t w, uint32_t h, int depth, int colorType,
                     const std::vector<Bytes>& rows, const Bytes& extra = {}) {
  Bytes raw;
  for (const Bytes& row : rows) raw += '\0' + row;
  return Bytes("\x89PNG\r\n\x1A\n", 8) + PngHeader(w, h, depth, colorType) + extra +
         PngChunk("IDAT", Zlib(raw)) + PngChunk("IEND", "");
}

// ---------------------------------------------------------------- TIFF

struct TiffField {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG, 5 RATIONAL (values in pairs)
  std::vector<uint32_t> values;
};

struct TiffPage {
  std::vector<TiffField> fields;
  // Written before the directory; their offsets and byte counts become
  // tags 273 and 279 unless the fields give those.
  std::vector<Bytes> strips;
};

inline Bytes MakeTiff(const std::vector<TiffPage>& pages, bool bigEndian = false) {
  Bytes out = bigEndian ? Bytes("MM\0*", 4) : Bytes("II*\0", 4);
  auto put = [&](Bytes& b, uint64_t v, int n) { bigEndian ? PutBE(b, v, n) : PutLE(b, v, n); };
  auto patch = [&](std::size_t pos, uint32_t v) {
    Bytes b;
    put(b, v, 4);
    out.replace(pos, 4, b);
  };
  std::size_t nextPointer = out.size();
  out.append(4, '\0');
  for (const TiffPage& page : pages) {
    std::vector<TiffField> fields = page.fields;
    std::vector<uint32_t> offsets, counts;
    for (const Bytes& strip : page.strips) {
      offsets.push_back(static_cast<uint32_t>(out.size()));
      counts.push_back(static_cast<uint32_t>(strip.size()));
      out += strip;
    }
    auto has = [&](uint16_t tag) {
      return std::any_of(fields.begin(), fields.end(), [&](const TiffField& f) { return f.tag == tag; });
    };
    if (!page.strips.empty() && !has(273)) fields.push_back({273, 4, offsets});
    if (!page.strips.empty() && !has(279)) fields.push_back({279, 4, counts});
    std::sort(fields.begin(), fields.end(),
              [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
    if (out.size() % 2) out += '\0';
    patch(nextPointer, static_cast<uint32_t>(out.size()));
    const std::size_t dir = out.size();
    put(out, fields.size(), 2);
    std::vector<std::pair<std::size_t, const TiffField*>> outOfLine;
    for (const TiffField& f : fields) {
      const int size = f.type == 3 ? 2 : 4;
      const std::size_t count = f.type == 5 ? f.values.size() / 2 : f.values.size();
      put(out, f.tag, 2);
      put(out, f.type, 2);
      put(out, count, 4);
      if (f.values.size() * size <= 4) {
        Bytes inline_;
        for (uint32_t v : f.values) put(inline_, v, size);
        inline_.resize(4, '\0');
        out += inline_;
      } else {
        outOfLine.emplace_back(out.size(), &f);
        out.append(4, '\0');
      }
    }
    nextPointer = out.size();
    out.append(4, '\0');
    (void)dir;
    for (const auto& [pos, f] : outOfLine) {
      patch(pos, static_cast<uint32_t>(out.size()));
      for (uint32_t v : f->values) put(out, v, f->type == 3 ? 2 : 4);
    }
  }
  return out;
}

// ---------------------------------------------------------------- GIF

struct GifFrame {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  Bytes localTable;  // RGB triples, a power of two of them, or empty
  bool interlaced = false;
  std::vector<uint8_t> indices;  // in the order they are stored
  int minCodeSize = 8;
};

// Codes that never grow: a clear code before every run short enough to keep
// the code width at its start.
inline Bytes GifCodes(const std::vector<uint8_t>& indices, int minCodeSize) {
  const int clear = 1 << minCodeSize, width = minCodeSize + 1;
  Bytes out;
  uint32_t buffer = 0;
  int bits = 0;
  auto emit = [&](int code) {
    buffer |= static_cast<uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  };
  const std::size_t run = static_cast<std::size_t>(clear - 2);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % run == 0) emit(clear);
    emit(indices[i]);
  }
  emit(clear + 1);
  if (bits > 0) out.push_back(static_cast<char>(buffer & 0xFF));
  return out;
}

inline int TableSizeField(std::size_t bytes) {
  int field = 0;
  while ((std::size_t{3} << (field + 1)) < bytes) ++field;
  return field;
}

inline Bytes GifSubBlocks(std::string_view data) {
  Bytes out;
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
    out += static_cast<char>(n);
    out += data.substr(i, n);
  }
  return out + '\0';
}

inline Bytes MakeGif(uint16_t w, uint16_t h, const Bytes& globalTable, uint8_t background,
                     const std::vector<GifFrame>& frames) {
  Bytes out = "GIF89a";
  PutLE(out, w, 2);
  PutLE(out, h, 2);
  out += static_cast<char>(globalTable.empty() ? 0 : 0x80 | TableSizeField(globalTable.size()));
  out += static_cast<char>(background);
  out += '\0';
  out += globalTable;
  for (const GifFrame& f : frames) {
    out += Bytes("!\xF9\x04\x00\x00\x00\x00\x00", 8);  // a graphic control block, skipped
    out += ',';
    PutLE(out, f.left, 2);
    PutLE(out, f.top, 2);
    PutLE(out, f.width, 2);
    PutLE(out, f.height, 2);
    int flags = f.interlaced ? 0x40 : 0;
    if (!f.localTable.empty()) flags |= 0x80 | TableSizeField(f.localTable.size());
    out += static_cast<char>(flags);
    out += f.localTable;
    out += static_cast<char>(f.minCodeSize);
    out += GifSubBlocks(GifCodes(f.indices, f.minCodeSize));
  }
  return out + ';';
}

// ---------------------------------------------------------------- BMP

// A BMP with a 40-byte header; `rows` are the stored rows (bottom row first
// for a positive height), each padded to four bytes by the caller.
inline Bytes MakeBmp(int32_t w, int32_t h, int bitCount, const std::vector<uint32_t>& palette,
                     const Bytes& rows, uint32_t compression = 0) {
  const uint32_t offset = 54 + static_cast<uint32_t>(palette.size()) * 4;
  Bytes out = "BM";
  PutLE(out, offset + rows.size(), 4);
  PutLE(out, 0, 4);
  PutLE(out, offset, 4);
  PutLE(out, 40, 4);
  PutLE(out, static_cast<uint32_t>(w), 4);
  PutLE(out, static_cast<uint32_t>(h), 4);
  PutLE(out, 1, 2);
  PutLE(out, bitCount, 2);
  PutLE(out, compression, 4);
  PutLE(out, rows.size(), 4);
  PutLE(out, 2835, 4);
  PutLE(out, 2835, 4);
  PutLE(out, palette.size(), 4);
  PutLE(out, 0, 4);
  for (uint32_t c : palette) PutLE(out, c, 4);  // 0x00RRGGBB is stored B, G, R, 0
  return out + rows;
}

// ---------------------------------------------------------------- JPEG

inline Bytes JpegSegment(uint8_t code, std::string_view payload) {
  Bytes out = "\xFF";
  out += static_cast<char>(code);
  PutBE(out, payload.size() + 2, 2);
  return out + Bytes(payload);
}

inline Bytes JpegFrame(uint16_t w, uint16_t h, int components, uint8_t code = 0xC0) {
  Bytes sof;
  sof += '\x08';
  PutBE(sof, h, 2);
  PutBE(sof, w, 2);
  sof += static_cast<char>(components);
  for (int i = 0; i < components; ++i) sof += Bytes{static_cast<char>(i + 1), '\x11', '\0'};
  return JpegSegment(code, sof);
}

inline Bytes JfifSegment(int unit, uint16_t x, uint16_t y) {
  Bytes app0("JFIF\0\x01\x02", 7);
  app0 += static_cast<char>(unit);
  PutBE(app0, x, 2);
  PutBE(app0, y, 2);
  app0 += Bytes(2, '\0');
  return JpegSegment(0xE0, app0);
}

}  // namespace kestrel::testing
