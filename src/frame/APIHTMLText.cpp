// Markup text drawn and measured on the selected page, and the document's
// four markup fonts. Links to pages in the markup become link annotations
// here, so that the text code needs nothing of the annotations.
#include "annotations/Annotations.h"
#include "content/Canvas.h"
#include "document/Document.h"
#include "fonts/HtmlText.h"
#include "frame/API.h"

namespace kestrel {

namespace {

TPDFHtmlText& HtmlOf(TPDFDocument* document) { return TPDFHtmlText::Of(*document); }

// Adds a link annotation given in points from the bottom-left corner: the
// units and origin are points and bottom-left for the call, then given back.
THtmlLinkAdder LinkAdder(TPDFDocument* document) {
  return [document](double left, double bottom, double right, double top, int32_t page,
                    double destinationTop) {
    TPDFCanvases& canvases = TPDFCanvases::Of(*document);
    TUserSpace& space = canvases.UserSpace();
    const TUserSpace saved = space;
    if (destinationTop < 0) destinationTop = canvases.Current().Height();
    space.SetMeasurementUnits(0);
    space.SetOrigin(0);
    TPDFAnnots::Of(*document).AddLinkToPage(left, top, right - left, top - bottom, page,
                                            destinationTop, 0);
    space = saved;
  };
}

}  // namespace

int32_t TKestrel0712::DrawHTMLText(double Left, double Top, double Width, Bytes HTMLText) {
  return HtmlOf(CurrentDocument).Draw(Left, Top, Width, HTMLText, LinkAdder(CurrentDocument));
}

Bytes TKestrel0712::DrawHTMLTextBox(double Left, double Top, double Width, double Height,
                                    Bytes HTMLText) {
  return HtmlOf(CurrentDocument)
      .DrawBox(Left, Top, Width, Height, HTMLText, LinkAdder(CurrentDocument));
}

double TKestrel0712::GetHTMLTextHeight(double Width, Bytes HTMLText) {
  return HtmlOf(CurrentDocument).Height(Width, HTMLText);
}

int32_t TKestrel0712::GetHTMLTextLineCount(double Width, Bytes HTMLText) {
  return HtmlOf(CurrentDocument).LineCount(Width, HTMLText);
}

double TKestrel0712::GetHTMLTextWidth(double Width, Bytes HTMLText) {
  return HtmlOf(CurrentDocument).Width(Width, HTMLText);
}

int32_t TKestrel0712::SetHTMLNormalFont(Bytes, int32_t FontID) {
  return HtmlOf(CurrentDocument).SetFont(0, FontID) ? 1 : 0;
}

int32_t TKestrel0712::SetHTMLBoldFont(Bytes, int32_t FontID) {
  return HtmlOf(CurrentDocument).SetFont(1, FontID) ? 1 : 0;
}

int32_t TKestrel0712::SetHTMLItalicFont(Bytes, int32_t FontID) {
  return HtmlOf(CurrentDocument).SetFont(2, FontID) ? 1 : 0;
}

int32_t TKestrel0712::SetHTMLBoldItalicFont(Bytes, int32_t FontID) {
  return HtmlOf(CurrentDocument).SetFont(3, FontID) ? 1 : 0;
}

}  // namespace kestrel
