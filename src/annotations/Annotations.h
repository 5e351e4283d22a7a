// The annotations of the selected page: links (to web addresses, pages,
// other files, scripts and embedded files), text notes with their pop-ups
// and SVG annotations added to its "Annots" array, and the annotations it
// holds read back, given new contents and weeded.
//
// The list always stands for the "Annots" of the page selected now: it is
// looked up on every call (no copy is kept), so selecting another page,
// loading a file or another subsystem's change of the page never leaves it
// stale. "Annots" given as a reference is followed and appended to where it
// is, so that an annotation added to a loaded page never drops the ones the
// page had; only a value that is no array (or names none) is replaced by a
// new array.
//
// Rectangles arrive in the caller's units and origin and are converted on
// the selected page. Annotation dictionaries are indirect objects; their
// references are appended to "Annots".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/Document.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFAnnots : public TDocumentState {
 public:
  explicit TPDFAnnots(TPDFDocument& document) : document_(document) {}
  static TPDFAnnots& Of(TPDFDocument& document) { return document.State<TPDFAnnots>(); }

  // The selected page's "Annots" array (followed through a reference);
  // nothing when the page has none, it is no array, or no page is
  // selected. Borrowed, until the page changes.
  TPDFArray* Find();
  // The same, made when missing or not an array; nothing without a page.
  TPDFArray* Make();
  // Registers `annotation` as an indirect object and appends a reference
  // to it; the reference to the annotation (a new one, the caller's), or
  // nothing when there is no page or no object number left (the annotation
  // is released then).
  TPDFIndRef* Append(TPDFDictionary* annotation);

  // ---- adders: 1, or 0 for arguments that cannot be used (see each),
  // values that are not finite numbers, and without a selected page.
  // `options` bit 0 gives links a border one point wide.
  int32_t AddLinkToWeb(double left, double top, double width, double height,
                       std::string_view link, int32_t options);
  // 0 when page `page` does not exist. The position is measured on that
  // page.
  int32_t AddLinkToPage(double left, double top, double width, double height, int32_t page,
                        double position, int32_t options);
  // 0 for a page number below 1. The position is measured on the selected
  // page (the other file's pages are unknown).
  int32_t AddLinkToFile(double left, double top, double width, double height,
                        std::string_view fileName, int32_t page, double position,
                        int32_t newWindow, int32_t options);
  int32_t AddLinkToJavaScript(double left, double top, double width, double height,
                              std::string_view script, int32_t options);
  // 0 when `fileId` names no embedded file of the document. `options` 1
  // also gives it an appearance: an icon 28 by 28 pixels.
  int32_t AddLinkToEmbeddedFile(double left, double top, double width, double height,
                                int32_t fileId, std::string_view title, int32_t options);
  // A text note at (x, y) with the icon `annotType` names (0 to 6, 100 to
  // 106 without a date) and its pop-up window.
  int32_t AddNoteAnnotation(double x, double y, int32_t annotType, double popupX, double popupY,
                            double popupWidth, double popupHeight, std::string_view title,
                            std::string_view contents, double red, double green, double blue,
                            int32_t open);
  // 0 when the file cannot be read or is larger than
  // limits::kMaxSvgFileSize.
  int32_t AddSVGAnnotationFromFile(double left, double top, double width, double height,
                                   const std::string& fileName);

  // ---- reading (indices are 1-based)
  // Every element of "Annots" counts, whatever it is.
  int32_t Count();
  // Properties of annotation `index` by tag: 109 (int); 105 left, 106 top,
  // 107 width, 108 height of "Rect" in the caller's units and origin
  // (double); 101 subtype, 102 contents, 103 name, 104 date, 110 title
  // (not of links, pop-ups, movies, widgets, screens, printer's marks and
  // trap networks), 111 the web address of a URI action (string). 0, 0.0
  // or empty when the index is out of range, the element is no annotation
  // dictionary or the property is missing.
  int32_t IntProperty(int32_t index, int32_t tag);
  double DoubleProperty(int32_t index, int32_t tag);
  Bytes StringProperty(int32_t index, int32_t tag);
  // Gives annotation `index` the contents `text` (host text) and drops its
  // rich text ("RC"). False when the index is out of range or the element
  // is no dictionary.
  bool SetContents(int32_t index, std::string_view text);
  // Removes every element that refers to a dictionary whose "Type" is not
  // "Annot" or whose "Rect" (followed through a reference) is no array.
  // The number of elements removed.
  int32_t CheckPageAnnots();

 private:
  // Annotation `index` (1-based): a dictionary typed "Annot" or untyped;
  // nothing otherwise.
  TPDFDictionary* Annotation(int32_t index);
  // The rectangle in points, converted on the selected page; false when a
  // value is not a finite number.
  bool PageRect(double left, double top, double width, double height, double& l, double& t,
                double& w, double& h);
  int32_t AddLink(double left, double top, double width, double height, int32_t options,
                  TPDFDictionary* action);

  TPDFDocument& document_;
};

}  // namespace kestrel
