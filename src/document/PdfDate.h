// The PDF date form: "D:" + yyyymmddhhmmss + zone, where the zone is "Z"
// for UTC and otherwise the sign and the hours and minutes of the offset,
// as in "+01'00'" or "-03'30'".
#pragma once

#include <cstdint>
#include <string>

#include "platform/Clock.h"

namespace kestrel {

// The date form of a broken-down local time and its UTC offset.
std::string FormatPdfDate(const platform::LocalDateTime& time);

// The date form of the current local time.
std::string PdfDateNow();

// The date form of a moment given in seconds since 1 January 1970 UTC, in
// local time with the offset in force at that moment.
std::string PdfDateAt(int64_t utcSeconds);

}  // namespace kestrel
