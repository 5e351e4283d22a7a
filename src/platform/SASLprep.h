// String preparation of passwords by the SASLprep profile of stringprep
// (RFC 4013, RFC 3454), through GNU libidn on both platforms (linked
// statically into the Windows DLL).
#pragma once

#include <string>
#include <string_view>

namespace kestrel::platform {

// Prepares `utf8` as a query string: characters commonly mapped to nothing
// are dropped, non-ASCII spaces become spaces, the text is normalized to
// NFKC, and prohibited characters or a broken bidirectional text are
// refused. Unassigned code points are allowed. False, with `out` empty,
// when the input is not valid UTF-8 or the preparation refuses it.
bool SASLprep(std::string_view utf8, std::string& out);

}  // namespace kestrel::platform
