// Rendered pages as image files (BMP, PNG, GIF, JPEG), and the rendering
// of a loaded document's pages to files and strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/Document.h"
#include "render/Renderer.h"

namespace kestrel {

enum class RenderFormat : int32_t { Bmp = 0, Jpeg = 1, Wmf = 2, Emf = 3, Eps = 4, Png = 5, Gif = 6 };

// A 24-bit Windows bitmap: file header, information header, rows from the
// bottom padded to four bytes.
Bytes EncodeBmp(const TRenderedPage& page);
// An 8-bit RGB PNG with the resolution in pHYs, and with a tRNS colour
// (red in the low byte) when one is given.
Bytes EncodePng(const TRenderedPage& page, int32_t dpi,
                std::optional<uint32_t> transparent = std::nullopt);
// A GIF87a with a 256-entry local colour table from an octree quantizer.
Bytes EncodeGif(const TRenderedPage& page);
// A baseline JPEG at `quality` (1..100); empty when libjpeg fails.
Bytes EncodeJpeg(const TRenderedPage& page, int32_t quality);

// The file bytes of the page in the format; empty for a format without a
// writer.
Bytes EncodeRendered(const TRenderedPage& page, RenderFormat format, int32_t dpi,
                     int32_t jpegQuality, std::optional<uint32_t> transparent);

// The file name of page `number` of a numbered series: every "%p" replaced
// by the number; without one, the number goes in front of the extension
// of the file-name part (the part after the last "/" or "\"), or at the
// end when that part has none.
std::string NumberedFileName(const std::string& pattern, int32_t number);

struct TRenderSettings {
  int32_t Dpi = 72;
  int32_t Format = 5;
  int32_t JpegQuality = 75;
  std::optional<uint32_t> Transparent;
};

// Page `number` of the document (held to 1..page count) rendered and
// encoded. False when the document has no pages, the page does not render
// (too large) or the format has no writer.
bool RenderPageBytes(TPDFDocument& document, int32_t number, const TRenderSettings& settings,
                     Bytes& out);
// 1 rendered and written, 2 the file could not be created, 0 otherwise.
int32_t RenderPageFile(TPDFDocument& document, int32_t number, const TRenderSettings& settings,
                       const std::string& path);
// Pages first..last (swapped when reversed, held to the document) each to
// its numbered file, with one renderer. 1 when every page was written.
int32_t RenderDocumentFiles(TPDFDocument& document, int32_t first, int32_t last,
                            const TRenderSettings& settings, const std::string& pattern);

}  // namespace kestrel
