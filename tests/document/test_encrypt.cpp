// The standard security handler and its ciphers: RC4 against RFC 6229, the
// AES data layout (vector, padding, broken input), the permission value,
// the password checks and object decryption against files that qpdf
// encrypted, encryption set up here and read back, broken /Encrypt
// dictionaries, fingerprints and the security information codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/AES.h"
#include "document/Encrypt.h"
#include "document/RC4.h"
#include "objects/Structure.h"
#include "support/Hex.h"

using kestrel::test::FromHex;
using kestrel::test::ToHex;
using namespace kestrel;

namespace {

// Each case is checked against a fixed key stream, and the message printed on failure names the
// key and offset so one failing case out of the seven can be told apart.
TEST(RC4, KeyStreamsOfRfc6229) {
  // The key stream is RC4 over zero bytes; offsets 0, 16, 240 and 256.
  struct Case {
    const char* key;
    // Byte position in the key stream where the 16 compared bytes begin.
    std::size_t offset;
    const char* stream;
  };
  const Case cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"01020304050607", 0, "293f02d47f37c9b633f2af5285feb46b"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const Case& c : cases) {
    // RC4 over zero bytes returns the key stream itself. Each case encrypts offset + 16 zeros and
    // keeps only the last 16 bytes. For offset 240 that is 256 zeros and stream bytes 240 to 255.
    const std::string stream = RC4(FromHex(c.key), std::string(c.offset + 16, '\0'));
    EXPECT_EQ(c.stream, ToHex(stream.substr(c.offset))) << c.key << " @" << c.offset;
  }
}

// RC4 XORs the text with a key stream, so a second pass with the same key restores the text, and
// an empty input gives an empty output.
TEST(RC4, ApplyingTwiceGivesTheTextBackAndPiecesMatchTheWhole) {
  const std::string text = "Attack at dawn";
  // A fixed expected output ties the cipher to one result. A change that kept the round trip but
  // altered the stream would still fail here.
  EXPECT_EQ("4543cb48deea40ac797757fb1333", ToHex(RC4("Secret", text)));
  EXPECT_EQ(text, RC4("Secret", RC4("Secret", text)));
  EXPECT_EQ("", RC4("Secret", ""));
  std::string pieces = text;
  // TRC4 keeps its place in the key stream between Apply calls. So bytes 0 to 4 and then 5 to 13
  // must meet the same stream as a single call over all 14 bytes.
  TRC4 cipher("Secret");
  cipher.Apply(pieces.data(), 5);
  cipher.Apply(pieces.data() + 5, pieces.size() - 5);
  EXPECT_EQ(RC4("Secret", text), pieces);
}

// Output is the 16-byte vector followed by the padded text. A length n pads up to the next
// multiple of 16 strictly above n: 0 gives 16 + 16 = 32, 16 gives 16 + 32 = 48, and 100 gives 16 +
// 112 = 128.
TEST(AESData, VectorPaddingAndTheEmptyText) {
  // A 16-byte key. The random-vector part below uses 32 bytes, and both sizes are accepted, unlike
  // the 7-byte key refused in the next test.
  const std::string key(16, '\x11');
  const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
  struct Case {
    std::size_t length;
    std::size_t encrypted;
  };
  // k bytes of value k: a whole block of 16 when the text fills its blocks.
  const Case cases[] = {{0, 32}, {1, 32}, {15, 32}, {16, 48}, {17, 48}, {100, 128}};
  for (const Case& c : cases) {
    const std::string text(c.length, 'x');
    std::string out, back;
    ASSERT_TRUE(AESEncryptDataWithIV(key, iv, text, out));
    EXPECT_EQ(c.encrypted, out.size());
    // The given vector is written unchanged as the first block, which is how AESDecryptData finds
    // it without being told.
    EXPECT_EQ(iv, out.substr(0, 16));
    ASSERT_TRUE(AESDecryptData(key, out, back));
    EXPECT_EQ(text, back);
  }
  // Random vectors: two encryptions of one text differ, both decrypt.
  std::string a, b, back;
  // AESEncryptData draws its own vector, so two encryptions of one text must differ at least in
  // their first 16 bytes.
  ASSERT_TRUE(AESEncryptData(std::string(32, 'k'), "same text", a));
  ASSERT_TRUE(AESEncryptData(std::string(32, 'k'), "same text", b));
  EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
  ASSERT_TRUE(AESDecryptData(std::string(32, 'k'), b, back));
  EXPECT_EQ("same text", back);
}

// AESDecryptData still returns true for truncated or overlong input. It decrypts only the whole
// 16-byte blocks after the vector and ignores the rest, so the checks only bound the output size.
TEST(AESData, BrokenInputIsReadWithoutOverrunning) {
  const std::string key(16, '\x22');
  std::string good;
  // 20 bytes pad to 32, and the 16-byte vector makes 48, as the next assertion checks.
  ASSERT_TRUE(AESEncryptDataWithIV(key, std::string(16, 'v'), std::string(20, 'p'), good));
  ASSERT_EQ(48u, good.size());
  struct Case {
    std::string data;
    // Upper bound on the decrypted size; 0 means nothing may come out.
    std::size_t maxLength;
  };
  // The 40-byte prefix is the vector plus 24 bytes, of which one whole block of 16 can be
  // decrypted. The 51-byte input holds two whole blocks after the vector, hence at most 32.
  const Case cases[] = {
      {"", 0},                              // nothing
      {std::string(5, 'x'), 0},             // shorter than a vector
      {std::string(16, 'v'), 0},            // a vector and no block
      {good.substr(0, 40), 16},             // a partial last block is left out
      {good + "xyz", 32},                   // trailing bytes after whole blocks
  };
  for (const Case& c : cases) {
    // The output starts as five bytes of "stale", so a decoder that left it untouched would break
    // the bound in the three cases limited to 0.
    std::string out = "stale";
    EXPECT_TRUE(AESDecryptData(key, c.data, out)) << c.data.size();
    EXPECT_LE(out.size(), c.maxLength) << c.data.size();
  }
  // A last byte above 16 is no padding: every byte is kept. The first
  // block of `direct` holds sixteen bytes 0x40; without the padding block
  // after it, the last byte read is 0x40.
  const std::string block(16, '\x40');
  std::string direct, noPad;
  ASSERT_TRUE(AESEncryptDataWithIV(key, std::string(16, 'v'), block, direct));
  // The first 32 bytes keep the vector and the data block and drop the padding block. The last
  // decrypted byte is then 0x40, that is 64, too large to be a padding count.
  ASSERT_TRUE(AESDecryptData(key, direct.substr(0, 32), noPad));
  EXPECT_EQ(block, noPad);
  // A 7-byte key is refused with false, unlike the broken data above.
  EXPECT_FALSE(AESDecryptData(std::string(7, 'k'), good, noPad));
}

// The value holds the eight flags in its low byte and, in bits 16 to 23, that byte XORed with
// 0xCD. All flags give 255 + (0x32 << 16) = 3277055, and none give 0xCD << 16 = 13434880.
TEST(Permissions, ValueWithItsCheckByte) {
  EXPECT_EQ(3277055, EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1));
  EXPECT_EQ(13434880, EncodePermissions(0, 0, 0, 0, 0, 0, 0, 0));
  // Only exactly 1 allows.
  EXPECT_EQ(13434880, EncodePermissions(2, -1, 0, 3, 0, 0, 0, 255));
  // The first flag is bit 0 of the low byte and the last flag bit 7.
  EXPECT_EQ(0x01 + ((0x01 ^ 0xCD) << 16), EncodePermissions(1, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(0x80 + ((0x80 ^ 0xCD) << 16), EncodePermissions(0, 0, 0, 0, 0, 0, 0, 1));
  // All 256 flag combinations: the low byte must reproduce f, and the check byte must pass for
  // every one.
  for (int f = 0; f < 256; ++f) {
    const int32_t value = EncodePermissions(f & 1, (f >> 1) & 1, (f >> 2) & 1, (f >> 3) & 1,
                                            (f >> 4) & 1, (f >> 5) & 1, (f >> 6) & 1, (f >> 7) & 1);
    EXPECT_EQ(f, value & 0xFF);
    EXPECT_TRUE(PermissionsCheckByteValid(value));
  }
  // 255 carries check byte 0 where 0xFF ^ 0xCD = 0x32 is needed. 3277056 has low byte 0 but still
  // carries 0x32, where 0x00 ^ 0xCD = 0xCD is needed.
  EXPECT_FALSE(PermissionsCheckByteValid(255));
  EXPECT_FALSE(PermissionsCheckByteValid(3277055 + 1));
}

// ---- files encrypted by qpdf (fixed identifier and vectors): the
// /Encrypt dictionary, the encrypted "Hello" of object 2 and the encrypted
// content stream of object 5, user password "user", owner "owner".
struct QpdfFile {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* name;
  // Text of the /Encrypt dictionary, parsed by ReadFixture.
  const char* encrypt;
  // Hexadecimal encrypted string that must decrypt to "Hello" as object 2, generation 0.
  const char* title;
  // Hexadecimal encrypted content stream that must decrypt to kStreamText as object 5, generation
  // 0.
  const char* stream;
  int strength;
  // Expected AlgorithmCode: 1 for the two RC4 entries, 2 for the four AES ones.
  int algorithm;
  // User password. The last entry has an empty one; the owner password is "owner" in all six.
  const char* user;
};

// Decoded with FromHex before it becomes the file identifier. For the revision 2 to 4 entries the
// file key hashes this identifier, so another value would not reproduce the stored keys.
const char kFileId[] = "31415926535897932384626433832795";
// Plaintext of every entry's stream, trailing newline included.
const char kStreamText[] = "BT /F1 12 Tf 20 100 Td (Secret text) Tj ET\n";

// In the AES entries the title and the stream share their first 16 bytes, the fixed vector they
// were written with.
const QpdfFile kQpdfFiles[] = {
    {"RC4 40-bit",
     "<< /Filter /Standard /Length 40 /O "
     "<94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f> /P -4 /R 2 /U "
     "<2aa12f26bcf1a217c0f1ee491745f646671475ae85bddf3e3c1a45a8457391cb> /V 1 >>",
     "b756321960", "0c094c8bc76c6b44cdb95b4d33ba1d2f973d94f75e034226eb2576822b080b7d9f3b0d631285ada331b858",
     40, 1, "user"},
    {"RC4 128-bit",
     "<< /Filter /Standard /Length 128 /O "
     "<0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671> /P -4 /R 3 /U "
     "<763f954d16622015ee88b60b3eb8f7590122456a91bae5134273a6db134c87c4> /V 2 >>",
     "b3c4ea636d", "ec55ee87d55ab9f2419271bf30db24104a6bd1ffb0fb09b06ee1094f768e33062df38dbe15a6a8dcab87dc",
     128, 1, "user"},
    {"AES-128",
     "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> /Filter /Standard "
     "/Length 128 /O <0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671> /P -4 /R "
     "4 /StmF /StdCF /StrF /StdCF /U "
     "<763f954d16622015ee88b60b3eb8f7590122456a91bae5134273a6db134c87c4> /V 4 >>",
     "0e1c2a38465462707e8c9aa8b6c4d2e0c9372ff5743d012efda960022e61f7d3",
     "0e1c2a38465462707e8c9aa8b6c4d2e0267c48ba2ad85b8488148203da57efaa21380699f6a9e982626e92480c7c0"
     "5cebda0fba004593c7a67479332b6b2c4e3",
     128, 2, "user"},
    {"AES-256 revision 5",
     "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >> /Filter /Standard "
     "/Length 256 /O "
     "<9fa8fb9208ce803cd2e72e7a77c50d482057dc618d247e45c52a61225278d5f2b654f977520c878b7bd1dea0bd7a"
     "c318> /OE <b1e779dee3088ff06451a9dafdc5a49a848c4788052dfba8d672609ba0aee292> /P -4 /Perms "
     "<58fbe78326d35ed20cfddd8387ba21d7> /R 5 /StmF /StdCF /StrF /StdCF /U "
     "<ad01f1fb2a866da132994b68051478606c197fff9e261f37f2c6c27f7d890189061a2d3fc7169382ee75d6f8a3d3"
     "e1ef> /UE <0be268ddf29288dc81c134c944c2aa566639de4d7620ff59985287630c11e67c> /V 5 >>",
     "0e1c2a38465462707e8c9aa8b6c4d2e0de353459b15773814e4d5466aaf3d706",
     "0e1c2a38465462707e8c9aa8b6c4d2e0cd1a320d557041136f30074ecbd14b3be9e4e1ca95c869d479502ec43e443"
     "eb00ce8ff8940d132bccd532091f7d672ff",
     256, 2, "user"},
    {"AES-256 revision 6",
     "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >> /Filter /Standard "
     "/Length 256 /O "
     "<6dbe0e981c4d9a0e542466cc872a4baf26ea6ba9c9b3011b4b306a71651ebcb61d6bfdc0d0784021b1a4ae127c27"
     "41d8> /OE <72d8988a3cbc8ed052b898f9e71dea2d63a806f76036e26d18572a5a6c58425f> /P -4 /Perms "
     "<11e742dbe532290ce20cd04cddab4ac1> /R 6 /StmF /StdCF /StrF /StdCF /U "
     "<edc0187b208e98621e8418a7cc0598102168d6bc1d8ac2121eb9cf76c8f2c9fff0139c88ac0b30d7eb08cb18ac00"
     "3dc4> /UE <c4cda5f77f9095318e9e9cbcb5a88681438ef16bab2dd02fe24f12e84cec2176> /V 5 >>",
     "0e1c2a38465462707e8c9aa8b6c4d2e0de4e4161235c4167ef6627e10d5528d3",
     "0e1c2a38465462707e8c9aa8b6c4d2e0e3fce287dbd84d19c01d1813ff94d5aceb320a61cc678945859df038a55c9"
     "2405c4a4bc2128965d80718a02f682814f5",
     256, 2, "user"},
    {"AES-256 revision 6, empty user password",
     "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >> /Filter /Standard "
     "/Length 256 /O "
     "<c814ba99591f79c92c8befb4c58eb91e4b46b21064ffbce2fea7f8688498bef17ebabb85f9916bc1220d76a10133"
     "381f> /OE <d623a186a540947df135b73faae20d9c9b04db30152426be59df4f94aedcac93> /P -4 /Perms "
     "<f52be90c465e1374907179dd5cc04a89> /R 6 /StmF /StdCF /StrF /StdCF /U "
     "<08120eb21aa71770a4c85f3b726acd4c2a55819a3c7db46be422a53b8336631693420e907b8d062d3869915ed6a2"
     "058f> /UE <0182dcbca4fc24173a857113b49099fa00cf4232c43bfe9ee7cce98991d63905> /V 5 >>",
     "0e1c2a38465462707e8c9aa8b6c4d2e02eb678f2b3879aa3047d07e1795aa17a",
     "0e1c2a38465462707e8c9aa8b6c4d2e09a872f0dfb49afaad0452848f419b935bf56ba3580bb0e58f745d808d5a06"
     "3440c286767886ae7858bda5ce78f639139",
     256, 2, ""},
};

// Parses the dictionary into pool, which owns the object, loads it into the handler, then gives
// the identifier the key computations use.
void ReadFixture(TPDFSecurityHandler& handler, TPDFStructure& pool, const QpdfFile& file) {
  handler.ReadRecord(pool.Parse(file.encrypt));
  handler.SetFileIdentifier(FromHex(kFileId));
}

// Status 1 marks a supported encrypted file. SetPassword returns 0 for a wrong password, 2 for the
// owner's and 1 for the user's, and a refused attempt leaves PasswordKnown false.
TEST(SecurityHandler, OpensFilesThatQpdfEncrypted) {
  for (const QpdfFile& file : kQpdfFiles) {
    SCOPED_TRACE(file.name);
    TPDFStructure pool;
    TPDFSecurityHandler handler;
    ReadFixture(handler, pool, file);
    EXPECT_EQ(1, handler.Status());
    EXPECT_EQ(file.strength, handler.Record().KeyBits);
    EXPECT_EQ(file.algorithm, handler.AlgorithmCode());
    EXPECT_EQ(-4, handler.Record().Permissions);

    EXPECT_TRUE(handler.CheckUserPassword(file.user));
    // The owner password is not a user password, so the user check alone must reject it.
    EXPECT_FALSE(handler.CheckUserPassword("owner"));
    EXPECT_TRUE(handler.CheckOwnerPassword("owner"));
    EXPECT_FALSE(handler.CheckOwnerPassword("wrong"));
    EXPECT_EQ(0, handler.SetPassword("wrong"));
    EXPECT_FALSE(handler.PasswordKnown());
    EXPECT_EQ(2, handler.SetPassword("owner"));
    // After an owner match the handler remembers the password with a leading "!".
    EXPECT_EQ("!owner", handler.RememberedPassword());
    // Decryption below runs with the key from this last accepted password.
    EXPECT_EQ(1, handler.SetPassword(file.user));

    // The accepted key decrypts what qpdf encrypted.
    TPDFObject* title = pool.Parse("<< /Title <" + std::string(file.title) + "> >>");
    // Strings inside a dictionary are decrypted in place with the key of object 2, generation 0.
    handler.DecryptObject(title, 2, 0);
    EXPECT_EQ("Hello", title->AsDictionary()->GetValue("Title")->AsString()->Value());
    TPDFStream* stream = pool.NewStream(FromHex(file.stream));
    handler.DecryptObject(stream, 5, 0);
    EXPECT_EQ(kStreamText, stream->RawData());
    // The AES data held a vector and padding, so /Length must follow the shorter decrypted data
    // rather than keep the encrypted size.
    EXPECT_EQ(static_cast<int>(stream->RawData().size()),
              stream->Dictionary()->GetInteger("Length", -1));

    // And what it encrypts again, it reads back.
    handler.EncryptObject(stream, 5, 0);
    // Encryption replaced the data in place. Decrypting with the same object and generation
    // numbers must restore it, even with a freshly drawn AES vector.
    EXPECT_NE(kStreamText, stream->RawData());
    handler.DecryptObject(stream, 5, 0);
    EXPECT_EQ(kStreamText, stream->RawData());
  }
}

TEST(SecurityHandler, ObjectKeysOfTheLegacyRevisions) {
  // 5-byte file keys give 10-byte object keys, 16-byte ones 16; AES keys
  // hash "sAlT" as well and so differ from the RC4 key of the same object.
  TPDFStructure pool;
  TPDFSecurityHandler rc4_40, aes;
  ReadFixture(rc4_40, pool, kQpdfFiles[0]);
  // AcceptPassword sets the file key from the user password; FileKey and ObjectKey depend on it.
  ASSERT_TRUE(rc4_40.AcceptPassword("user"));
  EXPECT_EQ(5u, rc4_40.FileKey().size());
  EXPECT_EQ(10u, rc4_40.ObjectKey(2, 0, TCryptMethod::RC4).size());
  ReadFixture(aes, pool, kQpdfFiles[2]);
  ASSERT_TRUE(aes.AcceptPassword("user"));
  EXPECT_EQ(16u, aes.ObjectKey(2, 0, TCryptMethod::AESV2).size());
  EXPECT_NE(aes.ObjectKey(2, 0, TCryptMethod::AESV2), aes.ObjectKey(2, 0, TCryptMethod::RC4));
  // Object number and generation both enter the object key: changing either one gives a different
  // key.
  EXPECT_NE(aes.ObjectKey(2, 0, TCryptMethod::RC4), aes.ObjectKey(3, 0, TCryptMethod::RC4));
  EXPECT_NE(aes.ObjectKey(2, 0, TCryptMethod::RC4), aes.ObjectKey(2, 1, TCryptMethod::RC4));
}

// Encryption set up here, read back by a second handler from the
// dictionary it writes.
TEST(SecurityHandler, EncryptionSetUpHereOpensWithItsPasswords) {
  // Strength 0, 1 and 2 are read back as version and revision 1/2, 2/3 and 4/4. p is the /P value
  // the writer puts in the dictionary for the encoded permissions.
  struct Case {
    int strength;
    int32_t permissions;
    const char *owner, *user;
    int32_t p;
    int version, revision, keyBits;
  };
  // These are EncodePermissions values, not /P values; the writer converts them.
  const int32_t none = EncodePermissions(0, 0, 0, 0, 0, 0, 0, 0);
  const int32_t all = EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1);
  // Print-only sets the first and last flags. In /P they add 4 and 2048 to the no-permission value
  // -3904, giving -1852.
  const int32_t printOnly = EncodePermissions(1, 0, 0, 0, 0, 0, 0, 1);
  // -64 has bits 1 to 6 clear and all higher bits set. -3904 also clears bits 9 to 12. Full
  // permissions give -4 at both revisions.
  const Case cases[] = {
      {0, none, "own", "usr", -64, 1, 2, 40},
      {0, all, "own", "usr", -4, 1, 2, 40},
      {1, none, "own", "usr", -3904, 2, 3, 128},
      {1, printOnly, "own", "", -3904 + 4 + 2048, 2, 3, 128},
      {2, none, "own", "usr", -3904, 4, 4, 128},
      {2, all, "", "usr", -4, 4, 4, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "strength " << c.strength << " P " << c.p);
    TPDFStructure pool;
    TPDFSecurityHandler writer;
    writer.SetFileIdentifier("0123456789abcdef");
    ASSERT_TRUE(writer.SetUpEncryption(c.owner, c.user, c.strength, c.permissions));
    TPDFDictionary* dict = writer.NewEncryptDictionary(pool, false);
    EXPECT_EQ(c.p, dict->GetInteger("P", 0));
    // At strength 0 no /Length is written, so the default -1 comes back, while the reader still
    // reports 40 bits.
    EXPECT_EQ(c.strength == 0 ? -1 : c.keyBits, dict->GetInteger("Length", -1));
    // Hexadecimal /O and /U.
    EXPECT_NE(std::string::npos, dict->Serialize().find("/O <"));

    TPDFSecurityHandler reader;
    // Round trip through Serialize and Parse, so the reader sees only what the written dictionary
    // holds.
    reader.ReadRecord(pool.Parse(dict->Serialize()));
    reader.SetFileIdentifier("0123456789abcdef");
    ASSERT_EQ(1, reader.Status());
    EXPECT_EQ(c.version, reader.Record().Version);
    EXPECT_EQ(c.revision, reader.Record().Revision);
    EXPECT_EQ(c.keyBits, reader.Record().KeyBits);
    EXPECT_EQ(c.strength == 2 ? 2 : 1, reader.AlgorithmCode());
    // An empty owner password falls back to the user password, making the two equal.
    const std::string owner = *c.owner ? c.owner : c.user;
    // When both are equal, the user password passes both checks and SetPassword returns 5 instead
    // of 1.
    const int expectUser = owner == c.user ? 5 : 1;
    EXPECT_EQ(expectUser, reader.SetPassword(c.user));
    // Writer and reader must derive the same file key, or nothing the writer encrypts could be
    // read.
    EXPECT_EQ(writer.FileKey(), reader.FileKey());
    if (owner != c.user) {
      EXPECT_EQ(2, reader.SetPassword(owner));
    }
    EXPECT_EQ(0, reader.SetPassword("nope"));

    // Objects encrypted by the writer decrypt with the reader's key.
    TPDFObject* obj = pool.Parse("[ (a string) << /K (nested) >> ]");
    writer.EncryptObject(obj, 7, 0);
    // The serialized array must no longer show the plaintext; the string nested in the dictionary
    // is encrypted as well.
    EXPECT_EQ(std::string::npos, obj->Serialize().find("a string"));
    // Accepting the user password again after the refused "nope" sets the reader's key before it
    // decrypts.
    reader.AcceptPassword(c.user);
    reader.DecryptObject(obj, 7, 0);
    // Compared with a freshly parsed copy, so only content matters, not how Serialize lays it out.
    EXPECT_EQ(pool.Parse("[ (a string) << /K (nested) >> ]")->Serialize(), obj->Serialize());
  }
  TPDFSecurityHandler handler;
  // Only strengths 0 to 2 are accepted.
  EXPECT_FALSE(handler.SetUpEncryption("o", "u", 3, 0));
  EXPECT_FALSE(handler.SetUpEncryption("o", "u", -1, 0));
}

// Both passwords empty: the empty password matches user and owner, so SetPassword returns 5 and
// the remembered form is "!" alone. Items 1 and 2 then read 2.
TEST(SecurityHandler, EmptyPasswordsOpenAtOnce) {
  TPDFStructure pool;
  TPDFSecurityHandler writer;
  writer.SetFileIdentifier("id");
  ASSERT_TRUE(writer.SetUpEncryption("", "", 1, EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)));
  TPDFSecurityHandler reader;
  reader.ReadRecord(writer.NewEncryptDictionary(pool, false));
  reader.SetFileIdentifier("id");
  EXPECT_EQ(5, reader.SetPassword(""));
  EXPECT_EQ("!", reader.RememberedPassword());
  EXPECT_EQ(2, reader.SecurityInfo(1));
  EXPECT_EQ(2, reader.SecurityInfo(2));

  // Not encrypted: the empty password passes, anything else does not.
  TPDFSecurityHandler plain;
  // A null record means no encryption, so status is 0.
  plain.ReadRecord(nullptr);
  EXPECT_EQ(0, plain.Status());
  EXPECT_TRUE(plain.CheckUserPassword(""));
  EXPECT_FALSE(plain.CheckOwnerPassword("x"));
  // On an unencrypted file a non-empty password is answered with 3.
  EXPECT_EQ(3, plain.SetPassword("x"));
  EXPECT_TRUE(plain.AcceptPassword(""));
  EXPECT_EQ("!", plain.RememberedPassword());
}

TEST(SecurityHandler, PermissionsStoredAsUnsignedNumbersKeepTheirBitPattern) {
  // /P written as an unsigned 16 or 32-bit number is read as the same
  // 32-bit pattern, which is what producers hashed into the key.
  struct Case {
    const char* p;
    int32_t pattern;
  };
  // 65532 fits a signed 32-bit value and stays as it is. 4294967292 is 2^32 - 4 and wraps to -4. A
  // negative value is kept.
  const Case cases[] = {{"65532", 65532}, {"4294967292", -4}, {"-3904", -3904}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    TPDFStructure pool;
    TPDFSecurityHandler writer;
    writer.SetFileIdentifier("id");
    ASSERT_TRUE(writer.SetUpEncryption("o", "u", 1, 0));
    // Rewrite /P and compute /U for it as a producer would.
    TPDFDictionary* dict = writer.NewEncryptDictionary(pool, false);
    // std::stod holds 4294967292 exactly as a double; the handler must then reduce it to 32 bits.
    dict->SetValueByName("P", pool.NewNumber(std::stod(c.p)));
    TPDFSecurityHandler producer;
    producer.ReadRecord(dict);
    EXPECT_EQ(c.pattern, producer.Record().Permissions);
  }
}

TEST(SecurityHandler, BrokenDictionariesAreUnsupportedNotFatal) {
  const std::string o = "<" + std::string(64, 'a') + ">";
  const std::string u = "<" + std::string(64, 'b') + ">";
  const std::string o48 = "<" + std::string(96, 'a') + ">";
  struct Case {
    std::string dict;
    int status;
  };
  // 41 is not a multiple of 8. 99999999 and -128 are out of range. o48 is 96 hex digits, that is
  // 48 bytes, the size the revision 6 /O and /U take here, while /OE <12> is a single byte. /V 3,
  // /R 7, another /Filter and a missing /Filter are all unsupported.
  const Case cases[] = {
      {"<< /Filter /Standard /V 2 /R 3 /Length 128 /O " + o + " /U " + u + " /P -4 >>", 1},
      {"<< /Filter /Standard /V 2 /R 3 /Length 128 /U " + u + " /P -4 >>", 2},  // no /O
      {"<< /Filter /Standard /V 2 /R 3 /Length 128 /O " + o + " /P -4 >>", 2},  // no /U
      {"<< /Filter /Standard /V 2 /R 3 /O <abcd> /U " + u + " /P -4 >>", 2},    // short /O
      {"<< /Filter /Standard /V 2 /R 3 /Length 0 /O " + o + " /U " + u + " >>", 1},   // 40
      {"<< /Filter /Standard /V 2 /R 3 /Length 41 /O " + o + " /U " + u + " >>", 2},  // odd
      {"<< /Filter /Standard /V 2 /R 3 /Length 99999999 /O " + o + " /U " + u + " >>", 2},
      {"<< /Filter /Standard /V 2 /R 3 /Length -128 /O " + o + " /U " + u + " >>", 2},
      {"<< /Filter /Standard /V 1 /R 2 /O " + o + " /U " + u + " /P /Name >>", 1},  // /P 0
      {"<< /Filter /Standard /V 4 /R 4 /O " + o + " /U " + u + " /StmF /StdCF /StrF /StdCF >>",
       2},  // /CF missing
      {"<< /Filter /Standard /V 4 /R 4 /CF << /Other << /CFM /AESV2 >> >> /O " + o + " /U " + u +
           " /StmF /StdCF /StrF /StdCF >>",
       2},  // /CF without /StdCF
      {"<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /Unknown >> >> /O " + o + " /U " + u +
           " /StmF /StdCF /StrF /StdCF >>",
       2},
      {"<< /Filter /Standard /V 4 /R 4 /CF << /StdCF 5 >> /O " + o + " /U " + u +
           " /StmF /StdCF /StrF /StdCF >>",
       2},
      {"<< /Filter /Standard /V 5 /R 6 /CF << /StdCF << /CFM /AESV3 >> >> /O " + o + " /U " + u +
           " /StmF /StdCF /StrF /StdCF >>",
       2},  // 32-byte /O and /U, no /OE or /UE
      {"<< /Filter /Standard /V 5 /R 6 /CF << /StdCF << /CFM /AESV3 >> >> /O " + o48 + " /U " +
           o48 + " /OE <12> /UE " + o + " /StmF /StdCF /StrF /StdCF >>",
       2},  // short /OE
      {"<< /Filter /Standard /V 3 /R 3 /O " + o + " /U " + u + " >>", 2},
      {"<< /Filter /Standard /V 2 /R 7 /O " + o + " /U " + u + " >>", 2},
      {"<< /Filter /Adobe.PubSec /V 4 /R 4 /SubFilter /adbe.pkcs7.s5 >>", 2},
      {"<< /V 2 /R 3 /O " + o + " /U " + u + " >>", 2},  // no /Filter
      {"[ /not a dictionary ]", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    TPDFStructure pool;
    TPDFSecurityHandler handler;
    TPDFObject* dict = pool.Parse(c.dict);
    ASSERT_NE(nullptr, dict);
    handler.ReadRecord(dict);
    // Status is checked after an empty identifier is set, so it rests on the dictionary alone.
    handler.SetFileIdentifier("");
    EXPECT_EQ(c.status, handler.Status());
    // Password attempts answer without crashing; unsupported files are
    // left alone.
    const int code = handler.SetPassword("x");
    // A supported record rejects "x" with 0. An unsupported one answers 4.
    EXPECT_EQ(c.status == 1 ? 0 : 4, code);
    TPDFObject* obj = pool.Parse("[ (text) ]");
    handler.DecryptObject(obj, 1, 0);
    // An unsupported record leaves objects untouched, and every item 0 to 11 reads 9.
    if (c.status == 2) {
      EXPECT_EQ("[ (text) ]", obj->Serialize());
      for (int item = 0; item <= 11; ++item) EXPECT_EQ(9, handler.SecurityInfo(item));
    }
  }
}

// Only strings change. An array of names, numbers, booleans, null and a reference has none, so it
// serializes the same after encryption.
TEST(SecurityHandler, DataTheFileFormatLeavesUnencrypted) {
  TPDFStructure pool;
  TPDFSecurityHandler handler;
  handler.SetFileIdentifier("id");
  ASSERT_TRUE(handler.SetUpEncryption("o", "u", 1, 0));
  struct Case {
    std::string text;
    bool changes;
  };
  // A cross-reference dictionary parsed as a plain object has its string encrypted like any other.
  // Only the data of a cross-reference stream is kept.
  const Case cases[] = {
      {"<< /Type /XRef /ID [ (id) ] >>", true},  // a dictionary: its strings change
      {"<< /Type /Sig /ByteRange [ 0 1 2 3 ] /Contents <00ff> /Name (me) >>", true},
      {"[ /Name 1 2.5 true null 3 0 R ]", false},
  };
  for (const Case& c : cases) {
    TPDFObject* obj = pool.Parse(c.text);
    const std::string before = obj->Serialize();
    handler.EncryptObject(obj, 3, 0);
    EXPECT_EQ(c.changes, before != obj->Serialize()) << c.text;
  }
  // Signature contents stay as signed; the other strings are encrypted.
  TPDFObject* sig =
      pool.Parse("<< /Type /Sig /ByteRange [ 0 1 2 3 ] /Contents <00ff> /Name (me) >>");
  handler.EncryptObject(sig, 3, 0);
  // /Contents of a /Sig dictionary stays byte for byte, while /Name beside it is encrypted.
  EXPECT_EQ(std::string("\x00\xff", 2),
            sig->AsDictionary()->GetValue("Contents")->AsString()->Value());
  EXPECT_NE("me", sig->AsDictionary()->GetValue("Name")->AsString()->Value());

  // Cross-reference streams and Identity-filtered streams keep their data.
  const char* kept[] = {"<< /Type /XRef /Size 3 >>",
                        "<< /Filter [ /Crypt ] /DecodeParms [ << /Name /Identity >> ] >>",
                        "<< /Filter /Crypt >>"};
  // A /Crypt filter with Identity parameters, or a bare /Crypt filter, leaves the data as it is.
  // The ordinary stream after the loop must change.
  for (const char* dictText : kept) {
    TPDFStream* stream = pool.NewStream("stream data");
    stream->Dictionary()->CopyFrom(pool.Parse(dictText)->AsDictionary());
    handler.EncryptObject(stream, 4, 0);
    EXPECT_EQ("stream data", stream->RawData()) << dictText;
  }
  TPDFStream* ordinary = pool.NewStream("stream data");
  handler.EncryptObject(ordinary, 4, 0);
  EXPECT_NE("stream data", ordinary->RawData());
}

TEST(SecurityHandler, MetadataAndEmbeddedFilesFollowTheirCryptFilters) {
  // The corpus's attachment-only layout: strings and streams Identity,
  // embedded files AES-256, metadata not encrypted.
  const QpdfFile& r6 = kQpdfFiles[4];
  std::string text = r6.encrypt;
  // 25 is the length of "/StmF /StdCF /StrF /StdCF", the text being replaced.
  text.replace(text.find("/StmF /StdCF /StrF /StdCF"), 25,
               "/StmF /Identity /StrF /Identity /EFF /StdCF /EncryptMetadata false");
  TPDFStructure pool;
  TPDFSecurityHandler handler;
  handler.ReadRecord(pool.Parse(text));
  handler.SetFileIdentifier(FromHex(kFileId));
  ASSERT_EQ(1, handler.Status());
  // An Identity string filter reads back as method None.
  EXPECT_EQ(TCryptMethod::None, handler.Record().StringMethod);
  EXPECT_EQ(TCryptMethod::AESV3, handler.Record().FileMethod);
  EXPECT_FALSE(handler.Record().EncryptMetadata);
  // Without the password the attachments cannot be decrypted (strings and
  // streams need no decrypting).
  EXPECT_FALSE(handler.CanCrypt());
  ASSERT_TRUE(handler.AcceptPassword("user"));
  TPDFStream* file = pool.NewStream("attachment");
  file->Dictionary()->SetValueByName("Type", pool.SharedName("EmbeddedFile"));
  TPDFStream* page = pool.NewStream("content");
  TPDFStream* meta = pool.NewStream("<xmp/>");
  meta->Dictionary()->SetValueByName("Type", pool.SharedName("Metadata"));
  for (TPDFStream* s : {file, page, meta}) handler.EncryptObject(s, 9, 0);
  // "attachment" is 10 bytes and pads to 16; with the 16-byte vector that makes 32.
  EXPECT_EQ(32u, file->RawData().size());  // vector and one block
  EXPECT_EQ("content", page->RawData());
  // Metadata stays plain because /EncryptMetadata is false; the page stream stays plain under the
  // Identity stream filter.
  EXPECT_EQ("<xmp/>", meta->RawData());
  handler.DecryptObject(file, 9, 0);
  EXPECT_EQ("attachment", file->RawData());
}

TEST(SecurityHandler, PasswordsInOtherTextForms) {
  // Revisions 2 to 4 take the host's 8-bit bytes; UTF-8 from the host is
  // tried in Windows-1252 as well.
  TPDFStructure pool;
  TPDFSecurityHandler writer;
  writer.SetFileIdentifier("id");
  // Both passwords contain one byte above 127, hashed as given at this revision.
  ASSERT_TRUE(writer.SetUpEncryption("\xE2ge", "h\xF4tel", 1, 0));
  TPDFSecurityHandler reader;
  reader.ReadRecord(writer.NewEncryptDictionary(pool, false));
  reader.SetFileIdentifier("id");
  EXPECT_EQ(1, reader.SetPassword("h\xF4tel"));
  // The two-byte UTF-8 form is accepted as the user password, like the single byte the writer
  // hashed.
  EXPECT_EQ(1, reader.SetPassword("h\xC3\xB4tel"));
  EXPECT_EQ(2, reader.SetPassword("\xC3\xA2ge"));
  // Replacing that byte with a plain letter gives a different password, which is refused with 0.
  EXPECT_EQ(0, reader.SetPassword("hotel"));
}

// For each strength, a handler set up with passwords writes a fingerprint, and a second handler
// that never saw those passwords writes an /Encrypt dictionary from it.
TEST(SecurityHandler, FingerprintsCarryTheEncryptionToAnotherHandler) {
  for (int strength = 0; strength <= 2; ++strength) {
    SCOPED_TRACE(strength);
    TPDFStructure pool;
    TPDFSecurityHandler first;
    first.SetFileIdentifier("first id");
    ASSERT_TRUE(first.SetUpEncryption("own", "usr", strength, 0));
    first.ReadRecord(first.NewEncryptDictionary(pool, false));
    ASSERT_TRUE(first.AcceptPassword("usr"));
    // The argument is the identifier text, which ReadFingerprint returns unchanged as IdText.
    const Bytes fp = first.Fingerprint("[<6669727374206964><6669727374206964>]");
    ASSERT_FALSE(fp.empty());
    // The fingerprint is upper-case hexadecimal only.
    EXPECT_EQ(std::string::npos, fp.find_first_not_of("0123456789ABCDEF"));

    TPDFSecurityHandler::TFingerprint read;
    // Lower case, spaces and a trailing odd digit are tolerated.
    std::string messy;
    for (char c : fp) messy += static_cast<char>(std::tolower(c)), messy += ' ';
    ASSERT_TRUE(TPDFSecurityHandler::ReadFingerprint(messy + "7", read));
    EXPECT_EQ("[<6669727374206964><6669727374206964>]", read.IdText);
    EXPECT_EQ(first.FileKey(), read.Key);

    TPDFSecurityHandler second;
    // The second handler gets no password, so the passwords the reader accepts below must be
    // carried by the fingerprint.
    second.AdoptFingerprint(read);
    second.SetFileIdentifier("first id");
    TPDFSecurityHandler reader;
    reader.ReadRecord(second.NewEncryptDictionary(pool, true));
    reader.SetFileIdentifier("first id");
    EXPECT_EQ(1, reader.SetPassword("usr"));
    EXPECT_EQ(2, reader.SetPassword("own"));
    // The algorithm survives the transfer too: AES at strength 2, RC4 otherwise.
    EXPECT_EQ(strength == 2 ? 2 : 1, reader.AlgorithmCode());
  }
  TPDFSecurityHandler::TFingerprint read;
  EXPECT_FALSE(TPDFSecurityHandler::ReadFingerprint("", read));
  // An empty string and this 20-digit string are both refused.
  EXPECT_FALSE(TPDFSecurityHandler::ReadFingerprint("00112233445566778899", read));
  TPDFSecurityHandler none;
  // A handler with no encryption gives an empty fingerprint.
  EXPECT_EQ("", none.Fingerprint("[]"));
}

TEST(SecurityHandler, SecurityInformationCodes) {
  struct Case {
    int strength;
    int32_t permissions;
    std::vector<int> codes;  // items 0 to 11
  };
  const int32_t all = EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1);
  const int32_t none = EncodePermissions(0, 0, 0, 0, 0, 0, 0, 0);
  const int32_t lowPrint = EncodePermissions(1, 1, 0, 0, 1, 0, 0, 0);
  // Item 10 follows the method: 7, 8 and 12 for strengths 0, 1 and 2, 13 for the AES-256 file
  // below and 11 when unencrypted. Item 11 reads 11 in every case shown.
  const Case cases[] = {
      {0, all, {1, 3, 3, 4, 6, 6, 6, 5, 5, 5, 7, 11}},
      {0, none, {1, 3, 3, 5, 5, 5, 5, 5, 5, 5, 7, 11}},
      {1, all, {1, 3, 3, 4, 6, 6, 6, 6, 6, 6, 8, 11}},
      {1, lowPrint, {1, 3, 3, 10, 5, 6, 5, 6, 5, 5, 8, 11}},
      {2, all, {1, 3, 3, 4, 6, 6, 6, 6, 6, 6, 12, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    TPDFStructure pool;
    TPDFSecurityHandler writer;
    writer.SetFileIdentifier("id");
    ASSERT_TRUE(writer.SetUpEncryption("owner", "user", c.strength, c.permissions));
    TPDFSecurityHandler reader;
    reader.ReadRecord(writer.NewEncryptDictionary(pool, false));
    reader.SetFileIdentifier("id");
    // Read before any password is given, when item 2 reads 3 in all five cases.
    for (int item = 0; item <= 11; ++item) EXPECT_EQ(c.codes[item], reader.SecurityInfo(item)) << item;
    // The owner password known: item 2 reads "known".
    ASSERT_EQ(2, reader.SetPassword("owner"));
    EXPECT_EQ(2, reader.SecurityInfo(2));
  }
  TPDFSecurityHandler plain;
  plain.ReadRecord(nullptr);
  // Unencrypted: item 0 reads 0 instead of 1, and items 1 and 2 read 2.
  const int plainCodes[] = {0, 2, 2, 4, 6, 6, 6, 6, 6, 6, 11, 11};
  for (int item = 0; item <= 11; ++item) EXPECT_EQ(plainCodes[item], plain.SecurityInfo(item));
  // AES-256 has its own method code.
  TPDFStructure pool;
  TPDFSecurityHandler r6;
  r6.ReadRecord(pool.Parse(kQpdfFiles[4].encrypt));
  // No password is given; item 10 comes from the record alone.
  EXPECT_EQ(13, r6.SecurityInfo(10));
}

}  // namespace
