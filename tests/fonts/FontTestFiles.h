// Font files for the font tests: the corpus's font files, registering one
// with the system's font service, and small TrueType files made of chosen
// tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "fonts/TrueType.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

namespace kestrel::testing {

inline const std::string kFontFiles = std::string(KESTREL_SHARED_DIR) + "/corpus/fontfiles/";

// A corpus font file made known to the font service for the test's length.
inline std::unique_ptr<platform::TFontFileRegistration> RegisterFontFile(const std::string& file) {
  return platform::RegisterFontFile(kFontFiles + file,
                                    platform::SystemTempPath() + "KestrelTempFont.fot",
                                    CheckedFontFamily);
}

// Big-endian numbers as font files store them.
inline std::string U16(uint32_t v) {
  return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}
inline std::string U32(uint32_t v) { return U16(v >> 16) + U16(v & 0xFFFF); }

// A font file made of the given tables, with a correct directory.
inline std::string Sfnt(const std::map<std::string, std::string>& tables) {
  std::string dir =
      U32(0x00010000) + U16(static_cast<uint32_t>(tables.size())) + U16(0) + U16(0) + U16(0);
  std::string body;
  const std::size_t start = 12 + 16 * tables.size();
  for (const auto& [tag, bytes] : tables) {
    dir += tag + U32(0) + U32(static_cast<uint32_t>(start + body.size())) +
           U32(static_cast<uint32_t>(bytes.size()));
    body += bytes;
    body.append((4 - bytes.size() % 4) % 4, '\0');
  }
  return dir + body;
}

}  // namespace kestrel::testing
