// Appearance streams of form fields, drawn on form XObject canvases with
// the shapes of the content layer.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <unordered_set>
#include <vector>

#include "Limits.h"
#include "content/Canvas.h"
#include "content/Shapes.h"
#include "document/Compress.h"
#include "document/ResourceName.h"
#include "forms/Form.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

// A closed polygon through the points, filled.
void FillPolygon(TPDFCanvas& canvas, std::initializer_list<std::pair<double, double>> points) {
  // The pending state is written before the path begins, because a path may hold only path
  // operators until it is painted.
  canvas.WritePendingSet(false, true, false, false);
  canvas.MarkPending(TPendingState::TextColor);
  TPDFPath path(canvas.Out());
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first)
      path.MoveTo(x, y);
    else
      path.LineTo(x, y);
    first = false;
  }
  path.Close();
  WritePaint(canvas.Out(), 1, false);
}

// An open polyline through the points, stroked.
void StrokePolyline(TPDFCanvas& canvas, std::initializer_list<std::pair<double, double>> points) {
  canvas.WritePendingSet(true, false, true, true);
  TPDFPath path(canvas.Out());
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first)
      path.MoveTo(x, y);
    else
      path.LineTo(x, y);
    first = false;
  }
  WritePaint(canvas.Out(), 0, false);
}

void SetFill(TPDFCanvas& canvas, double r, double g, double b) {
  // Colours are only queued; they reach the stream when a later drawing writes the pending state.
  canvas.SetPendingOperator(TPendingState::FillColor, canvas.OperatorText({r, g, b}, "rg"));
}
void SetStroke(TPDFCanvas& canvas, double r, double g, double b) {
  canvas.SetPendingOperator(TPendingState::StrokeColor, canvas.OperatorText({r, g, b}, "RG"));
}

// A square of side `side` centred on (cx, cy).
void CentredSquare(TPDFCanvas& canvas, double cx, double cy, double side, int32_t options) {
  // The box is given by its top-left corner: cx 10, cy 10 and side 9 give the corner (5.5, 14.5).
  DrawBoxPt(canvas, cx - side / 2, cy + side / 2, side, side, options);
}

}  // namespace

bool TPDFForm::SetCheckStyle(TPDFField& field, int32_t style, int32_t position) {
  // Positions 0, 1 and 2 put the mark at the left, centre or right of a wide field.
  if (style < 0 || style > 4 || position < 0 || position > 2) return false;
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  if (!field.Temporary) ReadRect(field);
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* ap = ResolvedDictionary(dict->GetValue("AP"));
  if (!ap) ap = DictionaryEntry(pool, dict, "AP");
  // The rollover and down appearances are dropped so that only the new normal pair shows.
  ap->RemoveKey("R");
  ap->RemoveKey("D");
  TPDFDictionary* normal = ResolvedDictionary(ap->GetValue("N"));
  if (!normal) {
    normal = pool.NewDictionary();
    ap->SetValueByName("N", normal);
  }
  // Two states, one of them "Off": the other keeps its name.
  Bytes onName = "Yes";
  bool keepNames = false;
  // For N = {Off, Choice1}, the on drawing is stored under "Choice1". Any other set of states is
  // cleared and replaced by "Off" and "Yes".
  if (normal->Entries().size() == 2 && normal->GetValue("Off"))
    for (const TPDFDictionary::Entry& e : normal->Entries())
      if (e.Key->Value() != "Off") {
        onName = e.Key->Value();
        keepNames = true;
      }
  if (!keepNames)
    while (!normal->Entries().empty()) {
      const Bytes key = normal->Entries().front().Key->Value();
      normal->RemoveKey(key);
    }

  // For w 20, h 12 and position 0: s is 12, cy 6, cx 6 and u 1.2. The frame is a square of side
  // 10.8; position 2 moves cx to 14.
  const double w = field.Width, h = field.Height;
  const double s = std::min(w, h);
  const double cy = h / 2;
  const double cx = position == 0 ? s / 2 : position == 2 ? w - s / 2 : w / 2;
  const double u = s / 10;
  const double boxW = std::round(w), boxH = std::round(h);
  // Both canvases get the same frame, and only `on` gets the mark drawn afterwards.
  TPDFFormCanvas off(document_, 0, 0, boxW, boxH);
  TPDFFormCanvas on(document_, 0, 0, boxW, boxH);
  for (TPDFFormCanvas* canvas : {&off, &on}) {
    canvas->SetLineCap(0);
    canvas->SetLineJoin(0);
    SetStroke(*canvas, 0, 0, 0);
    SetFill(*canvas, 0, 0, 0);
    // This q is closed by the Q that the closing loop writes.
    canvas->Out().Word("q");
    switch (style) {
      case 0:
      case 1:
        canvas->SetLineWidthPoints(u);
        CentredSquare(*canvas, cx, cy, 9 * u, 0);
        break;
      case 2:
        canvas->SetLineWidthPoints(u);
        DrawCirclePt(*canvas, cx, cy, 4.5 * u, 0);
        break;
      // Styles 3 (square) and 4 (circle) get a blue outline, a light grey fill and a slightly
      // larger frame.
      default:
        canvas->SetLineWidthPoints(0.75 * u);
        SetStroke(*canvas, 28 / 255.0, 81 / 255.0, 128 / 255.0);
        SetFill(*canvas, 239 / 255.0, 239 / 255.0, 236 / 255.0);
        if (style == 3)
          CentredSquare(*canvas, cx, cy, 9.25 * u, 2);
        else
          DrawCirclePt(*canvas, cx, cy, 4.625 * u, 2);
        break;
    }
  }
  switch (style) {
    case 0:
    case 1:
      // Style 0 draws a cross of two diagonals reaching ±2u; style 1 draws a tick as a three-point
      // polyline. Both use a width of u√2 and line cap 2.
      on.SetLineWidthPoints(u * std::sqrt(2.0));
      on.SetLineCap(2);
      SetStroke(on, 0, 0, 0);
      if (style == 0) {
        DrawLinePt(on, cx - 2 * u, cy + 2 * u, cx + 2 * u, cy - 2 * u);
        DrawLinePt(on, cx - 2 * u, cy - 2 * u, cx + 2 * u, cy + 2 * u);
      } else {
        StrokePolyline(on, {{cx - 2 * u, cy - 0.5 * u}, {cx - u, cy - 1.5 * u},
                            {cx + 2 * u, cy + 1.5 * u}});
      }
      break;
    case 2:
      SetFill(on, 0, 0, 0);
      // A dot of radius 1.8u sits inside the 4.5u ring.
      DrawCirclePt(on, cx, cy, 1.8 * u, 1);
      break;
    case 3:
      SetFill(on, 33 / 255.0, 161 / 255.0, 33 / 255.0);
      // The green tick of style 3 is a filled hexagon rather than a stroked line.
      FillPolygon(on, {{cx - 0.9 * u, cy - 0.43 * u},
                       {cx + 2.65 * u, cy + 2.65 * u},
                       {cx + 2.65 * u, cy + 0.4 * u},
                       {cx - 0.8 * u, cy - 2.65 * u},
                       {cx - 2.65 * u, cy - 1.1 * u},
                       {cx - 2.65 * u, cy + 1.1 * u}});
      break;
    default:
      SetFill(on, 33 / 255.0, 161 / 255.0, 33 / 255.0);
      DrawCirclePt(on, cx, cy, 2 * u, 1);
      break;
  }
  for (TPDFFormCanvas* canvas : {&off, &on}) {
    canvas->Out().Raw(" ").LastOp("Q");
    if (!canvas->Finish()) return false;
    TPDFObject* ref = canvas->NewReference();
    // The `off` canvas is stored under "Off", and `on` under the kept or default name.
    normal->SetValueByName(canvas == &off ? Bytes("Off") : onName, ref);
    CompressContents(ResolvedObject(ref));
  }
  return true;
}

void TPDFForm::RemoveAppearance(TPDFField& field) {
  if (TPDFDictionary* dict = Dictionary(field)) dict->RemoveKey("AP");
  if (field.Temporary) return;
  // The pointer difference is an index into fields_, which holds only for fields stored there;
  // temporary fields return before reaching it.
  for (int32_t pos : Descendants(static_cast<int32_t>(&field - fields_.data())))
    if (TPDFDictionary* kid = Dictionary(fields_[static_cast<std::size_t>(pos)]))
      kid->RemoveKey("AP");
}

}  // namespace kestrel

namespace kestrel {

namespace {

// A, D, E and F are set by FitOntoRect; B and C stay 0, so the placement only scales and shifts.
// Number and Generation identify the appearance stream's object.
struct TFlatWidget {
  TPDFField Widget;
  int32_t Page = 0;
  TPDFStream* Appearance = nullptr;
  int32_t Number = 0, Generation = 0;
  // The form's matrix, mapping its box onto the widget's rectangle.
  double A = 1, D = 1, E = 0, F = 0, B = 0, C = 0;
};

// The widgets of a field: the field itself, or the leaves of its "Kids".
void CollectWidgets(TPDFDocument& document, int32_t number, int32_t generation, int depth,
                    std::unordered_set<uint64_t>& seen, std::vector<TPDFField>& out) {
  // The object number fills the high 32 bits and the generation the low ones. The seen set stops
  // loops and repeated kids.
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) |
                       static_cast<uint32_t>(generation);
  if (depth > limits::kMaxFieldDepth || !seen.insert(key).second) return;
  TPDFDictionary* dict = ResolvedDictionary(document.ResolveIndirect(number, generation));
  if (!dict) return;
  TPDFArray* kids = ResolvedArray(dict->GetValue("Kids"));
  // A node without kids is treated as a widget itself.
  if (!kids || kids->Count() == 0) {
    TPDFField widget;
    widget.Number = number;
    widget.Generation = generation;
    out.push_back(widget);
    return;
  }
  // Only kids given as indirect references are followed.
  for (TPDFObject* kid : kids->Items())
    if (const TPDFIndRef* r = kid->AsIndRef())
      CollectWidgets(document, r->Number, r->Generation, depth + 1, seen, out);
}

// The normal appearance of a widget: "N" itself, or its entry named by "AS".
TPDFStream* NormalAppearance(TPDFDictionary* widget, int32_t& number, int32_t& generation) {
  TPDFDictionary* ap = ResolvedDictionary(widget->GetValue("AP"));
  TPDFObject* normal = ap ? ap->GetValue("N") : nullptr;
  TPDFObject* target = ResolvedObject(normal);
  // When N is a dictionary of states, the "AS" name picks the stream; without "AS" there is no
  // appearance.
  if (target && target->AsDictionary()) {
    TPDFObject* state = widget->GetValue("AS", true);
    const TPDFName* name = state ? state->AsName() : nullptr;
    normal = name ? target->AsDictionary()->GetValue(name->Value()) : nullptr;
    target = ResolvedObject(normal);
  }
  const TPDFIndRef* ref = normal ? normal->AsIndRef() : nullptr;
  // The stream must be reached through a reference, because Flatten draws it by its object number.
  if (!ref || !target || !target->AsStream()) return nullptr;
  number = ref->Number;
  generation = ref->Generation;
  return target->AsStream();
}

// Fits the form's box, transformed by its matrix, onto the rectangle; the
// result replaces the scale and offset of `w`. False for a box without an
// area, a matrix that cannot be inverted or values that are not finite.
bool FitOntoRect(TFlatWidget& w) {
  TPDFDictionary* dict = w.Appearance->Dictionary();
  TPDFArray* box = ResolvedArray(dict->GetValue("BBox"));
  if (!box || box->Count() != 4) return false;
  double b[4];
  for (int i = 0; i < 4; ++i) {
    TPDFObject* item = ResolvedObject(box->Item(i));
    if (!item || !item->AsNumeric()) return false;
    b[i] = item->AsNumeric()->Value();
  }
  double m[6] = {1, 0, 0, 1, 0, 0};
  if (TPDFArray* matrix = ResolvedArray(dict->GetValue("Matrix"))) {
    if (matrix->Count() != 6) return false;
    for (int i = 0; i < 6; ++i) {
      TPDFObject* item = ResolvedObject(matrix->Item(i));
      if (!item || !item->AsNumeric()) return false;
      m[i] = item->AsNumeric()->Value();
    }
  }
  // A matrix that squashes the box onto a line draws nothing.
  const double determinant = m[0] * m[3] - m[1] * m[2];
  // Written as a negated comparison so that a NaN determinant is rejected too.
  if (!(std::fabs(determinant) > 1e-12)) return false;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (double x : {b[0], b[2]})
    for (double y : {b[1], b[3]}) {
      const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
      x0 = std::min(x0, tx);
      x1 = std::max(x1, tx);
      y0 = std::min(y0, ty);
      y1 = std::max(y1, ty);
    }
  if (!(x1 - x0 > 1e-9) || !(y1 - y0 > 1e-9)) return false;
  // BBox [0 0 100 20] with no matrix, on a 200 by 40 widget with left 50 and top 700, gives A = D
  // = 2, E = 50 and F = 660.
  const double sx = w.Widget.Width / (x1 - x0), sy = w.Widget.Height / (y1 - y0);
  w.A = sx;
  w.D = sy;
  w.E = w.Widget.Left - x0 * sx;
  w.F = w.Widget.Top - w.Widget.Height - y0 * sy;
  return std::isfinite(w.A) && std::isfinite(w.D) && std::isfinite(w.E) && std::isfinite(w.F);
}

}  // namespace

bool TPDFForm::Flatten(int32_t index) {
  TPDFField* field = At(index);
  if (!field) return false;
  const int32_t type = Type(*field);
  // Only field types from text to choice are flattened.
  if (type < kFieldText || type > kFieldChoice) return false;
  std::vector<TPDFField> found;
  std::unordered_set<uint64_t> seen;
  CollectWidgets(document_, field->Number, field->Generation, 0, seen, found);
  if (found.empty()) return false;
  // Every widget is checked before anything is drawn: a field is drawn
  // whole or kept whole.
  std::vector<TFlatWidget> widgets;
  for (const TPDFField& w : found) {
    TFlatWidget flat;
    flat.Widget = w;
    ReadRect(flat.Widget);
    flat.Widget.Page = -1;
    TPDFDictionary* dict = Dictionary(flat.Widget);
    flat.Page = Page(flat.Widget);
    // A widget with no page, or with a rectangle of zero or unknown size, makes the whole field
    // stay.
    if (!dict || flat.Page <= 0 || !(flat.Widget.Width > 0) || !(flat.Widget.Height > 0))
      return false;
    flat.Appearance = NormalAppearance(dict, flat.Number, flat.Generation);
    if (!flat.Appearance || !FitOntoRect(flat)) return false;
    widgets.push_back(flat);
  }
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  const int32_t selected = tree.SelectedPage();
  TPDFStructure& pool = document_.Pool();
  for (TFlatWidget& w : widgets) {
    // The subtype is set to Form so the stream can be painted with Do.
    w.Appearance->Dictionary()->SetValueByName("Subtype", pool.SharedName("Form"));
    if (tree.SelectPage(w.Page) != 1) continue;
    TPDFDictionary* page = tree.SelectedPageDictionary();
    // wrappedPages_ is keyed by the page's object number, so each page is wrapped at most once
    // across calls.
    if (page && wrappedPages_.insert(page->IndirectNumber).second) {
      // The page's own content may leave its matrix changed: it gets its
      // own q/Q, so that the drawing below lands in the page's space.
      // Joining several layers wraps them; a single one is wrapped alone.
      if (tree.LayerCount() > 1) {
        tree.CombineLayers();
      } else {
        tree.EncapsulateLayer();
      }
    }
    TPDFCanvas& canvas = TPDFCanvases::Of(document_).Current();
    const Bytes name = NewResourceName(document_, "KestrelField");
    if (!canvas.AddResource("XObject", name, pool.NewReference(w.Number, w.Generation))) continue;
    TPDFContentWriter& out = canvas.Out();
    out.Op("q");
    // cm with A 0 0 D E F maps the appearance's space onto the widget's rectangle.
    out.Number(w.A).Number(0).Number(0).Number(w.D).Number(w.E).Number(w.F).Op("cm");
    out.Name(name).Op("Do");
    out.Op("Q");
    canvas.ContentChanged();
  }
  // The page that was selected before the call is selected again.
  if (selected > 0) tree.SelectPage(selected);
  // The field is deleted even when a widget's page could not be selected or its resource not
  // added, since those cases are skipped above.
  return Delete(index);
}

}  // namespace kestrel
