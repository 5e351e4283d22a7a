#include <fcntl.h>
#include <unistd.h>

#include "platform/OutputFile.h"
#include "platform/PosixIO.h"

namespace kestrel::platform {

bool OutputFile::OpenFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ >= 0;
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

}  // namespace kestrel::platform
