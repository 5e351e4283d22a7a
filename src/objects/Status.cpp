/*
 * Turns failure reasons into short English text, joins a reason with its detail into one message,
 * and collects warnings up to a fixed count.
 */
#include "objects/Status.h"

#include "Limits.h"

namespace kestrel {

std::string_view ErrorText(TError error) {
  switch (error) {
    case TError::None: return "no error";
    case TError::InvalidArgument: return "invalid argument";
    case TError::FileOpen: return "cannot open file";
    case TError::FileRead: return "cannot read file";
    case TError::FileWrite: return "cannot write file";
    case TError::NotPDF: return "not a PDF file";
    case TError::Damaged: return "damaged file";
    case TError::WrongPassword: return "wrong password";
    case TError::Unsupported: return "not supported";
    case TError::NotFound: return "not found";
    case TError::LimitReached: return "limit reached";
    case TError::BadState: return "not possible in this state";
    case TError::OutOfMemory: return "out of memory";
    case TError::Internal: return "internal error";
  }
  // Reached only by a value outside the listed enumerators, such as a number cast into TError.
  return "unknown error";
}

std::string TStatus::Message() const {
  std::string text(ErrorText(error_));
  // With an empty detail the message is the reason alone, with no trailing colon.
  if (!detail_.empty()) text.append(": ").append(detail_);
  return text;
}

void TWarnings::Add(TError reason, std::string text) {
  // Once the cap is reached, only the count grows; the kept items stay the earliest ones and later
  // text is discarded.
  if (items_.size() >= limits::kMaxWarnings) {
    ++dropped_;
    return;
  }
  items_.emplace_back(reason, std::move(text));
}

}  // namespace kestrel
