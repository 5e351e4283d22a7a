/*
 * Implements the per-document object pool and the PDF syntax each object writes. Make places every
 * object in the pool's memory resource and records its slot in the registry, so that Unregister
 * can empty that slot in O(1). Containers count their holders with Hold and Unhold. LetGo releases
 * a member once no registered container holds it and it is not indirect. Release walks a
 * container's members with a work list, then unregisters and destroys each object, so freeing a
 * graph never recurses. Serialization and lookups share one depth limit, past which deeper members
 * are written as "null" or skipped.
 */
#include "objects/Structure.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

#include "Limits.h"
#include "objects/Flate.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// Indexed by a nibble (0..15); the uppercase digits serve both name escapes and hexadecimal
// strings.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Dictionaries with more entries than this keep a hash index of their keys.
constexpr std::size_t kDictionaryIndexThreshold = 16;

// Registry slots left empty by released objects are squeezed out once there
// are more of them than this and more than live objects.
constexpr std::size_t kCompactThreshold = 4096;

// Lets a separator be skipped after a nested dictionary, whose text already ends with ">>\n".
bool EndsWithLineFeed(const Bytes& out) {
  return !out.empty() && out.back() == '\n';
}

// Writes a member of a container, or "null" for one nested too deep.
void WriteMember(Bytes& out, const TPDFObject* obj, int depth) {
  // A null member writes nothing at all, not "null".
  if (!obj) return;
  // Only a member past the limit is replaced; everything up to that depth is still written.
  if (depth > limits::kMaxObjectDepth) {
    out += "null";
    return;
  }
  obj->SerializeTo(out, depth);
}

void AppendInt(Bytes& out, int64_t v) {
  // An int64 needs at most 20 characters with its sign, so 24 always fits.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

// ---------------------------------------------------------------- numbers

namespace {

// Writes `value` with fifteen significant digits, then at most `precision`
// decimals (cut, not rounded) when `precision` is not negative.
void AppendDecimal(Bytes& out, double value, int precision) {
  // Negative zero compares equal to 0, so it is also written as "0".
  if (!std::isfinite(value) || value == 0) {
    out += '0';
    return;
  }
  const double magnitude = std::fabs(value);
  // Outside this range the general format would use an exponent, which PDF
  // does not allow; such numbers are written as zero.
  if (magnitude < 0.00001 || magnitude >= 1e15) {
    out += '0';
    return;
  }
  // Fifteen significant digits first (so 0.1 + 0.2 writes as 0.3), then the
  // decimals beyond the precision are cut off, not rounded.
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  const int decimals = std::max(0, 14 - exponent);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    out.append(text);
    return;
  }
  std::size_t end = text.size();
  // Example: 3.14159 at precision 2 is first "3.14159000000000" (14 decimals); end stops two
  // places after the point, giving "3.14".
  if (precision >= 0) end = std::min(end, dot + 1 + static_cast<std::size_t>(precision));
  while (end > dot + 1 && text[end - 1] == '0') --end;
  // A number whose decimals were all zeros or all cut loses its point too: 2.000 writes as "2".
  if (end == dot + 1) end = dot;
  out.append(text.substr(0, end));
}

}  // namespace

void AppendNumber(Bytes& out, double value, int precision) {
  // The clamp keeps this path from ever reaching the uncut -1 mode that AppendExactNumber uses.
  AppendDecimal(out, value, std::clamp(precision, 2, 8));
}

void AppendExactNumber(Bytes& out, double value) {
  AppendDecimal(out, value, -1);
}

Bytes FormatNumber(double value, int precision) {
  Bytes out;
  AppendNumber(out, value, precision);
  return out;
}

void AppendNameText(Bytes& out, std::string_view name) {
  out += '/';
  for (unsigned char c : name) {
    // Space and control bytes are included by c <= 32. Example: "A B" writes as "/A#20B".
    const bool escape = c <= 32 || c >= 127 || c == '#' || c == '%' || c == '(' || c == ')' ||
                        c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
                        c == '}';
    if (escape) {
      out += '#';
      // High nibble first: byte 0x2F becomes "#2F".
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

void AppendLiteralString(Bytes& out, std::string_view bytes) {
  // A lower bound only: every escaped byte adds one more character.
  out.reserve(out.size() + bytes.size() + 2);
  out += '(';
  for (char c : bytes) {
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '(':
        out += "\\(";
        break;
      case ')':
        out += "\\)";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  out += ')';
}

int32_t RoundToInt32(double value) {
  // The range is checked before the cast, because converting a double outside int32 to int32 is
  // undefined behaviour.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  double whole = std::floor(value);
  const double fraction = value - whole;
  // Halves go to the even neighbour. 2.5 gives whole 2, and fmod is 0, so 2. 3.5 gives 4. -2.5 has
  // floor -3, and fmod is -1, so it moves up to -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return static_cast<int32_t>(whole);
}

// ---------------------------------------------------------------- base object

Bytes TPDFObject::Serialize() const {
  Bytes out;
  SerializeTo(out, 0);
  return out;
}

void TPDFObject::Release() {
  TPDFStructure* pool = Owner;
  // Covers unregistered objects, objects still held, shared names and objects of another pool:
  // none of these is freed.
  if (!pool->CanFree(this)) return;
  // Scalars and references hold no members, so no cascade is needed.
  if (!Is(ObjKind::Dictionary) && !Is(ObjKind::Array) && !Is(ObjKind::Stream)) {
    pool->Unregister(this);
    pool->Destroy(this);
    return;
  }
  // Iterative, so that releasing a deeply nested graph needs no deep stack.
  // A member is queued at the moment its last holder lets go of it, so each
  // object is queued at most once; indirect members belong to their table
  // entries and stay.
  std::vector<TPDFObject*> work{this};
  // Reused across iterations so each object's members are gathered without a new allocation.
  std::vector<TPDFObject*> members;
  while (!work.empty()) {
    TPDFObject* obj = work.back();
    work.pop_back();
    members.clear();
    // Read before obj is destroyed, since the member list lives in obj.
    obj->CollectMembers(members);
    for (TPDFObject* m : members) {
      // The holders_ > 0 guard keeps the count from wrapping. An indirect member is still unheld
      // but never queued, because its table entry owns it. Shared names fail CanFree and stay.
      if (m->holders_ > 0 && --m->holders_ == 0 && !m->IsIndirect && pool->CanFree(m))
        work.push_back(m);
    }
    // Unregister may compact the registry, which is why it runs before the memory is returned.
    pool->Unregister(obj);
    pool->Destroy(obj);
  }
}

void TPDFObject::LetGo(TPDFObject* member) {
  // Unhold always runs; the release happens only if this was the last holder.
  Unhold(member);
  ReleaseIfLoose(member);
}

void TPDFObject::ReleaseIfLoose(TPDFObject* obj) {
  // Release checks CanFree again, so objects of another pool and shared names are still kept.
  if (obj && obj->holders_ == 0 && !obj->IsIndirect) obj->Release();
}

// Scalars contain no references; only TPDFIndRef and the containers override this.
void TPDFObject::OffsetReferences(int32_t, int) {}

bool TPDFObject::ReferencesObject(const TPDFObject*) const {
  return false;
}

// Scalars have no members, so the release cascade stops at them.
void TPDFObject::CollectMembers(std::vector<TPDFObject*>&) const {}

// ---------------------------------------------------------------- scalars

void TPDFName::SerializeTo(Bytes& out, int) const { AppendNameText(out, value_); }

void TPDFNull::SerializeTo(Bytes& out, int) const {
  out += "null";
}

void TPDFBoolean::SerializeTo(Bytes& out, int) const {
  out += Value ? "true" : "false";
}

void TPDFNumeric::SerializeTo(Bytes& out, int) const {
  if (exact_)
    AppendExactNumber(out, value_);
  else
    AppendNumber(out, value_, Owner->Precision());
}

void TPDFString::SerializeTo(Bytes& out, int) const {
  if (mode_ == Hex) {
    out.reserve(out.size() + value_.size() * 2 + 2);
    out += '<';
    for (unsigned char c : value_) {
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
    out += '>';
    return;
  }
  AppendLiteralString(out, value_);
}

void TPDFIndRef::SerializeTo(Bytes& out, int) const {
  // Written as, for example, "12 0 R".
  AppendInt(out, Number);
  out += ' ';
  AppendInt(out, Generation);
  out += " R";
}

void TPDFIndRef::OffsetReferences(int32_t delta, int) {
  // Unsigned arithmetic wraps instead of overflowing a signed int. Example: Number 5 with delta -2
  // gives 3.
  Number = static_cast<int32_t>(static_cast<uint32_t>(Number) + static_cast<uint32_t>(delta));
}

TPDFObject* TPDFIndRef::Resolve() const {
  // Without a resolver every reference resolves to nullptr.
  if (!Owner->ResolveReference) return nullptr;
  return Owner->ResolveReference(Number, Generation);
}

// ---------------------------------------------------------------- dictionary

void TPDFDictionary::SerializeTo(Bytes& out, int depth) const {
  // Layout is "<<\n", then one "key value" line per entry, then ">>\n", with members one level
  // deeper.
  out += "<<\n";
  for (const Entry& e : entries_) {
    WriteMember(out, e.Key, depth + 1);
    out += ' ';
    WriteMember(out, e.Value, depth + 1);
    // A value that is itself a dictionary already ended its text with a line feed.
    if (!EndsWithLineFeed(out)) out += '\n';
  }
  out += ">>\n";
}

void TPDFDictionary::OffsetReferences(int32_t delta, int depth) {
  // Uses the same limit as serialization, so references nested past it are left as they are.
  if (depth >= limits::kMaxObjectDepth) return;
  for (Entry& e : entries_) e.Value->OffsetReferences(delta, depth + 1);
}

// Checks direct holding only: members of members are not searched.
bool TPDFDictionary::ReferencesObject(const TPDFObject* obj) const {
  for (const Entry& e : entries_)
    if (e.Key == obj || e.Value == obj) return true;
  return false;
}

void TPDFDictionary::CollectMembers(std::vector<TPDFObject*>& out) const {
  for (const Entry& e : entries_) {
    // Keys are pushed too, because the dictionary counts as a holder of its key objects.
    out.push_back(e.Key);
    out.push_back(e.Value);
  }
}

int TPDFDictionary::IndexOf(std::string_view key) const {
  // The map's views point into the key names' own text, which stays valid while the entries hold
  // those names. emplace keeps the first index of a repeated key, which matches the linear search
  // below.
  if (!index_ && entries_.size() > kDictionaryIndexThreshold) {
    auto index = std::make_unique<std::unordered_map<std::string_view, uint32_t>>();
    index->reserve(entries_.size() * 2);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      index->emplace(entries_[i].Key->Value(), static_cast<uint32_t>(i));
    index_ = std::move(index);
  }
  if (index_) {
    auto it = index_->find(key);
    return it == index_->end() ? -1 : static_cast<int>(it->second);
  }
  // Returns the first entry with this key text.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Key->Value() == key) return static_cast<int>(i);
  return -1;
}

void TPDFDictionary::SetValue(TPDFName* key, TPDFObject* value) {
  // A dictionary never holds itself: that would be a cycle no writer ends.
  if (!key || !value || value == this) return;
  // Looked up before any holding, so a missing entry changes nothing yet.
  const int i = IndexOf(key->Value());
  // Holding comes before letting go of the old pair. Setting the same shared key or the same value
  // again raises its count to 2, and LetGo drops it back to 1 instead of freeing it.
  Hold(key);
  Hold(value);
  if (i < 0) {
    entries_.push_back({key, value});
    // Appending does not move other entries, so the index only gains the new position.
    if (index_) index_->emplace(key->Value(), static_cast<uint32_t>(entries_.size() - 1));
    return;
  }
  Entry& e = entries_[static_cast<std::size_t>(i)];
  const Entry old = e;
  // A different key object with the same text replaces the old view, which would dangle once the
  // old key is freed.
  if (index_ && old.Key != key) {
    index_->erase(old.Key->Value());
    index_->emplace(key->Value(), static_cast<uint32_t>(i));
  }
  e.Key = key;
  e.Value = value;
  // Last, as releasing may free whatever the old value held.
  LetGo(old.Key);
  LetGo(old.Value);
}

void TPDFDictionary::SetValueByName(std::string_view key, TPDFObject* value) {
  if (!value || value == this) return;
  SetValue(Owner->SharedName(key), value);
}

TPDFObject* TPDFDictionary::GetValue(std::string_view key, bool resolve) const {
  const int i = IndexOf(key);
  if (i < 0) return nullptr;
  TPDFObject* value = entries_[static_cast<std::size_t>(i)].Value;
  if (resolve) {
    // Only a reference is resolved, so the result can be nullptr even when the entry exists.
    if (TPDFIndRef* ref = value->AsIndRef()) return ref->Resolve();
  }
  return value;
}

TPDFDictionary::Entry TPDFDictionary::EraseAt(std::size_t index) {
  const Entry e = entries_[index];
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  // Erasing shifts every later position, so the index is dropped; the next IndexOf rebuilds it if
  // the dictionary is still above the threshold.
  DropIndex();
  return e;
}

void TPDFDictionary::RemoveKey(std::string_view key) {
  const int i = IndexOf(key);
  if (i < 0) return;
  const Entry e = EraseAt(static_cast<std::size_t>(i));
  LetGo(e.Key);
  LetGo(e.Value);
}

TPDFObject* TPDFDictionary::DetachValue(std::string_view key) {
  const int i = IndexOf(key);
  if (i < 0) return nullptr;
  const Entry e = EraseAt(static_cast<std::size_t>(i));
  // The value is unheld but not released, so the caller receives it intact. The key is let go
  // normally.
  Unhold(e.Value);
  LetGo(e.Key);
  return e.Value;
}

void TPDFDictionary::Clear() {
  // entries_ is emptied before any member is let go, so the dictionary never lists an object that
  // is being freed.
  std::vector<Entry> old;
  old.swap(entries_);
  DropIndex();
  for (const Entry& e : old) {
    LetGo(e.Key);
    LetGo(e.Value);
  }
}

void TPDFDictionary::CopyFrom(const TPDFDictionary* other) {
  if (!other || other == this) return;
  // A dictionary of another pool is copied through its text, so that this
  // pool owns everything the copy holds.
  TPDFObject* parsed = nullptr;
  const TPDFDictionary* source = other;
  // Serializing and parsing into this pool means every object the copy holds belongs to this pool.
  // If parsing fails or gives no dictionary, the entries stay untouched.
  if (other->Owner != Owner) {
    parsed = Owner->Parse(other->Serialize());
    source = parsed ? parsed->AsDictionary() : nullptr;
    if (!source) {
      if (parsed) parsed->Release();
      return;
    }
  }
  // For a dictionary of this pool these are the very same objects, then held by both dictionaries.
  std::vector<Entry> copy = source->entries_;
  for (const Entry& e : copy) {
    Hold(e.Key);
    Hold(e.Value);
  }
  // After the swap, `copy` holds the old entries, which are let go below.
  entries_.swap(copy);
  DropIndex();
  // What the copy holds is held twice by now, so letting go of the old
  // entries and of the parsed dictionary frees only what is no longer used.
  for (const Entry& e : copy) {
    LetGo(e.Key);
    LetGo(e.Value);
  }
  // The parsed dictionary's members are held by this dictionary by now, so releasing it frees only
  // the parsed container.
  if (parsed) parsed->Release();
}

Bytes TPDFDictionary::TypeName() const {
  // Not resolved: a "Type" given by reference yields an empty result.
  TPDFObject* v = GetValue("Type");
  if (v) {
    if (const TPDFName* n = v->AsName()) return n->Value();
  }
  return {};
}

int32_t TPDFDictionary::GetInteger(std::string_view key, int32_t defaultValue) const {
  TPDFObject* v = GetValue(key, true);
  if (v) {
    // Non-integral numbers are rounded half to even through RoundToInt32.
    if (const TPDFNumeric* n = v->AsNumeric()) return n->AsInteger();
  }
  return defaultValue;
}

Bytes TPDFDictionary::GetText(std::string_view key) const {
  TPDFObject* v = GetValue(key, true);
  if (!v) return {};
  if (const TPDFName* n = v->AsName()) return n->Value();
  if (const TPDFString* s = v->AsString()) return s->Value();
  // Arrays come back as their PDF text; other kinds, such as numbers, give an empty result.
  if (v->Is(ObjKind::Array)) return v->Serialize();
  return {};
}

// ---------------------------------------------------------------- array

void TPDFArray::SerializeTo(Bytes& out, int depth) const {
  // A line feed follows the item that takes the text more than 80
  // characters past the start of the array or past the last line feed.
  std::size_t mark = out.size();
  // mark starts before "[ ", so the first line break counts those two characters as well.
  out += "[ ";
  for (const TPDFObject* item : items_) {
    WriteMember(out, item, depth + 1);
    // A space separates items unless the item ended its own line.
    if (!EndsWithLineFeed(out)) out += ' ';
    // The break comes after the item that crossed 80 characters, so a single long item is never
    // split.
    if (out.size() - mark > 80) {
      out += '\n';
      mark = out.size();
    }
  }
  out += ']';
}

void TPDFArray::OffsetReferences(int32_t delta, int depth) {
  // Same depth limit as dictionaries.
  if (depth >= limits::kMaxObjectDepth) return;
  for (TPDFObject* item : items_) item->OffsetReferences(delta, depth + 1);
}

bool TPDFArray::ReferencesObject(const TPDFObject* obj) const {
  // Compares pointers of direct items only.
  return std::find(items_.begin(), items_.end(), obj) != items_.end();
}

void TPDFArray::CollectMembers(std::vector<TPDFObject*>& out) const {
  out.insert(out.end(), items_.begin(), items_.end());
}

TPDFObject* TPDFArray::Item(int index) const {
  // Out-of-range indices give nullptr instead of failing.
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(index)];
}

void TPDFArray::Add(TPDFObject* obj) {
  // Null and the array itself are ignored, so the array never holds itself.
  if (!obj || obj == this) return;
  items_.push_back(obj);
  Hold(obj);
}

void TPDFArray::Insert(int index, TPDFObject* obj) {
  // An index equal to Count appends.
  if (!obj || obj == this || index < 0 || index > Count()) return;
  items_.insert(items_.begin() + index, obj);
  Hold(obj);
}

void TPDFArray::SetItem(int index, TPDFObject* obj) {
  if (!obj || obj == this || index < 0 || index >= Count()) return;
  TPDFObject*& slot = items_[static_cast<std::size_t>(index)];
  TPDFObject* old = slot;
  // Putting the same object back changes nothing.
  if (old == obj) return;
  Hold(obj);
  slot = obj;
  LetGo(old);
}

void TPDFArray::Delete(int index) {
  // An out-of-range index gives nullptr, and nothing happens. A detached item still held
  // elsewhere, or indirect, survives.
  ReleaseIfLoose(DetachItem(index));
}

TPDFObject* TPDFArray::DetachItem(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  TPDFObject* old = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  Unhold(old);
  return old;
}

void TPDFArray::Remove(const TPDFObject* obj, bool byText) {
  if (!obj) return;
  int found = -1;
  // Matches by serialized text, so a distinct object that writes the same, such as another number
  // 3, counts as a match.
  if (byText) {
    found = IndexOfText(obj);
  } else {
    auto it = std::find(items_.begin(), items_.end(), obj);
    if (it != items_.end()) found = static_cast<int>(it - items_.begin());
  }
  if (found >= 0) Delete(found);
}

void TPDFArray::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  auto first = items_.begin();
  // Example with [a b c d]: Move(0, 2) gives [b c a d], and Move(3, 1) gives [a d b c].
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
}

int TPDFArray::IndexOfText(const TPDFObject* obj) const {
  if (!obj) return -1;
  // Each item is serialized in turn, so the cost grows with the text of every item up to the
  // match.
  const Bytes text = obj->Serialize();
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Serialize() == text) return static_cast<int>(i);
  return -1;
}

bool TPDFArray::ContainsText(std::string_view text) const {
  for (const TPDFObject* item : items_)
    if (item->Serialize() == text) return true;
  return false;
}

void TPDFArray::Reserve(int spare) {
  // Capacity only grows, and only when fewer spare slots exist than requested.
  if (spare > Spare()) items_.reserve(items_.size() + static_cast<std::size_t>(spare));
}

void TPDFArray::Clear() {
  std::vector<TPDFObject*> old;
  old.swap(items_);
  // Swapped out first, as in TPDFDictionary::Clear, so the array is already empty while its items
  // are let go.
  for (TPDFObject* item : old) LetGo(item);
}

// ---------------------------------------------------------------- stream

void TPDFStream::SerializeTo(Bytes& out, int depth) const {
  // Layout is the dictionary text (ending in ">>\n"), "stream\n", the raw bytes, then
  // "\nendstream".
  out.reserve(out.size() + data_.size() + 64);
  dictionary_->SerializeTo(out, depth);
  out += "stream\n";
  out += data_;
  out += "\nendstream";
}

void TPDFStream::OffsetReferences(int32_t delta, int depth) {
  // The same depth is passed on, since the dictionary counts as part of the stream itself.
  dictionary_->OffsetReferences(delta, depth);
}

bool TPDFStream::ReferencesObject(const TPDFObject* obj) const {
  // The stream holds its dictionary as well as, through it, the entries.
  return obj == dictionary_ || dictionary_->ReferencesObject(obj);
}

void TPDFStream::CollectMembers(std::vector<TPDFObject*>& out) const {
  // The raw bytes are a plain value; only the dictionary counts as a held member.
  out.push_back(dictionary_);
}

void TPDFStream::SetDictionary(TPDFDictionary* dict) {
  // The new dictionary is held before the old one is let go, as in TPDFDictionary::SetValue.
  if (!dict || dict == dictionary_) return;
  TPDFDictionary* old = dictionary_;
  Hold(dict);
  dictionary_ = dict;
  LetGo(old);
}

void TPDFStream::SetLength(std::size_t length) {
  // Not resolved. A direct numeric Length is updated in place and loses its exact mark through
  // SetValue. Anything else, such as a reference, is replaced by a new number.
  TPDFObject* current = dictionary_->GetValue("Length");
  if (current) {
    if (TPDFNumeric* n = current->AsNumeric()) {
      n->SetValue(static_cast<double>(length));
      return;
    }
  }
  dictionary_->SetValueByName("Length", Owner->NewNumber(static_cast<double>(length)));
}

uint64_t TPDFStream::NewDataStamp() {
  // Process-wide, so that a stream made where a freed one lived never
  // repeats that one's stamp; instances on other threads share it.
  static std::atomic<uint64_t> next{1};
  // fetch_add gives every caller a distinct value; only uniqueness is needed, hence relaxed
  // ordering.
  return next.fetch_add(1, std::memory_order_relaxed);
}

void TPDFStream::SetRawData(Bytes bytes) {
  data_ = std::move(bytes);
  stamp_ = NewDataStamp();
  SetLength(data_.size());
}

void TPDFStream::ReplaceRawTail(std::size_t keep, std::string_view tail) {
  // A keep at or beyond the size keeps every byte.
  if (keep < data_.size()) data_.resize(keep);
  data_.append(tail);
  stamp_ = NewDataStamp();
  SetLength(data_.size());
}

void TPDFStream::SetData(std::string_view bytes, bool compress) {
  // Nothing compresses to nothing, and an empty stream marked as Flate data
  // is one that readers reject: empty data is stored plain.
  if (compress && !bytes.empty()) {
    data_ = FlateEncode(bytes);
    // Removed and then set anew, so "Filter" ends up as the last entry and any earlier value, such
    // as an array of filters, is let go.
    dictionary_->RemoveKey("Filter");
    dictionary_->SetValueByName("Filter", Owner->SharedName("FlateDecode"));
  } else {
    data_.assign(bytes);
    dictionary_->RemoveKey("Filter");
  }
  stamp_ = NewDataStamp();
  SetLength(data_.size());
}

bool TPDFStream::LoadFromFile(const std::string& fileName, bool compress) {
  Bytes bytes;
  // On a read failure the stream keeps its data and dictionary.
  if (!platform::ReadWholeFile(fileName, bytes)) return false;
  SetData(bytes, compress);
  return true;
}

// ---------------------------------------------------------------- pool

TPDFStructure::TPDFStructure() = default;

TPDFStructure::~TPDFStructure() {
  // Cleared so that destroying the objects calls no hook. Each remaining object is destroyed
  // directly, with no cascade, since all of them go.
  OnFlaggedDestroy = nullptr;
  for (TPDFObject* obj : objects_)
    if (obj) Destroy(obj);
}

template <typename T, typename... Args>
T* TPDFStructure::Make(Args&&... args) {
  // The registry grows before the object is made, so Register's push_back cannot reallocate once
  // the object exists. Growth is double the size plus 1024.
  if (objects_.size() == objects_.capacity()) objects_.reserve(objects_.size() * 2 + 1024);
  void* memory = memory_.allocate(sizeof(T), alignof(T));
  T* obj;
  // If the constructor throws, its memory goes back to the resource and nothing is registered.
  try {
    obj = new (memory) T(this, std::forward<Args>(args)...);
  } catch (...) {
    memory_.deallocate(memory, sizeof(T), alignof(T));
    throw;
  }
  Register(obj);
  return obj;
}

void TPDFStructure::Register(TPDFObject* obj) {
  // The slot is the object's registry index, which Unregister and Compact rely on.
  obj->slot_ = static_cast<uint32_t>(objects_.size());
  objects_.push_back(obj);
  ++live_;
}

void TPDFStructure::Unregister(TPDFObject* obj) {
  objects_[obj->slot_] = nullptr;
  obj->slot_ = TPDFObject::kNoSlot;
  --live_;
  // Example: 10000 slots with 4000 live objects leaves 6000 empty, above both the threshold and
  // the live count, so the registry is compacted.
  const std::size_t empty = objects_.size() - live_;
  if (empty > kCompactThreshold && empty > live_) Compact();
}

void TPDFStructure::Compact() {
  // Keeps registration order and rewrites each moved object's slot_.
  std::size_t to = 0;
  for (std::size_t from = 0; from < objects_.size(); ++from) {
    TPDFObject* obj = objects_[from];
    if (!obj) continue;
    obj->slot_ = static_cast<uint32_t>(to);
    objects_[to++] = obj;
  }
  objects_.resize(to);
}

bool TPDFStructure::CanFree(const TPDFObject* obj) const {
  // kNoSlot marks an object already unregistered, so it is never freed twice.
  if (!obj || obj->Owner != this || obj->slot_ == TPDFObject::kNoSlot) return false;
  if (obj->holders_ > 0) return false;
  if (const TPDFName* n = obj->AsName(); n && n->Shared()) return false;
  return true;
}

void TPDFStructure::Destroy(TPDFObject* obj) {
  if (obj->HasHandle && OnFlaggedDestroy) OnFlaggedDestroy(obj);
  std::size_t size = 0, align = 0;
  // The size and alignment must match what Make<T> passed to allocate for this kind.
  switch (obj->Kind()) {
#define KESTREL_SIZE_OF(kind, type) \
  case ObjKind::kind:               \
    size = sizeof(type);            \
    align = alignof(type);          \
    break;
    KESTREL_SIZE_OF(Name, TPDFName)
    KESTREL_SIZE_OF(Dictionary, TPDFDictionary)
    KESTREL_SIZE_OF(Null, TPDFNull)
    KESTREL_SIZE_OF(Boolean, TPDFBoolean)
    KESTREL_SIZE_OF(Numeric, TPDFNumeric)
    KESTREL_SIZE_OF(String, TPDFString)
    KESTREL_SIZE_OF(Array, TPDFArray)
    KESTREL_SIZE_OF(Stream, TPDFStream)
    KESTREL_SIZE_OF(IndRef, TPDFIndRef)
#undef KESTREL_SIZE_OF
  }
  // The virtual destructor runs the derived class's destructor before the memory is returned.
  obj->~TPDFObject();
  memory_.deallocate(obj, size, align);
}

void TPDFStructure::ReleaseObject(TPDFObject* obj) {
  if (obj && obj->Owner == this) obj->Release();
}

void TPDFStructure::Reset() {
  // Moved out so that Reset's own destruction calls no hook, then restored for later releases.
  auto hook = std::move(OnFlaggedDestroy);
  OnFlaggedDestroy = nullptr;
  for (TPDFObject* obj : objects_)
    if (obj) Destroy(obj);
  shared_.clear();
  objects_.clear();
  objects_.shrink_to_fit();
  live_ = 0;
  // All objects are destroyed by now, so the resource can hand back its memory at once.
  memory_.release();
  // Same defaults as the member initializers.
  precision_ = 4;
  precisionPattern_ = "0.0000";
  OnFlaggedDestroy = std::move(hook);
}

void TPDFStructure::SetPrecision(int precision) {
  precision_ = std::clamp(precision, 2, 8);
  // Example: precision 3 gives the pattern "0.000".
  precisionPattern_ = "0." + Bytes(static_cast<std::size_t>(precision_), '0');
}

void TPDFStructure::OffsetAllReferences(int32_t delta, bool clearGenerations) {
  for (TPDFObject* obj : objects_) {
    if (!obj) continue;
    if (TPDFIndRef* ref = obj->AsIndRef()) {
      // Only reference objects are offset, each one once, whether it sits in a container or alone;
      // containers' own OffsetReferences is not used here.
      ref->OffsetReferences(delta);
      if (clearGenerations) ref->Generation = 0;
    }
  }
}

TPDFDictionary* TPDFStructure::NewDictionary() {
  return Make<TPDFDictionary>();
}
TPDFNull* TPDFStructure::NewNull() {
  return Make<TPDFNull>();
}
TPDFArray* TPDFStructure::NewEmptyArray() {
  return Make<TPDFArray>();
}
TPDFBoolean* TPDFStructure::NewBoolean(bool value) {
  return Make<TPDFBoolean>(value);
}
TPDFNumeric* TPDFStructure::NewNumber(double value) {
  return Make<TPDFNumeric>(value);
}
TPDFName* TPDFStructure::NewName(std::string_view text) {
  return Make<TPDFName>(text);
}

TPDFName* TPDFStructure::SharedName(std::string_view text) {
  // The map's key views point into the name's own value_, which lives until Reset clears the map
  // and frees the name.
  if (auto it = shared_.find(text); it != shared_.end()) return it->second;
  TPDFName* name = NewName(text);
  name->shared_ = true;
  shared_.emplace(name->Value(), name);
  return name;
}

TPDFName* TPDFStructure::FindName(std::string_view text) const {
  // May return a shared name or one made by NewName, whichever was registered first.
  for (TPDFObject* obj : objects_) {
    if (!obj) continue;
    if (TPDFName* n = obj->AsName(); n && n->Value() == text) return n;
  }
  return nullptr;
}

TPDFString* TPDFStructure::NewString(std::string_view bytes, TPDFString::Mode mode) {
  return Make<TPDFString>(bytes, mode);
}

TPDFIndRef* TPDFStructure::NewReference(int32_t number, int32_t generation) {
  return Make<TPDFIndRef>(number, generation);
}

TPDFArray* TPDFStructure::NewArray(const std::vector<TPDFObject*>& objects, int highIndex) {
  TPDFArray* array = NewEmptyArray();
  // Example: 5 objects with highIndex 2 give items 0..2; a negative highIndex or an empty vector
  // gives an empty array.
  const int last = std::min(highIndex, static_cast<int>(objects.size()) - 1);
  if (last >= 0) array->items_.reserve(static_cast<std::size_t>(last) + 1);
  // Null entries are skipped by Add, so the array can end up shorter than last + 1.
  for (int i = 0; i <= last; ++i) array->Add(objects[static_cast<std::size_t>(i)]);
  return array;
}

TPDFArray* TPDFStructure::NewNumberArray(const std::vector<int32_t>& values, int highIndex) {
  TPDFArray* array = NewEmptyArray();
  const int last = std::min(highIndex, static_cast<int>(values.size()) - 1);
  for (int i = 0; i <= last; ++i) array->Add(NewNumber(values[static_cast<std::size_t>(i)]));
  return array;
}

TPDFArray* TPDFStructure::NewNumberArray(const std::vector<double>& values, int highIndex) {
  TPDFArray* array = NewEmptyArray();
  const int last = std::min(highIndex, static_cast<int>(values.size()) - 1);
  for (int i = 0; i <= last; ++i) array->Add(NewNumber(values[static_cast<std::size_t>(i)]));
  return array;
}

TPDFStream* TPDFStructure::NewStream(Bytes data) {
  // The stream holds its dictionary, so the dictionary is held once, and Length is set after the
  // stream exists.
  TPDFDictionary* dict = NewDictionary();
  const std::size_t length = data.size();
  TPDFStream* stream = Make<TPDFStream>(dict, std::move(data));
  TPDFObject::Hold(dict);
  dict->SetValueByName("Length", NewNumber(static_cast<double>(length)));
  return stream;
}

// ---------------------------------------------------------------- rectangle

TPDFRectangle::TPDFRectangle(TPDFArray* array) {
  // Anything but four items leaves the view invalid, and then Value returns 0.
  if (!array || array->Count() != 4) return;
  TPDFNumeric* n[4];
  for (int i = 0; i < 4; ++i) {
    // Items must be numbers themselves: a reference to a number makes the view invalid.
    n[i] = array->Item(i)->AsNumeric();
    if (!n[i]) return;
  }
  source_ = array;
  LeftNumber = n[0];
  BottomNumber = n[1];
  RightNumber = n[2];
  TopNumber = n[3];
  // Pointers are swapped, not values. Example: [10 50 0 20] gives Left 0, Right 10, Bottom 20, Top
  // 50.
  if (RightNumber->Value() < LeftNumber->Value()) std::swap(LeftNumber, RightNumber);
  if (TopNumber->Value() < BottomNumber->Value()) std::swap(BottomNumber, TopNumber);
}

double TPDFRectangle::Value(int selector) const {
  if (!source_) return 0;
  // The selector's high bit is ignored, so 0x80 | Width still means Width.
  switch (selector & 0x7F) {
    case Left:
      return LeftNumber->Value();
    case Top:
      return TopNumber->Value();
    case Width:
      return RightNumber->Value() - LeftNumber->Value();
    case Height:
      return TopNumber->Value() - BottomNumber->Value();
    case Right:
      return RightNumber->Value();
    case Bottom:
      return BottomNumber->Value();
    default:
      return 0;
  }
}

bool SameTarget(const TPDFObject* a, const TPDFObject* b) {
  // Nothing is resolved: a reference and the object it names do not count as the same target.
  if (a == b) return true;
  const TPDFIndRef* ra = a ? a->AsIndRef() : nullptr;
  const TPDFIndRef* rb = b ? b->AsIndRef() : nullptr;
  return ra && rb && ra->Number == rb->Number && ra->Generation == rb->Generation;
}

TPDFDictionary* DictionaryEntry(TPDFStructure& pool, TPDFDictionary* dict, std::string_view key) {
  // Followed through a reference, so the dictionary returned may be an indirect one.
  if (TPDFObject* value = dict->GetValue(key, true))
    if (TPDFDictionary* found = value->AsDictionary()) return found;
  // Setting the new dictionary lets go of any non-dictionary value that was under the key.
  TPDFDictionary* made = pool.NewDictionary();
  dict->SetValueByName(key, made);
  return made;
}

}  // namespace kestrel
