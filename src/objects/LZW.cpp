#include "objects/LZW.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrel {

namespace {

constexpr int kMaxWidth = 12;
constexpr int kTableSize = 1 << kMaxWidth;

// Reads codes of a given width, most significant bit first.
class MsbFirstReader {
 public:
  explicit MsbFirstReader(std::string_view data) : data_(data) {}

  // The next code, or -1 when fewer than `width` bits are left.
  int Read(int width) {
    while (bits_ < width) {
      if (pos_ >= data_.size()) return -1;
      buffer_ = (buffer_ << 8) | static_cast<uint8_t>(data_[pos_++]);
      bits_ += 8;
    }
    bits_ -= width;
    return static_cast<int>((buffer_ >> bits_) & ((1u << width) - 1));
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  uint32_t buffer_ = 0;  // the low `bits_` bits are still unread
  int bits_ = 0;
};

// Reads codes of a given width, least significant bit first.
class LsbFirstReader {
 public:
  explicit LsbFirstReader(std::string_view data) : data_(data) {}

  int Read(int width) {
    while (bits_ < width) {
      if (pos_ >= data_.size()) return -1;
      buffer_ |= static_cast<uint32_t>(static_cast<uint8_t>(data_[pos_++])) << bits_;
      bits_ += 8;
    }
    const int code = static_cast<int>(buffer_ & ((1u << width) - 1));
    buffer_ >>= width;
    bits_ -= width;
    return code;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  uint32_t buffer_ = 0;  // the low `bits_` bits are still unread
  int bits_ = 0;
};

// Every string in the table is an earlier piece of the output: a table
// entry is the previous code's string followed by the first byte of the
// string after it, and those two were written next to each other. So an
// entry is only a place and a length in the output, and decoding a code is
// a copy from earlier output.
struct Entry {
  std::size_t pos;
  std::size_t length;
};

template <typename Reader>
Bytes Decode(Reader reader, std::size_t inputSize, const LZWCodeRules& rules,
             std::size_t maxOutput) {
  const int clearCode = 1 << rules.LiteralBits;
  const int endCode = clearCode + 1;
  const int firstFreeCode = clearCode + 2;
  const int minWidth = rules.LiteralBits + 1;
  Bytes out;
  out.reserve(std::min(inputSize * 2 + 256, maxOutput));
  std::vector<Entry> table(kTableSize);
  const int early = rules.EarlyChange ? 1 : 0;
  int width = minWidth;
  int next = firstFreeCode;  // the code the next new entry gets
  bool havePrev = false;     // false at the start and after a clear code
  Entry prev{0, 0};          // where the previous code's string was written

  // Appends out[pos, pos + length) to the output, as far as the cap allows.
  auto copyOut = [&](std::size_t pos, std::size_t length) {
    const std::size_t fit = std::min(length, maxOutput - out.size());
    out.append(out, pos, fit);
    return fit == length;
  };

  for (;;) {
    const int code = reader.Read(width);
    if (code < 0 || code == endCode) break;  // running out of data ends it too
    if (code == clearCode) {
      width = minWidth;
      next = firstFreeCode;
      havePrev = false;
      continue;
    }
    if (out.size() >= maxOutput) break;
    Entry written{out.size(), 0};  // where this code's string goes
    if (code < clearCode) {
      out.push_back(static_cast<char>(code));
      written.length = 1;
    } else if (!havePrev) {
      break;  // after a clear code the table holds only single bytes
    } else if (code < next) {
      const Entry e = table[code];
      written.length = e.length;
      if (!copyOut(e.pos, e.length)) break;
    } else if (code == next) {
      // The code being defined right now: the previous string plus its own
      // first byte.
      written.length = prev.length + 1;
      if (!copyOut(prev.pos, prev.length) || !copyOut(prev.pos, 1)) break;
    } else {
      break;  // a code that is not defined yet: the data is corrupt
    }
    if (havePrev && next < kTableSize) {
      // The previous string and the first byte of this one, which follows
      // it directly in the output.
      table[next] = {prev.pos, prev.length + 1};
      ++next;
      if (next + early >= (1 << width) && width < kMaxWidth) ++width;
    }
    prev = written;
    havePrev = true;
  }
  out.shrink_to_fit();
  return out;
}

}  // namespace

Bytes LZWDecode(std::string_view data, const LZWCodeRules& rules, std::size_t maxOutput) {
  if (rules.LiteralBits < 2 || rules.LiteralBits > 8) return {};
  if (rules.LsbFirst) return Decode(LsbFirstReader(data), data.size(), rules, maxOutput);
  return Decode(MsbFirstReader(data), data.size(), rules, maxOutput);
}

}  // namespace kestrel
