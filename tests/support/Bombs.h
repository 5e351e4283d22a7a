// Decompression bombs made at test time, cheaply: zlib data that inflates
// to far more bytes than it takes to make.
#pragma once

#include <cstddef>
#include <string>

namespace kestrel::testing {

// A complete zlib stream that inflates to `mebibytes` MiB of zero bytes
// (about 1 KB of it per MiB). Each MiB is compressed on its own after a full
// flush, so its compressed bytes are the same every time and are repeated
// rather than compressed again.
std::string FlateZeros(std::size_t mebibytes);

// FlateZeros(mebibytes) compressed once more: data for two Flate filters.
std::string FlateTwice(std::size_t mebibytes);

}  // namespace kestrel::testing
