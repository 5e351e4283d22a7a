// A whole file opened for reading: its bytes as one read-only range that
// stays valid while the object lives. Files up to kReadWholeFileLimit are
// read into memory: a copy of an ordinary file costs little, and it cannot
// change under the reader. Larger files are mapped into memory rather than
// copied, so that loading one costs address space, not a copy; a mapped
// file that another program cuts short while it is loaded may stop the
// process on access (a risk only files of that size take).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel::platform {

inline constexpr uint64_t kReadWholeFileLimit = uint64_t{64} << 20;

class InputFile {
 public:
  virtual ~InputFile() = default;
  // The first byte; may be null for an empty file.
  virtual const char* Data() const = 0;
  virtual std::size_t Size() const = 0;
};

// How opening an input file failed.
enum class InputFileFailure {
  None,
  // The file is not there, is not a regular file, or may not be read.
  Open,
  // It was opened but could not be read or mapped.
  Read,
  // It is larger than this process can hold in its address space.
  TooLarge,
};

// Bytes already in memory, held as an input file.
std::unique_ptr<InputFile> MemoryInputFile(std::string data);

// Opens `path` for reading. Nothing on failure; `failure` tells why and
// `detail` gives the system's words for people.
std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputFileFailure& failure,
                                         std::string& detail);

}  // namespace kestrel::platform
