#include "platform/InputFile.h"

#include <utility>

namespace kestrel::platform {

namespace {

class MemoryFile final : public InputFile {
 public:
  explicit MemoryFile(std::string data) : data_(std::move(data)) {}
  const char* Data() const override { return data_.data(); }
  std::size_t Size() const override { return data_.size(); }

 private:
  std::string data_;
};

}  // namespace

std::unique_ptr<InputFile> MemoryInputFile(std::string data) {
  return std::make_unique<MemoryFile>(std::move(data));
}

}  // namespace kestrel::platform
