// Folders the platform provides.
#pragma once

#include <string>

namespace kestrel::platform {

// The path separator this platform uses.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The system's folder for temporary files, ending with the separator.
std::string SystemTempPath();

}  // namespace kestrel::platform
