// Data Matrix symbols of the ECC 200 kind, ASCII encodation: codewords,
// pads, Reed-Solomon error correction over GF(256) with its interleaved
// blocks, the diagonal module placement, and the symbol with its finder and
// clock lines around every data region. Drawn as one white square (the one
// module quiet zone included) and one filled rectangle per dark module,
// inside "q" ... "Q".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"

namespace kestrel {

// One of the 30 symbol sizes, numbered 1 to 30 by data capacity.
struct TDataMatrixSize {
  int32_t Rows, Columns;              // the symbol, finder pattern included
  int32_t RegionRows, RegionColumns;  // data area of one region
  int32_t RegionsDown, RegionsAcross;
  int32_t DataCodewords, ErrorCodewords, Blocks;
};
inline constexpr int32_t kDataMatrixSizes = 30;
// Size `number` (1 to 30); nullptr for another.
const TDataMatrixSize* DataMatrixSize(int32_t number);

// The ASCII encodation of `text`.
std::string DataMatrixCodewords(std::string_view text);

class TPDFDataMatrix {
 public:
  // Encodes `text` in size `sizeNumber` (0: the smallest that holds it).
  // False when the size number is out of range or the text does not fit.
  bool Encode(std::string_view text, int32_t sizeNumber);

  int32_t SizeNumber() const { return sizeNumber_; }
  // Data and error codewords, in placement order.
  const std::string& Codewords() const { return codewords_; }
  // The module pattern with the one module quiet zone: rows, columns and
  // whether a module is dark (row 0 at the top).
  int32_t Rows() const { return rows_; }
  int32_t Columns() const { return columns_; }
  bool Dark(int32_t row, int32_t column) const {
    return pattern_[static_cast<std::size_t>(row) * columns_ + column] != 0;
  }

 private:
  void AddErrorCorrection(const TDataMatrixSize& size);
  void Place(const TDataMatrixSize& size);

  int32_t sizeNumber_ = 0;
  std::string codewords_;
  int32_t rows_ = 0, columns_ = 0;
  std::vector<uint8_t> pattern_;
};

// The error codewords of `data` for a generator of `count` roots.
std::string ReedSolomon(std::string_view data, int32_t count);

// Draws the symbol with its upper-left quiet-zone corner at (left, top) in
// the caller's units and origin. False, drawing nothing, for an encoding
// other than 1, options other than 0, a size outside 0 to 29, a module size
// that is not a positive finite length, or a text that does not fit.
bool DrawDataMatrixSymbol(TPDFDocument& document, double left, double top, double moduleSize,
                          std::string_view text, int32_t encoding, int32_t symbolSize,
                          int32_t options);

}  // namespace kestrel
