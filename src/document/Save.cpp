#include "document/Save.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <unordered_set>
#include <vector>

#include "document/Document.h"
#include "document/Load.h"
#include "document/Security.h"
#include "objects/Parser.h"
#include "platform/OutputFile.h"

namespace kestrel {

namespace {

using Sink = std::function<bool(std::string_view)>;

void AppendPadded(Bytes& out, uint64_t value, int width) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, value);
  const int n = static_cast<int>(r.ptr - digits);
  for (int i = n; i < width; ++i) out += '0';
  out.append(digits, r.ptr);
}

// One cross-reference entry packed into 8 bytes (files with millions of
// objects keep one per object while they are written): the offset in the
// low 47 bits, the generation above it, the in-use flag on top.
class XRefSlot {
 public:
  void Set(uint64_t offset, int32_t generation) {
    bits_ = (offset & kOffsetMask) | (static_cast<uint64_t>(generation & 0xFFFF) << 47) | kInUse;
  }
  void SetFree(int32_t generation) { bits_ = static_cast<uint64_t>(generation & 0xFFFF) << 47; }
  uint64_t Offset() const { return bits_ & kOffsetMask; }
  int32_t Generation() const { return static_cast<int32_t>((bits_ >> 47) & 0xFFFF); }
  bool InUse() const { return bits_ & kInUse; }

 private:
  static constexpr uint64_t kOffsetMask = (uint64_t{1} << 47) - 1;
  static constexpr uint64_t kInUse = uint64_t{1} << 63;
  uint64_t bits_ = 0;
};

// The cross-reference entries of the objects being written. While the
// object numbers are dense (the ordinary case: at least half of the numbers
// up to the highest have an object) there is one slot per number, and the
// table goes out as one section of them all. When most numbers would be
// free (a file naming one object 8,388,607, say), only the written objects
// are kept, and the table goes out as one subsection per run of numbers in
// use, leaving the free runs out: still a valid table, and the table and
// the memory stay proportional to the objects instead of their numbers.
class XRefEntries {
 public:
  XRefEntries(int32_t highest, std::size_t objects)
      : size_(static_cast<std::size_t>(highest) + 1), sparse_(size_ / 2 > objects) {
    if (sparse_) {
      written_.reserve(objects);
    } else {
      slots_.resize(size_);
      slots_[0].SetFree(65535);
    }
  }

  // The entry count of the table: highest number + 1.
  std::size_t Size() const { return size_; }

  void Set(int32_t number, uint64_t offset, int32_t generation) {
    XRefSlot slot;
    slot.Set(offset, generation);
    if (sparse_)
      written_.push_back({number, slot});
    else
      slots_[static_cast<std::size_t>(number)] = slot;
  }

  // Writes "xref", the entries and nothing else through `put`, in pieces.
  bool WriteTable(const std::function<bool(std::string_view)>& put) {
    table_.reserve(kPiece + 64);
    table_ = "xref\n";
    if (!sparse_) {
      Subsection(0, slots_.size());
      for (const XRefSlot& slot : slots_)
        if (!Entry(slot, put)) return false;
      return Flush(put);
    }
    // The newest object written under a number wins, as with the slots.
    std::stable_sort(written_.begin(), written_.end(),
                     [](const Written& a, const Written& b) { return a.Number < b.Number; });
    std::size_t kept = 0;
    for (const Written& w : written_) {
      if (kept > 0 && written_[kept - 1].Number == w.Number)
        written_[kept - 1] = w;
      else
        written_[kept++] = w;
    }
    written_.resize(kept);
    // Entry 0, the head of the free list, joined by a run starting at 1.
    XRefSlot head;
    head.SetFree(65535);
    std::size_t i = 0;
    std::size_t run = RunLength(0, 1);
    Subsection(0, run + 1);
    if (!Entry(head, put)) return false;
    for (;;) {
      for (std::size_t end = i + run; i < end; ++i)
        if (!Entry(written_[i].Slot, put)) return false;
      if (i >= written_.size()) break;
      run = RunLength(i, written_[i].Number);
      Subsection(static_cast<uint64_t>(written_[i].Number), run);
    }
    return Flush(put);
  }

 private:
  struct Written {
    int32_t Number;
    XRefSlot Slot;
  };
  static constexpr std::size_t kPiece = 1 << 16;

  // How many written objects from index `from` on carry the numbers
  // `number`, `number` + 1, ... without a gap.
  std::size_t RunLength(std::size_t from, int32_t number) const {
    std::size_t n = 0;
    while (from + n < written_.size() &&
           written_[from + n].Number == number + static_cast<int32_t>(n))
      ++n;
    return n;
  }

  void Subsection(uint64_t first, std::size_t count) {
    table_ += std::to_string(first);
    table_ += ' ';
    table_ += std::to_string(count);
    table_ += '\n';
  }

  bool Entry(const XRefSlot& slot, const std::function<bool(std::string_view)>& put) {
    AppendPadded(table_, slot.Offset(), 10);
    table_ += ' ';
    AppendPadded(table_, static_cast<uint64_t>(slot.Generation()), 5);
    table_ += slot.InUse() ? " n \n" : " f \n";
    if (table_.size() < kPiece) return true;
    return Flush(put);
  }

  bool Flush(const std::function<bool(std::string_view)>& put) {
    const bool ok = table_.empty() || put(table_);
    table_.clear();
    return ok;
  }

  std::size_t size_;
  bool sparse_;
  std::vector<XRefSlot> slots_;
  std::vector<Written> written_;
  // The table goes out in pieces, so that a file of millions of objects
  // does not build it whole in memory first.
  Bytes table_;
};

// True when `text` starts with this object's own "n g obj" header, so that
// its bytes can be copied as they are.
bool HeaderNames(std::string_view text, const TPDFIndObj& obj) {
  return ReadObjectHeader(text.substr(0, 64)).Matches(obj.Number, obj.Generation);
}

// The bytes of an untouched object in the loaded file, up to and with its
// own "endobj" (and the line end after it): in an updated file the range up
// to the next object can also hold a superseded older object, which the
// update meant to drop. Only when another object header follows is the
// object's end looked for, with its stream data skipped, so that the
// common case costs one search.
std::string_view CutAfterOwnEnd(std::string_view bytes) {
  const ObjectHeader header = ReadObjectHeader(bytes.substr(0, 64));
  if (header.Word != "obj") return bytes;
  const std::size_t bodyStart = bytes.size() - header.Body.size();
  // Another "n g obj" at the start of a line further on?
  bool another = false;
  for (std::size_t at = bytes.find(" obj", bodyStart); at != std::string_view::npos;
       at = bytes.find(" obj", at + 4)) {
    std::size_t begin = at;
    int numbers = 0;
    while (numbers < 2) {
      std::size_t end = begin;
      while (end > bodyStart && bytes[end - 1] == ' ') --end;
      std::size_t digits = end;
      while (digits > bodyStart && bytes[digits - 1] >= '0' && bytes[digits - 1] <= '9') --digits;
      if (digits == end) break;
      begin = digits;
      ++numbers;
    }
    if (numbers == 2 && begin > bodyStart && (bytes[begin - 1] == '\n' || bytes[begin - 1] == '\r')) {
      another = true;
      break;
    }
  }
  if (!another) return bytes;
  const std::string_view body = header.Body;
  std::size_t from = 0;
  if (const auto span = LocateStreamBody(body, ReferenceLookup())) from = span->Start + span->Length;
  const std::size_t end = body.find("endobj", from);
  if (end == std::string_view::npos) return bytes;
  std::size_t cut = bodyStart + end + 6;
  if (cut < bytes.size() && bytes[cut] == '\r') ++cut;
  if (cut < bytes.size() && bytes[cut] == '\n') ++cut;
  return bytes.substr(0, cut);
}

// Makes the trailer's "Size" the number of entries of the table written.
void SetTrailerSize(TPDFDocument& doc, std::size_t size) {
  const double value = static_cast<double>(size);
  TPDFObject* present = doc.Trailer->GetValue("Size");
  if (TPDFNumeric* number = present ? present->AsNumeric() : nullptr)
    number->SetValue(value);
  else
    doc.Trailer->SetValueByName("Size", doc.Pool().NewNumber(value));
}

bool Write(TPDFDocument& doc, const Sink& sink, const std::vector<bool>* only = nullptr) {
  TPDFSecurity& security = TPDFSecurity::Of(doc);
  if (!security.CanWrite()) return false;
  doc.PrepareForSave();
  uint64_t position = 0;
  auto put = [&](std::string_view bytes) {
    position += bytes.size();
    return sink(bytes);
  };

  Bytes head = "%PDF-" + doc.Version + "\n%\xE2\xE3\xCF\xD3\n";
  if (!put(head)) return false;

  // Object streams of the loaded file are dropped: their objects are
  // written one by one.
  std::unordered_set<int32_t> containers;
  for (const auto& obj : doc.IndirectObjects())
    if (obj->ContainerNumber > 0) containers.insert(obj->ContainerNumber);

  const int32_t highest = std::max(doc.HighestNumber(), 0);
  // Every number starts free; numbers that get an object become in use.
  XRefEntries entries(highest, doc.IndirectObjects().size());

  Bytes text;
  for (const auto& entry : doc.IndirectObjects()) {
    TPDFIndObj& obj = *entry;
    if (obj.Number <= 0 || obj.Number > highest) continue;
    if (containers.count(obj.Number)) continue;
    if (only && (static_cast<std::size_t>(obj.Number) >= only->size() || !(*only)[obj.Number]))
      continue;
    std::string_view bytes;
    TSourceSpan span;  // let go after the object, so windows do not pile up
    if (security.NeedsRewrite(obj)) {
      // Encrypted, or decrypted, on the way out.
      text = security.TextForWriting(obj);
      bytes = text;
    } else if (obj.Loaded) {
      text = obj.ObjectText();
      bytes = text;
    } else if (obj.Compressed) {
      // Parsed out of its object stream to be written as an ordinary
      // object, then let go again, so that saving a file whose objects all
      // sit in object streams does not keep every one of them parsed.
      text = obj.ObjectText();
      bytes = text;
      obj.DropParsed();
    } else if (!obj.Unloaded) {
      // Untouched: the object's bytes in the loaded file, unless they do
      // not start with its own header (a wrong offset in the file), in
      // which case the object is written as it loads (null).
      span = obj.SourceBytes();
      bytes = span.Text;
      if (!bytes.empty() && !HeaderNames(bytes, obj)) {
        text = obj.ObjectText();
        bytes = text;
      } else {
        bytes = CutAfterOwnEnd(bytes);
      }
    } else {
      text = obj.RawText();
      bytes = text;
    }
    if (bytes.empty()) continue;  // stays free
    entries.Set(obj.Number, position, std::clamp(obj.Generation, 0, 65535));
    if (!put(bytes)) return false;
    if (bytes.back() != '\n' && bytes.back() != '\r' && !put("\n")) return false;
  }

  const uint64_t xref = position;
  if (!entries.WriteTable(put)) return false;
  // "Size" tells the entries of this table, whatever the loaded file said.
  SetTrailerSize(doc, entries.Size());
  Bytes tail = "trailer\n";
  doc.Trailer->SerializeTo(tail);
  tail += "startxref\n";
  tail += std::to_string(xref);
  tail += "\n%%EOF\n";
  return put(tail);
}

}  // namespace

Bytes WriteToString(TPDFDocument& doc) {
  Bytes out;
  out.reserve(static_cast<std::size_t>(
                  std::min<uint64_t>(doc.Source ? doc.Source->Size() : 0, out.max_size() / 2)) +
              4096);
  const bool ok = Write(doc, [&](std::string_view bytes) {
    out.append(bytes);
    return true;
  });
  if (!ok) out.clear();
  return out;
}

TStatus WriteToFile(TPDFDocument& doc, const std::string& fileName, const std::vector<bool>* only) {
  if (!TPDFSecurity::Of(doc).CanWrite())
    return {TError::BadState, "encrypted with a key that is not known"};
  // The file is written beside the target and takes its place only when
  // all of it was written: a save that fails leaves the old file alone.
  platform::OutputFile file;
  if (!file.Create(fileName)) return {TError::FileWrite, "cannot create " + fileName};
  if (!Write(doc, [&](std::string_view bytes) { return file.Write(bytes); }, only)) {
    file.Discard();
    return {TError::FileWrite, "cannot write " + fileName};
  }
  if (!file.Commit()) return {TError::FileWrite, "cannot replace " + fileName};
  return {};
}

bool SaveAndReload(TPDFDocument& doc) {
  Bytes text = WriteToString(doc);
  if (text.empty()) return false;
  return ReadFromText(doc, std::move(text));
}

}  // namespace kestrel
