// MD5 message digest (RFC 1321), used for file identifiers, resource names
// and encryption keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

class TMD5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  TMD5() { Reset(); }
  void Reset();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view data) { Update(data.data(), data.size()); }
  // Pads the message, returns the digest and starts over.
  Digest Final();

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bitCount_;
  uint8_t buffer_[64];
};

// The 16 digest bytes of `data` as a byte string.
std::string MD5Bytes(std::string_view data);
// The digest of `data` as 32 lower-case hexadecimal digits.
std::string MD5Hex(std::string_view data);

}  // namespace kestrel
