/*
 * Turns a rendered page's packed RGB rows into BMP, PNG, GIF or JPEG bytes, and renders document
 * pages to memory or to numbered files. Every encoder returns empty bytes for a page that fails
 * Usable, and RenderOne treats empty output as failure. PNG uses zlib's CRC and the shared Flate
 * encoder, JPEG runs through libjpeg with errors turned into a longjmp, and GIF quantizes with an
 * octree to at most 256 colours before LZW coding. The three public render entry points share
 * RenderOne, which finds the page, renders it at the settings' dpi and encodes it.
 */
#include "render/RenderOutput.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "Limits.h"
#include "content/DocumentResolver.h"
#include "objects/Flate.h"
#include "pages/PageTree.h"
#include "platform/OutputFile.h"

namespace kestrel {

namespace {

// Little-endian writers for the BMP and GIF headers; Le32 writes the low half first, so 0x00010036
// gives bytes 36 00 01 00.
void Le16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Le32(Bytes& out, uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}
// Big-endian, as PNG lengths, sizes and CRCs require.
void Be32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

uint8_t At(const TRenderedPage& p, std::size_t i) { return static_cast<uint8_t>(p.RGB[i]); }

// Only positive sizes with at least Width*Height*3 RGB bytes are encodable; the product is taken
// in size_t so large sizes do not overflow int.
bool Usable(const TRenderedPage& p) {
  return p.Width > 0 && p.Height > 0 &&
         p.RGB.size() >= static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height) * 3;
}

// The length counts only the data, while the CRC covers the four type bytes and the data, which is
// why start is taken after the length is written.
void Chunk(Bytes& out, const char* type, std::string_view data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + start),
              static_cast<uInt>(out.size() - start));
  Be32(out, static_cast<uint32_t>(crc));
}

// ---- GIF: octree quantizer

struct TOctree {
  // Channel sums and pixel count are 64-bit so sums over many pixels do not overflow; Child holds
  // indices into Nodes, -1 for none; Leaf marks depth-8 nodes and nodes folded by Reduce.
  struct TNode {
    uint64_t R = 0, G = 0, B = 0, Count = 0;
    int32_t Child[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool Leaf = false;
  };
  // Node 0 is the root; links are indices, so growing the vector never invalidates them.
  std::vector<TNode> Nodes{TNode{}};
  // Inner nodes by depth (0..7), in order of creation.
  std::vector<int32_t> Reducible[8];
  std::size_t Leaves = 0;

  // Descends one level per bit, most significant first: at depth d the child index is bit (7-d) of
  // red, green and blue as a three-bit number, so red 200 sends (200,0,0) to child 4 first. The
  // walk stops at a node Reduce has made a leaf, adding the colour there; new inner nodes are
  // recorded under their depth.
  void Add(uint8_t r, uint8_t g, uint8_t b) {
    int32_t node = 0;
    for (int depth = 0; depth < 8; ++depth) {
      if (Nodes[static_cast<std::size_t>(node)].Leaf) break;
      const int bit = 7 - depth;
      const int i = (((r >> bit) & 1) << 2) | (((g >> bit) & 1) << 1) | ((b >> bit) & 1);
      int32_t child = Nodes[static_cast<std::size_t>(node)].Child[i];
      if (child < 0) {
        child = static_cast<int32_t>(Nodes.size());
        Nodes.emplace_back();
        Nodes[static_cast<std::size_t>(node)].Child[i] = child;
        if (depth == 7) {
          Nodes.back().Leaf = true;
          ++Leaves;
        } else {
          Reducible[depth + 1].push_back(child);
        }
      }
      node = child;
    }
    TNode& n = Nodes[static_cast<std::size_t>(node)];
    n.R += r;
    n.G += g;
    n.B += b;
    ++n.Count;
  }

  // Folds the most recently created inner node at the deepest level holding any, adding its
  // children's sums into it and making it a leaf, until at most 256 leaves remain; folding a node
  // with 3 leaf children lowers Leaves by 2.
  void Reduce() {
    while (Leaves > 256) {
      int depth = 7;
      while (depth > 0 && Reducible[depth].empty()) --depth;
      // With no inner node left below the root, the root itself is folded; if it is already a leaf
      // nothing can merge, so the loop ends.
      if (depth == 0 && Reducible[0].empty()) {
        if (Nodes[0].Leaf) return;
        Reducible[0].push_back(0);
      }
      const int32_t id = Reducible[depth].back();
      Reducible[depth].pop_back();
      TNode& n = Nodes[static_cast<std::size_t>(id)];
      std::size_t children = 0;
      for (int32_t& c : n.Child) {
        if (c < 0) continue;
        const TNode& k = Nodes[static_cast<std::size_t>(c)];
        n.R += k.R;
        n.G += k.G;
        n.B += k.B;
        n.Count += k.Count;
        ++children;
        c = -1;
      }
      n.Leaf = true;
      Leaves = Leaves - children + 1;
    }
  }

  // Depth-first in child order, each leaf with pixels gives its average colour, sum divided by
  // count; at most 256 entries are taken.
  void Palette(int32_t node, std::vector<std::array<uint8_t, 3>>& out) const {
    const TNode& n = Nodes[static_cast<std::size_t>(node)];
    if (n.Leaf) {
      if (n.Count > 0 && out.size() < 256)
        out.push_back({static_cast<uint8_t>(n.R / n.Count), static_cast<uint8_t>(n.G / n.Count),
                       static_cast<uint8_t>(n.B / n.Count)});
      return;
    }
    for (int32_t c : n.Child)
      if (c >= 0) Palette(c, out);
  }
};

// Packs codes least significant bit first into GIF data sub-blocks, each a length byte and up to
// 255 bytes; Finish writes any partial byte, the last block and a zero-length terminator.
class TBitWriter {
 public:
  explicit TBitWriter(Bytes& out) : out_(out) {}
  void Put(uint32_t code, int bits) {
    acc_ |= static_cast<uint64_t>(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      Byte(static_cast<uint8_t>(acc_ & 0xFF));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  void Finish() {
    if (count_ > 0) Byte(static_cast<uint8_t>(acc_ & 0xFF));
    Flush();
    out_.push_back('\0');
  }

 private:
  void Byte(uint8_t b) {
    block_.push_back(static_cast<char>(b));
    if (block_.size() == 255) Flush();
  }
  void Flush() {
    if (block_.empty()) return;
    out_.push_back(static_cast<char>(block_.size()));
    out_.append(block_);
    block_.clear();
  }
  Bytes& out_;
  Bytes block_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

}  // namespace

// Writes a 14-byte file header and a 40-byte info header, hence the offset 54, then 24-bit pixels
// in blue, green, red order.
Bytes EncodeBmp(const TRenderedPage& page) {
  Bytes out;
  if (!Usable(page)) return out;
  const uint32_t w = static_cast<uint32_t>(page.Width), h = static_cast<uint32_t>(page.Height);
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, padded to 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint32_t size = stride * h;
  out.reserve(54 + size);
  out.append("BM");
  Le32(out, 54 + size);
  Le32(out, 0);
  Le32(out, 54);
  Le32(out, 40);
  Le32(out, w);
  Le32(out, h);
  Le16(out, 1);
  Le16(out, 24);
  Le32(out, 0);
  Le32(out, size);
  Le32(out, 2835);
  Le32(out, 2835);
  Le32(out, 0);
  Le32(out, 0);
  // The height is written positive, so rows go bottom-up: counting down from h writes the last
  // image row first.
  for (uint32_t row = h; row-- > 0;) {
    const std::size_t base = static_cast<std::size_t>(row) * w * 3;
    for (uint32_t x = 0; x < w; ++x) {
      const std::size_t p = base + static_cast<std::size_t>(x) * 3;
      out.push_back(static_cast<char>(At(page, p + 2)));
      out.push_back(static_cast<char>(At(page, p + 1)));
      out.push_back(static_cast<char>(At(page, p)));
    }
    out.append(stride - w * 3, '\0');
  }
  return out;
}

// Writes 8-bit RGB with one IDAT chunk; a transparent colour, if given, is marked through a tRNS
// chunk.
Bytes EncodePng(const TRenderedPage& page, int32_t dpi, std::optional<uint32_t> transparent) {
  Bytes out;
  if (!Usable(page)) return out;
  out.append("\x89PNG\r\n\x1a\n", 8);
  Bytes ihdr;
  Be32(ihdr, static_cast<uint32_t>(page.Width));
  Be32(ihdr, static_cast<uint32_t>(page.Height));
  ihdr.append("\x08\x02\x00\x00\x00", 5);
  Chunk(out, "IHDR", ihdr);
  Bytes phys;
  // Pixels per metre: 300 dpi gives 3000000/254 = 11811, plus 1 is 11812; a negative dpi counts as
  // 0, giving 1.
  const uint32_t ppm = static_cast<uint32_t>(std::max(dpi, 0)) * 10000u / 254u + 1u;
  Be32(phys, ppm);
  Be32(phys, ppm);
  phys.push_back('\x01');
  Chunk(out, "pHYs", phys);
  if (transparent) {
    Bytes trns;
    // tRNS for RGB holds three 16-bit samples; with red in the low byte, shifts 0, 8 and 16 give
    // red, green and blue, each with a zero high byte.
    for (int s = 0; s < 24; s += 8) {
      trns.push_back('\0');
      trns.push_back(static_cast<char>((*transparent >> s) & 0xFF));
    }
    Chunk(out, "tRNS", trns);
  }
  const std::size_t row = static_cast<std::size_t>(page.Width) * 3;
  Bytes raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(page.Height));
  for (int32_t y = 0; y < page.Height; ++y) {
    // Filter type 0 before each row stores it unfiltered.
    raw.push_back('\0');
    raw.append(page.RGB.data() + static_cast<std::size_t>(y) * row, row);
  }
  Chunk(out, "IDAT", FlateEncode(raw));
  Chunk(out, "IEND", {});
  return out;
}

// Refuses sides over 65535 because the header fields are 16-bit.
Bytes EncodeGif(const TRenderedPage& page) {
  Bytes out;
  if (!Usable(page) || page.Width > 0xFFFF || page.Height > 0xFFFF) return out;
  const std::size_t w = static_cast<std::size_t>(page.Width), h = static_cast<std::size_t>(page.Height);
  TOctree tree;
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t p = (y * w + x) * 3;
      tree.Add(At(page, p), At(page, p + 1), At(page, p + 2));
    }
    // Reducing after each row keeps the leaf count near 256 as the page is added, instead of
    // letting it grow with the number of distinct colours.
    tree.Reduce();
  }
  std::vector<std::array<uint8_t, 3>> palette;
  tree.Palette(0, palette);
  // Guarantees lookup at least one entry to return.
  if (palette.empty()) palette.push_back({0, 0, 0});
  // Inverse table by the top five bits of blue, green and red.
  std::vector<int16_t> inverse(32768, -1);
  // When two palette colours share a 15-bit cell, the one listed first keeps it.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const auto& c = palette[i];
    const std::size_t key = (std::size_t{c[2]} >> 3 << 10) | (std::size_t{c[1]} >> 3 << 5) | (c[0] >> 3);
    if (inverse[key] < 0) inverse[key] = static_cast<int16_t>(i);
  }
  // A colour that is a palette entry itself keeps it (a page of at most
  // 256 colours comes back exactly); others go through the inverse table.
  std::unordered_map<uint32_t, uint32_t> exact;
  for (std::size_t i = 0; i < palette.size(); ++i)
    exact.emplace(uint32_t{palette[i][0]} | (uint32_t{palette[i][1]} << 8) | (uint32_t{palette[i][2]} << 16),
                  static_cast<uint32_t>(i));
  // Exact palette colours map directly; other colours use their cell, and an empty cell is filled
  // with the entry nearest the first colour landing there, by summed absolute channel differences,
  // which later colours in that cell reuse without searching.
  auto lookup = [&](uint8_t r, uint8_t g, uint8_t b) {
    if (auto it = exact.find(uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16)); it != exact.end())
      return it->second;
    const std::size_t key = (std::size_t{b} >> 3 << 10) | (std::size_t{g} >> 3 << 5) | (r >> 3);
    if (inverse[key] < 0) {
      int best = 0, bestDistance = 1 << 30;
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const int d = std::abs(palette[i][0] - r) + std::abs(palette[i][1] - g) + std::abs(palette[i][2] - b);
        if (d < bestDistance) {
          bestDistance = d;
          best = static_cast<int>(i);
        }
      }
      inverse[key] = static_cast<int16_t>(best);
    }
    return static_cast<uint32_t>(inverse[key]);
  };

  // Header and one image descriptor at (0, 0) covering the whole screen; the 256 palette entries,
  // padded with black, follow.
  out.append("GIF87a");
  Le16(out, static_cast<uint32_t>(w));
  Le16(out, static_cast<uint32_t>(h));
  out.push_back(static_cast<char>(112));
  out.push_back('\0');
  out.push_back('\0');
  out.push_back(',');
  Le16(out, 0);
  Le16(out, 0);
  Le16(out, static_cast<uint32_t>(w));
  Le16(out, static_cast<uint32_t>(h));
  out.push_back(static_cast<char>(135));
  for (std::size_t i = 0; i < 256; ++i) {
    const auto c = i < palette.size() ? palette[i] : std::array<uint8_t, 3>{0, 0, 0};
    out.push_back(static_cast<char>(c[0]));
    out.push_back(static_cast<char>(c[1]));
    out.push_back(static_cast<char>(c[2]));
  }
  // Minimum code size 8 makes 256 the clear code, 257 the end code and 258 the first free code.
  out.push_back('\x08');
  // LZW: codes of 9 to 12 bits; the table restarts before passing 4094.
  TBitWriter bits(out);
  // table[prefix*256 + k] is the code for string prefix followed by index k, or -1.
  std::vector<int32_t> table(4096 * 256, -1);
  int bitsPerCode = 9;
  uint32_t next = 258;
  bits.Put(256, bitsPerCode);
  int32_t prefix = -1;
  for (std::size_t i = 0; i < w * h; ++i) {
    const uint32_t k = lookup(At(page, i * 3), At(page, i * 3 + 1), At(page, i * 3 + 2));
    if (prefix < 0) {
      prefix = static_cast<int32_t>(k);
      continue;
    }
    const std::size_t slot = static_cast<std::size_t>(prefix) * 256 + k;
    // A known extension lengthens the current string without output.
    if (table[slot] >= 0) {
      prefix = table[slot];
      continue;
    }
    bits.Put(static_cast<uint32_t>(prefix), bitsPerCode);
    // At the 12-bit limit a clear code is sent and the table reset instead of adding the string,
    // so codes restart at 9 bits and never need 13.
    if (next >= 4094) {
      bits.Put(256, bitsPerCode);
      std::fill(table.begin(), table.end(), -1);
      next = 258;
      bitsPerCode = 9;
    } else {
      table[slot] = static_cast<int32_t>(next);
      // Assigning code 512 at 9 bits switches the following codes to 10 bits.
      if (next == (1u << bitsPerCode) && bitsPerCode < 12) ++bitsPerCode;
      ++next;
    }
    prefix = static_cast<int32_t>(k);
  }
  if (prefix >= 0) bits.Put(static_cast<uint32_t>(prefix), bitsPerCode);
  // The reader adds an entry after the last code too, and may widen its
  // codes for the end code.
  if (next == (1u << bitsPerCode) && bitsPerCode < 12) ++bitsPerCode;
  bits.Put(257, bitsPerCode);
  bits.Finish();
  out.push_back(';');
  return out;
}

namespace {

// JpegFail casts err back to this struct, which works because Base is its first member.
struct TJpegErrors {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
};
// Jumps back to the setjmp in Compress instead of returning to libjpeg.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->Jump, 1); }
void JpegQuiet(j_common_ptr) {}

// A libjpeg failure at any step returns false here; info and buffer live in the caller so they are
// still destroyed and freed after the jump.
bool Compress(jpeg_compress_struct& info, TJpegErrors& errors, const TRenderedPage& page,
              int32_t quality, unsigned char*& buffer, unsigned long& size) {
  if (setjmp(errors.Jump)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(page.Width);
  info.image_height = static_cast<JDIMENSION>(page.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Quality is held to 1..100: 0 becomes 1, 150 becomes 100.
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t row = static_cast<std::size_t>(page.Width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = reinterpret_cast<JSAMPROW>(const_cast<char*>(page.RGB.data()) +
                                               info.next_scanline * row);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

// Empty for a side over 65500 or any libjpeg failure; the compressor is destroyed and the memory
// buffer freed either way.
Bytes EncodeJpeg(const TRenderedPage& page, int32_t quality) {
  Bytes out;
  if (!Usable(page) || page.Width > 65500 || page.Height > 65500) return out;
  jpeg_compress_struct info{};
  TJpegErrors errors{};
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = JpegFail;
  errors.Base.output_message = JpegQuiet;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = Compress(info, errors, page, quality, buffer, size);
  jpeg_destroy_compress(&info);
  if (ok && buffer) out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

// An unknown format gives empty bytes; dpi and transparent reach only the PNG encoder.
Bytes EncodeRendered(const TRenderedPage& page, RenderFormat format, int32_t dpi,
                     int32_t jpegQuality, std::optional<uint32_t> transparent) {
  switch (format) {
    case RenderFormat::Bmp: return EncodeBmp(page);
    case RenderFormat::Jpeg: return EncodeJpeg(page, jpegQuality);
    case RenderFormat::Png: return EncodePng(page, dpi, transparent);
    case RenderFormat::Gif: return EncodeGif(page);
    default: return {};
  }
}

// Every %p is replaced ("p%p_%p.png", 3 gives "p3_3.png"); without %p the number goes before the
// last dot of the final path part ("out/page.png" gives "out/page3.png"), or at the end if that
// part has none ("dir.v/page" gives "dir.v/page3").
std::string NumberedFileName(const std::string& pattern, int32_t number) {
  const std::string n = std::to_string(number);
  if (pattern.find("%p") != std::string::npos) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'p') {
        out += n;
        ++i;
      } else {
        out += pattern[i];
      }
    }
    return out;
  }
  const std::size_t slash = pattern.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = pattern.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return pattern + n;
  return pattern.substr(0, dot) + n + pattern.substr(dot);
}

namespace {

bool Writable(int32_t format) {
  return format == 0 || format == 1 || format == 5 || format == 6;
}

// False when the page is missing, rendering fails or encoding gives empty bytes.
bool RenderOne(TPDFRenderer& renderer, TPDFDocument& document, int32_t number,
               const TRenderSettings& settings, std::optional<uint32_t> transparent, Bytes& out) {
  TPDFDictionary* page = TPDFPageTree::Of(document).FindPage(number);
  if (!page) return false;
  TRenderedPage rendered;
  if (!renderer.Render(*page, settings.Dpi, rendered)) return false;
  out = EncodeRendered(rendered, static_cast<RenderFormat>(settings.Format), settings.Dpi,
                       settings.JpegQuality, transparent);
  return !out.empty();
}

// max(count, 1) keeps the bounds ordered when count is 0; 0 gives 1, and 12 of 10 pages gives 10.
int32_t ClampPage(TPDFDocument& document, int32_t number) {
  const int32_t count = TPDFPageTree::Of(document).PageCount();
  return std::clamp(number, 1, std::max(count, 1));
}

}  // namespace

// Clamps the page number rather than refusing it and passes no transparent colour; out is cleared
// first so it is empty on any failure.
bool RenderPageBytes(TPDFDocument& document, int32_t number, const TRenderSettings& settings,
                     Bytes& out) {
  out.clear();
  if (TPDFPageTree::Of(document).PageCount() <= 0 || !Writable(settings.Format) ||
      settings.Dpi <= 0)
    return false;
  TDocumentResolver resolver(document);
  TPDFRenderer renderer(resolver);
  return RenderOne(renderer, document, ClampPage(document, number), settings, std::nullopt, out);
}

// Returns 2 when the file cannot be created, 0 when rendering or writing fails, 1 on success; the
// file is created before rendering and Commit runs only after a full Write.
int32_t RenderPageFile(TPDFDocument& document, int32_t number, const TRenderSettings& settings,
                       const std::string& path) {
  platform::OutputFile file;
  if (!file.Create(path)) return 2;
  Bytes bytes;
  if (!RenderPageBytes(document, number, settings, bytes)) return 0;
  return file.Write(bytes) && file.Commit() ? 1 : 0;
}

int32_t RenderDocumentFiles(TPDFDocument& document, int32_t first, int32_t last,
                            const TRenderSettings& settings, const std::string& pattern) {
  const int32_t count = TPDFPageTree::Of(document).PageCount();
  if (count <= 0 || !Writable(settings.Format) || settings.Dpi <= 0 || pattern.empty()) return 0;
  // The range is reordered and clipped: 5..2 becomes 2..5, and 0..99 of 10 pages becomes 1..10; a
  // span of kMaxRenderedPagesPerCall pages or more is refused whole.
  if (last < first) std::swap(first, last);
  first = std::max(first, 1);
  last = std::min(last, count);
  if (first > last || last - first >= limits::kMaxRenderedPagesPerCall) return 0;
  TDocumentResolver resolver(document);
  TPDFRenderer renderer(resolver);
  // One resolver and renderer serve every page; the first failure returns 0, and earlier pages'
  // files are not removed here.
  for (int32_t n = first; n <= last; ++n) {
    Bytes bytes;
    if (!RenderOne(renderer, document, n, settings, settings.Transparent, bytes)) return 0;
    platform::OutputFile file;
    if (!file.Create(NumberedFileName(pattern, n)) || !file.Write(bytes) || !file.Commit())
      return 0;
  }
  return 1;
}

}  // namespace kestrel
