// image_probe FILE OUTPREFIX [IMAGEINDEX] [--compress]
//
// Reads an image file with the library's readers and reports what they made,
// for the checks that compare it with outside decoders:
//   stdout           one line of JSON: the detected format, the page count,
//                    and for an accepted file the decoded image's
//                    properties;
//   OUTPREFIX.samples the decoded samples (images held as samples);
//   OUTPREFIX.pdf     a one-page PDF whose page is the image's XObject drawn
//                    at one point a pixel.
// Exit status 0 when the file was read, 3 when a reader refused it, 2 on a
// usage or output error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "images/ImageDecoder.h"
#include "objects/Structure.h"
#include "platform/Files.h"
#include "support/PdfText.h"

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

// The XObject on a page of width x height points, objects 1 to 5 and the
// strip images from 6 on.
bool WritePdf(const std::string& path, DecodedImage image, bool compress) {
  TPDFStructure pool;
  std::vector<TPDFObject*> extra;
  pool.AssignNumber = [&](TPDFObject* obj) -> std::pair<int32_t, int32_t> {
    extra.push_back(obj);
    return {static_cast<int32_t>(5 + extra.size()), 0};
  };
  int strip = 0;
  const int32_t w = image.Width, h = image.Height;
  TPDFStream* xobject = NewImageXObject(pool, std::move(image), compress,
                                        [&] { return "Strip" + std::to_string(++strip); });
  if (!xobject) return false;
  const std::string size = std::to_string(w) + " " + std::to_string(h);
  const std::string content = "q " + std::to_string(w) + " 0 0 " + std::to_string(h) +
                              " 0 0 cm /Im0 Do Q\n";
  kestrel::testing::PdfText pdf;
  pdf.Header("1.4")
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 " + size +
                     " ] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>")
      .Stream(4, "", content)
      .Object(5, xobject->Serialize());
  for (std::size_t i = 0; i < extra.size(); ++i)
    pdf.Object(static_cast<int>(6 + i), extra[i]->Serialize());
  pdf.XRefTable().Trailer("/Size " + std::to_string(6 + extra.size()) + " /Root 1 0 R").StartXRef();
  return platform::WriteWholeFile(path, pdf.Text());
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
    std::printf("%s}\n", json.c_str());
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
          ", \"samplebytes\": " + std::to_string(im.Data.size()) + "}";
  if (im.Encoding == ImageEncoding::Samples &&
      !platform::WriteWholeFile(prefix + ".samples", im.Data))
    return 2;
  if (!WritePdf(prefix + ".pdf", std::move(*image), compress)) {
    std::fprintf(stderr, "image_probe: no XObject for %s\n", file.c_str());
    return 2;
  }
  std::printf("%s\n", json.c_str());
  return 0;
}
