/*
 * Holds bytes already in memory behind the InputFile interface, so callers read them through Data,
 * Size and ReadAt as they would a file opened from disk.
 */
#include "platform/InputFile.h"

#include <cstring>
#include <utility>

namespace kestrel::platform {

namespace {

class MemoryFile final : public InputFile {
 public:
  explicit MemoryFile(std::string data) : data_(std::move(data)) {}
  const char* Data() const override { return data_.data(); }
  uint64_t Size() const override { return data_.size(); }
  bool ReadAt(uint64_t offset, char* out, std::size_t length) const override {
    // Never computes offset + length, so it cannot wrap: size 10, offset 8, length 3 fails because
    // 3 > 10 - 8.
    if (offset > data_.size() || length > data_.size() - offset) return false;
    if (length > 0) std::memcpy(out, data_.data() + offset, length);
    return true;
  }

 private:
  std::string data_;
};

}  // namespace

std::unique_ptr<InputFile> MemoryInputFile(std::string data) {
  return std::make_unique<MemoryFile>(std::move(data));
}

}  // namespace kestrel::platform
