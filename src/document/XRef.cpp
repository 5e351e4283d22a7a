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
  // The last "%%EOF" in the final kEofWindow bytes, and up to kStartWindow
  // bytes before it.
  const uint64_t size = source_.Size();
  const uint64_t from = size > kEofWindow + kStartWindow ? size - kEofWindow - kStartWindow : 0;
  const TSourceSpan span = source_.Span(from, size - from);
  const std::string_view text = span.Text;
  const std::size_t tailStart = text.size() > kEofWindow ? text.size() - kEofWindow : 0;
  const std::size_t eofInTail = text.substr(tailStart).rfind("%%EOF");
  if (eofInTail == std::string_view::npos) return 0;
  std::size_t end = tailStart + eofInTail;
  const std::size_t floor = end > kStartWindow ? end - kStartWindow : 0;
  while (end > floor && IsWhitespace(text[end - 1])) --end;
  std::size_t begin = end;
  while (begin > floor && IsDigit(text[begin - 1])) --begin;
  return DigitsValue(text.substr(begin, end - begin));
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
  if (position < 0 || static_cast<uint64_t>(position) >= source_.Size()) return false;
  if (OnSection) OnSection(position);
  const auto pos = static_cast<uint64_t>(position);
  // The window, and the five bytes before it (to tell "startxref" apart).
  const uint64_t from = pos > kSectionLead ? pos - kSectionLead : 0;
  const uint64_t lead = std::min<uint64_t>(from, 5);
  const TSourceSpan span = source_.Span(from - lead, kSectionWindow + lead);
  const std::string_view before = span.Text;
  const std::string_view window = before.substr(std::min<std::size_t>(lead, before.size()));

  // "xref", not the tail of "startxref".
  std::size_t xref = window.find("xref");
  while (xref != std::string_view::npos && lead + xref >= 5 &&
         before.substr(lead + xref - 5, 5) == "start")
    xref = window.find("xref", xref + 1);
  const std::size_t obj = window.find(" obj");

  if (xref == std::string_view::npos && obj != std::string_view::npos)
    return ReadStream(from + obj + 4, next);
  if (xref != std::string_view::npos && (obj == std::string_view::npos || xref < obj))
    return ReadTable(from + xref + 4, nesting, next);
  return false;
}

bool TPDFXRefReader::ReadTable(uint64_t at, int nesting, int64_t& next) {
  const uint64_t size = source_.Size();
  TSourceCursor in(source_);
  uint64_t pos = at;
  auto isLineEnd = [](int c) { return c == '\r' || c == '\n' || c == ' '; };
  auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
  auto skipLineEnds = [&] {
    while (pos < size && isLineEnd(in.At(pos))) ++pos;
  };
  skipLineEnds();
  bool more = true;
  while (more && pos < size) {
    const std::string_view chunk = in.View(pos, 20);
    if (chunk.find("trailer") != std::string_view::npos) break;
    // Subsection header: first object number and entry count.
    uint64_t p = pos;
    const uint64_t chunkEnd = pos + chunk.size();
    while (p < chunkEnd && !isDigit(in.At(p))) ++p;
    // A run of digits and its value (saturating).
    auto number = [&](int64_t& value) {
      const uint64_t digits = p;
      value = 0;
      for (int c = in.At(p); p < size && isDigit(c); c = in.At(++p))
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (c - '0');
      return p > digits;
    };
    int64_t first = 0, count = 0;
    if (!number(first)) break;
    while (p < size && (in.At(p) == ' ' || in.At(p) == '\t')) ++p;
    number(count);
    if (count <= 0) break;
    pos = p;
    skipLineEnds();
    for (int64_t i = 0; i < count; ++i) {
      if (pos + 18 > size) {
        more = false;
        break;
      }
      const std::string_view entry = in.View(pos, 18);
      if (entry.size() < 18) {
        more = false;
        break;
      }
      const int64_t offset = DigitsValue(entry.substr(0, 10));
      const int64_t generation = DigitsValue(entry.substr(11, 5));
      const char type = entry[17];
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

  const TSourceSpan tailSpan = source_.Span(std::min(pos, size), kTrailerWindow);
  const std::string_view tail = tailSpan.Text;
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

bool TPDFXRefReader::ReadStream(uint64_t at, int64_t& next) {
  const uint64_t sourceSize = source_.Size();
  at = std::min(at, sourceSize);
  const TSourceSpan windowSpan = source_.Span(at, kStreamDictWindow);
  const std::string_view window = windowSpan.Text;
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
    if (!n || n->AsInteger() > limits::kMaxXRefFieldWidth) return false;
    widths[i] = std::max(n->AsInteger(), 0);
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
  uint64_t start = at + keyword + 6;
  const std::string_view eol = window.substr(std::min(keyword + 6, window.size()), 2);
  if (!eol.empty() && eol[0] == '\n') {
    start += 1;
  } else if (eol.size() == 2 && eol[0] == '\r' && eol[1] == '\n') {
    start += 2;
  }
  const int64_t length = DirectNumber(dict, "Length");
  Bytes raw;
  if (length > 0 && start < sourceSize)
    raw = source_.Copy(start, std::min<uint64_t>(static_cast<uint64_t>(length),
                                                 limits::kMaxXRefStreamLength));
  TPDFStream* stream = pool.NewStream(std::move(raw));
  stream->SetDictionary(dict);
  const Bytes data = stream->DecodedData();

  const std::size_t entrySize = static_cast<std::size_t>(widths[0] + widths[1] + widths[2]);
  // A field's value; one wider than 8 bytes saturates when its leading
  // bytes are not zero.
  auto field = [&](std::size_t at2, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) {
      if (v > (UINT64_MAX >> 8)) return UINT64_MAX;
      v = (v << 8) | static_cast<unsigned char>(data[at2 + i]);
    }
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
