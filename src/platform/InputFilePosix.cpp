// Input files on POSIX systems: read whole up to kReadWholeFileLimit, mapped
// read-only with mmap beyond, read in pieces with pread when the file cannot
// be mapped. A save replaces its target by renaming a new file over it, so a
// mapping or descriptor of the file that was loaded keeps the old bytes even
// when the document is saved over it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/InputFile.h"

namespace kestrel::platform {

namespace {

// Reads `length` bytes at `offset` of `fd`, retrying interrupted and short
// reads; false at the end of the file or on a failure.
bool PreadAll(int fd, uint64_t offset, char* out, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

class MappedFile final : public InputFile {
 public:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  ~MappedFile() override {
    if (data_) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const char* Data() const override { return static_cast<const char*>(data_); }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, char* out, std::size_t length) const override {
    if (offset > size_ || length > size_ - offset) return false;
    if (length > 0) std::memcpy(out, Data() + offset, length);
    return true;
  }

 private:
  void* data_;
  std::size_t size_;
};

// A file kept open and read where asked.
class PieceFile final : public InputFile {
 public:
  PieceFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PieceFile() override { ::close(fd_); }
  PieceFile(const PieceFile&) = delete;
  PieceFile& operator=(const PieceFile&) = delete;
  const char* Data() const override { return nullptr; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, char* out, std::size_t length) const override {
    if (offset > size_ || length > size_ - offset) return false;
    return PreadAll(fd_, offset, out, length);
  }

 private:
  int fd_;
  uint64_t size_;
};

// Closes the descriptor when the scope ends unless it was handed on; a
// mapping outlives it.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int kept = fd;
    fd = -1;
    return kept;
  }
};

}  // namespace

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputFileFailure& failure,
                                         std::string& detail, bool inPieces) {
  failure = InputFileFailure::None;
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    failure = InputFileFailure::Open;
    detail = file.fd < 0 ? std::strerror(errno) : "not a regular file";
    return nullptr;
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  if (inPieces) return std::make_unique<PieceFile>(file.Release(), size);
  if (size == 0) return std::make_unique<MappedFile>(nullptr, 0);
  if (size <= kReadWholeFileLimit) {
    std::string data(static_cast<std::size_t>(size), '\0');
    errno = 0;
    if (!PreadAll(file.fd, 0, data.data(), data.size())) {
      failure = InputFileFailure::Read;
      detail = errno ? std::strerror(errno) : "the file became shorter while it was read";
      return nullptr;
    }
    return MemoryInputFile(std::move(data));
  }
  if (size > kMapWholeFileLimit || size > std::numeric_limits<std::size_t>::max() / 2)
    return std::make_unique<PieceFile>(file.Release(), size);
  void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (data == MAP_FAILED) {
    // No stretch of address space that large: read it in pieces instead.
    if (errno == ENOMEM) return std::make_unique<PieceFile>(file.Release(), size);
    failure = InputFileFailure::Read;
    detail = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<MappedFile>(data, static_cast<std::size_t>(size));
}

}  // namespace kestrel::platform
