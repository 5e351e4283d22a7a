// image_probe FILE OUTPREFIX [IMAGEINDEX] [--compress]
//
// Reads an image file with the library's readers and reports what they made,
// for the checks that compare it with outside decoders:
//   stdout           one line of JSON: the detected format, the page count,
//                    and for an accepted file the decoded image's
//                    properties;
//   OUTPREFIX.samples the decoded samples (images held as samples);
//   OUTPREFIX.pdf     a one-page PDF made through the image functions of the
//                    API object: the file added, drawn at one point a pixel
//                    and saved (the properties those functions report are
//                    in the JSON line as "api").
// Exit status 0 when the file was read, 3 when a reader refused it, 2 on a
// usage or output error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/API.h"
#include "images/ImageDecoder.h"
#include "platform/Files.h"

using namespace kestrel;

namespace {

const char* FormatName(ImageFileFormat f) {
  switch (f) {
    case ImageFileFormat::PlaceableMetafile:
      return "wmf";
    case ImageFileFormat::EnhancedMetafile:
      return "emf";
    case ImageFileFormat::Bmp:
      return "bmp";
    case ImageFileFormat::Jpeg:
      return "jpeg";
    case ImageFileFormat::Tiff:
      return "tiff";
    case ImageFileFormat::Png:
      return "png";
    case ImageFileFormat::Gif:
      return "gif";
    default:
      return "unknown";
  }
}

const char* SpaceName(ImageColorSpace s) {
  switch (s) {
    case ImageColorSpace::Gray:
      return "gray";
    case ImageColorSpace::RGB:
      return "rgb";
    case ImageColorSpace::CMYK:
      return "cmyk";
    case ImageColorSpace::Indexed:
      return "indexed";
  }
  return "?";
}

const char* EncodingName(ImageEncoding e) {
  switch (e) {
    case ImageEncoding::Samples:
      return "samples";
    case ImageEncoding::DCT:
      return "dct";
    case ImageEncoding::CCITT:
      return "ccitt";
  }
  return "?";
}

std::string Hex(const Bytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The file added through the API object's image functions (what the
// exported functions call), drawn one point a pixel at the top left of page
// 1 and saved. The properties the image functions report go into `json`.
bool WritePdf(const std::string& path, const std::string& file, int32_t index, bool compress,
              std::string& json) {
  TKestrel0712 api;
  if (compress) api.CompressImages(1);
  const int32_t id = api.AddImageFromFile(file, index);
  if (id == 0 || api.SelectedImage() != id || api.ImageCount() != 1) return false;
  json += ", \"api\": {\"width\": " + std::to_string(api.ImageWidth()) +
          ", \"height\": " + std::to_string(api.ImageHeight()) +
          ", \"kind\": " + std::to_string(api.ImageType()) +
          ", \"xres\": " + std::to_string(api.ImageHorizontalResolution()) +
          ", \"yres\": " + std::to_string(api.ImageVerticalResolution()) +
          ", \"units\": " + std::to_string(api.ImageResolutionUnits()) +
          ", \"pagecount\": " + std::to_string(api.GetImagePageCount(file)) + "}";
  return api.DrawScaledImage(0, api.PageHeight(), 1) == 1 && api.SaveToFile(path) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: image_probe FILE OUTPREFIX [IMAGEINDEX] [--compress]\n");
    return 2;
  }
  const std::string file = argv[1], prefix = argv[2];
  int32_t index = 1;
  bool compress = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--compress") {
      compress = true;
    } else {
      index = static_cast<int32_t>(std::atoi(argv[i]));
    }
  }
  Bytes data;
  if (!platform::ReadWholeFile(file, data)) {
    std::fprintf(stderr, "image_probe: cannot read %s\n", file.c_str());
    return 2;
  }
  const ImageFileFormat format = DetectImageFormat(data);
  const int32_t count = CountImages(data);
  std::optional<DecodedImage> image = ReadImageFile(data, index);
  std::string json = std::string("{\"format\": \"") + FormatName(format) +
                     "\", \"count\": " + std::to_string(count) +
                     ", \"accepted\": " + (image ? "true" : "false");
  if (!image) {
    // The image functions refuse it as well, and the list stays empty.
    TKestrel0712 api;
    const bool refused = api.AddImageFromFile(file, index) == 0 && api.ImageCount() == 0;
    std::printf("%s, \"apirefused\": %s}\n", json.c_str(), refused ? "true" : "false");
    return 3;
  }
  const DecodedImage& im = *image;
  std::string decode;
  for (int v : im.Decode) decode += (decode.empty() ? "" : ", ") + std::to_string(v);
  json += ", \"kind\": " + std::to_string(static_cast<int>(im.Kind)) +
          ", \"width\": " + std::to_string(im.Width) +
          ", \"height\": " + std::to_string(im.Height) +
          ", \"bpc\": " + std::to_string(im.BitsPerComponent) + ", \"colorspace\": \"" +
          SpaceName(im.ColorSpace) + "\", \"palette\": \"" + Hex(im.Palette) +
          "\", \"decode\": [" + decode + "], \"encoding\": \"" + EncodingName(im.Encoding) +
          "\", \"strips\": " + std::to_string(im.Strips.size()) +
          ", \"page\": " + std::to_string(im.Page) +
          ", \"pagecount\": " + std::to_string(im.PageCount) +
          ", \"xres\": " + std::to_string(im.HorizontalResolution) +
          ", \"yres\": " + std::to_string(im.VerticalResolution) +
          ", \"units\": " + std::to_string(im.ResolutionUnits) +
          ", \"droppedtransparency\": " + (im.DroppedTransparency ? "true" : "false") +
          ", \"samplebytes\": " + std::to_string(im.Data.size());
  if (im.Encoding == ImageEncoding::Samples &&
      !platform::WriteWholeFile(prefix + ".samples", im.Data))
    return 2;
  if (!WritePdf(prefix + ".pdf", file, index, compress, json)) {
    std::fprintf(stderr, "image_probe: the image functions could not add and place %s\n",
                 file.c_str());
    return 2;
  }
  std::printf("%s}\n", json.c_str());
  return 0;
}
