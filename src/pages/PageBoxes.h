// The selected page's size, boxes and rotation, in the caller's units and
// origin (see TPDFPainter).
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

class TPDFDocument;

// Writes "MediaBox" and "CropBox" as [0 0 W H] on the selected page, W and
// H in points. True when the page's size reads back as written; otherwise
// the page's previous boxes are put back and the result is false.
bool SetPageSizePoints(TPDFDocument& doc, double width, double height);
// The same with the width and height in the caller's units.
bool SetPageDimensions(TPDFDocument& doc, double width, double height);
// A named paper size ("A4", "letter", "a4 landscape", ...). False when the
// name is not one of the table's.
bool SetPaperSize(TPDFDocument& doc, std::string_view paperName);

// Box types: 1 "MediaBox", 2 "CropBox", 3 "BleedBox", 4 "TrimBox", 5 "ArtBox".
// Dimensions: 0 left, 1 top, 2 width, 3 height, 4 right, 5 bottom.
// The requested box (inherited through "Parent"), else the crop box, else
// the media box, in the caller's units and origin; 0 for a type or
// dimension out of range, or a box that is not four numbers.
double GetPageBox(TPDFDocument& doc, int32_t boxType, int32_t dimension);
// 1 when the page has the box itself, 2 when it inherits it from a "Pages"
// node, else 0.
int32_t HasPageBox(TPDFDocument& doc, int32_t boxType);
// Writes "/CropBox [L T-H L+W T]" from the caller's left, top, width and
// height. False when no page is selected.
bool SetCropBox(TPDFDocument& doc, double left, double top, double width, double height);

// Replaces the page's "Rotate" with `angle`, which must be a multiple of 90
// (negative values and values past 360 are written as they are).
bool RotatePage(TPDFDocument& doc, int32_t angle);
// The page's own "Rotate" (not inherited), 0 when absent.
int32_t PageRotation(TPDFDocument& doc);

}  // namespace kestrel
