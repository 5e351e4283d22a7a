/*
 * Sets up an RC4 key schedule in the constructor and keeps the stream position in i_ and j_
 * between Apply calls, so that successive calls continue one key stream; RC4() runs a fresh cipher
 * over a copy of the data.
 */
#include "document/RC4.h"

namespace kestrel {

TRC4::TRC4(std::string_view key) {
  for (int k = 0; k < 256; ++k) state_[k] = static_cast<uint8_t>(k);
  // Keys longer than 256 bytes are cut to 256; for an empty key, length is 1 only so that k %
  // length stays defined.
  const std::size_t length = key.empty() ? 1 : (key.size() > 256 ? 256 : key.size());
  uint8_t j = 0;
  for (int k = 0; k < 256; ++k) {
    const uint8_t keyByte = key.empty() ? 0 : static_cast<uint8_t>(key[k % length]);
    j = static_cast<uint8_t>(j + state_[k] + keyByte);
    const uint8_t t = state_[k];
    state_[k] = state_[j];
    state_[j] = t;
  }
}

void TRC4::Apply(char* data, std::size_t size) {
  uint8_t i = i_;
  uint8_t j = j_;
  for (std::size_t n = 0; n < size; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state_[i]);
    const uint8_t t = state_[i];
    state_[i] = state_[j];
    state_[j] = t;
    data[n] = static_cast<char>(static_cast<uint8_t>(data[n]) ^
                                state_[static_cast<uint8_t>(state_[i] + state_[j])]);
  }
  // Saved so that the next Apply continues the key stream instead of restarting it.
  i_ = i;
  j_ = j;
}

std::string RC4(std::string_view key, std::string_view data) {
  std::string out(data);
  TRC4 cipher(key);
  cipher.Apply(out);
  return out;
}

}  // namespace kestrel
