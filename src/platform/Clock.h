// Clock services: the local time with its offset from UTC.
#pragma once

#include <cstdint>

namespace kestrel::platform {

// A moment in local time, broken down, with the local offset from UTC in
// effect at that moment (daylight saving time included): positive east of
// UTC, negative west, in minutes.
struct LocalDateTime {
  int Year = 1970;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int32_t OffsetMinutes = 0;
};

// The current local time.
LocalDateTime LocalNow();

// The local time at a moment given in seconds since 1 January 1970 UTC,
// with the offset from UTC in force at that moment (so a summer date gets
// the summer offset whatever the season is now).
LocalDateTime LocalTimeAt(int64_t utcSeconds);

// The current local time as a day count since 30 December 1899 00:00, with
// the time of day as the fraction (the usual serial date form).
double LocalSerialDateNow();

}  // namespace kestrel::platform
