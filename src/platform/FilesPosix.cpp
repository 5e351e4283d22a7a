#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"
#include "platform/PosixIO.h"

namespace kestrel::platform {

bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string data;
  // A file larger than a string can hold is refused rather than half read.
  if (ok && static_cast<uint64_t>(st.st_size) >= data.max_size()) ok = false;
  if (ok) {
    // Straight into a string of the file's size, so that the bytes are
    // copied once; a file that grew since is read on in chunks, one that
    // shrank is cut where it ends.
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::read(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    char chunk[1 << 16];
    while (ok) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      data.append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (ok) out.swap(data);
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool CreateEmptyFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

bool AppendToFile(const std::string& path, std::string_view data, uint64_t& offset) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok) offset = static_cast<uint64_t>(st.st_size);
  ok = ok && WriteAll(fd, data);
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool ReadFileAt(const std::string& path, uint64_t offset, std::size_t size, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The size is checked against the file first so that a bad count cannot
  // make the buffer grow beyond what the file holds.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            offset <= static_cast<uint64_t>(st.st_size) &&
            size <= static_cast<uint64_t>(st.st_size) - offset;
  std::string data;
  if (ok) data.resize(size);
  std::size_t done = 0;
  while (ok && done < size) {
    ssize_t n = ::pread(fd, data.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (ok) out.swap(data);
  return ok;
}

bool GetFileTimes(const std::string& path, int64_t& created, int64_t& modified) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &sx) == 0) {
    if (!(sx.stx_mask & STATX_MTIME)) return false;
    modified = sx.stx_mtime.tv_sec;
    created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : modified;
    return true;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  modified = st.st_mtime;
  created = modified;
  return true;
}

}  // namespace kestrel::platform
