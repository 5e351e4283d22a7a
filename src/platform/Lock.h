// The instance lock and its guard.
#pragma once

#include <mutex>

namespace kestrel::platform {

using Lock = std::mutex;
using LockGuard = std::lock_guard<std::mutex>;

}  // namespace kestrel::platform
