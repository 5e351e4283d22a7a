// Annotations of the selected page: links, notes and SVG annotations added,
// the page's annotations read back.
#include "annotations/Annotations.h"
#include "document/Document.h"
#include "frame/API.h"

namespace kestrel {

namespace {

// Every method here acts on the selected document's annotation state, fetched through
// TPDFAnnots::Of on each call, so CurrentDocument must be set.
TPDFAnnots& AnnotsOf(TPDFDocument* document) { return TPDFAnnots::Of(*document); }

}  // namespace

// The rectangle, link text and options are forwarded unchanged, and the annotation state's result
// is returned as it is.
int32_t TKestrel0712::AddLinkToWeb(double Left, double Top, double Width, double Height,
                                   Bytes Link, int32_t Options) {
  return AnnotsOf(CurrentDocument).AddLinkToWeb(Left, Top, Width, Height, Link, Options);
}

int32_t TKestrel0712::AddLinkToPage(double Left, double Top, double Width, double Height,
                                    int32_t Page, double Position, int32_t Options) {
  return AnnotsOf(CurrentDocument)
      .AddLinkToPage(Left, Top, Width, Height, Page, Position, Options);
}

int32_t TKestrel0712::AddLinkToFile(double Left, double Top, double Width, double Height,
                                    Bytes FileName, int32_t Page, double Position,
                                    int32_t NewWindow, int32_t Options) {
  return AnnotsOf(CurrentDocument)
      .AddLinkToFile(Left, Top, Width, Height, FileName, Page, Position, NewWindow, Options);
}

int32_t TKestrel0712::AddLinkToJavaScript(double Left, double Top, double Width, double Height,
                                          Bytes JavaScript, int32_t Options) {
  return AnnotsOf(CurrentDocument)
      .AddLinkToJavaScript(Left, Top, Width, Height, JavaScript, Options);
}

int32_t TKestrel0712::AddLinkToEmbeddedFile(double Left, double Top, double Width,
                                            double Height, int32_t FileID, Bytes Title,
                                            int32_t Options) {
  return AnnotsOf(CurrentDocument)
      .AddLinkToEmbeddedFile(Left, Top, Width, Height, FileID, Title, Options);
}

// The colour reaches the annotation state as three separate components, and Open as an integer,
// exactly as the host passed them.
int32_t TKestrel0712::AddNoteAnnotation(double X, double Y, int32_t AnnotType, double PopupX,
                                        double PopupY, double PopupWidth, double PopupHeight,
                                        Bytes Title, Bytes Contents, double Red, double Green,
                                        double Blue, int32_t Open) {
  return AnnotsOf(CurrentDocument)
      .AddNoteAnnotation(X, Y, AnnotType, PopupX, PopupY, PopupWidth, PopupHeight, Title,
                         Contents, Red, Green, Blue, Open);
}

// The last integer argument is accepted but ignored; only the rectangle and the file name are
// forwarded.
int32_t TKestrel0712::AddSVGAnnotationFromFile(double Left, double Top, double Width,
                                               double Height, Bytes FileName, int32_t) {
  return AnnotsOf(CurrentDocument).AddSVGAnnotationFromFile(Left, Top, Width, Height, FileName);
}

int32_t TKestrel0712::AnnotationCount() { return AnnotsOf(CurrentDocument).Count(); }

// AnnotIndex and Tag are passed through without any checking here; the annotation state decides
// what an index or tag out of range gives.
int32_t TKestrel0712::GetAnnotIntProperty(int32_t AnnotIndex, int32_t Tag) {
  return AnnotsOf(CurrentDocument).IntProperty(AnnotIndex, Tag);
}

double TKestrel0712::GetAnnotDblProperty(int32_t AnnotIndex, int32_t Tag) {
  return AnnotsOf(CurrentDocument).DoubleProperty(AnnotIndex, Tag);
}

Bytes TKestrel0712::GetAnnotStrProperty(int32_t AnnotIndex, int32_t Tag) {
  return AnnotsOf(CurrentDocument).StringProperty(AnnotIndex, Tag);
}

// SetContents reports success as a bool, which becomes 1 or 0 for the host.
int32_t TKestrel0712::SetAnnotContents(int32_t AnnotIndex, Bytes NewContents) {
  return AnnotsOf(CurrentDocument).SetContents(AnnotIndex, NewContents) ? 1 : 0;
}

// ErrorCode is neither cleared nor set by this or the other annotation methods.
int32_t TKestrel0712::CheckPageAnnots() { return AnnotsOf(CurrentDocument).CheckPageAnnots(); }

}  // namespace kestrel
