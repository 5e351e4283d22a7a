// Flate (zlib) compression and decompression of stream data, and the undoing
// of the TIFF and PNG predictors that may follow a Flate decode.
//
// No function here reports an error: a decoder hands back what it could
// decode, an encoder gives the empty result when it fails. Every decoder
// stops once its output reaches `maxOutput` bytes and keeps what it produced
// up to there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Limits.h"

namespace kestrel {

using Bytes = std::string;

// zlib-wrapped deflate at compression level 6. Empty input or any failure
// gives the empty result.
Bytes FlateEncode(std::string_view data);

// Inflates zlib-wrapped data. Decoding ends at the end of the compressed
// data, or at the first corrupt or missing byte, and the bytes produced up to
// there are the result; data that cannot even start (a bad header, say)
// gives the empty result.
Bytes FlateDecode(std::string_view data, std::size_t maxOutput = limits::kMaxDecodedStreamSize);

// FlateDecode followed by UndoPredictor.
Bytes FlateDecodeWithPredictor(std::string_view data, int predictor, int colors,
                               int bitsPerComponent, int columns,
                               std::size_t maxOutput = limits::kMaxDecodedStreamSize);

// Reverses a predictor on decoded sample rows; applied only for 8 bits per
// component:
//  - predictor 2 (TIFF) with 1, 3 or 4 colours: rows of `columns` pixels,
//    each byte after the first pixel of a row adds the same byte of the pixel
//    before it; only whole rows are touched, the rest stays as it is;
//  - predictor 10 and above (PNG): every row is a filter-type byte and
//    columns * colors data bytes; the result holds the decoded data bytes of
//    the whole rows only, without the filter-type bytes. A row size that is
//    not positive gives the empty result;
//  - anything else: the data unchanged.
Bytes UndoPredictor(Bytes data, int predictor, int colors, int bitsPerComponent, int columns);

}  // namespace kestrel
