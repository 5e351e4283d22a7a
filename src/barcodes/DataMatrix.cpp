/*
 * Encodes text as an ECC 200 Data Matrix symbol and draws it. DataMatrixCodewords turns the text
 * into ASCII-encodation codewords. TPDFDataMatrix::Encode picks or checks a size from kSizes and
 * pads the data, then calls AddErrorCorrection and Place in that order, because Place reads the
 * finished codewords_. AddErrorCorrection splits the data into interleaved blocks, runs
 * ReedSolomon on each over the shared Galois tables and appends the error codewords. Place lays
 * out finder and clock lines around each data region and fills the data modules through
 * TECC200MappingMatrix. DrawDataMatrixSymbol converts the caller's position and module size to
 * points, then writes a white background and one rectangle per dark module inside a state scope.
 */
#include "barcodes/DataMatrix.h"

#include <array>
#include <cmath>

#include "content/Canvas.h"
#include "content/Shapes.h"
#include "fonts/FontList.h"

namespace kestrel {

namespace {

// The symbol attributes, in order of data capacity: rows, columns, data
// region rows and columns, regions down and across, data and error
// codewords, interleaved blocks.
// clang-format off
constexpr std::array<TDataMatrixSize, kDataMatrixSizes> kSizes = {{
    {10, 10, 8, 8, 1, 1, 3, 5, 1},
    {12, 12, 10, 10, 1, 1, 5, 7, 1},
    {8, 18, 6, 16, 1, 1, 5, 7, 1},
    {14, 14, 12, 12, 1, 1, 8, 10, 1},
    {8, 32, 6, 14, 1, 2, 10, 11, 1},
    {16, 16, 14, 14, 1, 1, 12, 12, 1},
    {12, 26, 10, 24, 1, 1, 16, 14, 1},
    {18, 18, 16, 16, 1, 1, 18, 14, 1},
    {20, 20, 18, 18, 1, 1, 22, 18, 1},
    {12, 36, 10, 16, 1, 2, 22, 18, 1},
    {22, 22, 20, 20, 1, 1, 30, 20, 1},
    {16, 36, 14, 16, 1, 2, 32, 24, 1},
    {24, 24, 22, 22, 1, 1, 36, 24, 1},
    {26, 26, 24, 24, 1, 1, 44, 28, 1},
    {16, 48, 14, 22, 1, 2, 49, 28, 1},
    {32, 32, 14, 14, 2, 2, 62, 36, 1},
    {36, 36, 16, 16, 2, 2, 86, 42, 1},
    {40, 40, 18, 18, 2, 2, 114, 48, 1},
    {44, 44, 20, 20, 2, 2, 144, 56, 1},
    {48, 48, 22, 22, 2, 2, 174, 68, 1},
    {52, 52, 24, 24, 2, 2, 204, 84, 2},
    {64, 64, 14, 14, 4, 4, 280, 112, 2},
    {72, 72, 16, 16, 4, 4, 368, 144, 4},
    {80, 80, 18, 18, 4, 4, 456, 192, 4},
    {88, 88, 20, 20, 4, 4, 576, 224, 4},
    {96, 96, 22, 22, 4, 4, 696, 272, 4},
    {104, 104, 24, 24, 4, 4, 816, 336, 6},
    {120, 120, 18, 18, 6, 6, 1050, 408, 6},
    {132, 132, 20, 20, 6, 6, 1304, 496, 8},
    {144, 144, 22, 22, 6, 6, 1558, 620, 10},
}};
// clang-format on

constexpr int kPad = 129;
// Marks the next codeword as a byte above 127. For example, byte 200 becomes 235 followed by 73.
constexpr int kUpperShift = 235;

// GF(256) with the prime polynomial x^8 + x^5 + x^3 + x^2 + 1.
struct TGalois {
  // Log[0] is never set and never read, because Multiply returns 0 for a zero factor before
  // looking it up.
  std::array<int, 256> Log{};
  // Only indices 0 to 254 are filled. Multiply reduces exponents modulo 255, so index 255 is never
  // read.
  std::array<int, 256> Antilog{};
  TGalois() {
    // Walks the powers of 2. When doubling sets bit 8, the XOR with the polynomial clears that bit
    // and reduces the value. For example, 128 doubles to 256, which becomes 45.
    int p = 1;
    for (int i = 0; i < 255; ++i) {
      Antilog[i] = p;
      Log[p] = i;
      p <<= 1;
      if (p & 0x100) p ^= 301;
    }
  }
  // Multiplies by adding logarithms modulo 255. For example, 2 (log 1) times 128 (log 7) gives
  // Antilog[8], which is 90.
  int Multiply(int a, int b) const {
    if (a == 0 || b == 0) return 0;
    return Antilog[(Log[a] + Log[b]) % 255];
  }
};

// One table pair is shared by every caller. It is built on the first call, and the language makes
// that construction thread-safe.
const TGalois& Galois() {
  static const TGalois field;
  return field;
}

// The module placement of the codeword string into a mapping matrix:
// each cell gets codeword number * 8 + bit (bit 0 the most significant),
// or a fixed value for the lower-right corner.
class TECC200MappingMatrix {
 public:
  // Every cell starts as kEmpty. Fill runs at construction, so Dark can be called at once.
  TECC200MappingMatrix(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows) * columns, kEmpty) {
    Fill();
  }
  // Whether the module at (row, column) is dark for these codewords.
  bool Dark(int row, int column, std::string_view codewords) const {
    const int cell = cells_[static_cast<std::size_t>(row) * columns_ + column];
    if (cell == kFixedDark) return true;
    // Both kEmpty and kFixedLight land here, so they read as light.
    if (cell < 0) return false;
    const std::size_t index = static_cast<std::size_t>(cell / 8);
    // A cell whose codeword lies past the end of the string reads as a zero byte, which is light.
    const unsigned char byte = index < codewords.size() ? codewords[index] : 0;
    // Bit 0 is the most significant, so cell 8k+0 reads bit 7 of codeword k.
    return (byte >> (7 - cell % 8)) & 1;
  }

 private:
  // The markers are negative, so they cannot collide with codeword * 8 + bit, which is never
  // negative.
  static constexpr int kEmpty = -1;
  static constexpr int kFixedLight = -2;
  static constexpr int kFixedDark = -3;

  int& At(int row, int column) { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
  // Wraps positions that fall off the top or left edge. A negative row moves to the bottom and
  // shifts the column by 4 - ((rows + 4) % 8). A negative column then moves to the right edge and
  // shifts the row in the same way. For example, with 10 rows, row -1 becomes row 9 and the column
  // shifts by -2.
  void Module(int row, int column, int codeword, int bit) {
    if (row < 0) {
      row += rows_;
      column += 4 - ((rows_ + 4) % 8);
    }
    if (column < 0) {
      column += columns_;
      row += 4 - ((columns_ + 4) % 8);
    }
    At(row, column) = codeword * 8 + bit;
  }
  // The eight modules of a codeword's usual shape, (row, column) its last.
  void Utah(int row, int column, int codeword) {
    // Places two modules above, three beside and three on the anchor row, with bit 0 at the upper
    // left and bit 7 at the anchor.
    Module(row - 2, column - 2, codeword, 0);
    Module(row - 2, column - 1, codeword, 1);
    Module(row - 1, column - 2, codeword, 2);
    Module(row - 1, column - 1, codeword, 3);
    Module(row - 1, column, codeword, 4);
    Module(row, column - 2, codeword, 5);
    Module(row, column - 1, codeword, 6);
    Module(row, column, codeword, 7);
  }
  // Each of the eight positions is passed through Module, so the same edge wrapping applies.
  void Corner(const std::array<std::array<int, 2>, 8>& at, int codeword) {
    for (int bit = 0; bit < 8; ++bit) Module(at[bit][0], at[bit][1], codeword, bit);
  }
  // Sweeps diagonals from (4, 0), alternating up-right and down-left passes. The four corner
  // shapes are placed when the sweep reaches the positions that depend on R and C. Codewords are
  // numbered in placement order.
  void Fill() {
    const int R = rows_, C = columns_;
    int codeword = 0, row = 4, column = 0;
    do {
      if (row == R && column == 0)
        Corner({{{R - 1, 0},
                 {R - 1, 1},
                 {R - 1, 2},
                 {0, C - 2},
                 {0, C - 1},
                 {1, C - 1},
                 {2, C - 1},
                 {3, C - 1}}},
               codeword++);
      // This case and the next can never both fire: C % 8 == 4 implies C % 4 == 0.
      if (row == R - 2 && column == 0 && C % 4 != 0)
        Corner({{{R - 3, 0},
                 {R - 2, 0},
                 {R - 1, 0},
                 {0, C - 4},
                 {0, C - 3},
                 {0, C - 2},
                 {0, C - 1},
                 {1, C - 1}}},
               codeword++);
      if (row == R - 2 && column == 0 && C % 8 == 4)
        Corner({{{R - 3, 0},
                 {R - 2, 0},
                 {R - 1, 0},
                 {0, C - 2},
                 {0, C - 1},
                 {1, C - 1},
                 {2, C - 1},
                 {3, C - 1}}},
               codeword++);
      // This corner comes up only after the sweep has passed below the matrix, at row R + 4.
      if (row == R + 4 && column == 2 && C % 8 == 0)
        Corner({{{R - 1, 0},
                 {R - 1, C - 1},
                 {0, C - 3},
                 {0, C - 2},
                 {0, C - 1},
                 {1, C - 3},
                 {1, C - 2},
                 {1, C - 1}}},
               codeword++);
      // The up-right pass skips positions outside the matrix and cells already taken by a corner
      // or an earlier shape.
      do {
        if (row < R && column >= 0 && At(row, column) == kEmpty) Utah(row, column, codeword++);
        row -= 2;
        column += 2;
      } while (row >= 0 && column < C);
      // Steps from the end of the up-right pass to the start of the down-left pass.
      row += 1;
      column += 3;
      do {
        if (row >= 0 && column < C && At(row, column) == kEmpty) Utah(row, column, codeword++);
        row += 2;
        column -= 2;
      } while (row < R && column >= 0);
      // Steps to the start of the next up-right pass. The loop ends once both row and column have
      // passed the far edges.
      row += 3;
      column += 1;
    } while (row < R || column < C);
    // Only some sizes leave the lower-right 2x2 unfilled. It then gets a fixed checker: dark on
    // the main diagonal, light on the other two cells.
    if (At(R - 1, C - 1) == kEmpty) {
      At(R - 1, C - 1) = At(R - 2, C - 2) = kFixedDark;
      At(R - 1, C - 2) = At(R - 2, C - 1) = kFixedLight;
    }
  }

  int rows_, columns_;
  std::vector<int> cells_;
};

}  // namespace

const TDataMatrixSize* DataMatrixSize(int32_t number) {
  // Numbers are 1-based, so number n reads kSizes[n - 1].
  if (number < 1 || number > kDataMatrixSizes) return nullptr;
  return &kSizes[static_cast<std::size_t>(number - 1)];
}

std::string DataMatrixCodewords(std::string_view text) {
  std::string out;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Two adjacent digits share one codeword, 130 plus their value. For example, "42" becomes 172,
    // and a lone "7" falls through to 56.
    if (digit(text[i]) && i + 1 < text.size() && digit(text[i + 1])) {
      out += static_cast<char>(130 + (text[i] - '0') * 10 + (text[i + 1] - '0'));
      ++i;
    } else if (c < 128) {
      // Other ASCII bytes are stored plus one, so 'A' (65) becomes 66.
      out += static_cast<char>(c + 1);
    } else {
      out += static_cast<char>(kUpperShift);
      out += static_cast<char>(c - 127);
    }
  }
  return out;
}

std::string ReedSolomon(std::string_view data, int32_t count) {
  const TGalois& gf = Galois();
  // The generator (x - a^1)(x - a^2)...(x - a^count), lowest power first.
  std::vector<int> generator(static_cast<std::size_t>(count) + 1, 0);
  generator[0] = 1;
  for (int32_t i = 1; i <= count; ++i) {
    // k runs downward so generator[k - 1] still holds the previous round's value when it is read.
    for (int32_t k = i; k >= 1; --k)
      generator[k] = generator[k - 1] ^ gf.Multiply(generator[k], gf.Antilog[i]);
    generator[0] = gf.Multiply(generator[0], gf.Antilog[i]);
  }
  // The division register.
  std::vector<int> reg(static_cast<std::size_t>(count), 0);
  for (char c : data) {
    // Polynomial division by shift register: each data byte is XORed with the highest register
    // term, and the feedback is spread by the generator coefficients.
    const int feedback = static_cast<unsigned char>(c) ^ reg[count - 1];
    for (int32_t k = count - 1; k > 0; --k)
      reg[k] = reg[k - 1] ^ gf.Multiply(feedback, generator[k]);
    reg[0] = gf.Multiply(feedback, generator[0]);
  }
  std::string out;
  // The remainder is emitted from the highest-power term down, which is the order the error
  // codewords are placed in.
  for (int32_t k = count - 1; k >= 0; --k) out += static_cast<char>(reg[k]);
  return out;
}

bool TPDFDataMatrix::Encode(std::string_view text, int32_t sizeNumber) {
  std::string data = DataMatrixCodewords(text);
  // Size 0 means "choose": the first size whose data capacity holds the codewords, relying on
  // kSizes being in increasing capacity. If none fits, the search stops at 30 and the check below
  // refuses.
  if (sizeNumber == 0) {
    sizeNumber = 1;
    while (sizeNumber < kDataMatrixSizes &&
           static_cast<std::size_t>(DataMatrixSize(sizeNumber)->DataCodewords) < data.size())
      ++sizeNumber;
  }
  const TDataMatrixSize* size = DataMatrixSize(sizeNumber);
  // A size outside 1 to 30 gives nullptr. On refusal the object keeps its previous state, because
  // nothing is assigned before this point.
  if (!size || data.size() > static_cast<std::size_t>(size->DataCodewords)) return false;
  // The first pad is 129 unchanged; only the pads after it are scrambled.
  if (static_cast<int32_t>(data.size()) < size->DataCodewords) data += static_cast<char>(kPad);
  while (static_cast<int32_t>(data.size()) < size->DataCodewords) {
    // The 1-based position of the pad decides its value. For example, with 3 codewords, position 4
    // gives 149 * 4 % 253 = 90, and the pad is 129 + 90 + 1 = 220.
    const int position = static_cast<int>(data.size()) + 1;
    int pad = kPad + (149 * position) % 253 + 1;
    if (pad > 254) pad -= 254;
    data += static_cast<char>(pad);
  }
  sizeNumber_ = sizeNumber;
  codewords_ = std::move(data);
  AddErrorCorrection(*size);
  Place(*size);
  return true;
}

void TPDFDataMatrix::AddErrorCorrection(const TDataMatrixSize& size) {
  const int32_t blocks = size.Blocks;
  // Codeword i belongs to block i % blocks. For the 52x52 size, that is 102 data and 42 error
  // codewords per block of 2.
  const int32_t perBlock = size.ErrorCodewords / blocks;
  std::string errors(static_cast<std::size_t>(size.ErrorCodewords), '\0');
  for (int32_t b = 0; b < blocks; ++b) {
    std::string block;
    for (std::size_t i = static_cast<std::size_t>(b); i < codewords_.size();
         i += static_cast<std::size_t>(blocks))
      block += codewords_[i];
    const std::string ecc = ReedSolomon(block, perBlock);
    // Error codeword k of block b goes to slot k * blocks + b, which interleaves the blocks the
    // same way as the data.
    for (int32_t k = 0; k < perBlock; ++k)
      errors[static_cast<std::size_t>(k * blocks + b)] = ecc[static_cast<std::size_t>(k)];
  }
  codewords_ += errors;
}

void TPDFDataMatrix::Place(const TDataMatrixSize& size) {
  // The mapping matrix covers only the data modules, without the finder and clock lines of each
  // region.
  const int mapRows = size.RegionRows * size.RegionsDown;
  const int mapColumns = size.RegionColumns * size.RegionsAcross;
  const TECC200MappingMatrix matrix(mapRows, mapColumns);
  // Two extra rows and columns hold the one-module quiet zone. set shifts every symbol coordinate
  // by one to skip it.
  rows_ = size.Rows + 2;
  columns_ = size.Columns + 2;
  pattern_.assign(static_cast<std::size_t>(rows_) * columns_, 0);
  auto set = [&](int row, int column) {
    pattern_[static_cast<std::size_t>(row + 1) * columns_ + column + 1] = 1;
  };
  // Each region is framed by one module on every side. For example, the 32x32 size has 2x2 regions
  // of (14 + 2) modules.
  const int regionHeight = size.RegionRows + 2, regionWidth = size.RegionColumns + 2;
  for (int down = 0; down < size.RegionsDown; ++down) {
    for (int across = 0; across < size.RegionsAcross; ++across) {
      const int top = down * regionHeight, left = across * regionWidth;
      for (int r = 0; r < regionHeight; ++r) {
        set(top + r, left);                                    // solid left
        // The right clock line is dark on odd rows, so its top module stays light.
        if (r % 2 == 1) set(top + r, left + regionWidth - 1);  // clock right
      }
      for (int c = 0; c < regionWidth; ++c) {
        set(top + regionHeight - 1, left + c);  // solid bottom
        // The top clock line is dark on even columns, starting with the corner shared with the
        // solid left line.
        if (c % 2 == 0) set(top, left + c);     // clock top
      }
      for (int r = 0; r < size.RegionRows; ++r)
        for (int c = 0; c < size.RegionColumns; ++c)
          if (matrix.Dark(down * size.RegionRows + r, across * size.RegionColumns + c, codewords_))
            set(top + 1 + r, left + 1 + c);
    }
  }
}

bool DrawDataMatrixSymbol(TPDFDocument& document, double left, double top, double moduleSize,
                          std::string_view text, int32_t encoding, int32_t symbolSize,
                          int32_t options) {
  TPDFFontList& fonts = TPDFFontList::Of(document);
  // A font is chosen when none is selected, and this happens even when the parameters are then
  // refused.
  if (!fonts.Selected()) fonts.FontForText();
  if (encoding != 1 || options != 0 || symbolSize < 0 || symbolSize >= kDataMatrixSizes)
    return false;
  TPDFCanvases& canvases = TPDFCanvases::Of(document);
  TPDFCanvas& canvas = canvases.Current();
  // The canvas is prepared before its size is read for the coordinate conversion.
  canvas.Prepare();
  const TUserSpace& space = canvases.UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double m = space.LengthToPoints(moduleSize);
  // The symbol is encoded only after the position and module size check out. A failed encode
  // returns before anything is written.
  if (!AllFinite({x, y, m}) || m <= 0) return false;
  TPDFDataMatrix symbol;
  if (!symbol.Encode(text, symbolSize)) return false;

  const int32_t R = symbol.Rows(), C = symbol.Columns();
  {
    TStateScope scope(canvas);
    TPDFContentWriter& out = canvas.Out();
    TPDFPath path(out);
    // The white square covers the whole pattern, quiet zone included. PDF y grows upward, so the
    // square's lower edge is R modules below top.
    out.Number(1).Number(1).Number(1).Op("rg");
    path.Rectangle(x, y - m * R, m * C, m * R);
    out.Op("f");
    out.Number(0).Number(0).Number(0).Op("rg");
    // All dark modules go into one path, which is filled once with black.
    for (int32_t r = 0; r < R; ++r)
      for (int32_t c = 0; c < C; ++c)
        if (symbol.Dark(r, c)) path.Rectangle(x + m * c, y - m * (r + 1), m, m);
    out.Op("f");
  }
  // Runs after the scope has written "Q".
  canvas.ContentChanged();
  return true;
}

}  // namespace kestrel
