// Format detection and the dispatch to each reader, as adding an image from
// arbitrary bytes goes: detect, count the images, read the first.
#include <cstdlib>
#include <string_view>

#include "../FuzzTarget.h"
#include "ImageCheck.h"

KESTREL_FUZZ_TARGET(image_detect) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const kestrel::ImageFileFormat format = kestrel::DetectImageFormat(file);
  const int32_t count = kestrel::CountImages(file);
  if (count < 0 || (format == kestrel::ImageFileFormat::Unknown && count != 0)) std::abort();
  std::optional<kestrel::DecodedImage> image = kestrel::ReadImageFile(file, 1);
  if (image && (format == kestrel::ImageFileFormat::Unknown || count < 1)) std::abort();
  kestrel::fuzz::CheckImage(std::move(image));
  return 0;
}
