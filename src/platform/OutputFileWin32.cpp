// The Win32 side of the buffered output file, through the ANSI file functions.
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/OutputFile.h"
#include "platform/Win32.h"

namespace kestrel::platform {

namespace {
std::atomic<unsigned> temporaryCounter{0};
}

// Tries up to 16 names built from the process id, the shared counter and the low 24 bits of the
// tick count. CREATE_NEW refuses a name that already exists, so a taken name moves on to the next
// counter value, while any other error gives up at once.
bool OutputFile::OpenTemporary() {
  const DWORD now = ::GetTickCount();
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".kestrel-%lu-%u-%lx.tmp",
                  static_cast<unsigned long>(::GetCurrentProcessId()), temporaryCounter.fetch_add(1),
                  static_cast<unsigned long>(now & 0xFFFFFF));
    const std::string name = target_ + suffix;
    // Passing no sharing flags keeps every other handle from opening the temporary file while it
    // is being written.
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      temp_ = name;
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool OutputFile::WriteFile(std::string_view bytes) {
  // WriteFile takes at most a DWORD of bytes at a time.
  constexpr std::size_t kMostAtOnce = 1 << 30;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Each call asks for at most 1 GiB, which fits a DWORD. A short write loops on from where it
    // stopped, and zero bytes written counts as a failure, so the loop cannot spin.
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

bool OutputFile::ReplaceTarget() {
  return ::MoveFileExA(temp_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace kestrel::platform
