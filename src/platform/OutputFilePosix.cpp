#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/OutputFile.h"
#include "platform/PosixIO.h"

namespace kestrel::platform {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// The file a target name stands for: a symbolic link is followed, so that
// the rename replaces the file it points to, not the link.
std::string ResolvedTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

bool OutputFile::OpenTemporary() {
  target_ = ResolvedTarget(target_);
  // A rename would replace a file that may not be written to; such a file
  // stays as it is, as when it was opened for writing.
  if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) return false;
  const auto now = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".kestrel-%ld-%u-%llx.tmp", static_cast<long>(::getpid()),
                  temporaryCounter.fetch_add(1), now & 0xFFFFFF);
    const std::string name = target_ + suffix;
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      temp_ = name;
      // A file that is replaced keeps its permissions.
      struct stat st {};
      if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd_, st.st_mode & 07777);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool OutputFile::WriteFile(std::string_view bytes) {
  return WriteAll(fd_, bytes);
}

bool OutputFile::CloseFile() {
  const bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

bool OutputFile::IsOpen() const {
  return fd_ >= 0;
}

bool OutputFile::ReplaceTarget() {
  return ::rename(temp_.c_str(), target_.c_str()) == 0;
}

}  // namespace kestrel::platform
