// Reading Type 1 fonts as Windows installs them: the font metrics file
// (PFM) and the font program in segments (PFB), and the few entries of the
// program's clear text that a font dictionary needs (box, name, built-in
// encoding).
//
// The readers take the whole file as bytes and never read past them: a
// field, table or segment that lies about its size gives a failure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/FontMetrics.h"

namespace kestrel {

// What a PFM file says about its font. Lengths in thousandths of the em.
struct TPFMInfo {
  double ItalicAngle = 0;  // degrees: the slant of the extended metrics / 10
  int32_t CapHeight = 0;
  int32_t Ascent = 0;   // the lower-case ascent
  int32_t Descent = 0;  // negative
  int32_t MaxWidth = 0;
  int32_t AvgWidth = 0;
  std::string FontName;  // the face name
  int32_t FirstChar = 0;
  int32_t LastChar = -1;
  std::vector<int32_t> Widths;  // one per code from FirstChar to LastChar
  bool Italic = false;
  bool Symbolic = false;  // the symbol character set
  bool Serif = false;
  bool Script = false;
  bool FixedPitch = false;
};

enum class TPFMResult : uint8_t {
  Ok,
  // The version word is not 100 or 200 (hexadecimal), or the size field
  // is not the file's size: not a PFM file as written, or cut short.
  BadHeader,
  // The device type is not a PostScript font's (81 hexadecimal).
  NotPostScript,
  // An offset or table lies outside the file.
  Damaged,
};

// Reads a PFM file. On any result other than Ok, `info` is left as new.
TPFMResult ReadPFM(std::string_view file, TPFMInfo& info);

// A font program read from a PFB file: the segments' data joined, and the
// lengths a font file stream gives: Length1 the clear text before the
// binary part, Length2 the binary part, Length3 the clear text after it.
// A PFB file may split each part over several segments; the lengths are
// the totals of each part.
struct TType1Program {
  std::string Data;
  uint32_t Length1 = 0;
  uint32_t Length2 = 0;
  uint32_t Length3 = 0;
  std::string_view ClearText() const { return std::string_view(Data).substr(0, Length1); }
};

enum class TPFBResult : uint8_t {
  Ok,
  NotPFB,       // no segment at the start
  Damaged,      // a segment runs past the end, or has an unknown type
  OutOfOrder,   // clear text, binary data and clear text in another order
  TooLarge,     // more than limits::kMaxFontFileSize of program
};

// Reads the segments of a PFB file. Reading ends at the end segment (type
// 3), at a byte that does not start a segment, or at the end of the file.
TPFBResult ReadPFB(std::string_view file, TType1Program& program);

// Entries of a program's clear text.
struct TType1Header {
  std::string FontName;  // after "/FontName", without the slash; empty when missing
  bool HasFontBBox = false;
  std::array<int32_t, 4> FontBBox{};  // left, bottom, right, top
  // The built-in encoding: true for "/Encoding StandardEncoding"; otherwise
  // the glyph name of each code given by "dup code /name put" (codes not
  // given are ".notdef").
  bool StandardEncoding = false;
  std::array<std::string, 256> Encoding;
  // True when some code has a glyph other than ".notdef" that is not the
  // one StandardEncoding has at that code.
  bool Symbolic = false;
};

TType1Header ReadType1Header(std::string_view clearText);

// A Type 1 font from a PFM file and the PFB file beside it, as the font
// list takes it.
struct TType1Font {
  TPFMInfo Info;
  TType1Program Program;
  TType1Header Header;
  // The program's "/FontName", or the PFM's face name without one.
  std::string FontName;
  // 1 fixed pitch, 2 serif, 4 symbolic (the program's encoding) or 32, 8
  // script, 64 italic.
  int32_t Flags = 32;
  // The PFM's widths, ascent and descent; the program's box.
  TFontMetrics Metrics;
};

enum class TType1Result : uint8_t { Ok, NoPFM, NoPFB, BadPFM, BadPFB };

// The PFB file that belongs to a PFM file: the same name with the
// extension ".pfb" (".PFB" when the PFM's is upper-case) in place of the
// PFM's extension, or added when it has none.
std::string PfbPathFor(const std::string& pfmPath);

// Reads the PFM file (the file services' name) and the PFB file beside it.
// A PFM the reader does not take as it is (ReadPFM other than Ok), and a
// PFB whose segments lie, are failures.
TType1Result LoadType1Font(const std::string& pfmPath, TType1Font& font);

}  // namespace kestrel
