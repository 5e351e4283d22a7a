// Reads arbitrary bytes as a Windows bitmap file.
#include <string_view>

#include "../FuzzTarget.h"
#include "ImageCheck.h"
#include "images/BMP.h"

KESTREL_FUZZ_TARGET(image_bmp) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  kestrel::fuzz::CheckImage(kestrel::ReadBmp(file));
  return 0;
}
