// Encryption of whole documents through the API: the encrypted files of the
// shared corpus opened with their passwords and decrypted, documents
// encrypted here at every strength and judged by qpdf and pdftotext, the
// empty-password attempt, information and object streams decrypted when
// read, saving an encrypted document again, fingerprints, and the raw copy
// of an updated file cut after the object's own end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/Encrypt.h"
#include "document/Save.h"
#include "document/Security.h"
#include "frame/API.h"
#include "platform/Files.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

const std::string kCorpus = std::string(KESTREL_SHARED_DIR) + "/corpus/";

[[maybe_unused]] std::filesystem::path TempFile(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / "kestrel-security";
  std::filesystem::create_directories(dir);
  return dir / name;
}

// ---- the corpus's encrypted files

struct CorpusFile {
  const char* path;
  const char* user;   // host text (Windows-1252)
  const char* owner;
  int userCode, ownerCode;
  int strength, algorithm, method;
};

const CorpusFile kCorpusFiles[] = {
    {"encrypted/rc4-40-r2.pdf", "view", "master", 1, 2, 40, 1, 7},
    {"encrypted/rc4-128-r3.pdf", "view", "master", 1, 2, 128, 1, 8},
    {"encrypted/rc4-128-v4-cryptfilter-empty-pw.pdf", "", "", 5, 5, 128, 1, 8},
    {"encrypted/aes-128-v4-empty-pw.pdf", "", "", 5, 5, 128, 2, 12},
    {"encrypted/aes-128-user-owner.pdf", "1234", "5678", 1, 2, 128, 2, 12},
    {"encrypted/rc4-128-r3-latin1-pw.pdf", "h\xF4tel", "\xE2ge", 1, 2, 128, 1, 8},
    {"encrypted/rc4-128-libreoffice.pdf", "openpassword", "permissionpassword", 1, 2, 128, 1, 8},
    {"encrypted/aes-256-r5.pdf", "user3", "owner3", 1, 2, 256, 2, 13},
    {"encrypted/aes-256-r6-acrobat.pdf", "view", "master", 1, 2, 256, 2, 13},
    {"encrypted/aes-256-r6-encrypted-attachments.pdf", "attachment", "attachment", 5, 5, 256, 2, 13},
    // SASLprep maps the ordinal indicator to "a" and drops the soft hyphen.
    {"encrypted/aes-256-r6-saslprep.pdf", "S\xAASL\xADprep", nullptr, 1, 0, 256, 2, 13},
    {"encrypted/aes-256-r6-unicode-pw.pdf", "\xE6\xF8\xE5", nullptr, 1, 0, 256, 2, 13},
};

TEST(CorpusEncryption, OpensWithUserAndOwnerPasswordsAndRefusesWrongOnes) {
  for (const CorpusFile& f : kCorpusFiles) {
    SCOPED_TRACE(f.path);
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromFile(kCorpus + f.path));
    EXPECT_EQ(1, api.EncryptionStatus());
    EXPECT_EQ(f.strength, api.EncryptionStrength());
    EXPECT_EQ(f.algorithm, api.EncryptionAlgorithm());
    EXPECT_EQ(1, api.SecurityInfo(0));
    EXPECT_EQ(f.method, api.SecurityInfo(10));
    EXPECT_EQ(0, api.SetPassword("not the password"));
    EXPECT_EQ(0, api.Decrypt());  // no password known now
    EXPECT_EQ(f.userCode, api.SetPassword(f.user));
    if (f.owner) {
      EXPECT_EQ(f.ownerCode, api.SetPassword(f.owner));
    }
  }
  // The UTF-8 forms of the non-ASCII passwords open as well.
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromFile(kCorpus + "encrypted/aes-256-r6-saslprep.pdf"));
  EXPECT_EQ(1, api.SetPassword("S\xC2\xAASL\xC2\xADprep"));
  EXPECT_EQ(1, api.SetPassword("SaSLprep"));
  ASSERT_EQ(1, api.LoadFromFile(kCorpus + "encrypted/rc4-128-r3-latin1-pw.pdf"));
  EXPECT_EQ(1, api.SetPassword("h\xC3\xB4tel"));
  EXPECT_EQ(0, api.SetPassword("hotel"));
}

TEST(CorpusEncryption, UnsupportedHandlersStayUntouched) {
  // A public-key handler and an unknown crypt filter method: status 2,
  // nothing decrypted, and saving copies the objects as they stand.
  PdfText pdf;
  pdf.Header("1.6")
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>")
      .Stream(4, "", "garbled")
      .Object(5, "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R /Encrypt 5 0 R /ID [<00112233> <00112233>]")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(pdf.Text()));
  EXPECT_EQ(2, api.EncryptionStatus());
  EXPECT_EQ(0, api.EncryptionAlgorithm());
  EXPECT_EQ(0, api.EncryptionStrength());
  EXPECT_EQ(4, api.SetPassword(""));
  EXPECT_EQ(9, api.SecurityInfo(3));
  EXPECT_EQ(0, api.Decrypt());
  EXPECT_EQ(0, api.Encrypt("o", "u", 1, api.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)));
  EXPECT_EQ(103, api.LastErrorCode());
  EXPECT_EQ("", api.GetEncryptionFingerprint());
  const std::string saved = api.SaveToString();
  EXPECT_NE(std::string::npos, saved.find("stream\ngarbled"));
  EXPECT_NE(std::string::npos, saved.find("/Adobe.PubSec"));
}

// ---- documents encrypted here, judged by qpdf and pdftotext

TEST(EncryptDocument, ChecksRunInOrder) {
  TKestrel0712 api;
  const int32_t all = api.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(0, api.Encrypt("o", "u", 3, all));
  EXPECT_EQ(101, api.LastErrorCode());
  EXPECT_EQ(0, api.Encrypt("o", "u", 1, 255));
  EXPECT_EQ(102, api.LastErrorCode());
  EXPECT_EQ(0, api.Encrypt("o", "u", 5, 255));  // strength first
  EXPECT_EQ(101, api.LastErrorCode());
  EXPECT_EQ(0, api.EncryptionStatus());
  EXPECT_EQ(1, api.Encrypt("o", "u", 2, all));
  EXPECT_EQ(0, api.LastErrorCode());
  EXPECT_EQ("1.6", api.GetInformation(0));
  EXPECT_EQ(0, api.Encrypt("o", "u", 9, 255));  // already encrypted comes first
  EXPECT_EQ(103, api.LastErrorCode());
  // Information cannot be changed any more, but reads as before.
  EXPECT_EQ(0, api.SetInformation(2, "title"));
  EXPECT_EQ(201, api.LastErrorCode());
}

TEST(EncryptDocument, NewDocumentRoundTripsThroughItsOwnEncryption) {
  // A new document (no password ever accepted) encrypted, saved, loaded.
  for (int strength = 0; strength <= 2; ++strength) {
    SCOPED_TRACE(strength);
    TKestrel0712 api;
    ASSERT_EQ(1, api.SetInformation(2, "Secret title"));
    api.NewPages(2);
    ASSERT_EQ(1, api.Encrypt("", "", strength, api.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)));
    EXPECT_EQ("", api.GetEncryptionFingerprint());  // no password accepted on it
    const std::string saved = api.SaveToString();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(std::string::npos, saved.find("Secret title"));
    TKestrel0712 again;
    ASSERT_EQ(1, again.LoadFromString(saved));
    EXPECT_EQ(1, again.EncryptionStatus());
    EXPECT_EQ(2, again.SecurityInfo(1));  // opens without a password
    EXPECT_EQ("Secret title", again.GetInformation(2));
    EXPECT_EQ(3, again.PageCount());
    // Saved again: still encrypted, still readable.
    const std::string twice = again.SaveToString();
    TKestrel0712 third;
    ASSERT_EQ(1, third.LoadFromString(twice));
    EXPECT_EQ("Secret title", third.GetInformation(2));
    // Decrypted: plain again.
    ASSERT_EQ(1, third.Decrypt());
    const std::string plain = third.SaveToString();
    EXPECT_NE(std::string::npos, plain.find("Secret title"));
    EXPECT_EQ(std::string::npos, plain.find("/Encrypt"));
  }
}

TEST(EncryptDocument, FingerprintGivesAnotherDocumentTheSamePasswords) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromFile(kCorpus + "encrypted/aes-128-user-owner.pdf"));
  EXPECT_EQ("", api.GetEncryptionFingerprint());  // no password yet
  ASSERT_EQ(1, api.SetPassword("1234"));
  const std::string fingerprint = api.GetEncryptionFingerprint();
  ASSERT_FALSE(fingerprint.empty());

  TKestrel0712 other;
  ASSERT_EQ(1, other.SetInformation(2, "Other"));
  EXPECT_EQ(0, other.EncryptWithFingerprint("not a fingerprint"));
  EXPECT_EQ(0, other.EncryptionStatus());
  ASSERT_EQ(1, other.EncryptWithFingerprint(fingerprint));
  EXPECT_EQ(0, other.EncryptWithFingerprint(fingerprint));
  EXPECT_EQ(103, other.LastErrorCode());
  const std::string saved = other.SaveToString();
  TKestrel0712 reader;
  ASSERT_EQ(1, reader.LoadFromString(saved));
  EXPECT_EQ(0, reader.SetPassword(""));
  EXPECT_EQ(1, reader.SetPassword("1234"));
  EXPECT_EQ(2, reader.SetPassword("5678"));
  EXPECT_EQ("Other", reader.GetInformation(2));
  EXPECT_EQ(2, reader.EncryptionAlgorithm());
  // Both identifiers: the first from the fingerprint, the second new.
  EXPECT_EQ(api.GetDocumentIdentifier(0, 1), reader.GetDocumentIdentifier(0, 1));
  EXPECT_NE(reader.GetDocumentIdentifier(0, 1), reader.GetDocumentIdentifier(1, 1));

  // An AES-256 document's fingerprint carries its key entries as well.
  TKestrel0712 modern;
  ASSERT_EQ(1, modern.LoadFromFile(kCorpus + "encrypted/aes-256-r6-acrobat.pdf"));
  ASSERT_EQ(1, modern.SetPassword("view"));
  TKestrel0712 target;
  ASSERT_EQ(1, target.EncryptWithFingerprint(modern.GetEncryptionFingerprint()));
  TKestrel0712 check;
  ASSERT_EQ(1, check.LoadFromString(target.SaveToString()));
  EXPECT_EQ(1, check.SetPassword("view"));
  EXPECT_EQ(2, check.SetPassword("master"));
  EXPECT_EQ(256, check.EncryptionStrength());
}

TEST(EncryptDocument, BrokenEncryptedDataReadsWithoutHarm) {
  // qpdf's AES-128 dictionary (user password "user") over objects whose
  // encrypted strings and streams are broken: shorter than a vector, not
  // whole blocks, padding bytes larger than the data.
  const std::string encrypt =
      "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> /Filter /Standard "
      "/Length 128 /O <0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671> /P -4 "
      "/R 4 /StmF /StdCF /StrF /StdCF /U "
      "<763f954d16622015ee88b60b3eb8f7590122456a91bae5134273a6db134c87c4> /V 4 >>";
  PdfText pdf;
  pdf.Header("1.6")
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>")
      .Stream(4, "", std::string(21, 'x'))
      .Object(5, "<< /Title <0011> /Subject <" + std::string(70, 'a') + "> /Author <> /Keywords <" +
                     std::string(64, 'f') + "> >>")
      .Object(6, encrypt)
      .XRefTable()
      .Trailer("/Size 7 /Root 1 0 R /Info 5 0 R /Encrypt 6 0 R "
               "/ID [<31415926535897932384626433832795> <31415926535897932384626433832795>]")
      .StartXRef();
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(pdf.Text()));
  EXPECT_EQ(0, api.SetPassword(""));
  EXPECT_EQ(1, api.SetPassword("user"));
  for (int key = 1; key <= 8; ++key) api.GetInformation(key);
  EXPECT_EQ("", api.GetInformation(2));  // a vector cut short: no text
  EXPECT_LE(api.GetInformation(3).size(), 16u);  // one whole block at most
  EXPECT_EQ(1, api.SelectPage(1));
  EXPECT_EQ(1, api.CheckObjects());
  EXPECT_FALSE(api.SaveToString().empty());
  ASSERT_EQ(1, api.Decrypt());
  EXPECT_FALSE(api.SaveToString().empty());
}

// ---- the raw copy of an updated file

TEST(SaveLoadedFile, RawCopyEndsAfterTheObjectsOwnEnd) {
  // An update replaced object 5 (the information dictionary); the old copy
  // stays in the file right behind object 4, inside the range the table
  // gives object 4. The saved file must not carry it.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>")
      .Stream(4, "", "endobj inside the data\n6 0 obj (not an object)")
      .Raw("5 0 obj\n<< /Title (Old secret title) >>\nendobj\n")
      .Object(5, "<< /Title (New title) >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R /Info 5 0 R")
      .StartXRef();
  // The table lists the newer object 5 only; object 4's range reaches up
  // to it and so holds the old one.
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(pdf.Text()));
  const std::string saved = api.SaveToString();
  EXPECT_EQ(std::string::npos, saved.find("Old secret title"));
  EXPECT_NE(std::string::npos, saved.find("New title"));
  // The stream's data, "endobj" and a header-like line in it included, is
  // kept whole.
  EXPECT_NE(std::string::npos, saved.find("endobj inside the data\n6 0 obj (not an object)"));
  TKestrel0712 again;
  ASSERT_EQ(1, again.LoadFromString(saved));
  EXPECT_EQ("New title", again.GetInformation(2));
}


// ---- judged by outside tools (Linux only: they are Linux programs)
#ifndef _WIN32

// Runs a command; its standard output, and its exit status in `status`.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return "";
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Text of a file as pdftotext reads it, with runs of whitespace made one
// space, so that layout differences do not count.
std::string TextOf(const std::string& path, const std::string& options = "") {
  const std::string text = RunCommand("pdftotext " + options + " " + Quote(path) + " -");
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::string PdfCheck(const std::string& path) {
  int status = 0;
  const std::string out = RunCommand(std::string(KESTREL_SHARED_DIR) + "/tools/pdfcheck " + Quote(path) +
                                  " 2>&1",
                              &status);
  return status == 0 ? std::string() : out;
}

TEST(CorpusEncryption, DecryptedCopiesReadAsTheOriginals) {
  for (const CorpusFile& f : kCorpusFiles) {
    SCOPED_TRACE(f.path);
    const std::string original = kCorpus + f.path;
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromFile(original));
    ASSERT_NE(0, api.SetPassword(f.user));
    ASSERT_EQ(1, api.Decrypt());
    EXPECT_EQ(0, api.EncryptionStatus());
    const std::string out = TempFile("decrypted.pdf").string();
    ASSERT_EQ(1, api.SaveToFile(out));
    EXPECT_EQ("", PdfCheck(out));
    // Passwords for pdftotext in UTF-8 (poppler converts them itself for
    // the older revisions; the Latin-1 file wants its own bytes).
    const bool latin = std::string(f.path).find("latin1") != std::string::npos;
    std::string utf8;
    for (unsigned char c : std::string(f.user)) {
      if (c < 0x80 || latin) {
        utf8 += static_cast<char>(c);
      } else {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    if (std::string(f.path).find("saslprep") != std::string::npos) utf8 = "SaSLprep";
    const std::string expected = TextOf(original, "-upw " + Quote(utf8));
    EXPECT_EQ(expected, TextOf(out));
    // Nothing of the encryption is left: no /Encrypt in the trailer, no
    // crypt filter on a stream.
    std::string saved;
    ASSERT_TRUE(platform::ReadWholeFile(out, saved));
    EXPECT_EQ(std::string::npos, saved.find("/Encrypt", saved.rfind("trailer")));
    EXPECT_EQ(std::string::npos, saved.find("/Crypt"));
  }
}

TEST(CorpusEncryption, SavedAgainKeepsTheEncryptionAndItsPasswords) {
  for (const CorpusFile& f : kCorpusFiles) {
    SCOPED_TRACE(f.path);
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromFile(kCorpus + f.path));
    ASSERT_NE(0, api.SetPassword(f.user));
    // Reading the information decrypts it; selecting pages decrypts them.
    for (int page = 1; page <= api.PageCount(); ++page) api.SelectPage(page);
    const std::string title = api.GetInformation(2);
    const std::string out = TempFile("resaved.pdf").string();
    ASSERT_EQ(1, api.SaveToFile(out));
    int status = 0;
    const std::string shown =
        RunCommand("qpdf --show-encryption --password=" + Quote(f.owner ? f.owner : f.user) + " " +
                Quote(out),
            &status);
    EXPECT_NE(std::string::npos, shown.find("R = ")) << shown;
    // The library reads its own copy back with the same password.
    TKestrel0712 again;
    ASSERT_EQ(1, again.LoadFromFile(out));
    EXPECT_EQ(f.userCode, again.SetPassword(f.user));
    EXPECT_EQ(title, again.GetInformation(2));
    EXPECT_EQ(api.PageCount(), again.PageCount());
  }
}

TEST(EncryptDocument, EveryStrengthWithPermissionsPassesQpdfAndPdftotext) {
  const std::string source = kCorpus + "text/pdflatex-multicolumn.pdf";
  const std::string originalText = TextOf(source);
  ASSERT_GT(originalText.size(), 100u);
  struct Case {
    int strength;
    int print, copy, modify, annotate, form, access, assembly, hq;
    const char* r;
    const char* v;
    const char* p;  // /P as qpdf shows it
  };
  const Case cases[] = {
      {0, 1, 1, 1, 1, 1, 1, 1, 1, "2", "1", "-4"},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, "2", "1", "-64"},
      {1, 1, 1, 1, 1, 1, 1, 1, 1, "3", "2", "-4"},
      {1, 1, 0, 0, 0, 0, 1, 0, 0, "3", "2", "-3388"},
      {1, 0, 0, 0, 0, 0, 0, 0, 0, "3", "2", "-3904"},
      {2, 1, 1, 1, 1, 1, 1, 1, 1, "4", "4", "-4"},
      {2, 1, 0, 1, 0, 1, 0, 1, 0, "4", "4", "-2612"},
      {2, 0, 0, 0, 0, 0, 0, 0, 0, "4", "4", "-3904"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "strength " << c.strength << " P " << c.p);
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromFile(source));
    const int32_t permissions = api.EncodePermissions(c.print, c.copy, c.modify, c.annotate,
                                                      c.form, c.access, c.assembly, c.hq);
    ASSERT_EQ(1, api.Encrypt("owner pw", "user pw", c.strength, permissions));
    EXPECT_EQ(1, api.EncryptionStatus());
    const std::string out = TempFile("encrypted.pdf").string();
    ASSERT_EQ(1, api.SaveToFile(out));

    for (const char* password : {"user pw", "owner pw"}) {
      int status = 0;
      const std::string shown = RunCommand(
          "qpdf --show-encryption --password=" + Quote(password) + " " + Quote(out), &status);
      EXPECT_EQ(0, status) << shown;
      EXPECT_NE(std::string::npos, shown.find(std::string("R = ") + c.r + "\n")) << shown;
      EXPECT_NE(std::string::npos, shown.find(std::string("P = ") + c.p + "\n")) << shown;
      if (c.strength == 2) {
        EXPECT_NE(std::string::npos, shown.find("stream encryption method: AESv2")) << shown;
      }
      const std::string decrypted = TempFile("qpdf-decrypted.pdf").string();
      RunCommand("qpdf --password=" + Quote(password) + " --decrypt " + Quote(out) + " " +
              Quote(decrypted),
          &status);
      EXPECT_EQ(0, status);
      EXPECT_EQ(originalText, TextOf(decrypted));
    }
    // qpdf's reading of the parameters: V, R, key length and /P, and which
    // password matched.
    for (const char* password : {"user pw", "owner pw"}) {
      const std::string json = RunCommand("qpdf --json --json-key=encrypt --password=" +
                                          Quote(password) + " " + Quote(out));
      const std::string bits = c.strength == 0 ? "40" : "128";
      for (const std::string& expected :
           {std::string("\"V\": ") + c.v + ",", std::string("\"R\": ") + c.r + ",",
            "\"bits\": " + bits + ",", std::string("\"P\": ") + c.p + ","})
        EXPECT_NE(std::string::npos, json.find(expected)) << expected << "\n" << json;
      const bool owner = std::string(password) == "owner pw";
      EXPECT_NE(std::string::npos,
                json.find(std::string("\"ownerpasswordmatched\": ") + (owner ? "true" : "false")))
          << json;
    }
    EXPECT_EQ(originalText, TextOf(out, "-upw 'user pw'"));
    EXPECT_EQ(originalText, TextOf(out, "-opw 'owner pw'"));
    int status = 0;
    RunCommand("qpdf --check --password=wrong " + Quote(out), &status);
    EXPECT_EQ(2, status);

    // The library opens its own file with the same passwords.
    TKestrel0712 again;
    ASSERT_EQ(1, again.LoadFromFile(out));
    EXPECT_EQ(1, again.SetPassword("user pw"));
    EXPECT_EQ(2, again.SetPassword("owner pw"));
    EXPECT_EQ(0, again.SetPassword("wrong"));
    EXPECT_EQ(c.strength == 2 ? 2 : 1, again.EncryptionAlgorithm());
    EXPECT_EQ(c.strength == 0 ? 40 : 128, again.EncryptionStrength());
  }
}

TEST(EncryptDocument, ObjectStreamsAndInformationOfAnEncryptedFile) {
  // qpdf writes the corpus file with object streams and AES-128; the
  // library reads its information, pages and objects, and decrypts it.
  const std::string source = kCorpus + "text/pdflatex-multicolumn.pdf";
  const std::string out = TempFile("objstm-aes.pdf").string();
  int status = 0;
  RunCommand("qpdf --object-streams=generate --encrypt u o 128 --use-aes=y -- " + Quote(source) + " " +
          Quote(out),
      &status);
  ASSERT_EQ(0, status);
  TKestrel0712 plain, api;
  ASSERT_EQ(1, plain.LoadFromFile(source));
  ASSERT_EQ(1, api.LoadFromFile(out));
  // Without the password the objects in object streams cannot be read.
  EXPECT_EQ(0, api.PageCount());
  ASSERT_EQ(1, api.SetPassword("u"));
  EXPECT_EQ(plain.PageCount(), api.PageCount());
  for (int key = 1; key <= 6; ++key) EXPECT_EQ(plain.GetInformation(key), api.GetInformation(key));
  ASSERT_EQ(1, api.CheckObjects());
  ASSERT_EQ(1, api.Decrypt());
  const std::string decrypted = TempFile("objstm-decrypted.pdf").string();
  ASSERT_EQ(1, api.SaveToFile(decrypted));
  EXPECT_EQ("", PdfCheck(decrypted));
  EXPECT_EQ(TextOf(source), TextOf(decrypted));
}

TEST(EncryptDocument, NewEncryptedDocumentPassesQpdf) {
  for (int strength = 0; strength <= 2; ++strength) {
    TKestrel0712 api;
    api.SetInformation(2, "Secret title");
    ASSERT_EQ(1, api.Encrypt("", "", strength, api.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)));
    const std::string out = TempFile("new-encrypted.pdf").string();
    ASSERT_EQ(1, api.SaveToFile(out));
    int status = 0;
    const std::string check = RunCommand("qpdf --check " + Quote(out), &status);
    EXPECT_EQ(0, status) << check;
    EXPECT_NE(std::string::npos, check.find("No syntax or stream encoding errors")) << check;
  }
}

#endif  // _WIN32

}  // namespace
