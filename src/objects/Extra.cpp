/*
 * Keeps three containers: a list of string and pointer pairs, a list of 32-bit integers, and a
 * lookup of the next larger number in a sorted integer list. String order and lookups go through
 * Compare, which ignores case in Windows-1252 when case_sensitive_ is false. When sorted_ is set,
 * Find's binary search picks where AddObject inserts and is how IndexOf searches, so the items
 * must stay in Compare order. Text and SetText turn the list into CR LF separated text and back.
 */
#include "objects/Extra.h"

#include <algorithm>
#include <limits>

#include "platform/Files.h"

namespace kestrel {

namespace {

// Lower-case form of a Windows-1252 byte: ASCII A-Z, the Latin-1 capitals
// 0xC0-0xDE (0xD7, the multiplication sign, is not a letter), and the four
// capitals Windows-1252 places at 0x8A, 0x8C, 0x8E and 0x9F.
unsigned char FoldCase(unsigned char c) {
  // 0xC0 becomes 0xE0, so 'À' folds to 'à'.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
      return c + 0x10;
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

bool InRange(int32_t index, size_t count) {
  return index >= 0 && static_cast<size_t>(index) < count;
}

}  // namespace

// Compares byte by byte after optional folding, and a string that is a prefix of the other sorts
// first: "abc" against "ABCD" without case gives -1.
int TKestrelStringList::Compare(const std::string& s1, const std::string& s2) const {
  const size_t n = std::min(s1.size(), s2.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(s1[i]);
    unsigned char b = static_cast<unsigned char>(s2[i]);
    if (!case_sensitive_) {
      a = FoldCase(a);
      b = FoldCase(b);
    }
    if (a != b) return a < b ? -1 : 1;
  }
  if (s1.size() == s2.size()) return 0;
  return s1.size() < s2.size() ? -1 : 1;
}

// capacity_ is the list's own count, kept apart from the vector's capacity, and grows by 4, 16 or
// a quarter: 0 to 4, 8 to 12, 12 to 28, 80 to 100. It stops at INT32_MAX.
void TKestrelStringList::Grow() {
  int64_t delta = 4;
  if (capacity_ > 64) {
    delta = capacity_ / 4;
  } else if (capacity_ > 8) {
    delta = 16;
  }
  const int64_t grown =
      std::min<int64_t>(int64_t{capacity_} + delta, std::numeric_limits<int32_t>::max());
  capacity_ = static_cast<int32_t>(grown);
  items_.reserve(static_cast<size_t>(capacity_));
}

int32_t TKestrelStringList::AddObject(const std::string& s, void* obj) {
  int32_t index = Count();
  // When sorted_ is set, Find leaves index at the sorted position even on a miss. A match returns
  // the existing index only when duplicates_ is 0; otherwise the new item goes in before the equal
  // ones.
  if (sorted_ && Find(s, index) && duplicates_ == 0) return index;
  InsertObject(index, s, obj);
  return index;
}

void TKestrelStringList::AddStrings(const TKestrelStringList& other) {
  // Take the count first: `other` may be this list and grow while we add.
  const int32_t n = other.Count();
  for (int32_t i = 0; i < n; ++i) {
    // The pair is copied rather than referenced, because when other is this list AddObject may
    // reallocate items_.
    std::pair<std::string, void*> item = other.items_[static_cast<size_t>(i)];
    AddObject(item.first, item.second);
  }
}

void TKestrelStringList::Clear() {
  // Swapping with an empty vector frees the storage, and resetting capacity_ makes Grow start
  // again from 4.
  std::vector<std::pair<std::string, void*>>().swap(items_);
  capacity_ = 0;
}

void TKestrelStringList::Delete(int32_t index) {
  if (!InRange(index, items_.size())) return;
  items_.erase(items_.begin() + index);
}

void TKestrelStringList::Exchange(int32_t i, int32_t j) {
  if (!InRange(i, items_.size()) || !InRange(j, items_.size())) return;
  std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
}

// On a miss index is where s would go, from 0 up to the item count, so callers can insert there
// and keep the order.
bool TKestrelStringList::Find(const std::string& s, int32_t& index) const {
  // Lower bound: the first item not less than `s`.
  size_t lo = 0;
  size_t hi = items_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (Compare(items_[mid].first, s) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = static_cast<int32_t>(lo);
  return lo < items_.size() && Compare(items_[lo].first, s) == 0;
}

std::string TKestrelStringList::Strings(int32_t index) const {
  if (!InRange(index, items_.size())) return std::string();
  return items_[static_cast<size_t>(index)].first;
}

void* TKestrelStringList::Objects(int32_t index) const {
  if (!InRange(index, items_.size())) return nullptr;
  return items_[static_cast<size_t>(index)].second;
}

int32_t TKestrelStringList::IndexOf(const std::string& s) const {
  if (sorted_) {
    int32_t index = -1;
    return Find(s, index) ? index : -1;
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (Compare(items_[i].first, s) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// Only items holding '=' count; the part before the first '=' is compared, so "Key=Value" matches
// "key" when case is ignored.
int32_t TKestrelStringList::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::string& item = items_[i].first;
    const size_t eq = item.find('=');
    if (eq != std::string::npos && Compare(item.substr(0, eq), name) == 0) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t TKestrelStringList::IndexOfObject(const void* obj) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].second == obj) return static_cast<int32_t>(i);
  }
  return -1;
}

std::string TKestrelStringList::Values(const std::string& name) const {
  const int32_t index = IndexOfName(name);
  if (index < 0) return std::string();
  const std::string& item = items_[static_cast<size_t>(index)].first;
  // Returns everything after the first '=', so "a=b=c" gives "b=c".
  return item.substr(item.find('=') + 1);
}

void TKestrelStringList::InsertObject(int32_t index, const std::string& s, void* obj) {
  // index may equal Count() to append; any other index outside the list is ignored without
  // inserting.
  if (index < 0 || index > Count()) return;
  if (Count() == capacity_) Grow();
  items_.insert(items_.begin() + index, {s, obj});
}

void TKestrelStringList::PutString(int32_t index, const std::string& s) {
  if (InRange(index, items_.size())) items_[static_cast<size_t>(index)].first = s;
}

void TKestrelStringList::PutObject(int32_t index, void* obj) {
  if (InRange(index, items_.size())) items_[static_cast<size_t>(index)].second = obj;
}

void TKestrelStringList::Sort() {
  if (items_.size() < 2) return;
  // Compare is a total order on the (folded) byte strings, so "< 0" is a
  // strict weak order and the sort is well defined for any content.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const auto& a, const auto& b) { return Compare(a.first, b.first) < 0; });
}

void TKestrelStringList::SetSorted(bool flag) {
  // Sorting happens only when the flag turns on, because Find relies on the order from then on.
  if (flag && !sorted_) Sort();
  sorted_ = flag;
}

std::string TKestrelStringList::Text() const {
  size_t size = 0;
  // Each item takes its length plus two bytes for CR LF.
  for (const auto& item : items_) size += item.first.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& item : items_) {
    text += item.first;
    text += "\r\n";
  }
  return text;
}

void TKestrelStringList::SetText(const std::string& text) {
  Clear();
  // Empty text still leaves one empty item.
  if (text.empty()) {
    Add(std::string());
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
    Add(text.substr(start, end - start));
    if (end == text.size()) break;
    start = end + 1;
    // CR LF counts as one break, but "a\n\n" gives "a" and "". A break at the very end adds no
    // item, so "a\r\n" gives only "a".
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

bool TKestrelStringList::SaveToFile(const std::string& file_name) const {
  return platform::WriteWholeFile(file_name, Text());
}

void TKestrelStringList::SaveToStream(std::string& stream) const {
  stream += Text();
}

int32_t TKestrelIntegerList::Add(int32_t value) {
  values_.push_back(value);
  return Count() - 1;
}

int32_t TKestrelIntegerList::Get(int32_t index) const {
  // An index outside the list reads as 0.
  return InRange(index, values_.size()) ? values_[static_cast<size_t>(index)] : 0;
}

int32_t TKestrelIntegerList::IndexOf(int32_t value) const {
  const auto it = std::find(values_.begin(), values_.end(), value);
  return it == values_.end() ? -1 : static_cast<int32_t>(it - values_.begin());
}

void TKestrelIntegerList::Sort() {
  std::sort(values_.begin(), values_.end());
}

// Returns the first number greater than value, or the last number when none is greater, or 0 when
// the list is empty. With {2, 5, 9}, value 1 gives 2, value 5 gives 9 and value 9 gives 9. The
// binary search relies on numbers_ being in ascending order.
int32_t TSortedNumberList::NextAbove(int32_t value) const {
  const int32_t n = numbers_.Count();
  if (n == 0) return 0;
  // Upper bound: the first number greater than `value`.
  int32_t lo = 0;
  int32_t hi = n;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (numbers_.Get(mid) <= value) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return numbers_.Get(lo < n ? lo : n - 1);
}

}  // namespace kestrel
