// The Win32 side of the buffered output file, through the ANSI file functions.
#include <algorithm>

#include "platform/OutputFile.h"
#include "platform/Win32.h"

namespace kestrel::platform {

bool OutputFile::OpenFile(const std::string& path) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool OutputFile::WriteFile(std::string_view bytes) {
  // WriteFile takes at most a DWORD of bytes at a time.
  constexpr std::size_t kMostAtOnce = 1 << 30;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min(bytes.size() - done, kMostAtOnce));
    DWORD wrote = 0;
    if (!::WriteFile(static_cast<HANDLE>(handle_), bytes.data() + done, want, &wrote, nullptr) ||
        wrote == 0)
      return false;
    done += wrote;
  }
  return true;
}

bool OutputFile::CloseFile() {
  const bool ok = ::CloseHandle(static_cast<HANDLE>(handle_)) != 0;
  handle_ = nullptr;
  return ok;
}

bool OutputFile::IsOpen() const {
  return handle_ != nullptr;
}

}  // namespace kestrel::platform
