// The annotations of whole files: load, and on each of the first pages
// count the annotations, read every property of each, give one new
// contents, weed the array and add a link and a note. Nothing may crash or
// hang, whatever "Annots", its elements, their rectangles and actions hold.
#include <algorithm>

#include "../FuzzTarget.h"
#include "frame/API.h"

namespace {

// Pages and annotations looked at per input: enough for real files, few
// enough that a file with huge arrays stays quick.
constexpr int32_t kMostPages = 8;
constexpr int32_t kMostAnnotations = 500;

}  // namespace

KESTREL_FUZZ_TARGET(annotations) {
  using namespace kestrel;
  TKestrel0712 api;
  if (api.LoadFromString(Bytes(reinterpret_cast<const char*>(data), size)) != 1) return 0;
  const uint8_t pick = size ? data[size - 1] : 0;
  api.SetOrigin(pick % 4);
  api.SetMeasurementUnits(pick / 4 % 3);
  const int32_t pages = std::min(api.PageCount(), kMostPages);
  for (int32_t page = 1; page <= pages; ++page) {
    if (api.SelectPage(page) != 1) continue;
    const int32_t count = std::min(api.AnnotationCount(), kMostAnnotations);
    for (int32_t i = 0; i <= count + 1; ++i) {
      api.GetAnnotIntProperty(i, 109);
      for (int32_t tag = 105; tag <= 108; ++tag) api.GetAnnotDblProperty(i, tag);
      for (int32_t tag : {101, 102, 103, 104, 110, 111}) api.GetAnnotStrProperty(i, tag);
    }
    if (count > 0) api.SetAnnotContents(1 + pick % count, "new \x80");
    api.CheckPageAnnots();
    api.AddLinkToPage(10, 10, 20, 20, 1 + pick % std::max(1, pages), 100, 1);
    api.AddNoteAnnotation(10, 10, pick % 8, 20, 20, 100, 50, "t", "c", 1, 0, 0, 1);
    if (api.AnnotationCount() < 2) std::abort();
  }
  api.SaveToString();
  return 0;
}
