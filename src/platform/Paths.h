// Folders the platform provides.
#pragma once

#include <string>

namespace kestrel::platform {

// The path separator this platform uses.
inline constexpr char kPathSeparator = '/';

// The system's folder for temporary files, ending with the separator.
std::string SystemTempPath();

}  // namespace kestrel::platform
