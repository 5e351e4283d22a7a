// Input files on Windows. Files up to kReadWholeFileLimit are read into memory:
// a file with a mapped view cannot be replaced, and a document is often
// saved over the file it was loaded from. Larger files are mapped
// (CreateFileMapping / MapViewOfFile); in a 32-bit process one that does not
// fit the address space is refused with a reason.
#include "platform/Win32.h"

#include <algorithm>
#include <limits>

#include "platform/InputFile.h"

namespace kestrel::platform {

namespace {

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
  std::size_t Size() const override { return size_; }

 private:
  HANDLE mapping_;
  const void* view_;
  std::size_t size_;
};

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) ::CloseHandle(h);
  }
};

std::string LastErrorText() {
  return "system error " + std::to_string(::GetLastError());
}

}  // namespace

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputFileFailure& failure,
                                         std::string& detail) {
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
  if (size > std::numeric_limits<std::size_t>::max() / 2) {
    failure = InputFileFailure::TooLarge;
    detail = "the file is larger than a 32-bit process can map";
    return nullptr;
  }
  if (size <= kReadWholeFileLimit) {
    std::string data(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 20));
      DWORD got = 0;
      if (!::ReadFile(file.h, data.data() + done, want, &got, nullptr) || got == 0) {
        failure = InputFileFailure::Read;
        detail = LastErrorText();
        return nullptr;
      }
      done += got;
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
  if (!view) {
    // Most often: no free stretch of address space that large.
    failure = InputFileFailure::TooLarge;
    detail = LastErrorText();
    return nullptr;
  }
  HANDLE kept = mapping.h;
  mapping.h = nullptr;
  return std::make_unique<MappedFile>(kept, view, static_cast<std::size_t>(size));
}

}  // namespace kestrel::platform
