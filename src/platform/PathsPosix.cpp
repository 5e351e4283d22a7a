/*
 * Picks the temporary folder: TMPDIR when it is set, non-empty and an existing folder, otherwise
 * /tmp, cut to 500 characters and ending with '/'.
 */
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace kestrel::platform {

std::string SystemTempPath() {
  std::string path;
  if (const char* dir = std::getenv("TMPDIR"); dir && *dir && DirectoryExists(dir)) path = dir;
  if (path.empty()) path = "/tmp";
  if (path.size() > 500) path.resize(500);
  if (path.back() != kPathSeparator) path += kPathSeparator;
  return path;
}

}  // namespace kestrel::platform
