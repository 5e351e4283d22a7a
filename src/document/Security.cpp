#include "document/Security.h"

#include <exception>
#include <string>

namespace kestrel {

namespace {

// Keeps a flag set for the length of a scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TPDFSecurityHandler& TPDFSecurity::Handler() {
  if (handler_.Parsed() || reading_) return handler_;
  FlagScope scope(reading_);
  const TPDFObject* value = doc_.Trailer->GetValue("Encrypt");
  if (const TPDFIndRef* ref = value ? value->AsIndRef() : nullptr) {
    // Noted before the dictionary is loaded: it is never decrypted.
    encryptNumber_ = ref->Number;
    encryptGeneration_ = ref->Generation;
    value = ref->Resolve();
    // A reference to nothing still means the file is encrypted (with a
    // handler that cannot be read).
    if (!value) value = doc_.Trailer->GetValue("Encrypt");
  } else {
    encryptNumber_ = 0;
  }
  handler_.ReadRecord(value);
  handler_.SetFileIdentifier(FirstIdentifier(false));
  return handler_;
}

Bytes TPDFSecurity::FirstIdentifier(bool create) {
  TPDFObject* id = doc_.Trailer->GetValue("ID", true);
  if (create && (!id || !id->AsArray())) {
    doc_.MakeFileIdentifier();
    id = doc_.Trailer->GetValue("ID", true);
  }
  TPDFArray* parts = id ? id->AsArray() : nullptr;
  TPDFObject* first = parts ? parts->Item(0) : nullptr;
  if (first && first->AsIndRef()) first = first->AsIndRef()->Resolve();
  return first && first->AsString() ? first->AsString()->Value() : Bytes();
}

void TPDFSecurity::AfterLoad() {
  changed_ = false;
  handler_.Invalidate();
  handler_.ForgetKey();
  Handler().AcceptPassword("");
}

int TPDFSecurity::SetPassword(std::string_view password) {
  TPDFSecurityHandler& handler = Handler();
  const bool hadKey = handler.CanCrypt();
  const int code = handler.SetPassword(password);
  KeyEstablished(hadKey);
  return code;
}

void TPDFSecurity::KeyEstablished(bool hadKey) {
  if (hadKey || changed_ || !Handler().CanCrypt()) return;
  // Objects taken out of object streams while their container could not be
  // decrypted were read as null; they are read again from now on.
  for (TPDFIndObj* obj : doc_.IndirectObjects())
    if (obj->Loaded && obj->CryptState == kCryptLocked) obj->DropParsed();
}

bool TPDFSecurity::StoredObjectsReadable() {
  return !SourceEncrypted() || Source().CanCrypt();
}

void TPDFSecurity::MakePlain(TPDFIndObj& obj) {
  if (obj.CryptState != kCryptAsStored || reading_ || !obj.Loaded) return;
  if (IsEncryptDictionary(obj)) return;
  if (!handler_.Parsed() && !changed_) return;  // nothing known yet
  if (!SourceEncrypted()) {
    obj.CryptState = kCryptPlain;
    return;
  }
  TPDFSecurityHandler& source = Source();
  if (!source.CanCrypt() || !obj.Obj) return;
  obj.CryptState = kCryptPlain;
  source.DecryptObject(obj.Obj, obj.Number, obj.Generation);
}

void TPDFSecurity::BeginChange() {
  if (changed_) return;
  Handler();
  source_ = handler_;
  sourceEncrypted_ = handler_.Status() == 1;
  changed_ = true;
}

void TPDFSecurity::MakeLoadedPlain() {
  for (TPDFIndObj* obj : doc_.IndirectObjects()) {
    if (!obj->Loaded || obj->CryptState != kCryptAsStored) continue;
    // Single objects that fail are passed over, as a broken object should
    // not stop the document's encryption from changing; the document notes
    // which.
    try {
      MakePlain(*obj);
    } catch (const std::exception& e) {
      doc_.Warnings.Add(TError::Internal, "object " + std::to_string(obj->Number) +
                                              " not decrypted: " + e.what());
    } catch (...) {
      doc_.Warnings.Add(TError::Internal,
                        "object " + std::to_string(obj->Number) + " not decrypted");
    }
  }
}

void TPDFSecurity::WriteEncryptDictionary(bool writeLength) {
  TPDFStructure& pool = doc_.Pool();
  TPDFDictionary* dict = handler_.NewEncryptDictionary(pool, writeLength);
  TPDFIndObj* entry = doc_.AddIndirect(dict);
  if (!entry) return;
  entry->CryptState = kCryptAsStored;
  encryptNumber_ = entry->Number;
  encryptGeneration_ = entry->Generation;
  doc_.Trailer->SetValueByName("Encrypt",
                             pool.NewReference(entry->Number, entry->Generation));
}

TStatus TPDFSecurity::Encrypt(std::string_view owner, std::string_view user, int32_t strength,
                              int32_t permissions) {
  if (Status() != 0) return {TError::BadState, "the document is encrypted already"};
  if (strength < 0 || strength > 2)
    return {TError::Unsupported, "encryption strength " + std::to_string(strength)};
  if (!PermissionsCheckByteValid(permissions))
    return {TError::InvalidArgument, "the permissions value fails its check byte"};
  BeginChange();
  MakeLoadedPlain();
  const Bytes id = FirstIdentifier(true);
  handler_.SetFileIdentifier(id);
  handler_.SetUpEncryption(owner, user, strength, permissions);
  WriteEncryptDictionary(false);
  if (strength == 2) doc_.RaiseVersion("1.6");
  return {};
}

TStatus TPDFSecurity::Decrypt() {
  if (Status() == 0) return {TError::BadState, "the document is not encrypted"};
  if (Status() != 1) return {TError::Unsupported, "the security handler is not supported"};
  if (!handler_.PasswordKnown()) return {TError::WrongPassword, "no password was accepted"};
  BeginChange();
  MakeLoadedPlain();
  // The dictionary goes; an indirect one leaves a null object behind.
  const TPDFObject* value = doc_.Trailer->GetValue("Encrypt");
  if (const TPDFIndRef* ref = value ? value->AsIndRef() : nullptr) {
    if (TPDFIndObj* entry = doc_.FindIndirect(ref->Number, ref->Generation)) {
      if (entry->Loaded && entry->Obj) entry->Obj->Release();
      TPDFNull* null = doc_.Pool().NewNull();
      null->IsIndirect = true;
      null->IndirectNumber = entry->Number;
      null->IndirectGeneration = entry->Generation;
      entry->Obj = null;
      entry->Loaded = true;
      entry->CryptState = kCryptPlain;
    }
  }
  doc_.Trailer->RemoveKey("Encrypt");
  encryptNumber_ = 0;
  for (TPDFIndObj* obj : doc_.IndirectObjects())
    if (obj->Loaded && obj->CryptState == kCryptPlain)
      TPDFSecurityHandler::RemoveCryptFilter(obj->Obj);
  handler_.Invalidate();
  Handler();
  return {};
}

Bytes TPDFSecurity::Fingerprint() {
  TPDFSecurityHandler& handler = Handler();
  if (handler.Status() != 1 || !handler.PasswordKnown()) return {};
  // A file without an identifier computed its key with an empty one: a new
  // identifier now would make the document unreadable.
  const TPDFObject* id = doc_.Trailer->GetValue("ID", true);
  return handler.Fingerprint(id && id->AsArray() ? id->Serialize() : Bytes("[ <> <> ]"));
}

TStatus TPDFSecurity::EncryptWithFingerprint(std::string_view text) {
  if (Status() != 0) return {TError::BadState, "the document is encrypted already"};
  TPDFSecurityHandler::TFingerprint fp;
  if (!TPDFSecurityHandler::ReadFingerprint(text, fp))
    return {TError::InvalidArgument, "the fingerprint is not recognized"};
  TPDFStructure& pool = doc_.Pool();
  TPDFObject* id = pool.Parse(fp.IdText);
  if (!id) return {TError::InvalidArgument, "the fingerprint's identifier does not parse"};
  BeginChange();
  MakeLoadedPlain();
  // The fingerprint's identifier with a fresh second member: the file is
  // another one than the first.
  doc_.MakeFileIdentifier();
  const Bytes fresh = FirstIdentifier(false);
  doc_.Trailer->SetValueByName("ID", id);
  if (TPDFArray* parts = id->AsArray(); parts && parts->Count() == 2)
    parts->SetItem(1, pool.NewString(fresh, TPDFString::Hex));
  handler_.AdoptFingerprint(fp);
  handler_.SetFileIdentifier(FirstIdentifier(false));
  WriteEncryptDictionary(true);
  return {};
}

// ---- saving

bool TPDFSecurity::CanWrite() {
  if (Status() != 1 || handler_.CanCrypt()) return true;
  // The key is not known: only what is held as the file stores it can go
  // out unchanged.
  for (const TPDFIndObj* obj : doc_.IndirectObjects())
    if ((obj->Loaded && obj->CryptState != kCryptAsStored && !IsEncryptDictionary(*obj)) ||
        obj->Compressed)
      return false;
  return true;
}

bool TPDFSecurity::NeedsRewrite(const TPDFIndObj& obj) {
  if (IsEncryptDictionary(obj)) return false;
  if (obj.Loaded) return obj.CryptState == kCryptPlain && Status() == 1;
  if (obj.Unloaded) {
    // Its text was kept in the form it was held in.
    if (obj.CryptState == kCryptPlain) return Status() == 1;
    return changed_ && (SourceEncrypted() || Status() == 1);
  }
  if (obj.Compressed) return Status() == 1;
  // Bytes in the loaded file: as they stand unless the encryption changed.
  if (!changed_) return false;
  return SourceEncrypted() || Status() == 1;
}

Bytes TPDFSecurity::TextForWriting(TPDFIndObj& obj) {
  const bool wasLoaded = obj.Loaded;
  TPDFObject* object = obj.GetObject();
  const bool encrypt = Status() == 1 && handler_.CanCrypt() && !IsEncryptDictionary(obj) &&
                       obj.CryptState == kCryptPlain && object;
  if (encrypt) handler_.EncryptObject(object, obj.Number, obj.Generation);
  // Decrypted for good: a crypt filter has nothing left to do.
  if (!wasLoaded && Status() == 0 && SourceEncrypted()) TPDFSecurityHandler::RemoveCryptFilter(object);
  Bytes text = obj.ObjectText();
  // An object loaded only for this is let go; one that stays is given
  // back in plain form.
  if (!wasLoaded) obj.DropParsed();
  if (obj.Loaded && encrypt) handler_.DecryptObject(object, obj.Number, obj.Generation);
  return text;
}

}  // namespace kestrel
