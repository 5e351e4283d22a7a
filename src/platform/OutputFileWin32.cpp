// A buffered output file on Windows, through the ANSI Win32 file functions.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "platform/OutputFile.h"

namespace kestrel::platform {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

OutputFile::~OutputFile() {
  Close();
}

bool OutputFile::Create(const std::string& path) {
  Close();
  failed_ = false;
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool OutputFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size() && !failed_) {
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(buffer_.size() - done, kBufferSize));
    DWORD wrote = 0;
    if (!::WriteFile(static_cast<HANDLE>(handle_), buffer_.data() + done, want, &wrote, nullptr) ||
        wrote == 0)
      failed_ = true;
    else
      done += wrote;
  }
  buffer_.clear();
  return !failed_;
}

bool OutputFile::Write(std::string_view bytes) {
  if (!handle_ || failed_) return false;
  if (buffer_.size() + bytes.size() > kBufferSize && !Flush()) return false;
  if (bytes.size() >= kBufferSize) {
    buffer_.assign(bytes);
    return Flush();
  }
  buffer_.append(bytes);
  return true;
}

bool OutputFile::Close() {
  if (!handle_) return false;
  Flush();
  if (!::CloseHandle(static_cast<HANDLE>(handle_))) failed_ = true;
  handle_ = nullptr;
  return !failed_;
}

}  // namespace kestrel::platform
