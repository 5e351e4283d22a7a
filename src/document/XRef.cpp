#include "document/XRef.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "objects/Parser.h"

namespace kestrel {

namespace {

constexpr std::size_t kEofWindow = 1024;          // searched for the last "%%EOF"
constexpr std::size_t kStartWindow = 5000;        // searched back for the start position
constexpr std::size_t kSectionWindow = 40;        // read around a section's position
constexpr std::size_t kSectionLead = 10;          // of which before the position
constexpr std::size_t kTrailerWindow = 2048;      // searched for "trailer"
constexpr std::size_t kStreamDictWindow = 20480;  // searched for a stream's "stream"

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsWhitespace(char c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// The value of the digits in `field`, other bytes skipped; saturates.
int64_t DigitsValue(std::string_view field) {
  int64_t v = 0;
  for (char c : field) {
    if (!IsDigit(c)) continue;
    if (v > (INT64_MAX - 9) / 10) return INT64_MAX;
    v = v * 10 + (c - '0');
  }
  return v;
}

// A number held directly under `key`, as a 64-bit integer; -1 when absent
// or not a finite number.
int64_t DirectNumber(const TPDFDictionary* dict, std::string_view key) {
  const TPDFObject* v = dict->GetValue(key);
  const TPDFNumeric* n = v ? v->AsNumeric() : nullptr;
  if (!n || !std::isfinite(n->Value())) return -1;
  const double d = std::floor(n->Value() + 0.5);
  if (d < 0 || d > 9.0e18) return -1;
  return static_cast<int64_t>(d);
}

TPDFDictionary* ParseDictionary(TPDFStructure& pool, std::string_view text) {
  TPDFObject* obj = pool.Parse(text);
  return obj ? obj->AsDictionary() : nullptr;
}

}  // namespace

int64_t TPDFXRefReader::StartPosition() const {
  const std::size_t tailStart = source_.size() > kEofWindow ? source_.size() - kEofWindow : 0;
  const std::size_t eofInTail = source_.substr(tailStart).rfind("%%EOF");
  if (eofInTail == std::string_view::npos) return 0;
  std::size_t end = tailStart + eofInTail;
  const std::size_t floor = end > kStartWindow ? end - kStartWindow : 0;
  while (end > floor && IsWhitespace(source_[end - 1])) --end;
  std::size_t begin = end;
  while (begin > floor && IsDigit(source_[begin - 1])) --begin;
  return DigitsValue(source_.substr(begin, end - begin));
}

bool TPDFXRefReader::Read() {
  return ReadChain(StartPosition());
}

bool TPDFXRefReader::ReadChain(int64_t position, int nesting) {
  // A chain that comes back to a section already read ends there.
  while (position >= 0 && visited_.insert(position).second) {
    int64_t next = -1;
    if (!ReadSection(position, nesting, next)) return false;
    position = next;
  }
  return true;
}

bool TPDFXRefReader::ReadSection(int64_t position, int nesting, int64_t& next) {
  next = -1;
  if (position < 0 || static_cast<uint64_t>(position) >= source_.size()) return false;
  if (OnSection) OnSection(position);
  const std::size_t pos = static_cast<std::size_t>(position);
  const std::size_t from = pos > kSectionLead ? pos - kSectionLead : 0;
  const std::string_view window = source_.substr(from, kSectionWindow);

  // "xref", not the tail of "startxref".
  std::size_t xref = window.find("xref");
  while (xref != std::string_view::npos && from + xref >= 5 &&
         source_.substr(from + xref - 5, 5) == "start")
    xref = window.find("xref", xref + 1);
  const std::size_t obj = window.find(" obj");

  if (xref == std::string_view::npos && obj != std::string_view::npos)
    return ReadStream(from + obj + 4, next);
  if (xref != std::string_view::npos && (obj == std::string_view::npos || xref < obj))
    return ReadTable(from + xref + 4, nesting, next);
  return false;
}

bool TPDFXRefReader::ReadTable(std::size_t at, int nesting, int64_t& next) {
  const std::size_t size = source_.size();
  std::size_t pos = at;
  auto skipLineEnds = [&] {
    while (pos < size && (source_[pos] == '\r' || source_[pos] == '\n' || source_[pos] == ' '))
      ++pos;
  };
  skipLineEnds();
  bool more = true;
  while (more && pos < size) {
    const std::string_view chunk = source_.substr(pos, 20);
    if (chunk.find("trailer") != std::string_view::npos) break;
    // Subsection header: first object number and entry count.
    std::size_t p = pos;
    const std::size_t chunkEnd = pos + chunk.size();
    while (p < chunkEnd && !IsDigit(source_[p])) ++p;
    std::size_t digits = p;
    while (p < size && IsDigit(source_[p])) ++p;
    const int64_t first = DigitsValue(source_.substr(digits, p - digits));
    if (p == digits) break;
    while (p < size && (source_[p] == ' ' || source_[p] == '\t')) ++p;
    digits = p;
    while (p < size && IsDigit(source_[p])) ++p;
    const int64_t count = p > digits ? DigitsValue(source_.substr(digits, p - digits)) : 0;
    if (count <= 0) break;
    pos = p;
    skipLineEnds();
    for (int64_t i = 0; i < count; ++i) {
      if (pos + 18 > size) {
        more = false;
        break;
      }
      const int64_t offset = DigitsValue(source_.substr(pos, 10));
      const int64_t generation = DigitsValue(source_.substr(pos + 11, 5));
      const char type = source_[pos + 17];
      // Numbers past the largest object number are read over, not reported;
      // `first` may be as large as 19 digits make it.
      if (first <= limits::kMaxObjectNumber && i <= limits::kMaxObjectNumber - first && OnEntry) {
        const char kind = type == 'n' ? 'n' : type == 'f' ? 'f' : ' ';
        OnEntry(static_cast<int32_t>(first + i), offset, kind,
                static_cast<int32_t>(std::min<int64_t>(generation, 65535)));
      }
      pos += 18;
      skipLineEnds();
    }
  }

  const std::string_view tail = source_.substr(std::min(pos, size), kTrailerWindow);
  const std::size_t trailer = tail.find("trailer");
  if (trailer == std::string_view::npos) return false;
  const std::string_view text = tail.substr(trailer + 7);
  if (text.find("<<") == std::string_view::npos || text.find(">>") == std::string_view::npos)
    return false;
  TPDFStructure pool;
  pool.Warnings = Warnings;
  const TPDFDictionary* dict = ParseDictionary(pool, text);
  if (!dict) return false;
  if (OnTrailer) OnTrailer(dict->Serialize());

  const int64_t xrefStream = DirectNumber(dict, "XRefStm");
  if (xrefStream >= 0) {
    if (nesting < limits::kMaxXRefNesting && !ReadChain(xrefStream, nesting + 1)) return false;
  }
  next = DirectNumber(dict, "Prev");
  return true;
}

bool TPDFXRefReader::ReadStream(std::size_t at, int64_t& next) {
  const std::string_view window = source_.substr(std::min(at, source_.size()), kStreamDictWindow);
  TPDFStructure pool;
  pool.Warnings = Warnings;
  std::size_t dictionaryEnd = 0;
  TPDFObject* parsed = ParseObjectAt(pool, window, dictionaryEnd);
  TPDFDictionary* dict = parsed ? parsed->AsDictionary() : nullptr;
  if (!dict || dict->TypeName() != "XRef") return false;
  // The keyword behind the dictionary: its names and strings may hold the
  // letters too.
  const std::size_t keyword = window.find("stream", dictionaryEnd);
  if (keyword == std::string_view::npos) return false;
  const int64_t size = DirectNumber(dict, "Size");
  if (size < 0) return false;

  const TPDFObject* wObj = dict->GetValue("W");
  const TPDFArray* w = wObj ? wObj->AsArray() : nullptr;
  if (!w || w->Count() < 3) return false;
  int widths[3];
  for (int i = 0; i < 3; ++i) {
    const TPDFNumeric* n = w->Item(i)->AsNumeric();
    if (!n) return false;
    // Fields wider than 8 bytes cannot hold a position in any file we read.
    widths[i] = std::clamp(n->AsInteger(), 0, 8);
  }

  std::vector<std::pair<int64_t, int64_t>> ranges;
  const TPDFObject* indexObj = dict->GetValue("Index");
  if (const TPDFArray* index = indexObj ? indexObj->AsArray() : nullptr) {
    // Numbers of any size are held below 2^62 (far above any object
    // number), so that converting them and adding to them stays defined.
    auto number = [&](int i) -> int64_t {
      const TPDFNumeric* n = index->Item(i)->AsNumeric();
      if (!n || !std::isfinite(n->Value())) return 0;
      return static_cast<int64_t>(std::clamp(n->Value(), 0.0, 0x1p62));
    };
    for (int i = 0; i + 1 < index->Count(); i += 2) ranges.emplace_back(number(i), number(i + 1));
  } else {
    ranges.emplace_back(0, size);
  }

  // The data: behind "stream" and one line end, "Length" bytes.
  std::size_t start = std::min(at, source_.size()) + keyword + 6;
  if (start < source_.size() && source_[start] == '\n') {
    start += 1;
  } else if (start + 1 < source_.size() && source_[start] == '\r' && source_[start + 1] == '\n') {
    start += 2;
  }
  const int64_t length = DirectNumber(dict, "Length");
  Bytes raw;
  if (length > 0 && start < source_.size())
    raw.assign(source_.substr(start, static_cast<std::size_t>(length)));
  TPDFStream* stream = pool.NewStream(std::move(raw));
  stream->SetDictionary(dict);
  const Bytes data = stream->DecodedData();

  const std::size_t entrySize = static_cast<std::size_t>(widths[0] + widths[1] + widths[2]);
  auto field = [&](std::size_t at2, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(data[at2 + i]);
    return v;
  };
  std::size_t offset = 0;
  if (entrySize > 0) {
    for (const auto& [first, count] : ranges) {
      for (int64_t i = 0; i < count && offset + entrySize <= data.size();
           ++i, offset += entrySize) {
        const uint64_t type = widths[0] ? field(offset, widths[0]) : 1;
        const uint64_t f2 = field(offset + widths[0], widths[1]);
        const uint64_t f3 = field(offset + widths[0] + widths[1], widths[2]);
        const int64_t number = first + i;  // both below 2^62
        if (number > limits::kMaxObjectNumber || !OnEntry) continue;
        const int64_t second = static_cast<int64_t>(std::min<uint64_t>(f2, INT64_MAX));
        const int32_t third = static_cast<int32_t>(std::min<uint64_t>(f3, INT32_MAX));
        const char kind = type == 0 ? 'f' : type == 1 ? 'n' : type == 2 ? 'c' : ' ';
        OnEntry(static_cast<int32_t>(number), second, kind,
                kind == 'n' ? std::min(third, 65535) : third);
      }
    }
  }
  if (OnTrailer) OnTrailer(dict->Serialize());
  next = DirectNumber(dict, "Prev");
  return true;
}

}  // namespace kestrel
