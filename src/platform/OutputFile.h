// A file written front to back through a buffer, into a temporary file
// beside the target that takes the target's place only once everything was
// written: a write that fails half-way leaves an existing target as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel::platform {

class OutputFile {
 public:
  OutputFile() = default;
  // Discards what was not committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates a new temporary file in the folder of `path` (named after it);
  // `path` itself is not touched yet. False when the file cannot be created
  // (no such folder, say).
  bool Create(const std::string& path);
  // False once any write has failed.
  bool Write(std::string_view bytes);
  // Flushes and closes the temporary file and renames it over `path`,
  // replacing a file already there. False when anything failed on the way;
  // then the temporary file is removed and `path` is as it was.
  bool Commit();
  // Closes and removes the temporary file; `path` is as it was.
  void Discard();

  // The temporary file being written; empty when none is.
  const std::string& TemporaryPath() const { return temp_; }

 private:
  bool Flush();
  // The platform's side.
  // Creates a new file beside target_ that did not exist before and sets
  // temp_ to its name; false when none can be created.
  bool OpenTemporary();
  bool WriteFile(std::string_view bytes);
  bool CloseFile();
  bool IsOpen() const;
  // Renames temp_ over target_ (replacing it); false on failure.
  bool ReplaceTarget();

#ifdef _WIN32
  void* handle_ = nullptr;  // the Win32 file handle; null when closed
#else
  int fd_ = -1;
#endif
  bool failed_ = false;
  std::string buffer_;
  std::string target_;
  std::string temp_;
};

}  // namespace kestrel::platform
