// What the font dictionaries of files say, read once for everyone who reads
// them (the loaded-font list and the read-side fonts of page content): the
// sections of character maps (ToUnicode maps and CMaps) and the widths
// arrays of simple and composite fonts. Files may say anything here: every
// call consumes input or ends, ranges are handed on as ranges (never
// expanded here), and widths are held to limits::kMaxFontCode and
// limits::kMaxFontWidthAssignments.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "objects/Structure.h"

namespace kestrel {

// What a character map says, section by section: first every
// "codespacerange", then every "bfchar", "bfrange", "cidchar" and
// "cidrange" section, each in file order. Codes are the bytes of the
// source strings (1 to 4 of them; longer or mismatched ones are passed on
// as they are, for the receiver to refuse).
class TCMapVisitor {
 public:
  virtual ~TCMapVisitor() = default;
  virtual void CodeSpace(const Bytes& /*low*/, const Bytes& /*high*/) {}
  // A "bfchar" pair, or one destination of a "bfrange" with an array of
  // destinations (its code worked out from the range's start).
  virtual void Char(const Bytes& /*code*/, const Bytes& /*text*/) {}
  // A "bfrange" whose destination string counts up in its last unit.
  // `low` and `high` have the same length and low <= high.
  virtual void Range(const Bytes& /*low*/, const Bytes& /*high*/, const Bytes& /*text*/) {}
  // A "cidchar" (low == high) or "cidrange" entry.
  virtual void Cid(const Bytes& /*low*/, const Bytes& /*high*/, uint32_t /*cid*/) {}
  // "/WMode 1" in the map's text.
  virtual void Vertical() {}
  // Stop reading: checked between entries.
  virtual bool Full() const { return false; }
};

void ReadCMap(std::string_view cmap, TCMapVisitor& visitor);

// A code of 1 to 4 bytes as a number; false for another length.
bool CMapCodeValue(const Bytes& code, uint32_t& value);
// The number as a code of `length` bytes.
Bytes CMapCodeBytes(uint32_t value, std::size_t length);

// Follows an indirect reference (with the document's own pool, or with a
// resolver of the reader's choice); nullptr stays nullptr.
using TFollow = std::function<TPDFObject*(TPDFObject*)>;

// A finite number entry; false for anything else.
bool FontNumber(TPDFObject* value, const TFollow& follow, double& number);
// A name (or string) entry's bytes; empty for anything else.
Bytes FontName(const TPDFDictionary& dict, std::string_view key, const TFollow& follow);

// Widths by code, from FirstChar to LastChar (empty: no code has one).
struct TCodeWidths {
  int32_t FirstChar = -1;
  int32_t LastChar = -1;
  std::vector<double> Widths;  // LastChar - FirstChar + 1 of them
  std::vector<bool> Given;     // for each: the file gave a number
  bool Has(int64_t code) const { return FirstChar >= 0 && code >= FirstChar && code <= LastChar; }
  double At(int64_t code) const { return Widths[static_cast<std::size_t>(code - FirstChar)]; }
};

// A simple font's "FirstChar", "LastChar" and "Widths": the range when
// 0 <= FirstChar <= LastChar <= kMaxFontCode, each code of it with its
// width, 0 where the array is short or holds no number. `hasArray` says
// whether "Widths" is an array.
TCodeWidths ReadSimpleWidths(const TPDFDictionary& font, const TFollow& follow, bool& hasArray);

// A composite font's "W" array: groups of first code, last code and
// width, or of a first code and an array of widths. Codes outside
// 0..kMaxFontCode are left out (unset codes between measure 0); the walk
// ends at an element that starts no group, or when
// limits::kMaxFontWidthAssignments widths were set.
TCodeWidths ReadCompositeWidths(const TPDFArray& w, const TFollow& follow);

}  // namespace kestrel
