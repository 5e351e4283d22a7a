// AES as the standard security handler uses it for strings and streams: the
// data is a 16-byte initialisation vector followed by the CBC ciphertext of
// the text padded with k bytes of value k (1 <= k <= 16). The cipher itself
// comes from the platform layer.
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

// Encrypts `plain` under a 16 or 32-byte key with a fresh initialisation
// vector from the cryptographic random source. False when the key has
// another size or the cipher or the random source fails.
bool AESEncryptData(std::string_view key, std::string_view plain, std::string& out);

// The same with a given 16-byte initialisation vector (for tests and for
// fixed outputs).
bool AESEncryptDataWithIV(std::string_view key, std::string_view iv, std::string_view plain,
                          std::string& out);

// Decrypts IV-plus-ciphertext data. Broken input is handled without
// failing: data shorter than one vector gives the empty text; a partial
// last block is left out; the padding is removed only when its last byte
// is 1 to 16 and not longer than the text (otherwise every byte is kept).
// False only when the key has another size or the cipher fails.
bool AESDecryptData(std::string_view key, std::string_view data, std::string& out);

}  // namespace kestrel
