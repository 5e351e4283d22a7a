#include "document/Load.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "Limits.h"
#include "document/Document.h"
#include "document/Security.h"
#include "document/XRef.h"
#include "objects/Parser.h"

namespace kestrel {

namespace {

constexpr std::size_t kHeaderWindow = 1024;

// The run of digits and "." at the start of `text` (at most `limit` bytes);
// false when it is empty or holds more than one ".".
bool VersionRun(std::string_view text, std::size_t limit, Bytes& version) {
  std::size_t n = 0;
  int dots = 0;
  while (n < text.size() && n < limit && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) {
    dots += text[n] == '.';
    ++n;
  }
  if (n == 0 || dots > 1) return false;
  version.assign(text.substr(0, n));
  return true;
}

void ReadLinearization(TPDFDocument& doc) {
  const TSourceSpan span = doc.Source->Span(0, kHeaderWindow);
  const std::string_view head = span.Text;
  if (head.find("/Linearized") == std::string_view::npos) return;
  const std::size_t obj = head.find(" obj");
  if (obj == std::string_view::npos) return;
  // The two numbers written just before " obj".
  std::size_t start = obj;
  int numbers = 0;
  while (start > 0 && numbers < 2) {
    std::size_t end = start;
    while (end > 0 && head[end - 1] == ' ') --end;
    std::size_t begin = end;
    while (begin > 0 && head[begin - 1] >= '0' && head[begin - 1] <= '9') --begin;
    if (begin == end) break;
    start = begin;
    ++numbers;
  }
  if (numbers < 2) return;
  const ObjectHeader header = ReadObjectHeader(head.substr(start));
  TPDFObject* obj2 =
      doc.ResolveIndirect(RoundToInt32(header.Number), RoundToInt32(header.Generation));
  TPDFDictionary* dict = obj2 ? obj2->AsDictionary() : nullptr;
  if (!dict || dict->IndexOf("Linearized") < 0) return;
  doc.Linearized = true;
  // The saved file is never linearized: drop the stale parameters.
  dict->Clear();
}

TStatus OpenSource(TPDFDocument& doc) {
  const TInputSource& source = *doc.Source;

  // 1. Header.
  const TSourceSpan head = source.Span(0, kHeaderWindow);
  Bytes version;
  if (!ReadHeaderVersion(head.Text, version)) return {TError::NotPDF, "no PDF header"};
  doc.Version = version;

  // 2. Cross-reference chain. The newest entry of each object number wins;
  // free entries are not kept. Each entry becomes its (unparsed) object
  // right away, so that no second table of all entries is needed.
  std::vector<bool> seen;  // by object number
  // Where sections start, and where every object any section lists starts
  // (superseded ones too): each object's text ends at the next of these.
  std::vector<int64_t> bounds;
  bool haveTrailer = false;
  const int64_t size = static_cast<int64_t>(std::min<uint64_t>(source.Size(), INT64_MAX));
  TPDFXRefReader reader(source);
  reader.Warnings = &doc.Warnings;
  reader.OnEntry = [&](int32_t number, int64_t offset, char kind, int32_t generation) {
    if (kind != 'n' && kind != 'c') return;
    if (number < 0) return;
    if (kind == 'n' && offset >= 0 && offset < size) bounds.push_back(offset);
    const auto slot = static_cast<std::size_t>(number);
    if (slot >= seen.size()) seen.resize(std::max(slot + 1, seen.size() * 2));
    if (seen[slot]) return;
    seen[slot] = true;
    TPDFIndObj* obj = doc.AddUnloaded(number, kind == 'n' ? generation : 0);
    if (!obj) return;
    if (kind == 'c') {
      obj->Compressed = true;
      obj->ContainerNumber = static_cast<int32_t>(std::min<int64_t>(offset, INT32_MAX));
      obj->IndexInContainer = generation;
    } else {
      // Offsets past the end read nothing.
      obj->SetSourceOffset(std::min(offset, size));
    }
  };
  reader.OnTrailer = [&](const Bytes& text) {
    if (haveTrailer) return;
    TPDFObject* parsed = doc.Pool().Parse(text);
    TPDFDictionary* trailer = parsed ? parsed->AsDictionary() : nullptr;
    if (!trailer) return;
    haveTrailer = true;
    // What described the cross-reference sections of the loaded file does
    // not describe the file that will be written. That includes "XRefStm":
    // left in place it would point readers of a saved copy at a position
    // that holds no cross-reference stream.
    for (const char* key : {"Prev", "Type", "W", "Index", "Length", "Filter", "XRefStm"})
      trailer->RemoveKey(key);
    TPDFDictionary* empty = doc.Trailer;
    doc.Trailer = trailer;
    if (empty) empty->Release();
  };
  reader.OnSection = [&](int64_t position) { bounds.push_back(position); };
  if (!reader.Read()) return {TError::Damaged, "the cross-reference chain does not read"};
  if (!haveTrailer) return {TError::Damaged, "no trailer"};
  // Without a catalog there is no document to speak of: a reader that went
  // on would show an empty one and save a file without its pages.
  if (doc.Trailer->IndexOf("Root") < 0) return {TError::Damaged, "the trailer has no Root"};
  std::vector<bool>().swap(seen);

  // 3. Object table, in the order of the objects in the file (objects in
  // object streams first). Each object's text runs to the next object
  // (superseded ones count) or section, or to the end of the file.
  doc.OrderIndirectObjectsByOffset();
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  for (TPDFIndObj* obj : doc.IndirectObjects()) {
    if (obj->Compressed) continue;
    const int64_t offset = obj->SourceOffset();
    auto next = std::upper_bound(bounds.begin(), bounds.end(), offset);
    const int64_t end = next == bounds.end() ? size : std::min(*next, size);
    obj->SourceLength = static_cast<int32_t>(std::min<int64_t>(end - offset, INT32_MAX));
  }

  // 4. Linearization. (The page tree is taken up when first used.)
  ReadLinearization(doc);
  return TStatus::Ok();
}

}  // namespace

bool ReadHeaderVersion(std::string_view text, Bytes& version) {
  const std::string_view head = text.substr(0, kHeaderWindow);
  if (std::size_t at = head.find("%PDF-"); at != std::string_view::npos)
    return VersionRun(head.substr(at + 5), 10, version);
  if (std::size_t at = head.find("%!PS-Adobe-"); at != std::string_view::npos) {
    const std::string_view after = head.substr(at + 11, 20);
    const std::size_t pdf = after.find("PDF-");
    if (pdf == std::string_view::npos) return false;
    return VersionRun(head.substr(at + 11 + pdf + 4), 10, version);
  }
  return false;
}

namespace {

// How many of the first few objects of the table start with their own
// header where the table says they are.
int OffsetScore(TPDFDocument& doc) {
  int score = 0, tried = 0;
  for (const auto& obj : doc.IndirectObjects()) {
    if (obj->Compressed) continue;
    if (++tried > 16) break;
    if (ReadObjectHeader(obj->SourceBytes().Text.substr(0, 64)).Matches(obj->Number, obj->Generation))
      ++score;
  }
  return score;
}

TStatus TryOpen(TPDFDocument& doc, TSourcePtr source) {
  doc.ResetDocument();
  doc.Source = std::move(source);
  TStatus status;
  try {
    status = OpenSource(doc);
  } catch (const std::bad_alloc&) {
    status = TStatus(TError::OutOfMemory, "while reading the file's structure");
  } catch (const std::exception& e) {
    status = TStatus(TError::Internal, e.what());
  } catch (...) {
    status = TStatus(TError::Internal, "unknown exception while reading the file's structure");
  }
  if (!status) doc.ResetDocument();
  return status;
}

TStatus ReadSource(TPDFDocument& doc, const TSourcePtr& source) {
  // Bytes in front of the header (a mail header, a note) usually do not
  // count in the file's offsets, which were written for the PDF alone. When
  // there are such bytes, the file is read both ways and the reading whose
  // offsets land on the objects' headers wins (ties: as the file stands).
  const std::size_t header = source->Span(0, kHeaderWindow).Text.find("%PDF-");
  if (header == 0 || header == Bytes::npos) return TryOpen(doc, source);
  TStatus asIs = TryOpen(doc, source);
  const int asIsScore = asIs ? OffsetScore(doc) : -1;
  if (asIs && asIsScore == 16) return asIs;
  if (TryOpen(doc, TailSource(source, header)) && OffsetScore(doc) > asIsScore)
    return TStatus::Ok();
  return TryOpen(doc, source);
}

}  // namespace

TStatus ReadFromSource(TPDFDocument& doc, const TSourcePtr& source) {
  const TStatus status = ReadSource(doc, source);
  // Every load tries the empty password, so that files without a user
  // password open at once.
  TPDFSecurity::Of(doc).AfterLoad();
  return status;
}

bool ReadFromText(TPDFDocument& doc, Bytes text) {
  return ReadFromSource(doc, MemorySource(std::move(text))).ok();
}

TStatus ReadFromFile(TPDFDocument& doc, const std::string& path) {
  TSourcePtr source;
  if (TStatus opened = OpenFileSource(path, source); !opened) {
    doc.ResetDocument();
    return opened;
  }
  return ReadFromSource(doc, source);
}

}  // namespace kestrel
