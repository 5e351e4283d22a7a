// Stream filters: Flate with the TIFF and PNG predictors, LZW, ASCII85,
// ASCII hexadecimal and run-length data, the output cap every decoder holds,
// and the filter chain of a stream dictionary.
#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Limits.h"
#include "objects/Ascii85.h"
#include "objects/Flate.h"
#include "objects/LZW.h"
#include "objects/StreamFilters.h"
#include "objects/Structure.h"
#include "support/Bombs.h"

using namespace kestrel;

namespace {

// "41 42" -> "AB"; spaces are ignored.
Bytes FromHex(std::string_view hex) {
  Bytes out;
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    const int v = (c >= '0' && c <= '9') ? c - '0' : (c & ~0x20) - 'A' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

Bytes RandomBytes(std::size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// Text that compresses the way page content does.
Bytes ContentLikeText(std::size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes out;
  while (out.size() < n) {
    out += std::to_string(gen() % 600) + "." + std::to_string(gen() % 100) + " " +
           std::to_string(gen() % 800) + " m " + std::to_string(gen() % 600) + " " +
           std::to_string(gen() % 800) + " l S\n";
    if (gen() % 8 == 0) out += "BT /F1 12 Tf (Some text here) Tj ET\n";
  }
  out.resize(n);
  return out;
}

// ---------------------------------------------------------------- Flate

TEST(Flate, RoundTripsAndWritesTheZlibWrapper) {
  const Bytes inputs[] = {"x", "Hello, Hello, Hello", ContentLikeText(300000, 1),
                          RandomBytes(70000, 2), Bytes(1 << 20, '\0')};
  for (const Bytes& input : inputs) {
    const Bytes packed = FlateEncode(input);
    ASSERT_GE(packed.size(), 6u) << input.size();
    // zlib header for a 32K window at the default level, and a valid check.
    EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0x78);
    EXPECT_EQ(static_cast<uint8_t>(packed[1]), 0x9C);
    EXPECT_EQ(FlateDecode(packed), input) << input.size();
    // zlib itself reads it back.
    Bytes check(input.size(), '\0');
    uLongf length = check.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(check.data()), &length,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    EXPECT_EQ(check, input);
  }
  EXPECT_EQ(FlateEncode(""), "");
  EXPECT_LT(FlateEncode(Bytes(100000, 'a')).size(), 1000u);
}

TEST(Flate, DataThatCannotStartDecodesToNothing) {
  const Bytes good = FlateEncode("some text to compress");
  Bytes badHeader = good;
  badHeader[0] = 0x79;
  const Bytes cases[] = {"", "not compressed at all", badHeader, good.substr(0, 1),
                         Bytes("\x78\x9C", 2)};
  for (const Bytes& c : cases) EXPECT_EQ(FlateDecode(c), "") << c.size();
}

TEST(Flate, CutStreamKeepsTheBlocksBeforeTheCut) {
  const Bytes first = ContentLikeText(40000, 3);
  const Bytes second = ContentLikeText(40000, 4);
  // Two parts with a full flush between them: the first part ends on a
  // block boundary.
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
  Bytes packed(compressBound(first.size() + second.size()) + 64, '\0');
  zs.next_out = reinterpret_cast<Bytef*>(packed.data());
  zs.avail_out = static_cast<uInt>(packed.size());
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(first.data()));
  zs.avail_in = static_cast<uInt>(first.size());
  ASSERT_EQ(deflate(&zs, Z_FULL_FLUSH), Z_OK);
  const std::size_t boundary = zs.total_out;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(second.data()));
  zs.avail_in = static_cast<uInt>(second.size());
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  packed.resize(zs.total_out);
  deflateEnd(&zs);

  const Bytes whole = first + second;
  ASSERT_EQ(FlateDecode(packed), whole);
  for (std::size_t cut :
       {boundary, boundary + (packed.size() - boundary) / 2, packed.size() - 30}) {
    const Bytes partial = FlateDecode(packed.substr(0, cut));
    EXPECT_GE(partial.size(), first.size()) << cut;
    EXPECT_LT(partial.size(), whole.size()) << cut;
    EXPECT_EQ(partial, whole.substr(0, partial.size())) << cut;
  }
  // Corruption after the first part also keeps the first part; bytes after
  // the end of the compressed data are ignored.
  Bytes corrupt = packed;
  for (std::size_t i = boundary + 10; i < boundary + 200; ++i) corrupt[i] = '\xFF';
  const Bytes partial = FlateDecode(corrupt);
  EXPECT_GE(partial.size(), first.size());
  EXPECT_EQ(partial, whole.substr(0, partial.size()));
  EXPECT_EQ(FlateDecode(packed + "trailing junk"), whole);
}

// ---------------------------------------------------------------- predictors

// PNG-filters `rows` (each columns * bpp bytes) with one filter type per row,
// the textbook way, from the original bytes.
Bytes PngEncode(const std::vector<Bytes>& rows, std::size_t bpp, const std::vector<int>& types) {
  Bytes out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Bytes& row = rows[r];
    out.push_back(static_cast<char>(types[r]));
    for (std::size_t j = 0; j < row.size(); ++j) {
      const int x = static_cast<uint8_t>(row[j]);
      const int a = j >= bpp ? static_cast<uint8_t>(row[j - bpp]) : 0;
      const int b = r > 0 ? static_cast<uint8_t>(rows[r - 1][j]) : 0;
      const int c = (r > 0 && j >= bpp) ? static_cast<uint8_t>(rows[r - 1][j - bpp]) : 0;
      int predicted = 0;
      switch (types[r]) {
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          break;
      }
      out.push_back(static_cast<char>(x - predicted));
    }
  }
  return out;
}

TEST(Predictor, PngRowsOfEveryFilterTypeDecodeToTheOriginal) {
  for (int colors : {1, 3, 4}) {
    const int columns = 7;
    const std::size_t rowLength = static_cast<std::size_t>(columns * colors);
    std::vector<Bytes> rows;
    std::vector<int> types;
    // Each type appears as the first row (nothing above) and later on;
    // 5 and 200 are unknown types, copied as they are.
    const int order[] = {4, 3, 2, 1, 0, 1, 2, 3, 4, 4, 3, 5, 200, 0};
    Bytes expected;
    for (std::size_t r = 0; r < std::size(order); ++r) {
      rows.push_back(RandomBytes(rowLength, static_cast<uint32_t>(100 * colors + r)));
      types.push_back(order[r]);
      expected += rows.back();
    }
    // Predictor values 10 to 15 all mean PNG rows with a type byte each.
    for (int predictor : {10, 12, 15}) {
      const Bytes packed = FlateEncode(PngEncode(rows, static_cast<std::size_t>(colors), types));
      EXPECT_EQ(FlateDecodeWithPredictor(packed, predictor, colors, 8, columns), expected)
          << "colors " << colors << " predictor " << predictor;
    }
    // Starting with each type on the first row in turn.
    for (std::size_t first = 0; first < 5; ++first) {
      std::vector<int> t(types.begin() + static_cast<std::ptrdiff_t>(first), types.end());
      std::vector<Bytes> rr(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
      Bytes want;
      for (const Bytes& row : rr) want += row;
      EXPECT_EQ(
          UndoPredictor(PngEncode(rr, static_cast<std::size_t>(colors), t), 12, colors, 8, columns),
          want);
    }
  }
}

TEST(Predictor, PngExamples) {
  // Up on three rows of four bytes.
  const Bytes up = FromHex("02 01020304 02 01010101 02 FFFFFFFF");
  EXPECT_EQ(UndoPredictor(up, 12, 1, 8, 4), FromHex("01020304 02030405 01020304"));
  // Average with left 10 and up 20 adds 15 (second byte of the second row).
  const Bytes average = FromHex("00 0014 03 0A00");
  EXPECT_EQ(UndoPredictor(average, 12, 1, 8, 2), FromHex("0014 0A0F"));
  // Paeth picks the neighbour closest to left + up - upper-left, with ties
  // going to left, then up. Rows: upper-left c, up b above; left a.
  struct PaethCase {
    int c, b, a, expected;
  };
  const PaethCase paeth[] = {
      {10, 20, 30, 30},    // p = 40: left 10 away, up 20, upper-left 30 -> left
      {30, 20, 10, 10},    // p = 0 -> left
      {20, 10, 30, 20},    // p = 20: left 10, up 10, upper-left 0 -> upper-left
      {20, 60, 50, 60},    // p = 90: left 40, up 30, upper-left 70 -> up
      {100, 20, 30, 20},   // p = -50: left 80, up 70, upper-left 150 -> up
      {25, 50, 0, 25},     // p = 25: left 25, up 25, upper-left 0 -> upper-left
      {50, 30, 60, 30},    // p = 40: left 20, up 10, upper-left 10 -> up wins the tie
      {50, 60, 30, 30},    // p = 40: left 10, up 20, upper-left 10 -> left wins the tie
      {0, 200, 200, 200},  // p = 400 is not reduced modulo 256 -> left
  };
  for (const PaethCase& t : paeth) {
    Bytes rows = FromHex("00 0000 04 0000");
    rows[1] = static_cast<char>(t.c);
    rows[2] = static_cast<char>(t.b);
    rows[5] = 0;  // the stored byte is 0, so the result is the predictor itself
    // The first byte of row two is stored as the left value (up is c there,
    // and within the first pixel the predictor is up).
    rows[4] = static_cast<char>(t.a - t.c);
    const Bytes decoded = UndoPredictor(rows, 12, 1, 8, 2);
    ASSERT_EQ(decoded.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(decoded[2]), t.a);
    EXPECT_EQ(static_cast<uint8_t>(decoded[3]), static_cast<uint8_t>(t.expected))
        << t.c << " " << t.b << " " << t.a;
  }
}

TEST(Predictor, TiffAddsThePixelToTheLeftWithinWholeRows) {
  EXPECT_EQ(UndoPredictor(FromHex("0A141E 010203"), 2, 3, 8, 2), FromHex("0A141E 0B1621"));
  // Rows restart; a trailing partial row stays as stored; bytes wrap.
  EXPECT_EQ(UndoPredictor(FromHex("01 01 01  05 FF 02  07 07"), 2, 1, 8, 3),
            FromHex("01 02 03  05 04 06  07 07"));
  EXPECT_EQ(UndoPredictor(FromHex("01020304 01010101"), 2, 4, 8, 2), FromHex("01020304 02030405"));
  // 16-bit samples add as numbers (the carry crosses into the high byte),
  // 2-bit ones modulo 4 inside their byte.
  EXPECT_EQ(UndoPredictor(FromHex("00FF 0001 0102"), 2, 1, 16, 3), FromHex("00FF 0100 0202"));
  EXPECT_EQ(UndoPredictor(FromHex("5B"), 2, 1, 2, 4), FromHex("63"));
}

TEST(Predictor, UnsupportedOrHostileParametersNeverTouchMemoryOutsideTheData) {
  const Bytes data = FromHex("02 01020304 02 01010101 02 FFFFFFFF 01");
  struct Case {
    int predictor, colors, bpc, columns;
    Bytes expected;
  };
  const Case cases[] = {
      {1, 1, 8, 4, data},             // no predictor
      {2, 2, 8, 4, data},             // TIFF with two colours is not undone
      {12, 1, 16, 4, FromHex("01020304 02010101")},  // 16 bits: rows of eight bytes
      {12, 1, 4, 4, FromHex("0102 0405 0102 0201 FFFF")},  // 4 bits: of two, a byte apart
      {12, 1, 12, 4, data},           // 12 bits per component are not undone
      {2, 1, 5, 4, data},             //   (the type bytes stay in)
      {5, 1, 8, 4, data},             // unknown predictor
      {2, 1, 8, 0, data},             // TIFF with a row size that is not positive
      {2, 3, 8, -5, data},            //
      {2, 4, 8, INT_MAX, data},       // no whole row
      {12, 1, 8, 0, ""},              // PNG with a row size that is not positive
      {12, -1, 8, 4, ""},             //
      {12, 0, 8, 4, ""},              //
      {12, INT_MIN, 8, INT_MIN, ""},  //
      {12, INT_MAX, 8, INT_MAX, ""},  // no whole row
      {12, 1, 8, 16, ""},             //   (exactly one byte short of one)
      {12, 1, 8, 15, FromHex("01020304 02010101 0102FFFF FFFF01")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UndoPredictor(data, c.predictor, c.colors, c.bpc, c.columns), c.expected)
        << c.predictor << " " << c.colors << " " << c.bpc << " " << c.columns;
  }
  // A trailing partial PNG row is dropped.
  EXPECT_EQ(UndoPredictor(data, 12, 1, 8, 4), FromHex("01020304 02030405 01020304"));
}

// ---------------------------------------------------------------- LZW

// Writes codes of a given width, most significant bit first, or least
// significant first as GIF does.
class CodeWriter {
 public:
  explicit CodeWriter(bool lsbFirst = false) : lsbFirst_(lsbFirst) {}
  void Put(int code, int width) {
    if (lsbFirst_) {
      buffer_ |= static_cast<uint64_t>(code) << bits_;
      bits_ += width;
      while (bits_ >= 8) {
        out_.push_back(static_cast<char>(buffer_ & 0xFF));
        buffer_ >>= 8;
        bits_ -= 8;
      }
      return;
    }
    buffer_ = (buffer_ << width) | static_cast<uint64_t>(code);
    bits_ += width;
    while (bits_ >= 8) {
      bits_ -= 8;
      out_.push_back(static_cast<char>((buffer_ >> bits_) & 0xFF));
    }
  }
  Bytes Finish() {
    if (bits_ > 0) {
      out_.push_back(static_cast<char>(lsbFirst_ ? buffer_ & 0xFF
                                                 : (buffer_ << (8 - bits_)) & 0xFF));
    }
    return out_;
  }

 private:
  bool lsbFirst_;
  Bytes out_;
  uint64_t buffer_ = 0;
  int bits_ = 0;
};

// A plain LZW encoder, independent of the decoder under test. The decoder
// learns each table entry one code after the encoder made it, so the encoder
// widens its codes when its next free code, less one, plus the early change
// reaches the next power of two. A full table is either cleared or kept.
// Every byte of `data` must be below 2^rules.LiteralBits.
Bytes LzwEncode(std::string_view data, const LZWCodeRules& rules, bool clearWhenFull) {
  CodeWriter writer(rules.LsbFirst);
  std::unordered_map<int, int> table;  // (code << 8 | byte) -> code
  const int clearCode = 1 << rules.LiteralBits, minWidth = rules.LiteralBits + 1;
  int width = minWidth, next = clearCode + 2;
  const int change = rules.EarlyChange ? 1 : 0;
  writer.Put(clearCode, width);
  if (!data.empty()) {
    int w = static_cast<uint8_t>(data[0]);
    for (std::size_t i = 1; i < data.size(); ++i) {
      const int c = static_cast<uint8_t>(data[i]);
      const auto found = table.find(w << 8 | c);
      if (found != table.end()) {
        w = found->second;
        continue;
      }
      writer.Put(w, width);
      if (next < 4096) {
        table[w << 8 | c] = next++;
        if (next - 1 + change >= (1 << width) && width < 12) ++width;
      }
      if (next == 4096 && clearWhenFull) {
        writer.Put(clearCode, width);
        table.clear();
        next = clearCode + 2;
        width = minWidth;
      }
      w = c;
    }
    writer.Put(w, width);
    if (next < 4096 && next + change >= (1 << width) && width < 12) ++width;
  }
  writer.Put(clearCode + 1, width);
  return writer.Finish();
}

Bytes LzwEncode(std::string_view data, bool early, bool clearWhenFull) {
  return LzwEncode(data, LZWCodeRules{8, false, early}, clearWhenFull);
}

TEST(LZW, DecodesTheClassicExample) {
  const Bytes data = FromHex("80 0B 60 50 22 0C 0C 85 01");
  const Bytes expected = FromHex("2D 2D 2D 2D 2D 41 2D 2D 2D 42");
  EXPECT_EQ(LZWDecode(data, true), expected);
  EXPECT_EQ(LZWDecode(data, false), expected);  // never reaches a width change
  // Running out of data ends it like an end code; so does a code that is not
  // defined yet. Either way what was decoded is kept.
  EXPECT_EQ(LZWDecode(data.substr(0, 7), true), expected.substr(0, 9));
  CodeWriter w;
  for (int code : {256, int{'A'}, int{'B'}, 258, 300, int{'C'}}) w.Put(code, 9);
  EXPECT_EQ(LZWDecode(w.Finish(), true), "ABAB");
  // A first code that is not a single byte cannot be decoded.
  CodeWriter w2;
  for (int code : {256, 258, int{'A'}, 257}) w2.Put(code, 9);
  EXPECT_EQ(LZWDecode(w2.Finish(), true), "");
  EXPECT_EQ(LZWDecode("", true), "");
}

// 340 pseudo-random letters, and their LZW codes as Ghostscript's LZWEncode
// filter writes them with "EarlyChange" 1 and 0. The codes pass from 9 to
// 10 bits near the end, where the two streams part.
Bytes LetterNoise() {
  Bytes out;
  uint32_t x = 1;
  for (int i = 0; i < 340; ++i) {
    x = (x * 1103515245u + 12345u) & 0x7FFFFFFF;
    out.push_back(static_cast<char>('a' + (x >> 16) % 26));
  }
  return out;
}

const char kLetterNoiseCodes[] =
    "801C4DA7A391A0D861351BCCA74311ACEE6C3A1E8E87634994DA6838198F262381CCEF083198CED09331A8CB"
    "27311A8F479361BA4E78359CCF467309CCF0663B4DCCC75319C8F26A321D4CE63369AE8C693C498E86F311DC"
    "D67632198E26A349A0F061889A4ED4C31D2CC86D321ACD0753C9C8EE7AB047A6A72349CCCE763A1CCE86E3BC"
    "60D26BB69EA9D743C1D8EC62389E0DE7236188D07A321B0EC793A1E0C970C2994DE6A3599CF2793798CD4703"
    "11B0D26D311CA6A71361A254633419714713861CD867376822C6C3918E1B50339C4DC6B309D4CA723B1CCE67"
    "6CADD4EBC03D1BCEB41379ACC879A81D0D46735EFF447337DC709543BE30DE68331A3AA6233E1EA071379B21"
    "E79359C8D7E13918A8BE1971969E6A341A4E86C389D8";
const char kLetterNoiseEarlyTail[] =
    "EA9C8C2348F2398DCB436AC20D631218328F0328D235220320CA3C8DC320E08D8CC310C63D0CC95A02";
const char kLetterNoiseLateTail[] =
    "EB39184691E4731B9686D5841AC62430651E0651A46A44064194791B8641C11B1986218C7A1992B404";

TEST(LZW, DecodesAnotherEncodersOutputWithEitherWidthRule) {
  const Bytes early = FromHex(std::string(kLetterNoiseCodes) + kLetterNoiseEarlyTail);
  const Bytes late = FromHex(std::string(kLetterNoiseCodes) + kLetterNoiseLateTail);
  EXPECT_EQ(LZWDecode(early, true), LetterNoise());
  EXPECT_EQ(LZWDecode(late, false), LetterNoise());
  EXPECT_NE(LZWDecode(early, false), LetterNoise());
  EXPECT_NE(LZWDecode(late, true), LetterNoise());
  // The test encoder below writes the same codes.
  EXPECT_EQ(LzwEncode(LetterNoise(), true, true), early);
  EXPECT_EQ(LzwEncode(LetterNoise(), false, true), late);
}

TEST(LZW, RoundTripsThroughEveryCodeWidthAndClearCodes) {
  // Content-like text fills the table slowly, random bytes quickly, a run of
  // one byte exercises the code defined by its own use.
  const Bytes inputs[] = {
      ContentLikeText(200000, 7), RandomBytes(30000, 8), Bytes(100000, 'z'), "a", "ab", ""};
  for (const Bytes& input : inputs) {
    for (bool early : {true, false}) {
      for (bool clear : {true, false}) {
        const Bytes packed = LzwEncode(input, early, clear);
        const Bytes decoded = LZWDecode(packed, early);
        EXPECT_EQ(decoded.size(), input.size()) << early << clear;
        EXPECT_TRUE(decoded == input) << input.size() << " early " << early << " clear " << clear;
      }
    }
  }
  // The width change is one code apart between the two settings, so data
  // long enough to widen its codes does not decode with the wrong one.
  const Bytes text = ContentLikeText(20000, 9);
  EXPECT_NE(LZWDecode(LzwEncode(text, true, true), false), text);
  EXPECT_NE(LZWDecode(LzwEncode(text, false, true), true), text);
}

TEST(LZW, GifAndOldTiffCodesRoundTripForEveryLiteralSize) {
  // GIF frames: codes least significant bit first, no early change, and as
  // few literal bits as the palette needs; the first TIFF encoders wrote
  // codes the same way with 8 literal bits.
  for (int literalBits = 2; literalBits <= 8; ++literalBits) {
    const LZWCodeRules rules{literalBits, true, false};
    Bytes pixels = RandomBytes(20000, 10 + literalBits);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Runs and noise, each value inside the literal range.
      const int v = (i / 300) % 2 ? static_cast<uint8_t>(pixels[i]) : static_cast<int>(i / 97);
      pixels[i] = static_cast<char>(v & ((1 << literalBits) - 1));
    }
    for (bool clear : {true, false}) {
      EXPECT_TRUE(LZWDecode(LzwEncode(pixels, rules, clear), rules) == pixels)
          << literalBits << " clear " << clear;
    }
    // The bit order matters as soon as there are two codes.
    EXPECT_NE(LZWDecode(LzwEncode(pixels, rules, true), LZWCodeRules{literalBits, false, false}),
              pixels);
  }
  // The output cap holds for these codes too, and rules out of range decode
  // to nothing.
  const LZWCodeRules gif{8, true, false};
  EXPECT_EQ(LZWDecode(LzwEncode(Bytes(5000, 'q'), gif, true), gif, 123), Bytes(123, 'q'));
  EXPECT_EQ(LZWDecode(LzwEncode("abc", gif, true), LZWCodeRules{1, true, false}), "");
  EXPECT_EQ(LZWDecode(LzwEncode("abc", gif, true), LZWCodeRules{9, true, false}), "");
}

// ---------------------------------------------------------------- ASCII85

TEST(ASCII85, KnownTextDecodes) {
  const std::pair<Bytes, Bytes> cases[] = {
      {"z~>", Bytes(4, '\0')},
      {"9jqo^~>", "Man "},
      {"9jqo^BlbD-BleB1DJ+*+F(f,q~>", "Man is distinguished"},
      {"9jq\r\n o^\tBl\fbD-~>", "Man is d"},      // whitespace anywhere
      {"<~9jqo^~>", "Man "},                      // a leading start marker
      {"9jqo^BlbD-~>garbage", "Man is d"},        // nothing after the end marker
      {"9jqo^BlbD-", "Man is d"},                 // no end marker
      {"9jqo~>", "Man"},                          // a last group of 4 gives 3 bytes
      {"9j~>", "M"},                              // of 2 gives 1
      {"9jqo^9~>", "Man "},                       // of 1 gives nothing
      {"uuuuu9jqo^~>", Bytes(4, '\0') + "Man "},  // a group past 32 bits gives zeros
      {"s8W-!~>", "\xFF\xFF\xFF\xFF"},
      {"~>", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ASCII85Decode(text), expected) << text;
  // "z" inside a group counts as five "!" and shifts the rest: "9!!!!" is
  // one group, "!jqo^" the next.
  EXPECT_EQ(ASCII85Decode("9zjqo^~>").size(), 8u);
  EXPECT_EQ(ASCII85Decode("9zjqo^~>").substr(0, 4), ASCII85Decode("9!!!!~>"));
}

TEST(ASCII85, EncodedTextDecodesBackToTheBytes) {
  std::vector<Bytes> cases;
  for (std::size_t n = 0; n <= 9; ++n) {
    cases.push_back(RandomBytes(n, static_cast<uint32_t>(n)));
    cases.push_back(Bytes(n, '\0'));
    cases.push_back(Bytes(n, '\xFF'));
  }
  cases.push_back(Bytes("\0\0\0\0abc\0\0\0\0\0\0\0\0d", 17));
  cases.push_back(RandomBytes(5000, 99));
  for (const Bytes& input : cases) {
    const Bytes text = ASCII85Encode(input);
    EXPECT_EQ(ASCII85Decode(text), input) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "~>");
  }
  EXPECT_EQ(ASCII85Encode(""), "~>");
  EXPECT_EQ(ASCII85Encode(Bytes(4, '\0')), "z~>");
  EXPECT_EQ(ASCII85Encode(Bytes(3, '\0')), "!!!!~>");  // a partial group is never "z"
  EXPECT_EQ(ASCII85Encode("Man "), "9jqo^~>");
  EXPECT_EQ(ASCII85Encode("Man"), "9jqo~>");
}

TEST(ASCII85, EncoderEndsLinesAfterSeventyCharacters) {
  const Bytes text = ASCII85Encode(RandomBytes(4000, 5));
  std::size_t start = 0, lines = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != Bytes::npos; start = end + 2) {
    ++lines;
    // Groups of five, so a line ends at the first group that takes it past 70.
    EXPECT_EQ(end - start, 75u);
  }
  EXPECT_GT(lines, 10u);
  EXPECT_LE(text.size() - start, 75u);
  EXPECT_EQ(text.find('\n', 0) - 1, text.find('\r'));
  // Short groups ("z") make lines that end as soon as they pass 70.
  const Bytes zeros = ASCII85Encode(Bytes(4 * 100, '\0'));
  EXPECT_EQ(zeros.substr(0, 73), Bytes(71, 'z') + "\r\n");
}

// ---------------------------------------------------------------- ASCIIHex, RunLength

TEST(ASCIIHex, LettersAndDigitsMakePairs) {
  const std::pair<Bytes, Bytes> cases[] = {
      {"<48656C6C6F>", "Hello"},
      {"<48 65\n6c 6C\t6f>", "Hello"},
      {"<414>", "A@"},              // an odd count is completed with "0"
      {"<4G41>", Bytes("\0A", 2)},  // a pair that is not hexadecimal gives 0
      {"<41-42_43>", "ABC"},        // other characters do not count
      {"<z>", Bytes(1, '\0')},
      {"<>", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ASCIIHexDecode(text), expected) << text;
}

TEST(RunLength, LiteralsRunsAndTheEndMarker) {
  const std::pair<Bytes, Bytes> cases[] = {
      {FromHex("02 41 42 43 FE 44 80"), "ABCDDD"},
      {FromHex("02 41 42 43 FE 44 80 00 45"), "ABCDDD"},  // nothing after 128
      {FromHex("04 41 42"), "AB"},                        // a literal cut by the end
      {FromHex("00 41 FE"), "A"},                         // a run with no byte after it
      {FromHex("FF 41 81 42"), "AA" + Bytes(128, 'B')},
      {FromHex("00 41 00 42"), "AB"},
      {"", ""},
  };
  for (const auto& [data, expected] : cases) EXPECT_EQ(RunLengthDecode(data), expected);
}

// ---------------------------------------------------------------- output cap

TEST(DecodedSizeCap, EveryDecoderStopsAtTheCapAndKeepsItsOutput) {
  struct Case {
    const char* name;
    Bytes input;
    std::function<Bytes(std::string_view, std::size_t)> decode;
  };
  const Bytes content = ContentLikeText(50000, 11);
  const Case cases[] = {
      {"flate", FlateEncode(content),
       [](std::string_view d, std::size_t m) { return FlateDecode(d, m); }},
      {"flate zeros", FlateEncode(Bytes(1 << 22, '\0')),
       [](std::string_view d, std::size_t m) { return FlateDecode(d, m); }},
      {"lzw", LzwEncode(content, true, true),
       [](std::string_view d, std::size_t m) { return LZWDecode(d, true, m); }},
      {"lzw run", LzwEncode(Bytes(50000, 'q'), true, true),
       [](std::string_view d, std::size_t m) { return LZWDecode(d, true, m); }},
      {"ascii85", Bytes(10000, 'z'),
       [](std::string_view d, std::size_t m) { return ASCII85Decode(d, m); }},
      {"ascii85 groups", ASCII85Encode(content),
       [](std::string_view d, std::size_t m) { return ASCII85Decode(d, m); }},
      {"asciihex", Bytes(10000, 'a'),
       [](std::string_view d, std::size_t m) { return ASCIIHexDecode(d, m); }},
      {"runlength",
       [] {
         Bytes bomb;
         for (int i = 0; i < 1000; ++i) bomb += "\x81Z";
         return bomb;
       }(),
       [](std::string_view d, std::size_t m) { return RunLengthDecode(d, m); }},
  };
  for (const Case& c : cases) {
    const Bytes full = c.decode(c.input, limits::kMaxDecodedStreamSize);
    for (std::size_t cap : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{4097}}) {
      ASSERT_GT(full.size(), cap) << c.name;
      EXPECT_EQ(c.decode(c.input, cap), full.substr(0, cap)) << c.name << " cap " << cap;
    }
  }
}

// ---------------------------------------------------------------- stream filter chain

class StreamFilterTest : public ::testing::Test {
 protected:
  TPDFStream* Stream(const Bytes& data) { return pool.NewStream(data); }
  TPDFArray* Names(std::initializer_list<const char*> names) {
    TPDFArray* a = pool.NewEmptyArray();
    for (const char* n : names) a->Add(pool.NewName(n));
    return a;
  }
  TPDFDictionary* Parms(std::initializer_list<std::pair<const char*, double>> entries) {
    TPDFDictionary* d = pool.NewDictionary();
    for (const auto& [key, value] : entries) d->SetValueByName(key, pool.NewNumber(value));
    return d;
  }
  TPDFStructure pool;
};

TEST_F(StreamFilterTest, ChainDecodesInListOrder) {
  const Bytes content = ContentLikeText(5000, 12);
  TPDFStream* s = Stream(ASCII85Encode(FlateEncode(content)));
  s->Dictionary()->SetValueByName("Filter", Names({"ASCII85Decode", "FlateDecode"}));
  EXPECT_EQ(s->DecodedData(), content);
  // Abbreviated names work the same.
  s->Dictionary()->SetValueByName("Filter", Names({"A85", "Fl"}));
  EXPECT_EQ(s->DecodedData(), content);
  // In the other order the data does not decode.
  s->Dictionary()->SetValueByName("Filter", Names({"FlateDecode", "ASCII85Decode"}));
  EXPECT_NE(s->DecodedData(), content);
}

TEST_F(StreamFilterTest, NoFilterOrUnknownFiltersLeaveTheDataAsItIs) {
  const Bytes packed = FlateEncode("q 1 0 0 1 0 0 cm Q");
  TPDFStream* s = Stream(packed);
  EXPECT_EQ(s->DecodedData(), packed);
  s->Dictionary()->SetValueByName("Filter", pool.NewName("JBIG2Decode"));
  EXPECT_EQ(s->DecodedData(), packed);
  // An unknown step in the middle is skipped; other items in the array are
  // not filters.
  s->SetRawData(ASCII85Encode(packed));
  TPDFArray* list = Names({"ASCII85Decode", "DCTDecode", "Crypt"});
  list->Add(pool.NewNumber(3));
  list->Add(pool.NewName("FlateDecode"));
  s->Dictionary()->SetValueByName("Filter", list);
  EXPECT_EQ(s->DecodedData(), "q 1 0 0 1 0 0 cm Q");
  // Filters that only images decode are left alone in stream data.
  s->SetRawData("<4142>");
  s->Dictionary()->SetValueByName("Filter", pool.NewName("ASCIIHexDecode"));
  EXPECT_EQ(s->DecodedData(), "<4142>");
  s->Dictionary()->SetValueByName("Filter", pool.NewString("FlateDecode"));
  s->SetRawData(packed);
  EXPECT_EQ(s->DecodedData(), packed);
}

TEST_F(StreamFilterTest, ParametersFromDecodeParmsOrDP) {
  // Four rows of three bytes, PNG Up rows.
  const Bytes rows = FromHex("02 010203 02 010101 02 010101 02 FDFDFD");
  const Bytes expected = FromHex("010203 020304 030405 000102");
  for (const char* key : {"DecodeParms", "DP"}) {
    TPDFStream* s = Stream(FlateEncode(rows));
    s->Dictionary()->SetValueByName("Filter", pool.NewName("FlateDecode"));
    s->Dictionary()->SetValueByName(key, Parms({{"Predictor", 12}, {"Columns", 3}}));
    EXPECT_EQ(s->DecodedData(), expected) << key;
  }
  // "DecodeParms" wins over "DP"; a paired dictionary without entries uses
  // predictor 1.
  TPDFStream* s = Stream(FlateEncode(rows));
  s->Dictionary()->SetValueByName("Filter", pool.NewName("FlateDecode"));
  s->Dictionary()->SetValueByName("DecodeParms", pool.NewDictionary());
  s->Dictionary()->SetValueByName("DP", Parms({{"Predictor", 12}, {"Columns", 3}}));
  EXPECT_EQ(s->DecodedData(), rows);
}

TEST_F(StreamFilterTest, ParameterArraysPairByPositionAndReferencesAreFollowed) {
  const Bytes rows = FromHex("01 010101 01 020202");
  const Bytes expected = FromHex("010203 020406");
  const Bytes text = ContentLikeText(3000, 13);
  TPDFDictionary* png = Parms({{"Predictor", 11}, {"Columns", 3}});
  TPDFDictionary* late = Parms({{"EarlyChange", 0}});
  pool.ResolveReference = [&](int32_t number, int32_t) -> TPDFObject* {
    return number == 7 ? png : number == 8 ? late : nullptr;
  };

  TPDFStream* s = Stream(ASCII85Encode(FlateEncode(rows)));
  s->Dictionary()->SetValueByName("Filter", Names({"ASCII85Decode", "FlateDecode"}));
  TPDFArray* parms = pool.NewEmptyArray();
  parms->Add(pool.NewNull());
  parms->Add(pool.NewReference(7, 0));
  s->Dictionary()->SetValueByName("DecodeParms", parms);
  EXPECT_EQ(s->DecodedData(), expected);

  // A single dictionary pairs with the first filter only.
  s->Dictionary()->SetValueByName("DecodeParms", pool.NewReference(7, 0));
  EXPECT_EQ(s->DecodedData(), rows);
  s->SetRawData(FlateEncode(rows));
  s->Dictionary()->SetValueByName("Filter", Names({"FlateDecode"}));
  EXPECT_EQ(s->DecodedData(), expected);
  // A reference that leads nowhere pairs with nothing.
  s->Dictionary()->SetValueByName("DecodeParms", pool.NewReference(9, 0));
  EXPECT_EQ(s->DecodedData(), rows);

  // LZW takes "EarlyChange" from its own dictionary.
  s->SetRawData(LzwEncode(text, false, true));
  s->Dictionary()->SetValueByName("Filter", pool.NewName("LZWDecode"));
  s->Dictionary()->SetValueByName("DecodeParms", pool.NewReference(8, 0));
  EXPECT_EQ(s->DecodedData(), text);
  s->Dictionary()->RemoveKey("DecodeParms");
  EXPECT_NE(s->DecodedData(), text);
  s->SetRawData(LzwEncode(text, true, true));
  EXPECT_EQ(s->DecodedData(), text);
  s->Dictionary()->SetValueByName("DecodeParms", Parms({{"EarlyChange", 1}}));
  EXPECT_EQ(s->DecodedData(), text);
}

TEST_F(StreamFilterTest, ImageChainAlsoDecodesHexAndRunLengthAndStopsAtDct) {
  TPDFDictionary* d = pool.NewDictionary();
  d->SetValueByName("Filter",
                    Names({"ASCIIHexDecode", "RunLengthDecode", "DCTDecode", "FlateDecode"}));
  d->SetValueByName("DecodeParms", [&] {
    TPDFArray* a = pool.NewEmptyArray();
    a->Add(pool.NewNull());
    a->Add(pool.NewNull());
    a->Add(Parms({{"ColorTransform", 0}}));
    return a;
  }());
  const std::vector<FilterStep> steps = StreamFilterList(d);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[2].Parms->GetInteger("ColorTransform", 9), 0);
  EXPECT_EQ(steps[3].Parms, nullptr);

  const FilterChainResult image = DecodeFilterChain("<02414243FE4480>", steps, FilterSet::Image);
  EXPECT_EQ(image.Data, "ABCDDD");
  EXPECT_EQ(image.EndedAt, 2);
  // Stream data knows neither hexadecimal nor run-length data nor where DCT
  // data begins.
  const std::vector<FilterStep> firstThree(steps.begin(), steps.begin() + 3);
  const FilterChainResult stream =
      DecodeFilterChain("<02414243FE4480>", firstThree, FilterSet::Stream);
  EXPECT_EQ(stream.Data, "<02414243FE4480>");
  EXPECT_EQ(stream.EndedAt, -1);
}

// ---------------------------------------------------------------- decoding budget

// One layer of a real filter at its largest expansion decodes whole: Flate
// over zeros (about a thousand to one) and LZW over one repeated byte.
TEST_F(StreamFilterTest, OneLayerAtItsLargestExpansionDecodesWhole) {
  struct Case {
    const char* name;
    Bytes raw;
    const char* filter;
    std::size_t size;
  };
  const Case cases[] = {
      {"flate, 16 MiB of zeros", kestrel::testing::FlateZeros(16), "FlateDecode", 16u << 20},
      {"flate, 100 KB of zeros", FlateEncode(Bytes(100000, '\0')), "FlateDecode", 100000},
      {"lzw, 4 MiB of one byte", LzwEncode(Bytes(4u << 20, 'q'), true, false), "LZWDecode",
       4u << 20},
  };
  for (const Case& c : cases) {
    TPDFStream* s = Stream(c.raw);
    s->Dictionary()->SetValueByName("Filter", pool.NewName(c.filter));
    Bytes out;
    EXPECT_TRUE(DecodeWholeStream(*s, out)) << c.name;
    EXPECT_EQ(out.size(), c.size) << c.name;
  }
}

// Nested layers multiply their expansions; the chain as a whole is held to
// its budget, at every step.
TEST_F(StreamFilterTest, NestedLayersStopAtTheChainsBudget) {
  const Bytes bomb = kestrel::testing::FlateTwice(256);  // 256 MiB of zeros
  TPDFStream* s = Stream(bomb);
  s->Dictionary()->SetValueByName("Filter", Names({"FlateDecode", "FlateDecode"}));
  const std::size_t budget = DecodeBudget(bomb.size());
  EXPECT_LT(budget, std::size_t{16} << 20);
  const Bytes decoded = s->DecodedData();
  EXPECT_EQ(decoded.size(), budget);
  EXPECT_EQ(decoded.find_first_not_of('\0'), Bytes::npos);
  Bytes out;
  EXPECT_FALSE(DecodeWholeStream(*s, out));
  EXPECT_EQ(out, decoded);
  // However small the stream, it may decode to the floor.
  EXPECT_EQ(DecodeBudget(10), limits::kMinDecodeBudget);
}

// The cap is one the target can reach: a bomb past it stops there cleanly on
// the 32-bit DLL (run under wine), where a 1 GiB cap ended in an allocation
// failure half-way through. Where the cap is 1 GiB, decoding that much costs
// more than the other tests together, and the cap itself is tested above.
TEST(DecodedSizeCap, ABombPastTheCapStopsThereCleanly) {
  if (limits::kMaxDecodedStreamSize > (std::size_t{256} << 20))
    GTEST_SKIP() << "run where the cap is small (the 32-bit DLL)";
  const std::size_t mebibytes = (limits::kMaxDecodedStreamSize >> 20) + 1;
  TPDFStructure pool;
  TPDFStream* s = pool.NewStream(kestrel::testing::FlateZeros(mebibytes));
  s->Dictionary()->SetValueByName("Filter", pool.NewName("FlateDecode"));
  ASSERT_EQ(DecodeBudget(s->RawData().size()), limits::kMaxDecodedStreamSize);
  Bytes out;
  EXPECT_FALSE(DecodeWholeStream(*s, out));
  EXPECT_EQ(out.size(), limits::kMaxDecodedStreamSize);
}

}  // namespace
