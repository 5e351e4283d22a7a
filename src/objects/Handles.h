// Identifiers handed to hosts: nonzero positive int32 values from one
// process-wide counter, never reused while the process lives, so that a
// stale identifier can never name a newer thing. Every incoming identifier
// is validated by lookup in the registry of its kind.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace kestrel {

// The next identifier; 0 once the int32 range is used up (creation then
// fails cleanly).
int32_t NewHandleValue();

// Maps identifiers to live things of one kind and back. Not locked: each
// registry belongs to one instance, which is used by one thread at a time.
template <typename T>
class THandleRegistry {
 public:
  // The thing's identifier, made on first request; 0 when none can be made.
  int32_t IdOf(T* thing) {
    if (!thing) return 0;
    auto it = byThing_.find(thing);
    if (it != byThing_.end()) return it->second;
    const int32_t id = NewHandleValue();
    if (id == 0) return 0;
    byThing_.emplace(thing, id);
    byId_.emplace(id, thing);
    return id;
  }
  // The live thing named by `id`, or nullptr.
  T* Find(int32_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }
  // Forgets the thing; its identifier then names nothing, forever.
  void Forget(T* thing) {
    auto it = byThing_.find(thing);
    if (it == byThing_.end()) return;
    byId_.erase(it->second);
    byThing_.erase(it);
  }
  void Clear() {
    byId_.clear();
    byThing_.clear();
  }
  std::size_t Size() const { return byId_.size(); }

 private:
  std::unordered_map<int32_t, T*> byId_;
  std::unordered_map<T*, int32_t> byThing_;
};

}  // namespace kestrel
