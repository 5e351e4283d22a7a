// Cryptographic services: AES in CBC mode, the SHA-2 digests and a
// cryptographic random source. On Linux they come from OpenSSL's libcrypto,
// on Windows from the system's own cryptography (CNG).
//
// Every function works on whole blocks and adds no padding: the callers
// decide how data is padded and what to do with input that is not a whole
// number of blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel::platform {

inline constexpr std::size_t kAesBlockSize = 16;

// AES-CBC over `data` with a 16 or 32-byte `key` (AES-128 or AES-256) and
// a 16-byte `iv`. `data` must be a whole number of blocks (none is fine).
// False, with `out` empty, when a size is wrong or the cipher fails.
bool AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                   std::string& out);
bool AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                   std::string& out);

enum class ShaKind { Sha256, Sha384, Sha512 };

// The digest of `data`: 32, 48 or 64 bytes. Empty only when the service
// fails.
std::string Sha2(ShaKind kind, std::string_view data);

// Fills `out` with `size` bytes from the system's cryptographic random
// source; false when the source fails.
bool RandomBytes(void* out, std::size_t size);

}  // namespace kestrel::platform
