// Input files on Windows. Files up to kReadWholeFileLimit are read into memory:
// a file with a mapped view cannot be replaced, and a document is often
// saved over the file it was loaded from. Larger files are mapped
// (CreateFileMapping / MapViewOfFile) up to kMapWholeFileLimit; a file beyond
// that, or one that finds no free stretch of address space, is kept open and
// read in pieces by positioned reads (ReadFile at an OVERLAPPED offset), so
// a 32-bit process reads files of any size.
#include "platform/Win32.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/InputFile.h"

namespace kestrel::platform {

namespace {

// Reads `length` bytes at `offset` of `file`; false at the end of the file
// or on a failure.
bool ReadAllAt(HANDLE file, uint64_t offset, char* out, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 24));
    OVERLAPPED at{};
    const uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!::ReadFile(file, out + done, want, &got, &at) || got == 0) return false;
    done += got;
  }
  return true;
}

class MappedFile final : public InputFile {
 public:
  MappedFile(HANDLE mapping, const void* view, std::size_t size)
      : mapping_(mapping), view_(view), size_(size) {}
  ~MappedFile() override {
    ::UnmapViewOfFile(view_);
    ::CloseHandle(mapping_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const char* Data() const override { return static_cast<const char*>(view_); }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, char* out, std::size_t length) const override {
    if (offset > size_ || length > size_ - offset) return false;
    if (length > 0) std::memcpy(out, Data() + offset, length);
    return true;
  }

 private:
  HANDLE mapping_;
  const void* view_;
  std::size_t size_;
};

// A file kept open and read where asked.
class PieceFile final : public InputFile {
 public:
  PieceFile(HANDLE file, uint64_t size) : file_(file), size_(size) {}
  ~PieceFile() override { ::CloseHandle(file_); }
  PieceFile(const PieceFile&) = delete;
  PieceFile& operator=(const PieceFile&) = delete;
  const char* Data() const override { return nullptr; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, char* out, std::size_t length) const override {
    if (offset > size_ || length > size_ - offset) return false;
    return ReadAllAt(file_, offset, out, length);
  }

 private:
  HANDLE file_;
  uint64_t size_;
};

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) ::CloseHandle(h);
  }
  HANDLE Release() {
    HANDLE kept = h;
    h = nullptr;
    return kept;
  }
};

std::string LastErrorText() {
  return "system error " + std::to_string(::GetLastError());
}

}  // namespace

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputFileFailure& failure,
                                         std::string& detail, bool inPieces) {
  failure = InputFileFailure::None;
  Handle file{::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  LARGE_INTEGER fileSize{};
  if (file.h == INVALID_HANDLE_VALUE || ::GetFileType(file.h) != FILE_TYPE_DISK ||
      !::GetFileSizeEx(file.h, &fileSize) || fileSize.QuadPart < 0) {
    failure = InputFileFailure::Open;
    detail = LastErrorText();
    return nullptr;
  }
  const auto size = static_cast<uint64_t>(fileSize.QuadPart);
  if (inPieces || size > kMapWholeFileLimit ||
      size > std::numeric_limits<std::size_t>::max() / 2)
    return std::make_unique<PieceFile>(file.Release(), size);
  if (size <= kReadWholeFileLimit) {
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!ReadAllAt(file.h, 0, data.data(), data.size())) {
      failure = InputFileFailure::Read;
      detail = LastErrorText();
      return nullptr;
    }
    return MemoryInputFile(std::move(data));
  }
  Handle mapping{::CreateFileMappingA(file.h, nullptr, PAGE_READONLY, 0, 0, nullptr)};
  if (!mapping.h) {
    failure = InputFileFailure::Read;
    detail = LastErrorText();
    return nullptr;
  }
  const void* view = ::MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0);
  // Most often: no free stretch of address space that large.
  if (!view) return std::make_unique<PieceFile>(file.Release(), size);
  return std::make_unique<MappedFile>(mapping.Release(), view, static_cast<std::size_t>(size));
}

}  // namespace kestrel::platform
