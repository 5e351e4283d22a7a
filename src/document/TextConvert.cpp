/*
 * Converts text between the host's Windows-1252 bytes and PDF text strings. Two 256-entry tables,
 * built at compile time from the difference pairs, map single bytes in each direction. The Unicode
 * helpers use the separate 32-entry table for bytes 80..9F. PdfTextToHost picks UTF-16 decoding or
 * byte mapping by the FE FF mark, and HostToPdfText passes text that already carries the mark
 * through untouched.
 */
#include "document/TextConvert.h"

#include <array>
#include <cstdint>
#include <utility>

namespace kestrel {

namespace {

// The places where Windows-1252 and PDFDocEncoding put the same character
// on different bytes: {host byte, PDF byte}. Every other byte is the same
// in both. The pairs form a permutation of the bytes involved, so the map
// can be inverted.
constexpr std::pair<uint8_t, uint8_t> kDifferences[] = {
    {0x1A, 0x9F}, {0x1F, 0x87}, {0x80, 0xA0}, {0x81, 0x8A}, {0x82, 0x91}, {0x83, 0x86},
    {0x84, 0x8C}, {0x85, 0x83}, {0x86, 0x81}, {0x87, 0x82}, {0x88, 0x1A}, {0x89, 0x8B},
    {0x8A, 0x97}, {0x8B, 0x88}, {0x8C, 0x96}, {0x8D, 0x93}, {0x8E, 0x99}, {0x8F, 0x94},
    {0x90, 0x95}, {0x91, 0x8F}, {0x92, 0x90}, {0x93, 0x8D}, {0x94, 0x8E}, {0x95, 0x80},
    {0x96, 0x85}, {0x97, 0x84}, {0x98, 0x1F}, {0x99, 0x92}, {0x9A, 0x9D}, {0x9B, 0x89},
    {0x9D, 0xAD}, {0x9F, 0x98}, {0xA0, 0x9A}, {0xAD, 0x9B}};

struct Tables {
  std::array<uint8_t, 256> toPdf{};
  std::array<uint8_t, 256> toHost{};
};

// Both tables start as the identity, and only the listed bytes are overwritten; filling toHost
// from the same pairs reversed keeps the two tables inverse to each other.
constexpr Tables MakeTables() {
  Tables t;
  for (int i = 0; i < 256; ++i) {
    t.toPdf[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    t.toHost[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  }
  for (const auto& [host, pdf] : kDifferences) {
    t.toPdf[host] = pdf;
    t.toHost[pdf] = host;
  }
  return t;
}

constexpr Tables kTables = MakeTables();

// Unicode for the bytes 80..9F of Windows-1252; the undefined bytes keep
// their own value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

unsigned char Win1252ToPdfDoc(unsigned char c) {
  return kTables.toPdf[c];
}

unsigned char PdfDocToWin1252(unsigned char c) {
  return kTables.toHost[c];
}

char16_t Win1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHighControls[c - 0x80];
  return c;
}

unsigned char UnicodeToWin1252(char32_t code) {
  // Code points that equal their own byte are returned directly; everything else is searched in
  // the 80..9F table, so U+0081 comes back as byte 81.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<unsigned char>(code);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == code) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

std::string HostToPdfText(std::string_view host) {
  // Text behind the mark is already UTF-16, so it is not mapped: mapping would alter its bytes.
  if (host.size() >= 2 && static_cast<uint8_t>(host[0]) == 0xFE &&
      static_cast<uint8_t>(host[1]) == 0xFF)
    return std::string(host);
  std::string out(host.size(), '\0');
  for (std::size_t i = 0; i < host.size(); ++i)
    out[i] = static_cast<char>(Win1252ToPdfDoc(static_cast<unsigned char>(host[i])));
  return out;
}

std::string PdfTextToHost(std::string_view pdf) {
  std::string out;
  if (pdf.size() >= 2 && static_cast<uint8_t>(pdf[0]) == 0xFE &&
      static_cast<uint8_t>(pdf[1]) == 0xFF) {
    out.reserve((pdf.size() - 2) / 2);
    auto unit = [&](std::size_t i) -> char16_t {
      return static_cast<char16_t>((static_cast<uint8_t>(pdf[i]) << 8) |
                                   static_cast<uint8_t>(pdf[i + 1]));
    };
    // Steps one code unit at a time behind the mark; with FE FF 00 41 00 the unit 0041 gives 'A',
    // and the odd last byte is never read.
    for (std::size_t i = 2; i + 1 < pdf.size(); i += 2) {
      const char16_t u = unit(i);
      // For FE FF D8 3D DE 00 the high unit D83D is followed by DE00, so i moves past both and a
      // single '?' is written. An unpaired high unit also writes '?', and the unit after it is
      // then read on its own.
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < pdf.size()) {
        const char16_t low = unit(i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) i += 2;  // the pair is one character
        out += '?';
        continue;
      }
      out += static_cast<char>(UnicodeToWin1252(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u));
    }
    return out;
  }
  out.resize(pdf.size());
  for (std::size_t i = 0; i < pdf.size(); ++i)
    out[i] = static_cast<char>(PdfDocToWin1252(static_cast<unsigned char>(pdf[i])));
  return out;
}

}  // namespace kestrel
