// Input files on POSIX systems: read whole up to kReadWholeFileLimit, mapped
// read-only with mmap beyond. A save replaces its target by renaming a new
// file over it, so a mapping of the file that was loaded keeps the old
// bytes even when the document is saved over it.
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

class MappedFile final : public InputFile {
 public:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  ~MappedFile() override {
    if (data_) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const char* Data() const override { return static_cast<const char*>(data_); }
  std::size_t Size() const override { return size_; }

 private:
  void* data_;
  std::size_t size_;
};

// Closes the descriptor when the scope ends; a mapping outlives it.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputFileFailure& failure,
                                         std::string& detail) {
  failure = InputFileFailure::None;
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    failure = InputFileFailure::Open;
    detail = file.fd < 0 ? std::strerror(errno) : "not a regular file";
    return nullptr;
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > std::numeric_limits<std::size_t>::max() / 2) {
    failure = InputFileFailure::TooLarge;
    detail = "the file is larger than this process can map";
    return nullptr;
  }
  if (size == 0) return std::make_unique<MappedFile>(nullptr, 0);
  if (size <= kReadWholeFileLimit) {
    std::string data(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t got = ::pread(file.fd, data.data() + done, data.size() - done,
                                  static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        failure = InputFileFailure::Read;
        detail = got < 0 ? std::strerror(errno) : "the file became shorter while it was read";
        return nullptr;
      }
      done += static_cast<std::size_t>(got);
    }
    return MemoryInputFile(std::move(data));
  }
  void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (data == MAP_FAILED) {
    failure = errno == ENOMEM ? InputFileFailure::TooLarge : InputFileFailure::Read;
    detail = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<MappedFile>(data, static_cast<std::size_t>(size));
}

}  // namespace kestrel::platform
