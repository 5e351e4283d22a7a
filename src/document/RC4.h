// The RC4 stream cipher of the standard security handler. Encryption and
// decryption are the same operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

class TRC4 {
 public:
  // The key schedule over every byte of `key` (1 to 256 bytes are used; an
  // empty key is read as one zero byte).
  explicit TRC4(std::string_view key);
  // XORs the next bytes of the key stream over `data`, in place.
  void Apply(char* data, std::size_t size);
  void Apply(std::string& data) { Apply(data.data(), data.size()); }

 private:
  uint8_t state_[256];
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

// `data` run through RC4 under `key`.
std::string RC4(std::string_view key, std::string_view data);

}  // namespace kestrel
