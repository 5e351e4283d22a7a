/*
 * Turns the realtime clock's whole seconds into broken-down local time through localtime_r, taking
 * the offset from tm_gmtoff for that same moment. The serial form adds that offset and the
 * nanoseconds to the seconds, then divides by a day.
 */
#include <time.h>

#include "platform/Clock.h"

namespace kestrel::platform {

namespace {

// Days between 30 December 1899 and 1 January 1970.
constexpr double kSerialDateOfUnixEpoch = 25569.0;

// The broken-down local time of a moment, with the offset in force then.
LocalDateTime Local(time_t seconds) {
  struct tm local {};
  LocalDateTime out;
  // When localtime_r fails, the defaults come back: 1 January 1970, offset 0.
  if (!::localtime_r(&seconds, &local)) return out;
  out.Year = local.tm_year + 1900;
  out.Month = local.tm_mon + 1;
  out.Day = local.tm_mday;
  out.Hour = local.tm_hour;
  out.Minute = local.tm_min;
  out.Second = local.tm_sec;
  out.OffsetMinutes = static_cast<int32_t>(local.tm_gmtoff / 60);
  return out;
}

}  // namespace

LocalDateTime LocalNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Local(now.tv_sec);
}

LocalDateTime LocalTimeAt(int64_t utcSeconds) {
  return Local(static_cast<time_t>(utcSeconds));
}

double LocalSerialDateNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  struct tm local {};
  long offset = 0;
  if (::localtime_r(&seconds, &local)) offset = local.tm_gmtoff;
  const double localSeconds = static_cast<double>(seconds) + static_cast<double>(offset) +
                              static_cast<double>(now.tv_nsec) / 1e9;
  // Example: a local time 86400 seconds past the epoch gives 25569 + 1 = 25570.
  return kSerialDateOfUnixEpoch + localSeconds / 86400.0;
}

}  // namespace kestrel::platform
