/*
 * Turns drawing calls into PDF content-stream operators held in the buffer out_, and stores that
 * buffer into the page tree's current layer. Coordinates given in caller units pass through the
 * document's user space, which measures against the selected page's width and height, both
 * supplied by the page tree. Colours and dashes only become pending operators, written out before
 * the next painted path, while graphics-state operators, "q"/"Q" and clipping go straight into
 * out_. After each change, ContentChanged stores the text into the layer unless page update mode
 * holds it back until EndPageUpdate. The path and state methods call Prepare first, so that the
 * selected page's layers are taken up (which resets the painter) before anything is appended. A
 * static initializer hands four helpers to TPDFCanvases, so that code knowing only canvases can
 * reach the selected page, the page walk, and separation and shader colours.
 */
#include "pages/Painter.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Limits.h"
#include "pages/GraphicsResources.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {


// A colour component: clamped to 0..1, NaN taken as 0.
double Component(double v) {
  // std::clamp passes NaN through unchanged because both of its comparisons fail, so NaN is mapped
  // to 0 first; 1.7 becomes 1 and -0.2 becomes 0.
  if (std::isnan(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

// Reads one part of a custom dash pattern: the digits and one decimal point
// that remain after dropping every "-" (which makes the value negative);
// anything else reads as 0.
double DashValue(std::string_view part) {
  while (!part.empty() && static_cast<unsigned char>(part.front()) <= ' ') part.remove_prefix(1);
  while (!part.empty() && static_cast<unsigned char>(part.back()) <= ' ') part.remove_suffix(1);
  bool negative = false, point = false, digit = false;
  double value = 0, scale = 1;
  // Traced: " 3.5 " gives 3.5, "-2" and "2-" both give -2, and "1.2.3" gives 0 because the second
  // point falls through to the final else.
  for (char c : part) {
    if (c == '-') {
      negative = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      // Fractional digits add ever smaller places: "2.25" gives 2, then 2 + 0.2, then 2.2 + 0.05.
      if (point) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else {
      return 0;
    }
  }
  // An empty part, or one holding only "-" or ".", reads as 0, and SetCustomLineDash takes that as
  // the end of the pattern.
  if (!digit) return 0;
  return negative ? -value : value;
}

// True when the text of a fixed-decimals number has a nonzero digit.
bool HasNonzeroDigit(std::string_view text) {
  // "0.000" gives false and "0.010" gives true, so a length that rounds away at the writer's
  // precision can be recognised.
  return text.find_first_of("123456789") != std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------- painter

namespace {

// The painter is the canvas of whatever page the tree has selected.
TPDFCanvas& SelectedPageCanvas(TPDFDocument& document) { return TPDFPainter::Of(document); }

void ForEachPage(TPDFDocument& document,
                 const std::function<void(TPDFDictionary*, int32_t)>& fn) {
  TPDFPageTree::Of(document).ForEachPage(fn);
}

// Registers the named separation under the page's "ColorSpace" resources and builds both forms:
// the resource name with "cs", the tint and "scn" for fill, and with "CS" and "SCN" for stroke.
// When no separation has that name it returns false and leaves fill and stroke untouched.
bool SeparationColor(TPDFCanvas& canvas, std::string_view colorName, double tint, Bytes& fill,
                     Bytes& stroke) {
  TPDFGraphicsResources& resources = TPDFGraphicsResources::Of(canvas.Document());
  const TPDFResourceEntry* entry = resources.FindSeparationColor(colorName);
  if (!entry) return false;
  canvas.AddResource("ColorSpace", entry->ResourceName, resources.NewReference(*entry));
  TPDFContentWriter f(canvas.Precision()), s(canvas.Precision());
  f.Name(entry->ResourceName).Word("cs").Number(tint).LastOp("scn");
  s.Name(entry->ResourceName).Word("CS").Number(tint).LastOp("SCN");
  fill = f.TakeText();
  stroke = s.TakeText();
  return true;
}

// Selects the "Pattern" colour space and then the shader's pattern by its resource name; that
// pattern is registered under "Pattern" before the text refers to it.
bool ShaderColor(TPDFCanvas& canvas, std::string_view shaderName, Bytes& fill, Bytes& stroke) {
  TPDFGraphicsResources& resources = TPDFGraphicsResources::Of(canvas.Document());
  const TPDFShader* shader = resources.FindShader(shaderName);
  if (!shader) return false;
  canvas.AddResource("Pattern", shader->Pattern.ResourceName,
                     resources.NewReference(shader->Pattern));
  TPDFContentWriter f(canvas.Precision()), s(canvas.Precision());
  f.Name("Pattern").Word("cs").Name(shader->Pattern.ResourceName).LastOp("scn");
  s.Name("Pattern").Word("CS").Name(shader->Pattern.ResourceName).LastOp("SCN");
  fill = f.TakeText();
  stroke = s.TakeText();
  return true;
}

// The page tree is what the subsystems below it draw on and walk through.
const bool kHooksSet = [] {
  // Runs during static initialization of this file, and the constructor below refers to kHooksSet.
  TPDFPageHooks hooks;
  hooks.SelectedPageCanvas = &SelectedPageCanvas;
  hooks.ForEachPage = &ForEachPage;
  hooks.SeparationColor = &SeparationColor;
  hooks.ShaderColor = &ShaderColor;
  TPDFCanvases::SetPageHooks(hooks);
  return true;
}();

}  // namespace

// path_ writes into out_, so a painted path lands in the same text that StoreInto writes; Reset
// rebuilds path_ in the same way.
TPDFPainter::TPDFPainter(TPDFDocument& document)
    : TPDFCanvas(document, document.Pool().Precision()),
      space_(TPDFCanvases::Of(document).UserSpace()),
      path_(TPDFPath::Buffered(out_)) {
  // The page tree is not asked for here: it makes the painter while it is
  // being made itself, and resets it when it selects its first page.
  (void)kHooksSet;
}

TPDFPageTree& TPDFPainter::Tree() { return TPDFPageTree::Of(document_); }

// Taking up layers resets the painter and replaces out_ with the last layer, so this must happen
// before text is appended, or that text would be lost.
void TPDFPainter::Prepare() { Tree().EnsureLayers(); }

// PageWidth may write a default "MediaBox" onto a page that has none, so even converting a
// coordinate can change the page.
double TPDFPainter::XToPoints(double x) { return space_.XToPoints(x, Tree().PageWidth()); }

double TPDFPainter::YToPoints(double y) { return space_.YToPoints(y, Tree().PageHeight()); }

double TPDFPainter::XFromPoints(double points) {
  return space_.XFromPoints(points, Tree().PageWidth());
}

double TPDFPainter::YFromPoints(double points) {
  return space_.YFromPoints(points, Tree().PageHeight());
}

double TPDFPainter::Width() { return Tree().PageWidth(); }

double TPDFPainter::Height() { return Tree().PageHeight(); }

// The dictionary found may belong to a "Pages" ancestor and be shared by its other pages. A
// "Resources" that is not a dictionary counts as missing, and with make false nothing is created.
TPDFDictionary* TPDFPainter::Resources(bool make) {
  TPDFPageTree& tree = Tree();
  TPDFDictionary* page = tree.SelectedPageDictionary();
  if (!page) return nullptr;
  TPDFObject* resources = tree.InheritedValue(page, "Resources");
  if (TPDFDictionary* found = resources ? resources->AsDictionary() : nullptr) return found;
  if (!make) return nullptr;
  return DictionaryEntry(document_.Pool(), page, "Resources");
}

// Ignored when no page is selected or own is null.
void TPDFPainter::SetResources(TPDFDictionary* own) {
  TPDFDictionary* page = Tree().SelectedPageDictionary();
  if (page && own) page->SetValueByName("Resources", own);
}

bool TPDFPainter::AddResource(std::string_view category, std::string_view name,
                              TPDFObject* reference) {
  return Tree().AddResource(category, name, reference);
}

// ---------------------------------------------------------------- storing

void TPDFPainter::ContentChanged() {
  // In update mode the drawing stays in out_ until EndPageUpdate stores it; otherwise every change
  // is stored at once.
  if (!updateMode_) Tree().StoreUnsavedDrawing();
}

void TPDFPainter::EndPageUpdate() {
  updateMode_ = false;
  Tree().StoreUnsavedDrawing();
}

void TPDFPainter::StoreInto(TPDFStream& layer) {
  const Bytes& text = out_.Text();
  Bytes closers;
  // For each "q" still open, a "Q" is appended to the stored data but not to out_. The layer is
  // then balanced, while later drawing still continues inside the saved states. With depth_ 2, two
  // "Q" operators follow the text.
  if (depth_ > 0) {
    TPDFContentWriter closing;
    for (int i = 0; i < depth_; ++i) closing.Op("Q");
    closers = closing.TakeText();
  }
  TPDFDictionary* dict = layer.Dictionary();
  // The layer holds exactly what the last store left (its stamp changes
  // with any other change of its data), so only the changed end of the
  // text and the closing "Q"s are written again.
  if (storedStamp_ != 0 && layer.DataStamp() == storedStamp_ && !dict->GetValue("Filter")) {
    // Example: the layer holds 100 bytes of text followed by closers, out_ now holds 130 bytes and
    // changed from byte 100, so keep is 100. Bytes 100..130 plus the new closers then replace
    // everything after byte 100. The min makes the tail start no later than the end of the stored
    // text, so the old closers behind it are always rewritten.
    const std::size_t keep = std::min(out_.ChangedFrom(), storedTextSize_);
    Bytes tail(std::string_view(text).substr(keep));
    tail += closers;
    layer.ReplaceRawTail(keep, tail);
  } else {
    // The old decoding parameters went with the old encoding.
    dict->RemoveKey("DecodeParms");
    dict->RemoveKey("DP");
    if (closers.empty()) {
      layer.SetData(text, false);
    } else {
      layer.SetData(text + closers, false);
    }
  }
  // Recorded so that the next store can take the short path when nothing else changed the layer.
  storedStamp_ = layer.DataStamp();
  storedTextSize_ = text.size();
  out_.MarkStored();
}

// storedStamp_ 0 forces the next store to rewrite the whole data. depth_ starts at 0 because the
// "q"s in loaded text are not counted, so LoadState can never close them.
void TPDFPainter::LoadContent(std::string_view text) {
  out_.Assign(text);
  // Appended operators must not run into the last token of the layer.
  if (!text.empty() && text.back() != ' ') out_.Raw(" ");
  out_.MarkStored();
  storedStamp_ = 0;
  depth_ = 0;
}

// The order matters: slots and path are cleared and update mode is left before the text is loaded,
// and the other canvases are told only after that.
void TPDFPainter::Reset(std::string_view layerText) {
  ResetSlots();
  path_ = TPDFPath::Buffered(out_);
  updateMode_ = false;
  LoadContent(layerText);
  TPDFCanvases::Of(document_).NotifyReset(*this);
}

// ---------------------------------------------------------------- colours

void TPDFPainter::SetFillColor(double red, double green, double blue) {
  // Nothing is written here: the operator waits until the next paint writes pending settings.
  // SetFillColor(0.5, 2, NaN) becomes 0.5 1 0 with "rg".
  SetPendingOperator(TPendingState::FillColor,
                     OperatorText({Component(red), Component(green), Component(blue)}, "rg"));
  document_.FillColorSet = true;
}

void TPDFPainter::SetLineColor(double red, double green, double blue) {
  SetPendingOperator(TPendingState::StrokeColor,
                     OperatorText({Component(red), Component(green), Component(blue)}, "RG"));
}

void TPDFPainter::SetFillColorCMYK(double c, double m, double y, double k) {
  SetPendingOperator(
      TPendingState::FillColor,
      OperatorText({Component(c), Component(m), Component(y), Component(k)}, "k"));
  document_.FillColorSet = true;
}

void TPDFPainter::SetLineColorCMYK(double c, double m, double y, double k) {
  SetPendingOperator(
      TPendingState::StrokeColor,
      OperatorText({Component(c), Component(m), Component(y), Component(k)}, "K"));
}

// Both operator forms are built but only the fill one is kept; on false the pending fill colour
// stays as it was.
bool TPDFPainter::SetFillColorSep(std::string_view colorName, double tint) {
  Bytes fill, stroke;
  if (!SeparationColorOperators(colorName, tint, fill, stroke)) return false;
  SetPendingOperator(TPendingState::FillColor, std::move(fill));
  document_.FillColorSet = true;
  return true;
}

bool TPDFPainter::SetLineColorSep(std::string_view colorName, double tint) {
  Bytes fill, stroke;
  if (!SeparationColorOperators(colorName, tint, fill, stroke)) return false;
  SetPendingOperator(TPendingState::StrokeColor, std::move(stroke));
  return true;
}

bool TPDFPainter::SetFillShader(std::string_view shaderName) {
  Bytes fill, stroke;
  if (!ShaderColorOperators(shaderName, fill, stroke)) return false;
  SetPendingOperator(TPendingState::FillColor, std::move(fill));
  document_.FillColorSet = true;
  return true;
}

bool TPDFPainter::SetLineShader(std::string_view shaderName) {
  Bytes fill, stroke;
  if (!ShaderColorOperators(shaderName, fill, stroke)) return false;
  SetPendingOperator(TPendingState::StrokeColor, std::move(stroke));
  return true;
}

// ---------------------------------------------------------------- line style

bool TPDFPainter::SetLineWidth(double width) {
  const double points = LengthToPoints(width);
  // Rejects a negative, NaN or infinite width after conversion to points.
  if (!std::isfinite(points) || points < 0) return false;
  SetLineWidthPoints(points);
  return true;
}

void TPDFPainter::SetLineDash(double on, double off) {
  SetPendingOperator(TPendingState::Dash, DashText(LengthToPoints(on), LengthToPoints(off)));
}

// Example with a length unit of one point: "3, 1.5" and phase 0 give "[3 1.5] 0 d". "3,0,2" keeps
// only [3], since the first value that is not positive ends the pattern. An empty pattern gives
// false.
bool TPDFPainter::SetCustomLineDash(std::string_view pattern, double phase) {
  TPDFContentWriter dash(Precision());
  dash.Word("[");
  bool any = false;
  std::size_t start = 0;
  // After the last part, start becomes size + 1 and the loop ends.
  while (start <= pattern.size()) {
    std::size_t comma = pattern.find(',', start);
    if (comma == std::string_view::npos) comma = pattern.size();
    const double value = DashValue(pattern.substr(start, comma - start));
    if (!(value > 0)) break;
    // A value the fixed format writes as zero ends the pattern as well: a
    // dash of zeros is an error for readers.
    Bytes text;
    // The test uses the same precision as the writer, so it decides exactly what would be written.
    TPDFContentWriter::AppendFixedNumber(text, LengthToPoints(value), Precision());
    if (!HasNonzeroDigit(text)) break;
    dash.FixedNumber(LengthToPoints(value));
    any = true;
    start = comma + 1;
  }
  if (!any) return false;
  dash.Word("]").FixedNumber(LengthToPoints(phase)).LastOp("d");
  SetPendingOperator(TPendingState::Dash, dash.TakeText());
  return true;
}

// ---------------------------------------------------------------- graphics state

void TPDFPainter::SetTransparency(int32_t transparency) {
  Prepare();
  // Out-of-range values become 0. When no state is found nothing is written, and the resource is
  // registered before the operator that names it.
  if (transparency < 0 || transparency > 100) transparency = 0;
  TPDFGraphicsResources& resources = TPDFGraphicsResources::Of(document_);
  const TPDFResourceEntry* state = resources.TransparencyState(transparency);
  if (!state) return;
  AddResource("ExtGState", state->ResourceName, resources.NewReference(*state));
  out_.Name(state->ResourceName).Op("gs");
  ContentChanged();
}

void TPDFPainter::SetBlendMode(int32_t mode) {
  Prepare();
  // Only modes 0..15 are accepted; any other value selects mode 0.
  if (mode < 0 || mode > 15) mode = 0;
  TPDFGraphicsResources& resources = TPDFGraphicsResources::Of(document_);
  const TPDFResourceEntry* state = resources.BlendModeState(mode);
  if (!state) return;
  AddResource("ExtGState", state->ResourceName, resources.NewReference(*state));
  out_.Name(state->ResourceName).Op("gs");
  ContentChanged();
}

void TPDFPainter::SaveState() {
  Prepare();
  out_.Op("q");
  // depth_ counts the "q"s this painter opened since its last load; StoreInto closes them in the
  // stored data.
  ++depth_;
  ContentChanged();
}

bool TPDFPainter::LoadState() {
  Prepare();
  // A "Q" without its "q" would undo a state the layer never saved, which
  // readers report as an error.
  if (depth_ == 0) return false;
  out_.Op("Q");
  --depth_;
  // After "Q" the graphics state is what it was at the matching "q", so the settings the painter
  // thinks are current may not be; all of them are written again before the next paint.
  MarkAllPending();
  ContentChanged();
  return true;
}

// ---------------------------------------------------------------- paths

bool TPDFPainter::StartPath(double x, double y) {
  Prepare();
  const double px = XToPoints(x), py = YToPoints(y);
  if (!AllFinite({px, py})) return false;
  // A new start drops any path not yet painted. A coordinate that is not finite leaves the path as
  // it was.
  path_.Clear();
  path_.MoveTo(px, py);
  return true;
}

bool TPDFPainter::MovePath(double x, double y) {
  Prepare();
  const double px = XToPoints(x), py = YToPoints(y);
  if (!AllFinite({px, py})) return false;
  path_.MoveTo(px, py);
  return true;
}

bool TPDFPainter::AddLineToPath(double x, double y) {
  Prepare();
  const double px = XToPoints(x), py = YToPoints(y);
  if (!AllFinite({px, py})) return false;
  path_.LineTo(px, py);
  return true;
}

bool TPDFPainter::AddCurveToPath(double x1, double y1, double x2, double y2, double x3,
                                 double y3) {
  Prepare();
  const double p[] = {XToPoints(x1), YToPoints(y1), XToPoints(x2),
                      YToPoints(y2), XToPoints(x3), YToPoints(y3)};
  if (!AllFinite({p[0], p[1], p[2], p[3], p[4], p[5]})) return false;
  path_.CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
  return true;
}

bool TPDFPainter::AddArcToPath(double centerX, double centerY, double totalAngle) {
  Prepare();
  const double cx = XToPoints(centerX), cy = YToPoints(centerY);
  // A zero sweep and a sweep above limits::kMaxPathArcSweep are refused before the path is
  // touched.
  if (totalAngle == 0 || !AllFinite({cx, cy, totalAngle})) return false;
  if (std::fabs(totalAngle) > limits::kMaxPathArcSweep) return false;
  return path_.ArcAround(cx, cy, totalAngle);
}

void TPDFPainter::ClosePath() {
  Prepare();
  if (path_.Open()) path_.Close();
}

void TPDFPainter::DrawPath(int32_t options, bool evenOdd) {
  Prepare();
  if (!path_.Open()) return;
  // Pending colours, width and dash go in front of the path. Text colour is marked pending again,
  // because the colour operators written here also change the state that text uses.
  WritePendingSet(true, true, true, true);
  MarkPending(TPendingState::TextColor);
  PaintPath(out_, path_, options, evenOdd);
  ContentChanged();
}

void TPDFPainter::SetClippingPath(bool evenOdd) {
  Prepare();
  if (!path_.Open()) return;
  // Nothing is painted, so no pending settings are written; "n" ends the path without painting,
  // and path_ is cleared.
  out_.Raw(path_.Text());
  out_.Op(evenOdd ? "W* n" : "W n");
  path_.Clear();
  ContentChanged();
}

// ---------------------------------------------------------------- shapes in points

bool TPDFPainter::LinePt(double x1, double y1, double x2, double y2) {
  return DrawLinePt(*this, x1, y1, x2, y2);
}

bool TPDFPainter::BoxPt(double left, double top, double width, double height, int32_t options) {
  return DrawBoxPt(*this, left, top, width, height, options);
}

bool TPDFPainter::RoundedBoxPt(double left, double top, double width, double height,
                               double radius, int32_t options) {
  return EndsPath(DrawRoundedBoxPt(*this, left, top, width, height, radius, options));
}

bool TPDFPainter::EllipsePt(double x, double y, double width, double height, int32_t options) {
  return EndsPath(DrawEllipsePt(*this, x, y, width, height, options));
}

bool TPDFPainter::CirclePt(double x, double y, double radius, int32_t options) {
  return EndsPath(DrawCirclePt(*this, x, y, radius, options));
}

bool TPDFPainter::ArcPt(double x, double y, double radius, double startAngle, double endAngle,
                        int32_t pie, int32_t options) {
  return EndsPath(DrawArcPt(*this, x, y, radius, startAngle, endAngle, pie, options));
}

bool TPDFPainter::EllipticArcPt(double x, double y, double width, double height,
                                double startAngle, double endAngle, int32_t pie,
                                int32_t options) {
  return EndsPath(
      DrawEllipticArcPt(*this, x, y, width, height, startAngle, endAngle, pie, options));
}

// ---------------------------------------------------------------- shapes in caller units

bool TPDFPainter::DrawLine(double x1, double y1, double x2, double y2) {
  // Positions go through X/YToPoints, which use the page size; widths, heights and radii go only
  // through LengthToPoints, since a length has no origin.
  return LinePt(XToPoints(x1), YToPoints(y1), XToPoints(x2), YToPoints(y2));
}

bool TPDFPainter::DrawBox(double left, double top, double width, double height,
                          int32_t options) {
  return BoxPt(XToPoints(left), YToPoints(top), LengthToPoints(width), LengthToPoints(height),
               options);
}

bool TPDFPainter::DrawRoundedBox(double left, double top, double width, double height,
                                 double radius, int32_t options) {
  return RoundedBoxPt(XToPoints(left), YToPoints(top), LengthToPoints(width),
                      LengthToPoints(height), LengthToPoints(radius), options);
}

bool TPDFPainter::DrawCircle(double x, double y, double radius, int32_t options) {
  return CirclePt(XToPoints(x), YToPoints(y), LengthToPoints(radius), options);
}

bool TPDFPainter::DrawEllipse(double x, double y, double width, double height,
                              int32_t options) {
  return EllipsePt(XToPoints(x), YToPoints(y), LengthToPoints(width), LengthToPoints(height),
                   options);
}

bool TPDFPainter::DrawArc(double x, double y, double radius, double startAngle, double endAngle,
                          int32_t pie, int32_t options) {
  // Angles and the pie flag pass on unchanged; only positions and lengths are converted.
  return ArcPt(XToPoints(x), YToPoints(y), LengthToPoints(radius), startAngle, endAngle, pie,
               options);
}

bool TPDFPainter::DrawEllipticArc(double x, double y, double width, double height,
                                  double startAngle, double endAngle, int32_t pie,
                                  int32_t options) {
  return EllipticArcPt(XToPoints(x), YToPoints(y), LengthToPoints(width), LengthToPoints(height),
                       startAngle, endAngle, pie, options);
}

}  // namespace kestrel
