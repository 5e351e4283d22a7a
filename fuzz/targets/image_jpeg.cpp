// Reads arbitrary bytes as a JPEG (header only) file.
#include <string_view>

#include "../FuzzTarget.h"
#include "ImageCheck.h"
#include "images/JPEG.h"

KESTREL_FUZZ_TARGET(image_jpeg) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  kestrel::fuzz::CheckImage(kestrel::ReadJpeg(file));
  return 0;
}
