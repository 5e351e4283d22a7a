#include "platform/SASLprep.h"

#include <idn-free.h>
#include <stringprep.h>

namespace kestrel::platform {

bool SASLprep(std::string_view utf8, std::string& out) {
  out.clear();
  // The library reads a NUL-terminated text; a NUL inside is a control
  // character, which the profile prohibits anyway.
  if (utf8.find('\0') != std::string_view::npos) return false;
  const std::string input(utf8);
  char* prepared = nullptr;
  const int rc = stringprep_profile(input.c_str(), &prepared, "SASLprep",
                                    static_cast<Stringprep_profile_flags>(0));
  if (rc != STRINGPREP_OK || !prepared) {
    if (prepared) idn_free(prepared);
    return false;
  }
  out.assign(prepared);
  idn_free(prepared);
  return true;
}

}  // namespace kestrel::platform
