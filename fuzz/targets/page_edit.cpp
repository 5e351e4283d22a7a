// Page calls on whole files: select and measure pages, read boxes and
// labels, then copy, move, hide and delete pages, add labels, save and load
// the result again. The first four bytes choose the pages the calls take;
// the rest is the file. Nothing may crash, hang or grow without bound, and
// whatever loads must save to something that loads.
#include <algorithm>
#include <cstdlib>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "pages/PageBoxes.h"
#include "pages/PageEdit.h"
#include "pages/PageLabels.h"
#include "pages/PageTree.h"

namespace {

using namespace kestrel;

// Pages visited per input: enough to walk real trees, small enough that a
// file claiming billions of pages stays quick.
constexpr int kMostPages = 64;

}  // namespace

KESTREL_FUZZ_TARGET(page_edit) {
  if (size < 4) return 0;
  const uint8_t a = data[0], b = data[1], c = data[2], d = data[3];
  TPDFDocument doc;
  if (!ReadFromText(doc, Bytes(reinterpret_cast<const char*>(data) + 4, size - 4))) return 0;
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  const int pages = std::min(tree.PageCount(), kMostPages);
  for (int page = 1; page <= pages; ++page) {
    tree.SelectPage(page);
    tree.PageWidth();
    GetPageBox(doc, 1 + page % 5, page % 6);
    HasPageBox(doc, 1 + page % 5);
    PageRotation(doc);
    GetPageLabel(doc, page);
  }
  const int first = 1 + a % 4;
  ClonePages(doc, first, first + b % 3, 1 + c % 2);
  tree.SelectPage(1 + b % 8);
  MoveSelectedPage(doc, 1 + c % 8);
  HideSelectedPage(doc);
  DeletePages(doc, 1 + d % 8, 1 + a % 5);
  AddPageLabels(doc, 1 + b % 4, c % 6, d % 3, "p");
  SetPageDimensions(doc, 100 + a, 100 + b);
  const Bytes saved = WriteToString(doc);
  if (saved.empty()) std::abort();
  TPDFDocument again;
  if (!ReadFromText(again, saved)) std::abort();
  return 0;
}
