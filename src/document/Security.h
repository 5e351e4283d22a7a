// A document's encryption: the security handler fed from the trailer, the
// empty-password attempt after loading, decryption of objects when they are
// used, applying and removing encryption, fingerprints, and the form each
// object takes in a file being written.
//
// Objects of a loaded file are held as the file stores them until they are
// used; an object is decrypted once, when it is first used after its key is
// known (its record's CryptState then reads kCryptPlain). Objects made in
// memory, and objects taken out of object streams (whose container is
// decrypted as a whole), are held plain from the start. Saving encrypts the
// plain objects of an encrypted document as they are written, and gives the
// document back unchanged.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/Document.h"
#include "document/Encrypt.h"

namespace kestrel {

class TPDFSecurity : public TDocumentState, public TDecryptor {
 public:
  explicit TPDFSecurity(TPDFDocument& document) : doc_(document) {
    document.InstallDecryptor(this);
  }
  static TPDFSecurity& Of(TPDFDocument& document) { return document.State<TPDFSecurity>(); }

  // The handler, with its record read from the trailer when stale.
  TPDFSecurityHandler& Handler();
  // 0 not encrypted, 1 supported handler, 2 unsupported.
  int Status() { return Handler().Status(); }
  // The document's objects can be read and new ones added: it is not
  // encrypted, or its key is known (what is added is encrypted when the
  // document is saved). Scripts, attachments, captures and copied pages
  // need this.
  bool Opened() { return Status() == 0 || Handler().CanCrypt(); }

  // Right after a load: notes how the file's objects are stored and tries
  // the empty password.
  void AfterLoad();
  // KestrelSetPassword's code (see TPDFSecurityHandler::SetPassword).
  int SetPassword(std::string_view password);

  // ---- objects
  // Brings a held object into plain form when its key is known (called by
  // the document whenever an object is used). Nothing for the /Encrypt
  // dictionary itself.
  void MakePlain(TPDFIndObj& obj) override;
  bool Encrypted() override { return Status() != 0; }
  // Whether objects inside object streams can be read now (the containers
  // are readable as stored, or their key is known).
  bool StoredObjectsReadable() override;

  // ---- applying and removing
  // Encrypts the document with the strengths 0, 1 or 2. Checked in this
  // order: BadState when the document is encrypted already, Unsupported for
  // another strength, InvalidArgument when the permissions fail their
  // check byte (they were not made by EncodePermissions).
  TStatus Encrypt(std::string_view owner, std::string_view user, int32_t strength,
                  int32_t permissions);
  // Removes the encryption: BadState when the document is not encrypted
  // with a supported handler, WrongPassword when no password was accepted.
  TStatus Decrypt();
  // The fingerprint text, or empty (see TPDFSecurityHandler::Fingerprint).
  Bytes Fingerprint();
  // BadState when the document is encrypted already, InvalidArgument when
  // the fingerprint is not recognized.
  TStatus EncryptWithFingerprint(std::string_view fingerprint);

  // ---- saving
  // False when the document cannot be written as it is: encrypted with a
  // key that is not known, while it holds objects that would need it.
  bool CanWrite();
  // True when `obj` cannot be copied from the loaded file as it stands
  // (the file's encryption and the document's differ).
  bool NeedsRewrite(const TPDFIndObj& obj);
  // The object's text for the file being written, encrypted when the
  // document is. An object loaded only for this is let go again.
  Bytes TextForWriting(TPDFIndObj& obj);

 private:
  // The handler that the loaded file's stored objects are encrypted with.
  TPDFSecurityHandler& Source() { return changed_ ? source_ : Handler(); }
  bool SourceEncrypted() { return changed_ ? sourceEncrypted_ : Status() == 1; }
  // Keeps the handler of the loaded file before the encryption changes.
  void BeginChange();
  // Every loaded object into plain form (before the encryption changes).
  void MakeLoadedPlain();
  // First string of the trailer's "ID", made first when `create` is set.
  Bytes FirstIdentifier(bool create);
  bool IsEncryptDictionary(const TPDFIndObj& obj) const {
    return encryptNumber_ > 0 && obj.Number == encryptNumber_ &&
           obj.Generation == encryptGeneration_;
  }
  // After a key first becomes known: objects of object streams that could
  // not be read before are read again.
  void KeyEstablished(bool hadKey);
  void WriteEncryptDictionary(bool writeLength);

  TPDFDocument& doc_;
  TPDFSecurityHandler handler_;
  TPDFSecurityHandler source_;
  bool changed_ = false;
  bool sourceEncrypted_ = false;
  bool reading_ = false;
  int32_t encryptNumber_ = 0;
  int32_t encryptGeneration_ = 0;
};

}  // namespace kestrel
