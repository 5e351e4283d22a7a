// PDF objects, the per-document object pool and their exact serialization.
//
// Ownership. Every object is created by, registered with and owned by one
// pool (TPDFStructure); raw pointers never own and nothing is
// reference-counted. What a call does with ownership is in its name:
//
//   New..., Parse     a new object that nothing holds yet. The caller hands
//                     it to a container or releases it; an object left
//                     lying about lives until the pool is reset.
//   Get..., Find..., Item, Entries, Dictionary, Resolve, SharedName
//                     borrow: nothing changes hands (see below for how long).
//   Set..., Add, Insert
//                     hand the value over to the container, which holds it
//                     from then on.
//   Detach...         the one way out of a container that releases nothing:
//                     the value is handed over to the caller, who gives it to
//                     another container or releases it.
//
// The rule: a container that lets go of a value (setting an entry or item
// over it, RemoveKey, Delete, Remove, Clear, CopyFrom, SetDictionary, or the
// container's own release) releases that value, unless the value is
// indirect (its entry in the document's table owns it) or another
// registered container still holds it. A released container lets go of its
// members by the same rule, so a whole graph of direct objects goes at once.
//
// Names used as keys are interned: SharedName gives the pool's one object
// for a text, made on first use, never released on its own and kept until
// the pool is reset. So setting one key a million times adds one name, not a
// million. NewName makes a name of the caller's own (the parser's keys and
// names used as values), released like any other value.
//
// How long a borrowed pointer stays valid:
// - a direct value read from a container (GetValue without resolving, Item,
//   Entries, Dictionary) while a registered container holds it: setting,
//   removing or clearing its entry, or releasing its container, may free it;
// - an object reached by resolving a reference (TPDFIndRef::Resolve, or
//   GetValue, GetInteger and GetText with references followed) is an
//   indirect object, which no container ever releases: it stays valid until
//   the document lets go of its parsed form (its table entry is unloaded or
//   dropped back to text) or the pool is reset or destroyed. Resolving again
//   after that gives a newly parsed object, never the old pointer;
// - a shared name until the pool is reset.
//
// The pool keeps, for every object, the number of registered containers
// that hold it directly ("holders"), so "still held" costs O(1) instead of a
// scan of the whole pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objects/Status.h"

namespace kestrel {

// An 8-bit byte string. PDF text, names, stream data and results all use it.
using Bytes = std::string;

class TPDFStructure;
class TPDFName;
class TPDFDictionary;
class TPDFNull;
class TPDFBoolean;
class TPDFNumeric;
class TPDFString;
class TPDFArray;
class TPDFStream;
class TPDFIndRef;

enum class ObjKind : uint8_t {
  Name,
  Dictionary,
  Null,
  Boolean,
  Numeric,
  String,
  Array,
  Stream,
  IndRef
};

// Writes a number with at most `precision` decimals (2..8), cut rather than
// rounded, trailing zeros and a trailing point removed, "." as the decimal
// point whatever the locale. Non-finite values and magnitudes outside
// [0.00001, 1e15) are written as "0".
void AppendNumber(Bytes& out, double value, int precision);
Bytes FormatNumber(double value, int precision);
// As AppendNumber with every one of the fifteen significant digits kept.
void AppendExactNumber(Bytes& out, double value);
// Writes `name` as a PDF name: "/" and the bytes, with "#" and two
// hexadecimal digits for delimiters, "#", and bytes outside "!".."~".
void AppendNameText(Bytes& out, std::string_view name);
// Writes `bytes` as a PDF literal string: "(", the bytes with backspace,
// tab, line feed, form feed and carriage return as "\b", "\t", "\n", "\f",
// "\r" and "(", ")", "\" preceded by a backslash, then ")".
void AppendLiteralString(Bytes& out, std::string_view bytes);

// Rounds to the nearest integer with halves to even, clamped to the int32
// range; NaN gives 0.
int32_t RoundToInt32(double value);

class TPDFObject {
 public:
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;

  ObjKind Kind() const { return kind_; }

  // The object written as PDF syntax.
  Bytes Serialize() const;
  // Appends the serialization to `out`; `depth` is the nesting level of this
  // object (0 at the top). Objects deeper than limits::kMaxObjectDepth are
  // written as "null".
  virtual void SerializeTo(Bytes& out, int depth = 0) const = 0;

  // Gives the object back to its pool. A container first lets go of its
  // members by the rule above. Nothing happens while a registered container
  // still holds the object, for a shared name, or for an object of another
  // pool. An indirect object is released only by the table entry that owns
  // it.
  void Release();

  // Adds `delta` to the object number of every reference inside the object.
  virtual void OffsetReferences(int32_t delta, int depth = 0);
  // True when `obj` is held directly by this object.
  virtual bool ReferencesObject(const TPDFObject* obj) const;

  // Checked downcasts; nullptr when the object is of another kind.
  TPDFName* AsName() { return Is(ObjKind::Name) ? reinterpret_cast<TPDFName*>(this) : nullptr; }
  TPDFDictionary* AsDictionary();
  TPDFNumeric* AsNumeric();
  TPDFString* AsString();
  TPDFArray* AsArray();
  TPDFStream* AsStream();
  TPDFIndRef* AsIndRef();
  TPDFBoolean* AsBoolean();
  const TPDFName* AsName() const { return const_cast<TPDFObject*>(this)->AsName(); }
  const TPDFDictionary* AsDictionary() const {
    return const_cast<TPDFObject*>(this)->AsDictionary();
  }
  const TPDFNumeric* AsNumeric() const { return const_cast<TPDFObject*>(this)->AsNumeric(); }
  const TPDFString* AsString() const { return const_cast<TPDFObject*>(this)->AsString(); }
  const TPDFArray* AsArray() const { return const_cast<TPDFObject*>(this)->AsArray(); }
  const TPDFStream* AsStream() const { return const_cast<TPDFObject*>(this)->AsStream(); }
  const TPDFIndRef* AsIndRef() const { return const_cast<TPDFObject*>(this)->AsIndRef(); }
  const TPDFBoolean* AsBoolean() const { return const_cast<TPDFObject*>(this)->AsBoolean(); }
  bool Is(ObjKind k) const { return kind_ == k; }

  TPDFStructure* Owner;
  bool IsIndirect = false;
  int32_t IndirectNumber = 0;
  int32_t IndirectGeneration = 0;

  // Set by whoever hands this object out under a host-visible identifier;
  // the pool then calls its OnFlaggedDestroy hook when the object is freed,
  // so that the identifier stops naming it.
  bool HasHandle = false;

  // Pool bookkeeping, read by tests and by the pool only.
  uint32_t HolderCount() const { return holders_; }
  bool IsRegistered() const { return slot_ != kNoSlot; }

 protected:
  TPDFObject(TPDFStructure* owner, ObjKind kind) : Owner(owner), kind_(kind) {}
  virtual ~TPDFObject() = default;

  // Containers call these whenever they start or stop holding a member.
  static void Hold(TPDFObject* member) {
    if (member) ++member->holders_;
  }
  static void Unhold(TPDFObject* member) {
    if (member && member->holders_ > 0) --member->holders_;
  }
  // Stops holding `member` and releases it unless it is indirect or still
  // held: the one rule every container follows.
  static void LetGo(TPDFObject* member);
  // The second half of LetGo, for a member already unheld.
  static void ReleaseIfLoose(TPDFObject* obj);
  // The members this object holds directly (for release cascades).
  virtual void CollectMembers(std::vector<TPDFObject*>& out) const;

 private:
  friend class TPDFStructure;
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  ObjKind kind_;
  uint32_t slot_ = kNoSlot;  // index in the pool's registry
  uint32_t holders_ = 0;     // registered containers holding this object
};

class TPDFName final : public TPDFObject {
 public:
  void SerializeTo(Bytes& out, int depth = 0) const override;
  const Bytes& Value() const { return value_; }
  bool Shared() const { return shared_; }

 private:
  friend class TPDFStructure;
  TPDFName(TPDFStructure* owner, std::string_view value)
      : TPDFObject(owner, ObjKind::Name), value_(value) {}
  Bytes value_;
  bool shared_ = false;
};

class TPDFNull final : public TPDFObject {
 public:
  void SerializeTo(Bytes& out, int depth = 0) const override;

 private:
  friend class TPDFStructure;
  explicit TPDFNull(TPDFStructure* owner) : TPDFObject(owner, ObjKind::Null) {}
};

class TPDFBoolean final : public TPDFObject {
 public:
  void SerializeTo(Bytes& out, int depth = 0) const override;
  bool Value;

 private:
  friend class TPDFStructure;
  TPDFBoolean(TPDFStructure* owner, bool value)
      : TPDFObject(owner, ObjKind::Boolean), Value(value) {}
};

class TPDFNumeric final : public TPDFObject {
 public:
  void SerializeTo(Bytes& out, int depth = 0) const override;
  double Value() const { return value_; }
  void SetValue(double v) {
    value_ = v;
    exact_ = false;
  }
  int32_t AsInteger() const { return RoundToInt32(value_); }
  // Numbers read from a file are written back with all their digits, so
  // that loading and saving a file does not round its values; numbers the
  // library computes follow the pool's precision.
  void MarkExact() { exact_ = true; }
  bool Exact() const { return exact_; }

 private:
  friend class TPDFStructure;
  TPDFNumeric(TPDFStructure* owner, double value)
      : TPDFObject(owner, ObjKind::Numeric), value_(value) {}
  double value_;
  bool exact_ = false;
};

class TPDFString final : public TPDFObject {
 public:
  enum Mode : uint8_t { Literal = 0, Hex = 1 };
  void SerializeTo(Bytes& out, int depth = 0) const override;
  const Bytes& Value() const { return value_; }
  void SetValue(std::string_view bytes) { value_.assign(bytes); }
  Mode WriteMode() const { return mode_; }
  void SetWriteMode(Mode m) { mode_ = m; }

 private:
  friend class TPDFStructure;
  TPDFString(TPDFStructure* owner, std::string_view value, Mode mode)
      : TPDFObject(owner, ObjKind::String), value_(value), mode_(mode) {}
  Bytes value_;
  Mode mode_;
};

class TPDFIndRef final : public TPDFObject {
 public:
  void SerializeTo(Bytes& out, int depth = 0) const override;
  void OffsetReferences(int32_t delta, int depth = 0) override;
  // The object this reference names, through the pool's resolver; nullptr
  // when there is no resolver or no such object. Borrowed: valid until the
  // document lets go of that object's parsed form or the pool is reset (see
  // the top of this file).
  TPDFObject* Resolve() const;
  int32_t Generation;
  int32_t Number;

 private:
  friend class TPDFStructure;
  TPDFIndRef(TPDFStructure* owner, int32_t number, int32_t generation)
      : TPDFObject(owner, ObjKind::IndRef), Generation(generation), Number(number) {}
};

class TPDFDictionary final : public TPDFObject {
 public:
  struct Entry {
    TPDFName* Key;
    TPDFObject* Value;
  };

  void SerializeTo(Bytes& out, int depth = 0) const override;
  void OffsetReferences(int32_t delta, int depth = 0) override;
  bool ReferencesObject(const TPDFObject* obj) const override;

  const std::vector<Entry>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }

  // Puts `value` under `key`: an existing entry keeps its place, with the
  // new key object in the old one's, and lets go of the value (and key
  // object) it held; otherwise a new entry is appended. Ignored when
  // `value` is this dictionary.
  void SetValue(TPDFName* key, TPDFObject* value);
  // As SetValue with the pool's shared name for `key`.
  void SetValueByName(std::string_view key, TPDFObject* value);
  int IndexOf(std::string_view key) const;
  // Borrowed; with `resolve`, a reference is replaced by the object it
  // names (see the top of this file for how long either stays valid).
  TPDFObject* GetValue(std::string_view key, bool resolve = false) const;
  // Deletes the entry and lets go of its key and value.
  void RemoveKey(std::string_view key);
  // Deletes the entry without releasing its value and hands the value over
  // to the caller; nullptr when there is no such entry.
  TPDFObject* DetachValue(std::string_view key);
  // Lets go of every key and value; the dictionary is then empty.
  void Clear();
  // Takes the entries of `other`, letting go of its own: the same objects
  // (then held by both) when `other` belongs to this pool, otherwise a copy
  // parsed into this pool.
  void CopyFrom(const TPDFDictionary* other);
  // Value of the name under "Type", or empty.
  Bytes TypeName() const;
  int32_t GetInteger(std::string_view key, int32_t defaultValue) const;
  Bytes GetText(std::string_view key) const;

 protected:
  void CollectMembers(std::vector<TPDFObject*>& out) const override;

 private:
  friend class TPDFStructure;
  explicit TPDFDictionary(TPDFStructure* owner) : TPDFObject(owner, ObjKind::Dictionary) {}
  // Takes entry `index` out. Its key and value still count this dictionary
  // as a holder: the caller lets go of them or unholds them.
  Entry EraseAt(std::size_t index);
  void DropIndex() { index_.reset(); }

  std::vector<Entry> entries_;
  // Built for large dictionaries only, so that parsing a dictionary with
  // many keys does not cost a linear search per key.
  mutable std::unique_ptr<std::unordered_map<std::string_view, uint32_t>> index_;
};

class TPDFArray final : public TPDFObject {
 public:
  void SerializeTo(Bytes& out, int depth = 0) const override;
  void OffsetReferences(int32_t delta, int depth = 0) override;
  bool ReferencesObject(const TPDFObject* obj) const override;

  int Count() const { return static_cast<int>(items_.size()); }
  TPDFObject* Item(int index) const;
  const std::vector<TPDFObject*>& Items() const { return items_; }
  // Spare slots kept at the end for items still to come.
  int Spare() const { return static_cast<int>(items_.capacity() - items_.size()); }

  void Add(TPDFObject* obj);
  // Inserts before `index` (0..Count); out-of-range indices do nothing.
  void Insert(int index, TPDFObject* obj);
  // Puts `obj` in place of item `index` and lets go of the old item.
  void SetItem(int index, TPDFObject* obj);
  // Removes item `index` and lets go of it.
  void Delete(int index);
  // Removes the first item that is `obj`, or with `byText` whose
  // serialization equals `obj`'s, and lets go of it.
  void Remove(const TPDFObject* obj, bool byText);
  // Removes item `index` without releasing it and hands it over to the
  // caller; nullptr when out of range.
  TPDFObject* DetachItem(int index);
  void Move(int from, int to);
  int IndexOfText(const TPDFObject* obj) const;
  bool ContainsText(std::string_view text) const;
  void Reserve(int spare);
  // Lets go of every item; the array is then empty.
  void Clear();

 protected:
  void CollectMembers(std::vector<TPDFObject*>& out) const override;

 private:
  friend class TPDFStructure;
  explicit TPDFArray(TPDFStructure* owner) : TPDFObject(owner, ObjKind::Array) {}
  std::vector<TPDFObject*> items_;
};

class TPDFStream final : public TPDFObject {
 public:
  void SerializeTo(Bytes& out, int depth = 0) const override;
  void OffsetReferences(int32_t delta, int depth = 0) override;
  bool ReferencesObject(const TPDFObject* obj) const override;

  TPDFDictionary* Dictionary() const { return dictionary_; }
  // Uses `dict` and lets go of the old dictionary.
  void SetDictionary(TPDFDictionary* dict);
  const Bytes& RawData() const { return data_; }
  // Stores the bytes unchanged and sets "Length" to their count.
  void SetRawData(Bytes bytes);
  // Keeps the first `keep` stored bytes (all of them when there are fewer),
  // appends `tail` and sets "Length"; the filters are not looked at.
  void ReplaceRawTail(std::size_t keep, std::string_view tail);
  // A value that changes whenever the stored bytes change and that no other
  // stream, and no earlier state of this one, ever had: a writer that
  // remembers it can tell that the data are still exactly what it stored.
  uint64_t DataStamp() const { return stamp_; }
  // Stores the bytes, Flate-compressed with "Filter" /FlateDecode when
  // `compress` is set, or plain with "Filter" removed.
  void SetData(std::string_view bytes, bool compress);
  // As SetData with the bytes of a whole file; false when it cannot be read.
  bool LoadFromFile(const std::string& fileName, bool compress);
  // The data passed through the stream's filters.
  Bytes DecodedData() const;

 protected:
  void CollectMembers(std::vector<TPDFObject*>& out) const override;

 private:
  friend class TPDFStructure;
  TPDFStream(TPDFStructure* owner, TPDFDictionary* dict, Bytes data)
      : TPDFObject(owner, ObjKind::Stream),
        dictionary_(dict),
        data_(std::move(data)),
        stamp_(NewDataStamp()) {}
  void SetLength(std::size_t length);
  static uint64_t NewDataStamp();

  TPDFDictionary* dictionary_;
  Bytes data_;
  uint64_t stamp_;
};

inline TPDFDictionary* TPDFObject::AsDictionary() {
  return Is(ObjKind::Dictionary) ? static_cast<TPDFDictionary*>(this) : nullptr;
}
inline TPDFNumeric* TPDFObject::AsNumeric() {
  return Is(ObjKind::Numeric) ? static_cast<TPDFNumeric*>(this) : nullptr;
}
inline TPDFString* TPDFObject::AsString() {
  return Is(ObjKind::String) ? static_cast<TPDFString*>(this) : nullptr;
}
inline TPDFArray* TPDFObject::AsArray() {
  return Is(ObjKind::Array) ? static_cast<TPDFArray*>(this) : nullptr;
}
inline TPDFStream* TPDFObject::AsStream() {
  return Is(ObjKind::Stream) ? static_cast<TPDFStream*>(this) : nullptr;
}
inline TPDFIndRef* TPDFObject::AsIndRef() {
  return Is(ObjKind::IndRef) ? static_cast<TPDFIndRef*>(this) : nullptr;
}
inline TPDFBoolean* TPDFObject::AsBoolean() {
  return Is(ObjKind::Boolean) ? static_cast<TPDFBoolean*>(this) : nullptr;
}

// `value` with a reference followed: the object a reference names (nullptr
// when it names none), any other value itself, nullptr for nullptr.
// Borrowed, as TPDFIndRef::Resolve.
inline TPDFObject* ResolvedObject(TPDFObject* value) {
  if (const TPDFIndRef* ref = value ? value->AsIndRef() : nullptr) return ref->Resolve();
  return value;
}
// The dictionary or array `value` is or names; nullptr for anything else.
inline TPDFDictionary* ResolvedDictionary(TPDFObject* value) {
  value = ResolvedObject(value);
  return value ? value->AsDictionary() : nullptr;
}
inline TPDFArray* ResolvedArray(TPDFObject* value) {
  value = ResolvedObject(value);
  return value ? value->AsArray() : nullptr;
}

// The object pool of one document.
class TPDFStructure {
 public:
  using Resolver = std::function<TPDFObject*(int32_t number, int32_t generation)>;
  using Numberer = std::function<std::pair<int32_t, int32_t>(TPDFObject* obj)>;

  TPDFStructure();
  ~TPDFStructure();
  TPDFStructure(const TPDFStructure&) = delete;
  TPDFStructure& operator=(const TPDFStructure&) = delete;

  // Parses one PDF object from text; nullptr for empty or unreadable text.
  TPDFObject* Parse(std::string_view text);

  TPDFDictionary* NewDictionary();
  TPDFNull* NewNull();
  TPDFArray* NewEmptyArray();
  TPDFBoolean* NewBoolean(bool value);
  TPDFNumeric* NewNumber(double value);
  // A name of the caller's own, released like any other value.
  TPDFName* NewName(std::string_view text);
  // The pool's one shared name object with this value, made on first use:
  // borrowed, never released on its own, kept until the pool is reset. Keys
  // set by name are these.
  TPDFName* SharedName(std::string_view text);
  // First registered name object whose value is `text` (a linear scan).
  TPDFName* FindName(std::string_view text) const;
  TPDFString* NewString(std::string_view bytes, TPDFString::Mode mode = TPDFString::Literal);
  TPDFIndRef* NewReference(int32_t number, int32_t generation);
  // Array of objects[0..highIndex].
  TPDFArray* NewArray(const std::vector<TPDFObject*>& objects, int highIndex);
  TPDFArray* NewNumberArray(const std::vector<int32_t>& values, int highIndex);
  TPDFArray* NewNumberArray(const std::vector<double>& values, int highIndex);
  // Stream with `data` and "Length" set to its byte count.
  TPDFStream* NewStream(Bytes data);

  // obj->Release() for an object of this pool; nothing for nullptr or an
  // object of another pool.
  void ReleaseObject(TPDFObject* obj);
  void OffsetAllReferences(int32_t delta, bool clearGenerations);
  // Frees every registered object and restores the initial settings.
  void Reset();
  int ObjectCount() const { return static_cast<int>(live_); }

  int Precision() const { return precision_; }
  const Bytes& PrecisionPattern() const { return precisionPattern_; }
  // Sets the number of decimals written, clamped to 2..8.
  void SetPrecision(int precision);

  Resolver ResolveReference;
  Numberer AssignNumber;
  // Called for every object with HasHandle set just before it is freed by a
  // release (not by Reset or the pool's destruction, whose owner drops all
  // of its identifiers itself).
  std::function<void(TPDFObject*)> OnFlaggedDestroy;

  // Where the syntax reader reports what it tolerated (a dictionary entry
  // that does not read, skipped); nothing reports nowhere. A document points
  // this at its own list.
  TWarnings* Warnings = nullptr;

  // Calls `fn` on every registered object in registration order.
  template <typename Fn>
  void ForEachObject(Fn&& fn) const {
    for (TPDFObject* o : objects_)
      if (o) fn(o);
  }

 private:
  friend class TPDFObject;
  template <typename T, typename... Args>
  T* Make(Args&&... args);
  void Register(TPDFObject* obj);
  void Unregister(TPDFObject* obj);
  bool CanFree(const TPDFObject* obj) const;
  void Destroy(TPDFObject* obj);
  void Compact();

  std::pmr::unsynchronized_pool_resource memory_;
  std::vector<TPDFObject*> objects_;  // registration order; nullptr where released
  std::size_t live_ = 0;
  // The shared names by value (views of the names' own text).
  std::unordered_map<std::string_view, TPDFName*> shared_;
  int precision_ = 4;
  Bytes precisionPattern_ = "0.0000";
};

// A view of a four-number box, ordered so that left <= right and
// bottom <= top. The viewed array is not changed.
class TPDFRectangle {
 public:
  enum Selector { Left = 0, Top = 1, Width = 2, Height = 3, Right = 4, Bottom = 5 };
  explicit TPDFRectangle(TPDFArray* array);
  bool IsValid() const { return source_ != nullptr; }
  double Value(int selector) const;
  TPDFArray* Source() const { return source_; }
  TPDFNumeric* LeftNumber = nullptr;
  TPDFNumeric* BottomNumber = nullptr;
  TPDFNumeric* RightNumber = nullptr;
  TPDFNumeric* TopNumber = nullptr;

 private:
  TPDFArray* source_ = nullptr;
};

// True when `a` and `b` name the same object: the same reference, or the
// same object itself.
bool SameTarget(const TPDFObject* a, const TPDFObject* b);

// The dictionary under `key` in `dict` (reference followed); a missing value
// or one that is not a dictionary is replaced by a new direct dictionary of
// `pool`.
TPDFDictionary* DictionaryEntry(TPDFStructure& pool, TPDFDictionary* dict, std::string_view key);

}  // namespace kestrel
