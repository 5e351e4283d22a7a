// Cryptographic services on Windows, from the system's own cryptography
// (CNG, bcrypt.dll), so that the DLL needs no library beyond Windows' own.
#include "platform/Win32.h"

#include <bcrypt.h>

#include <algorithm>
#include <climits>

#include "platform/Crypto.h"

namespace kestrel::platform {

namespace {

// NTSTATUS values with the top bit clear (zero or positive) count as success.
bool Ok(NTSTATUS status) {
  return status >= 0;
}

// An algorithm provider opened once for the life of the process (opening
// one is slow; a provider may be used from several threads at once).
class Provider {
 public:
  // On any failure the handle is left null, so callers test Get(). The chaining mode goes in as a
  // wide string, its byte count including the terminator.
  Provider(LPCWSTR algorithm, LPCWSTR chainingMode) {
    if (!Ok(::BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0))) {
      handle_ = nullptr;
      return;
    }
    if (chainingMode &&
        !Ok(::BCryptSetProperty(handle_, BCRYPT_CHAINING_MODE,
                                reinterpret_cast<PUCHAR>(const_cast<LPWSTR>(chainingMode)),
                                static_cast<ULONG>((::lstrlenW(chainingMode) + 1) * sizeof(WCHAR)),
                                0))) {
      ::BCryptCloseAlgorithmProvider(handle_, 0);
      handle_ = nullptr;
    }
  }
  ~Provider() {
    if (handle_) ::BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  BCRYPT_ALG_HANDLE Get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// Owns a symmetric key object made from the raw key bytes, whose length selects AES-128 or
// AES-256. It is null when the provider is missing or the key is refused, and it is destroyed with
// the object.
class KeyHandle {
 public:
  KeyHandle(BCRYPT_ALG_HANDLE provider, std::string_view key) {
    if (!provider ||
        !Ok(::BCryptGenerateSymmetricKey(
            provider, &handle_, nullptr, 0,
            reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
            static_cast<ULONG>(key.size()), 0)))
      handle_ = nullptr;
  }
  ~KeyHandle() {
    if (handle_) ::BCryptDestroyKey(handle_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  BCRYPT_KEY_HANDLE Get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

const Provider& AesProvider() {
  // Built once, on first use, with thread-safe static initialisation. If opening failed, the null
  // handle stays for the life of the process, and every call with data then returns false.
  static const Provider provider(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_CBC);
  return provider;
}

bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data,
            std::string& out) {
  out.clear();
  // The size limit keeps the data length inside the ULONG that the CNG calls take.
  if ((key.size() != 16 && key.size() != 32) || iv.size() != kAesBlockSize ||
      data.size() % kAesBlockSize != 0 || data.size() > static_cast<std::size_t>(ULONG_MAX / 2))
    return false;
  // Empty data succeeds without making a key.
  if (data.empty()) return true;
  KeyHandle handle(AesProvider().Get(), key);
  if (!handle.Get()) return false;
  // The call updates the vector it is given; work on a copy.
  UCHAR vector[kAesBlockSize];
  for (std::size_t i = 0; i < kAesBlockSize; ++i) vector[i] = static_cast<UCHAR>(iv[i]);
  std::string result(data.size(), '\0');
  auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
  auto* output = reinterpret_cast<PUCHAR>(result.data());
  const ULONG size = static_cast<ULONG>(data.size());
  ULONG written = 0;
  // With flags 0, no padding is added or removed, so a successful call writes exactly size bytes.
  const NTSTATUS status =
      encrypt ? ::BCryptEncrypt(handle.Get(), input, size, nullptr, vector, sizeof vector, output,
                                size, &written, 0)
              : ::BCryptDecrypt(handle.Get(), input, size, nullptr, vector, sizeof vector, output,
                                size, &written, 0);
  if (!Ok(status) || written != size) return false;
  // out changes only on success; every failure leaves it empty as cleared at the top.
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

std::string Sha2(ShaKind kind, std::string_view data) {
  static const Provider sha256(BCRYPT_SHA256_ALGORITHM, nullptr);
  static const Provider sha384(BCRYPT_SHA384_ALGORITHM, nullptr);
  static const Provider sha512(BCRYPT_SHA512_ALGORITHM, nullptr);
  const Provider& provider = kind == ShaKind::Sha256   ? sha256
                             : kind == ShaKind::Sha384 ? sha384
                                                       : sha512;
  // These are the digest sizes in bytes for SHA-256, SHA-384 and SHA-512. The output buffer is
  // made this size for BCryptFinishHash.
  const ULONG size = kind == ShaKind::Sha256 ? 32 : kind == ShaKind::Sha384 ? 48 : 64;
  if (!provider.Get()) return {};
  BCRYPT_HASH_HANDLE hash = nullptr;
  // A fresh hash object is made for each call and destroyed after finishing, whether or not
  // hashing succeeded.
  if (!Ok(::BCryptCreateHash(provider.Get(), &hash, nullptr, 0, nullptr, 0, 0))) return {};
  std::string digest(size, '\0');
  bool ok = true;
  // The data goes in pieces of at most a gigabyte (a ULONG each call).
  std::size_t done = 0;
  // Empty data skips the loop and finishes with nothing hashed, giving the digest of empty input.
  // A 3 GiB input goes in three 1 GiB pieces.
  while (ok && done < data.size()) {
    const std::size_t piece = std::min<std::size_t>(data.size() - done, std::size_t{1} << 30);
    ok = Ok(::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + done)),
                             static_cast<ULONG>(piece), 0));
    done += piece;
  }
  ok = ok && Ok(::BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), size, 0));
  ::BCryptDestroyHash(hash);
  // Any failed step, in the pieces or at the finish, gives an empty string.
  return ok ? digest : std::string();
}

bool RandomBytes(void* out, std::size_t size) {
  auto* p = static_cast<PUCHAR>(out);
  while (size > 0) {
    // The request goes in pieces of at most 1 MiB. A null algorithm handle with the
    // system-preferred flag draws from the system's default generator, so no provider is opened;
    // pieces already filled stay written on failure.
    const ULONG chunk = static_cast<ULONG>(size > (1u << 20) ? (1u << 20) : size);
    if (!Ok(::BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    p += chunk;
    size -= chunk;
  }
  return true;
}

}  // namespace kestrel::platform
