// The image resources of a document: the list of images the host added, the
// selected image, their masks and decode arrays, and their placement on the
// selected page.
//
// An image owns one XObject of the document, made when the image is added
// (an image XObject, or a form XObject that stacks the strips of a
// multi-strip fax page). The image keeps the XObject's object number, not a
// pointer, and finds the XObject again on every use, so an object the
// document unloads or parses again is simply found again. An image reaches
// a canvas only when it is placed there (or swapped in by Replace): placing
// enters its resource name in the canvas's "XObject" resources and writes
// "q ... cm /Name Do Q" through the canvas's operator writer. The exported
// calls place on the selected page's canvas (TPDFCanvases::Current()).
//
// Images are named to the host by identifiers from the process-wide
// counter, each checked against this document's list before use, so an
// identifier of another document, a stale one or an invented number fails
// cleanly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/Canvas.h"
#include "document/Document.h"
#include "images/ImageDecoder.h"

namespace kestrel {

class TPDFImage {
 public:
  // The host's identifier.
  int32_t Id = 0;
  // The bytes SaveSourceData writes: nothing for images added from files
  // (images found in loaded documents will hold an image file here).
  Bytes SourceData;
  // "KestrelIm" and eight hexadecimal digits, unique in the document.
  Bytes ResourceName;
  // The XObject: an indirect object of the document.
  int32_t ObjectNumber = 0;
  int32_t ObjectGeneration = 0;
  int32_t PixelWidth = 0;
  int32_t PixelHeight = 0;
  ImageKind Kind = ImageKind::Bitmap;
  // The document's setting for compressing samples when the image was made.
  bool CompressSamples = false;
  // As read from the file, 0 where it gives none; units 0 not given, 1 no
  // unit (aspect ratio only), 2 dots per inch, 3 dots per centimetre.
  int32_t HorizontalResolution = 0;
  int32_t VerticalResolution = 0;
  int32_t ResolutionUnits = 0;
  // 24-bit colour (red in the low byte) reported to the host; white for
  // images added from files.
  int32_t FillColor = 0xFFFFFF;
};

class TPDFImageList : public TDocumentState {
 public:
  explicit TPDFImageList(TPDFDocument& document) : document_(document) {}
  static TPDFImageList& Of(TPDFDocument& document) { return document.State<TPDFImageList>(); }

  TPDFImageList(const TPDFImageList&) = delete;
  TPDFImageList& operator=(const TPDFImageList&) = delete;

  // ---- adding
  // Reads a BMP, JPEG, TIFF, PNG or GIF file (or the bytes of one) into a
  // new image, appended to the list and selected; `imageIndex` picks a
  // TIFF page (below 1 the first, past the last page the last). A
  // placeable WMF or an EMF becomes a form XObject that draws it
  // (Metafile.h). The new image's identifier, or 0 when the file is missing
  // or unreadable, the section lies outside the file, the data is no image
  // the readers take or the document has no room for another object;
  // the selection then stays as it was. JPEG files are stored unchanged.
  int32_t AddFromFile(const std::string& fileName, int32_t imageIndex);
  // The `length` bytes at `offset`; both must be positive (offset 0
  // allowed) and the section must lie inside the file.
  int32_t AddFromFileSection(const std::string& fileName, int64_t offset, int64_t length,
                             int32_t imageIndex);
  int32_t AddFromBytes(Bytes data, int32_t imageIndex);
  // How many images the file holds (a TIFF's pages; 1 for other images the
  // readers take; 0 for metafiles, unrecognized and missing files).
  static int32_t CountImagesInFile(const std::string& fileName);
  // Appends every image XObject the pages' resources offer (through the
  // forms they hold, whose resources may be indirect, each form searched
  // once and no deeper than limits::kMaxFormDepth), each object once, in
  // the order first met: its pixel size, the colour of its centre pixel as
  // fill colour, and as source data a BMP file of its pixels, or a TIFF
  // file of CCITT fax data (Kind Tiff). Images already in the list are
  // added again. The selection stays. The number added.
  int32_t FindImages();

  // ---- the list and the selection
  int32_t Count() const { return static_cast<int32_t>(images_.size()); }
  // Identifier of image `index` (1-based), 0 out of range.
  int32_t IdAt(int32_t index) const;
  // The image of this document with that identifier, or nothing.
  TPDFImage* Find(int32_t id) const;
  // False, and the selection stays, when `id` names no image of the list.
  bool Select(int32_t id);
  // The selected image, or nothing.
  TPDFImage* Selected() const { return selected_; }
  int32_t SelectedId() const { return selected_ ? selected_->Id : 0; }
  // Selects the first image, or none when the list is empty (when the
  // document becomes the selected one).
  void SelectFirst() { selected_ = images_.empty() ? nullptr : images_.front().get(); }
  // A new reference to the selected image's XObject (the caller owns it),
  // for entries such as a page's thumbnail; nothing when no image is
  // selected.
  TPDFIndRef* NewSelectedImageReference();
  // The dictionary of the image's XObject, or nothing when the object is
  // gone or no stream.
  TPDFDictionary* XObjectDictionary(const TPDFImage& image);

  // ---- masks and decoding of the selected image (false: none selected)
  // "Mask" becomes the colour key array [from1 to1 from2 to2 ...]: each
  // value clamped to 0..1 and scaled to the nearest of 0..255 (halves to
  // even). `from` and `to` have one value per colour component.
  bool SetColorKeyMask(const std::vector<double>& from, const std::vector<double>& to);
  // Image `maskId` of this list becomes the selected image's "Mask" when it
  // is a stencil mask, its "SMask" when it is a plain grey image. False for
  // any other image, an unknown identifier, or the selected image itself.
  bool SetMaskFromImage(int32_t maskId);
  // Type 1: a 1-bit grey image becomes a stencil mask ("ImageMask" true, no
  // colour space or masks). Type 2: a grey image (a stencil mask given its
  // grey colour space back first) becomes a plain image ("ImageMask"
  // false, no masks). False, and nothing changes, otherwise.
  bool SetAsMask(int32_t maskType);
  // `reset`: removes "Decode" (true). Otherwise a plain decode array of the
  // image's colour space, [0 1 ...] or [1 0 ...], is turned into the other
  // (true); an image without one gets the inverting array (false); any
  // other array stays (false).
  bool Reverse(bool reset);
  // Writes the selected image's SourceData to the file (an empty file when
  // it holds nothing). False when none is selected or the file cannot be
  // written.
  bool SaveSourceData(const std::string& fileName);

  // ---- placement on the selected page (caller units and origin)
  // Each enters the image in the page's "XObject" resources and writes
  // "q", the fill colour when the image is a stencil mask and the colour is
  // pending (inside "q", so it stays pending), the placing matrices,
  // "/Name Do" and "Q". False, and nothing written, when no image is
  // selected, no page is selected, or an argument is not a finite number
  // once converted.
  // The image's top-left corner at (left, top), `width` by `height`.
  bool Draw(double left, double top, double width, double height);
  // The same at `scale` points a pixel (not unit-converted).
  bool DrawScaled(double left, double top, double scale);
  // (left, top) is the image's lower-left corner and the centre of a
  // rotation by `angle` degrees counter-clockwise.
  bool DrawRotated(double left, double top, double width, double height, double angle);
  // Fits the image, aspect ratio kept (pixels made square by the
  // resolutions), into the box whose top-left corner is (left, top):
  // `hAlign` 0 left, 1 centre, 2 right; `vAlign` 0 top, 1 middle, 2
  // bottom; `rotate` 0 none, 1 by 90 degrees, 2 by -90, 3 by 180. False as
  // above, for a value out of range, or for a box without area.
  bool Fit(double left, double top, double width, double height, int32_t hAlign, int32_t vAlign,
           int32_t rotate);
  // Makes the selected page show image `newId` wherever it showed image
  // `oldId`: every entry of the page's "XObject" resources that refers to
  // the old image's XObject now refers to the new one. True when there was
  // such an entry; other pages are not touched.
  bool Replace(int32_t oldId, int32_t newId);
  // The same on any canvas (its box measured by the document's user space).
  bool Draw(TPDFCanvas& canvas, double left, double top, double width, double height);
  bool DrawScaled(TPDFCanvas& canvas, double left, double top, double scale);
  bool DrawRotated(TPDFCanvas& canvas, double left, double top, double width, double height,
                   double angle);
  bool Fit(TPDFCanvas& canvas, double left, double top, double width, double height,
           int32_t hAlign, int32_t vAlign, int32_t rotate);
  bool Replace(TPDFCanvas& canvas, int32_t oldId, int32_t newId);

 private:
  // Reads the decoded image into a new XObject and a new image; 0 when it
  // cannot be shown.
  int32_t Add(std::optional<DecodedImage> decoded);
  // A metafile's form XObject and a new image for it; 0 when the metafile
  // does not read.
  int32_t AddMetafile(std::string_view data);
  // Appends the image, selects it and returns its identifier.
  int32_t Append(std::unique_ptr<TPDFImage> image);
  // A resource name no image of the list has.
  Bytes NewImageName();
  // True when the XObject is a stencil mask: "ImageMask" true, no "Mask" or
  // "SMask", one bit (or no "BitsPerComponent"), "Decode" absent, [0 1] or
  // [1 0], and no colour space name.
  static bool IsStencil(const TPDFDictionary& dict);
  // Enters the selected image in the canvas's resources, writes "q", the
  // stencil colour, the matrices (six numbers each) and the "Do", and
  // stores the layer. False, and nothing written, when a number is not
  // finite or the canvas has no resources (no page is selected).
  bool Place(TPDFCanvas& canvas, const TPDFImage& image,
             const std::vector<std::array<double, 6>>& matrices);
  TPDFCanvas& Canvas();

  TPDFDocument& document_;
  std::vector<std::unique_ptr<TPDFImage>> images_;
  std::unordered_map<int32_t, TPDFImage*> byId_;
  TPDFImage* selected_ = nullptr;
};

}  // namespace kestrel
