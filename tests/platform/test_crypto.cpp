// The cryptographic services of the platform layer against published test
// vectors: AES (FIPS-197 and NIST SP 800-38A), SHA-2 (the FIPS 180
// examples), the random source, and SASLprep (the examples of RFC 4013).
// The same program runs on Linux (OpenSSL, libidn) and under wine (CNG,
// libidn built for Windows).
#include <gtest/gtest.h>

#include <string>

#include "platform/Crypto.h"
#include "platform/SASLprep.h"
#include "support/Hex.h"

using kestrel::test::FromHex;
using kestrel::test::ToHex;
using namespace kestrel::platform;

namespace {

const std::string kZeroIV(16, '\0');

TEST(AesCbc, SingleBlocksOfFips197) {
  // Appendix C: one block under a zero vector is the plain cipher.
  struct Case {
    const char *key, *plain, *cipher;
  };
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(AesCbcEncrypt(FromHex(c.key), kZeroIV, FromHex(c.plain), out));
    EXPECT_EQ(c.cipher, ToHex(out));
    ASSERT_TRUE(AesCbcDecrypt(FromHex(c.key), kZeroIV, FromHex(c.cipher), out));
    EXPECT_EQ(c.plain, ToHex(out));
  }
}

TEST(AesCbc, FourBlockExamplesOfSp800_38a) {
  const std::string plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
  struct Case {
    const char *key, *cipher;
  };
  const Case cases[] = {
      // F.2.1 / F.2.2, CBC-AES128
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      // F.2.5 / F.2.6, CBC-AES256
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(AesCbcEncrypt(FromHex(c.key), iv, plain, out));
    EXPECT_EQ(c.cipher, ToHex(out));
    ASSERT_TRUE(AesCbcDecrypt(FromHex(c.key), iv, FromHex(c.cipher), out));
    EXPECT_EQ(plain, out);
  }
}

TEST(AesCbc, WrongSizesAreRefusedAndNothingIsEmpty) {
  const std::string key16(16, 'k'), block(16, 'b');
  std::string out = "stale";
  EXPECT_FALSE(AesCbcEncrypt(std::string(24, 'k'), kZeroIV, block, out));  // AES-192 unused
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(AesCbcEncrypt(std::string(15, 'k'), kZeroIV, block, out));
  EXPECT_FALSE(AesCbcEncrypt(key16, std::string(8, '\0'), block, out));
  EXPECT_FALSE(AesCbcDecrypt(key16, kZeroIV, std::string(17, 'b'), out));
  EXPECT_FALSE(AesCbcDecrypt(key16, kZeroIV, std::string(15, 'b'), out));
  EXPECT_TRUE(AesCbcDecrypt(key16, kZeroIV, "", out));
  EXPECT_TRUE(out.empty());
}

TEST(Sha2, ExamplesOfFips180) {
  const std::string abc = "abc";
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string four =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
      "opqrsmnopqrstnopqrstu";
  struct Case {
    ShaKind kind;
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {ShaKind::Sha256, abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {ShaKind::Sha256, two, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {ShaKind::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {ShaKind::Sha384, abc,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
       "34c825a7"},
      {ShaKind::Sha384, four,
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa"
       "91746039"},
      {ShaKind::Sha512, abc,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
       "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {ShaKind::Sha512, four,
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99de"
       "c4b5433ac7d329eeb6dd26545e96e55b874be909"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.digest, ToHex(Sha2(c.kind, c.message))) << c.message;
  // A million "a" (the long example): the digest of data larger than any
  // internal buffer.
  EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
            ToHex(Sha2(ShaKind::Sha256, std::string(1000000, 'a'))));
}

TEST(RandomSource, FillsEveryByteAndNeverRepeats) {
  // 32 random bytes are all zero, or equal to another draw, with a chance
  // far below anything observable; a source that does not fill its buffer
  // shows at once.
  std::string a(32, '\0'), b(32, '\0');
  ASSERT_TRUE(RandomBytes(a.data(), a.size()));
  ASSERT_TRUE(RandomBytes(b.data(), b.size()));
  EXPECT_NE(a, std::string(32, '\0'));
  EXPECT_NE(a, b);
  // Every one of 4096 bytes is written: over 16 draws of 256, each byte
  // value turns up (a fixed pattern or a partly filled buffer would not).
  std::string big(4096, '\0');
  ASSERT_TRUE(RandomBytes(big.data(), big.size()));
  int seen[256] = {};
  for (unsigned char c : big) ++seen[c];
  int missing = 0;
  for (int n : seen) missing += n == 0;
  EXPECT_LT(missing, 8);
  EXPECT_TRUE(RandomBytes(nullptr, 0));
}

TEST(SASLprep, ExamplesOfRfc4013) {
  struct Case {
    std::string input;
    bool ok;
    std::string output;
  };
  const Case cases[] = {
      {"I\xC2\xADX", true, "IX"},          // soft hyphen mapped to nothing
      {"user", true, "user"},              // no change
      {"USER", true, "USER"},              // case kept
      {"\xC2\xAA", true, "a"},             // ordinal indicator, NFKC
      {"\xE2\x85\xA8", true, "IX"},        // roman numeral nine, NFKC
      {"\x07", false, ""},                 // control character
      {"\xD8\xA7" "1", false, ""},         // right-to-left text ending otherwise
      {"a\xC2\xA0" "b", true, "a b"},      // non-ASCII space becomes a space
      {"S\xC2\xAASL\xC2\xADprep", true, "SaSLprep"},
      {"\xC3\xA6\xC3\xB8\xC3\xA5", true, "\xC3\xA6\xC3\xB8\xC3\xA5"},
      {"\xFF\xFE", false, ""},             // not UTF-8
      {std::string("a\0b", 3), false, ""},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(c.ok, SASLprep(c.input, out)) << c.input;
    EXPECT_EQ(c.output, out) << c.input;
  }
}

}  // namespace
