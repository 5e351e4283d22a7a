// File services. Everything that touches the file system goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel::platform {

// Reads a whole file into `out`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);
// Creates or overwrites the file with `data`; false on any failure.
bool WriteWholeFile(const std::string& path, const std::string& data);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool RemoveFile(const std::string& path);
// Creates the file empty, or empties it when it exists; false on failure.
bool CreateEmptyFile(const std::string& path);
// Appends `data` at the end of the file (created when missing); `offset`
// receives the position where the data starts. False on any failure.
bool AppendToFile(const std::string& path, std::string_view data, uint64_t& offset);
// Reads exactly `size` bytes starting at `offset`; false when the file
// cannot be read or ends before that.
bool ReadFileAt(const std::string& path, uint64_t offset, std::size_t size, std::string& out);
// The file's creation and last-write times, in seconds since 1 January 1970
// UTC. Where the file system keeps no creation time, the last-write time
// stands in for it. False when the file cannot be examined.
bool GetFileTimes(const std::string& path, int64_t& created, int64_t& modified);

}  // namespace kestrel::platform
