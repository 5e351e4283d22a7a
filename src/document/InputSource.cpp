#include "document/InputSource.h"

#include <algorithm>
#include <utility>

#include "platform/InputFile.h"

namespace kestrel {

namespace {

// A view of [data, data + size) whose bytes some owner keeps alive.
class RangeSource : public TInputSource {
 public:
  uint64_t Size() const override { return size_; }
  std::string_view View(uint64_t offset, uint64_t length) const override {
    if (offset >= size_) return {};
    const uint64_t n = std::min(length, size_ - offset);
    return {data_ + offset, static_cast<std::size_t>(n)};
  }

 protected:
  void SetRange(const char* data, uint64_t size) {
    data_ = data;
    size_ = size;
  }

 private:
  const char* data_ = nullptr;
  uint64_t size_ = 0;
};

class StringSource final : public RangeSource {
 public:
  explicit StringSource(Bytes text) : text_(std::move(text)) {
    SetRange(text_.data(), text_.size());
  }

 private:
  Bytes text_;
};

class FileSource final : public RangeSource {
 public:
  explicit FileSource(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {
    SetRange(file_->Data(), file_->Size());
  }

 private:
  std::unique_ptr<platform::InputFile> file_;
};

class TailOfSource final : public RangeSource {
 public:
  TailOfSource(TSourcePtr base, uint64_t from) : base_(std::move(base)) {
    const std::string_view tail = base_->View(from, base_->Size());
    SetRange(tail.data(), tail.size());
  }

 private:
  TSourcePtr base_;
};

}  // namespace

TSourcePtr MemorySource(Bytes text) {
  return std::make_shared<StringSource>(std::move(text));
}

TStatus OpenFileSource(const std::string& path, TSourcePtr& source) {
  platform::InputFileFailure failure{};
  std::string detail;
  std::unique_ptr<platform::InputFile> file = platform::OpenInputFile(path, failure, detail);
  if (!file) {
    const TError error = failure == platform::InputFileFailure::Open       ? TError::FileOpen
                         : failure == platform::InputFileFailure::TooLarge ? TError::LimitReached
                                                                           : TError::FileRead;
    return {error, path + ": " + detail};
  }
  source = std::make_shared<FileSource>(std::move(file));
  return TStatus::Ok();
}

TSourcePtr TailSource(TSourcePtr base, uint64_t from) {
  return std::make_shared<TailOfSource>(std::move(base), from);
}

}  // namespace kestrel
