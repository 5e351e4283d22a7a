// The standard security handler: the record of a file's /Encrypt
// dictionary, the file key from the passwords, the password checks, object
// keys, and the encryption and decryption of the strings and streams of
// indirect objects.
//
// Revisions 2 to 4 (RC4 with 40 to 128-bit keys, AES-128) are read and
// written; revisions 5 and 6 (AES-256) are read, and written again when a
// document that uses them is saved. The handler knows nothing of documents:
// the document, the file-to-file operations and direct access each keep one
// and feed it the /Encrypt dictionary and the file identifier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objects/Structure.h"

namespace kestrel {

// How one kind of data (strings, streams, embedded files) is encrypted.
enum class TCryptMethod : uint8_t {
  None,   // the Identity filter: stored as it is
  RC4,    // "V2"
  AESV2,  // AES-128
  AESV3,  // AES-256, with the file key itself as the key of every object
};

// Encryption strengths: what KestrelEncrypt's Strength means, and the
// handler's working algorithm. Reading may also give AES256.
enum TEncryptionAlgorithm : int {
  kRC4_40 = 0,
  kRC4_128 = 1,
  kAES_128 = 2,
  kAES_256 = 3,
};

// What the document keeps of its trailer's /Encrypt dictionary.
struct TPDFEncryption {
  // The trailer has an "Encrypt" entry.
  bool Present = false;
  // The record reflects the current trailer (cleared whenever /Encrypt is
  // written or removed).
  bool Parsed = false;
  // Key length in bits; 0 when not encrypted.
  int32_t KeyBits = 0;
  // /R and /V, kept only when the handler supports the combination;
  // a non-zero Version means "encrypted with a supported handler".
  int32_t Revision = 0;
  int32_t Version = 0;
  Bytes OwnerEntry;  // /O
  Bytes UserEntry;   // /U
  int32_t Permissions = 0;  // /P, as its 32-bit pattern
  // Some crypt filter in use is AES.
  bool UsesAES = false;
  // Revisions 5 and 6: /OE, /UE and /Perms.
  Bytes OwnerKeyEntry;
  Bytes UserKeyEntry;
  Bytes PermsEntry;
  // /EncryptMetadata (true when absent).
  bool EncryptMetadata = true;
  // The crypt filters of strings, streams and embedded files.
  TCryptMethod StringMethod = TCryptMethod::None;
  TCryptMethod StreamMethod = TCryptMethod::None;
  TCryptMethod FileMethod = TCryptMethod::None;
  // Every crypt filter of /CF by name, for streams that name their own.
  std::vector<std::pair<Bytes, TCryptMethod>> NamedFilters;
};

// The permission value made of eight yes/no flags, with its check byte:
// bits 0-7 the flags, bits 16-23 the flags XOR 0xCD. A flag counts as
// allowed only when it is exactly 1.
int32_t EncodePermissions(int32_t print, int32_t copy, int32_t modify, int32_t annotate,
                          int32_t formFill, int32_t accessibility, int32_t assembly,
                          int32_t highQualityPrint);
// True when bits 16-23 of `permissions` are bits 0-7 XOR 0xCD.
bool PermissionsCheckByteValid(int32_t permissions);

class TPDFSecurityHandler {
 public:
  // ---- the record
  // Reads the record from the value of the trailer's /Encrypt (references
  // already followed; nullptr when the trailer has no such entry). Never
  // fails: anything not understood leaves the handler unsupported.
  void ReadRecord(const TPDFObject* encrypt);
  const TPDFEncryption& Record() const { return record_; }
  // Marks the record stale; the owner reads it again before the next query.
  void Invalidate() { record_.Parsed = false; }
  bool Parsed() const { return record_.Parsed; }
  // 0 not encrypted, 1 encrypted with a supported handler, 2 unsupported.
  int Status() const;
  // 1 for RC4, 2 for AES; 0 when not encrypted or unsupported.
  int AlgorithmCode() const;
  // The working algorithm that the record calls for.
  TEncryptionAlgorithm Algorithm() const { return algorithm_; }

  // The first string of the trailer's /ID (an input of revisions 2 to 4).
  void SetFileIdentifier(std::string_view first) { fileId_.assign(first); }
  const Bytes& FileIdentifier() const { return fileId_; }

  // ---- passwords (host text, 8-bit)
  // Whether `password` is the user or the owner password. Both answer at
  // once when the status is not 1: yes for an empty password, no for any
  // other. Neither changes the key that objects are encrypted with.
  bool CheckUserPassword(std::string_view password);
  bool CheckOwnerPassword(std::string_view password);
  // The user check, then the owner check when that fails. On success the
  // password is remembered and its file key becomes the key of the
  // objects; on failure the remembered password is cleared.
  bool AcceptPassword(std::string_view password);
  // KestrelSetPassword's answer: 3 not encrypted, 4 unsupported handler,
  // 0 neither password, 1 user only, 2 owner only, 5 both; accepts the
  // password as AcceptPassword does.
  int SetPassword(std::string_view password);
  // "!" and the last accepted password, or empty when none was.
  const Bytes& RememberedPassword() const { return remembered_; }
  bool PasswordKnown() const { return !remembered_.empty(); }
  // Forgets the key and the remembered password.
  void ForgetKey();
  // The file key in use for the objects (empty when none is known).
  const Bytes& FileKey() const { return objectKeyBase_; }

  // ---- applying encryption (strengths 0, 1 and 2)
  // Computes /O, /U and /P from the passwords and the permission value and
  // makes the result the key of the objects. The file identifier must be
  // set first. False for another strength.
  bool SetUpEncryption(std::string_view owner, std::string_view user, int strength,
                       int32_t permissions);
  // A new /Encrypt dictionary in `pool` describing the present encryption
  // (the record as set up, read, or taken from a fingerprint). With
  // `writeLength` a /Length is written for 40-bit keys too.
  TPDFDictionary* NewEncryptDictionary(TPDFStructure& pool, bool writeLength) const;

  // ---- fingerprints
  // The fingerprint text (upper-case hexadecimal) for the present record,
  // key and the /ID array written as `idText`. Empty without a known key.
  Bytes Fingerprint(std::string_view idText) const;
  struct TFingerprint {
    Bytes Owner, User, IdText, Key, OwnerKey, UserKey, Perms;
    int32_t KeyBits = 0, Permissions = 0, Version = 0, Revision = 0;
  };
  // Reads a fingerprint; false when it does not carry the marker or its key
  // does not fit the revision it names.
  static bool ReadFingerprint(std::string_view text, TFingerprint& out);
  // Takes the record and key from a fingerprint (the owner sets /ID).
  void AdoptFingerprint(const TFingerprint& fingerprint);

  // ---- objects
  // Whether objects can be encrypted and decrypted now: status 1 and a key
  // known (or nothing that needs a key).
  bool CanCrypt() const;
  // The key of object (number, generation) for RC4 or AES-128: the file
  // key, the number's three low bytes, the generation's two low bytes and
  // for AES "sAlT", through MD5, cut to min(key length + 5, 16). AES-256
  // uses the file key itself.
  Bytes ObjectKey(int32_t number, int32_t generation, TCryptMethod method) const;
  // Encrypts or decrypts every string and stream of one object tree in
  // place with the keys of object (number, generation). The data that the
  // file format leaves unencrypted is skipped: cross-reference streams,
  // signature contents, metadata when /EncryptMetadata is false. Broken
  // data is left as it is.
  void EncryptObject(TPDFObject* obj, int32_t number, int32_t generation);
  void DecryptObject(TPDFObject* obj, int32_t number, int32_t generation);
  // Takes a /Crypt filter (which only a decrypted stream may drop) out of
  // a stream's /Filter and /DecodeParms. Nothing for other objects.
  static void RemoveCryptFilter(TPDFObject* obj);
  // One string or stream's data on its own.
  Bytes CryptData(std::string_view data, int32_t number, int32_t generation, TCryptMethod method,
                  bool encrypt) const;

  // ---- KestrelSecurityInfo
  // The code for one item (see the API documentation). 13 is AES 256-bit.
  int SecurityInfo(int item);

 private:
  struct TKeyResult {
    bool Match = false;
    Bytes Key;
  };
  // Revisions 2-4.
  Bytes ComputeOwnerEntry(std::string_view owner, std::string_view user) const;
  Bytes FileKeyFor(std::string_view paddedUser) const;
  Bytes UserEntryFor(std::string_view key) const;
  TKeyResult CheckUserLegacy(std::string_view password) const;
  TKeyResult CheckOwnerLegacy(std::string_view password) const;
  // Revisions 5 and 6.
  TKeyResult CheckModern(std::string_view password, bool owner) const;
  // Either revision family, trying the password in the text forms it may
  // have been written in.
  TKeyResult Check(std::string_view password, bool owner) const;
  void Crypt(TPDFObject* obj, int32_t number, int32_t generation, bool encrypt, int depth);
  std::size_t KeyLength() const;

  TPDFEncryption record_;
  TEncryptionAlgorithm algorithm_ = kRC4_40;
  Bytes fileId_;
  Bytes objectKeyBase_;
  Bytes remembered_;
  // A file key is known: from an accepted password, from setting up
  // encryption, or from a fingerprint.
  bool haveKey_ = false;
};

}  // namespace kestrel
