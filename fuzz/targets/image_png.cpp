// Reads arbitrary bytes as a PNG file.
#include <string_view>

#include "../FuzzTarget.h"
#include "ImageCheck.h"
#include "images/PNG.h"

KESTREL_FUZZ_TARGET(image_png) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  kestrel::fuzz::CheckImage(kestrel::ReadPng(file));
  return 0;
}
