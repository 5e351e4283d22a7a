#include "images/DCT.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "Limits.h"
#include "images/ImageDecoder.h"

namespace kestrel {

namespace {

struct ErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
};

void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->Jump, 1);
}
// libjpeg's warnings (corrupt data it worked around) are not printed.
void OnMessage(j_common_ptr) {}

// Everything that libjpeg may leave by its error exit lives in `info` and
// `out`, which the caller owns: no object with a destructor is skipped.
bool Run(jpeg_decompress_struct& info, ErrorManager& errors, std::string_view data,
         int colorTransform, TDCTImage& out) {
  if (setjmp(errors.Jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  const int components = info.num_components;
  if (components != 1 && components != 3 && components != 4) return false;
  const uint64_t pixels = uint64_t{info.image_width} * info.image_height;
  if (pixels == 0 || pixels > limits::kMaxDecodedImagePixels ||
      pixels > imagefile::DecodeBudget(data.size()))
    return false;
  if (components == 1) {
    info.out_color_space = JCS_GRAYSCALE;
  } else if (components == 3) {
    // Without a transform the components are RGB already.
    if (colorTransform == 0) info.jpeg_color_space = JCS_RGB;
    if (colorTransform == 1) info.jpeg_color_space = JCS_YCbCr;
    info.out_color_space = JCS_RGB;
  } else {
    if (colorTransform == 0) info.jpeg_color_space = JCS_CMYK;
    if (colorTransform == 1) info.jpeg_color_space = JCS_YCCK;
    info.out_color_space = JCS_CMYK;
  }
  jpeg_start_decompress(&info);
  if (info.output_components != components) return false;
  const std::size_t stride = std::size_t{info.output_width} * static_cast<std::size_t>(components);
  out.Width = static_cast<int32_t>(info.output_width);
  out.Height = static_cast<int32_t>(info.output_height);
  out.Components = components;
  out.Samples.assign(stride * info.output_height, '\0');
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out.Samples.data() + stride * info.output_scanline);
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
  }
  // Not finished: data after the last row is of no interest, and
  // jpeg_destroy_decompress lets go of everything.
  return true;
}

}  // namespace

bool DecodeDCT(std::string_view data, int colorTransform, TDCTImage& out) {
  out = TDCTImage();
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = OnError;
  errors.Base.output_message = OnMessage;
  const bool ok = Run(info, errors, data, colorTransform, out);
  jpeg_destroy_decompress(&info);
  if (!ok) out = TDCTImage();
  return ok;
}

}  // namespace kestrel
