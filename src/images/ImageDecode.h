// Images of PDF files turned back into pixels: an image XObject, or an
// inline image of a content stream, read from its dictionary, its filters
// undone (the image filter chain of objects/StreamFilters, with its
// decompression budget; JPEG data through libjpeg, CCITT fax data through
// the library's own decoder), its colour space, bit depth and "Decode"
// array applied, into a 24-bit RGB bitmap of the image's pixel size with
// an optional 8-bit mask.
//
// Objects come through a TResolver, so loaded documents and files read in
// place are decoded alike. Hostile images meet the limits of Limits.h: a
// bitmap is never larger than limits::kMaxDecodedImagePixels nor than its
// data's budget, and data that ends early leaves zero samples, never
// memory of the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "content/ContentLexer.h"
#include "content/Resolver.h"
#include "images/ColorManager.h"
#include "objects/Structure.h"

namespace kestrel {

enum class ImageMaskMode : uint8_t {
  None = 0,
  // The image is a stencil mask: painted in the fill colour where the mask
  // says so.
  Stencil = 1,
  // A stencil mask from a "Mask" stream.
  StencilStream = 2,
  // A soft mask from "SMask".
  Soft = 3,
  // Colour key masking from a "Mask" array.
  ColorKey = 4,
};

class TPDFImageDecoder {
 public:
  // `resolver` is borrowed and must outlive the decoder.
  explicit TPDFImageDecoder(TResolver& resolver);
  ~TPDFImageDecoder();
  TPDFImageDecoder(const TPDFImageDecoder&) = delete;
  TPDFImageDecoder& operator=(const TPDFImageDecoder&) = delete;

  // nullptr: the library's TPDFSimpleColorManager. Borrowed.
  void SetColorConverter(const TPDFColorManager* converter);
  // 24-bit colour, red in the low byte: what stencil masks paint.
  void SetFillColor(int32_t color) { fillColor_ = color; }
  // Keep CCITT data as a TIFF file (ProducedFile) as well.
  void SetWantFile(bool want) { wantFile_ = want; }

  // Decodes an image XObject. True when the bitmap holds the image: size
  // within the limits, every filter undone and the colour space known. On
  // false the bitmap may still hold what could be made (undecoded filters
  // leave their data to the pixel conversion), or nothing.
  bool Decode(const TPDFStream& image);
  // Decodes an inline image as the content lexer read it; `resources` are
  // those of the content (for a colour space named there), may be nullptr.
  bool DecodeInline(const TContentValue& image, const TPDFDictionary* resources);

  int32_t PixelWidth() const { return width_; }
  int32_t PixelHeight() const { return height_; }
  // Rows top first, three bytes (red, green, blue) a pixel; empty when the
  // image could not be decoded at all.
  const Bytes& Bitmap() const { return bitmap_; }
  ImageMaskMode MaskMode() const { return maskMode_; }
  // Opacity 0..255 a pixel, rows top first, MaskWidth() x MaskHeight() (a
  // soft or stencil mask stream has its own size); empty without a mask.
  const Bytes& Mask() const { return mask_; }
  int32_t MaskWidth() const { return maskWidth_; }
  int32_t MaskHeight() const { return maskHeight_; }
  // The colour space as resolved ("DeviceRGB", "Indexed", ...; empty when
  // unknown).
  const Bytes& ColorSpace() const { return colorSpace_; }
  // With SetWantFile: a one-page TIFF of CCITT data.
  const Bytes& ProducedFile() const { return producedFile_; }
  bool ProducedTiff() const { return producedTiff_; }

  // The bitmap as a Windows BMP file (24 bits, bottom-up rows); empty when
  // there is no bitmap.
  Bytes BitmapFile() const;
  // The pixel at (width / 2, height / 2) as a 24-bit colour, red in the low
  // byte; 0 when there is no bitmap.
  int32_t CenterColor() const;

 private:
  struct TSpace;
  struct TSamples;

  void Reset();
  bool DecodeDictionary(const TPDFDictionary& dict, std::string_view raw);
  bool ResolveSpace(TPDFObject* value, TSpace& space, int depth);
  void ReadMasks(const TPDFDictionary& dict);
  bool ToPixels(const TSamples& samples, const TSpace& space, const TPDFDictionary& dict);
  bool DecodeFax(std::string_view data, const TPDFDictionary* parms, const TSpace& space,
                 const TPDFDictionary& dict);
  bool DecodeJpeg(std::string_view data, const TPDFDictionary* parms, TSpace space,
                  const TPDFDictionary& dict);
  TPDFObject* Get(const TPDFDictionary& dict, std::string_view key) const;

  TResolver& resolver_;
  const TPDFColorManager* converter_;
  const TPDFDictionary* resources_ = nullptr;
  int32_t fillColor_ = 0;
  bool wantFile_ = false;
  bool isMaskDecoder_ = false;

  int32_t width_ = 0, height_ = 0;
  Bytes bitmap_;
  ImageMaskMode maskMode_ = ImageMaskMode::None;
  Bytes mask_;
  int32_t maskWidth_ = 0, maskHeight_ = 0;
  Bytes colorSpace_;
  Bytes producedFile_;
  bool producedTiff_ = false;
  // Colour key ranges of a "Mask" array, as sample values.
  std::vector<int64_t> colorKey_;
  // Inline images: their dictionary in a pool of their own.
  std::unique_ptr<TPDFStructure> inlinePool_;
};

// ------------------------------------------------------------ fax as TIFF
// A one-page little-endian TIFF file holding fax data as its single strip.
struct TPDFTIFFMaker {
  enum Kind : uint8_t {
    Group4 = 1,
    Group3OneD = 4,
    Group3TwoD = 5,
  };
  int32_t Columns = 0;
  int32_t Rows = 0;
  Kind Compression = Group4;
  // PhotometricInterpretation: 0 when 0 bits (the white runs of fax data)
  // show white, 1 when they show black.
  int Photometric = 0;
  // Group 3 lines are byte-aligned (fill bits before each end of line).
  bool ByteAligned = false;
  Bytes Strip;
  int32_t HorizontalResolution = 96;
  int32_t VerticalResolution = 96;

  Bytes File() const;
};

}  // namespace kestrel
