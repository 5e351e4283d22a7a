// Whole files: load, parse every object, decode every stream (as reading
// the information entries and compressing page content do), walk every
// page, save, and load the saved copy again. Nothing may crash, hang or grow
// without bound, and whatever loads must save to something that loads.
#include <cstdlib>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "objects/StreamFilters.h"
#include "pages/PageTree.h"

namespace {

using namespace kestrel;

// Pages selected one by one per input: enough for real trees; every page
// is still visited in one walk.
constexpr int kMostPages = 64;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool LoadAndWalk(TPDFDocument& doc, Bytes text) {
  if (!ReadFromText(doc, std::move(text))) return false;
  for (const auto& obj : doc.IndirectObjects()) {
    const TPDFObject* parsed = obj->GetObject();
    if (const TPDFStream* stream = parsed ? parsed->AsStream() : nullptr) {
      // Held to the chain's budget, whatever the filters.
      const Bytes data = stream->DecodedData();
      Check(data.size() <= DecodeBudget(stream->RawData().size()));
    }
  }
  for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"})
    doc.GetInfo(key);
  // Never more pages than the document has objects.
  const int32_t count = doc.PageCount();
  Check(count >= 0 && static_cast<std::size_t>(count) <= doc.IndirectObjects().size());
  int32_t visited = 0;
  doc.PageTree()->ForEachPage([&](TPDFDictionary*, int32_t) { ++visited; });
  Check(visited <= count);
  const int pages = std::min(count, kMostPages);
  for (int page = 1; page <= pages; ++page) {
    doc.PageTree()->SelectPage(page);
    doc.PageTree()->PageWidth();
  }
  return true;
}

}  // namespace

KESTREL_FUZZ_TARGET(load) {
  TPDFDocument doc;
  if (!LoadAndWalk(doc, Bytes(reinterpret_cast<const char*>(data), size))) return 0;
  const Bytes saved = WriteToString(doc);
  if (saved.empty()) std::abort();
  TPDFDocument again;
  if (!ReadFromText(again, saved)) std::abort();
  return 0;
}
