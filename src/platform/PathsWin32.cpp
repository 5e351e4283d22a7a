// Folders on Windows.
#include "platform/Win32.h"

#include "platform/Paths.h"

namespace kestrel::platform {

namespace {

// The text a Win32 "get a folder" call writes, or empty on failure. `get`
// returns the length written, or the size needed when the buffer is too small.
template <typename Get>
std::string FolderFrom(Get get) {
  std::string path(MAX_PATH + 1, '\0');
  DWORD n = get(static_cast<DWORD>(path.size()), path.data());
  if (n >= path.size()) {  // too small: n is the size needed, end zero included
    path.assign(n, '\0');
    n = get(static_cast<DWORD>(path.size()), path.data());
    if (n >= path.size()) return {};
  }
  path.resize(n);
  return path;
}

}  // namespace

std::string SystemTempPath() {
  std::string path = FolderFrom([](DWORD size, char* buf) { return ::GetTempPathA(size, buf); });
  if (path.empty())
    path = FolderFrom([](DWORD size, char* buf) { return ::GetCurrentDirectoryA(size, buf); });
  if (path.empty()) path.push_back('.');
  if (path.size() > 500) path.resize(500);
  if (path.back() != kPathSeparator) path += kPathSeparator;
  return path;
}

}  // namespace kestrel::platform
