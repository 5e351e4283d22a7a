// Text written in a small HTML-like markup (b, i, u, span, font, a, sup,
// sub, p, br, kstlsbr, ul, ol, li), 8-bit or UTF-16 big-endian, wrapped into
// a width and drawn on the current canvas, or only measured.
//
// Layout works in points on the canvas's box. A height limit stops the
// layout when the box is full; the text that did not fit comes back behind
// a state block ("<stack><!--" ... "--></stack>") that carries the open
// styles and the paragraph alignment, so that the next box continues it.
//
// The document keeps four markup font slots (normal, bold, italic,
// bold-italic). Links to pages are handed to a callback the caller gives,
// with their rectangle and destination in points, so that this subsystem
// needs nothing of the annotations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "content/Canvas.h"
#include "document/Document.h"
#include "fonts/Font.h"

namespace kestrel {

// A link to page `page`: rectangle left, bottom, right, top in points on
// the current page; `destinationTop` in points, or below 0 for the current
// page's height.
using THtmlLinkAdder = std::function<void(double left, double bottom, double right, double top,
                                          int32_t page, double destinationTop)>;

class TPDFHtmlText : public TDocumentState {
 public:
  explicit TPDFHtmlText(TPDFDocument& document) : document_(document) {}
  static TPDFHtmlText& Of(TPDFDocument& document) { return document.State<TPDFHtmlText>(); }

  // Slot 0 normal, 1 bold, 2 italic, 3 bold-italic. False for a font that
  // is not one of the document's. The first call fills all four slots.
  bool SetFont(int32_t slot, int32_t fontId);
  TPDFFont* Slot(int32_t slot) const;

  // The exported calls, in the caller's units and origin.
  // 0 when the width is not above 0.
  int32_t Draw(double left, double top, double width, std::string_view text,
               const THtmlLinkAdder& links);
  // The text that did not fit (empty when all did, or for a width not above
  // 0). A height below 0.1 point means no limit.
  Bytes DrawBox(double left, double top, double width, double height, std::string_view text,
                const THtmlLinkAdder& links);
  double Height(double width, std::string_view text);
  double Width(double width, std::string_view text);
  int32_t LineCount(double width, std::string_view text);

  struct TResult {
    double Height = 0;
    double MaxLineWidth = 0;
    int32_t LineCount = 0;
    Bytes Rest;
  };

 private:
  // Steps shared by every call: the fonts made and entered on the page,
  // the text state kept, reset, laid out and given back. Points.
  TResult Run(double x, double y, double width, double limit, std::string_view text,
              bool measure, const THtmlLinkAdder* links);
  // Makes the four slot fonts when none were set; false without a font.
  bool ReadyFonts();

  TPDFDocument& document_;
  TPDFFont* slots_[4] = {nullptr, nullptr, nullptr, nullptr};
  bool fontsSet_ = false;
};

}  // namespace kestrel
