// The exported call frame: the process-wide instance table, buffers, string
// and UTF-16 argument conversion, string results and failure containment.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/API.h"
#include "kestrel/kestrel.h"

namespace kestrel::frame {

// A block of bytes the host fills and then passes where a string argument is
// expected, so that data with zero bytes can reach the library.
struct TKestrelBuffer {
  Bytes Data;             // Size bytes, zero at creation
  int32_t Used = 0;       // fill position, never above Size
  const char* Handle;     // what the host holds; see NewBufferHandle
  int32_t Size() const { return static_cast<int32_t>(Data.size()); }
};

class TKestrelInstance {
 public:
  std::unique_ptr<TKestrel0712> Api;
  int32_t Id = 0;
  Bytes ResultString;
  std::vector<std::unique_ptr<TKestrelBuffer>> Buffers;

  // A string argument: the whole buffer when the pointer is the handle of a
  // live buffer of this instance, else a NUL-terminated string (null reads
  // as empty).
  Bytes StringArg(const char* arg) const;
  // A UTF-16 argument: the bytes as for a string, a zero byte added to an odd
  // count, then read in pairs, low byte first.
  std::u16string WideArg(const char* arg) const;
  TKestrelBuffer* FindBuffer(const char* handle) const;
};

// The live instance with this identifier, or nullptr. The record stays put
// while the table changes, so the call may go on outside the lock.
TKestrelInstance* FindInstance(int32_t id);

// Notes on the instance's selected document (TError::Internal) why a call
// was cut short by an exception; never throws.
void RecordFailure(TKestrelInstance& in, const char* what) noexcept;

// Calls `method` on the instance named by `id`; the zero of the result type
// when there is no such instance or the method fails in any way.
template <typename R, typename F>
R CallValue(int32_t id, F&& method) {
  TKestrelInstance* in = FindInstance(id);
  if (!in) return R{};
  try {
    return method(*in);
  } catch (const std::exception& e) {
    RecordFailure(*in, e.what());
  } catch (...) {
    RecordFailure(*in, "unknown exception");
  }
  return R{};
}

template <typename F>
int32_t CallInt(int32_t id, F&& method) {
  return CallValue<int32_t>(id, std::forward<F>(method));
}

template <typename F>
double CallDouble(int32_t id, F&& method) {
  return CallValue<double>(id, std::forward<F>(method));
}

// String results stay in the instance until its next string-returning call;
// the pointer is never null for a known instance.
template <typename F>
const char* CallString(int32_t id, F&& method) {
  TKestrelInstance* in = FindInstance(id);
  if (!in) return nullptr;
  try {
    Bytes result = method(*in);
    in->ResultString.swap(result);
  } catch (const std::exception& e) {
    in->ResultString.clear();
    RecordFailure(*in, e.what());
  } catch (...) {
    in->ResultString.clear();
    RecordFailure(*in, "unknown exception");
  }
  return in->ResultString.c_str();
}

}  // namespace kestrel::frame
