// Whole files: load, try passwords, parse every object, decode every stream
// (as reading the information entries and compressing page content do),
// walk every page, save, and load the saved copy again; then remove the
// encryption of an encrypted file whose password was found and save that
// too. Nothing may crash, hang or grow without bound, and whatever loads
// must save to something that loads (unless it is encrypted with a key
// nobody gave).
#include <cstdlib>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "document/Security.h"
#include "objects/StreamFilters.h"
#include "pages/PageTree.h"

namespace {

using namespace kestrel;

// Pages selected one by one per input: enough for real trees; every page
// is still visited in one walk.
constexpr int kMostPages = 64;

// The passwords the seeds of this target use.
constexpr const char* kPasswords[] = {"user", "owner"};

void Check(bool ok) {
  if (!ok) std::abort();
}

bool LoadAndWalk(TPDFDocument& doc, Bytes text) {
  if (!ReadFromText(doc, std::move(text))) return false;
  TPDFSecurity& security = TPDFSecurity::Of(doc);
  for (int item = 0; item <= 11; ++item) security.Handler().SecurityInfo(item);
  if (security.Status() == 1 && !security.Handler().PasswordKnown())
    for (const char* password : kPasswords)
      if (security.SetPassword(password) != 0) break;
  security.Fingerprint();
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
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  const int32_t count = tree.PageCount();
  Check(count >= 0 && static_cast<std::size_t>(count) <= doc.IndirectObjects().size());
  int32_t visited = 0;
  tree.ForEachPage([&](TPDFDictionary*, int32_t) { ++visited; });
  Check(visited <= count);
  const int pages = std::min(count, kMostPages);
  for (int page = 1; page <= pages; ++page) {
    tree.SelectPage(page);
    tree.PageWidth();
  }
  return true;
}

void SaveAndLoadAgain(TPDFDocument& doc) {
  const Bytes saved = WriteToString(doc);
  if (saved.empty()) {
    if (TPDFSecurity::Of(doc).CanWrite()) std::abort();
    return;
  }
  TPDFDocument again;
  if (!ReadFromText(again, saved)) std::abort();
}

}  // namespace

KESTREL_FUZZ_TARGET(load) {
  TPDFDocument doc;
  if (!LoadAndWalk(doc, Bytes(reinterpret_cast<const char*>(data), size))) return 0;
  SaveAndLoadAgain(doc);
  if (TPDFSecurity::Of(doc).Decrypt()) SaveAndLoadAgain(doc);
  return 0;
}
