// Encryption and permissions of the selected document: the permission
// value, applying and removing encryption, passwords, the status queries and
// fingerprints. The work is done by the document's security state.
#include "document/Document.h"
#include "document/Encrypt.h"
#include "document/Security.h"
#include "frame/API.h"
#include "pages/PageTree.h"

namespace kestrel {

int32_t TKestrel0712::EncodePermissions(int32_t AllowPrint, int32_t AllowCopy, int32_t AllowModify,
                                        int32_t AllowAnnotate, int32_t AllowFormFill,
                                        int32_t AllowAccessibility, int32_t AllowAssembly,
                                        int32_t AllowHighQualityPrint) {
  ErrorCode = errors::kNone;
  return kestrel::EncodePermissions(AllowPrint, AllowCopy, AllowModify, AllowAnnotate,
                                    AllowFormFill, AllowAccessibility, AllowAssembly,
                                    AllowHighQualityPrint);
}

int32_t TKestrel0712::Encrypt(Bytes Owner, Bytes User, int32_t Strength, int32_t Permissions) {
  const TStatus status =
      TPDFSecurity::Of(*CurrentDocument).Encrypt(Owner, User, Strength, Permissions);
  ErrorCode = errors::CodeFor(status, errors::Family::Encrypt);
  return status ? 1 : 0;
}

int32_t TKestrel0712::EncryptionStatus() {
  ErrorCode = errors::kNone;
  return TPDFSecurity::Of(*CurrentDocument).Status();
}

int32_t TKestrel0712::EncryptionStrength() {
  ErrorCode = errors::kNone;
  return TPDFSecurity::Of(*CurrentDocument).Handler().Record().KeyBits;
}

int32_t TKestrel0712::EncryptionAlgorithm() {
  ErrorCode = errors::kNone;
  return TPDFSecurity::Of(*CurrentDocument).Handler().AlgorithmCode();
}

// Code 13 answers item 10 (the method) for AES with a 256-bit key.
int32_t TKestrel0712::SecurityInfo(int32_t SecurityItem) {
  ErrorCode = errors::kNone;
  return TPDFSecurity::Of(*CurrentDocument).Handler().SecurityInfo(SecurityItem);
}

int32_t TKestrel0712::SetPassword(Bytes Password) {
  ErrorCode = errors::kNone;
  return TPDFSecurity::Of(*CurrentDocument).SetPassword(Password);
}

int32_t TKestrel0712::Decrypt() {
  ErrorCode = errors::kNone;
  TPDFDocument& doc = *CurrentDocument;
  if (!TPDFSecurity::Of(doc).Decrypt()) return 0;
  // Page-level state is taken up again from the decrypted objects.
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  tree.SelectPage(tree.SelectedPage());
  return 1;
}

Bytes TKestrel0712::GetEncryptionFingerprint() {
  ErrorCode = errors::kNone;
  return TPDFSecurity::Of(*CurrentDocument).Fingerprint();
}

int32_t TKestrel0712::EncryptWithFingerprint(Bytes Fingerprint) {
  ErrorCode = errors::kNone;
  const TStatus status = TPDFSecurity::Of(*CurrentDocument).EncryptWithFingerprint(Fingerprint);
  // Only "already encrypted" has a code here; a fingerprint that is not
  // recognized just fails.
  if (status.error() == TError::BadState) ErrorCode = errors::kAlreadyEncrypted;
  return status ? 1 : 0;
}

}  // namespace kestrel
