// Metafiles as vector images: an enhanced metafile (EMF) or a placeable
// Windows metafile (WMF) becomes a form XObject whose content draws what the
// metafile's records draw, in a 1000 x 1000 box that "Matrix" scales to the
// unit square, so that images are placed the same whatever their kind.
//
// The record readers check every record before it is used: its size at
// least the record header, a multiple of four bytes (EMF) or two (WMF),
// and inside the file; point counts and offsets inside the record. A file
// whose record chain breaks, or that has no box to map its drawing into,
// is refused whole.
//
// Text is drawn in the document's first font (when it has one as the image
// is made), entered in the form's own resources; the fonts subsystem lends
// it through SetMetafileFontSource.
//
// What is drawn: paths (begin, move, line, curve, close; fill, stroke or
// both), polygons, polylines, poly-polygons, Bezier curves, rectangles and
// ellipses, with solid pens and brushes (created, selected, deleted; the
// stock objects too), the fill mode and one-line text; the window origin
// and extent and the world transform's scale place the drawing. Bitmaps,
// clipping and other records are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "content/Canvas.h"
#include "document/Document.h"

namespace kestrel {

// One record: its type (an EMF record type, or a WMF function number) and
// its bytes, header included.
struct TMetafileRecord {
  uint32_t Type = 0;
  std::string_view Bytes;
};

// The records of an enhanced metafile (the whole file), in order.
class TEmfRecordReader {
 public:
  explicit TEmfRecordReader(std::string_view file) : file_(file) {}
  // The next record; false at the end of the file, after the end-of-file
  // record, or at a record that does not check out (Failed() then).
  bool Next(TMetafileRecord& record);
  bool Failed() const { return failed_; }

 private:
  std::string_view file_;
  std::size_t at_ = 0;
  bool failed_ = false;
  bool done_ = false;
};

// The records of a Windows metafile after its placeable header.
class TWmfRecordReader {
 public:
  explicit TWmfRecordReader(std::string_view file);
  bool Next(TMetafileRecord& record);
  bool Failed() const { return failed_; }

 private:
  std::string_view file_;
  std::size_t at_ = 0;
  bool failed_ = false;
  bool done_ = false;
};

// What a metafile says about itself before drawing.
struct TMetafileInfo {
  bool Enhanced = false;
  // The box of the drawing in logical units (EMF: the header's bounds;
  // WMF: the placeable header's box).
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  // Reported as the image's pixel size.
  int32_t Width = 0, Height = 0;
};

// The header of a placeable WMF or an EMF, every record checked; nothing
// for another file, a broken record chain, or a box without width or
// height.
std::optional<TMetafileInfo> ReadMetafileInfo(std::string_view file);

// The font metafile text is drawn in.
struct TMetafileFont {
  Bytes ResourceName;
  // The font dictionary's object.
  int32_t Number = 0;
  int32_t Generation = 0;
  // BBoxTop - BBoxBottom in thousandths of the size.
  double BoxHeight = 1000;
  // 8-bit host text as the font's codes.
  std::function<std::string(std::string_view)> Encode;
};
// The font for a document's metafiles, or nothing; registered once by the
// layer that knows fonts (no text is drawn without one).
using TMetafileFontSource = std::optional<TMetafileFont> (*)(TPDFDocument& document);
void SetMetafileFontSource(TMetafileFontSource source);

// Draws the metafile's records on `canvas`, whose box is 1000 x 1000 units
// with y upwards, text in `font` (none: no text). False when the drawing
// could not be mapped (a window and box without width or height).
bool DrawMetafile(TPDFCanvas& canvas, std::string_view file, const TMetafileInfo& info,
                  const TMetafileFont* font = nullptr);

// The form XObject of a metafile, an indirect object of `document`.
struct TMetafileForm {
  int32_t Number = 0;
  int32_t Generation = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};
// Nothing when the file is no metafile that reads (and no object is made).
std::optional<TMetafileForm> NewMetafileForm(TPDFDocument& document, std::string_view file);

}  // namespace kestrel
