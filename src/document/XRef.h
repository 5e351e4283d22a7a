// Reading the cross-reference information of a PDF file: the start position
// behind "startxref", classic tables, cross-reference streams and hybrid
// files, following the chain of older sections. The source is read by
// windows, never whole. Entries and trailers are
// reported through callbacks; nothing else of the file is read.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "document/InputSource.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFXRefReader {
 public:
  // Kind of an entry: 'n' in use, 'f' free, 'c' compressed (inside an
  // object stream), ' ' an unknown type.
  using EntryFn = std::function<void(int32_t number, int64_t offsetOrContainer, char kind,
                                     int32_t generationOrIndex)>;
  using TrailerFn = std::function<void(const Bytes& trailerText)>;
  using SectionFn = std::function<void(int64_t position)>;

  explicit TPDFXRefReader(const TInputSource& source) : source_(source) {}

  EntryFn OnEntry;
  TrailerFn OnTrailer;
  SectionFn OnSection;
  // Where what reading the trailers tolerated is noted; nowhere when null.
  TWarnings* Warnings = nullptr;

  // The position written behind the last "startxref": the digits just
  // before the last "%%EOF" in the final 1024 bytes; 0 without "%%EOF".
  int64_t StartPosition() const;
  // Reads the chain of sections from StartPosition(); false when a section
  // on the way cannot be read.
  bool Read();
  // Reads the chain starting at `position`.
  bool ReadChain(int64_t position, int nesting = 0);

 private:
  // Reads the section at `position`; sets `next` to its "Prev" or -1.
  bool ReadSection(int64_t position, int nesting, int64_t& next);
  bool ReadTable(uint64_t at, int nesting, int64_t& next);
  bool ReadStream(uint64_t at, int64_t& next);

  const TInputSource& source_;
  std::unordered_set<int64_t> visited_;
};

}  // namespace kestrel
