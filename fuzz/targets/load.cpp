// Whole files: load, try passwords, parse every object, walk every page,
// save, and load the saved copy again; then remove the encryption of an
// encrypted file whose password was found and save that too. Nothing may
// crash, hang or grow without bound, and whatever loads must save to
// something that loads (unless it is encrypted with a key nobody gave).
#include <cstdlib>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "document/Security.h"
#include "pages/PageTree.h"

namespace {

using namespace kestrel;

// Pages visited per input: enough to walk real trees, small enough that a
// file claiming billions of pages stays quick.
constexpr int kMostPages = 64;

// The passwords the seeds of this target use.
constexpr const char* kPasswords[] = {"user", "owner"};

bool LoadAndWalk(TPDFDocument& doc, Bytes text) {
  if (!ReadFromText(doc, std::move(text))) return false;
  TPDFSecurity& security = TPDFSecurity::Of(doc);
  for (int item = 0; item <= 11; ++item) security.Handler().SecurityInfo(item);
  if (security.Status() == 1 && !security.Handler().PasswordKnown())
    for (const char* password : kPasswords)
      if (security.SetPassword(password) != 0) break;
  security.Fingerprint();
  for (const auto& obj : doc.IndirectObjects()) obj->GetObject();
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  const int pages = std::min(tree.PageCount(), kMostPages);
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
