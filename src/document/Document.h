// One open PDF document: its object pool, the table of indirect objects, the
// trailer with the catalog and the information dictionary, the PDF version
// and the page tree.
//
// Objects of a loaded file stay as text until first used (TPDFIndObj) and
// can be turned back into text again (Unload), optionally moved to a swap
// file, to save memory.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/InputSource.h"
#include "objects/Handles.h"
#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// The per-document state of a subsystem that builds on the document (the
// page tree, the painter, fonts, images, ...). The document owns each such
// state without knowing its type: a subsystem derives its struct from this
// class, gives it a constructor taking the document, and reaches it with
// `doc.State<T>()`, which makes it on first use. ResetDocument drops every
// state, so each subsystem starts afresh on a document that is reloaded.
class TDocumentState {
 public:
  virtual ~TDocumentState() = default;
  // Called on every state just before the document is written, so that
  // work a subsystem put off reaches the file.
  virtual void BeforeSave() {}
};

class TPDFIndObj;

// The document's encryption as the document sees it: whoever handles
// encryption (document/Security.h) implements this and installs itself with
// TPDFDocument::InstallDecryptor when it is made; the document asks it
// whenever an object is used. Without one the document holds no key and
// every object is taken as it stands.
class TDecryptor {
 public:
  virtual ~TDecryptor() = default;
  // The document is encrypted (supported handler or not).
  virtual bool Encrypted() = 0;
  // Brings a loaded object into plain form when its key is known.
  virtual void MakePlain(TPDFIndObj& obj) = 0;
  // Objects inside object streams can be read now.
  virtual bool StoredObjectsReadable() = 0;
};

// The forms an indirect object is held in, for the document's encryption
// (document/Security.h): as the loaded file stores it (encrypted when the
// file is), plain, or not readable yet (an object of an object stream whose
// container's key is not known; read again once it is).
inline constexpr uint8_t kCryptAsStored = 0;
inline constexpr uint8_t kCryptPlain = 1;
inline constexpr uint8_t kCryptLocked = 2;

// One indirect object of a document.
class TPDFIndObj {
 public:
  TPDFIndObj(TPDFDocument* document, int32_t number, int32_t generation)
      : Document(document), Number(number), Generation(generation) {}
  TPDFIndObj(const TPDFIndObj&) = delete;
  TPDFIndObj& operator=(const TPDFIndObj&) = delete;

  // The object, loaded first when it is not. Nothing while the object is
  // being loaded (a reference back to itself from inside its own text) or
  // when too many loads are already nested.
  TPDFObject* GetObject();
  // Parses the object from its text (RawText). Never fails as a whole: a
  // header that does not name this object, a missing "obj" or text that
  // does not parse give the null object.
  void Load();
  // The object as written to a file: "<n> <g> obj", a line feed, the
  // serialization, a line feed unless it already ends with one, "endobj"
  // and a line feed.
  Bytes ObjectText();
  // Turns the object back into text (kept in memory, or in the document's
  // swap file when it is longer than 1024 bytes and a swap file is set) and
  // releases the parsed object.
  void Unload();
  // Lets go of the parsed form of an object that was loaded only to be read
  // (its text in the file or object stream is still there): the object is
  // parsed again when next used. Nothing for objects made or changed in
  // memory, unloaded ones, or one being loaded.
  void DropParsed();
  // The object's text: from the swap file or memory when it was unloaded,
  // cut out of its object stream when it lies in one, otherwise its bytes in
  // the loaded file. Empty for an object made in memory and never unloaded.
  Bytes RawText();

  // The text of an unloaded object: kept here, or in the swap file.
  const Bytes& SwapText() const;
  bool InSwapFile() const { return swap_ && swap_->InFile; }

  // Where the object starts in the loaded file; offsets up to 2^48 - 1
  // are kept (SetSourceOffset clamps).
  int64_t SourceOffset() const {
    return static_cast<int64_t>((uint64_t{offsetHigh_} << 32) | offsetLow_);
  }
  void SetSourceOffset(int64_t offset);
  // The object's bytes in the loaded file: SourceLength bytes from
  // SourceOffset, cut at the end of the file. Empty for an object made in
  // memory, one inside an object stream, or one placed past the end. Hold
  // the span only while the bytes are used: for a file read in pieces it
  // keeps a window of the file in memory.
  TSourceSpan SourceBytes() const;
  // How many of the `length` bytes at `offset` the object itself takes: up
  // to its "endobj" behind its value (behind a stream's data, as "Length"
  // tells it), or all of them when that cannot be told.
  uint64_t OwnLength(uint64_t offset, uint64_t length) const;

  // Fields ordered so that the record stays small: a loaded file has one of
  // these for every object it holds.
  TPDFDocument* Document;
  TPDFObject* Obj = nullptr;
  int32_t Number;
  int32_t Generation;

 private:
  uint32_t offsetLow_ = 0;

 public:
  int32_t SourceLength = 0;
  int32_t ContainerNumber = 0;
  int32_t IndexInContainer = 0;

 private:
  uint16_t offsetHigh_ = 0;

 public:
  bool Loaded = false;
  bool Unloaded = false;
  bool Compressed = false;
  // The form the object is held in (kCrypt... below).
  uint8_t CryptState = 0;

 private:
  friend class TPDFDocument;
  bool loading_ = false;
  // Made when the object is first unloaded; most objects never are.
  struct SwapState {
    Bytes Text;
    bool InFile = false;
    uint64_t Offset = 0;  // where its latest record starts in the swap file
  };
  std::unique_ptr<SwapState> swap_;
};

// A loaded file has one record per object: keep it at seven words.
static_assert(sizeof(void*) != 8 || sizeof(TPDFIndObj) <= 56, "TPDFIndObj grew");

class TPDFDocument {
 public:
  TPDFDocument();
  ~TPDFDocument();
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  // Host-visible identifier, unique for the life of the process.
  int32_t Id;

  TPDFStructure& Pool() { return pool_; }

  // The state of type T (derived from TDocumentState), made on first use.
  // The reference stays valid until the document is reset or destroyed.
  template <typename T>
  T& State() {
    const std::size_t slot = StateSlot<T>();
    if (slot < states_.size() && states_[slot]) return static_cast<T&>(*states_[slot]);
    // Made before it is stored: its constructor may ask for other states.
    auto made = std::make_unique<T>(*this);
    T& state = *made;
    if (slot >= states_.size()) states_.resize(slot + 1);
    states_[slot] = std::move(made);
    return state;
  }
  // The state of type T when it was made already, else nothing.
  template <typename T>
  T* FindState() const {
    const std::size_t slot = StateSlot<T>();
    return slot < states_.size() ? static_cast<T*>(states_[slot].get()) : nullptr;
  }

  // Lets every subsystem state finish the work it put off (BeforeSave).
  void PrepareForSave();
  // Called by the encryption state when it is made; it lives as long as the
  // document's states (ResetDocument lets go of it).
  void InstallDecryptor(TDecryptor* decryptor) { decryptor_ = decryptor; }

  // ---- building
  // Empties the document: subsystem states, pool, trailer, indirect
  // objects, source text, encryption state and object identifiers.
  void ResetDocument();
  // Resets, then builds a new one-page document: objects 1 to 4 are the
  // page tree root, the page, the catalog and the information dictionary;
  // the trailer holds "Size" 5, "Root", "Info" and a file identifier.
  // Always true.
  bool InitNewDocument();
  // Puts a new file identifier in the trailer: "ID" holds twice the same
  // hexadecimal string, the MD5 digest of the present moment.
  void MakeFileIdentifier();
  // The current local time in the PDF date form.
  Bytes NowAsPdfDate() const;

  // ---- indirect objects
  // In the order they were added (loaded files: file order first).
  const std::vector<TPDFIndObj*>& IndirectObjects() const { return indirect_; }
  // Makes `obj` a new indirect object numbered one above the highest number
  // in use, generation 0, and keeps the trailer's "Size" one above that; the
  // new table entry owns the object from then on. An object that is already
  // an indirect object of this document keeps its one entry, which is
  // returned. Nothing for an object of another pool or when the numbers are
  // used up.
  TPDFIndObj* AddIndirect(TPDFObject* obj);
  // AddIndirect and a new reference to the object; nothing on failure.
  TPDFIndRef* MakeReference(TPDFObject* obj);
  // Appends an entry for an object that is still text (used when a file is
  // loaded); it is parsed on first use.
  TPDFIndObj* AddUnloaded(int32_t number, int32_t generation);
  // Puts the list in the order of the objects' positions in the loaded
  // file, objects inside object streams first (a stable order otherwise).
  void OrderIndirectObjectsByOffset();
  // The entry with exactly that number and generation (the first one added
  // when several share them), or nothing.
  TPDFIndObj* FindIndirect(int32_t number, int32_t generation) const;
  // The object numbered `number` of whatever generation; nothing when none.
  TPDFIndObj* FindNumber(int32_t number) const {
    return number >= 0 && static_cast<std::size_t>(number) < byNumber_.size()
               ? byNumber_[static_cast<std::size_t>(number)]
               : nullptr;
  }
  // The object an indirect reference names, loaded when needed.
  TPDFObject* ResolveIndirect(int32_t number, int32_t generation);
  int32_t HighestNumber() const { return highest_; }

  // ---- trailer, catalog, information
  TPDFDictionary* Trailer = nullptr;
  // The dictionary under "Root" / "Info"; made (indirect) when missing.
  TPDFDictionary* Catalog();
  TPDFDictionary* InfoDictionary();
  // The dictionary under "Pages" in the catalog, or nothing. Makes nothing.
  TPDFDictionary* PagesRoot();

  // Information entries, converted between host text and PDF text. An
  // empty value removes the entry. Setting does nothing on an encrypted
  // document.
  Bytes GetInfo(std::string_view key);
  void SetInfo(std::string_view key, std::string_view value);
  // Catalog entries without text conversion. Kind 0 stores a string, kinds
  // 1 and 2 the data of a stream (2 Flate-compressed). An empty value
  // removes the entry; nothing happens on an encrypted document.
  Bytes GetCatalogText(std::string_view key);
  void SetCatalogEntry(std::string_view key, std::string_view value, int kind);

  Bytes Version = "1.4";
  void SetVersion(std::string_view text);
  // Raises the version to `text` ("x.y") when it is higher than the
  // present one; never lowers it.
  void RaiseVersion(std::string_view text);

  // ---- state read and written by other parts
  // The bytes of the loaded file (nothing for a document made in memory).
  TSourcePtr Source;
  int32_t ResourceCounter = 0;
  bool Linearized = false;
  // The host set a fill colour (drawings that need ink of their own use
  // black while it has not).
  bool FillColorSet = false;
  // How scripts are stored: 0 literal string, 1 stream, 2 compressed
  // stream.
  int32_t JavaScriptMode = 0;
  // Whether images and embedded font programs added from now on are
  // Flate-compressed.
  bool CompressImages = false;
  bool CompressFonts = false;
  // The trailer has an "Encrypt" entry (whether or not its handler is
  // supported).
  bool Encrypted();

  // What reading this document tolerated or repaired (a value skipped, an
  // offset corrected); emptied by ResetDocument.
  TWarnings Warnings;

  // Identifiers of PDF objects handed to the host; an object loses its
  // identifier when it is freed.
  THandleRegistry<TPDFObject> ObjectHandles;

  // ---- swap file
  // Makes `path` the swap file: an existing file is deleted and an empty
  // one created. False (and no swap file) when that fails. Texts already in
  // a previous swap file are brought back into memory first.
  bool SetSwapFile(const std::string& path);
  const Bytes& SwapFileName() const { return swapFileName_; }
  // Appends a record (int32 number, int32 byte count, the bytes; little
  // endian) and gives the record's position. False without a swap file.
  bool WriteSwapRecord(int32_t number, std::string_view text, uint64_t& offset);
  // Reads the record of object `number` at `offset`; false when the record
  // there is not that object's.
  bool ReadSwapRecord(int32_t number, uint64_t offset, Bytes& text);

 private:
  friend class TPDFIndObj;
  void InstallPoolHooks();
  void IndexEntry(TPDFIndObj* entry);
  // The text of an object inside an object stream.
  Bytes CompressedObjectText(const TPDFIndObj& entry);
  // Brings a loaded object into plain form when the document is encrypted
  // and its key is known.
  void MakePlain(TPDFIndObj& entry);
  // The catalog or nothing, without making one.
  TPDFDictionary* ExistingCatalog();
  TPDFDictionary* ExistingInfo();

  static std::size_t NextStateSlot();
  template <typename T>
  static std::size_t StateSlot() {
    static const std::size_t slot = NextStateSlot();
    return slot;
  }

  TPDFStructure pool_;
  // The records themselves, in blocks (no allocation of their own each),
  // and the list in order.
  std::deque<TPDFIndObj> records_;
  std::vector<TPDFIndObj*> indirect_;
  // Lookup by number: a table indexed by object number holding the first
  // entry added with that number, while numbers stay dense enough for it
  // (8 bytes a number); other entries (another generation of a number
  // already there, or numbers far beyond the objects there are) in a map.
  std::vector<TPDFIndObj*> byNumber_;
  std::unordered_map<uint64_t, TPDFIndObj*> otherNumbers_;
  int32_t highest_ = 0;
  int loadDepth_ = 0;
  Bytes swapFileName_;

  // The last object stream read, decoded, with its table of object numbers
  // and offsets, so that loading its objects one after another does not
  // decode it again each time.
  struct ObjectStreamCache {
    int32_t Number = -1;
    Bytes Data;
    std::vector<std::pair<double, double>> Table;  // (number, offset)
    int64_t First = 0;
  } objectStream_;

  // Declared after the pool, so destroyed before it: a state may still let
  // go of pool objects when it goes.
  std::vector<std::unique_ptr<TDocumentState>> states_;
  // One of the states; nothing while none was made.
  TDecryptor* decryptor_ = nullptr;
};

}  // namespace kestrel
