// Files worked on in place (src/direct): the methods convert arguments and
// find the file a handle names.
#include "Limits.h"
#include "direct/DirectFile.h"
#include "frame/API.h"
#include "platform/Files.h"

namespace kestrel {

// Open fills `file` only when it succeeds; on failure 0 is returned and nothing is added. On
// success DirectFiles->Add takes ownership, and the handle it hands back is the result.
int32_t TKestrel0712::DAOpenFile(Bytes InputFileName, Bytes Password) {
  std::unique_ptr<TDirectFile> file;
  if (!TDirectFile::Open(InputFileName, Password, file)) return 0;
  return DirectFiles->Add(std::move(file));
}

int32_t TKestrel0712::DACloseFile(int32_t FileHandle) {
  // Take removes the file held under the handle. An unknown handle yields nothing, so the result
  // is 0.
  return DirectFiles->Take(FileHandle) ? 1 : 0;
}

int32_t TKestrel0712::DAGetPageCount(int32_t FileHandle) {
  // Like every DA accessor here, the handle is looked up with Find. An unknown handle gives 0 or
  // empty bytes, so 0 is also the failure value.
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file ? file->PageCount() : 0;
}

int32_t TKestrel0712::DAFindPage(int32_t FileHandle, int32_t Page) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file ? file->FindPage(Page) : 0;
}

double TKestrel0712::DAGetPageWidth(int32_t FileHandle, int32_t PageRef) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file ? file->PageWidth(PageRef) : 0;
}

double TKestrel0712::DAGetPageHeight(int32_t FileHandle, int32_t PageRef) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file ? file->PageHeight(PageRef) : 0;
}

int32_t TKestrel0712::DAPageRotation(int32_t FileHandle, int32_t PageRef) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file ? file->PageRotation(PageRef) : 0;
}

// The relative flag is ignored, and Angle goes to RotatePage exactly as given.
int32_t TKestrel0712::DARotatePage(int32_t FileHandle, int32_t PageRef, int32_t Angle,
                                   int32_t /*Relative*/) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file && file->RotatePage(PageRef, Angle) ? 1 : 0;
}

int32_t TKestrel0712::DASetPageSize(int32_t FileHandle, int32_t PageRef, double Width,
                                    double Height) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file && file->SetPageSize(PageRef, Width, Height) ? 1 : 0;
}

int32_t TKestrel0712::DANewPage(int32_t FileHandle) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file ? file->NewPage() : 0;
}

int32_t TKestrel0712::DANewPages(int32_t FileHandle, int32_t PageCount) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  if (!file) return 0;
  // Adds at most PageCount pages, never more than kMaxRangeListPages in one call, and stops at the
  // first NewPage failure. The result is the page count afterwards, not the number added. For
  // example, a 3-page file with PageCount 2 returns 5 when both additions succeed. A zero or
  // negative PageCount adds nothing and returns the current count.
  for (int32_t i = 0; i < PageCount && i < limits::kMaxRangeListPages; ++i)
    if (!file->NewPage()) break;
  return file->PageCount();
}

int32_t TKestrel0712::DAHidePage(int32_t FileHandle, int32_t PageRef) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file && file->HidePage(PageRef) ? 1 : 0;
}

int32_t TKestrel0712::DAMovePage(int32_t FileHandle, int32_t PageRef, int32_t TargetPageRef,
                                 int32_t MoveAfter) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  // Any nonzero MoveAfter is passed on as true.
  return file && file->MovePage(PageRef, TargetPageRef, MoveAfter != 0) ? 1 : 0;
}

Bytes TKestrel0712::DAGetPageContent(int32_t FileHandle, int32_t PageRef) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file ? file->PageContent(PageRef) : Bytes();
}

Bytes TKestrel0712::DAGetInformation(int32_t FileHandle, Bytes Key) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  return file ? file->Information(Key) : Bytes();
}

int32_t TKestrel0712::DAAppendFile(int32_t FileHandle) {
  TDirectFile* file = DirectFiles->Find(FileHandle);
  if (!file) return 0;
  // The update bytes and the path are copied out first, because `file` must not be touched once
  // Take has removed it from the list. After this call the handle is gone whether or not the
  // append works.
  const Bytes update = file->MakeUpdate();
  const std::string path = file->Path();
  // The file is let go before it is written to: a system may lock a file
  // that is open for reading.
  DirectFiles->Take(FileHandle);
  return TDirectFile::AppendTo(path, update) ? 1 : 0;
}

int32_t TKestrel0712::DASaveAsFile(int32_t FileHandle, Bytes OutputFileName) {
  ErrorCode = errors::kNone;
  TDirectFile* file = DirectFiles->Find(FileHandle);
  if (!file) {
    ErrorCode = errors::kDirectAccessId;
    return 0;
  }
  // The copy is made while the handle is still held, and then the handle is released. This happens
  // on failure as well, so a failed save still invalidates FileHandle.
  const TStatus status = file->SaveCopy(OutputFileName);
  DirectFiles->Take(FileHandle);
  if (!status) {
    // An output file that exists after a failed save is reported as kOutputDelete; a missing one
    // is reported as kOutputWrite.
    ErrorCode = platform::FileExists(OutputFileName) ? errors::kOutputDelete : errors::kOutputWrite;
    return 0;
  }
  return 1;
}

int32_t TKestrel0712::ExtractFilePages(Bytes InputFileName, Bytes OutputFileName,
                                       Bytes RangeList) {
  ErrorCode = errors::kNone;
  bool read = false;
  // The kestrel:: qualification selects the namespace-level function; an unqualified name here
  // would find this member itself.
  const TStatus status = kestrel::ExtractFilePages(InputFileName, OutputFileName, RangeList, read);
  if (!status) ErrorCode = errors::CodeFor(status, errors::Family::InputFile);
  // The result follows `read`, not `status`. A call that read the input but failed later still
  // returns 1, with the cause left in ErrorCode.
  return read ? 1 : 0;
}

}  // namespace kestrel
