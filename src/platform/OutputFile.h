// A file written front to back through a buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel::platform {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or truncates the file; false when it cannot be created.
  bool Create(const std::string& path);
  // False once any write has failed.
  bool Write(std::string_view bytes);
  // Flushes and closes; false when anything failed on the way.
  bool Close();

 private:
  bool Flush();
  // The platform's side: open, write everything given, close.
  bool OpenFile(const std::string& path);
  bool WriteFile(std::string_view bytes);
  bool CloseFile();
  bool IsOpen() const;

#ifdef _WIN32
  void* handle_ = nullptr;  // the Win32 file handle; null when closed
#else
  int fd_ = -1;
#endif
  bool failed_ = false;
  std::string buffer_;
};

}  // namespace kestrel::platform
