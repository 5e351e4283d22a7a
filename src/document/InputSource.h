// Where the bytes of a loaded document come from: a string handed over by
// the host, a file, or the part of another source behind some leading
// bytes. Positions are 64-bit throughout.
//
// A source is read by spans: a stretch of its bytes together with what
// keeps them in memory. A source that lies in memory whole (a string, a file
// read whole or mapped) hands out views of itself and keeps nothing extra
// alive. A file read in pieces (one larger than the process can map) hands
// out windows: a span of at most kSourceWindow bytes shares a window of a
// small cache, a longer one is read for itself, and each is let go when the
// last span of it is. Address space stays bounded whatever the file's size,
// as long as callers hold spans only while they use them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

// Bytes of a source and their keep-alive (null when the source keeps them).
struct TSourceSpan {
  std::string_view Text;
  std::shared_ptr<const void> Keep;

  bool empty() const { return Text.empty(); }
  std::size_t size() const { return Text.size(); }
};

class TInputSource {
 public:
  virtual ~TInputSource() = default;
  virtual uint64_t Size() const = 0;
  // The bytes from `offset`, at most `length` of them; cut at the end,
  // empty from the end on and when they cannot be read.
  virtual TSourceSpan Span(uint64_t offset, uint64_t length) const = 0;
  // The same bytes, copied.
  Bytes Copy(uint64_t offset, uint64_t length) const { return Bytes(Span(offset, length).Text); }
};

using TSourcePtr = std::shared_ptr<const TInputSource>;

// Forward reading of a source through windows: views of any position with
// a window of the source kept in between, so that a walk over many small
// pieces asks the source once per window.
class TSourceCursor {
 public:
  explicit TSourceCursor(const TInputSource& source) : source_(source) {}
  // Up to `length` bytes at `position` (fewer at the end of the source);
  // valid until the next call.
  std::string_view View(uint64_t position, std::size_t length);
  // The byte at `position`, or -1 past the end.
  int At(uint64_t position) {
    if (position >= base_ && position - base_ < span_.size())
      return static_cast<unsigned char>(span_.Text[static_cast<std::size_t>(position - base_)]);
    const std::string_view v = View(position, 1);
    return v.empty() ? -1 : static_cast<unsigned char>(v[0]);
  }

 private:
  const TInputSource& source_;
  uint64_t base_ = 0;
  TSourceSpan span_;
};

// A source holding `text`.
TSourcePtr MemorySource(Bytes text);
// The file at `path`; a reason (FileOpen, FileRead, LimitReached) when it
// cannot be opened. With `inPieces` it is read by windows even where it
// could be held whole.
TStatus OpenFileSource(const std::string& path, TSourcePtr& source, bool inPieces = false);
// The bytes of `base` from `from` on, as a source of their own.
TSourcePtr TailSource(TSourcePtr base, uint64_t from);

}  // namespace kestrel
