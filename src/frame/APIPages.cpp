// Page selection, sizes and adding pages.
#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {
constexpr int32_t kMostNewPages = 99999;
constexpr int32_t kMostInsertedPages = 9999;
}  // namespace

int32_t TKestrel0712::PageCount() {
  return TPDFPageTree::Of(*CurrentDocument).PageCount();
}

int32_t TKestrel0712::SelectPage(int32_t PageNumber) {
  return TPDFPageTree::Of(*CurrentDocument).SelectPage(PageNumber);
}

int32_t TKestrel0712::SelectedPage() {
  return TPDFPageTree::Of(*CurrentDocument).SelectedPage();
}

double TKestrel0712::PageWidth() {
  const double points = TPDFPageTree::Of(*CurrentDocument).PageWidth();
  return TPDFPainter::Of(*CurrentDocument).LengthFromPoints(points);
}

double TKestrel0712::PageHeight() {
  const double points = TPDFPageTree::Of(*CurrentDocument).PageHeight();
  return TPDFPainter::Of(*CurrentDocument).LengthFromPoints(points);
}

int32_t TKestrel0712::NewPage() {
  return NewPages(1);
}

int32_t TKestrel0712::NewPages(int32_t PageCount) {
  if (PageCount < 1 || PageCount > kMostNewPages) return 0;
  TPDFPageTree* tree = &TPDFPageTree::Of(*CurrentDocument);
  const int32_t before = tree->PageCount();
  const int32_t after = tree->AddPages(before + 1, PageCount);
  return after == before + PageCount ? after : 0;
}

int32_t TKestrel0712::InsertPages(int32_t StartPage, int32_t PageCount) {
  if (PageCount < 1 || PageCount > kMostInsertedPages) return 0;
  TPDFPageTree* tree = &TPDFPageTree::Of(*CurrentDocument);
  const int32_t before = tree->PageCount();
  const int32_t after = tree->AddPages(StartPage, PageCount);
  return after == before + PageCount ? after : 0;
}

}  // namespace kestrel
