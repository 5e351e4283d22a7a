// Image files read into one plain decoded form, and that form written as a
// PDF image XObject.
//
// Each reader (BMP.h, PNG.h, TIFF.h, GIF.h, JPEG.h) takes the whole file, or a
// section of one, as bytes it does not keep, and gives a DecodedImage or
// nothing. A reader never throws, never reads outside the bytes it is given,
// and refuses an image whose size passes the limits of Limits.h before it
// allocates for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

using Bytes = std::string;
class TPDFStructure;
class TPDFStream;

// What the first bytes of a file say it is.
enum class ImageFileFormat : uint8_t {
  Unknown,
  PlaceableMetafile,
  EnhancedMetafile,
  Bmp,
  Jpeg,
  Tiff,
  Png,
  Gif,
};

// Tests in this order, the first that succeeds wins: placeable metafile
// (key 9AC6CDD7 and a matching checksum word), enhanced metafile (record 1
// with " EMF" at byte 40), BMP ("BM" with zero words at bytes 6 and 8), JPEG
// (FF D8), TIFF ("II" or "MM"), PNG (its eight-byte signature) and GIF
// ("GIF87a" or "GIF89a").
ImageFileFormat DetectImageFormat(std::string_view data);

// The resource kind an image file makes (returned to hosts as the image type).
enum class ImageKind : uint8_t { Metafile = 0, Jpeg = 1, Bitmap = 2, Tiff = 3, Png = 4 };

enum class ImageColorSpace : uint8_t { Gray, RGB, CMYK, Indexed };

// How DecodedImage::Data holds the picture.
enum class ImageEncoding : uint8_t {
  // Rows of samples, top row first, each RowBytes() long with the
  // components of a pixel together, bits packed from the most significant
  // end, 16-bit samples high byte first: what an image XObject holds once
  // its filters are undone.
  Samples,
  // A whole JPEG file, stored unchanged under DCTDecode.
  DCT,
  // CCITT fax data passed through in Strips, one image per strip.
  CCITT,
};

struct CCITTStrip {
  Bytes Data;
  int32_t Rows = 0;  // image rows the strip holds
};

struct DecodedImage {
  ImageKind Kind = ImageKind::Bitmap;
  int32_t Width = 0;
  int32_t Height = 0;
  int BitsPerComponent = 8;  // 1, 2, 4, 8 or 16
  ImageColorSpace ColorSpace = ImageColorSpace::Gray;
  // Indexed: the base colours, three bytes (red, green, blue) an entry,
  // 1 to 256 entries. An index past the last entry shows the last one.
  Bytes Palette;
  // The "Decode" array to write, empty for none ([1 0] inverts grey).
  std::vector<int> Decode;
  ImageEncoding Encoding = ImageEncoding::Samples;
  // Samples (RowBytes() * Height bytes) or the JPEG file.
  Bytes Data;
  // CCITT: the strips from the top down, their "K" parameter and whether
  // 1 bits are black.
  std::vector<CCITTStrip> Strips;
  int CCITTK = 0;
  bool BlackIs1 = false;
  // PNG and GIF samples are always stored Flate-compressed, whatever the
  // document's setting for images.
  bool AlwaysCompress = false;
  // As read from the file; 0 where it gives none. Units: 0 not given,
  // 1 aspect ratio only, 2 dots per inch, 3 dots per centimetre.
  int32_t HorizontalResolution = 0;
  int32_t VerticalResolution = 0;
  int32_t ResolutionUnits = 0;
  // Images in the file (a TIFF's pages) and which one this is, from 1.
  int32_t PageCount = 1;
  int32_t Page = 1;
  // The file had transparency (an alpha channel or transparent colours)
  // that the decoded image leaves out.
  bool DroppedTransparency = false;

  int Components() const;
  // Bytes in one row of samples.
  std::size_t RowBytes() const;
};

// Reads a BMP, JPEG, TIFF, PNG or GIF file. `imageIndex` picks a TIFF page:
// below 1 means the first, past the page count the last; other formats
// ignore it. Nothing for metafiles, unrecognized data and files the reader
// cannot use.
std::optional<DecodedImage> ReadImageFile(std::string_view data, int32_t imageIndex);

// The same for a file handed over: a JPEG file becomes the image's data
// without a copy (the pass-through costs no more than reading the file).
std::optional<DecodedImage> TakeImageFile(Bytes data, int32_t imageIndex);

// How many images the file holds: a TIFF's page count; 1 for a JPEG whose
// frame header gives a size, a BMP that loads, a PNG with a size and any
// GIF; 0 for metafiles and anything unrecognized.
int32_t CountImages(std::string_view data);

// Makes the XObject that shows `image` in `pool`. Samples are
// Flate-compressed when `compressSamples` is set or the image asks for it.
// CCITT data with several strips becomes a form XObject that stacks one
// image XObject per strip from the top down; those images are made
// indirect through the pool's AssignNumber and named by `newResourceName`.
// Nothing (nullptr) for an image that cannot be shown: no size, data
// shorter than the size calls for, or strips without a way to number them.
TPDFStream* NewImageXObject(TPDFStructure& pool, DecodedImage image, bool compressSamples,
                            const std::function<Bytes()>& newResourceName = {});

// ------------------------------------------------------------------ helpers
// Shared by the readers.
namespace imagefile {

// Bounds-checked numbers from file bytes; a read past the end gives 0.
inline uint32_t Byte(std::string_view d, std::size_t pos) {
  return pos < d.size() ? static_cast<uint8_t>(d[pos]) : 0u;
}
inline uint32_t LE16(std::string_view d, std::size_t pos) {
  return Byte(d, pos) | Byte(d, pos + 1) << 8;
}
inline uint32_t LE32(std::string_view d, std::size_t pos) {
  return LE16(d, pos) | LE16(d, pos + 2) << 16;
}
inline uint32_t BE16(std::string_view d, std::size_t pos) {
  return Byte(d, pos) << 8 | Byte(d, pos + 1);
}
inline uint32_t BE32(std::string_view d, std::size_t pos) {
  return BE16(d, pos) << 16 | BE16(d, pos + 2);
}
// True when [pos, pos + length) lies inside the data.
inline bool Fits(std::string_view d, std::size_t pos, std::size_t length) {
  return pos <= d.size() && length <= d.size() - pos;
}

// True when an image of `width` x `height` pixels whose samples take
// `decodedBytes` may be decoded from a file of `fileSize` bytes: the pixels
// within limits::kMaxImagePixels, and the pixels and the bytes each within
// the file's DecodeBudget.
bool SizeAllowed(uint64_t width, uint64_t height, uint64_t decodedBytes, std::size_t fileSize);
// The most decoded bytes, or pixels, a file of `fileSize` bytes may call for
// (limits::kMaxImageExpansion a byte, at least kImageExpansionAllowance).
uint64_t DecodeBudget(std::size_t fileSize);

}  // namespace imagefile

}  // namespace kestrel
