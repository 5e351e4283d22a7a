/*
 * Implements TDirectFile, which reads a file's objects on demand and keeps only the ones it
 * changes. Resolve and Object record every object number they read in touched_. Each public page
 * call ends with Release, which drops the parsed form of every touched object not in replaced_.
 * Edits call Replace so their objects stay parsed, and MakeUpdate serializes exactly those objects
 * behind the current end of the file. last_ lets consecutive FindPage calls skip the tree walk,
 * and each tree edit clears it. ExtractFilePages reuses the same machinery to flatten the tree and
 * write only reachable objects.
 */
#include "direct/DirectFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "Limits.h"
#include "document/InputSource.h"
#include "document/Load.h"
#include "document/Save.h"
#include "document/Security.h"
#include "document/XRef.h"
#include "objects/Handles.h"
#include "objects/Parser.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// Digits of an entry of a cross-reference table, zero-padded.
Bytes Padded(uint64_t value, int width) {
  // 24 bytes hold the largest 64-bit value (20 digits) and the terminator; width 10 turns an
  // offset of 1234 into 0000001234.
  char text[24];
  std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(value));
  return text;
}

// Gives zero for a missing, non-numeric, NaN or infinite value, so box sizes and counts computed
// from it stay finite.
double NumberOf(const TPDFObject* obj) {
  const TPDFNumeric* n = obj ? obj->AsNumeric() : nullptr;
  return n && std::isfinite(n->Value()) ? n->Value() : 0;
}

}  // namespace

// A handle of 0 means none could be made; Open reports it as OutOfMemory before reading anything.
TDirectFile::TDirectFile() : Handle(NewHandleValue()) {}

TStatus TDirectFile::Open(const std::string& path, std::string_view password,
                          std::unique_ptr<TDirectFile>& file) {
  std::unique_ptr<TDirectFile> made(new TDirectFile());
  if (made->Handle == 0) return {TError::OutOfMemory, "no handle"};
  TSourcePtr source;
  if (TStatus opened = OpenFileSource(path, source, true); !opened) return opened;
  if (TStatus read = ReadFromSource(made->doc_, source); !read) return read;
  // Status 2 is refused outright; with status 1, when the empty password did not open the file,
  // the given password must, and SetPassword returning 0 means it matched neither.
  TPDFSecurity& security = TPDFSecurity::Of(made->doc_);
  if (security.Status() == 2) return {TError::Unsupported, "an unknown security handler"};
  if (security.Status() == 1 && !security.Opened() &&
      (password.empty() || security.SetPassword(password) == 0))
    return {TError::WrongPassword, "neither password"};
  // The path is set and the file handed over only on success, so after a failed Open `file` is
  // left as it was.
  made->path_ = path;
  file = std::move(made);
  return TStatus::Ok();
}

// A direct object comes back as is and is not recorded; a reference is recorded only when it
// resolves, so Release later drops that object's parsed form.
TPDFObject* TDirectFile::Resolve(TPDFObject* obj) {
  if (!obj || !obj->Is(ObjKind::IndRef)) return obj;
  const TPDFIndRef* ref = obj->AsIndRef();
  TPDFObject* target = doc_.ResolveIndirect(ref->Number, ref->Generation);
  if (target) touched_.push_back(ref->Number);
  return target;
}

TPDFDictionary* TDirectFile::ResolveDict(TPDFObject* obj) {
  TPDFObject* target = Resolve(obj);
  return target ? target->AsDictionary() : nullptr;
}

// Records the number whenever the object parses, even when it is not a dictionary, so Release
// still drops it.
TPDFDictionary* TDirectFile::Object(int32_t number) {
  // The number alone names the object in a page reference.
  TPDFIndObj* entry = doc_.FindNumber(number);
  if (!entry) return nullptr;
  TPDFObject* obj = entry->GetObject();
  if (obj) touched_.push_back(number);
  return obj ? obj->AsDictionary() : nullptr;
}

// The reference must be positive and the object's Type must be Page; a Pages node or any other
// dictionary gives null.
TPDFDictionary* TDirectFile::Page(int32_t pageRef) {
  if (pageRef <= 0) return nullptr;
  TPDFDictionary* page = Object(pageRef);
  return page && page->TypeName() == "Page" ? page : nullptr;
}

TPDFDictionary* TDirectFile::PagesRoot() {
  // Root and Pages may each be direct or indirect; null when either is missing or not a
  // dictionary.
  TPDFDictionary* catalog = ResolveDict(doc_.Trailer->GetValue("Root"));
  return catalog ? ResolveDict(catalog->GetValue("Pages")) : nullptr;
}

// Visits the page and then its ancestors, at most kMaxPageTreeDepth + 1 nodes, so a Parent cycle
// still ends; a reference that does not resolve counts as absent and the search goes on upward.
TPDFObject* TDirectFile::Inherited(TPDFDictionary* page, std::string_view key) {
  TPDFDictionary* node = page;
  for (int depth = 0; node && depth <= limits::kMaxPageTreeDepth; ++depth) {
    if (TPDFObject* value = Resolve(node->GetValue(key))) return value;
    node = ResolveDict(node->GetValue("Parent"));
  }
  return nullptr;
}

// Replaced objects keep their parsed form because the edits exist only there until MakeUpdate or
// SaveCopy writes them; a number recorded twice is simply dropped twice.
void TDirectFile::Release() {
  for (const int32_t number : touched_) {
    if (replaced_.count(number)) continue;
    if (TPDFIndObj* entry = doc_.FindNumber(number)) entry->DropParsed();
  }
  touched_.clear();
}

// A missing or non-numeric Count gives 1 and a negative one gives 0, so Count 12 gives 12 and
// Count -3 gives 0.
int32_t TDirectFile::PageCount() {
  TPDFDictionary* root = PagesRoot();
  const TPDFObject* count = root ? Resolve(root->GetValue("Count")) : nullptr;
  const int32_t result = count && count->AsNumeric()
                             ? std::max(0, count->AsNumeric()->AsInteger())
                             : 1;
  Release();
  return result;
}

// Fast path: when page n + 1 is asked right after page n, it tries the next entry of the same Kids
// array. It applies only when that entry is an indirect reference to a Page; otherwise the full
// walk runs.
int32_t TDirectFile::FindPage(int32_t page) {
  if (page <= 0) return 0;
  int32_t found = 0;
  // The next leaf of the last page's parent.
  if (last_.Page > 0 && page == last_.Page + 1) {
    TPDFDictionary* parent = Object(last_.Parent);
    const TPDFArray* kids = parent ? Resolve(parent->GetValue("Kids"))->AsArray() : nullptr;
    if (kids && last_.Index + 1 < kids->Count()) {
      const TPDFObject* kid = kids->Item(last_.Index + 1);
      if (kid->Is(ObjKind::IndRef)) {
        const int32_t number = kid->AsIndRef()->Number;
        if (Page(number)) {
          found = number;
          last_ = {page, last_.Parent, last_.Index + 1};
        }
      }
    }
  }
  // The walk from the root, counting pages left to right.
  if (!found) {
    TPDFDictionary* catalog = ResolveDict(doc_.Trailer->GetValue("Root"));
    TPDFObject* nodeRef = catalog ? catalog->GetValue("Pages") : nullptr;
    // The walk descends one level per round, skipping whole subtrees by subtracting their Count.
    // For page 7 with kids Pages (Count 5), Page, Pages (Count 3): 7 - 5 = 2, the Page leaves 1,
    // and the third node is entered with 1 left, so its first page is the answer.
    int32_t left = page;
    for (int depth = 0; nodeRef && nodeRef->Is(ObjKind::IndRef) && depth <= limits::kMaxPageTreeDepth;
         ++depth) {
      const int32_t nodeNumber = nodeRef->AsIndRef()->Number;
      TPDFDictionary* node = ResolveDict(nodeRef);
      TPDFObject* kidsObj = node ? Resolve(node->GetValue("Kids")) : nullptr;
      const TPDFArray* kids = kidsObj ? kidsObj->AsArray() : nullptr;
      // Cleared before scanning the kids, so the loop ends unless a kid is chosen to descend into.
      nodeRef = nullptr;
      if (!kids) break;
      for (int i = 0; i < kids->Count(); ++i) {
        TPDFObject* kid = kids->Item(i);
        TPDFDictionary* dict = ResolveDict(kid);
        // Kids given directly rather than by reference are skipped, because a page reference is an
        // object number.
        if (!dict || !kid->Is(ObjKind::IndRef)) continue;
        if (dict->TypeName() == "Pages") {
          // A missing or negative Count counts as 0 pages; since left is at least 1 here, such a
          // subtree is never entered.
          const int32_t count = std::max(0, static_cast<int32_t>(NumberOf(Resolve(dict->GetValue("Count")))));
          if (left <= count) {
            nodeRef = kid;
            break;
          }
          left -= count;
        } else if (dict->TypeName() == "Page") {
          if (--left == 0) {
            found = kid->AsIndRef()->Number;
            // Remembers where the page hangs so that a call for page + 1 can take the fast path.
            last_ = {page, nodeNumber, i};
            break;
          }
        }
      }
    }
  }
  Release();
  return found;
}

// Width is |x2 - x1| of the inherited MediaBox, so [612 0 0 792] gives 612; a box with fewer than
// four entries gives 0.
double TDirectFile::PageWidth(int32_t pageRef) {
  double result = 0;
  if (TPDFDictionary* page = Page(pageRef)) {
    TPDFObject* box = Inherited(page, "MediaBox");
    const TPDFArray* array = box ? box->AsArray() : nullptr;
    if (array && array->Count() >= 4)
      result = std::fabs(NumberOf(Resolve(array->Item(2))) - NumberOf(Resolve(array->Item(0))));
  }
  Release();
  return result;
}

// Height is |y2 - y1| of the same box.
double TDirectFile::PageHeight(int32_t pageRef) {
  double result = 0;
  if (TPDFDictionary* page = Page(pageRef)) {
    TPDFObject* box = Inherited(page, "MediaBox");
    const TPDFArray* array = box ? box->AsArray() : nullptr;
    if (array && array->Count() >= 4)
      result = std::fabs(NumberOf(Resolve(array->Item(3))) - NumberOf(Resolve(array->Item(1))));
  }
  Release();
  return result;
}

// A Rotate that is not a number gives 0; the value is returned as stored and is not reduced modulo
// 360.
int32_t TDirectFile::PageRotation(int32_t pageRef) {
  int32_t result = 0;
  if (TPDFDictionary* page = Page(pageRef)) {
    const TPDFObject* rotate = Inherited(page, "Rotate");
    if (rotate && rotate->AsNumeric()) result = rotate->AsNumeric()->AsInteger();
  }
  Release();
  return result;
}

// Negative multiples such as -90 also pass, since -90 % 90 is 0. The angle is written on the page
// itself, overriding an inherited value.
bool TDirectFile::RotatePage(int32_t pageRef, int32_t angle) {
  TPDFDictionary* page = angle % 90 == 0 ? Page(pageRef) : nullptr;
  if (page) {
    page->SetValueByName("Rotate", doc_.Pool().NewNumber(angle));
    Replace(pageRef);
  }
  Release();
  return page != nullptr;
}

// Infinite or NaN sizes are refused before the page is looked up; zero and negative sizes are
// written as given.
bool TDirectFile::SetPageSize(int32_t pageRef, double width, double height) {
  TPDFDictionary* page =
      std::isfinite(width) && std::isfinite(height) ? Page(pageRef) : nullptr;
  if (page) {
    // New arrays on the page itself: a box it shares or inherits stays as
    // the other pages have it.
    TPDFStructure& pool = doc_.Pool();
    for (const char* key : {"MediaBox", "CropBox"})
      page->SetValueByName(key, pool.NewNumberArray(std::vector<double>{0, 0, width, height}, 3));
    Replace(pageRef);
  }
  Release();
  return page != nullptr;
}

// An indirect Kids array is also marked replaced under its own number, because the edit must be
// written as that object; the node is marked as well.
TPDFArray* TDirectFile::EditKids(int32_t node) {
  TPDFDictionary* dict = Object(node);
  TPDFObject* kids = dict ? dict->GetValue("Kids") : nullptr;
  if (!kids) return nullptr;
  if (kids->Is(ObjKind::IndRef)) {
    const int32_t number = kids->AsIndRef()->Number;
    kids = Resolve(kids);
    if (kids && kids->AsArray()) Replace(number);
  }
  if (!kids || !kids->AsArray()) return nullptr;
  Replace(node);
  return kids->AsArray();
}

// Walks up through Parent references, at most kMaxPageTreeDepth + 1 nodes; a Count that would go
// below zero is stored as 0.
void TDirectFile::AddToCounts(int32_t node, int32_t delta) {
  for (int depth = 0; node > 0 && depth <= limits::kMaxPageTreeDepth; ++depth) {
    TPDFDictionary* dict = Object(node);
    if (!dict) return;
    const double count = NumberOf(Resolve(dict->GetValue("Count")));
    dict->SetValueByName("Count", doc_.Pool().NewNumber(std::max(0.0, count + delta)));
    Replace(node);
    node = ParentOf(dict);
  }
}

// A Parent given as a direct dictionary yields 0, because Object and EditKids take only object
// numbers.
int32_t TDirectFile::ParentOf(TPDFDictionary* page) {
  const TPDFObject* parent = page ? page->GetValue("Parent") : nullptr;
  return parent && parent->Is(ObjKind::IndRef) ? parent->AsIndRef()->Number : 0;
}

// Each missing attribute is serialized and parsed again, so the page gets its own copy rather than
// sharing the ancestor's object; references inside the value still point to the same objects.
void TDirectFile::CopyInherited(TPDFDictionary* page) {
  TPDFDictionary* parent = ResolveDict(page->GetValue("Parent"));
  if (!parent) return;
  for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
    if (page->GetValue(key)) continue;
    if (TPDFObject* value = Inherited(parent, key))
      page->SetValueByName(key, doc_.Pool().Parse(value->Serialize()));
  }
}

// The new page is appended to the end of the root's Kids; its Parent reference is built from the
// root's number and generation.
int32_t TDirectFile::NewPage() {
  TPDFDictionary* catalog = ResolveDict(doc_.Trailer->GetValue("Root"));
  const TPDFObject* rootRef = catalog ? catalog->GetValue("Pages") : nullptr;
  int32_t made = 0;
  if (rootRef && rootRef->Is(ObjKind::IndRef)) {
    const int32_t root = rootRef->AsIndRef()->Number;
    TPDFArray* kids = EditKids(root);
    TPDFStructure& pool = doc_.Pool();
    TPDFObject* parsed =
        kids ? pool.Parse("<< /Type /Page /Parent " + std::to_string(root) + " " +
                          std::to_string(rootRef->AsIndRef()->Generation) +
                          " R /MediaBox [ 0 0 612 792 ] /Resources << >> >>")
             : nullptr;
    // AddIndirect gives the new object its number; marking it replaced keeps it in memory and
    // makes MakeUpdate write it.
    TPDFIndObj* entry = parsed ? doc_.AddIndirect(parsed) : nullptr;
    if (entry) {
      made = entry->Number;
      Replace(made);
      kids->Add(pool.NewReference(made, entry->Generation));
      AddToCounts(root, 1);
      // Page numbering changed, so the cached position of the last page found no longer holds.
      last_ = {};
    }
  }
  Release();
  return made;
}

// Removes only the first matching reference from Kids; the page object stays in the file, no
// longer reached from the tree.
bool TDirectFile::HidePage(int32_t pageRef) {
  TPDFDictionary* page = Page(pageRef);
  const int32_t parent = ParentOf(page);
  TPDFArray* kids = parent ? EditKids(parent) : nullptr;
  bool done = false;
  for (int i = 0; kids && i < kids->Count(); ++i) {
    const TPDFObject* kid = kids->Item(i);
    if (kid->Is(ObjKind::IndRef) && kid->AsIndRef()->Number == pageRef) {
      kids->Delete(i);
      AddToCounts(parent, -1);
      last_ = {};
      done = true;
      break;
    }
  }
  Release();
  return done;
}

// Both pages need indirect parents. The target's index is taken from its last matching entry in
// Kids, the page's from its last one, and if either is not found nothing is moved.
bool TDirectFile::MovePage(int32_t pageRef, int32_t targetRef, bool after) {
  TPDFDictionary* page = pageRef != targetRef ? Page(pageRef) : nullptr;
  TPDFDictionary* target = page ? Page(targetRef) : nullptr;
  const int32_t from = ParentOf(page);
  const int32_t to = ParentOf(target);
  TPDFArray* fromKids = from && to ? EditKids(from) : nullptr;
  TPDFArray* toKids = fromKids ? EditKids(to) : nullptr;
  int at = -1;
  for (int i = 0; toKids && i < toKids->Count(); ++i) {
    const TPDFObject* kid = toKids->Item(i);
    if (kid->Is(ObjKind::IndRef) && kid->AsIndRef()->Number == targetRef) at = i;
  }
  int was = -1;
  for (int i = 0; at >= 0 && i < fromKids->Count(); ++i) {
    const TPDFObject* kid = fromKids->Item(i);
    if (kid->Is(ObjKind::IndRef) && kid->AsIndRef()->Number == pageRef) was = i;
  }
  const bool moved = was >= 0;
  if (moved) {
    // The inherited attributes are copied before the move, because the new parent may pass down
    // different values.
    CopyInherited(page);
    const int32_t generation = doc_.FindNumber(pageRef)->Generation;
    fromKids->Delete(was);
    AddToCounts(from, -1);
    // When the page sat before the target in the same array, deleting it shifted the target left.
    // With kids [A P B T], moving P before T leaves [A B T], so `at` goes from 3 to 2 and the
    // result is [A B P T].
    if (fromKids == toKids && was < at) --at;
    toKids->Insert(after ? at + 1 : at, doc_.Pool().NewReference(pageRef, generation));
    AddToCounts(to, 1);
    // The page takes the target's Parent entry, copied by reparsing, so it points to the node it
    // now hangs from.
    const TPDFObject* parentRef = target->GetValue("Parent");
    page->SetValueByName("Parent", doc_.Pool().Parse(parentRef->Serialize()));
    Replace(pageRef);
    last_ = {};
  }
  Release();
  return moved;
}

// Contents may be one stream or an array of them; parts that are not streams are skipped, and a
// newline between parts keeps the last token of one from joining the first of the next.
Bytes TDirectFile::PageContent(int32_t pageRef) {
  Bytes content;
  if (TPDFDictionary* page = Page(pageRef)) {
    TPDFObject* contents = Resolve(page->GetValue("Contents"));
    std::vector<TPDFObject*> parts;
    if (TPDFArray* array = contents ? contents->AsArray() : nullptr)
      parts = array->Items();
    else if (contents)
      parts.push_back(contents);
    for (TPDFObject* part : parts) {
      const TPDFObject* stream = Resolve(part);
      if (!stream || !stream->AsStream()) continue;
      if (!content.empty()) content += '\n';
      content += stream->AsStream()->DecodedData();
    }
  }
  Release();
  return content;
}

Bytes TDirectFile::Information(std::string_view key) {
  // GetInfo reads the information dictionary itself, so its number is recorded here by hand for
  // Release.
  Bytes value = doc_.GetInfo(key);
  const TPDFObject* info = doc_.Trailer->GetValue("Info");
  if (info && info->Is(ObjKind::IndRef)) touched_.push_back(info->AsIndRef()->Number);
  Release();
  return value;
}

// Replaced objects are written in ascending number order, since replaced_ is a std::set; each
// one's offset is the current file size plus the bytes written so far.
Bytes TDirectFile::MakeUpdate() {
  TPDFSecurity& security = TPDFSecurity::Of(doc_);
  const TInputSource& source = *doc_.Source;
  const uint64_t base = source.Size();
  Bytes out;
  // An update behind a file that does not end with a line end starts a line.
  const std::string_view lastByte = source.Span(base > 0 ? base - 1 : 0, 1).Text;
  if (!lastByte.empty() && lastByte[0] != '\n' && lastByte[0] != '\r') out += '\n';
  struct Written {
    int32_t Number, Generation;
    uint64_t Position;
  };
  std::vector<Written> written;
  int32_t highest = doc_.HighestNumber();
  for (const int32_t number : replaced_) {
    TPDFIndObj* entry = doc_.FindNumber(number);
    if (!entry) continue;
    written.push_back({number, entry->Generation, base + out.size()});
    // Objects that TPDFSecurity says need rewriting are written through it; the others are written
    // as their object text.
    out += security.NeedsRewrite(*entry) ? security.TextForWriting(*entry) : entry->ObjectText();
    // Size must exceed every object number, including the numbers of new objects.
    highest = std::max(highest, number);
  }
  const uint64_t xref = base + out.size();
  // The subsection for object 0 is always written first, with the usual free entry at generation
  // 65535.
  out += "xref\n0 1\n0000000000 65535 f \n";
  // Groups runs of consecutive numbers into subsections: numbers 4, 5, 6 and 9 give "4 3" with
  // three entries, then "9 1" with one.
  for (std::size_t i = 0; i < written.size();) {
    std::size_t j = i + 1;
    while (j < written.size() && written[j].Number == written[j - 1].Number + 1) ++j;
    out += std::to_string(written[i].Number) + " " + std::to_string(j - i) + "\n";
    // Offset, generation (clamped to 0..65535) and " n " plus the newline make each entry 20 bytes
    // long.
    for (; i < j; ++i)
      out += Padded(written[i].Position, 10) + " " +
             Padded(static_cast<uint64_t>(std::clamp(written[i].Generation, 0, 65535)), 5) +
             " n \n";
  }
  // The newest trailer, leading back to the sections already in the file.
  TPDFStructure scratch;
  // The trailer is copied into a scratch pool, so Size and Prev are set without changing the
  // document's own trailer.
  TPDFObject* copy = scratch.Parse(doc_.Trailer->Serialize());
  TPDFDictionary* trailer = copy ? copy->AsDictionary() : nullptr;
  // An unparseable trailer gives an empty update, which AppendTo refuses.
  if (!trailer) return {};
  trailer->SetValueByName("Size", scratch.NewNumber(static_cast<double>(highest) + 1));
  TPDFXRefReader reader(source);
  // Prev chains the update to the cross-reference section the file starts from now.
  trailer->SetValueByName("Prev", scratch.NewNumber(static_cast<double>(reader.StartPosition())));
  out += "trailer\n";
  trailer->SerializeTo(out);
  if (out.back() != '\n') out += '\n';
  // startxref holds the absolute offset of the new section, counted from the start of the file.
  out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

TStatus TDirectFile::AppendTo(const std::string& path, const Bytes& update) {
  // An empty update is what MakeUpdate returns when it fails, so nothing is appended.
  if (update.empty()) return {TError::Internal, "no update"};
  uint64_t offset = 0;
  if (!platform::AppendToFile(path, update, offset))
    return {TError::FileWrite, "cannot append to " + path};
  return TStatus::Ok();
}

TStatus TDirectFile::SaveCopy(const std::string& output) {
  return WriteToFile(doc_, output);
}

// ---------------------------------------------------------------- page subsets

namespace {

// The page numbers a range list selects, sorted: items are numbers (kept
// when they name a page) and "-b" runs from one above the number selected
// last up to b (capped at the page count); bytes other than digits, "," and
// "-" are left out.
std::vector<int32_t> SelectedPages(std::string_view ranges, int32_t pageCount) {
  std::vector<int32_t> pages;
  int32_t lastSelected = 0;
  Bytes kept;
  for (const char c : ranges)
    if ((c >= '0' && c <= '9') || c == ',' || c == '-') kept += c;
  std::size_t at = 0;
  // Running while at <= size visits the item after a trailing comma, and the only item of an empty
  // list, once; those empty items select nothing. With 10 pages, "3,-5,8-" gives 3, then 4 and 5,
  // then 8 to 10.
  while (at <= kept.size()) {
    std::size_t end = kept.find(',', at);
    if (end == Bytes::npos) end = kept.size();
    const std::string_view item = std::string_view(kept).substr(at, end - at);
    const std::size_t dash = item.find('-');
    auto value = [](std::string_view digits) {
      int64_t v = 0;
      for (const char c : digits)
        if (c >= '0' && c <= '9') v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
      return v;
    };
    if (dash == std::string_view::npos) {
      const int64_t n = value(item);
      if (!item.empty() && n >= 1 && n <= pageCount) {
        pages.push_back(static_cast<int32_t>(n));
        lastSelected = static_cast<int32_t>(n);
      }
    } else {
      const std::string_view before = item.substr(0, dash);
      const int64_t first = before.empty() ? lastSelected + 1 : value(before);
      const std::string_view after = item.substr(dash + 1);
      const int64_t lastPage = after.empty() ? pageCount : std::min<int64_t>(value(after), pageCount);
      // A start of 0 is raised to 1; a start beyond the end adds nothing. Repeated pages are kept,
      // not merged.
      for (int64_t n = std::max<int64_t>(first, 1);
           n <= lastPage && pages.size() < static_cast<std::size_t>(limits::kMaxRangeListPages); ++n) {
        pages.push_back(static_cast<int32_t>(n));
        lastSelected = static_cast<int32_t>(n);
      }
    }
    // The total is capped at kMaxRangeListPages across all items.
    if (pages.size() >= static_cast<std::size_t>(limits::kMaxRangeListPages)) break;
    at = end + 1;
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// Every reference held in `obj` and the objects it holds directly.
void References(const TPDFObject* obj, std::vector<const TPDFIndRef*>& out, int depth = 0) {
  // Recursion stops below kMaxObjectDepth; a stream's dictionary is passed in separately by the
  // caller.
  if (!obj || depth > limits::kMaxObjectDepth) return;
  if (const TPDFIndRef* ref = obj->AsIndRef()) {
    out.push_back(ref);
  } else if (const TPDFArray* array = obj->AsArray()) {
    for (const TPDFObject* item : array->Items()) References(item, out, depth + 1);
  } else if (const TPDFDictionary* dict = obj->AsDictionary()) {
    for (const auto& entry : dict->Entries()) References(entry.Value, out, depth + 1);
  }
}

}  // namespace

TStatus ExtractFilePages(const std::string& input, const std::string& output,
                         std::string_view ranges, bool& read) {
  // read turns true as soon as Open succeeds, so a later error about the page tree still reports
  // that the input was PDF.
  read = false;
  std::unique_ptr<TDirectFile> file;
  if (TStatus opened = TDirectFile::Open(input, "", file); !opened) return opened;
  read = true;
  TDirectFile& f = *file;
  TPDFDocument& doc = f.doc_;
  TPDFStructure& pool = doc.Pool();

  // Page numbers are turned into object numbers while the original tree is still intact, because
  // FindPage walks it.
  const std::vector<int32_t> pages = SelectedPages(ranges, f.PageCount());
  TPDFDictionary* catalog = f.ResolveDict(doc.Trailer->GetValue("Root"));
  TPDFObject* rootRef = catalog ? catalog->GetValue("Pages") : nullptr;
  if (!rootRef || !rootRef->Is(ObjKind::IndRef)) return {TError::Damaged, "no page tree"};
  const int32_t rootNumber = rootRef->AsIndRef()->Number;
  const int32_t rootGeneration = rootRef->AsIndRef()->Generation;

  // The pages, each given what it inherits before it hangs from the root.
  std::vector<int32_t> selected;
  for (const int32_t page : pages) {
    const int32_t number = f.FindPage(page);
    if (number) selected.push_back(number);
  }
  std::vector<TPDFObject*> kids;
  for (const int32_t number : selected) {
    TPDFDictionary* page = f.Page(number);
    if (!page) continue;
    // Each selected page is reworked once: intermediate nodes disappear, so it gets its inherited
    // attributes and a Parent pointing at the root. A page already replaced is not reworked again.
    if (!f.replaced_.count(number)) {
      for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
        if (page->GetValue(key)) continue;
        TPDFDictionary* parent = f.ResolveDict(page->GetValue("Parent"));
        TPDFObject* value = parent ? f.Inherited(parent, key) : nullptr;
        if (value) page->SetValueByName(key, pool.Parse(value->Serialize()));
      }
      page->SetValueByName("Parent", pool.NewReference(rootNumber, rootGeneration));
      f.Replace(number);
    }
    const TPDFIndObj* entry = doc.FindNumber(number);
    kids.push_back(pool.NewReference(number, entry ? entry->Generation : 0));
  }
  TPDFDictionary* root = f.Object(rootNumber);
  if (!root) return {TError::Damaged, "no page tree"};
  // The root's Kids becomes the flat list of selected pages and its Count the length of that list;
  // removing Parent makes the root the top of the tree.
  root->SetValueByName("Kids", pool.NewArray(kids, static_cast<int>(kids.size()) - 1));
  root->SetValueByName("Count", pool.NewNumber(static_cast<double>(kids.size())));
  root->RemoveKey("Parent");
  f.Replace(rootNumber);
  f.Release();

  // Everything reachable from the catalog and the information dictionary;
  // a page that was not selected is kept but not followed.
  std::vector<bool> keep(static_cast<std::size_t>(std::max(doc.HighestNumber(), 0)) + 1);
  std::vector<bool> isSelected(keep.size());
  for (const int32_t number : selected) isSelected[number] = true;
  std::deque<int32_t> queue;
  std::vector<const TPDFIndRef*> refs;
  auto reach = [&](const TPDFObject* obj) {
    refs.clear();
    References(obj, refs);
    for (const TPDFIndRef* ref : refs) {
      if (ref->Number <= 0 || static_cast<std::size_t>(ref->Number) >= keep.size()) continue;
      if (keep[ref->Number]) continue;
      keep[ref->Number] = true;
      queue.push_back(ref->Number);
    }
  };
  // Breadth-first from the catalog and Info; each number is marked before it is queued, so a cycle
  // of references ends.
  reach(doc.Trailer->GetValue("Root"));
  reach(doc.Trailer->GetValue("Info"));
  while (!queue.empty()) {
    const int32_t number = queue.front();
    queue.pop_front();
    TPDFIndObj* entry = doc.FindNumber(number);
    if (!entry) continue;
    const TPDFObject* obj = entry->GetObject();
    const TPDFDictionary* dict = obj ? obj->AsDictionary() : nullptr;
    // An unselected page is marked as kept, but its references are not followed, so its content
    // and resources are written only if something else reaches them.
    if (!(dict && dict->TypeName() == "Page" && !isSelected[number])) {
      reach(obj);
      if (const TPDFStream* stream = obj ? obj->AsStream() : nullptr) {
        reach(stream->Dictionary());
        // A "Length" the file gives by reference was read in when the stream
        // was; the copied bytes still name that object.
        if (!entry->Compressed) {
          const TSourceSpan span = entry->SourceBytes();
          const ObjectHeader header = ReadObjectHeader(span.Text);
          TPDFStructure scratch;
          std::size_t end = 0;
          const TPDFObject* raw = ParseObjectAt(scratch, header.Body, end);
          const TPDFDictionary* rawDict = raw ? raw->AsDictionary() : nullptr;
          // A direct Length holds no reference and adds nothing.
          if (rawDict) reach(rawDict->GetValue("Length"));
        }
      }
    }
    // Each object is dropped once visited unless it is replaced, so only the objects still needed
    // stay parsed.
    if (!f.replaced_.count(number)) entry->DropParsed();
  }
  if (TStatus written = WriteToFile(doc, output, &keep); !written) return written;
  return TStatus::Ok();
}

// ---------------------------------------------------------------- the list

int32_t TDirectFiles::Add(std::unique_ptr<TDirectFile> file) {
  // The handle is read before the move, because `file` is empty afterwards.
  const int32_t handle = file->Handle;
  files_.push_back(std::move(file));
  return handle;
}

TDirectFile* TDirectFiles::Find(int32_t handle) const {
  // Handle 0 never matches, because it marks a file that got no handle.
  if (handle == 0) return nullptr;
  for (const auto& file : files_)
    if (file->Handle == handle) return file.get();
  return nullptr;
}

// Ownership passes to the caller and the entry leaves the list; null when no file has the handle.
std::unique_ptr<TDirectFile> TDirectFiles::Take(int32_t handle) {
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if ((*it)->Handle != handle || handle == 0) continue;
    std::unique_ptr<TDirectFile> file = std::move(*it);
    files_.erase(it);
    return file;
  }
  return nullptr;
}

}  // namespace kestrel
