// Reads arbitrary bytes as a TIFF file: its page count and its first pages.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "ImageCheck.h"
#include "images/TIFF.h"

namespace {
// Pages read per input: enough to reach later directories, few enough to
// keep a file of thousands of pages quick.
constexpr int32_t kMostPages = 4;
}  // namespace

KESTREL_FUZZ_TARGET(image_tiff) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const int32_t pages = kestrel::CountTiffPages(file);
  for (int32_t page = 1; page <= std::min(pages, kMostPages); ++page) {
    std::optional<kestrel::DecodedImage> image = kestrel::ReadTiff(file, page);
    if (image && (image->Page != page || image->PageCount != pages)) std::abort();
    kestrel::fuzz::CheckImage(std::move(image));
  }
  if (pages == 0 && kestrel::ReadTiff(file, 1)) std::abort();
  return 0;
}
