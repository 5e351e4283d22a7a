// Cryptographic services on Linux, from OpenSSL's libcrypto.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "platform/Crypto.h"

namespace kestrel::platform {

namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Serves both directions. The key length alone picks AES-128 (16 bytes) or AES-256 (32 bytes); any
// other length gives a null cipher and false.
bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data,
            std::string& out) {
  out.clear();
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                             : key.size() == 32 ? EVP_aes_256_cbc()
                                                : nullptr;
  // The INT_MAX limit is there because EVP_CipherUpdate takes its length as an int.
  if (!cipher || iv.size() != kAesBlockSize || data.size() % kAesBlockSize != 0 ||
      data.size() > static_cast<std::size_t>(INT_MAX))
    return false;
  // Empty input succeeds with empty output, without creating a cipher context.
  if (data.empty()) return true;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  // Padding is switched off so the final call adds or strips nothing. With whole blocks, update
  // and final together must then produce exactly the input's size, which the last test checks.
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
    return false;
  std::string result(data.size(), '\0');
  auto* dst = reinterpret_cast<unsigned char*>(result.data());
  int written = 0;
  int tail = 0;
  if (EVP_CipherUpdate(ctx.get(), dst, &written,
                       reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1 ||
      static_cast<std::size_t>(written) + static_cast<std::size_t>(tail) != data.size())
    return false;
  // The result reaches out only on full success, so every failure leaves out as cleared at the
  // top.
  out.swap(result);
  return true;
}

}  // namespace

bool AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                   std::string& out) {
  return AesCbc(true, key, iv, data, out);
}

bool AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                   std::string& out) {
  return AesCbc(false, key, iv, data, out);
}

// Any kind other than Sha256 or Sha384 selects SHA-512.
std::string Sha2(ShaKind kind, std::string_view data) {
  const EVP_MD* md = kind == ShaKind::Sha256   ? EVP_sha256()
                     : kind == ShaKind::Sha384 ? EVP_sha384()
                                               : EVP_sha512();
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1)
    return {};
  // size is what the final call wrote: 32, 48 or 64 bytes.
  return std::string(reinterpret_cast<const char*>(digest), size);
}

bool RandomBytes(void* out, std::size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    // RAND_bytes takes an int count, so the request goes in pieces of at most 1 MiB; 2.5 MiB takes
    // three calls. On failure, pieces already filled stay written.
    const int chunk = static_cast<int>(size > (1u << 20) ? (1u << 20) : size);
    if (RAND_bytes(p, chunk) != 1) return false;
    p += chunk;
    size -= static_cast<std::size_t>(chunk);
  }
  return true;
}

}  // namespace kestrel::platform
