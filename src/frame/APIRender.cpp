// Pages rendered to image files and strings.
#include "frame/API.h"
#include "render/RenderOutput.h"

namespace kestrel {

namespace {

// Settings are built from the caller's DPI and format plus this object's JPEGQuality. Transparency
// is left at its default here.
TRenderSettings Settings(const TKestrel0712& api, int32_t dpi, int32_t format) {
  TRenderSettings s;
  s.Dpi = dpi;
  s.Format = format;
  s.JpegQuality = api.JPEGQuality;
  return s;
}

}  // namespace

int32_t TKestrel0712::RenderPageToFile(int32_t DPI, int32_t PageNumber, int32_t ImageFormat,
                                       Bytes OutputFileName) {
  ErrorCode = errors::kNone;
  return kestrel::RenderPageFile(*CurrentDocument, PageNumber, Settings(*this, DPI, ImageFormat),
                                 OutputFileName);
}

// RenderPageBytes' own result is not checked, so failure is seen only in the returned bytes.
Bytes TKestrel0712::RenderPageToString(int32_t DPI, int32_t PageNumber, int32_t ImageFormat) {
  ErrorCode = errors::kNone;
  Bytes out;
  kestrel::RenderPageBytes(*CurrentDocument, PageNumber, Settings(*this, DPI, ImageFormat), out);
  return out;
}

int32_t TKestrel0712::RenderDocumentToFile(int32_t DPI, int32_t StartPage, int32_t EndPage,
                                           int32_t ImageFormat, Bytes OutputFileName) {
  ErrorCode = errors::kNone;
  TRenderSettings s = Settings(*this, DPI, ImageFormat);
  // Only document rendering applies PNG transparency. The stored colour is masked to its low 24
  // bits.
  if (PNGTransparency) s.Transparent = static_cast<uint32_t>(PNGTransparentColor) & 0xFFFFFFu;
  return kestrel::RenderDocumentFiles(*CurrentDocument, StartPage, EndPage, s, OutputFileName);
}

int32_t TKestrel0712::SetPNGTransparencyColor(int32_t Red, int32_t Green, int32_t Blue) {
  ErrorCode = errors::kNone;
  // Red goes in the low byte, green in the next and blue in the third. For example, 255, 128, 0
  // packs to 0x0080FF. Each channel is masked, so 256 becomes 0.
  PNGTransparentColor = (Red & 0xFF) | ((Green & 0xFF) << 8) | ((Blue & 0xFF) << 16);
  // Transparency stays on for later RenderDocumentToFile calls, because nothing in this code turns
  // it off.
  PNGTransparency = 1;
  return 1;
}

}  // namespace kestrel
