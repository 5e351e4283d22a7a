/*
 * Buffers writes in memory up to 1 MiB and hands them to the platform's WriteFile. Create comes
 * first, then any number of Write calls, then Commit or Discard. The first failed write sets
 * failed_, and from then on Write and Commit fail.
 */
#include "platform/OutputFile.h"

#include "platform/Files.h"

namespace kestrel::platform {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Create(const std::string& path) {
  Discard();
  failed_ = false;
  target_ = path;
  if (path.empty()) return false;
  return OpenTemporary();
}

bool OutputFile::Flush() {
  if (!failed_ && !buffer_.empty() && !WriteFile(buffer_)) failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool OutputFile::Write(std::string_view bytes) {
  if (!IsOpen() || failed_) return false;
  // A piece that would overflow the buffer first flushes what is held, so bytes reach the file in
  // the order they were written.
  if (buffer_.size() + bytes.size() > kBufferSize && !Flush()) return false;
  if (bytes.size() >= kBufferSize) {
    // Large pieces go straight to the file, not through the buffer.
    if (!WriteFile(bytes)) failed_ = true;
    return !failed_;
  }
  buffer_.append(bytes);
  return true;
}

bool OutputFile::Commit() {
  if (!IsOpen()) return false;
  Flush();
  if (!CloseFile()) failed_ = true;
  if (failed_ || !ReplaceTarget()) {
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

void OutputFile::Discard() {
  if (IsOpen()) CloseFile();
  if (!temp_.empty()) RemoveFile(temp_);
  temp_.clear();
  buffer_.clear();
}

}  // namespace kestrel::platform
