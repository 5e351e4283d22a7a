/*
 * Recognises image files by their first bytes, passes them to the reader for their format, and
 * turns a DecodedImage into a PDF image XObject inside a pool. ReadImageFile, TakeImageFile and
 * CountImages all dispatch on DetectImageFormat's answer, so a format it does not report is
 * neither read nor counted. NewImageXObject picks a shape by encoding: CCITT strips become one
 * image or a form stacking numbered strip images, DCT data is stored unchanged, and samples are
 * checked against RowBytes and optionally Flate-compressed. SizeAllowed and DecodeBudget give the
 * readers one shared size rule.
 */
#include "images/ImageDecoder.h"

#include <algorithm>
#include <utility>

#include "Limits.h"
#include "content/ContentWriter.h"
#include "images/BMP.h"
#include "images/GIF.h"
#include "images/JPEG.h"
#include "images/PNG.h"
#include "images/TIFF.h"
#include "objects/Flate.h"
#include "objects/Structure.h"

namespace kestrel {

using imagefile::Byte;
using imagefile::LE16;
using imagefile::LE32;

// ---------------------------------------------------------------- detection

ImageFileFormat DetectImageFormat(std::string_view d) {
  // The checksum is the XOR of the first ten little-endian words (bytes 0 to 19), which must equal
  // the word at byte 20; a file with the key but a wrong checksum falls through to the later
  // tests.
  if (d.size() >= 22 && LE32(d, 0) == 0x9AC6CDD7u) {
    uint32_t check = 0;
    for (std::size_t i = 0; i < 10; ++i) check ^= LE16(d, 2 * i);
    if (check == LE16(d, 20)) return ImageFileFormat::PlaceableMetafile;
  }
  if (d.size() >= 44 && LE32(d, 0) == 1 && LE32(d, 40) == 0x464D4520u)
    return ImageFileFormat::EnhancedMetafile;
  // The zero words at bytes 6 and 8 keep other data that merely starts with these two bytes from
  // being taken for a BMP.
  if (d.size() >= 10 && LE16(d, 0) == 0x4D42 && LE16(d, 6) == 0 && LE16(d, 8) == 0)
    return ImageFileFormat::Bmp;
  if (d.size() >= 2 && Byte(d, 0) == 0xFF && Byte(d, 1) == 0xD8) return ImageFileFormat::Jpeg;
  if (d.size() >= 2 && (d.substr(0, 2) == "II" || d.substr(0, 2) == "MM"))
    return ImageFileFormat::Tiff;
  if (d.size() >= 8 && d.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
    return ImageFileFormat::Png;
  if (d.size() >= 6 && (d.substr(0, 6) == "GIF87a" || d.substr(0, 6) == "GIF89a"))
    return ImageFileFormat::Gif;
  return ImageFileFormat::Unknown;
}

// ---------------------------------------------------------------- reading

std::optional<DecodedImage> ReadImageFile(std::string_view data, int32_t imageIndex) {
  switch (DetectImageFormat(data)) {
    case ImageFileFormat::Bmp:
      return ReadBmp(data);
    case ImageFileFormat::Jpeg:
      return ReadJpeg(data);
    case ImageFileFormat::Tiff:
      return ReadTiff(data, imageIndex);
    case ImageFileFormat::Png:
      return ReadPng(data);
    case ImageFileFormat::Gif:
      return ReadGif(data);
    default:
      return std::nullopt;
  }
}

// Only JPEG data is moved into the image; every other format is read through a view of `data`,
// which lives until the call returns.
std::optional<DecodedImage> TakeImageFile(Bytes data, int32_t imageIndex) {
  if (DetectImageFormat(data) == ImageFileFormat::Jpeg) return TakeJpeg(std::move(data));
  return ReadImageFile(data, imageIndex);
}

int32_t CountImages(std::string_view data) {
  switch (DetectImageFormat(data)) {
    case ImageFileFormat::Bmp:
      return BmpLoads(data) ? 1 : 0;
    case ImageFileFormat::Jpeg:
      return ReadJpegHeader(data).has_value() ? 1 : 0;
    case ImageFileFormat::Tiff:
      return CountTiffPages(data);
    case ImageFileFormat::Png:
      return PngHasSize(data) ? 1 : 0;
    case ImageFileFormat::Gif:
      // GIF is counted as one image without checking that it can be read.
      return 1;
    default:
      return 0;
  }
}

int DecodedImage::Components() const {
  switch (ColorSpace) {
    case ImageColorSpace::RGB:
      return 3;
    case ImageColorSpace::CMYK:
      return 4;
    default:
      return 1;
  }
}

// Width is clamped at 0, so a negative width gives 0 bytes. For example, 3 RGB pixels at 16 bits
// give 3 * 3 * 16 = 144 bits, or 18 bytes; 10 grey 1-bit pixels give 10 bits, rounded up to 2
// bytes.
std::size_t DecodedImage::RowBytes() const {
  const uint64_t bits = static_cast<uint64_t>(std::max(Width, 0)) * Components() *
                        static_cast<uint64_t>(BitsPerComponent);
  return static_cast<std::size_t>((bits + 7) / 8);
}

namespace imagefile {

// A small file still gets at least kImageExpansionAllowance; beyond that the budget grows with the
// file size.
uint64_t DecodeBudget(std::size_t fileSize) {
  return std::max<uint64_t>(limits::kImageExpansionAllowance,
                            static_cast<uint64_t>(fileSize) * limits::kMaxImageExpansion);
}

bool SizeAllowed(uint64_t width, uint64_t height, uint64_t decodedBytes, std::size_t fileSize) {
  // Each side is capped at INT32_MAX, so width * height stays below 2^62 and cannot overflow
  // uint64_t.
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
  if (width * height > limits::kMaxImagePixels) return false;
  // The work of decoding grows with the pixels as much as with the bytes
  // (a 1-bit image has eight pixels a byte), so both are held to the budget.
  return std::max(decodedBytes, width * height) <= DecodeBudget(fileSize);
}

}  // namespace imagefile

// ---------------------------------------------------------------- XObject

namespace {

TPDFObject* ColorSpaceObject(TPDFStructure& pool, const DecodedImage& image) {
  switch (image.ColorSpace) {
    case ImageColorSpace::Gray:
      return pool.SharedName("DeviceGray");
    case ImageColorSpace::RGB:
      return pool.SharedName("DeviceRGB");
    case ImageColorSpace::CMYK:
      return pool.SharedName("DeviceCMYK");
    case ImageColorSpace::Indexed: {
      TPDFArray* cs = pool.NewEmptyArray();
      cs->Add(pool.SharedName("Indexed"));
      cs->Add(pool.SharedName("DeviceRGB"));
      // The PDF high index is the entry count minus one: a 6-byte palette of two colours gives 1.
      cs->Add(pool.NewNumber(static_cast<double>(image.Palette.size() / 3 - 1)));
      cs->Add(pool.NewString(image.Palette, TPDFString::Hex));
      return cs;
    }
  }
  // Reached only for a value outside the enumerators, which is written as grey.
  return pool.SharedName("DeviceGray");
}

bool ValidBits(const DecodedImage& image) {
  switch (image.BitsPerComponent) {
    case 1:
    case 2:
    case 4:
    case 8:
      return true;
    case 16:
      // Indexed images cannot use 16-bit samples in PDF, so those are refused.
      return image.ColorSpace != ImageColorSpace::Indexed;
    default:
      return false;
  }
}

void SetCommonEntries(TPDFStructure& pool, TPDFDictionary* dict, const DecodedImage& image,
                      bool withType, int32_t height) {
  // Strip images inside a stacking form pass false and get no Type entry.
  if (withType) dict->SetValueByName("Type", pool.SharedName("XObject"));
  dict->SetValueByName("Subtype", pool.SharedName("Image"));
  dict->SetValueByName("Width", pool.NewNumber(image.Width));
  dict->SetValueByName("Height", pool.NewNumber(height));
  dict->SetValueByName("ColorSpace", ColorSpaceObject(pool, image));
}

// One CCITT strip as an image of its own.
TPDFStream* NewStripImage(TPDFStructure& pool, const DecodedImage& image, CCITTStrip strip) {
  TPDFStream* stream = pool.NewStream({});
  TPDFDictionary* dict = stream->Dictionary();
  SetCommonEntries(pool, dict, image, false, strip.Rows);
  dict->SetValueByName("BitsPerComponent", pool.NewNumber(1));
  dict->SetValueByName("Filter", pool.SharedName("CCITTFaxDecode"));
  TPDFDictionary* parms = pool.NewDictionary();
  parms->SetValueByName("K", pool.NewNumber(image.CCITTK));
  parms->SetValueByName("Columns", pool.NewNumber(image.Width));
  parms->SetValueByName("Rows", pool.NewNumber(strip.Rows));
  if (image.BlackIs1) parms->SetValueByName("BlackIs1", pool.NewBoolean(true));
  dict->SetValueByName("DecodeParms", parms);
  stream->SetRawData(std::move(strip.Data));
  return stream;
}

// The form that stacks several strip images in the unit square, the first
// at the top: each is drawn (rows / height) high, its bottom at
// 1 - (rows of it and every strip above) / height.
TPDFStream* NewStripForm(TPDFStructure& pool, DecodedImage& image,
                         const std::function<Bytes()>& newResourceName) {
  // Every strip image must be made indirect and named, so without both callbacks no form can be
  // built.
  if (!pool.AssignNumber || !newResourceName) return nullptr;
  TPDFDictionary* xobjects = pool.NewDictionary();
  TPDFContentWriter content(pool.Precision());
  const double height = image.Height;
  int64_t rowsSoFar = 0;
  for (CCITTStrip& strip : image.Strips) {
    const int32_t rows = strip.Rows;
    rowsSoFar += rows;
    TPDFStream* stripImage = NewStripImage(pool, image, std::move(strip));
    const auto [number, generation] = pool.AssignNumber(stripImage);
    // When numbering fails, the strip image and the XObject dictionary built so far are released
    // and no form is returned.
    if (number <= 0) {
      stripImage->Release();
      xobjects->Release();
      return nullptr;
    }
    const Bytes name = newResourceName();
    xobjects->SetValueByName(name, pool.NewReference(number, generation));
    // One line a strip: "q 1 0 0 h 0 y cm /name Do Q".
    content.Word("q").Number(1).Number(0).Number(0).Number(rows / height).Number(0);
    content.Number(1.0 - static_cast<double>(rowsSoFar) / height).Word("cm").Name(name);
    content.Word("Do").Op("Q");
  }
  TPDFStream* form = pool.NewStream({});
  TPDFDictionary* dict = form->Dictionary();
  dict->SetValueByName("Subtype", pool.SharedName("Form"));
  dict->SetValueByName("BBox", pool.NewNumberArray(std::vector<int32_t>{0, 0, 1, 1}, 3));
  TPDFDictionary* resources = pool.NewDictionary();
  resources->SetValueByName("XObject", xobjects);
  dict->SetValueByName("Resources", resources);
  form->SetData(content.Text(), true);
  return form;
}

}  // namespace

TPDFStream* NewImageXObject(TPDFStructure& pool, DecodedImage image, bool compressSamples,
                            const std::function<Bytes()>& newResourceName) {
  // Checked before any stream is made, so a refused image allocates nothing in the pool.
  if (image.Width <= 0 || image.Height <= 0) return nullptr;
  // A palette must hold whole RGB triples, from 1 to 256 entries (at most 768 bytes).
  if (image.ColorSpace == ImageColorSpace::Indexed &&
      (image.Palette.empty() || image.Palette.size() % 3 != 0 || image.Palette.size() > 768))
    return nullptr;

  if (image.Encoding == ImageEncoding::CCITT) {
    if (image.Strips.empty()) return nullptr;
    // `image` is a copy owned by this call, so its strips can be moved out.
    if (image.Strips.size() > 1) return NewStripForm(pool, image, newResourceName);
    return NewStripImage(pool, image, std::move(image.Strips.front()));
  }

  TPDFStream* stream = pool.NewStream({});
  TPDFDictionary* dict = stream->Dictionary();
  auto addDecode = [&] {
    if (!image.Decode.empty())
      dict->SetValueByName("Decode", pool.NewNumberArray(image.Decode,
                                                         static_cast<int>(image.Decode.size()) - 1));
  };

  // JPEG data is stored without comparing it against Width, Height or RowBytes; its bit depth is
  // always written as 8.
  if (image.Encoding == ImageEncoding::DCT) {
    SetCommonEntries(pool, dict, image, true, image.Height);
    addDecode();
    dict->SetValueByName("BitsPerComponent", pool.NewNumber(8));
    dict->SetValueByName("Filter", pool.SharedName("DCTDecode"));
    stream->SetRawData(std::move(image.Data));
    return stream;
  }

  // Sample data must match the size exactly; a 10 by 5 grey 1-bit image needs 2 * 5 = 10 bytes,
  // and both shorter and longer data are refused.
  if (!ValidBits(image) ||
      image.Data.size() != image.RowBytes() * static_cast<std::size_t>(image.Height)) {
    stream->Release();
    return nullptr;
  }
  SetCommonEntries(pool, dict, image, true, image.Height);
  dict->SetValueByName("BitsPerComponent", pool.NewNumber(image.BitsPerComponent));
  Bytes data;
  if (compressSamples || image.AlwaysCompress) data = FlateEncode(image.Data);
  // An empty Flate result, or no compression requested, leaves the raw samples in place with no
  // Filter entry.
  if (!data.empty()) {
    dict->SetValueByName("Filter", pool.SharedName("FlateDecode"));
  } else {
    data = std::move(image.Data);
  }
  addDecode();
  stream->SetRawData(std::move(data));
  return stream;
}

}  // namespace kestrel
