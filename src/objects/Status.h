// Why something failed. Every layer reports failures with one of these
// reasons, so that a caller can tell a missing file from a damaged one or a
// wrong password without guessing from a bare false; the frame turns them
// into the host's result codes.
//
// Expected outcomes (a file that is not there, a wrong password, an object
// that does not parse) are results carried by TStatus. Exceptions are kept
// for the unexpected, and whoever catches one records why (TWarnings, or a
// TStatus with TError::Internal and the exception's text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel {

enum class TError : uint8_t {
  None = 0,
  // The argument cannot be used (out of range, not finite, empty).
  InvalidArgument,
  // A file could not be opened, read, created or written.
  FileOpen,
  FileRead,
  FileWrite,
  // The data is not PDF (or not the format asked for), or too damaged to use.
  NotPDF,
  Damaged,
  // An encrypted file whose password was not accepted, or whose security
  // handler is not supported.
  WrongPassword,
  Unsupported,
  // What was asked for is not there (a page, an object, a resource).
  NotFound,
  // A limit held against hostile input was reached (src/Limits.h).
  LimitReached,
  // The request conflicts with the document's state (an encrypted document
  // that may not change, a page tree that lies).
  BadState,
  OutOfMemory,
  // An unexpected exception, caught and recorded.
  Internal,
};

// A short English phrase for the reason ("wrong password").
std::string_view ErrorText(TError error);

// A result: success, or a reason with a detail for people ("xref offset
// 123 is past the end of the file").
class [[nodiscard]] TStatus {
 public:
  TStatus() = default;
  TStatus(TError error, std::string detail = {}) : error_(error), detail_(std::move(detail)) {}
  static TStatus Ok() { return {}; }

  bool ok() const { return error_ == TError::None; }
  explicit operator bool() const { return ok(); }
  TError error() const { return error_; }
  const std::string& detail() const { return detail_; }
  // "reason: detail", or the reason alone.
  std::string Message() const;

 private:
  TError error_ = TError::None;
  std::string detail_;
};

// What reading tolerated or repaired, in the order it happened: a value
// that did not parse and was skipped, an offset that was wrong, an
// exception that was caught. Kept per document; capped so that a file
// with a million faults cannot fill memory with their descriptions.
class TWarnings {
 public:
  void Add(TError reason, std::string text);
  const std::vector<std::pair<TError, std::string>>& Items() const { return items_; }
  // Warnings that arrived after the cap was reached (not kept).
  std::size_t Dropped() const { return dropped_; }
  bool Empty() const { return items_.empty(); }
  void Clear() {
    items_.clear();
    dropped_ = 0;
  }

 private:
  std::vector<std::pair<TError, std::string>> items_;
  std::size_t dropped_ = 0;
};

}  // namespace kestrel
