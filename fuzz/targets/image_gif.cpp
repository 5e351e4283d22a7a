// Reads arbitrary bytes as a GIF file.
#include <string_view>

#include "../FuzzTarget.h"
#include "ImageCheck.h"
#include "images/GIF.h"

KESTREL_FUZZ_TARGET(image_gif) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  kestrel::fuzz::CheckImage(kestrel::ReadGif(file));
  return 0;
}
