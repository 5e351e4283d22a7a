/*
 * Builds and reads the annotations of the document's selected page. Find locates the page's
 * "Annots" array without changing anything, while Make creates it when absent, and Append turns a
 * finished dictionary into an indirect object and lists it there. Each creator converts the
 * caller's rectangle to points through PageRect, builds its dictionary or action, and hands it to
 * Append or, for notes, lists the note and its popup itself. The readers take a one-based index
 * through Annotation and pick a value by a numeric tag. Every method works on whatever page is
 * selected when it is called.
 */
#include "annotations/Annotations.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Limits.h"
#include "content/Shapes.h"
#include "document/EmbeddedFiles.h"
#include "document/JavaScript.h"
#include "document/PdfDate.h"
#include "document/TextConvert.h"
#include "objects/Flate.h"
#include "pages/Destinations.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"
#include "platform/InputFile.h"

namespace kestrel {

namespace {

// One note icon: the name written as the annotation's "Name", and the size in points of the
// rectangle hung from the anchor point.
struct TNoteIcon {
  const char* Name;
  double Width, Height;
};
// Indexed by the icon number taken from a note's type; any number outside 0 to 6 falls back to
// entry 0, "Note".
constexpr std::array<TNoteIcon, 7> kNoteIcons = {{{"Note", 20, 24},
                                                  {"Comment", 22, 24},
                                                  {"Help", 22, 24},
                                                  {"Insert", 14, 14},
                                                  {"Key", 26, 16},
                                                  {"NewParagraph", 22, 24},
                                                  {"Paragraph", 22, 24}}};

// Subtypes whose "T" is no title of their own.
constexpr std::string_view kUntitledSubtypes = "*Link*Popup*Movie*Widget*Screen*PrinterMark*TrapNet";

// Makes a pool array of the numbers, passing the index of the last value as the second argument (3
// for a four-value rectangle).
TPDFArray* Numbers(TPDFStructure& pool, std::vector<double> values) {
  const int high = static_cast<int>(values.size()) - 1;
  return pool.NewNumberArray(values, high);
}

// The file attachment icon, 28 by 28 RGB pixels: a white sheet with a
// folded corner and three lines of writing, outlined in dark grey, on a
// pale blue ground.
Bytes AttachmentIconPixels() {
  // Must match the "/W 28 /H 28" of the inline image that AddLinkToEmbeddedFile writes; changing
  // one without the other garbles the icon.
  constexpr int kSize = 28;
  Bytes pixels;
  // 28 × 28 pixels × 3 bytes = 2352 bytes, written row by row from the top, with no padding
  // between rows.
  pixels.reserve(kSize * kSize * 3);
  auto put = [&](int r, int g, int b) {
    pixels += static_cast<char>(r);
    pixels += static_cast<char>(g);
    pixels += static_cast<char>(b);
  };
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // The sheet spans columns 6 to 21 and rows 3 to 24, less a triangle cut off at the top
      // right; for x = 20 the rows 3 to 6 are cut (y < 3 + 4).
      const bool sheet = x >= 6 && x <= 21 && y >= 3 && y <= 24 && !(x > 16 && y < 3 + (x - 16));
      // Outline pixels: the sheet's own border columns and rows.
      const bool edge = sheet && (x == 6 || x == 21 || y == 3 || y == 24 || x - 16 == y - 3 + 1);
      // Three rows of writing (10, 14 and 18) between columns 9 and 18, all inside the sheet.
      const bool writing = sheet && x >= 9 && x <= 18 && (y == 10 || y == 14 || y == 18);
      if (edge || writing) {
        put(64, 64, 64);
      } else if (sheet) {
        put(255, 255, 255);
      } else {
        put(200, 220, 255);
      }
    }
  }
  return pixels;
}

// Two uppercase hex digits per byte, high half first, so the output is exactly twice as long; byte
// 0x3A gives "3A". The caller appends the "> " end marker.
Bytes HexText(std::string_view data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Bytes out;
  out.reserve(data.size() * 2);
  for (const char c : data) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The name of a file without its folders (either kind of separator).
std::string_view BaseName(std::string_view path) {
  // Either separator counts, so "C:\a/b.svg" gives "b.svg"; a path with none comes back whole.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------- the list

TPDFArray* TPDFAnnots::Find() {
  // Read-only lookup: no selected page, or no "Annots" entry that resolves to an array, gives null
  // and creates nothing.
  TPDFDictionary* page = TPDFPageTree::Of(document_).SelectedPageDictionary();
  return page ? ResolvedArray(page->GetValue("Annots")) : nullptr;
}

// An existing array is reused even if the page holds it through a reference; otherwise a new empty
// array is set directly in the page dictionary.
TPDFArray* TPDFAnnots::Make() {
  TPDFDictionary* page = TPDFPageTree::Of(document_).SelectedPageDictionary();
  if (!page) return nullptr;
  if (TPDFArray* annots = ResolvedArray(page->GetValue("Annots"))) return annots;
  TPDFArray* annots = document_.Pool().NewEmptyArray();
  page->SetValueByName("Annots", annots);
  return annots;
}

// Takes ownership of the annotation: on any failure it is released here, so callers must not
// release it again. On success the array holds one reference and the caller receives a second,
// separate one that it must release.
TPDFIndRef* TPDFAnnots::Append(TPDFDictionary* annotation) {
  TPDFArray* annots = Make();
  TPDFIndRef* ref = annots ? document_.MakeReference(annotation) : nullptr;
  if (!ref) {
    document_.Pool().ReleaseObject(annotation);
    return nullptr;
  }
  annots->Add(ref);
  return document_.Pool().NewReference(ref->Number, ref->Generation);
}

// Converts from the caller's units to points through the painter. The sums are checked too,
// because l + w or t − h can overflow to infinity when each part is finite (1e308 + 1e308).
bool TPDFAnnots::PageRect(double left, double top, double width, double height, double& l,
                          double& t, double& w, double& h) {
  TPDFPainter& painter = TPDFPainter::Of(document_);
  l = painter.XToPoints(left);
  t = painter.YToPoints(top);
  w = painter.LengthToPoints(width);
  h = painter.LengthToPoints(height);
  return AllFinite({l, t, w, h, l + w, t - h});
}

// ---------------------------------------------------------------- links

int32_t TPDFAnnots::AddLink(double l, double t, double w, double h, int32_t options,
                            TPDFDictionary* action) {
  // The rectangle is written as the top-left corner, then the bottom-right (t − h) in points. Bit
  // 0 of options gives the border width 1, otherwise 0. The action is stored in the link; the
  // result is 1 when listed and 0 otherwise.
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* link = pool.NewDictionary();
  link->SetValueByName("Type", pool.SharedName("Annot"));
  link->SetValueByName("Subtype", pool.SharedName("Link"));
  link->SetValueByName("Rect", Numbers(pool, {l, t, l + w, t - h}));
  link->SetValueByName("Border", Numbers(pool, {0, 0, (options & 1) != 0 ? 1.0 : 0.0}));
  link->SetValueByName("A", action);
  TPDFIndRef* ref = Append(link);
  // The page's array holds its own reference, so the copy returned by Append is released at once.
  if (!ref) return 0;
  ref->Release();
  return 1;
}

int32_t TPDFAnnots::AddLinkToWeb(double left, double top, double width, double height,
                                 std::string_view link, int32_t options) {
  double l, t, w, h;
  // The page is checked before any dictionary is built, so a failure here allocates nothing.
  if (!TPDFPageTree::Of(document_).SelectedPageDictionary() ||
      !PageRect(left, top, width, height, l, t, w, h))
    return 0;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.SharedName("Action"));
  action->SetValueByName("S", pool.SharedName("URI"));
  // The address is stored as given, without the host-to-PDF text conversion the titles get.
  action->SetValueByName("URI", pool.NewString(link));
  return AddLink(l, t, w, h, options, action);
}

int32_t TPDFAnnots::AddLinkToPage(double left, double top, double width, double height,
                                  int32_t page, double position, int32_t options) {
  double l, t, w, h;
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  // The target page must exist as well as the selected one.
  if (!tree.SelectedPageDictionary() || !tree.FindPage(page) ||
      !PageRect(left, top, width, height, l, t, w, h))
    return 0;
  // Measured on the target page, whatever size it has.
  TPDFArray* destination = TPDFDestinations::Of(document_).NewDestination(page, position, 0);
  // The fourth destination entry must be a finite number and the first an indirect reference to
  // the page; otherwise the destination is released and nothing is added.
  const TPDFObject* y = destination->Item(3);
  if (!destination->Item(0)->AsIndRef() || !y || !std::isfinite(y->AsNumeric()->Value())) {
    destination->Release();
    return 0;
  }
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.SharedName("Action"));
  action->SetValueByName("S", pool.SharedName("GoTo"));
  action->SetValueByName("D", destination);
  return AddLink(l, t, w, h, options, action);
}

int32_t TPDFAnnots::AddLinkToFile(double left, double top, double width, double height,
                                  std::string_view fileName, int32_t page, double position,
                                  int32_t newWindow, int32_t options) {
  double l, t, w, h;
  // A page number below 1 is refused, because the destination stores it zero-based.
  if (page <= 0 || !TPDFPageTree::Of(document_).SelectedPageDictionary() ||
      !PageRect(left, top, width, height, l, t, w, h))
    return 0;
  // The position is a vertical coordinate, converted like a top edge.
  const double y = TPDFPainter::Of(document_).YToPoints(position);
  if (!std::isfinite(y)) return 0;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.SharedName("Action"));
  action->SetValueByName("S", pool.SharedName("GoToR"));
  action->SetValueByName("F", pool.NewString(fileName));
  // Only exactly 1 asks for a new window; any other value writes false.
  action->SetValueByName("NewWindow", pool.NewBoolean(newWindow == 1));
  TPDFArray* destination = pool.NewEmptyArray();
  // Page 3 gives [2 /XYZ 0 y 0]; the other file's page is named by number, not by reference.
  destination->Add(pool.NewNumber(static_cast<double>(page) - 1));
  destination->Add(pool.SharedName("XYZ"));
  destination->Add(pool.NewNumber(0));
  destination->Add(pool.NewNumber(y));
  destination->Add(pool.NewNumber(0));
  action->SetValueByName("D", destination);
  return AddLink(l, t, w, h, options, action);
}

int32_t TPDFAnnots::AddLinkToJavaScript(double left, double top, double width, double height,
                                        std::string_view script, int32_t options) {
  double l, t, w, h;
  if (!TPDFPageTree::Of(document_).SelectedPageDictionary() ||
      !PageRect(left, top, width, height, l, t, w, h))
    return 0;
  return AddLink(l, t, w, h, options, NewJavaScriptAction(document_, script, true));
}

int32_t TPDFAnnots::AddLinkToEmbeddedFile(double left, double top, double width, double height,
                                          int32_t fileId, std::string_view title,
                                          int32_t options) {
  double l, t, w, h;
  // The embedded file is looked up first; an unknown id adds nothing.
  const TPDFIndRef* file = FindEmbeddedFile(document_, fileId);
  if (!file || !TPDFPageTree::Of(document_).SelectedPageDictionary() ||
      !PageRect(left, top, width, height, l, t, w, h))
    return 0;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* annotation = pool.NewDictionary();
  annotation->SetValueByName("Type", pool.SharedName("Annot"));
  annotation->SetValueByName("Subtype", pool.SharedName("FileAttachment"));
  annotation->SetValueByName("Rect", Numbers(pool, {l, t, l + w, t - h}));
  // A fresh reference to the same file object, so the annotation owns its own reference rather
  // than sharing the one found.
  annotation->SetValueByName("FS", pool.NewReference(file->Number, file->Generation));
  annotation->SetValueByName("Contents", pool.NewString(HostToPdfText(title)));
  // Only options equal to 1 writes an appearance; any other value leaves the annotation without
  // "AP".
  if (options == 1) {
    // An inline image of the icon, its pixels Flate-compressed and written
    // as hexadecimal text, drawn into a 10 by 10 unit square.
    Bytes content = "q 10 0 0 10 0 0 cm BI /W 28 /H 28 /CS /RGB /BPC 8 /F [ /AHx /Fl ] ID ";
    // The filters run in the listed order when read, hex first and then Flate, so the pixels are
    // compressed first and then written as hex.
    content += HexText(FlateEncode(AttachmentIconPixels()));
    content += "> EI Q";
    TPDFStream* appearance = pool.NewStream({});
    appearance->SetData(content, true);
    appearance->Dictionary()->SetValueByName("Subtype", pool.SharedName("Form"));
    // The image's unit square scaled by 10 in the "cm" fills exactly this 10 by 10 box.
    appearance->Dictionary()->SetValueByName("BBox", Numbers(pool, {0, 0, 10, 10}));
    TPDFIndRef* ref = document_.MakeReference(appearance);
    // Neither object is owned by anything yet, so both are released here.
    if (!ref) {
      pool.ReleaseObject(appearance);
      pool.ReleaseObject(annotation);
      return 0;
    }
    TPDFDictionary* states = pool.NewDictionary();
    states->SetValueByName("N", ref);
    // Normal and down appearances show the same stream; each holds its own reference object.
    states->SetValueByName("D", pool.NewReference(ref->Number, ref->Generation));
    annotation->SetValueByName("AP", states);
    annotation->SetValueByName("AS", pool.SharedName("On"));
  }
  TPDFIndRef* ref = Append(annotation);
  if (!ref) return 0;
  ref->Release();
  return 1;
}

// ---------------------------------------------------------------- notes

int32_t TPDFAnnots::AddNoteAnnotation(double x, double y, int32_t annotType, double popupX,
                                      double popupY, double popupWidth, double popupHeight,
                                      std::string_view title, std::string_view contents,
                                      double red, double green, double blue, int32_t open) {
  if (!TPDFPageTree::Of(document_).SelectedPageDictionary()) return 0;
  // A type below 100 adds a modification date; 100 and above subtracts 100 for the icon and writes
  // no date, so 103 is an undated "Insert". A negative type is dated and falls back to icon 0.
  const bool dated = annotType < 100;
  int32_t icon = dated ? annotType : annotType - 100;
  if (icon < 0 || icon > 6) icon = 0;
  const TNoteIcon& kind = kNoteIcons[static_cast<std::size_t>(icon)];
  TPDFPainter& painter = TPDFPainter::Of(document_);
  // Only the anchor point is converted; the icon size comes from the table already in points.
  const double nx = painter.XToPoints(x), ny = painter.YToPoints(y);
  double px, py, pw, ph;
  // The colour parts must be finite, though their range is not checked.
  if (!AllFinite({nx, ny, red, green, blue}) ||
      !PageRect(popupX, popupY, popupWidth, popupHeight, px, py, pw, ph))
    return 0;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* note = pool.NewDictionary();
  note->SetValueByName("Type", pool.SharedName("Annot"));
  note->SetValueByName("Subtype", pool.SharedName("Text"));
  if (dated) note->SetValueByName("M", pool.NewString(PdfDateNow()));
  note->SetValueByName("Name", pool.NewName(kind.Name));
  // The icon hangs down and right from the anchor: "Note" at (100, 700) gives [100 676 120 700].
  note->SetValueByName("Rect", Numbers(pool, {nx, ny - kind.Height, nx + kind.Width, ny}));
  note->SetValueByName("C", Numbers(pool, {red, green, blue}));
  note->SetValueByName("T", pool.NewString(HostToPdfText(title)));
  note->SetValueByName("Contents", pool.NewString(HostToPdfText(contents)));
  note->SetValueByName("F", pool.NewNumber(28));
  // The note becomes indirect first, so the popup can name it as its "Parent".
  TPDFIndRef* noteRef = document_.MakeReference(note);
  if (!noteRef) {
    pool.ReleaseObject(note);
    return 0;
  }
  TPDFDictionary* popup = pool.NewDictionary();
  popup->SetValueByName("Type", pool.SharedName("Annot"));
  popup->SetValueByName("Subtype", pool.SharedName("Popup"));
  popup->SetValueByName("Parent", noteRef);
  popup->SetValueByName("Rect", Numbers(pool, {px, py - ph, px + pw, py}));
  popup->SetValueByName("F", pool.NewNumber(25));
  popup->SetValueByName("Open", pool.NewBoolean(open == 1));
  TPDFIndRef* popupRef = document_.MakeReference(popup);
  TPDFArray* annots = Make();
  // Only the popup is released here.
  if (!popupRef || !annots) {
    pool.ReleaseObject(popup);
    return 0;
  }
  // Set only once both objects exist, so the note and the popup point at each other.
  note->SetValueByName("Popup", popupRef);
  // The page's array gets fresh references; the originals stay held by "Parent" and "Popup".
  annots->Add(pool.NewReference(noteRef->Number, noteRef->Generation));
  annots->Add(pool.NewReference(popupRef->Number, popupRef->Generation));
  return 1;
}

// ---------------------------------------------------------------- SVG

int32_t TPDFAnnots::AddSVGAnnotationFromFile(double left, double top, double width,
                                             double height, const std::string& fileName) {
  double l, t, w, h;
  if (!TPDFPageTree::Of(document_).SelectedPageDictionary() ||
      !PageRect(left, top, width, height, l, t, w, h))
    return 0;
  platform::InputFileFailure failure = platform::InputFileFailure::None;
  std::string detail;
  const std::unique_ptr<platform::InputFile> file =
      platform::OpenInputFile(fileName, failure, detail);
  // A file that cannot be opened or is larger than kMaxSvgFileSize adds nothing and returns 0.
  if (!file || file->Size() > limits::kMaxSvgFileSize) return 0;
  // An empty file may report no data pointer; it becomes an empty view.
  const std::string_view data(file->Data() ? file->Data() : "", file->Size());
  // The base name serves as title, tooltip, start resource and the key in "Names".
  const std::string_view title = BaseName(fileName);

  TPDFStructure& pool = document_.Pool();
  TPDFStream* stream = pool.NewStream({});
  stream->SetData(data, true);
  stream->Dictionary()->SetValueByName("Type", pool.SharedName("EmbeddedFile"));
  stream->Dictionary()->SetValueByName("Subtype", pool.NewName("image/svg+xml"));
  TPDFIndRef* streamRef = document_.MakeReference(stream);
  if (!streamRef) {
    pool.ReleaseObject(stream);
    return 0;
  }
  TPDFIndRef* fileRef = NewEmbeddedFileSpec(document_, title, streamRef);
  if (!fileRef) return 0;
  TPDFDictionary* annotation = pool.NewDictionary();
  annotation->SetValueByName("Type", pool.SharedName("Annot"));
  annotation->SetValueByName("Subtype", pool.SharedName("SVG"));
  // Unlike the links, this rectangle is written bottom-left then top-right.
  annotation->SetValueByName("Rect", Numbers(pool, {l, t - h, l + w, t}));
  annotation->SetValueByName("T", pool.NewString(HostToPdfText(title)));
  annotation->SetValueByName("TU", pool.NewString(HostToPdfText(title)));
  annotation->SetValueByName("StartResource", pool.NewString(title));
  TPDFDictionary* resources = pool.NewDictionary();
  // Pairs the title with the file specification, so "StartResource" finds the embedded SVG by that
  // name.
  TPDFArray* names = pool.NewEmptyArray();
  names->Add(pool.NewString(title));
  names->Add(fileRef);
  resources->SetValueByName("Names", names);
  annotation->SetValueByName("Resources", resources);
  annotation->SetValueByName("F", pool.NewNumber(4));
  annotation->SetValueByName("H", pool.SharedName("P"));
  annotation->SetValueByName("FT", pool.SharedName("Btn"));
  annotation->SetValueByName("Ff", pool.NewNumber(65536));
  TPDFIndRef* ref = Append(annotation);
  if (!ref) return 0;
  ref->Release();
  return 1;
}

// ---------------------------------------------------------------- reading

int32_t TPDFAnnots::Count() {
  // Counts every entry, whatever it resolves to, so Annotation may still refuse some indices.
  const TPDFArray* annots = Find();
  return annots ? annots->Count() : 0;
}

// One-based. Null when the index is out of range, the entry does not resolve to a dictionary, or a
// "Type" is present and is not the name "Annot"; a missing "Type" is accepted.
TPDFDictionary* TPDFAnnots::Annotation(int32_t index) {
  TPDFArray* annots = Find();
  if (!annots || index < 1 || index > annots->Count()) return nullptr;
  TPDFDictionary* annotation = ResolvedDictionary(annots->Item(index - 1));
  if (!annotation) return nullptr;
  const TPDFObject* type = annotation->GetValue("Type", true);
  if (type && (!type->AsName() || type->AsName()->Value() != "Annot")) return nullptr;
  return annotation;
}

int32_t TPDFAnnots::IntProperty(int32_t index, int32_t tag) {
  TPDFDictionary* annotation = Annotation(index);
  // Tag 109 only. A value exists only when "Rect" is itself a number; the usual array gives 0.
  if (!annotation || tag != 109) return 0;
  // Only a number in place of the rectangle has a value here.
  const TPDFObject* rect = annotation->GetValue("Rect", true);
  const TPDFNumeric* number = rect ? rect->AsNumeric() : nullptr;
  return number ? number->AsInteger() : 0;
}

double TPDFAnnots::DoubleProperty(int32_t index, int32_t tag) {
  TPDFDictionary* annotation = Annotation(index);
  // Tags 105 to 108 give left, top, width and height in the caller's units.
  if (!annotation || tag < 105 || tag > 108) return 0;
  const TPDFArray* rect = ResolvedArray(annotation->GetValue("Rect"));
  std::array<double, 4> v = {0, 0, 0, 0};
  // Missing, non-numeric or non-finite corners count as 0, and the corners are ordered, so [100
  // 700 200 650] gives left 100, top 700, width 100 and height 50 in points before conversion.
  for (int i = 0; rect && i < 4 && i < rect->Count(); ++i) {
    const TPDFObject* item = ResolvedObject(rect->Item(i));
    const TPDFNumeric* n = item ? item->AsNumeric() : nullptr;
    if (n && std::isfinite(n->Value())) v[static_cast<std::size_t>(i)] = n->Value();
  }
  const double x1 = std::min(v[0], v[2]), x2 = std::max(v[0], v[2]);
  const double y1 = std::min(v[1], v[3]), y2 = std::max(v[1], v[3]);
  TPDFPainter& painter = TPDFPainter::Of(document_);
  switch (tag) {
    case 105: return painter.XFromPoints(x1);
    // The top is the larger y, since page coordinates grow upward.
    case 106: return painter.YFromPoints(y2);
    case 107: return painter.LengthFromPoints(x2 - x1);
    default: return painter.LengthFromPoints(y2 - y1);
  }
}

Bytes TPDFAnnots::StringProperty(int32_t index, int32_t tag) {
  TPDFDictionary* annotation = Annotation(index);
  if (!annotation) return {};
  auto text = [&](std::string_view key) -> Bytes {
    const TPDFObject* value = annotation->GetValue(key, true);
    const TPDFString* s = value ? value->AsString() : nullptr;
    return s ? s->Value() : Bytes();
  };
  auto name = [](const TPDFObject* value) -> Bytes {
    const TPDFName* n = value ? value->AsName() : nullptr;
    return n ? n->Value() : Bytes();
  };
  switch (tag) {
    case 101: return name(annotation->GetValue("Subtype", true));
    case 102: return PdfTextToHost(text("Contents"));
    case 103: return PdfTextToHost(text("NM"));
    // The date is returned raw, without text conversion.
    case 104: return text("M");
    case 110: {
      const Bytes subtype = name(annotation->GetValue("Subtype", true));
      // The subtype is searched with a leading "*", so "Link" matches "*Link" and such annotations
      // report no title.
      if (kUntitledSubtypes.find("*" + subtype) != std::string_view::npos) return {};
      return PdfTextToHost(text("T"));
    }
    case 111: {
      const TPDFDictionary* action = ResolvedDictionary(annotation->GetValue("A"));
      // Only an action whose "S" is "URI" yields its address, as raw bytes.
      if (!action || name(action->GetValue("S", true)) != "URI") return {};
      const TPDFObject* uri = action->GetValue("URI", true);
      const TPDFString* s = uri ? uri->AsString() : nullptr;
      return s ? s->Value() : Bytes();
    }
    default: return {};
  }
}

// Unlike Annotation, this does not check "Type". An existing string is changed in place; otherwise
// a new one is set.
bool TPDFAnnots::SetContents(int32_t index, std::string_view text) {
  TPDFArray* annots = Find();
  if (!annots || index < 1 || index > annots->Count()) return false;
  TPDFDictionary* annotation = ResolvedDictionary(annots->Item(index - 1));
  if (!annotation) return false;
  const Bytes pdfText = HostToPdfText(text);
  TPDFObject* present = annotation->GetValue("Contents", true);
  if (TPDFString* s = present ? present->AsString() : nullptr) {
    s->SetValue(pdfText);
  } else {
    annotation->SetValueByName("Contents", document_.Pool().NewString(pdfText));
  }
  // The rich-text form is dropped so that it cannot contradict the new plain text.
  annotation->RemoveKey("RC");
  return true;
}

// Walks backward so that Delete never shifts an index still to be visited. Direct entries and
// references that do not resolve are kept; a reference whose dictionary has the wrong "Type" or no
// "Rect" array is removed. Returns the count removed.
int32_t TPDFAnnots::CheckPageAnnots() {
  TPDFArray* annots = Find();
  if (!annots) return 0;
  int32_t removed = 0;
  for (int i = annots->Count() - 1; i >= 0; --i) {
    TPDFObject* item = annots->Item(i);
    if (!item || !item->AsIndRef()) continue;
    const TPDFDictionary* annotation = ResolvedDictionary(item);
    if (!annotation) continue;
    const TPDFObject* type = annotation->GetValue("Type", true);
    const bool typed = !type || (type->AsName() && type->AsName()->Value() == "Annot");
    if (typed && ResolvedArray(annotation->GetValue("Rect"))) continue;
    annots->Delete(i);
    ++removed;
  }
  return removed;
}

}  // namespace kestrel
