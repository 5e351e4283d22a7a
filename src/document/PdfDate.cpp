#include "document/PdfDate.h"

#include <cstdint>
#include <cstdio>

namespace kestrel {

std::string FormatPdfDate(const platform::LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", t.Year % 10000, t.Month, t.Day,
                t.Hour, t.Minute, t.Second);
  std::string out = text;
  if (t.OffsetMinutes == 0) {
    out += 'Z';
    return out;
  }
  // Offsets are well within a day; anything larger is cut to keep two
  // digits for the hours.
  const int64_t offset = t.OffsetMinutes;
  const int magnitude = static_cast<int>((offset < 0 ? -offset : offset) % (100 * 60));
  std::snprintf(text, sizeof text, "%c%02d'%02d'", t.OffsetMinutes > 0 ? '+' : '-', magnitude / 60,
                magnitude % 60);
  out += text;
  return out;
}

std::string PdfDateNow() {
  return FormatPdfDate(platform::LocalNow());
}

std::string PdfDateAt(int64_t utcSeconds) {
  return FormatPdfDate(platform::LocalTimeAt(utcSeconds));
}

}  // namespace kestrel
