// File services. Everything that touches the file system goes through here.
#pragma once

#include <string>

namespace kestrel::platform {

// Reads a whole file into `out`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);
// Creates or overwrites the file with `data`; false on any failure.
bool WriteWholeFile(const std::string& path, const std::string& data);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool RemoveFile(const std::string& path);

}  // namespace kestrel::platform
