// Text laid out on the selected page: wrapped, boxed and fitted.
#include "content/Canvas.h"
#include "document/Document.h"
#include "fonts/TextLayout.h"
#include "frame/API.h"

namespace kestrel {

namespace {

// Reaches the per-document layout object through the pointer, which must not be null.
TPDFTextLayout& LayoutOf(TPDFDocument* document) { return TPDFTextLayout::Of(*document); }
// Drawing calls get the document's current canvas passed in, while the measuring calls below use
// only the layout object.
TPDFCanvas& CanvasOf(TPDFDocument* document) { return TPDFCanvases::Of(*document).Current(); }

}  // namespace

int32_t TKestrel0712::SetBreakString(Bytes BreakString) {
  // Always returns 1, whatever the string.
  LayoutOf(CurrentDocument).SetBreakString(BreakString);
  return 1;
}

int32_t TKestrel0712::DrawWrappedText(double Left, double Top, double Width, Bytes Text) {
  // The layout's bool is turned into 1 or 0 here, while DrawTextBox and DrawRotatedTextBox return
  // the layout's integer as is.
  return LayoutOf(CurrentDocument)
                 .DrawWrappedText(CanvasOf(CurrentDocument), Left, Top, Width, Text)
             ? 1
             : 0;
}

Bytes TKestrel0712::GetWrappedText(double Width, Bytes Delimiter, Bytes Text) {
  // Both wrapped-text getters share one call; the last argument is false here and true in
  // GetWrappedTextBreakString.
  return LayoutOf(CurrentDocument).WrappedText(Width, Delimiter, Text, false);
}

Bytes TKestrel0712::GetWrappedTextBreakString(double Width, Bytes Delimiter, Bytes Text) {
  return LayoutOf(CurrentDocument).WrappedText(Width, Delimiter, Text, true);
}

double TKestrel0712::GetWrappedTextHeight(double Width, Bytes Text) {
  // Height and line count are measured without a canvas, so nothing is drawn.
  return LayoutOf(CurrentDocument).WrappedTextHeight(Width, Text);
}

int32_t TKestrel0712::GetWrappedTextLineCount(double Width, Bytes Text) {
  return LayoutOf(CurrentDocument).WrappedTextLineCount(Width, Text);
}

int32_t TKestrel0712::DrawTextBox(double Left, double Top, double Width, double Height,
                                  Bytes Text, int32_t Options) {
  return LayoutOf(CurrentDocument)
      .DrawTextBox(CanvasOf(CurrentDocument), Left, Top, Width, Height, Text, Options);
}

int32_t TKestrel0712::DrawRotatedTextBox(double Left, double Top, double Width, double Height,
                                         double Angle, Bytes Text, int32_t Options) {
  return LayoutOf(CurrentDocument)
      .DrawRotatedTextBox(CanvasOf(CurrentDocument), Left, Top, Width, Height, Angle, Text,
                          Options);
}

int32_t TKestrel0712::FitTextBox(double Left, double Top, double Width, double Height,
                                 Bytes Text, int32_t Options) {
  // Like DrawWrappedText, fitting reports 1 or 0 from the layout's bool.
  return LayoutOf(CurrentDocument)
                 .FitTextBox(CanvasOf(CurrentDocument), Left, Top, Width, Height, Text, Options)
             ? 1
             : 0;
}

int32_t TKestrel0712::FitRotatedTextBox(double Left, double Top, double Width, double Height,
                                        double Angle, Bytes Text, int32_t Options) {
  // Same as FitTextBox, with Angle passed between the box and the text.
  return LayoutOf(CurrentDocument)
                 .FitRotatedTextBox(CanvasOf(CurrentDocument), Left, Top, Width, Height, Angle,
                                    Text, Options)
             ? 1
             : 0;
}

}  // namespace kestrel
