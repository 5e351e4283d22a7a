#include "objects/Ascii85.h"

#include <algorithm>
#include <cstdint>

namespace kestrel {

namespace {

constexpr int kRadix = 85;
constexpr char kFirstDigit = '!';
constexpr char kLastDigit = 'u';
// A line of encoded text is ended once it grows past this many characters.
constexpr std::size_t kEncodedLineLength = 70;

// What each byte is in hexadecimal text: its value for a hexadecimal digit,
// kNotHex for another letter or digit, kSkipped for everything else.
constexpr int8_t kNotHex = -1;
constexpr int8_t kSkipped = -2;

struct HexTable {
  int8_t value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) {
      if (c >= '0' && c <= '9') {
        value[c] = static_cast<int8_t>(c - '0');
      } else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
        value[c] = static_cast<int8_t>((c & ~0x20) - 'A' + 10);
      } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        value[c] = kNotHex;
      } else {
        value[c] = kSkipped;
      }
    }
  }
};
constexpr HexTable kHex;

}  // namespace

Bytes ASCII85Decode(std::string_view text, std::size_t maxOutput) {
  Bytes out;
  out.reserve(std::min(text.size() / 5 * 4 + 4, maxOutput));
  uint64_t value = 0;  // the digits of the current group so far
  int count = 0;       // how many
  auto addDigit = [&](uint32_t digit) {
    value = value * kRadix + digit;
    if (++count < 5) return;
    const uint32_t word = value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                           static_cast<char>(word >> 8), static_cast<char>(word)};
    out.append(bytes, 4);
    value = 0;
    count = 0;
  };

  std::size_t i = 0;
  while (i < text.size() && (text[i] < kFirstDigit || text[i] > kLastDigit) && text[i] != 'z' &&
         text[i] != '~')
    ++i;
  if (text.substr(i, 2) == "<~") i += 2;
  for (; i < text.size() && out.size() < maxOutput; ++i) {
    const char c = text[i];
    if (c >= kFirstDigit && c <= kLastDigit) {
      addDigit(static_cast<uint32_t>(c - kFirstDigit));
    } else if (c == 'z') {
      for (int k = 0; k < 5; ++k) addDigit(0);
    } else if (c == '~') {
      break;  // the end marker
    }
  }
  // A final partial group: pad with the highest digit and keep one byte
  // less than the characters it had.
  if (count >= 2 && out.size() < maxOutput) {
    const int kept = count - 1;
    while (count != 0) addDigit(kRadix - 1);
    out.resize(out.size() - 4 + static_cast<std::size_t>(kept));
  }
  if (out.size() > maxOutput) out.resize(maxOutput);
  out.shrink_to_fit();
  return out;
}

Bytes ASCII85Encode(std::string_view data) {
  Bytes out;
  out.reserve(data.size() / 4 * 5 + data.size() / 28 + 8);
  std::size_t line = 0;  // characters on the current line
  for (std::size_t i = 0; i < data.size(); i += 4) {
    const std::size_t count = std::min<std::size_t>(4, data.size() - i);
    uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (k < count ? static_cast<uint8_t>(data[i + k]) : 0u);
    if (count == 4 && word == 0) {
      out += 'z';
      ++line;
    } else {
      char digits[5];
      for (int k = 4; k >= 0; --k) {
        digits[k] = static_cast<char>(kFirstDigit + word % kRadix);
        word /= kRadix;
      }
      out.append(digits, count + 1);
      line += count + 1;
    }
    if (line > kEncodedLineLength) {
      out += "\r\n";
      line = 0;
    }
  }
  out += "~>";
  return out;
}

Bytes ASCIIHexDecode(std::string_view text, std::size_t maxOutput) {
  Bytes out;
  out.reserve(std::min(text.size() / 2 + 1, maxOutput));
  bool pending = false;  // a first character is waiting for its pair
  int high = 0;          // its value, kNotHex when it is not a hexadecimal digit
  for (std::size_t i = 0; i < text.size() && out.size() < maxOutput; ++i) {
    const int v = kHex.value[static_cast<uint8_t>(text[i])];
    if (v == kSkipped) continue;
    if (!pending) {
      high = v;
      pending = true;
      continue;
    }
    out.push_back(static_cast<char>(high >= 0 && v >= 0 ? high * 16 + v : 0));
    pending = false;
  }
  if (pending && out.size() < maxOutput)
    out.push_back(static_cast<char>(high >= 0 ? high * 16 : 0));
  return out;
}

Bytes RunLengthDecode(std::string_view data, std::size_t maxOutput) {
  Bytes out;
  out.reserve(std::min(data.size() * 2, maxOutput));
  std::size_t i = 0;
  while (i < data.size() && out.size() < maxOutput) {
    const unsigned length = static_cast<uint8_t>(data[i++]);
    const std::size_t room = maxOutput - out.size();
    if (length < 128) {
      const std::size_t n = std::min<std::size_t>({length + 1u, data.size() - i, room});
      out.append(data.data() + i, n);
      i += n;
    } else if (length > 128) {
      if (i >= data.size()) break;
      out.append(std::min<std::size_t>(257 - length, room), data[i++]);
    } else {
      break;  // end of data
    }
  }
  out.shrink_to_fit();
  return out;
}

}  // namespace kestrel
