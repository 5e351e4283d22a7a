// Captured pages: a page turned into a form XObject that can be drawn, at
// any size and turned, onto other pages of the same document. The captured
// page leaves the page tree.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "content/Canvas.h"
#include "document/Document.h"

namespace kestrel {

// One capture.
struct TPDFCapturedPage {
  // The resource name the XObject is entered under: "KestrelXO" and eight
  // lower-case hexadecimal digits.
  Bytes Name;
  // The form XObject.
  int32_t Number = 0;
  int32_t Generation = 0;
  // The captured box: its size, and its left and bottom edges.
  double Width = 0;
  double Height = 0;
  double XOffset = 0;
  double YOffset = 0;
};

// The captures of one document, by identifier.
class TPDFCaptureList : public TDocumentState {
 public:
  explicit TPDFCaptureList(TPDFDocument& document) : document_(document) {}
  static TPDFCaptureList& Of(TPDFDocument& document) {
    return document.State<TPDFCaptureList>();
  }

  // Captures page `pageNumber` of a document of at least two pages: the
  // page's content (its layers joined) becomes a Flate-compressed form
  // XObject whose "BBox" is the page's "CropBox" (`boxMode` 1, when it has
  // one) or "MediaBox", with the page's resources and transparency group;
  // the page then leaves the page tree (its objects stay) and the same page
  // number (or the one before, when it was the last) is selected. A box is
  // usable when it is an array of four numbers enclosing an area; without
  // one nothing changes. The capture's identifier, or 0.
  int32_t Capture(int32_t pageNumber, int32_t boxMode);

  // The capture an identifier names in this document, or nothing.
  const TPDFCapturedPage* Find(int32_t id) const;

  // Draws capture `id` on the selected page, its box scaled to `width` by
  // `height` with its upper-left corner at (`left`, `top`), in the
  // caller's units and origin: the XObject is entered in the page's
  // resources and "q", the two matrices, "/name Do" and "Q" are written
  // through the painter. False for an identifier that names no capture of
  // this document, a size or place that is not a finite number, or no
  // selected page.
  bool Draw(int32_t id, double left, double top, double width, double height);
  // As Draw, with the box's lower-left corner at (`left`, `top`) and the
  // drawing turned counter-clockwise by `angle` degrees about that point.
  bool DrawRotated(int32_t id, double left, double top, double width, double height,
                   double angle);
  // The same on any canvas (its box measured by the document's user space).
  bool Draw(TPDFCanvas& canvas, int32_t id, double left, double top, double width,
            double height);
  bool DrawRotated(TPDFCanvas& canvas, int32_t id, double left, double top, double width,
                   double height, double angle);

 private:
  // Enters the capture's XObject in the canvas's resources.
  bool Enter(TPDFCanvas& canvas, const TPDFCapturedPage& capture);

  TPDFDocument& document_;
  std::unordered_map<int32_t, TPDFCapturedPage> captures_;
};

}  // namespace kestrel
