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

// Reverses a predictor on decoded sample rows of 1, 2, 4, 8 or 16 bits per
// component (other sizes leave the data as it is). A row holds `columns`
// pixels of `colors` samples, (columns * colors * bits + 7) / 8 bytes:
//  - predictor 2 (TIFF) with 1, 3 or 4 colours: each sample after the first
//    pixel of a row adds the same sample of the pixel before it, modulo its
//    range; only whole rows are touched, the rest stays as it is;
//  - predictor 10 and above (PNG): every row is a filter-type byte and its
//    data bytes, the filters working on bytes a pixel apart (at least one
//    byte); the result holds the decoded data bytes of the whole rows only,
//    without the filter-type bytes. A row size that is not positive gives
//    the empty result;
//  - anything else: the data unchanged.
Bytes UndoPredictor(Bytes data, int predictor, int colors, int bitsPerComponent, int columns);

}  // namespace kestrel
