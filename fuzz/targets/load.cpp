// Whole files: load, parse every object, walk every page, save, and load
// the saved copy again. Nothing may crash, hang or grow without bound, and
// whatever loads must save to something that loads.
#include <cstdlib>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "pages/PageTree.h"

namespace {

using namespace kestrel;

// Pages visited per input: enough to walk real trees, small enough that a
// file claiming billions of pages stays quick.
constexpr int kMostPages = 64;

bool LoadAndWalk(TPDFDocument& doc, Bytes text) {
  if (!ReadFromText(doc, std::move(text))) return false;
  for (const auto& obj : doc.IndirectObjects()) obj->GetObject();
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  const int pages = std::min(tree.PageCount(), kMostPages);
  for (int page = 1; page <= pages; ++page) {
    tree.SelectPage(page);
    tree.PageWidth();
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
