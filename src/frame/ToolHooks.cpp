// The tool's view of load failures and warnings (see ToolHooks.h).
#include "frame/ToolHooks.h"

#include <algorithm>
#include <limits>

#include "document/Document.h"
#include "frame/DLLFunctions.h"

using kestrel::Bytes;
using kestrel::TStatus;
using kestrel::frame::CallInt;
using kestrel::frame::CallString;
using kestrel::frame::TKestrelInstance;

namespace {

// Caps a count at the int32 maximum rather than letting the cast wrap; a count of 3 billion comes
// back as 2147483647.
int32_t Clamped(std::size_t n) {
  return static_cast<int32_t>(std::min<std::size_t>(n, std::numeric_limits<int32_t>::max()));
}

}  // namespace

extern "C" {

// A load that succeeded yields empty bytes, so the caller gets an empty string; only an unknown
// instance gets null from CallString.
const char* kestrel_tool_load_failure(int32_t instance) {
  return CallString(instance, [](TKestrelInstance& in) -> Bytes {
    const TStatus& last = in.Api->LastLoad;
    return last.ok() ? Bytes() : Bytes(last.Message());
  });
}

int32_t kestrel_tool_warning_count(int32_t instance) {
  return CallInt(instance, [](TKestrelInstance& in) {
    // With no selected document there are no warnings to count, so the result is 0.
    const auto* doc = in.Api->CurrentDocument;
    return doc ? Clamped(doc->Warnings.Items().size()) : 0;
  });
}

int32_t kestrel_tool_warnings_dropped(int32_t instance) {
  return CallInt(instance, [](TKestrelInstance& in) {
    const auto* doc = in.Api->CurrentDocument;
    return doc ? Clamped(doc->Warnings.Dropped()) : 0;
  });
}

const char* kestrel_tool_warning(int32_t instance, int32_t index) {
  return CallString(instance, [index](TKestrelInstance& in) -> Bytes {
    if (!in.Api->CurrentDocument) return {};
    const auto& items = in.Api->CurrentDocument->Warnings.Items();
    // The index is 1-based: index 1 reads items[0], and 0, negatives and anything above the count
    // give an empty string.
    if (index < 1 || static_cast<std::size_t>(index) > items.size()) return {};
    const auto& [reason, detail] = items[static_cast<std::size_t>(index) - 1];
    // The reason and detail are formatted through TStatus so they read like a load failure
    // message.
    return Bytes(TStatus(reason, detail).Message());
  });
}

}  // extern "C"
