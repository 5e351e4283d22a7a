#include "images/CCITT.h"

#include <algorithm>
#include <array>

#include "Limits.h"

namespace kestrel {

namespace {

// ---------------------------------------------------------------- code tables
// Run lengths by their codes (ITU-T T.4, tables 2 and 3): terminating codes
// for runs 0..63, make-up codes for multiples of 64, and the extended
// make-up codes both colours share.
struct RunCode {
  const char* Bits;
  int16_t Run;
};

constexpr RunCode kWhiteCodes[] = {
    {"00110101", 0},    {"000111", 1},      {"0111", 2},        {"1000", 3},
    {"1011", 4},        {"1100", 5},        {"1110", 6},        {"1111", 7},
    {"10011", 8},       {"10100", 9},       {"00111", 10},      {"01000", 11},
    {"001000", 12},     {"000011", 13},     {"110100", 14},     {"110101", 15},
    {"101010", 16},     {"101011", 17},     {"0100111", 18},    {"0001100", 19},
    {"0001000", 20},    {"0010111", 21},    {"0000011", 22},    {"0000100", 23},
    {"0101000", 24},    {"0101011", 25},    {"0010011", 26},    {"0100100", 27},
    {"0011000", 28},    {"00000010", 29},   {"00000011", 30},   {"00011010", 31},
    {"00011011", 32},   {"00010010", 33},   {"00010011", 34},   {"00010100", 35},
    {"00010101", 36},   {"00010110", 37},   {"00010111", 38},   {"00101000", 39},
    {"00101001", 40},   {"00101010", 41},   {"00101011", 42},   {"00101100", 43},
    {"00101101", 44},   {"00000100", 45},   {"00000101", 46},   {"00001010", 47},
    {"00001011", 48},   {"01010010", 49},   {"01010011", 50},   {"01010100", 51},
    {"01010101", 52},   {"00100100", 53},   {"00100101", 54},   {"01011000", 55},
    {"01011001", 56},   {"01011010", 57},   {"01011011", 58},   {"01001010", 59},
    {"01001011", 60},   {"00110010", 61},   {"00110011", 62},   {"00110100", 63},
    {"11011", 64},      {"10010", 128},     {"010111", 192},    {"0110111", 256},
    {"00110110", 320},  {"00110111", 384},  {"01100100", 448},  {"01100101", 512},
    {"01101000", 576},  {"01100111", 640},  {"011001100", 704}, {"011001101", 768},
    {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},  {"010011011", 1728},
};

constexpr RunCode kBlackCodes[] = {
    {"0000110111", 0},    {"010", 1},           {"11", 2},            {"10", 3},
    {"011", 4},           {"0011", 5},          {"0010", 6},          {"00011", 7},
    {"000101", 8},        {"000100", 9},        {"0000100", 10},      {"0000101", 11},
    {"0000111", 12},      {"00000100", 13},     {"00000111", 14},     {"000011000", 15},
    {"0000010111", 16},   {"0000011000", 17},   {"0000001000", 18},   {"00001100111", 19},
    {"00001101000", 20},  {"00001101100", 21},  {"00000110111", 22},  {"00000101000", 23},
    {"00000010111", 24},  {"00000011000", 25},  {"000011001010", 26}, {"000011001011", 27},
    {"000011001100", 28}, {"000011001101", 29}, {"000001101000", 30}, {"000001101001", 31},
    {"000001101010", 32}, {"000001101011", 33}, {"000011010010", 34}, {"000011010011", 35},
    {"000011010100", 36}, {"000011010101", 37}, {"000011010110", 38}, {"000011010111", 39},
    {"000001101100", 40}, {"000001101101", 41}, {"000011011010", 42}, {"000011011011", 43},
    {"000001010100", 44}, {"000001010101", 45}, {"000001010110", 46}, {"000001010111", 47},
    {"000001100100", 48}, {"000001100101", 49}, {"000001010010", 50}, {"000001010011", 51},
    {"000000100100", 52}, {"000000110111", 53}, {"000000111000", 54}, {"000000100111", 55},
    {"000000101000", 56}, {"000001011000", 57}, {"000001011001", 58}, {"000000101011", 59},
    {"000000101100", 60}, {"000001011010", 61}, {"000001100110", 62}, {"000001100111", 63},
    {"0000001111", 64},   {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448},
    {"0000001101100", 512}, {"0000001101101", 576}, {"0000001001010", 640},
    {"0000001001011", 704}, {"0000001001100", 768}, {"0000001001101", 832},
    {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216},
    {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408},
    {"0000001010101", 1472}, {"0000001011010", 1536}, {"0000001011011", 1600},
    {"0000001100100", 1664}, {"0000001100101", 1728},
};

constexpr RunCode kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},
    {"000000010010", 1984}, {"000000010011", 2048}, {"000000010100", 2112},
    {"000000010101", 2176}, {"000000010110", 2240}, {"000000010111", 2304},
    {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

constexpr int kPeekBits = 13;  // the longest run code

// A table over every 13-bit prefix: the run its code stands for and the
// code's length (0: no code starts so).
struct RunEntry {
  int16_t Run = 0;
  uint8_t Length = 0;
};
using RunTable = std::array<RunEntry, 1 << kPeekBits>;

template <std::size_t N>
void Enter(RunTable& table, const RunCode (&codes)[N]) {
  for (const RunCode& c : codes) {
    const std::string_view bits(c.Bits);
    uint32_t value = 0;
    for (char b : bits) value = value << 1 | (b == '1' ? 1u : 0u);
    const int free = kPeekBits - static_cast<int>(bits.size());
    for (uint32_t tail = 0; tail < (1u << free); ++tail)
      table[value << free | tail] = {c.Run, static_cast<uint8_t>(bits.size())};
  }
}

const RunTable& Table(bool white) {
  static const std::array<RunTable, 2> tables = [] {
    std::array<RunTable, 2> t{};
    Enter(t[0], kBlackCodes);
    Enter(t[0], kExtendedCodes);
    Enter(t[1], kWhiteCodes);
    Enter(t[1], kExtendedCodes);
    return t;
  }();
  return tables[white ? 1 : 0];
}

enum class Mode : uint8_t { Pass, Horizontal, Vertical, Bad };

// ---------------------------------------------------------------- bits
class BitReader {
 public:
  explicit BitReader(std::string_view data) : data_(data), bits_(data.size() * 8) {}

  std::size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= bits_; }
  // `n` bits (up to 24) from the current position, most significant first;
  // zero bits past the end.
  uint32_t Peek(int n) const {
    uint32_t v = 0;
    std::size_t byte = pos_ >> 3;
    const int shift = static_cast<int>(pos_ & 7);
    // Four bytes cover 24 bits at any bit offset.
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i, ++byte)
      word = word << 8 | (byte < data_.size() ? static_cast<uint8_t>(data_[byte]) : 0u);
    v = (word << shift) >> (32 - n);
    return v;
  }
  void Skip(std::size_t n) { pos_ = std::min(bits_, pos_ + n); }
  void AlignToByte() { pos_ = std::min(bits_, (pos_ + 7) & ~std::size_t{7}); }
  // Skips an end-of-line code (eleven or more zero bits, then a one: fill
  // bits in front of it included) when one is next; true when it was.
  bool SkipEndOfLine() {
    std::size_t p = pos_;
    std::size_t zeros = 0;
    while (p < bits_ && Bit(p) == 0) {
      ++p;
      ++zeros;
    }
    if (zeros < 11 || p >= bits_) return false;
    pos_ = p + 1;
    return true;
  }

 private:
  int Bit(std::size_t p) const { return (static_cast<uint8_t>(data_[p >> 3]) >> (7 - (p & 7))) & 1; }

  std::string_view data_;
  std::size_t bits_;
  std::size_t pos_ = 0;
};

// A run of one colour: make-up codes and the terminating code summed. -1
// for a bit pattern that is no code (an end of line among them).
int32_t ReadRun(BitReader& in, bool white, int32_t columns) {
  const RunTable& table = Table(white);
  int32_t total = 0;
  for (;;) {
    if (in.AtEnd()) return -1;
    const RunEntry& e = table[in.Peek(kPeekBits)];
    if (e.Length == 0) return -1;
    in.Skip(e.Length);
    total += e.Run;
    if (e.Run < 64) return total;
    // Make-up codes beyond the row mean broken data.
    if (total > columns) return -1;
  }
}

Mode ReadMode(BitReader& in, int& delta) {
  if (in.AtEnd()) return Mode::Bad;
  const uint32_t v = in.Peek(7);
  delta = 0;
  if (v & 0x40) {
    in.Skip(1);
    return Mode::Vertical;
  }
  switch (v >> 4) {
    case 3:  // 011
      in.Skip(3);
      delta = 1;
      return Mode::Vertical;
    case 2:  // 010
      in.Skip(3);
      delta = -1;
      return Mode::Vertical;
    case 1:  // 001
      in.Skip(3);
      return Mode::Horizontal;
    default:
      break;
  }
  if ((v >> 3) == 1) {  // 0001
    in.Skip(4);
    return Mode::Pass;
  }
  switch (v >> 1) {
    case 3:  // 000011
      in.Skip(6);
      delta = 2;
      return Mode::Vertical;
    case 2:  // 000010
      in.Skip(6);
      delta = -2;
      return Mode::Vertical;
    default:
      break;
  }
  if (v == 3) {  // 0000011
    in.Skip(7);
    delta = 3;
    return Mode::Vertical;
  }
  if (v == 2) {  // 0000010
    in.Skip(7);
    delta = -3;
    return Mode::Vertical;
  }
  return Mode::Bad;  // extensions, end of line, or no code
}

// A row coded one-dimensionally; its changes (where the colour turns, the
// first from white to black) into `changes`. False when the codes break
// off; what was read stays in `changes`.
bool DecodeRow1D(BitReader& in, int32_t columns, std::vector<int32_t>& changes) {
  int32_t a0 = 0;
  bool white = true;
  while (a0 < columns) {
    const int32_t run = ReadRun(in, white, columns);
    if (run < 0) return false;
    a0 = std::min(columns, a0 + run);
    changes.push_back(a0);
    white = !white;
  }
  return true;
}

// A row coded against the reference row `ref` (its changes, ending with
// two entries of `columns`).
bool DecodeRow2D(BitReader& in, int32_t columns, const std::vector<int32_t>& ref,
                 std::vector<int32_t>& changes) {
  int32_t a0 = -1;
  bool white = true;
  std::size_t i = 0;
  const std::size_t n = ref.size();
  while (a0 < columns) {
    // b1: the first change of the reference row right of a0 to the colour
    // opposite a0's; b2 the change after it.
    const std::size_t parity = white ? 0 : 1;
    while (i < n && (ref[i] <= a0 || (i & 1) != parity)) ++i;
    const int32_t b1 = i < n ? ref[i] : columns;
    const int32_t b2 = i + 1 < n ? ref[i + 1] : columns;
    int delta = 0;
    switch (ReadMode(in, delta)) {
      case Mode::Pass:
        a0 = b2;
        break;
      case Mode::Horizontal: {
        const int32_t r1 = ReadRun(in, white, columns);
        if (r1 < 0) return false;
        const int32_t r2 = ReadRun(in, !white, columns);
        if (r2 < 0) return false;
        const int32_t a1 = std::min(columns, std::max(a0, 0) + r1);
        const int32_t a2 = std::min(columns, a1 + r2);
        changes.push_back(a1);
        changes.push_back(a2);
        a0 = a2;
        break;
      }
      case Mode::Vertical: {
        const int32_t a1 = b1 + delta;
        if (a1 < std::max(a0, 0) || a1 > columns) return false;
        changes.push_back(a1);
        a0 = a1;
        white = !white;
        break;
      }
      case Mode::Bad:
        return false;
    }
    // a0 moved right, perhaps left of b1: b1 is looked for again from just
    // before it (only skipped changes of the other parity can lie there).
    i = i >= 2 ? i - 2 : 0;
  }
  return true;
}

// Paints the black runs of `changes` into a row of bits.
void PaintRow(const std::vector<int32_t>& changes, int32_t columns, bool blackIs1, uint8_t* row) {
  int32_t start = 0;
  bool black = false;
  for (int32_t change : changes) {
    const int32_t end = std::clamp(change, start, columns);
    if (black) {
      for (int32_t x = start; x < end; ++x) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        if (blackIs1) {
          row[x >> 3] |= bit;
        } else {
          row[x >> 3] &= static_cast<uint8_t>(~bit);
        }
      }
    }
    start = end;
    black = !black;
  }
}

}  // namespace

TCCITTResult DecodeCCITT(std::string_view data, const TCCITTParams& p) {
  TCCITTResult result;
  if (p.Columns < 1 || p.Columns > limits::kMaxCCITTColumns || p.Rows < 0) return result;
  if (static_cast<uint64_t>(p.Columns) * static_cast<uint64_t>(p.Rows) >
      limits::kMaxDecodedImagePixels)
    return result;
  const std::size_t rowBytes = (static_cast<std::size_t>(p.Columns) + 7) / 8;
  result.Rows.assign(rowBytes * static_cast<std::size_t>(p.Rows), p.BlackIs1 ? '\0' : '\xff');

  BitReader in(data);
  std::vector<int32_t> ref{p.Columns, p.Columns};
  std::vector<int32_t> changes;
  for (int32_t row = 0; row < p.Rows; ++row) {
    bool twoD = p.K < 0;
    if (p.K < 0) {
      if (p.EncodedByteAlign) in.AlignToByte();
    } else {
      // An end-of-line code (with the fill bits in front of it) may open a
      // row; two in a row end the data.
      if (in.SkipEndOfLine()) {
        if (in.Peek(12) == 1) break;
      } else if (p.EncodedByteAlign) {
        in.AlignToByte();
      }
      if (p.K > 0) {
        twoD = in.Peek(1) == 0;
        in.Skip(1);
      }
    }
    if (in.AtEnd()) break;
    const std::size_t start = in.Position();
    changes.clear();
    const bool ok = twoD ? DecodeRow2D(in, p.Columns, ref, changes)
                         : DecodeRow1D(in, p.Columns, changes);
    uint8_t* out = reinterpret_cast<uint8_t*>(result.Rows.data()) +
                   static_cast<std::size_t>(row) * rowBytes;
    PaintRow(changes, p.Columns, p.BlackIs1, out);
    if (!ok) break;
    result.RowBits.emplace_back(start, in.Position());
    ++result.RowsDecoded;
    ref.assign(changes.begin(), changes.end());
    ref.push_back(p.Columns);
    ref.push_back(p.Columns);
  }
  return result;
}

Bytes RepackCCITTRows(std::string_view data, const TCCITTResult& decoded) {
  Bytes out;
  uint32_t acc = 0;
  int held = 0;
  const std::size_t limit = data.size() * 8;
  for (const auto& [from, to] : decoded.RowBits) {
    for (std::size_t p = from; p < to && p < limit; ++p) {
      acc = acc << 1 | ((static_cast<uint8_t>(data[p >> 3]) >> (7 - (p & 7))) & 1u);
      if (++held == 8) {
        out.push_back(static_cast<char>(acc));
        acc = 0;
        held = 0;
      }
    }
  }
  if (held > 0) out.push_back(static_cast<char>(acc << (8 - held)));
  return out;
}

}  // namespace kestrel
