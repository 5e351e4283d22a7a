// Images of the selected document: adding them from files and strings,
// selecting them, their properties, masks and decoding, and placing them on
// the selected page.
#include "document/Document.h"
#include "frame/API.h"
#include "fonts/FontList.h"
#include "images/Image.h"
#include "images/Metafile.h"

namespace kestrel {

namespace {

// Dereferences the document pointer to reach its image list, so each call here needs
// CurrentDocument to be set.
TPDFImageList& Images(TPDFDocument* document) { return TPDFImageList::Of(*document); }
int32_t Result(bool ok) { return ok ? 1 : 0; }

// Metafile text is drawn in the document's first font (one-byte codes).
std::optional<TMetafileFont> FirstFont(TPDFDocument& document) {
  // Takes the font at position 1 of the document's font list. A missing font, a font numbered 0 or
  // one with two-byte codes yields no metafile font.
  TPDFFont* font = TPDFFontList::Of(document).At(1);
  if (!font || font->FontNumber == 0 || font->TwoByteCodes()) return std::nullopt;
  TMetafileFont out;
  out.ResourceName = font->ResourceName;
  out.Number = font->FontNumber;
  out.Generation = font->FontGeneration;
  // Top minus bottom of the font box; for example, top 900 and bottom -200 give 1100. Only a
  // positive height is stored, so equal or inverted values leave BoxHeight at its default.
  const double box = double(font->Metrics.BBoxTop) - font->Metrics.BBoxBottom;
  if (box > 0) out.BoxHeight = box;
  // The encoder captures the raw font pointer, so it can be used only while that font is still
  // alive.
  out.Encode = [font](std::string_view text) { return font->EncodeText(text); };
  return out;
}

// The initializer calls SetMetafileFontSource with FirstFont when this file's globals are set up;
// the bool itself is not read here.
const bool kMetafileFontsSet = [] {
  SetMetafileFontSource(&FirstFont);
  return true;
}();

}  // namespace

// ImageIndex is passed to the list unchanged, and the list's value is returned directly rather
// than mapped to 1 or 0.
int32_t TKestrel0712::AddImageFromFile(Bytes FileName, int32_t ImageIndex) {
  return Images(CurrentDocument).AddFromFile(FileName, ImageIndex);
}

int32_t TKestrel0712::AddImageFromFileOffset(Bytes FileName, int32_t Offset, int32_t DataLength,
                                             int32_t ImageIndex) {
  return Images(CurrentDocument).AddFromFileSection(FileName, Offset, DataLength, ImageIndex);
}

int32_t TKestrel0712::AddImageFromString(Bytes Source, int32_t ImageIndex) {
  // The value from AddFromBytes is returned as is, like the other add calls.
  return Images(CurrentDocument).AddFromBytes(std::move(Source), ImageIndex);
}

int32_t TKestrel0712::GetImagePageCount(Bytes FileName) {
  // A static call that uses no document, so unlike the rest of this file it does not touch
  // CurrentDocument.
  return TPDFImageList::CountImagesInFile(FileName);
}

int32_t TKestrel0712::FindImages() { return Images(CurrentDocument).FindImages(); }

int32_t TKestrel0712::ImageCount() {
  // Clears the error code before reading, so an error left by an earlier call does not remain
  // after this query.
  ErrorCode = errors::kNone;
  return Images(CurrentDocument).Count();
}

int32_t TKestrel0712::GetImageID(int32_t Index) {
  ErrorCode = errors::kNone;
  return Images(CurrentDocument).IdAt(Index);
}

int32_t TKestrel0712::SelectImage(int32_t ImageID) {
  return Result(Images(CurrentDocument).Select(ImageID));
}

int32_t TKestrel0712::SelectedImage() { return Images(CurrentDocument).SelectedId(); }

int32_t TKestrel0712::ImageWidth() {
  ErrorCode = errors::kNone;
  // With no selected image, Selected gives null and the width is 0.
  const TPDFImage* image = Images(CurrentDocument).Selected();
  return image ? image->PixelWidth : 0;
}

int32_t TKestrel0712::ImageHeight() {
  ErrorCode = errors::kNone;
  const TPDFImage* image = Images(CurrentDocument).Selected();
  return image ? image->PixelHeight : 0;
}

int32_t TKestrel0712::ImageType() {
  ErrorCode = errors::kNone;
  const TPDFImage* image = Images(CurrentDocument).Selected();
  // The image kind is returned as its integer value, and 0 when no image is selected.
  return image ? static_cast<int32_t>(image->Kind) : 0;
}

int32_t TKestrel0712::ImageHorizontalResolution() {
  // Unlike the width, height, type and fill getters, the three resolution getters leave ErrorCode
  // as it was.
  const TPDFImage* image = Images(CurrentDocument).Selected();
  return image ? image->HorizontalResolution : 0;
}

int32_t TKestrel0712::ImageVerticalResolution() {
  const TPDFImage* image = Images(CurrentDocument).Selected();
  return image ? image->VerticalResolution : 0;
}

int32_t TKestrel0712::ImageResolutionUnits() {
  const TPDFImage* image = Images(CurrentDocument).Selected();
  return image ? image->ResolutionUnits : 0;
}

int32_t TKestrel0712::ImageFillColor() {
  ErrorCode = errors::kNone;
  const TPDFImage* image = Images(CurrentDocument).Selected();
  return image ? image->FillColor : 0;
}

int32_t TKestrel0712::SaveImageToFile(Bytes FileName) {
  return Result(Images(CurrentDocument).SaveSourceData(FileName));
}

int32_t TKestrel0712::SetImageMask(double FromRed, double FromGreen, double FromBlue, double ToRed,
                                   double ToGreen, double ToBlue) {
  // RGB bounds go as three-part lists here, and CMYK bounds go below as four-part lists, to the
  // same SetColorKeyMask.
  return Result(Images(CurrentDocument)
                    .SetColorKeyMask({FromRed, FromGreen, FromBlue}, {ToRed, ToGreen, ToBlue}));
}

int32_t TKestrel0712::SetImageMaskCMYK(double FromCyan, double FromMagenta, double FromYellow,
                                       double FromBlack, double ToCyan, double ToMagenta,
                                       double ToYellow, double ToBlack) {
  return Result(Images(CurrentDocument)
                    .SetColorKeyMask({FromCyan, FromMagenta, FromYellow, FromBlack},
                                     {ToCyan, ToMagenta, ToYellow, ToBlack}));
}

int32_t TKestrel0712::SetImageMaskFromImage(int32_t ImageID) {
  return Result(Images(CurrentDocument).SetMaskFromImage(ImageID));
}

int32_t TKestrel0712::SetImageAsMask(int32_t MaskType) {
  return Result(Images(CurrentDocument).SetAsMask(MaskType));
}

int32_t TKestrel0712::ReverseImage(int32_t Reset) {
  // Only Reset equal to 1 is passed as true; every other value is false.
  return Result(Images(CurrentDocument).Reverse(Reset == 1));
}

int32_t TKestrel0712::ReplaceImage(int32_t OldImageID, int32_t NewImageID) {
  // Both ids are handed to the list, which decides whether they are usable; a refusal gives 0.
  return Result(Images(CurrentDocument).Replace(OldImageID, NewImageID));
}

int32_t TKestrel0712::DrawImage(double Left, double Top, double Width, double Height) {
  // Placement calls forward their coordinates to the image list and map its flag to 1 or 0.
  return Result(Images(CurrentDocument).Draw(Left, Top, Width, Height));
}

int32_t TKestrel0712::DrawScaledImage(double Left, double Top, double Scale) {
  return Result(Images(CurrentDocument).DrawScaled(Left, Top, Scale));
}

int32_t TKestrel0712::DrawRotatedImage(double Left, double Top, double Width, double Height,
                                       double Angle) {
  return Result(Images(CurrentDocument).DrawRotated(Left, Top, Width, Height, Angle));
}

int32_t TKestrel0712::FitImage(double Left, double Top, double Width, double Height,
                               int32_t HAlign, int32_t VAlign, int32_t Rotate) {
  // HAlign, VAlign and Rotate are passed unchanged as integers.
  return Result(
      Images(CurrentDocument).Fit(Left, Top, Width, Height, HAlign, VAlign, Rotate));
}

}  // namespace kestrel
