/*
 * Implements the "Standard" security handler. It reads an /Encrypt dictionary into a record,
 * checks user and owner passwords for revisions 2 to 6, derives the file key and per-object keys,
 * and encrypts or decrypts objects in place. ReadRecord fills record_, which Status, KeyLength and
 * every password check read. AcceptPassword, SetUpEncryption or AdoptFingerprint stores the file
 * key in objectKeyBase_ and sets haveKey_, and Crypt needs that key before it walks strings,
 * arrays, dictionaries and streams. Fingerprints carry the record and key as hex text between
 * documents. SecurityInfo turns the record into small answer codes for the host.
 */
#include "document/Encrypt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Limits.h"
#include "Utf8.h"
#include "document/AES.h"
#include "document/Digest.h"
#include "document/RC4.h"
#include "document/TextConvert.h"
#include "objects/Parser.h"
#include "platform/Crypto.h"
#include "platform/SASLprep.h"

namespace kestrel {

namespace {

// The 32 bytes that pad every password of revisions 2 to 4.
constexpr unsigned char kPaddingBytes[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// The view is given an explicit length because the table holds zero bytes, at which a C-string
// constructor would stop.
const std::string_view kPadding(reinterpret_cast<const char*>(kPaddingBytes), 32);

// The fixed key that fingerprints are enciphered with, and their marker.
constexpr std::string_view kFingerprintKey = "Fp7Rq2Lm9Xw4Z";
// ReadFingerprint refuses any text whose deciphered form does not begin with this marker.
constexpr std::string_view kFingerprintMarker = "KestrelFingerprint";

// Passwords of revisions 5 and 6 are cut to this many bytes of UTF-8.
constexpr std::size_t kMaxModernPassword = 127;

// The password is cut to 32 bytes, then filled from the start of the padding. A 5-byte password
// gets the first 27 padding bytes, an empty one becomes the padding itself, and a 40-byte one
// loses its last 8 bytes.
Bytes Pad(std::string_view password) {
  Bytes out(password.substr(0, 32));
  out.append(kPadding.substr(0, 32 - out.size()));
  return out;
}

// Bytes go out low first, so 0xFFFFFFFC is appended as FC FF FF FF.
void AppendLE32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Each key byte is XORed with `with`; the RC4 loops use values 1 to 19, and 0 gives the key back
// unchanged.
Bytes XorKey(std::string_view key, int with) {
  Bytes out(key);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ with);
  return out;
}

// Constant-time comparison is not needed here (nothing secret is compared
// against attacker timing), but the lengths must be checked.
bool SamePrefix(std::string_view a, std::string_view b, std::size_t length) {
  return a.size() >= length && b.size() >= length && a.substr(0, length) == b.substr(0, length);
}

// A number read from the dictionary as its 32-bit pattern: /P is written
// by some producers as an unsigned value.
int32_t Int32Pattern(double value) {
  // NaN and infinities read as 0.
  if (!std::isfinite(value)) return 0;
  const double t = std::trunc(value);
  if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<int32_t>(t);
  // Values above the int32 range but within uint32 keep their bit pattern: 4294967292 reads as -4.
  // Anything outside both ranges reads as 0.
  if (t > 2147483647.0 && t <= 4294967295.0) return static_cast<int32_t>(static_cast<uint32_t>(t));
  return 0;
}

const TPDFDictionary* DictionaryOf(const TPDFObject* obj) {
  // Only one level of indirection is followed.
  if (obj && obj->AsIndRef()) obj = obj->AsIndRef()->Resolve();
  return obj ? obj->AsDictionary() : nullptr;
}

const TPDFObject* ValueOf(const TPDFDictionary* dict, std::string_view key) {
  if (!dict) return nullptr;
  return dict->GetValue(key, true);
}

bool NumberOf(const TPDFDictionary* dict, std::string_view key, double& out) {
  const TPDFObject* v = ValueOf(dict, key);
  if (!v || !v->AsNumeric()) return false;
  out = v->AsNumeric()->Value();
  // The value is written to `out` even when it is not finite and false is returned.
  return std::isfinite(out);
}

Bytes NameOf(const TPDFDictionary* dict, std::string_view key) {
  const TPDFObject* v = ValueOf(dict, key);
  return v && v->AsName() ? v->AsName()->Value() : Bytes();
}

Bytes StringOf(const TPDFDictionary* dict, std::string_view key) {
  const TPDFObject* v = ValueOf(dict, key);
  return v && v->AsString() ? v->AsString()->Value() : Bytes();
}

// A key length in bits that RC4 can take: a multiple of 8 from 40 to 128.
bool ValidRC4Bits(double bits) {
  // For example, 40, 48 and 128 pass, while 44 fails the modulo test and 136 fails the range.
  return bits >= 40 && bits <= 128 && std::fmod(bits, 8) == 0;
}

// The method of a crypt filter by name: "Identity", or an entry of /CF.
bool CryptFilterMethod(const TPDFDictionary* filters, std::string_view name, TCryptMethod& method,
                       double& lengthOut) {
  // Identity, and any filter without /Length, report 0.
  lengthOut = 0;
  if (name == "Identity") {
    method = TCryptMethod::None;
    return true;
  }
  const TPDFDictionary* filter = DictionaryOf(ValueOf(filters, name));
  if (!filter) return false;
  const Bytes cfm = NameOf(filter, "CFM");
  // A filter with no /CFM counts as no encryption.
  if (cfm.empty() || cfm == "None") {
    method = TCryptMethod::None;
  } else if (cfm == "V2") {
    method = TCryptMethod::RC4;
  } else if (cfm == "AESV2") {
    method = TCryptMethod::AESV2;
  } else if (cfm == "AESV3") {
    method = TCryptMethod::AESV3;
  } else {
    // An unknown /CFM makes the caller reject the whole dictionary.
    return false;
  }
  // /Length is optional; when it is missing, lengthOut stays 0.
  NumberOf(filter, "Length", lengthOut);
  return true;
}

bool IsAES(TCryptMethod m) {
  return m == TCryptMethod::AESV2 || m == TCryptMethod::AESV3;
}

// ---- text forms of a password


Bytes HostToUtf8(std::string_view host) {
  Bytes out;
  out.reserve(host.size() * 2);
  // Each host byte is read as Windows-1252 and re-encoded, so ASCII passes through unchanged.
  for (unsigned char c : host) AppendUtf8(out, Win1252ToUnicode(c));
  return out;
}

// Decodes UTF-8 strictly (no overlong forms, no surrogates); false when the
// text is not UTF-8.
bool DecodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra;
    char32_t code;
    if (c < 0x80) {
      extra = 0;
      code = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // All continuation bytes must lie inside the text: a lone "\xC3" at the end fails here.
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // Three-byte forms below U+0800 are overlong and D800 to DFFF are surrogates. Four-byte forms
    // must fall in 10000 to 10FFFF. Two-byte overlongs were already excluded by the C2 lower
    // bound.
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    out += code;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

bool HasNonAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// The byte forms a password of revisions 2 to 4 is tried in: the host's
// bytes as given (Windows-1252, which agrees with PDFDocEncoding on
// letters), then, when the host passed UTF-8, its characters in
// Windows-1252.
std::vector<Bytes> LegacyForms(std::string_view password) {
  // The host's bytes unchanged are always the first form tried.
  std::vector<Bytes> forms{Bytes(password)};
  std::u32string codes;
  if (HasNonAscii(password) && DecodeUtf8(password, codes)) {
    Bytes latin;
    bool all = true;
    for (char32_t c : codes) {
      const unsigned char b = UnicodeToWin1252(c);
      // A '?' produced for any character other than '?' marks a character with no Windows-1252
      // byte. The converted form is then dropped.
      if (b == '?' && c != U'?') all = false;
      latin += static_cast<char>(b);
    }
    // Pure ASCII never gets here, and a form equal to the first is not tried twice.
    if (all && latin != forms[0]) forms.push_back(latin);
  }
  return forms;
}

Bytes PrepareModern(std::string_view utf8) {
  Bytes prepared;
  // Text the preparation refuses is used as it is: some producers do not
  // prepare their passwords.
  if (!platform::SASLprep(utf8, prepared)) prepared.assign(utf8);
  // The cut is applied after preparation, so the limit counts prepared bytes.
  if (prepared.size() > kMaxModernPassword) prepared.resize(kMaxModernPassword);
  return prepared;
}

// The UTF-8 forms a password of revisions 5 and 6 is tried in: the host
// text (Windows-1252) converted to UTF-8, then the host's bytes themselves
// when they already are UTF-8; each prepared by SASLprep.
std::vector<Bytes> ModernForms(std::string_view password) {
  // For ASCII both readings give the same bytes, so only this form is tried.
  std::vector<Bytes> forms{PrepareModern(HostToUtf8(password))};
  std::u32string codes;
  if (HasNonAscii(password) && DecodeUtf8(password, codes)) {
    Bytes asUtf8 = PrepareModern(password);
    if (asUtf8 != forms[0]) forms.push_back(std::move(asUtf8));
  }
  return forms;
}

// The hash of revisions 5 (SHA-256 once) and 6 (the iterated hash over
// SHA-256, -384 and -512 with AES-128 in between).
Bytes ModernHash(int revision, std::string_view password, std::string_view salt,
                 std::string_view userData) {
  // The input is password, salt and userData in that order. userData is the first 48 bytes of /U
  // for owner checks and empty for user checks.
  Bytes input;
  input.reserve(password.size() + salt.size() + userData.size());
  input.append(password).append(salt).append(userData);
  Bytes k = platform::Sha2(platform::ShaKind::Sha256, input);
  // Revision 5 stops at this single SHA-256.
  if (revision < 6 || k.size() != 32) return k;
  Bytes e;
  Bytes k1;
  for (int round = 0;; ++round) {
    const std::size_t unit = password.size() + k.size() + userData.size();
    k1.clear();
    k1.reserve(unit * 64);
    // K1 is 64 copies of password, K and userData.
    for (int r = 0; r < 64; ++r) k1.append(password).append(k).append(userData);
    // The cipher is AES-128-CBC, keyed with the first 16 bytes of K and using the next 16 as the
    // IV. A failure returns an empty hash, which CheckModern treats as no match.
    if (!platform::AesCbcEncrypt(std::string_view(k).substr(0, 16),
                                 std::string_view(k).substr(16, 16), k1, e))
      return {};
    int sum = 0;
    for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[static_cast<std::size_t>(i)]);
    // The sum of the first 16 bytes of E, mod 3, picks the hash; since 256 leaves 1 mod 3, this
    // equals E's first 16 bytes read as a number, mod 3. For example, a sum of 300 gives 0 and
    // selects SHA-256.
    const platform::ShaKind kind = sum % 3 == 0   ? platform::ShaKind::Sha256
                                   : sum % 3 == 1 ? platform::ShaKind::Sha384
                                                  : platform::ShaKind::Sha512;
    k = platform::Sha2(kind, e);
    if (k.size() < 32) return {};
    // At least 64 rounds, then on until the last byte of E is at most the
    // number of rounds done less 32.
    const int done = round + 1;
    // After round 64 the loop ends if E's last byte is at most 32; after round 70 the limit is 38.
    // A byte never exceeds 255, so the loop ends by round 287 at the latest.
    if (done >= 64 && static_cast<unsigned char>(e.back()) <= done - 32) break;
  }
  // SHA-384 and SHA-512 give 48 and 64 bytes; only the first 32 are kept.
  return k.substr(0, 32);
}

// The result is always 8 uppercase digits, high digit first: 255 gives "000000FF".
Bytes Hex8(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Bytes out(8, '0');
  for (int i = 7; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 15];
    value >>= 4;
  }
  return out;
}

// Reads 8 hexadecimal digits; an unreadable number reads as 0.
uint32_t ReadHex8(std::string_view& in) {
  // Up to 8 characters are consumed even when they turn out not to be hex. Fewer than 8 left also
  // reads as 0, and the rest is consumed.
  const std::string_view digits = in.substr(0, 8);
  in.remove_prefix(digits.size());
  uint32_t value = 0;
  for (char c : digits) {
    const int d = HexValue(static_cast<unsigned char>(c));
    if (d < 0) return 0;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return digits.size() == 8 ? value : 0;
}

Bytes ReadField(std::string_view& in) {
  const uint32_t length = ReadHex8(in);
  // The length is clamped to what remains, so truncated text yields a short field instead of
  // reading past the end. On empty input the field is empty.
  const std::string_view field = in.substr(0, std::min<std::size_t>(length, in.size()));
  in.remove_prefix(field.size());
  return Bytes(field);
}

void AppendField(Bytes& out, std::string_view field) {
  // Each field is an 8-digit hex length followed by the raw bytes: "abc" becomes "00000003abc".
  out += Hex8(static_cast<uint32_t>(field.size()));
  out.append(field);
}

}  // namespace

// Only an argument of exactly 1 sets its bit, in argument order from bit 0. Bits 16 to 23 carry
// the low byte XOR 0xCD. For example, print and copy give f = 3, check byte 0xCE and a result of
// 0xCE0003, which is 13500419.
int32_t EncodePermissions(int32_t print, int32_t copy, int32_t modify, int32_t annotate,
                          int32_t formFill, int32_t accessibility, int32_t assembly,
                          int32_t highQualityPrint) {
  const int32_t flags[8] = {print,    copy,          modify,   annotate,
                            formFill, accessibility, assembly, highQualityPrint};
  int32_t f = 0;
  for (int i = 0; i < 8; ++i)
    if (flags[i] == 1) f |= 1 << i;
  return f + (((f ^ 0xABCD) & 0xFF) << 16);
}

bool PermissionsCheckByteValid(int32_t permissions) {
  const uint32_t p = static_cast<uint32_t>(permissions);
  // This is the check byte EncodePermissions writes: bits 16 to 23 must equal the low byte XOR
  // 0xCD.
  return ((p >> 16) & 0xFF) == ((p & 0xFF) ^ 0xCD);
}

// ---- the record

void TPDFSecurityHandler::ReadRecord(const TPDFObject* encrypt) {
  // The record is reset first, so every early return leaves Version 0. Status then reports 2 when
  // an /Encrypt was present and 0 when it was not.
  record_ = TPDFEncryption();
  record_.Parsed = true;
  record_.Present = encrypt != nullptr;
  algorithm_ = kRC4_40;
  const TPDFDictionary* dict = DictionaryOf(encrypt);
  if (!dict || NameOf(dict, "Filter") != "Standard") return;

  double v = 0, r = 0, length = 0, p = 0;
  NumberOf(dict, "V", v);
  NumberOf(dict, "R", r);
  const bool hasLength = NumberOf(dict, "Length", length);
  NumberOf(dict, "P", p);
  TPDFEncryption rec;
  rec.Parsed = true;
  rec.Present = true;
  rec.OwnerEntry = StringOf(dict, "O");
  rec.UserEntry = StringOf(dict, "U");
  rec.Permissions = Int32Pattern(p);
  // /EncryptMetadata is taken only when it is a boolean; the RC4 branch below forces it to true
  // anyway.
  if (const TPDFObject* meta = ValueOf(dict, "EncryptMetadata"); meta && meta->AsBoolean())
    rec.EncryptMetadata = meta->AsBoolean()->Value;
  TEncryptionAlgorithm algorithm;

  // Only V1 or V2 with R2 or R3, V4 with R4, and V5 with R5 or R6 are understood.
  if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
    // RC4 throughout; revision 2 always has a 40-bit key, /V 2 gives the
    // length (40 when missing).
    double bits = 40;
    // For example, V2 R3 with /Length 128 gives 128 bits. V1, R2, or a /Length of 0 keep 40 bits.
    if (v == 2 && r == 3 && hasLength && length != 0) bits = length;
    if (!ValidRC4Bits(bits)) return;
    rec.KeyBits = static_cast<int32_t>(bits);
    rec.StringMethod = rec.StreamMethod = rec.FileMethod = TCryptMethod::RC4;
    rec.EncryptMetadata = true;
    algorithm = bits == 40 ? kRC4_40 : kRC4_128;
  } else if ((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6))) {
    const TPDFDictionary* filters = DictionaryOf(ValueOf(dict, "CF"));
    Bytes strF = NameOf(dict, "StrF");
    Bytes stmF = NameOf(dict, "StmF");
    // A missing /StrF or /StmF means Identity, and a missing /EFF follows /StmF.
    if (strF.empty()) strF = "Identity";
    if (stmF.empty()) stmF = "Identity";
    Bytes eff = NameOf(dict, "EFF");
    if (eff.empty()) eff = stmF;
    double strLength = 0, stmLength = 0, effLength = 0;
    // An unknown filter name or method in any of the three rejects the whole dictionary.
    if (!CryptFilterMethod(filters, strF, rec.StringMethod, strLength) ||
        !CryptFilterMethod(filters, stmF, rec.StreamMethod, stmLength) ||
        !CryptFilterMethod(filters, eff, rec.FileMethod, effLength))
      return;
    if (filters) {
      // Every /CF entry with a known method is kept, so that Crypt can honour streams that name
      // their own crypt filter.
      for (const TPDFDictionary::Entry& e : filters->Entries()) {
        TCryptMethod method;
        double unused;
        if (CryptFilterMethod(filters, e.Key->Value(), method, unused))
          rec.NamedFilters.emplace_back(e.Key->Value(), method);
      }
    }
    const TCryptMethod methods[3] = {rec.StringMethod, rec.StreamMethod, rec.FileMethod};
    bool rc4 = false, aes128 = false, aes256 = false;
    for (TCryptMethod m : methods) {
      rc4 |= m == TCryptMethod::RC4;
      aes128 |= m == TCryptMethod::AESV2;
      aes256 |= m == TCryptMethod::AESV3;
    }
    if (v == 5) {
      // AES-256 only, with the longer entries of these revisions.
      if (rc4 || aes128 || rec.OwnerEntry.size() < 48 || rec.UserEntry.size() < 48) return;
      rec.OwnerKeyEntry = StringOf(dict, "OE");
      rec.UserKeyEntry = StringOf(dict, "UE");
      rec.PermsEntry = StringOf(dict, "Perms");
      // /OE and /UE hold the 32-byte wrapped file key that CheckModern unwraps.
      if (rec.OwnerKeyEntry.size() < 32 || rec.UserKeyEntry.size() < 32) return;
      rec.KeyBits = 256;
      algorithm = kAES_256;
    } else {
      if (aes256) return;
      // The key length: 128 bits for AES; for RC4 the dictionary's /Length
      // in bits, else the crypt filter's, which producers write in bytes
      // or in bits.
      double bits = 128;
      if (!aes128) {
        // Values from 5 to 16 are read as bytes and larger valid ones as bits. For example, a
        // filter /Length of 16 gives 128 bits, 128 gives 128, and 5 gives 40. A valid dictionary
        // /Length takes precedence over all of these.
        const double filterLength = strLength != 0 ? strLength : stmLength;
        if (hasLength && ValidRC4Bits(length)) {
          bits = length;
        } else if (filterLength >= 5 && filterLength <= 16) {
          bits = filterLength * 8;
        } else if (ValidRC4Bits(filterLength)) {
          bits = filterLength;
        }
      }
      rec.KeyBits = static_cast<int32_t>(bits);
      // Any RC4 length other than 40, such as 64 bits, maps to kRC4_128.
      algorithm = aes128 ? kAES_128 : (bits == 40 ? kRC4_40 : kRC4_128);
    }
    rec.UsesAES = IsAES(rec.StringMethod) || IsAES(rec.StreamMethod) || IsAES(rec.FileMethod);
  } else {
    return;
  }
  // Revisions 2 to 4 need whole 32-byte /O and /U entries.
  if (r <= 4 && (rec.OwnerEntry.size() < 32 || rec.UserEntry.size() < 32)) return;
  // Version is set only here, so a nonzero Version marks a fully accepted record.
  rec.Version = static_cast<int32_t>(v);
  rec.Revision = static_cast<int32_t>(r);
  record_ = std::move(rec);
  algorithm_ = algorithm;
}

// 0 means no /Encrypt, 1 means the record was understood, and 2 means it is present but
// unreadable.
int TPDFSecurityHandler::Status() const {
  if (!record_.Present) return 0;
  return record_.Version != 0 ? 1 : 2;
}

// The result is 1 for RC4 or 2 when any of the three methods is AES, but only for an understood
// record.
int TPDFSecurityHandler::AlgorithmCode() const {
  if (Status() != 1) return 0;
  return record_.UsesAES ? 2 : 1;
}

std::size_t TPDFSecurityHandler::KeyLength() const {
  if (record_.Revision >= 5) return 32;
  if (record_.Revision == 2) return 5;
  // For example, 40 bits give 5 bytes and 128 give 16; the clamp keeps odd KeyBits inside 5 to 16.
  return static_cast<std::size_t>(std::clamp(record_.KeyBits / 8, 5, 16));
}

// ---- revisions 2 to 4

Bytes TPDFSecurityHandler::ComputeOwnerEntry(std::string_view owner,
                                             std::string_view user) const {
  const std::size_t n = KeyLength();
  // An empty owner password falls back to the user password.
  Bytes digest = MD5Bytes(Pad(owner.empty() ? user : owner));
  if (record_.Revision >= 3)
    for (int i = 0; i < 50; ++i) digest = MD5Bytes(std::string_view(digest).substr(0, n));
  const Bytes key = digest.substr(0, n);
  Bytes entry = RC4(key, Pad(user));
  if (record_.Revision >= 3)
    for (int i = 1; i <= 19; ++i) entry = RC4(XorKey(key, i), entry);
  return entry;
}

Bytes TPDFSecurityHandler::FileKeyFor(std::string_view paddedUser) const {
  const std::size_t n = KeyLength();
  TMD5 md5;
  md5.Update(paddedUser);
  // /O enters the hash, so SetUpEncryption must compute it before the file key.
  md5.Update(std::string_view(record_.OwnerEntry).substr(0, 32));
  Bytes p;
  // /P is hashed as its 4 little-endian bytes, so -4 enters as FC FF FF FF.
  AppendLE32(p, static_cast<uint32_t>(record_.Permissions));
  md5.Update(p);
  md5.Update(fileId_);
  // These four 0xFF bytes are added only for revision 4 and later when metadata stays plain.
  if (record_.Revision >= 4 && !record_.EncryptMetadata) md5.Update("\xFF\xFF\xFF\xFF", 4);
  const TMD5::Digest d = md5.Final();
  Bytes digest(reinterpret_cast<const char*>(d.data()), d.size());
  if (record_.Revision >= 3)
    for (int i = 0; i < 50; ++i) digest = MD5Bytes(std::string_view(digest).substr(0, n));
  return digest.substr(0, n);
}

Bytes TPDFSecurityHandler::UserEntryFor(std::string_view key) const {
  // Revision 2 encrypts the 32 padding bytes directly.
  if (record_.Revision == 2) return RC4(key, kPadding);
  // Later revisions encrypt the 16-byte MD5 of the padding and file identifier, apply 19 more
  // passes, and fill to 32 bytes with zeros.
  Bytes entry = RC4(key, MD5Bytes(Bytes(kPadding) + fileId_));
  for (int i = 1; i <= 19; ++i) entry = RC4(XorKey(key, i), entry);
  entry.append(16, '\0');
  return entry;
}

TPDFSecurityHandler::TKeyResult TPDFSecurityHandler::CheckUserLegacy(
    std::string_view password) const {
  TKeyResult result;
  result.Key = FileKeyFor(Pad(password));
  // Revision 3 and later compare only 16 bytes, because the last 16 here are zeros, which the
  // file's /U need not hold.
  const std::size_t compared = record_.Revision == 2 ? 32 : 16;
  result.Match = SamePrefix(UserEntryFor(result.Key), record_.UserEntry, compared);
  return result;
}

TPDFSecurityHandler::TKeyResult TPDFSecurityHandler::CheckOwnerLegacy(
    std::string_view password) const {
  const std::size_t n = KeyLength();
  Bytes digest = MD5Bytes(Pad(password));
  if (record_.Revision >= 3)
    for (int i = 0; i < 50; ++i) digest = MD5Bytes(std::string_view(digest).substr(0, n));
  const Bytes key = digest.substr(0, n);
  // Decrypting /O yields the padded user password. Pad leaves 32 bytes unchanged, so
  // CheckUserLegacy can take it as it is and return the file key.
  Bytes user = record_.OwnerEntry.substr(0, 32);
  if (record_.Revision == 2) {
    user = RC4(key, user);
  } else {
    // Pass 0 uses the plain key, undoing the first RC4 of ComputeOwnerEntry last.
    for (int i = 19; i >= 0; --i) user = RC4(XorKey(key, i), user);
  }
  return CheckUserLegacy(user);
}

// ---- revisions 5 and 6

TPDFSecurityHandler::TKeyResult TPDFSecurityHandler::CheckModern(std::string_view password,
                                                                 bool owner) const {
  TKeyResult result;
  const std::string_view o(record_.OwnerEntry);
  const std::string_view u(record_.UserEntry);
  const std::string_view entry = owner ? o : u;
  // Owner checks also hash the first 48 bytes of /U; user checks hash nothing more.
  const std::string_view userData = owner ? u.substr(0, 48) : std::string_view();
  const Bytes hash = ModernHash(record_.Revision, password, entry.substr(32, 8), userData);
  // On a mismatch the result has Match false and an empty key.
  if (hash.size() != 32 || hash != entry.substr(0, 32)) return result;
  const Bytes intermediate =
      ModernHash(record_.Revision, password, entry.substr(40, 8), userData);
  const std::string_view wrapped =
      std::string_view(owner ? record_.OwnerKeyEntry : record_.UserKeyEntry).substr(0, 32);
  const Bytes zero(16, '\0');
  Bytes key;
  if (intermediate.size() != 32 || !platform::AesCbcDecrypt(intermediate, zero, wrapped, key) ||
      key.size() != 32)
    return result;
  // /Perms, enciphered with the file key, carries "adb" at bytes 9 to 11:
  // a key that does not give it back is not the file's.
  if (record_.PermsEntry.size() >= 16) {
    Bytes perms;
    if (!platform::AesCbcDecrypt(key, zero, std::string_view(record_.PermsEntry).substr(0, 16),
                                 perms) ||
        perms.substr(9, 3) != "adb")
      return result;
  }
  result.Match = true;
  result.Key = std::move(key);
  return result;
}

TPDFSecurityHandler::TKeyResult TPDFSecurityHandler::Check(std::string_view password,
                                                           bool owner) const {
  if (record_.Revision >= 5) {
    // The forms are tried in order, and the first match wins, carrying its file key.
    for (const Bytes& form : ModernForms(password)) {
      TKeyResult r = CheckModern(form, owner);
      if (r.Match) return r;
    }
    return {};
  }
  for (const Bytes& form : LegacyForms(password)) {
    TKeyResult r = owner ? CheckOwnerLegacy(form) : CheckUserLegacy(form);
    if (r.Match) return r;
  }
  return {};
}

bool TPDFSecurityHandler::CheckUserPassword(std::string_view password) {
  // Without an understood record, only the empty password is accepted.
  if (Status() != 1) return password.empty();
  return Check(password, false).Match;
}

bool TPDFSecurityHandler::CheckOwnerPassword(std::string_view password) {
  if (Status() != 1) return password.empty();
  return Check(password, true).Match;
}

bool TPDFSecurityHandler::AcceptPassword(std::string_view password) {
  if (Status() != 1) {
    if (password.empty()) {
      // The leading "!" keeps remembered_ non-empty even for an empty password; SecurityInfo
      // strips it again. No key is set in this case.
      remembered_ = "!";
      return true;
    }
    remembered_.clear();
    return false;
  }
  TKeyResult r = Check(password, false);
  // The user password is tried before the owner password.
  if (!r.Match) r = Check(password, true);
  if (!r.Match) {
    // A failed attempt forgets the remembered password but keeps any key from an earlier success.
    remembered_.clear();
    return false;
  }
  remembered_ = "!";
  remembered_.append(password);
  objectKeyBase_ = std::move(r.Key);
  haveKey_ = true;
  return true;
}

int TPDFSecurityHandler::SetPassword(std::string_view password) {
  const int status = Status();
  // 3 means not encrypted and 4 means unreadable. Otherwise the result is 1 for user, 2 for owner,
  // 5 for both and 0 for neither. For example, an owner-only password gives 2 and is also accepted
  // as the current password.
  if (status == 0) return 3;
  if (status == 2) return 4;
  const bool user = Check(password, false).Match;
  const bool owner = Check(password, true).Match;
  AcceptPassword(password);
  return user && owner ? 5 : user ? 1 : owner ? 2 : 0;
}

void TPDFSecurityHandler::ForgetKey() {
  objectKeyBase_.clear();
  remembered_.clear();
  haveKey_ = false;
}

// ---- applying encryption

bool TPDFSecurityHandler::SetUpEncryption(std::string_view owner, std::string_view user,
                                          int strength, int32_t permissions) {
  if (strength < kRC4_40 || strength > kAES_128) return false;
  // The low four bits carry the basic rights and the next four the extended ones. Starting from
  // -4, each missing right clears its bit. For example, permissions 1 at kRC4_128 keep only bit 4
  // of these, giving -4 - 3896 = -3900. At kRC4_40 the extended bits stay set.
  const int basic = permissions & 0x0F;
  const int extended = (permissions >> 4) & 0x0F;
  int32_t p = -4;
  if (!(basic & 1)) p &= ~4;
  if (!(basic & 4)) p &= ~8;
  if (!(basic & 2)) p &= ~16;
  if (!(basic & 8)) p &= ~32;
  if (strength != kRC4_40) {
    if (!(extended & 1)) p &= ~256;
    if (!(extended & 2)) p &= ~512;
    if (!(extended & 4)) p &= ~1024;
    if (!(extended & 8)) p &= ~2048;
  }
  TPDFEncryption rec;
  rec.Present = true;
  rec.Parsed = true;
  rec.Permissions = p;
  switch (strength) {
    case kRC4_40:
      rec.Version = 1;
      rec.Revision = 2;
      rec.KeyBits = 40;
      rec.StringMethod = rec.StreamMethod = rec.FileMethod = TCryptMethod::RC4;
      break;
    case kRC4_128:
      rec.Version = 2;
      rec.Revision = 3;
      rec.KeyBits = 128;
      rec.StringMethod = rec.StreamMethod = rec.FileMethod = TCryptMethod::RC4;
      break;
    default:
      rec.Version = 4;
      rec.Revision = 4;
      rec.KeyBits = 128;
      rec.StringMethod = rec.StreamMethod = rec.FileMethod = TCryptMethod::AESV2;
      rec.UsesAES = true;
      break;
  }
  // record_ must be in place before the steps below, since they read Revision and KeyLength.
  record_ = std::move(rec);
  algorithm_ = static_cast<TEncryptionAlgorithm>(strength);
  // /O is computed before the file key because FileKeyFor hashes it. No password is remembered
  // here.
  record_.OwnerEntry = ComputeOwnerEntry(owner, user);
  objectKeyBase_ = FileKeyFor(Pad(user));
  record_.UserEntry = UserEntryFor(objectKeyBase_);
  haveKey_ = true;
  return true;
}

TPDFDictionary* TPDFSecurityHandler::NewEncryptDictionary(TPDFStructure& pool,
                                                          bool writeLength) const {
  TPDFDictionary* dict = pool.NewDictionary();
  const bool modern = record_.Revision >= 5;
  const bool crypt = record_.Version >= 4;
  dict->SetValueByName("Filter", pool.SharedName("Standard"));
  dict->SetValueByName("V", pool.NewNumber(record_.Version));
  dict->SetValueByName("R", pool.NewNumber(record_.Revision));
  // /Length is left out only for a 40-bit V1 record unless writeLength asks for it.
  if (writeLength || record_.KeyBits != 40 || record_.Version != 1)
    dict->SetValueByName("Length", pool.NewNumber(record_.KeyBits));
  // V4 and later get one StdCF filter for strings and streams. Its /Length is in bytes, 16 or 32.
  // No /EFF is written, so ReadRecord lets embedded files follow /StmF.
  if (crypt) {
    dict->SetValueByName("StrF", pool.SharedName("StdCF"));
    dict->SetValueByName("StmF", pool.SharedName("StdCF"));
    TPDFDictionary* filters = pool.NewDictionary();
    TPDFDictionary* standard = pool.NewDictionary();
    standard->SetValueByName("AuthEvent", pool.SharedName("DocOpen"));
    standard->SetValueByName("Length", pool.NewNumber(modern ? 32 : 16));
    standard->SetValueByName("CFM", pool.SharedName(modern ? "AESV3" : "AESV2"));
    filters->SetValueByName("StdCF", standard);
    dict->SetValueByName("CF", filters);
  }
  dict->SetValueByName("O", pool.NewString(record_.OwnerEntry, TPDFString::Hex));
  dict->SetValueByName("U", pool.NewString(record_.UserEntry, TPDFString::Hex));
  if (modern) {
    dict->SetValueByName("OE", pool.NewString(record_.OwnerKeyEntry, TPDFString::Hex));
    dict->SetValueByName("UE", pool.NewString(record_.UserKeyEntry, TPDFString::Hex));
  }
  dict->SetValueByName("P", pool.NewNumber(record_.Permissions));
  // /Perms and /EncryptMetadata are written only for revisions 5 and later.
  if (modern) {
    dict->SetValueByName("Perms", pool.NewString(record_.PermsEntry, TPDFString::Hex));
    if (!record_.EncryptMetadata) dict->SetValueByName("EncryptMetadata", pool.NewBoolean(false));
  }
  return dict;
}

// ---- fingerprints

Bytes TPDFSecurityHandler::Fingerprint(std::string_view idText) const {
  if (!record_.Present || !PasswordKnown()) return {};
  // The layout is the marker, then /O and /U as fields, four 8-digit numbers, idText and the key,
  // then three more fields from revision 5 on. ReadFingerprint reads them back in this exact
  // order.
  Bytes plain(kFingerprintMarker);
  AppendField(plain, record_.OwnerEntry);
  AppendField(plain, record_.UserEntry);
  plain += Hex8(static_cast<uint32_t>(record_.KeyBits));
  // A negative /P goes out as its 32-bit pattern: -4 becomes FFFFFFFC, and ReadFingerprint's cast
  // restores it.
  plain += Hex8(static_cast<uint32_t>(record_.Permissions));
  plain += Hex8(static_cast<uint32_t>(record_.Version));
  plain += Hex8(static_cast<uint32_t>(record_.Revision));
  AppendField(plain, idText);
  AppendField(plain, objectKeyBase_);
  if (record_.Revision >= 5) {
    // AES-256 documents need their key entries as well.
    AppendField(plain, record_.OwnerKeyEntry);
    AppendField(plain, record_.UserKeyEntry);
    AppendField(plain, record_.PermsEntry);
  }
  // The ciphered bytes are written as two uppercase hex digits each, so the text is twice the
  // plain length.
  const Bytes cipher = RC4(kFingerprintKey, plain);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Bytes out;
  out.reserve(cipher.size() * 2);
  for (unsigned char c : cipher) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool TPDFSecurityHandler::ReadFingerprint(std::string_view text, TFingerprint& out) {
  out = TFingerprint();
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  int high = -1;
  for (char c : text) {
    const int d = HexValue(static_cast<unsigned char>(c));
    // Non-hex characters such as spaces or line breaks are skipped. A dangling last digit is
    // dropped.
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      bytes += static_cast<char>(high * 16 + d);
      high = -1;
    }
  }
  // RC4 with the same key reverses the ciphering.
  const Bytes plain = RC4(kFingerprintKey, bytes);
  std::string_view in(plain);
  if (in.substr(0, kFingerprintMarker.size()) != kFingerprintMarker) return false;
  in.remove_prefix(kFingerprintMarker.size());
  out.Owner = ReadField(in);
  out.User = ReadField(in);
  out.KeyBits = static_cast<int32_t>(ReadHex8(in));
  out.Permissions = static_cast<int32_t>(ReadHex8(in));
  out.Version = static_cast<int32_t>(ReadHex8(in));
  out.Revision = static_cast<int32_t>(ReadHex8(in));
  out.IdText = ReadField(in);
  out.Key = ReadField(in);
  // Fingerprints below revision 5 lack these fields, so they read as empty.
  out.OwnerKey = ReadField(in);
  out.UserKey = ReadField(in);
  out.Perms = ReadField(in);
  // A key that cannot be the file key of the revision it names would
  // encrypt the document so that no password opens it.
  if (out.Revision >= 5) return out.Key.size() == 32;
  // For example, a 40-bit key is 5 bytes and a 128-bit key is 16.
  return out.Key.size() >= 5 && out.Key.size() <= 16;
}

void TPDFSecurityHandler::AdoptFingerprint(const TFingerprint& fp) {
  TPDFEncryption rec;
  rec.Present = true;
  rec.Parsed = true;
  rec.OwnerEntry = fp.Owner;
  rec.UserEntry = fp.User;
  rec.KeyBits = fp.KeyBits;
  rec.Permissions = fp.Permissions;
  rec.Version = fp.Version;
  rec.Revision = fp.Revision;
  // The method comes from the version and revision alone. No named filters are restored, and every
  // string, stream and file uses one method.
  TCryptMethod method = TCryptMethod::RC4;
  if (fp.Revision >= 5) {
    algorithm_ = kAES_256;
    method = TCryptMethod::AESV3;
    rec.OwnerKeyEntry = fp.OwnerKey;
    rec.UserKeyEntry = fp.UserKey;
    rec.PermsEntry = fp.Perms;
  } else if (fp.Version == 4 && fp.Revision == 4) {
    algorithm_ = kAES_128;
    method = TCryptMethod::AESV2;
  } else {
    algorithm_ = fp.KeyBits == 40 ? kRC4_40 : kRC4_128;
  }
  rec.StringMethod = rec.StreamMethod = rec.FileMethod = method;
  rec.UsesAES = IsAES(method);
  record_ = std::move(rec);
  objectKeyBase_ = fp.Key;
  // An empty key leaves haveKey_ false, so CanCrypt refuses unless every method is None. No
  // password is remembered.
  haveKey_ = !fp.Key.empty();
}

// ---- objects

bool TPDFSecurityHandler::CanCrypt() const {
  // Only an understood record (Status 1) is ever crypted.
  if (Status() != 1) return false;
  if (haveKey_) return true;
  // Nothing needs a key when every filter is Identity.
  return record_.StringMethod == TCryptMethod::None &&
         record_.StreamMethod == TCryptMethod::None && record_.FileMethod == TCryptMethod::None;
}

Bytes TPDFSecurityHandler::ObjectKey(int32_t number, int32_t generation,
                                     TCryptMethod method) const {
  // AES-256 uses the file key itself for every object.
  if (method == TCryptMethod::AESV3) return objectKeyBase_;
  Bytes input = objectKeyBase_;
  const uint32_t n = static_cast<uint32_t>(number);
  const uint32_t g = static_cast<uint32_t>(generation);
  // The key is followed by the low 3 bytes of the object number and the low 2 of the generation,
  // low byte first. AES-128 adds "sAlT".
  input += static_cast<char>(n & 0xFF);
  input += static_cast<char>((n >> 8) & 0xFF);
  input += static_cast<char>((n >> 16) & 0xFF);
  input += static_cast<char>(g & 0xFF);
  input += static_cast<char>((g >> 8) & 0xFF);
  if (method == TCryptMethod::AESV2) input += "sAlT";
  // The result keeps the key length plus 5, at most 16: a 5-byte key gives 10 bytes, and a 16-byte
  // key gives 16.
  return MD5Bytes(input).substr(0, std::min<std::size_t>(objectKeyBase_.size() + 5, 16));
}

Bytes TPDFSecurityHandler::CryptData(std::string_view data, int32_t number, int32_t generation,
                                     TCryptMethod method, bool encrypt) const {
  // With method None, or no key, the data is returned unchanged.
  if (method == TCryptMethod::None || objectKeyBase_.empty()) return Bytes(data);
  const Bytes key = ObjectKey(number, generation, method);
  if (method == TCryptMethod::RC4) return RC4(key, data);
  Bytes out;
  const bool ok = encrypt ? AESEncryptData(key, data, out) : AESDecryptData(key, data, out);
  // When AES fails, the data comes back unchanged.
  return ok ? out : Bytes(data);
}

void TPDFSecurityHandler::EncryptObject(TPDFObject* obj, int32_t number, int32_t generation) {
  if (CanCrypt()) Crypt(obj, number, generation, true, 0);
}

void TPDFSecurityHandler::DecryptObject(TPDFObject* obj, int32_t number, int32_t generation) {
  if (CanCrypt()) Crypt(obj, number, generation, false, 0);
}

void TPDFSecurityHandler::Crypt(TPDFObject* obj, int32_t number, int32_t generation,
                                bool encrypt, int depth) {
  // Recursion stops beyond limits::kMaxObjectDepth nested levels.
  if (!obj || depth > limits::kMaxObjectDepth) return;
  switch (obj->Kind()) {
    case ObjKind::String: {
      TPDFString* s = obj->AsString();
      s->SetValue(CryptData(s->Value(), number, generation, record_.StringMethod, encrypt));
      return;
    }
    case ObjKind::Array:
      for (TPDFObject* item : obj->AsArray()->Items())
        Crypt(item, number, generation, encrypt, depth + 1);
      return;
    case ObjKind::Dictionary: {
      TPDFDictionary* dict = obj->AsDictionary();
      // Signature values are not encrypted (their byte ranges are signed
      // as they stand in the file).
      const Bytes type = dict->TypeName();
      const bool signature =
          (type == "Sig" || type == "DocTimeStamp") && dict->IndexOf("ByteRange") >= 0;
      for (const TPDFDictionary::Entry& e : dict->Entries()) {
        if (signature && e.Key->Value() == "Contents") continue;
        Crypt(e.Value, number, generation, encrypt, depth + 1);
      }
      return;
    }
    case ObjKind::Stream: {
      TPDFStream* stream = obj->AsStream();
      TPDFDictionary* dict = stream->Dictionary();
      const Bytes type = dict ? dict->TypeName() : Bytes();
      // Cross-reference streams are never encrypted, strings included.
      if (type == "XRef") return;
      TCryptMethod method = record_.StreamMethod;
      // Embedded files follow /EFF's method, and metadata stays plain when /EncryptMetadata is
      // false.
      if (type == "EmbeddedFile") method = record_.FileMethod;
      if (type == "Metadata" && !record_.EncryptMetadata) method = TCryptMethod::None;
      // A stream that names its own crypt filter first uses that one
      // (Identity when it names none; an unknown name leaves the data).
      if (dict) {
        const TPDFObject* filter = dict->GetValue("Filter", true);
        // /Filter may be a name or an array; only the first filter counts, paired with the first
        // /DecodeParms entry.
        const TPDFObject* first = filter && filter->AsArray() ? filter->AsArray()->Item(0) : filter;
        if (first && first->AsName() && first->AsName()->Value() == "Crypt") {
          const TPDFObject* parms = dict->GetValue("DecodeParms", true);
          if (parms && parms->AsArray()) parms = parms->AsArray()->Item(0);
          const TPDFDictionary* p = parms ? parms->AsDictionary() : nullptr;
          const TPDFObject* name = p ? p->GetValue("Name", true) : nullptr;
          method = TCryptMethod::None;
          if (name && name->AsName())
            for (const auto& [filterName, filterMethod] : record_.NamedFilters)
              if (filterName == name->AsName()->Value()) method = filterMethod;
        }
      }
      // The data is crypted before the dictionary walk, and the dictionary's strings then use the
      // string method.
      if (method != TCryptMethod::None)
        stream->SetRawData(CryptData(stream->RawData(), number, generation, method, encrypt));
      // Any other kind, such as numbers or names, is left as it is.
      if (dict) Crypt(dict, number, generation, encrypt, depth + 1);
      return;
    }
    default:
      return;
  }
}

void TPDFSecurityHandler::RemoveCryptFilter(TPDFObject* obj) {
  TPDFStream* stream = obj ? obj->AsStream() : nullptr;
  TPDFDictionary* dict = stream ? stream->Dictionary() : nullptr;
  if (!dict) return;
  TPDFObject* filter = dict->GetValue("Filter");
  // A single Crypt filter takes its parameters with it.
  if (filter && filter->AsName() && filter->AsName()->Value() == "Crypt") {
    dict->RemoveKey("Filter");
    dict->RemoveKey("DecodeParms");
    return;
  }
  TPDFArray* filters = filter ? filter->AsArray() : nullptr;
  const TPDFObject* first = filters ? filters->Item(0) : nullptr;
  if (!first || !first->AsName() || first->AsName()->Value() != "Crypt") return;
  // The first /DecodeParms array entry belongs to the removed filter, so it goes too. Once no
  // filters remain, both keys are removed.
  filters->Delete(0);
  if (TPDFObject* parms = dict->GetValue("DecodeParms"); parms && parms->AsArray())
    if (parms->AsArray()->Count() > 0) parms->AsArray()->Delete(0);
  if (filters->Count() == 0) {
    dict->RemoveKey("Filter");
    dict->RemoveKey("DecodeParms");
  }
}

// ---- security information

int TPDFSecurityHandler::SecurityInfo(int item) {
  const int status = Status();
  // An unreadable record answers 9 to every item.
  if (status == 2) return 9;
  const bool encrypted = status == 1;
  const uint32_t p = static_cast<uint32_t>(record_.Permissions);
  const bool extendedBits = record_.Revision >= 3;
  // A right that is granted, or unencrypted, gives 6; a withheld one gives 5.
  auto allowed = [&](uint32_t bit) { return !encrypted || (p & bit) ? 6 : 5; };
  switch (item) {
    case 0:
      return encrypted ? 1 : 0;
    case 1:
      return !encrypted || CheckUserPassword("") ? 2 : 3;
    case 2: {
      if (!encrypted || CheckOwnerPassword("")) return 2;
      if (PasswordKnown()) {
        std::string_view known(remembered_);
        known.remove_prefix(1);
        // The stored password has its "!" marker removed. Below revision 5, only its first 32
        // bytes are used, the part Pad keeps anyway.
        if (record_.Revision < 5) known = known.substr(0, 32);
        if (CheckOwnerPassword(known)) return 2;
      }
      return 3;
    }
    case 3:
      if (!encrypted) return 4;
      if (!(p & 4)) return 5;
      // Printing gives 4 when allowed, 5 when bit 4 is clear, and 10 when printing is allowed but
      // revision 3 or later clears bit 2048.
      return !extendedBits || (p & 2048) ? 4 : 10;
    case 4:
      return allowed(8);
    case 5:
      return allowed(16);
    case 6:
      return allowed(32);
    case 7:
    case 8:
    case 9: {
      if (!encrypted) return 6;
      const uint32_t bit = item == 7 ? 256 : item == 8 ? 512 : 1024;
      // Bits 256, 512 and 1024 count only from revision 3 on; for revision 2 these items answer 5.
      return extendedBits && (p & bit) ? 6 : 5;
    }
    case 10:
      if (!encrypted) return 11;
      switch (algorithm_) {
        case kAES_256:
          return 13;
        case kAES_128:
          return 12;
        case kRC4_128:
          // An RC4 key of any length other than 40 or 128, such as 64 bits, answers 11.
          return record_.KeyBits == 128 ? 8 : 11;
        default:
          return record_.KeyBits == 40 ? 7 : 11;
      }
    default:
      return 11;
  }
}

}  // namespace kestrel
