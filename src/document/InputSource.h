// Where the bytes of a loaded document come from: a string handed over by
// the host, a file (mapped, not copied), or the part of another source
// behind some leading bytes. Positions are 64-bit throughout, so files
// beyond 2 and 4 GiB load wherever the process can address them.
//
// Every source handed out here lies in memory as one range, so a view stays
// valid for as long as the source lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

class TInputSource {
 public:
  virtual ~TInputSource() = default;
  virtual uint64_t Size() const = 0;
  // The bytes from `offset`, at most `length` of them; cut at the end,
  // empty from the end on.
  virtual std::string_view View(uint64_t offset, uint64_t length) const = 0;
  std::string_view All() const { return View(0, Size()); }
};

using TSourcePtr = std::shared_ptr<const TInputSource>;

// A source holding `text`.
TSourcePtr MemorySource(Bytes text);
// The file at `path`; a reason (FileOpen, FileRead, LimitReached) when it
// cannot be opened.
TStatus OpenFileSource(const std::string& path, TSourcePtr& source);
// The bytes of `base` from `from` on, as a source of their own.
TSourcePtr TailSource(TSourcePtr base, uint64_t from);

}  // namespace kestrel
