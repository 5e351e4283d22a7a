/*
 * Builds and reads the vector-plus-CBC format. Encryption pads the text to whole blocks, runs the
 * platform cipher and puts the vector in front. The random-vector form draws a vector and hands
 * over to the fixed-vector form. Decryption splits off the vector, trims a partial block and
 * strips only padding it can check.
 */
#include "document/AES.h"

#include "platform/Crypto.h"

namespace kestrel {

namespace {
constexpr std::size_t kBlock = platform::kAesBlockSize;
}

bool AESEncryptDataWithIV(std::string_view key, std::string_view iv, std::string_view plain,
                          std::string& out) {
  out.clear();
  if (iv.size() != kBlock) return false;
  // Padding is 1 to kBlock bytes, never 0: with 16-byte blocks, a 16-byte text gets pad 16 (a
  // whole extra block), so the last byte can always be read as the count.
  const std::size_t pad = kBlock - plain.size() % kBlock;
  std::string padded;
  padded.reserve(plain.size() + pad);
  padded.append(plain);
  padded.append(pad, static_cast<char>(pad));
  std::string cipher;
  if (!platform::AesCbcEncrypt(key, iv, padded, cipher)) return false;
  out.reserve(kBlock + cipher.size());
  out.append(iv);
  out.append(cipher);
  return true;
}

bool AESEncryptData(std::string_view key, std::string_view plain, std::string& out) {
  char iv[kBlock];
  if (!platform::RandomBytes(iv, sizeof iv)) {
    out.clear();
    return false;
  }
  return AESEncryptDataWithIV(key, std::string_view(iv, sizeof iv), plain, out);
}

bool AESDecryptData(std::string_view key, std::string_view data, std::string& out) {
  out.clear();
  if (key.size() != 16 && key.size() != 32) return false;
  if (data.size() < kBlock) return true;
  const std::string_view iv = data.substr(0, kBlock);
  std::string_view body = data.substr(kBlock);
  // Drops a partial last block: a body of 37 bytes keeps its first 32.
  body = body.substr(0, body.size() - body.size() % kBlock);
  if (!platform::AesCbcDecrypt(key, iv, body, out)) return false;
  if (!out.empty()) {
    const std::size_t pad = static_cast<unsigned char>(out.back());
    if (pad >= 1 && pad <= kBlock && pad <= out.size()) out.resize(out.size() - pad);
  }
  return true;
}

}  // namespace kestrel
