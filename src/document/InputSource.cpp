/*
 * Byte sources for a loaded document, built by MemorySource, OpenFileSource and TailSource. All of
 * them answer Span with a view and a keep-alive. RangeSource views memory that its subclass owns,
 * so its keep-alive is null. WindowedFileSource serves short spans from a locked,
 * least-recently-used cache of aligned windows, and reads longer or straddling spans for
 * themselves. TailOfSource shifts offsets into another source. TSourceCursor::View keeps the last
 * span between calls, so that many small reads ask the source only once per window.
 */
#include "document/InputSource.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "platform/InputFile.h"
#include "platform/Lock.h"

namespace kestrel {

namespace {

// The window a file read in pieces is read by, and how many of them are kept.
constexpr uint64_t kSourceWindow = uint64_t{1} << 20;
// A window stays alive after it leaves the cache for as long as some span still holds it.
constexpr std::size_t kSourceWindowsKept = 8;

// A view of [data, data + size) whose bytes some owner keeps alive.
class RangeSource : public TInputSource {
 public:
  uint64_t Size() const override { return size_; }
  TSourceSpan Span(uint64_t offset, uint64_t length) const override {
    if (offset >= size_) return {};
    const uint64_t n = std::min(length, size_ - offset);
    return {{data_ + offset, static_cast<std::size_t>(n)}, nullptr};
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
  // SetRange has to run here, after text_ holds the moved bytes, because the range points into
  // text_ itself.
  explicit StringSource(Bytes text) : text_(std::move(text)) {
    SetRange(text_.data(), text_.size());
  }

 private:
  Bytes text_;
};

class WholeFileSource final : public RangeSource {
 public:
  explicit WholeFileSource(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {
    SetRange(file_->Data(), file_->Size());
  }

 private:
  std::unique_ptr<platform::InputFile> file_;
};

// A file read in pieces: aligned windows of kSourceWindow bytes, the most
// recently used kept, and longer or straddling spans read for themselves.
class WindowedFileSource final : public TInputSource {
 public:
  explicit WindowedFileSource(std::unique_ptr<platform::InputFile> file)
      : file_(std::move(file)) {}
  uint64_t Size() const override { return file_->Size(); }
  TSourceSpan Span(uint64_t offset, uint64_t length) const override {
    const uint64_t size = file_->Size();
    if (offset >= size || length == 0) return {};
    const uint64_t n = std::min(length, size - offset);
    // The offset is rounded down to its window: with 1 MiB windows, offset 1048580 gives start
    // 1048576. A span from 1048570 of length 10 ends past 1048576, so it is read for itself
    // instead.
    const uint64_t start = offset - offset % kSourceWindow;
    if (offset + n <= start + kSourceWindow) {
      std::shared_ptr<const Bytes> window = Window(start);
      // Empty when the window could not be read, or holds fewer bytes than the span needs.
      if (!window || offset - start + n > window->size()) return {};
      return {std::string_view(*window).substr(static_cast<std::size_t>(offset - start),
                                               static_cast<std::size_t>(n)),
              std::move(window)};
    }
    std::shared_ptr<const Bytes> own = Read(offset, n);
    if (!own) return {};
    return {std::string_view(*own), own};
  }

 private:
  std::shared_ptr<const Bytes> Read(uint64_t offset, uint64_t length) const {
    // Very long reads and a failed allocation give null, the same as a failed ReadAt, so callers
    // see an empty span and not an exception.
    if (length > SIZE_MAX / 2) return nullptr;
    try {
      auto bytes = std::make_shared<Bytes>(static_cast<std::size_t>(length), '\0');
      if (!file_->ReadAt(offset, bytes->data(), bytes->size())) return nullptr;
      return bytes;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  std::shared_ptr<const Bytes> Window(uint64_t start) const {
    platform::LockGuard guard(lock_);
    // Empty slots have Used 0, and the strict comparison keeps the first lowest, so free slots
    // fill in order before any window is evicted.
    Slot* oldest = &slots_[0];
    for (Slot& slot : slots_) {
      if (slot.Data && slot.Start == start) {
        slot.Used = ++clock_;
        return slot.Data;
      }
      if (slot.Used < oldest->Used) oldest = &slot;
    }
    // The read runs with the lock held; a failed read leaves every slot as it was. The last window
    // is cut to the file's end.
    std::shared_ptr<const Bytes> bytes =
        Read(start, std::min(kSourceWindow, file_->Size() - start));
    if (bytes) *oldest = {start, ++clock_, bytes};
    return bytes;
  }

  struct Slot {
    uint64_t Start = 0;
    uint64_t Used = 0;
    std::shared_ptr<const Bytes> Data;
  };
  std::unique_ptr<platform::InputFile> file_;
  mutable platform::Lock lock_;
  mutable std::array<Slot, kSourceWindowsKept> slots_{};
  mutable uint64_t clock_ = 0;
};

class TailOfSource final : public TInputSource {
 public:
  TailOfSource(TSourcePtr base, uint64_t from)
      : base_(std::move(base)), from_(std::min(from, base_->Size())) {}
  uint64_t Size() const override { return base_->Size() - from_; }
  TSourceSpan Span(uint64_t offset, uint64_t length) const override {
    if (offset >= Size()) return {};
    return base_->Span(from_ + offset, std::min(length, Size() - offset));
  }

 private:
  // base_ must stay declared before from_, because the constructor reads base_ to clamp from_.
  TSourcePtr base_;
  uint64_t from_;
};

}  // namespace

std::string_view TSourceCursor::View(uint64_t position, std::size_t length) {
  const uint64_t end = base_ + span_.size();
  // position may equal end: a view that starts at the end of a span that reaches the source's end
  // comes out empty without asking the source again.
  if (position >= base_ && position <= end) {
    const auto at = static_cast<std::size_t>(position - base_);
    // Inside the window, or cut by the end of the source.
    if (length <= span_.size() - at || end >= source_.Size())
      return span_.Text.substr(at, length);
  }
  constexpr uint64_t kCursorWindow = uint64_t{64} << 10;
  // At least 64 KiB is fetched, so that following small views hit the kept span. For example, with
  // a span [0, 65536) in a longer source, View(65530, 10) fails the check and fetches again from
  // 65530.
  span_ = source_.Span(position, std::max<uint64_t>(length, kCursorWindow));
  base_ = position;
  return span_.Text.substr(0, length);
}

TSourcePtr MemorySource(Bytes text) {
  return std::make_shared<StringSource>(std::move(text));
}

TStatus OpenFileSource(const std::string& path, TSourcePtr& source, bool inPieces) {
  platform::InputFileFailure failure{};
  std::string detail;
  std::unique_ptr<platform::InputFile> file =
      platform::OpenInputFile(path, failure, detail, inPieces);
  if (!file) {
    const TError error = failure == platform::InputFileFailure::Open       ? TError::FileOpen
                         : failure == platform::InputFileFailure::TooLarge ? TError::LimitReached
                                                                           : TError::FileRead;
    return {error, path + ": " + detail};
  }
  // A file that is mapped or read whole exposes Data(); an empty file is also treated as whole, so
  // it never reaches the windowed path.
  if (file->Data() || file->Size() == 0)
    source = std::make_shared<WholeFileSource>(std::move(file));
  else
    source = std::make_shared<WindowedFileSource>(std::move(file));
  return TStatus::Ok();
}

TSourcePtr TailSource(TSourcePtr base, uint64_t from) {
  return std::make_shared<TailOfSource>(std::move(base), from);
}

}  // namespace kestrel
