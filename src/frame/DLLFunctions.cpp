#include "frame/DLLFunctions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "document/Document.h"
#include "objects/Handles.h"
#include "platform/Lock.h"

namespace kestrel::frame {

namespace {

// The instance table: slots that released instances leave empty and new
// ones fill first, plus an index by identifier so lookups do not walk it.
struct InstanceTable {
  platform::Lock lock;
  std::vector<std::unique_ptr<TKestrelInstance>> slots;
  std::unordered_map<int32_t, std::size_t> slotById;
};

InstanceTable& Table() {
  static InstanceTable* table = new InstanceTable;  // lives as long as the process
  return *table;
}

// Buffer handles are addresses of single zero bytes in blocks that are
// never freed and never handed out twice. A host that passes a released
// handle where a string is expected therefore reads an empty string, never
// freed memory.
const char* NewBufferHandle() {
  static platform::Lock lock;
  static char* block = nullptr;
  static std::size_t used = 0;
  constexpr std::size_t kBlock = 4096;
  platform::LockGuard guard(lock);
  if (!block || used == kBlock) {
    block = new char[kBlock]();
    used = 0;
  }
  return block + used++;
}

}  // namespace

TKestrelInstance* FindInstance(int32_t id) {
  if (id == 0) return nullptr;
  InstanceTable& t = Table();
  platform::LockGuard guard(t.lock);
  auto it = t.slotById.find(id);
  return it == t.slotById.end() ? nullptr : t.slots[it->second].get();
}

void RecordFailure(TKestrelInstance& in, const char* what) noexcept {
  try {
    if (in.Api && in.Api->CurrentDocument)
      in.Api->CurrentDocument->Warnings.Add(TError::Internal, what ? what : "");
  } catch (...) {
    // Out of memory while noting a failure: the call has failed already and
    // its result says so; nothing more can be kept.
  }
}

TKestrelBuffer* TKestrelInstance::FindBuffer(const char* handle) const {
  if (!handle) return nullptr;
  for (const auto& b : Buffers)
    if (b->Handle == handle) return b.get();
  return nullptr;
}

Bytes TKestrelInstance::StringArg(const char* arg) const {
  if (!arg) return {};
  if (const TKestrelBuffer* b = FindBuffer(arg)) return b->Data;
  return Bytes(arg);
}

std::u16string TKestrelInstance::WideArg(const char* arg) const {
  Bytes bytes = StringArg(arg);
  if (bytes.size() % 2) bytes.push_back('\0');
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return units;
}

}  // namespace kestrel::frame

using kestrel::frame::FindInstance;
using kestrel::frame::TKestrelBuffer;
using kestrel::frame::TKestrelInstance;

extern "C" {

KESTREL_API int32_t KESTREL_CALL KestrelCreateLibrary(void) {
  try {
    auto instance = std::make_unique<TKestrelInstance>();
    instance->Api = std::make_unique<kestrel::TKestrel0712>();
    if (!instance->Api->Ready()) return 0;
    instance->Id = kestrel::NewHandleValue();
    if (instance->Id == 0) return 0;
    auto& t = kestrel::frame::Table();
    kestrel::platform::LockGuard guard(t.lock);
    auto empty = std::find(t.slots.begin(), t.slots.end(), nullptr);
    std::size_t slot;
    if (empty != t.slots.end()) {
      slot = static_cast<std::size_t>(empty - t.slots.begin());
    } else {
      t.slots.emplace_back();
      slot = t.slots.size() - 1;
    }
    t.slotById.emplace(instance->Id, slot);
    const int32_t id = instance->Id;
    t.slots[slot] = std::move(instance);
    return id;
  } catch (...) {
    // No instance exists to note the reason on: 0 is the whole answer.
    return 0;
  }
}

KESTREL_API int32_t KESTREL_CALL KestrelReleaseLibrary(int32_t InstanceID) {
  std::unique_ptr<TKestrelInstance> released;
  {
    auto& t = kestrel::frame::Table();
    kestrel::platform::LockGuard guard(t.lock);
    auto it = t.slotById.find(InstanceID);
    if (InstanceID == 0 || it == t.slotById.end()) return 0;
    released = std::move(t.slots[it->second]);
    t.slotById.erase(it);
  }
  // Freed outside the lock: freeing a large instance must not hold up
  // calls on other instances.
  try {
    released.reset();
  } catch (...) {
    // The instance is gone from the table either way; what it held
    // has nowhere left to be noted.
  }
  return 1;
}

KESTREL_API const char* KESTREL_CALL KestrelCreateBuffer(int32_t InstanceID, int32_t BufferSize) {
  TKestrelInstance* in = FindInstance(InstanceID);
  if (!in || BufferSize <= 0) return nullptr;
  try {
    auto buffer = std::make_unique<TKestrelBuffer>();
    buffer->Data.assign(static_cast<std::size_t>(BufferSize), '\0');
    buffer->Handle = kestrel::frame::NewBufferHandle();
    const char* handle = buffer->Handle;
    in->Buffers.push_back(std::move(buffer));
    return handle;
  } catch (const std::exception& e) {
    RecordFailure(*in, e.what());
  } catch (...) {
    RecordFailure(*in, "unknown exception");
  }
  return nullptr;
}

KESTREL_API int32_t KESTREL_CALL KestrelAddToBuffer(int32_t InstanceID, const char* Buffer,
                                                    const char* Source, int32_t SourceLength) {
  TKestrelInstance* in = FindInstance(InstanceID);
  if (!in) return 0;
  TKestrelBuffer* b = in->FindBuffer(Buffer);
  if (!b || !Source) return 0;
  const int32_t n = std::min(SourceLength, b->Size() - b->Used);
  if (n <= 0) return 0;
  std::memcpy(b->Data.data() + b->Used, Source, static_cast<std::size_t>(n));
  b->Used += n;
  return b->Size() - b->Used;
}

KESTREL_API int32_t KESTREL_CALL KestrelReleaseBuffer(int32_t InstanceID, const char* Buffer) {
  TKestrelInstance* in = FindInstance(InstanceID);
  if (!in || !Buffer) return 0;
  auto it = std::find_if(in->Buffers.begin(), in->Buffers.end(),
                         [&](const auto& b) { return b->Handle == Buffer; });
  if (it == in->Buffers.end()) return 0;
  in->Buffers.erase(it);
  return 1;
}

KESTREL_API int32_t KESTREL_CALL KestrelStringResultLength(int32_t InstanceID) {
  TKestrelInstance* in = FindInstance(InstanceID);
  if (!in) return 0;
  const std::size_t n = in->ResultString.size();
  return n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(n);
}

}  // extern "C"
