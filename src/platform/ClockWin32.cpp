// Clock services on Windows: the local time comes from the system clock in
// UTC turned into local time by the system's time-zone rules, so that the
// time and its offset belong to the same moment.
#include "platform/Win32.h"

#include <cstdint>

#include "platform/Clock.h"

namespace kestrel::platform {

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;  // FILETIME counts 100 ns ticks
constexpr int64_t kTicksPerMinute = 60 * 1000 * kTicksPerMillisecond;
constexpr double kTicksPerDay = 86400.0 * 1000 * kTicksPerMillisecond;
// Days between 1 January 1601 (where FILETIME counts from) and 30 December 1899.
constexpr double kSerialDateOfFileTimeEpoch = -109205.0;

int64_t Ticks(const FILETIME& t) {
  return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// A moment in UTC ticks, its local form and the local offset in force then.
struct Moment {
  int64_t UtcTicks = 0;
  int32_t OffsetMinutes = 0;
  SYSTEMTIME Local{};
  bool HaveLocal = false;
};

// The moment `utcTicks` with its local form and the local offset in force
// at that moment in whole minutes; the offset is 0 when the system cannot
// convert.
Moment At(int64_t utcTicks) {
  Moment m;
  m.UtcTicks = utcTicks;
  FILETIME utc{};
  utc.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(utcTicks));
  utc.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(utcTicks) >> 32);
  SYSTEMTIME utcParts{};
  FILETIME local{};
  if (::FileTimeToSystemTime(&utc, &utcParts) &&
      ::SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &m.Local) &&
      ::SystemTimeToFileTime(&m.Local, &local)) {
    m.HaveLocal = true;
    // The broken-down local time keeps milliseconds only; round the
    // difference to the minute.
    const int64_t diff = Ticks(local) - m.UtcTicks;
    const int64_t half = kTicksPerMinute / 2;
    m.OffsetMinutes = static_cast<int32_t>((diff + (diff < 0 ? -half : half)) / kTicksPerMinute);
  }
  return m;
}

Moment Now() {
  FILETIME utc{};
  ::GetSystemTimeAsFileTime(&utc);
  return At(Ticks(utc));
}

LocalDateTime Broken(const Moment& m) {
  LocalDateTime out;
  SYSTEMTIME parts = m.Local;
  if (!m.HaveLocal) {
    FILETIME utc{};
    utc.dwLowDateTime = static_cast<DWORD>(m.UtcTicks);
    utc.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(m.UtcTicks) >> 32);
    if (!::FileTimeToSystemTime(&utc, &parts)) return out;
  }
  out.Year = parts.wYear;
  out.Month = parts.wMonth;
  out.Day = parts.wDay;
  out.Hour = parts.wHour;
  out.Minute = parts.wMinute;
  out.Second = parts.wSecond;
  out.OffsetMinutes = m.OffsetMinutes;
  return out;
}

}  // namespace

LocalDateTime LocalNow() { return Broken(Now()); }

LocalDateTime LocalTimeAt(int64_t utcSeconds) {
  // Seconds from 1 January 1601 (where FILETIME counts from) to 1970.
  constexpr int64_t kSecondsTo1970 = 11644473600;
  constexpr int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
  // Moments FILETIME cannot hold are taken as its first one.
  const int64_t since1601 = utcSeconds + kSecondsTo1970;
  const int64_t ticks = (since1601 < 0 || since1601 > INT64_MAX / kTicksPerSecond)
                            ? 0
                            : since1601 * kTicksPerSecond;
  return Broken(At(ticks));
}

double LocalSerialDateNow() {
  const Moment m = Now();
  const int64_t local = m.UtcTicks + static_cast<int64_t>(m.OffsetMinutes) * kTicksPerMinute;
  return kSerialDateOfFileTimeEpoch + static_cast<double>(local) / kTicksPerDay;
}

}  // namespace kestrel::platform
