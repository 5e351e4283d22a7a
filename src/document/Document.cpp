/*
 * Keeps a document's indirect objects as records that are parsed lazily from the source file, an
 * object stream or a swap file, and that can be dropped or unloaded to free memory.
 * TPDFIndObj::GetObject starts Load, which finds the object's text, parses it, attaches stream
 * data and decrypts it through the document's decryptor. Unload serialises the object and keeps
 * the text in memory or in the swap file. TPDFDocument owns the pool, the records and two indexes
 * by number, assigns new numbers through pool hooks, and builds the catalog, the information
 * dictionary and a new document. The contents of an object stream are decoded once and cached per
 * container.
 */
#include "document/Document.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <utility>

#include "Limits.h"
#include "document/Digest.h"
#include "document/PdfDate.h"
#include "document/TextConvert.h"
#include "objects/Parser.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// Unloaded texts longer than this go to the swap file when one is set.
constexpr std::size_t kSwapThreshold = 1024;

// Packs number and generation into one map key: number 5 with generation 2 gives
// 0x0000000500000002, and negative values keep their bit pattern through the uint32 cast.
uint64_t NumberKey(int32_t number, int32_t generation) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) |
         static_cast<uint32_t>(generation);
}

// Four little-endian bytes, used in swap record headers.
void AppendInt32LE(Bytes& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Expects in to hold at least at + 4 bytes; ReadSwapRecord passes its 8-byte head.
int32_t ReadInt32LE(const Bytes& in, std::size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + static_cast<std::size_t>(i)]))
         << (8 * i);
  return static_cast<int32_t>(v);
}

// Text such as "12 0 obj", placed before an object's body.
Bytes ObjectHeaderText(int32_t number, int32_t generation) {
  return std::to_string(number) + " " + std::to_string(generation) + " obj";
}

// Resets a flag and a counter when a load ends, however it ends.
class LoadScope {
 public:
  // The flag stops a second load of the same record and the counter measures nesting across the
  // document; the destructor undoes both even when parsing leaves early.
  LoadScope(bool& flag, int& depth) : flag_(flag), depth_(depth) {
    flag_ = true;
    ++depth_;
  }
  ~LoadScope() {
    flag_ = false;
    --depth_;
  }
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;

 private:
  bool& flag_;
  int& depth_;
};

}  // namespace

// ---------------------------------------------------------------- indirect objects

TPDFObject* TPDFIndObj::GetObject() {
  // An object still in its stored form is decrypted on first access, so callers see plain values.
  if (Loaded) {
    if (CryptState == kCryptAsStored) Document->MakePlain(*this);
    return Obj;
  }
  // Gives null while this object is itself loading (a reference cycle) or once the nesting limit
  // is reached, instead of recursing.
  if (loading_ || Document->loadDepth_ >= limits::kMaxNestedObjectLoads) return nullptr;
  Load();
  return Obj;
}

void TPDFIndObj::DropParsed() {
  if (!Loaded || loading_ || Unloaded) return;
  // Only objects that can be read again, from the file or from an object stream, are dropped;
  // unloaded and in-memory objects keep their parsed value.
  if (!Compressed && SourceLength <= 0) return;  // made in memory: nothing to read back
  Loaded = false;
  if (Obj) {
    Obj->Release();
    Obj = nullptr;
  }
}

void TPDFIndObj::Load() {
  if (Loaded || loading_) return;
  LoadScope scope(loading_, Document->loadDepth_);
  // Set before parsing so that the record reads as loaded during the parse.
  Loaded = true;
  TPDFStructure& pool = Document->pool_;
  if (!Unloaded) {
    // Objects of object streams come out of a decrypted container; other
    // objects as the file stores them.
    CryptState = kCryptAsStored;
    // Members of object streams come out of the decoded container, so they are plain, unless the
    // decryptor cannot read stored objects; then they stay locked.
    if (Compressed) {
      TDecryptor* decryptor = Document->decryptor_;
      CryptState =
          !decryptor || decryptor->StoredObjectsReadable() ? kCryptPlain : kCryptLocked;
    }
  }
  // Objects in the loaded file are read where they lie, without a copy.
  Bytes held;
  TSourceSpan span;
  std::string_view text;
  // A locked object gets empty text, fails the header check and ends up as null.
  if (CryptState != kCryptLocked) {
    // Objects in the file are parsed from a span of the source. Unloaded and compressed objects
    // are parsed from the owned copy in held, which must outlive the parse.
    if (!Unloaded && !Compressed) {
      span = SourceBytes();
      text = span.Text;
    } else {
      held = RawText();
      text = held;
    }
  }
  const ObjectHeader header = ReadObjectHeader(text);
  TPDFObject* result = nullptr;
  // The header must name this number and generation; a mismatch, such as a wrong table offset,
  // yields null rather than another object's value.
  if (header.Matches(Number, Generation)) {
    std::size_t dictionaryEnd = 0;
    result = ParseObjectAt(pool, header.Body, dictionaryEnd);
    if (TPDFDictionary* dict = result ? result->AsDictionary() : nullptr) {
      TPDFDocument* document = Document;
      const ReferenceLookup lookup = [document](int32_t number,
                                                int32_t generation) -> const TPDFObject* {
        // Lets LocateStreamBody resolve an indirect Length.
        return document->ResolveIndirect(number, generation);
      };
      if (const auto span = LocateStreamBody(header.Body, dictionaryEnd, *dict, lookup)) {
        TPDFStream* stream = pool.NewStream(Bytes(span->DataIn(header.Body)));
        stream->SetDictionary(dict);
        // "Length" tells the bytes actually taken, whatever the file said.
        dict->SetValueByName("Length", pool.NewNumber(static_cast<double>(span->Length)));
        result = stream;
      }
    }
  }
  // Whatever fails to parse becomes a numbered null object, so the record stays loaded and
  // consistent.
  if (!result) result = pool.NewNull();
  result->IsIndirect = true;
  result->IndirectNumber = Number;
  result->IndirectGeneration = Generation;
  Obj = result;
  if (CryptState == kCryptAsStored) Document->MakePlain(*this);
}

Bytes TPDFIndObj::ObjectText() {
  Bytes out = ObjectHeaderText(Number, Generation);
  out += '\n';
  if (TPDFObject* obj = GetObject())
    obj->SerializeTo(out);
  else
    out += "null";
  // Makes sure endobj starts its own line whatever the serializer ended with.
  if (out.back() != '\n') out += '\n';
  out += "endobj\n";
  return out;
}

void TPDFIndObj::Unload() {
  if (!Loaded || loading_) return;
  // The text is built before the object is released, and RawText later hands it back for parsing.
  Bytes text = ObjectText();
  Loaded = false;
  Unloaded = true;
  if (Obj) {
    Obj->Release();
    Obj = nullptr;
  }
  // Unloading the cached container drops the cached object-stream data kept under its number.
  if (Document->objectStream_.Number == Number) Document->objectStream_ = {};
  if (!swap_) swap_ = std::make_unique<SwapState>();
  swap_->Text = std::move(text);
  swap_->InFile = false;
  // Texts over 1024 bytes go to the swap file when one is set, and stay in memory if the write
  // fails; shorter texts always stay in memory.
  if (swap_->Text.size() > kSwapThreshold &&
      Document->WriteSwapRecord(Number, swap_->Text, swap_->Offset)) {
    Bytes().swap(swap_->Text);
    swap_->InFile = true;
  }
}

const Bytes& TPDFIndObj::SwapText() const {
  static const Bytes kNone;
  return swap_ ? swap_->Text : kNone;
}

Bytes TPDFIndObj::RawText() {
  if (Unloaded) {
    if (!swap_) return {};
    if (!swap_->InFile) return swap_->Text;
    Bytes text;
    if (Document->ReadSwapRecord(Number, swap_->Offset, text)) return text;
    return {};
  }
  if (Compressed) return Document->CompressedObjectText(*this);
  return Bytes(SourceBytes().Text);
}

void TPDFIndObj::SetSourceOffset(int64_t offset) {
  // Clamps the offset to 0..2^48-1 and splits it into 32 low and 16 high bits: 5,000,000,000 is
  // stored as low 705,032,704 and high 1.
  constexpr int64_t kHighest = (int64_t{1} << 48) - 1;
  const auto kept = static_cast<uint64_t>(std::clamp<int64_t>(offset, 0, kHighest));
  offsetLow_ = static_cast<uint32_t>(kept);
  offsetHigh_ = static_cast<uint16_t>(kept >> 32);
}

namespace {

// Objects longer than this in the file's table are measured before their
// bytes are taken: the stretch up to the next object may be far longer than
// the object (a gap of gigabytes in a large file).
constexpr uint64_t kObjectLook = uint64_t{64} << 10;
// How far behind its value or stream data an object's "endobj" is looked for.
constexpr uint64_t kEndobjLook = 1024;

}  // namespace

// Estimates where the object really ends. It parses the value from the first 64 KiB, skips stream
// data by its Length, then looks for endobj within 1 KiB. Any doubt returns the table's length.
uint64_t TPDFIndObj::OwnLength(uint64_t offset, uint64_t length) const {
  const TInputSource& source = *Document->Source;
  const TSourceSpan head = source.Span(offset, kObjectLook);
  const std::string_view text = head.Text;
  const ObjectHeader header = ReadObjectHeader(text);
  // Not an object header: the table's length is kept.
  if (header.Word != "obj") return length;
  const std::size_t bodyStart = text.size() - header.Body.size();
  TPDFStructure scratch;
  std::size_t valueEnd = 0;
  const TPDFObject* value = ParseObjectAt(scratch, header.Body, valueEnd);
  // A value that runs to the end of the look is not known to end there.
  if (!value || bodyStart + valueEnd + 16 >= text.size()) return length;
  uint64_t from = bodyStart + valueEnd;
  if (const TPDFDictionary* dict = value->AsDictionary()) {
    std::size_t at = bodyStart + valueEnd;
    while (at < text.size() && IsPdfWhitespace(text[at])) ++at;
    if (text.substr(at, 6) == "stream") {
      at += 6;
      // After the stream keyword comes CRLF, or a single LF or CR, before the data.
      if (text.substr(at, 2) == "\r\n") {
        at += 2;
      } else if (at < text.size() && (text[at] == '\n' || text[at] == '\r')) {
        at += 1;
      }
      const TPDFObject* declared = dict->GetValue("Length");
      if (declared && declared->Is(ObjKind::IndRef))
        declared = Document->ResolveIndirect(declared->AsIndRef()->Number,
                                             declared->AsIndRef()->Generation);
      const TPDFNumeric* n = declared ? declared->AsNumeric() : nullptr;
      // A missing, non-numeric or negative Length leaves the end unknown.
      if (!n || n->AsInteger() < 0) return length;
      from = at + static_cast<uint64_t>(n->AsInteger());
    }
  }
  // A Length that reaches past the table's length keeps the table's length.
  if (from >= length) return length;
  const TSourceSpan tail = source.Span(offset + from, kEndobjLook);
  const std::size_t end = tail.Text.find("endobj");
  if (end == std::string_view::npos) return length;
  // Includes endobj and one line end after it. Example: a value ending at byte 200 with endobj 3
  // bytes later and then LF gives 200 + 10 = 210, capped at the table's length.
  std::size_t cut = end + 6;
  if (tail.Text.substr(cut, 2) == "\r\n")
    cut += 2;
  else if (cut < tail.size() && (tail.Text[cut] == '\n' || tail.Text[cut] == '\r'))
    cut += 1;
  return std::min(length, from + cut);
}

TSourceSpan TPDFIndObj::SourceBytes() const {
  if (Compressed || SourceLength <= 0 || !Document->Source) return {};
  const auto offset = static_cast<uint64_t>(SourceOffset());
  auto length = static_cast<uint64_t>(SourceLength);
  // Only long entries are measured; up to 64 KiB the table's stretch is taken as it is.
  if (length > kObjectLook) length = OwnLength(offset, length);
  return Document->Source->Span(offset, length);
}

// ---------------------------------------------------------------- document

std::size_t TPDFDocument::NextStateSlot() {
  // Each call gives a distinct slot number across all documents and threads.
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

TPDFDocument::TPDFDocument() : Id(NewHandleValue()) {
  // The hooks are installed before the trailer is made, so the pool can number and resolve objects
  // from the start.
  InstallPoolHooks();
  Trailer = pool_.NewDictionary();
}

TPDFDocument::~TPDFDocument() {
  decryptor_ = nullptr;
  states_.clear();
  // The swap file is deleted together with the document.
  if (!swapFileName_.empty() && platform::FileExists(swapFileName_))
    platform::RemoveFile(swapFileName_);
}

void TPDFDocument::InstallPoolHooks() {
  pool_.ResolveReference = [this](int32_t number, int32_t generation) {
    return ResolveIndirect(number, generation);
  };
  pool_.AssignNumber = [this](TPDFObject* obj) -> std::pair<int32_t, int32_t> {
    if (TPDFIndObj* entry = AddIndirect(obj)) return {entry->Number, entry->Generation};
    return {0, 0};
  };
  pool_.OnFlaggedDestroy = [this](TPDFObject* obj) { ObjectHandles.Forget(obj); };
  pool_.Warnings = &Warnings;
}

void TPDFDocument::PrepareForSave() {
  // A state may make another one while it finishes; those are made with
  // nothing put off.
  for (std::size_t slot = 0; slot < states_.size(); ++slot)
    if (states_[slot]) states_[slot]->BeforeSave();
}

void TPDFDocument::ResetDocument() {
  decryptor_ = nullptr;
  states_.clear();
  ObjectHandles.Clear();
  pool_.Reset();
  indirect_.clear();
  records_.clear();
  // Swapping with an empty vector frees the index's memory, which clear alone would keep.
  std::vector<TPDFIndObj*>().swap(byNumber_);
  otherNumbers_.clear();
  highest_ = 0;
  Source.reset();
  Warnings.Clear();
  // A fresh trailer is needed because the old one lived in the pool that was just reset.
  Trailer = pool_.NewDictionary();
  Linearized = false;
  objectStream_ = {};
  // Records of the objects just dropped are of no further use.
  if (!swapFileName_.empty()) platform::CreateEmptyFile(swapFileName_);
}

bool TPDFDocument::InitNewDocument() {
  ResetDocument();
  Version = "1.4";
  TPDFStructure& pool = pool_;
  TPDFDictionary* info = pool.NewDictionary();
  TPDFDictionary* catalog = pool.NewDictionary();
  TPDFDictionary* root = pool.NewDictionary();
  TPDFDictionary* page = pool.NewDictionary();
  TPDFDictionary* resources = pool.NewDictionary();

  // The page tree root is numbered first so that the page's Parent and the catalog's Pages can
  // refer to it.
  const TPDFIndObj* rootEntry = AddIndirect(root);
  const std::vector<int32_t> box{0, 0, 612, 792};
  page->SetValueByName("Type", pool.SharedName("Page"));
  page->SetValueByName("Parent", pool.NewReference(rootEntry->Number, rootEntry->Generation));
  // The box of 612 by 792 points is US Letter.
  page->SetValueByName("MediaBox", pool.NewNumberArray(box, 3));
  page->SetValueByName("CropBox", pool.NewNumberArray(box, 3));
  page->SetValueByName("Resources", resources);
  TPDFArray* procSet = pool.NewEmptyArray();
  for (const char* name : {"PDF", "Text", "ImageB", "ImageC", "ImageI"})
    procSet->Add(pool.SharedName(name));
  resources->SetValueByName("ProcSet", procSet);

  root->SetValueByName("Type", pool.SharedName("Pages"));
  root->SetValueByName("Count", pool.NewNumber(1));
  TPDFArray* kids = pool.NewEmptyArray();
  // MakeReference makes the page indirect as it builds the reference.
  kids->Add(MakeReference(page));
  root->SetValueByName("Kids", kids);

  catalog->SetValueByName("Type", pool.SharedName("Catalog"));
  catalog->SetValueByName("Pages", pool.NewReference(rootEntry->Number, rootEntry->Generation));
  Trailer->SetValueByName("Root", MakeReference(catalog));
  Trailer->SetValueByName("Info", MakeReference(info));

  MakeFileIdentifier();
  return true;
}

void TPDFDocument::MakeFileIdentifier() {
  // The moment as a day count with its fraction, in up to 15 significant
  // digits, so that the text changes from one moment to the next.
  char moment[64];
  // %.15g prints up to 15 significant digits; two moments that print the same digits give the same
  // identifier.
  std::snprintf(moment, sizeof moment, "%.15g", platform::LocalSerialDateNow());
  const Bytes digest = MD5Bytes(moment);
  TPDFArray* id = pool_.NewEmptyArray();
  // Both identifier entries start as the same digest.
  id->Add(pool_.NewString(digest, TPDFString::Hex));
  id->Add(pool_.NewString(digest, TPDFString::Hex));
  Trailer->SetValueByName("ID", id);
}

Bytes TPDFDocument::NowAsPdfDate() const {
  return PdfDateNow();
}

void TPDFDocument::IndexEntry(TPDFIndObj* entry) {
  const auto number = static_cast<std::size_t>(entry->Number);
  // The table may reach up to four slots an object (plus a margin), so a
  // file naming one huge object number cannot make it large.
  const bool dense = number < byNumber_.size() || number <= 4 * indirect_.size() + 65536;
  if (dense && number >= byNumber_.size())
    byNumber_.resize(std::max(number + 1, byNumber_.size() + byNumber_.size() / 2), nullptr);
  if (dense && !byNumber_[number]) {
    byNumber_[number] = entry;
  } else if (!dense || byNumber_[number]->Generation != entry->Generation) {
    // The first record for a number keeps the dense slot and other generations go to the map. A
    // second record with the same number and generation is ignored, in the dense table and in
    // try_emplace alike.
    otherNumbers_.try_emplace(NumberKey(entry->Number, entry->Generation), entry);
  }
  if (entry->Number > highest_) highest_ = entry->Number;
}

TPDFIndObj* TPDFDocument::AddIndirect(TPDFObject* obj) {
  // Only objects from this document's pool are numbered.
  if (!obj || obj->Owner != &pool_) return nullptr;
  if (obj->IsIndirect) {
    TPDFIndObj* entry = FindIndirect(obj->IndirectNumber, obj->IndirectGeneration);
    // An object already registered under its number gets its record back, not a second number.
    if (entry && entry->Obj == obj) return entry;
  }
  // At the object number limit nothing is added and the caller gets null.
  if (highest_ >= limits::kMaxObjectNumber) return nullptr;
  TPDFObject* size = Trailer->GetValue("Size");
  // Makes sure a numeric Size exists before it is updated below.
  if (!size || !size->AsNumeric()) Trailer->SetValueByName("Size", pool_.NewNumber(1));
  // New numbers follow the highest one seen, so gaps are never reused.
  const int32_t number = highest_ + 1;
  TPDFIndObj* entry = &records_.emplace_back(this, number, 0);
  entry->Obj = obj;
  entry->Loaded = true;
  // Made in memory: plain (encrypted as it is written when it has to be).
  entry->CryptState = kCryptPlain;
  obj->IsIndirect = true;
  obj->IndirectNumber = number;
  obj->IndirectGeneration = 0;
  TPDFIndObj* added = entry;
  indirect_.push_back(entry);
  IndexEntry(added);
  // Size becomes the highest number plus one: adding object 12 sets Size to 13.
  Trailer->GetValue("Size")->AsNumeric()->SetValue(static_cast<double>(number) + 1);
  return added;
}

TPDFIndRef* TPDFDocument::MakeReference(TPDFObject* obj) {
  const TPDFIndObj* entry = AddIndirect(obj);
  if (!entry) return nullptr;
  return pool_.NewReference(entry->Number, entry->Generation);
}

TPDFIndObj* TPDFDocument::AddUnloaded(int32_t number, int32_t generation) {
  // Refuses numbers below 1 or above the limit and negative generations; IndexEntry keeps the
  // first record when a number and generation repeat.
  if (number < 1 || number > limits::kMaxObjectNumber || generation < 0) return nullptr;
  TPDFIndObj* added = &records_.emplace_back(this, number, generation);
  indirect_.push_back(added);
  IndexEntry(added);
  return added;
}

void TPDFDocument::OrderIndirectObjectsByOffset() {
  auto position = [](const TPDFIndObj* obj) -> int64_t {
    // Compressed objects sort first (position -1), and the stable sort keeps the order among them
    // and among equal offsets.
    return obj->Compressed ? -1 : obj->SourceOffset();
  };
  std::stable_sort(
      indirect_.begin(), indirect_.end(),
      [&](const TPDFIndObj* a, const TPDFIndObj* b) { return position(a) < position(b); });
}

TPDFIndObj* TPDFDocument::FindIndirect(int32_t number, int32_t generation) const {
  // The dense table is tried first, and on a generation mismatch the map is searched.
  if (number >= 0 && static_cast<std::size_t>(number) < byNumber_.size()) {
    TPDFIndObj* entry = byNumber_[static_cast<std::size_t>(number)];
    if (entry && entry->Generation == generation) return entry;
  }
  if (otherNumbers_.empty()) return nullptr;
  auto it = otherNumbers_.find(NumberKey(number, generation));
  return it == otherNumbers_.end() ? nullptr : it->second;
}

TPDFObject* TPDFDocument::ResolveIndirect(int32_t number, int32_t generation) {
  TPDFIndObj* entry = FindIndirect(number, generation);
  return entry ? entry->GetObject() : nullptr;
}

namespace {

TPDFDictionary* DictionaryUnder(TPDFDictionary* dict, std::string_view key) {
  if (!dict) return nullptr;
  TPDFObject* value = dict->GetValue(key, true);
  return value ? value->AsDictionary() : nullptr;
}

// The text of a string, or the decoded data of a stream; empty otherwise.
Bytes TextOf(TPDFObject* value) {
  if (!value) return {};
  if (const TPDFString* s = value->AsString()) return s->Value();
  if (const TPDFStream* s = value->AsStream()) return s->DecodedData();
  return {};
}

}  // namespace

bool TPDFDocument::Encrypted() {
  if (decryptor_) return decryptor_->Encrypted();
  // No encryption state yet: the trailer's entry is what it would read.
  return Trailer && Trailer->GetValue("Encrypt") != nullptr;
}

void TPDFDocument::MakePlain(TPDFIndObj& entry) {
  if (decryptor_) decryptor_->MakePlain(entry);
}

TPDFDictionary* TPDFDocument::ExistingCatalog() {
  return DictionaryUnder(Trailer, "Root");
}

TPDFDictionary* TPDFDocument::ExistingInfo() {
  return DictionaryUnder(Trailer, "Info");
}

TPDFDictionary* TPDFDocument::Catalog() {
  if (TPDFDictionary* catalog = ExistingCatalog()) return catalog;
  TPDFDictionary* catalog = pool_.NewDictionary();
  // Creates an empty indirect catalog under the trailer's Root; ExistingCatalog is the form that
  // never creates one.
  Trailer->SetValueByName("Root", MakeReference(catalog));
  return catalog;
}

TPDFDictionary* TPDFDocument::InfoDictionary() {
  if (TPDFDictionary* info = ExistingInfo()) return info;
  TPDFDictionary* info = pool_.NewDictionary();
  Trailer->SetValueByName("Info", MakeReference(info));
  return info;
}

TPDFDictionary* TPDFDocument::PagesRoot() {
  return DictionaryUnder(ExistingCatalog(), "Pages");
}

Bytes TPDFDocument::GetInfo(std::string_view key) {
  TPDFDictionary* info = ExistingInfo();
  if (!info) return {};
  // A string or a stream's decoded data is converted from PDF text to host text.
  return PdfTextToHost(TextOf(info->GetValue(key, true)));
}

namespace {

// Stores `text` under `key` as a string: an existing string takes the new
// bytes, a stream is emptied and replaced by a new string, anything else is
// replaced by a new string.
void StoreString(TPDFDictionary* dict, std::string_view key, std::string_view text) {
  TPDFObject* present = dict->GetValue(key, true);
  if (present) {
    if (TPDFString* s = present->AsString()) {
      s->SetValue(text);
      return;
    }
    // A stream being replaced has its data emptied before the key points at the new string.
    if (TPDFStream* s = present->AsStream()) s->SetRawData({});
  }
  dict->SetValueByName(key, dict->Owner->NewString(text));
}

}  // namespace

void TPDFDocument::SetInfo(std::string_view key, std::string_view value) {
  // For an encrypted document nothing changes, and no error is given.
  if (Encrypted()) return;
  TPDFDictionary* info = InfoDictionary();
  if (value.empty()) {
    info->RemoveKey(key);
    return;
  }
  StoreString(info, key, HostToPdfText(value));
}

Bytes TPDFDocument::GetCatalogText(std::string_view key) {
  TPDFDictionary* catalog = ExistingCatalog();
  if (!catalog) return {};
  return TextOf(catalog->GetValue(key, true));
}

void TPDFDocument::SetCatalogEntry(std::string_view key, std::string_view value, int kind) {
  if (Encrypted()) return;
  TPDFDictionary* catalog = Catalog();
  if (value.empty()) {
    catalog->RemoveKey(key);
    return;
  }
  // Any kind other than 1 or 2 stores a string.
  if (kind != 1 && kind != 2) {
    StoreString(catalog, key, value);
    return;
  }
  const bool compress = kind == 2;
  TPDFObject* present = catalog->GetValue(key, true);
  // An existing stream is rewritten in place and keeps its object number.
  if (TPDFStream* stream = present ? present->AsStream() : nullptr) {
    stream->SetData(value, compress);
    return;
  }
  TPDFStream* stream = pool_.NewStream({});
  stream->SetData(value, compress);
  // New streams are added as indirect objects.
  catalog->SetValueByName(key, MakeReference(stream));
}

void TPDFDocument::SetVersion(std::string_view text) {
  Version.assign(text);
}

namespace {

// The number a version "d.d" stands for (1.4 -> 14); 0 when it has another
// form.
int VersionNumber(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.size() != 3 || text[1] != '.' || !digit(text[0]) || !digit(text[2])) return 0;
  // "1.7" gives 17 and "2.0" gives 20; "1.10" has four characters and gives 0.
  return (text[0] - '0') * 10 + (text[2] - '0');
}

}  // namespace

void TPDFDocument::RaiseVersion(std::string_view text) {
  const int wanted = VersionNumber(text);
  // Only raises the version: a current "1.7" stays when "1.4" is asked for, while an unreadable
  // current version (0) is replaced by any valid request.
  if (wanted > 0 && VersionNumber(Version) < wanted) SetVersion(text);
}

// ---------------------------------------------------------------- swap file

bool TPDFDocument::SetSwapFile(const std::string& path) {
  // Switching files first brings each text held in the swap file back into memory, because its
  // offsets belong to the old file, and then deletes that file.
  if (!swapFileName_.empty()) {
    for (TPDFIndObj* entry : indirect_) {
      if (!entry->InSwapFile()) continue;
      Bytes text;
      if (ReadSwapRecord(entry->Number, entry->swap_->Offset, text))
        entry->swap_->Text = std::move(text);
      entry->swap_->InFile = false;
    }
    platform::RemoveFile(swapFileName_);
    swapFileName_.clear();
  }
  // An empty path only turns swapping off, and the result is false.
  if (path.empty()) return false;
  if (platform::FileExists(path)) platform::RemoveFile(path);
  // Fails when the old file could not be removed or a new empty one cannot be created.
  if (platform::FileExists(path) || !platform::CreateEmptyFile(path)) return false;
  swapFileName_ = path;
  return true;
}

bool TPDFDocument::WriteSwapRecord(int32_t number, std::string_view text, uint64_t& offset) {
  // The length must fit the record's 32-bit field.
  if (swapFileName_.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  Bytes record;
  // A record is the number and the length (four little-endian bytes each) followed by the text;
  // AppendToFile reports the offset where the record starts.
  record.reserve(text.size() + 8);
  AppendInt32LE(record, number);
  AppendInt32LE(record, static_cast<int32_t>(text.size()));
  record.append(text);
  return platform::AppendToFile(swapFileName_, record, offset);
}

bool TPDFDocument::ReadSwapRecord(int32_t number, uint64_t offset, Bytes& text) {
  if (swapFileName_.empty()) return false;
  Bytes head;
  if (!platform::ReadFileAt(swapFileName_, offset, 8, head)) return false;
  const int32_t count = ReadInt32LE(head, 4);
  // The stored number must match the requested one, which catches a wrong offset.
  if (ReadInt32LE(head, 0) != number || count < 0) return false;
  if (!platform::ReadFileAt(swapFileName_, offset + 8, static_cast<std::size_t>(count), text))
    return false;
  return true;
}

// ---------------------------------------------------------------- object streams

Bytes TPDFDocument::CompressedObjectText(const TPDFIndObj& entry) {
  const Bytes header = ObjectHeaderText(entry.Number, entry.Generation);
  // The text given whenever the member cannot be found: the header with a null body.
  const Bytes fallback = header + "\rnull\rendobj";
  ObjectStreamCache& cache = objectStream_;
  // The cache is reused while members of the same container are read; another container, or a
  // number of 0 or below, rebuilds it.
  if (cache.Number != entry.ContainerNumber || entry.ContainerNumber <= 0) {
    cache = {};
    TPDFIndObj* holder = FindIndirect(entry.ContainerNumber, 0);
    // Records whether the container was loaded already, so that only a load made here is undone.
    const bool wasLoaded = holder && holder->Loaded;
    TPDFObject* obj = ResolveIndirect(entry.ContainerNumber, 0);
    const TPDFStream* container = obj ? obj->AsStream() : nullptr;
    if (!container || container->Dictionary()->TypeName() != "ObjStm") return fallback;
    const int32_t first = container->Dictionary()->GetInteger("First", 0);
    const int32_t count = container->Dictionary()->GetInteger("N", 0);
    // First is the byte offset where the objects begin after the pairs table, and N is the number
    // of pairs.
    if (first <= 0 || count <= 0) return fallback;
    Bytes data = container->DecodedData();
    // The decoded data is all that is needed from here on: a container that
    // was loaded only for this is let go again.
    if (!wasLoaded && holder) holder->DropParsed();
    // The table of numbers and offsets is parsed in a pool of its own so
    // that it leaves nothing behind in the document.
    TPDFStructure scratch;
    // The first First bytes hold N pairs of object number and offset, and brackets turn them into
    // one array to parse.
    const Bytes tableText =
        "[ " + data.substr(0, std::min<std::size_t>(data.size(), static_cast<std::size_t>(first))) +
        " ]";
    const TPDFObject* parsed = scratch.Parse(tableText);
    const TPDFArray* items = parsed ? parsed->AsArray() : nullptr;
    // A table with fewer than 2N items falls back: 5 items with N 3 gives 2 < 3.
    if (!items || items->Count() / 2 < count) return fallback;
    std::vector<std::pair<double, double>> table;
    table.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const TPDFNumeric* number = items->Item(2 * i)->AsNumeric();
      const TPDFNumeric* offset = items->Item(2 * i + 1)->AsNumeric();
      // A non-numeric entry becomes -1 and later gives the fallback for that member.
      table.emplace_back(number ? number->Value() : -1, offset ? offset->Value() : -1);
    }
    cache.Number = entry.ContainerNumber;
    cache.Data = std::move(data);
    cache.Table = std::move(table);
    cache.First = first;
  }
  const int32_t index = entry.IndexInContainer;
  if (index < 0 || static_cast<std::size_t>(index) >= cache.Table.size()) return fallback;
  const auto [number, offset] = cache.Table[static_cast<std::size_t>(index)];
  // The pair at IndexInContainer must name this object; any other number gives the fallback.
  if (number != entry.Number || offset < 0) return fallback;
  const double size = static_cast<double>(cache.Data.size());
  // Offsets are relative to First: with First 40, offset 12 and next offset 30, the member is
  // bytes 52 to 70 of the decoded data.
  const double start = static_cast<double>(cache.First) + offset;
  double end = size;
  if (static_cast<std::size_t>(index) + 1 < cache.Table.size()) {
    const double nextOffset = cache.Table[static_cast<std::size_t>(index) + 1].second;
    // A member ends where the next one begins, clipped to the data, and the last member runs to
    // the end.
    if (nextOffset >= 0) end = std::min(size, static_cast<double>(cache.First) + nextOffset);
  }
  if (start > size || end < start) return fallback;
  // Header, CR and the member's bytes form text that Load parses like an object in the file.
  return header + "\r" +
         cache.Data.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace kestrel
