// The library's own small lists: a string list with optional object
// references, sorting and name=value lookups; an integer list; and a number
// list that answers "the next number above a value".
//
// Indices are 0-based. No operation crashes on a bad index: reads give an
// empty result and changes do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

class TKestrelStringList {
 public:
  TKestrelStringList() = default;

  // Appends `s` (or, when sorted, inserts it at its place) and returns its
  // index. A sorted list that ignores duplicates adds nothing when `s` is
  // already there and returns the index of the existing item.
  int32_t Add(const std::string& s) { return AddObject(s, nullptr); }
  int32_t AddObject(const std::string& s, void* obj);
  // AddObject of every item of `other`, in order (`other` may be this list).
  void AddStrings(const TKestrelStringList& other);
  // Removes every item and gives the storage back.
  void Clear();

  // Deterministic comparison that does not depend on the process locale.
  // Case-insensitive lists fold the Windows-1252 letters to lower case first;
  // both kinds then compare the bytes as unsigned values. Negative, 0 or
  // positive.
  int Compare(const std::string& s1, const std::string& s2) const;

  void Delete(int32_t index);
  void Exchange(int32_t i, int32_t j);
  // Binary search for `s`; true when found. `index` receives the first equal
  // item, or the place where `s` would be inserted. Meaningful only while the
  // list is sorted.
  bool Find(const std::string& s, int32_t& index) const;

  // The string at `index`; an empty string when `index` is out of range.
  std::string Strings(int32_t index) const;
  // The object at `index`; nullptr when `index` is out of range.
  void* Objects(int32_t index) const;

  int32_t IndexOf(const std::string& s) const;
  // First item holding "=" whose text before the first "=" equals `name`
  // (by Compare); -1 when none.
  int32_t IndexOfName(const std::string& name) const;
  int32_t IndexOfObject(const void* obj) const;
  // The text after the first "=" of item IndexOfName(name); empty when absent.
  std::string Values(const std::string& name) const;

  // Insert before `index` when 0 <= index <= Count, otherwise nothing. They
  // do not look at Sorted: the caller keeps a sorted list in order.
  void Insert(int32_t index, const std::string& s) { InsertObject(index, s, nullptr); }
  void InsertObject(int32_t index, const std::string& s, void* obj);
  // Replace in place when `index` is in range (Sorted is not consulted).
  void PutString(int32_t index, const std::string& s);
  void PutObject(int32_t index, void* obj);

  // Orders all items by Compare (stable, so equal items keep their order).
  void Sort();
  bool Sorted() const { return sorted_; }
  // Turning Sorted on sorts the list first.
  void SetSorted(bool flag);
  bool CaseSensitive() const { return case_sensitive_; }
  // 0: adding an existing string to a sorted list is ignored (default);
  // 1: it is accepted.
  uint8_t Duplicates() const { return duplicates_; }
  void SetDuplicates(uint8_t policy) { duplicates_ = policy; }

  // Every item followed by CR LF (the last one too); "" for an empty list.
  std::string Text() const;
  // Clears, then adds one item per line. A line ends at CR, LF or a zero
  // byte, CR LF counting as one line end; a last line without a line end is
  // added whole; an empty `text` adds one empty item.
  void SetText(const std::string& text);
  // Creates or overwrites the file with Text; false when it cannot be written.
  bool SaveToFile(const std::string& file_name) const;
  // Appends Text to `stream`.
  void SaveToStream(std::string& stream) const;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  int32_t Capacity() const { return capacity_; }

 protected:
  explicit TKestrelStringList(bool case_sensitive) : case_sensitive_(case_sensitive) {}

 private:
  void Grow();

  std::vector<std::pair<std::string, void*>> items_;
  int32_t capacity_ = 0;
  bool sorted_ = false;
  bool case_sensitive_ = false;
  uint8_t duplicates_ = 0;
};

// The same list with case-sensitive comparison.
class TKestrelCaseSensitiveStringList : public TKestrelStringList {
 public:
  TKestrelCaseSensitiveStringList() : TKestrelStringList(true) {}
};

class TKestrelIntegerList {
 public:
  int32_t Add(int32_t value);
  // The value at `index`; 0 when `index` is out of range.
  int32_t Get(int32_t index) const;
  int32_t IndexOf(int32_t value) const;
  void Sort();  // ascending
  void Clear() { values_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(values_.size()); }

 private:
  std::vector<int32_t> values_;
};

class TSortedNumberList {
 public:
  // Appends; the list is ordered only by Sort.
  void Add(int32_t value) { numbers_.Add(value); }
  int32_t Count() const { return numbers_.Count(); }
  int32_t Get(int32_t index) const { return numbers_.Get(index); }
  void Sort() { numbers_.Sort(); }
  // In the sorted list: the smallest number greater than `value`, the
  // largest number when none is greater, 0 when the list is empty.
  int32_t NextAbove(int32_t value) const;
  const TKestrelIntegerList& Numbers() const { return numbers_; }

 private:
  TKestrelIntegerList numbers_;
};

}  // namespace kestrel
