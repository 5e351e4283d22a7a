// The API object's page capture, merging and page extraction methods.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/PdfDate.h"
#include "document/Save.h"
#include "forms/Form.h"
#include "frame/API.h"
#include "pages/Capture.h"
#include "pages/Merge.h"
#include "pages/PageTree.h"

namespace kestrel {

int32_t TKestrel0712::CapturePage(int32_t PageNumber) { return CapturePageEx(PageNumber, 0); }

int32_t TKestrel0712::CapturePageEx(int32_t PageNumber, int32_t BoxMode) {
  return TPDFCaptureList::Of(*CurrentDocument).Capture(PageNumber, BoxMode);
}

int32_t TKestrel0712::DrawCapturedPage(int32_t CaptureID, double Left, double Top, double Width,
                                       double Height) {
  return TPDFCaptureList::Of(*CurrentDocument).Draw(CaptureID, Left, Top, Width, Height) ? 1 : 0;
}

int32_t TKestrel0712::DrawRotatedCapturedPage(int32_t CaptureID, double Left, double Top,
                                              double Width, double Height, double Angle) {
  return TPDFCaptureList::Of(*CurrentDocument).DrawRotated(CaptureID, Left, Top, Width, Height,
                                                           Angle)
             ? 1
             : 0;
}

int32_t TKestrel0712::MergeDocument(int32_t DocumentID) {
  ErrorCode = errors::kNone;
  TPDFDocument* source = FindDocument(DocumentID);
  if (!source) return 0;
  if (!MergeDocuments(*CurrentDocument, *source)) return 0;
  // After a successful merge the source document is removed from the list, so its Id no longer
  // names a document.
  RemoveDocument(DocumentID);
  CurrentDocument->SetInfo("Producer", kDefaultProducer);
  // The merged fields join the form.
  if (TPDFForm* form = CurrentDocument->FindState<TPDFForm>()) form->Forget();
  return 1;
}

int32_t TKestrel0712::CopyPageRanges(int32_t DocumentID, Bytes RangeList) {
  TPDFDocument* source = FindDocument(DocumentID);
  // A document cannot copy pages from itself; that gives 0.
  if (!source || source == CurrentDocument) return 0;
  if (!CopyPages(*CurrentDocument, *source, ParseRangeList(RangeList), false)) return 0;
  // The form, if it has been built, is forgotten so its fields are read again at the next call.
  if (TPDFForm* form = CurrentDocument->FindState<TPDFForm>()) form->Forget();
  return 1;
}

int32_t TKestrel0712::ExtractPages(int32_t StartPage, int32_t PageCount) {
  const int64_t pages = TPDFPageTree::Of(*CurrentDocument).PageCount();
  // StartPage is clamped to 1..page count, and the count is cut to end at the last page. For
  // example, with 10 pages, StartPage 8 and PageCount 5 give the range "8-10", while a count of 1
  // gives "8".
  int64_t start = std::max<int64_t>(std::min<int64_t>(StartPage, pages), 1);
  int64_t count = PageCount;
  if (start + count - 1 > pages) count = pages - start + 1;
  const int64_t end = start + count - 1;
  Bytes range = std::to_string(start);
  if (end > start) {
    range += '-';
    range += std::to_string(end);
  }
  return ExtractPageRanges(range);
}

int32_t TKestrel0712::ExtractPageRanges(Bytes RangeList) {
  const std::vector<int32_t> pages = ParseRangeList(RangeList);
  if (pages.empty()) return 0;
  Bytes text;
  {
    // The pages go into a fresh document, which is written to bytes and destroyed at the end of
    // the block. The bytes are then loaded back as a new selected document.
    std::unique_ptr<TPDFDocument> extract = MakeNewDocument();
    if (!extract || !CopyPages(*extract, *CurrentDocument, pages, true)) return 0;
    extract->SetInfo("ModDate", PdfDateNow());
    text = WriteToString(*extract);
  }
  // An empty write counts as failure, so no document is loaded.
  if (text.empty()) return 0;
  return LoadDocument(MemorySource(std::move(text)));
}

}  // namespace kestrel
