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

bool Write(TPDFDocument& doc, const Sink& sink) {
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
  std::vector<XRefSlot> slots(static_cast<std::size_t>(highest) + 1);
  slots[0].SetFree(65535);

  const std::string_view source = doc.SourceText;
  Bytes text;
  for (const auto& entry : doc.IndirectObjects()) {
    TPDFIndObj& obj = *entry;
    if (obj.Number <= 0 || obj.Number > highest) continue;
    if (containers.count(obj.Number)) continue;
    std::string_view bytes;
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
      bytes =
          source.substr(std::min<std::size_t>(
                            static_cast<std::size_t>(std::max(obj.SourceOffset, 0)), source.size()),
                        static_cast<std::size_t>(std::max(obj.SourceLength, 0)));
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
    slots[static_cast<std::size_t>(obj.Number)].Set(position, std::clamp(obj.Generation, 0, 65535));
    if (!put(bytes)) return false;
    if (bytes.back() != '\n' && bytes.back() != '\r' && !put("\n")) return false;
  }

  const uint64_t xref = position;
  // The table goes out in pieces, so that a file of millions of objects
  // does not build it whole in memory first.
  constexpr std::size_t kPiece = 1 << 16;
  Bytes table;
  table.reserve(kPiece + 64);
  table += "xref\n0 ";
  table += std::to_string(slots.size());
  table += '\n';
  for (const XRefSlot& slot : slots) {
    AppendPadded(table, slot.Offset(), 10);
    table += ' ';
    AppendPadded(table, static_cast<uint64_t>(slot.Generation()), 5);
    table += slot.InUse() ? " n \n" : " f \n";
    if (table.size() >= kPiece) {
      if (!put(table)) return false;
      table.clear();
    }
  }
  table += "trailer\n";
  doc.Trailer->SerializeTo(table);
  table += "startxref\n";
  table += std::to_string(xref);
  table += "\n%%EOF\n";
  return put(table);
}

}  // namespace

Bytes WriteToString(TPDFDocument& doc) {
  Bytes out;
  out.reserve(doc.SourceText.size() + 4096);
  const bool ok = Write(doc, [&](std::string_view bytes) {
    out.append(bytes);
    return true;
  });
  if (!ok) out.clear();
  return out;
}

bool WriteToFile(TPDFDocument& doc, const std::string& fileName) {
  platform::OutputFile file;
  if (!file.Create(fileName)) return false;
  const bool ok = Write(doc, [&](std::string_view bytes) { return file.Write(bytes); });
  return file.Close() && ok;
}

bool SaveAndReload(TPDFDocument& doc) {
  Bytes text = WriteToString(doc);
  if (text.empty()) return false;
  return ReadFromText(doc, std::move(text));
}

}  // namespace kestrel
