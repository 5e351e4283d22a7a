// What every image reader fuzz target checks of an image it was given: the
// samples fill the image exactly, and the image makes an XObject whose data
// agree with its dictionary. A breach aborts, which the fuzzer reports.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "images/ImageDecoder.h"
#include "objects/Structure.h"

namespace kestrel::fuzz {

inline void CheckImage(std::optional<DecodedImage> image) {
  if (!image) return;
  if (image->Width <= 0 || image->Height <= 0) std::abort();
  const bool samples = image->Encoding == ImageEncoding::Samples;
  if (samples && image->Data.size() != image->RowBytes() * static_cast<std::size_t>(image->Height))
    std::abort();
  // Large samples are stored plain: compressing megabytes on every run
  // would leave the fuzzer little time for anything else, and the
  // compressed path does not depend on the file.
  const bool compress = image->Data.size() <= (std::size_t{1} << 16);
  if (!compress) image->AlwaysCompress = false;
  TPDFStructure pool;
  int32_t next = 0;
  pool.AssignNumber = [&](TPDFObject*) { return std::pair<int32_t, int32_t>{++next, 0}; };
  int names = 0;
  TPDFStream* xobject = NewImageXObject(pool, std::move(*image), compress,
                                        [&] { return "S" + std::to_string(++names); });
  if (!xobject) std::abort();
  if (xobject->Dictionary()->GetInteger("Length", -1) !=
      static_cast<int32_t>(xobject->RawData().size()))
    std::abort();
}

}  // namespace kestrel::fuzz
