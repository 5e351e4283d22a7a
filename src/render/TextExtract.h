// The text of a page, read back from its content.
//
// Two readers:
// - the plain reader (forms 0 to 2): one pass over the page's content with
//   the content lexer, a small text-state machine that follows the
//   positioning operators and writes plain text (lines and spaces guessed
//   from the jumps of the pen) or one CSV line per text-showing operator.
//   It runs no graphics state and does not enter form XObjects;
// - the collector (forms 3 and 4): the content interpreter runs the page
//   (graphics state, forms, every font) and hands each shown string to a
//   device, which cuts it into pieces (whole strings, or words) and pours
//   them into the funnel. The funnel joins a piece to an earlier block of
//   the same font, matrix and colour whose end lies at the piece's start;
//   blocks are indexed by that key and by a grid on their end point, so a
//   piece looks at a few neighbours rather than at every block.
//
// Text comes out in the system code page (Windows-1252), '?' for what it
// cannot hold. Numbers are printed with '.' and a fixed count of decimals,
// cut rather than rounded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/Interpreter.h"
#include "content/Resolver.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// `value` with `decimals` decimals, cut (72.456 -> "72.45"); values whose
// shortest form needs an exponent print as "0.00".
std::string TextNumber(double value, int decimals);

// Where output coordinates go: the caller's origin corner (0 to 3), units
// per point and the page size in those units.
struct TTextPlacement {
  int32_t Origin = 0;
  double UnitScale = 1;
  double PageWidth = 0, PageHeight = 0;
};

class TTextFunnel {
 public:
  struct TBlock {
    // start-baseline, end-baseline, end-top, start-top (x, y each).
    std::array<double, 8> Corners{};
    std::string Text;
    std::string Font;
    std::string MatrixKey;
    std::string Color;  // "#RRGGBB"
    double Size = 0;
  };

  // A piece: `corners` as for a block, in page space.
  void AddPiece(const std::array<double, 8>& corners, std::string_view text, double size,
                std::string_view font, std::string_view matrixKey, std::string_view color);
  void SetJoinAllowed(bool allowed) { joinAllowed_ = allowed; }
  // Word blocks: a piece joins a block only when it continues it directly
  // (fragments of one word), never across a gap.
  void SetWordMode(bool words) { wordMode_ = words; }
  const std::vector<TBlock>& Blocks() const { return blocks_; }
  // One line per block: "font",colour,size,x0,y0,...,x3,y3,"text" CR LF.
  void Write(std::string& out, const TTextPlacement& placement) const;

 private:
  struct TIndex {
    double Cell = 0;
    std::unordered_map<uint64_t, std::vector<std::size_t>> Grid;
  };
  bool CellOf(const TIndex& index, double x, double y, int64_t& cx, int64_t& cy) const;
  static uint64_t CellKey(int64_t cx, int64_t cy);
  void Place(TIndex& index, std::size_t block);
  void Unplace(TIndex& index, std::size_t block);

  std::vector<TBlock> blocks_;
  std::unordered_map<std::string, TIndex> indexes_;
  bool joinAllowed_ = true;
  bool wordMode_ = false;
};

// The device that feeds the funnel: whole strings (words when `words`).
class TTextCollector final : public TContentDevice {
 public:
  TTextCollector(TTextFunnel& funnel, bool words) : funnel_(funnel), words_(words) {
    funnel_.SetWordMode(words);
  }
  void TextShown(const TShownText& text, const TGraphicsState& state) override;

 private:
  void Piece(const TShownText& text, const TGraphicsState& state, std::size_t first,
             std::size_t last, const std::string& pieceText);
  TTextFunnel& funnel_;
  bool words_;
};

// The text of a page in form `option` (0 to 4; others give nothing), its
// fonts read with the library's read-side fonts.
std::string ExtractPageText(TResolver& resolver, const TPDFDictionary& page, int32_t option,
                            const TTextPlacement& placement);
// The text of the selected page of a loaded document, coordinates in the
// document's measurement units and origin.
std::string SelectedPageText(TPDFDocument& document, int32_t option);
// Forms 0 to 2 over content text with the resources given.
std::string ExtractPlainText(TResolver& resolver, std::string_view content,
                             const TPDFDictionary* resources, bool csv);

}  // namespace kestrel
