// Small helpers shared by the POSIX file code.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kestrel::platform {

// Writes all of `data` to `fd`, retrying interrupted and partial writes;
// false on any failure.
inline bool WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kestrel::platform
