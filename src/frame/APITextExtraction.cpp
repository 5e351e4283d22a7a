// The text of the selected page, read back from its content.
#include "document/Document.h"
#include "frame/API.h"
#include "render/TextExtract.h"

namespace kestrel {

Bytes TKestrel0712::GetPageText(int32_t ExtractOptions) {
  ErrorCode = errors::kNone;
  return SelectedPageText(*CurrentDocument, ExtractOptions);
}

}  // namespace kestrel
