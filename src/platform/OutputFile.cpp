#include "platform/OutputFile.h"

namespace kestrel::platform {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

OutputFile::~OutputFile() {
  Close();
}

bool OutputFile::Create(const std::string& path) {
  Close();
  failed_ = false;
  buffer_.clear();
  return OpenFile(path);
}

bool OutputFile::Flush() {
  if (!failed_ && !buffer_.empty() && !WriteFile(buffer_)) failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool OutputFile::Write(std::string_view bytes) {
  if (!IsOpen() || failed_) return false;
  if (buffer_.size() + bytes.size() > kBufferSize && !Flush()) return false;
  if (bytes.size() >= kBufferSize) {
    // Large pieces go straight to the file, not through the buffer.
    if (!WriteFile(bytes)) failed_ = true;
    return !failed_;
  }
  buffer_.append(bytes);
  return true;
}

bool OutputFile::Close() {
  if (!IsOpen()) return false;
  Flush();
  if (!CloseFile()) failed_ = true;
  return !failed_;
}

}  // namespace kestrel::platform
