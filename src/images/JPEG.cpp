/*
 * Reads a JPEG file's header and wraps the whole file, unchanged, as a DCT-encoded image.
 * ReadJpegHeader walks the markers after FF D8 and collects resolution data until it reaches the
 * first frame header. ReadJpeg and TakeJpeg both run that walk first and then hand the header and
 * the file's bytes to JpegImage, which fills in the image description. ReadJpeg copies the bytes;
 * TakeJpeg moves them in.
 */
#include "images/JPEG.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "images/TIFF.h"

namespace kestrel {

using imagefile::BE16;
using imagefile::Byte;

namespace {

// Markers that carry no length field, so the walk steps past them without reading a segment.
bool StandAlone(uint32_t code) {
  return code == 0x01 || (code >= 0xD0 && code <= 0xD8);
}

int32_t Rounded(double v) {
  if (!(v > 0)) return 0;
  return static_cast<int32_t>(std::min(std::floor(v + 0.5), 2147483647.0));
}

}  // namespace

std::optional<JpegHeader> ReadJpegHeader(std::string_view d) {
  if (d.size() < 2 || Byte(d, 0) != 0xFF || Byte(d, 1) != 0xD8) return std::nullopt;
  JpegHeader header;
  std::size_t pos = 2;
  // Every step moves forward by at least one byte, so the walk ends.
  while (pos < d.size()) {
    // Every marker must start at an FF byte; anything else between segments makes the whole header
    // unreadable.
    if (Byte(d, pos) != 0xFF) return std::nullopt;
    while (pos < d.size() && Byte(d, pos) == 0xFF) ++pos;  // the marker and its fill bytes
    if (pos >= d.size()) break;
    const uint32_t code = Byte(d, pos++);
    if (StandAlone(code)) continue;
    if (code == 0xD9) break;  // the end of the image before any frame
    if (!imagefile::Fits(d, pos, 2)) break;
    // The length counts its own two bytes, so the segment's payload is length - 2 bytes, cut short
    // when the data ends first.
    const std::size_t length = BE16(d, pos);
    if (length < 2) return std::nullopt;
    const std::string_view segment = d.substr(pos + 2, std::min(length - 2, d.size() - pos - 2));
    // The first frame header ends the walk, so only resolution data that comes before it is used.
    if (code >= 0xC0 && code <= 0xC3) {
      if (segment.size() < 6) return std::nullopt;
      header.Precision = static_cast<int>(Byte(segment, 0));
      header.Height = static_cast<int32_t>(BE16(segment, 1));
      header.Width = static_cast<int32_t>(BE16(segment, 3));
      header.Components = static_cast<int>(Byte(segment, 5));
      if (header.Width == 0 || header.Height == 0) return std::nullopt;
      return header;
    }
    if (code == 0xE0 && segment.size() >= 12 && segment.substr(0, 5) == std::string_view("JFIF\0", 5)) {
      // The JFIF payload is the 5-byte identifier, 2 version bytes, the unit byte at 7 and the two
      // densities at 8 and 10. Adding 1 keeps 0 free to mean "no resolution data".
      header.ResolutionUnits = static_cast<int32_t>(Byte(segment, 7)) + 1;
      header.HorizontalResolution = static_cast<int32_t>(BE16(segment, 8));
      header.VerticalResolution = static_cast<int32_t>(BE16(segment, 10));
    } else if (code == 0xE1 && segment.size() > 6 &&
               segment.substr(0, 5) == std::string_view("Exif\0", 5)) {
      double x = 0, y = 0;
      // Any later JFIF or Exif segment overwrites the values taken from an earlier one.
      if (ReadTiffResolution(segment.substr(6), x, y)) {
        header.HorizontalResolution = Rounded(x);
        header.VerticalResolution = Rounded(y);
        header.ResolutionUnits = 2;
      }
    }
    // The length is counted from the start of the length field, so this lands on the next marker.
    pos += length;
  }
  return std::nullopt;
}

namespace {

DecodedImage JpegImage(const JpegHeader& header, Bytes file) {
  DecodedImage image;
  image.Kind = ImageKind::Jpeg;
  image.Encoding = ImageEncoding::DCT;
  image.Width = header.Width;
  image.Height = header.Height;
  image.BitsPerComponent = 8;
  if (header.Components == 1) {
    image.ColorSpace = ImageColorSpace::Gray;
  } else if (header.Components == 4) {
    image.ColorSpace = ImageColorSpace::CMYK;
    // The inverting pair per component turns each of the four channels upside down.
    image.Decode = {1, 0, 1, 0, 1, 0, 1, 0};
  } else {
    image.ColorSpace = ImageColorSpace::RGB;
  }
  image.HorizontalResolution = header.HorizontalResolution;
  image.VerticalResolution = header.VerticalResolution;
  image.ResolutionUnits = header.ResolutionUnits;
  image.Data = std::move(file);
  return image;
}

}  // namespace

std::optional<DecodedImage> ReadJpeg(std::string_view d) {
  const std::optional<JpegHeader> header = ReadJpegHeader(d);
  if (!header) return std::nullopt;
  // Bytes(d) copies the data, while TakeJpeg moves the caller's buffer.
  return JpegImage(*header, Bytes(d));
}

std::optional<DecodedImage> TakeJpeg(Bytes file) {
  const std::optional<JpegHeader> header = ReadJpegHeader(file);
  if (!header) return std::nullopt;
  return JpegImage(*header, std::move(file));
}

}  // namespace kestrel
