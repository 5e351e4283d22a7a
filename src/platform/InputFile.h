// A whole file opened for reading. Files up to kReadWholeFileLimit are read
// into memory: a copy of an ordinary file costs little, and it cannot change
// under the reader. Larger files are mapped into memory rather than copied,
// so that loading one costs address space, not a copy; a mapped file that
// another program cuts short while it is loaded may stop the process on
// access (a risk only files of that size take). A file the process cannot
// map whole (beyond kMapWholeFileLimit, or when no stretch of address space
// is free for it) is read in pieces where they are wanted, by positioned
// reads; so is any file opened with `inPieces`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel::platform {

inline constexpr uint64_t kReadWholeFileLimit = uint64_t{64} << 20;
// The largest file mapped whole: in a 32-bit process a mapping takes one
// free stretch of a 2 GiB address space, which the heap and the libraries
// share.
inline constexpr uint64_t kMapWholeFileLimit =
    sizeof(void*) < 8 ? uint64_t{512} << 20 : uint64_t{1} << 62;

class InputFile {
 public:
  virtual ~InputFile() = default;
  // The first byte of the whole file in memory; null for an empty file and
  // for a file read in pieces.
  virtual const char* Data() const = 0;
  virtual uint64_t Size() const = 0;
  // Copies the `length` bytes at `offset` to `out`; false when they cannot
  // all be read (past the end, or the system fails).
  virtual bool ReadAt(uint64_t offset, char* out, std::size_t length) const = 0;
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
// `detail` gives the system's words for people. With `inPieces` the file is
// never read whole nor mapped.
std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputFileFailure& failure,
                                         std::string& detail, bool inPieces = false);

}  // namespace kestrel::platform
