/*
 * Reads and writes the selected page's boxes and rotation, converting between points and the
 * caller's units and origin through TPDFPainter. Every size setter ends in SetPageSizePoints,
 * which writes both boxes with WriteBoxes, compares the size the page tree then reports, and puts
 * the page's own earlier boxes back on a mismatch. Box reads go through FindBox, which uses the
 * page tree's lookup along "Parent"; GetPageBox adds the fall back to the crop box and then the
 * media box. WriteBoxes and the restoring path drop the tree's cached size, so the next size read
 * sees the boxes as they now stand.
 */
#include "pages/PageBoxes.h"

#include <cmath>
#include <string>
#include <vector>

#include "Limits.h"
#include "document/Document.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {

// Indexed by box type minus one, so type 1 is "MediaBox" and type 5 is "ArtBox"; GetPageBox and
// HasPageBox check the range 1..5 before indexing.
constexpr std::string_view kBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// Paper sizes in millimetres.
struct PaperSize {
  std::string_view Name;
  double Width, Height;
};
// Width then height, portrait for every entry except LEDGER, which is stored landscape (431.8 by
// 279.4); SetPaperSize therefore never swaps it. Names are upper case, the form SetPaperSize
// compares against after upper-casing its input.
constexpr PaperSize kPaperSizes[] = {
    {"LETTER", 215.9, 279.4}, {"LEGAL", 215.9, 355.6},    {"STATEMENT", 139.7, 215.9},
    {"TABLOID", 279.4, 431.8}, {"LEDGER", 431.8, 279.4}, {"EXECUTIVE", 190.5, 254},
    {"FOLIO", 210, 330},      {"A0", 841, 1189},         {"A1", 594, 841},
    {"A2", 420, 594},         {"A3", 297, 420},          {"A4", 210, 297},
    {"A5", 148, 210},         {"A6", 105, 148},          {"A7", 74, 105},
    {"A8", 52, 74},           {"A9", 37, 52},            {"A10", 26, 37},
    {"B0", 1030, 1456},       {"B1", 728, 1030},         {"B2", 515, 728},
    {"B3", 364, 515},         {"B4", 257, 364},          {"B5", 182, 257},
    {"B6", 128, 182},         {"B7", 91, 128},           {"B8", 64, 91},
    {"B9", 45, 64},           {"B10", 32, 45},           {"ISOB0", 1000, 1414},
    {"ISOB1", 707, 1000},     {"ISOB2", 500, 707},       {"ISOB3", 353, 500},
    {"ISOB4", 250, 353},      {"ISOB5", 176, 250},       {"ISOB6", 125, 176},
    {"ISOB7", 88, 125},       {"ISOB8", 62, 88},         {"ISOB9", 44, 62},
    {"ISOB10", 31, 44},       {"C0", 917, 1297},         {"C1", 648, 917},
    {"C2", 458, 648},         {"C3", 324, 458},          {"C4", 229, 324},
    {"C5", 162, 229},         {"C6", 114, 162},          {"C7", 81, 114},
    {"DL", 110, 220},
};
// Stops the build if the table's entry count changes from 49.
static_assert(std::size(kPaperSizes) == 49);

// There are 72 points and 25.4 mm to the inch: A4's 210 mm gives 210 / 25.4 * 72 ≈ 595.28 points
// and its 297 mm ≈ 841.89.
double MillimetresToPoints(double mm) { return mm / 25.4 * 72; }

// Strips every byte at or below a space (controls, tabs, newlines, spaces) from both ends,
// comparing unsigned so bytes above 127 stay; an all-blank input becomes empty.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Both boxes of the page as [0 0 W H].
void WriteBoxes(TPDFDocument& doc, TPDFDictionary* page, double width, double height) {
  TPDFStructure& pool = doc.Pool();
  const std::vector<double> box{0, 0, width, height};
  page->SetValueByName("MediaBox", pool.NewNumberArray(box, 3));
  page->SetValueByName("CropBox", pool.NewNumberArray(box, 3));
  // The page tree caches the page size; dropping it makes the next PageWidth or PageHeight read
  // the boxes just written.
  TPDFPageTree::Of(doc).ForgetPageSize();
}

// A page attribute looked up on the page and then up its "Parent" chain,
// telling whether the page had it itself.
TPDFObject* FindBox(TPDFDocument& doc, TPDFDictionary* page, std::string_view name, bool* own) {
  // `own` reflects only the page's own entry, while the returned value may come from an ancestor
  // "Pages" node; HasPageBox uses the pair to tell 1 from 2.
  if (own) *own = page->GetValue(name) != nullptr;
  return TPDFPageTree::Of(doc).InheritedValue(page, name);
}

}  // namespace

bool SetPageSizePoints(TPDFDocument& doc, double width, double height) {
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  TPDFDictionary* page = tree.SelectedPageDictionary();
  if (!page) return false;
  // The width first with the present height, then the height with the
  // width as it then reads.
  const double presentHeight = tree.PageHeight();
  // The page's own boxes as they are, to be put back when the new size
  // does not read back.
  TPDFObject* oldMedia = page->DetachValue("MediaBox");
  // Detached rather than copied, so the page has no own boxes while the new ones go in; the
  // present height is read above, before this, because afterwards the page's own boxes are gone.
  TPDFObject* oldCrop = page->DetachValue("CropBox");
  WriteBoxes(doc, page, width, presentHeight);
  // Example: a 612 by 792 page set to 300 by 400 is first written [0 0 300 792], then the width
  // the tree now reports (300) is written with 400, giving [0 0 300 400].
  WriteBoxes(doc, page, tree.PageWidth(), height);
  // A size the file could not hold (written as 0) does not read back
  // either.
  auto writable = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e15; };
  // Exact comparison of doubles: a NaN, infinite or 1e20 size fails `writable` and so never counts
  // as the same, whatever the tree reads back.
  const bool same = writable(width) && writable(height) && tree.PageWidth() == width &&
                    tree.PageHeight() == height;
  if (same) {
    for (TPDFObject* old : {oldMedia, oldCrop})
      if (old) old->Release();
  } else {
    // Each old box goes back on the page; a box the page did not hold itself is removed, so the
    // page again takes it from its ancestors.
    for (auto [key, old] : {std::pair{"MediaBox", oldMedia}, std::pair{"CropBox", oldCrop}}) {
      if (old)
        page->SetValueByName(key, old);
      else
        page->RemoveKey(key);
    }
    // The cached size was read from the rejected boxes, so it is dropped again.
    tree.ForgetPageSize();
  }
  return same;
}

bool SetPageDimensions(TPDFDocument& doc, double width, double height) {
  const TPDFPainter& painter = TPDFPainter::Of(doc);
  // Each length goes through the painter's units, then SetPageSizePoints gives the same result and
  // the same restoring.
  return SetPageSizePoints(doc, painter.LengthToPoints(width), painter.LengthToPoints(height));
}

bool SetPaperSize(TPDFDocument& doc, std::string_view paperName) {
  std::string name(paperName);
  // ASCII-only upper-casing, so "letter" and "Letter" both match "LETTER"; other bytes are
  // compared as given.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  bool landscape = false;
  // Only the first occurrence is erased, and trimming happens only then: "a4 landscape" loses its
  // nine letters and trailing space to become "A4", while " A4" without the word keeps its space
  // and matches nothing.
  const std::size_t word = name.find("LANDSCAPE");
  if (word != std::string::npos) {
    landscape = true;
    name.erase(word, 9);
    name = std::string(Trimmed(name));
  }
  for (const PaperSize& size : kPaperSizes) {
    if (size.Name != name) continue;
    double width = MillimetresToPoints(size.Width);
    double height = MillimetresToPoints(size.Height);
    // For "A4 LANDSCAPE", 595.28 by 841.89 points becomes 841.89 by 595.28.
    if (landscape && size.Name != "LEDGER") std::swap(width, height);
    // The size is set whether or not it reads back: it always does for
    // the table's sizes.
    SetPageSizePoints(doc, width, height);
    // True once the name matches, whatever SetPageSizePoints returned.
    return true;
  }
  return false;
}

double GetPageBox(TPDFDocument& doc, int32_t boxType, int32_t dimension) {
  if (boxType < 1 || boxType > 5 || dimension < 0 || dimension > 5) return 0;
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  TPDFDictionary* page = tree.SelectedPageDictionary();
  if (!page) return 0;
  // The media box stands alone; any other box falls back to the crop box,
  // then to the media box.
  TPDFObject* box = FindBox(doc, page, kBoxNames[boxType - 1], nullptr);
  // For type 2 this looks up "CropBox" a second time and finds nothing new; only the media box
  // step then adds anything.
  if (!box && boxType != 1) box = FindBox(doc, page, "CropBox", nullptr);
  if (!box && boxType != 1) box = FindBox(doc, page, "MediaBox", nullptr);
  const TPDFRectangle rect(box ? box->AsArray() : nullptr);
  // No box, a box that is not an array, or an array TPDFRectangle rejects all give 0, which the
  // caller cannot tell from a real zero.
  if (!rect.IsValid()) return 0;
  const double value = rect.Value(dimension);
  if (!std::isfinite(value)) return 0;
  TPDFPainter& painter = TPDFPainter::Of(doc);
  // Left and right go through the painter's X origin, top and bottom through its Y origin; width
  // and height are lengths and convert without an origin.
  switch (dimension) {
    case TPDFRectangle::Left:
    case TPDFRectangle::Right:
      return painter.XFromPoints(value);
    case TPDFRectangle::Top:
    case TPDFRectangle::Bottom:
      return painter.YFromPoints(value);
    default:
      return painter.LengthFromPoints(value);
  }
}

int32_t HasPageBox(TPDFDocument& doc, int32_t boxType) {
  if (boxType < 1 || boxType > 5) return 0;
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  if (!page) return 0;
  bool own = false;
  TPDFObject* box = FindBox(doc, page, kBoxNames[boxType - 1], &own);
  // Own and inherited boxes alike must be arrays; an entry of any other kind counts as absent.
  if (!box || !box->AsArray()) return 0;
  return own ? 1 : 2;
}

bool SetCropBox(TPDFDocument& doc, double left, double top, double width, double height) {
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  if (!page) return false;
  TPDFPainter& painter = TPDFPainter::Of(doc);
  const double l = painter.XToPoints(left);
  const double t = painter.YToPoints(top);
  const double w = painter.LengthToPoints(width);
  const double h = painter.LengthToPoints(height);
  // The caller's top-left rectangle becomes PDF lower-left and upper-right corners: left 10, top
  // 100, width 50 and height 30 in points give [10 70 60 100].
  const std::vector<double> box{l, t - h, l + w, t};
  page->SetValueByName("CropBox", doc.Pool().NewNumberArray(box, 3));
  return true;
}

bool RotatePage(TPDFDocument& doc, int32_t angle) {
  // The remainder keeps the sign, so -90 and 450 pass and are written unchanged; 45 is refused.
  if (angle % 90 != 0) return false;
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  if (!page) return false;
  page->SetValueByName("Rotate", doc.Pool().NewNumber(angle));
  return true;
}

int32_t PageRotation(TPDFDocument& doc) {
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  // Reads only the page's own entry, so a rotation inherited from a "Pages" node reads as 0.
  return page ? page->GetInteger("Rotate", 0) : 0;
}

}  // namespace kestrel
