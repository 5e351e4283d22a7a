// Pages: selection, adding, copying, deleting and moving pages, sizes,
// boxes and rotation, page actions, labels and PostScript XObjects.
#include "document/Document.h"
#include "frame/API.h"
#include "images/Image.h"
#include "pages/PageActions.h"
#include "pages/PageBoxes.h"
#include "pages/PageEdit.h"
#include "pages/PageLabels.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {
// Upper bound on pages appended in one NewPages call.
constexpr int32_t kMostNewPages = 99999;
// Upper bound for InsertPages, ten times smaller than the NewPages bound.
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

// The tree reports the width in points, and the painter converts it to the caller's length units.
// PageHeight does the same for height.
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

// Pages are appended after the last page, at position count + 1. For example, with 10 pages and
// PageCount 3, AddPages(11, 3) must return 13, and 13 is returned.
int32_t TKestrel0712::NewPages(int32_t PageCount) {
  if (PageCount < 1 || PageCount > kMostNewPages) return 0;
  TPDFPageTree* tree = &TPDFPageTree::Of(*CurrentDocument);
  const int32_t before = tree->PageCount();
  const int32_t after = tree->AddPages(before + 1, PageCount);
  // Any result other than old count plus PageCount gives 0, including a partial add.
  return after == before + PageCount ? after : 0;
}

// Same count check as NewPages, but the pages go in at StartPage and the bound is 9999.
int32_t TKestrel0712::InsertPages(int32_t StartPage, int32_t PageCount) {
  if (PageCount < 1 || PageCount > kMostInsertedPages) return 0;
  TPDFPageTree* tree = &TPDFPageTree::Of(*CurrentDocument);
  const int32_t before = tree->PageCount();
  const int32_t after = tree->AddPages(StartPage, PageCount);
  return after == before + PageCount ? after : 0;
}

int32_t TKestrel0712::ClonePages(int32_t StartPage, int32_t EndPage, int32_t RepeatCount) {
  return kestrel::ClonePages(*CurrentDocument, StartPage, EndPage, RepeatCount) ? 1 : 0;
}

// The document-level result is returned unchanged, not folded into 1 or 0.
int32_t TKestrel0712::DeletePages(int32_t StartPage, int32_t PageCount) {
  return kestrel::DeletePages(*CurrentDocument, StartPage, PageCount);
}

// Moves the currently selected page, not a page given by number.
int32_t TKestrel0712::MovePage(int32_t NewLocation) {
  return MoveSelectedPage(*CurrentDocument, NewLocation) ? 1 : 0;
}

int32_t TKestrel0712::HidePage() {
  return HideSelectedPage(*CurrentDocument) ? 1 : 0;
}

int32_t TKestrel0712::SetPageDimensions(double Width, double Height) {
  return kestrel::SetPageDimensions(*CurrentDocument, Width, Height) ? 1 : 0;
}

// PaperName is handed to SetPaperSize, which chooses the dimensions.
int32_t TKestrel0712::SetPageSize(Bytes PaperName) {
  return SetPaperSize(*CurrentDocument, PaperName) ? 1 : 0;
}

int32_t TKestrel0712::SetCropBox(double Left, double Top, double Width, double Height) {
  return kestrel::SetCropBox(*CurrentDocument, Left, Top, Width, Height) ? 1 : 0;
}

// BoxType and Dimension pick the box and the edge or size. The value is returned as the document
// function gives it, with no unit conversion here.
double TKestrel0712::GetPageBox(int32_t BoxType, int32_t Dimension) {
  return kestrel::GetPageBox(*CurrentDocument, BoxType, Dimension);
}

int32_t TKestrel0712::HasPageBox(int32_t BoxType) {
  return kestrel::HasPageBox(*CurrentDocument, BoxType);
}

int32_t TKestrel0712::RotatePage(int32_t Angle) {
  return kestrel::RotatePage(*CurrentDocument, Angle) ? 1 : 0;
}

int32_t TKestrel0712::PageRotation() {
  return kestrel::PageRotation(*CurrentDocument);
}

int32_t TKestrel0712::PageJavaScriptAction(Bytes ActionType, Bytes JavaScript) {
  return SetPageJavaScript(*CurrentDocument, ActionType, JavaScript) ? 1 : 0;
}

Bytes TKestrel0712::GetPageJavaScript(Bytes ActionType) {
  return kestrel::GetPageJavaScript(*CurrentDocument, ActionType);
}

int32_t TKestrel0712::SetPageActionMenu(Bytes MenuItem) {
  return kestrel::SetPageActionMenu(*CurrentDocument, MenuItem) ? 1 : 0;
}

int32_t TKestrel0712::SetPageTransparencyGroup(int32_t ColorSpace, int32_t Isolated,
                                               int32_t Knockout) {
  return kestrel::SetPageTransparencyGroup(*CurrentDocument, ColorSpace, Isolated, Knockout) ? 1
                                                                                              : 0;
}

int32_t TKestrel0712::AddPageLabels(int32_t Start, int32_t Style, int32_t StartNumber,
                                    Bytes Prefix) {
  return kestrel::AddPageLabels(*CurrentDocument, Start, Style, StartNumber, Prefix) ? 1 : 0;
}

Bytes TKestrel0712::GetPageLabel(int32_t PageNumber) {
  return kestrel::GetPageLabel(*CurrentDocument, PageNumber);
}

// Always reports 1.
int32_t TKestrel0712::ClearPageLabels() {
  kestrel::ClearPageLabels(*CurrentDocument);
  return 1;
}

// The document function's result is returned as is, for later use with DrawPostScriptXObject.
int32_t TKestrel0712::NewPostScriptXObject(Bytes PostScript) {
  return kestrel::NewPostScriptXObject(*CurrentDocument, PostScript);
}

int32_t TKestrel0712::SetPageThumbnail() {
  // The page takes the reference over; none when no image is selected.
  TPDFIndRef* image = TPDFImageList::Of(*CurrentDocument).NewSelectedImageReference();
  // SetPageThumbnail receives the reference even when it is null and decides the result.
  return kestrel::SetPageThumbnail(*CurrentDocument, image) ? 1 : 0;
}

int32_t TKestrel0712::DrawPostScriptXObject(int32_t XObjectID) {
  return kestrel::DrawPostScriptXObject(*CurrentDocument, XObjectID) ? 1 : 0;
}

}  // namespace kestrel
