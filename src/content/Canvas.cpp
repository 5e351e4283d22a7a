/*
 * Collects the drawing state and content of one canvas and writes PDF operators to it lazily. Each
 * slot holds an operator text and a pending flag. Settings change a slot, and the Write calls emit
 * pending slots just before they are needed. Fill and text colour share the "rg" operator, so
 * writing one makes the other pending again. TPDFFormCanvas writes to a form XObject stream
 * registered as an indirect object. TPDFCanvases finds the current page canvas through
 * process-wide hooks and runs reset and restore listeners. TStateScope brackets drawing with
 * "q"/"Q" and puts the tracked settings back afterwards, marking every slot pending.
 */
#include "content/Canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace kestrel {

namespace {

// The defaults of the pending strings, in TPendingState order.
constexpr std::string_view kDefaults[] = {"0 0 0 RG", "1 1 1 rg", "1 w", "[] 0 d", "0 0 0 rg"};

// Gives each canvas a distinct serial in construction order, starting at 1, also across threads.
std::atomic<uint64_t> nextSerial{1};

// One hook set serves every document in the process; SetPageHooks replaces it for all of them.
TPDFPageHooks& Hooks() {
  static TPDFPageHooks hooks;
  return hooks;
}

}  // namespace

// ---------------------------------------------------------------- canvas

TPDFCanvas::TPDFCanvas(TPDFDocument& document, int precision)
    : document_(document), out_(precision), serial_(nextSerial++) {
  // Every slot starts pending with its default, so the first drawing writes the whole initial
  // state.
  ResetSlots();
}

// Formats into a scratch writer at the canvas's precision and returns the text, leaving the canvas
// output untouched.
Bytes TPDFCanvas::OperatorText(std::initializer_list<double> numbers, std::string_view op) const {
  TPDFContentWriter text(out_.Precision());
  for (double v : numbers) text.Number(v);
  text.LastOp(op);
  return text.TakeText();
}

// Takes ownership of `reference`. It is released when the canvas has no resource dictionary;
// otherwise EnterResource decides whether it is kept.
bool TPDFCanvas::AddResource(std::string_view category, std::string_view name,
                             TPDFObject* reference) {
  if (!reference) return false;
  TPDFDictionary* resources = Resources(true);
  if (!resources) {
    reference->Release();
    return false;
  }
  EnterResource(document_.Pool(), *resources, category, name, reference);
  return true;
}

void EnterResource(TPDFStructure& pool, TPDFDictionary& resources, std::string_view category,
                   std::string_view name, TPDFObject* reference) {
  TPDFDictionary* entries = DictionaryEntry(pool, &resources, category);
  TPDFObject* present = entries->GetValue(name);
  // An entry that already points at the same target is kept, and the new reference is released. An
  // entry pointing elsewhere is replaced.
  if (present && SameTarget(present, reference)) {
    reference->Release();
    return;
  }
  entries->SetValueByName(name, reference);
}

void TPDFCanvas::ResetSlots() {
  // Relies on slots_ having as many entries as kDefaults (five).
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].Text.assign(kDefaults[i]);
    slots_[i].Pending = true;
  }
}

// The snapshot holds texts and line parameters, not pending flags. A restore marks everything
// pending anyway.
TPDFCanvas::TSettings TPDFCanvas::Settings() const {
  TSettings settings;
  for (std::size_t i = 0; i < slots_.size(); ++i) settings.Operators[i] = slots_[i].Text;
  settings.LineWidth = lineWidth_;
  settings.LineCap = lineCap_;
  settings.LineJoin = lineJoin_;
  return settings;
}

void TPDFCanvas::RestoreSettings(const TSettings& settings) {
  // Every restored slot is pending, because the output may hold other values than the restored
  // ones.
  for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i] = {settings.Operators[i], true};
  lineWidth_ = settings.LineWidth;
  lineCap_ = settings.LineCap;
  lineJoin_ = settings.LineJoin;
}

void TPDFCanvas::SetPendingOperator(TPendingState which, Bytes op) {
  Prepare();
  slot(which).Text = std::move(op);
  slot(which).Pending = true;
  // Fill and text colour share "rg", so a new fill colour means the text colour must be written
  // again before text.
  if (which == TPendingState::FillColor) slot(TPendingState::TextColor).Pending = true;
}

void TPDFCanvas::MarkPending(TPendingState which) {
  Prepare();
  slot(which).Pending = true;
}

void TPDFCanvas::MarkAllPending() {
  // The restore listeners run after every slot is marked pending, so they see that state.
  for (Slot& s : slots_) s.Pending = true;
  TPDFCanvases::Of(document_).NotifyRestored(*this);
}

void TPDFCanvas::WritePending(TPendingState which) {
  Prepare();
  WriteIfPending(which);
}

// Writes only pending slots and clears the flag. Writing either "rg" slot overwrites the other in
// the output, so the other becomes pending. For example, after a white fill is written, black text
// needs its "0 0 0 rg" again.
void TPDFCanvas::WriteIfPending(TPendingState which) {
  Slot& s = slot(which);
  if (!s.Pending) return;
  out_.Line(s.Text);
  s.Pending = false;
  if (which == TPendingState::FillColor) slot(TPendingState::TextColor).Pending = true;
  if (which == TPendingState::TextColor) slot(TPendingState::FillColor).Pending = true;
}

// Writes the slot even when it is not pending and leaves its flag as it was.
void TPDFCanvas::WriteOperator(TPendingState which) {
  Prepare();
  out_.Line(slot(which).Text);
}

// Slots are written in the fixed order stroke, fill, line style, dash.
void TPDFCanvas::WritePendingSet(bool stroke, bool fill, bool style, bool dash) {
  Prepare();
  if (stroke) WriteIfPending(TPendingState::StrokeColor);
  if (fill) WriteIfPending(TPendingState::FillColor);
  if (style) WriteIfPending(TPendingState::LineStyle);
  if (dash) WriteIfPending(TPendingState::Dash);
}

// Width, cap and join share one slot, so changing any one of them re-emits all three.
Bytes TPDFCanvas::LineStyleText(double widthPoints) const {
  TPDFContentWriter text(out_.Precision());
  text.Number(widthPoints).Word("w").Number(lineCap_).Word("J").Number(lineJoin_).LastOp("j");
  return text.TakeText();
}

Bytes TPDFCanvas::DashText(double onPoints, double offPoints) const {
  // A length that the number format would write as 0 (not finite, or too
  // large for it) makes a solid line too: a dash of zeros is an error.
  auto usable = [](double v) { return std::isfinite(v) && v >= 0.1 && v < 1e15; };
  // For example, on 3 and off 0.05 gives a solid line.
  if (!usable(onPoints) || !usable(offPoints)) return "[] 0 d";
  TPDFContentWriter text(out_.Precision());
  text.Word("[").Number(onPoints).Number(offPoints).Word("]").Number(0).LastOp("d");
  return text.TakeText();
}

void TPDFCanvas::SetLineWidthPoints(double points) {
  // The width is kept so a later cap or join change can rebuild the same line-style text.
  lineWidth_ = points;
  SetPendingOperator(TPendingState::LineStyle, LineStyleText(points));
}

void TPDFCanvas::SetLineCap(int32_t cap) {
  Prepare();
  // Caps and joins are 0, 1 and 2 in PDF; a reader stops at any other
  // value, so 3 is written as 0 like every other value out of range.
  lineCap_ = (cap < 0 || cap > 2) ? 0 : cap;
  SetPendingOperator(TPendingState::LineStyle, LineStyleText(lineWidth_));
}

void TPDFCanvas::SetLineJoin(int32_t join) {
  Prepare();
  lineJoin_ = (join < 0 || join > 2) ? 0 : join;
  SetPendingOperator(TPendingState::LineStyle, LineStyleText(lineWidth_));
}

bool TPDFCanvas::SeparationColorOperators(std::string_view colorName, double tint, Bytes& fill,
                                          Bytes& stroke) {
  const TPDFPageHooks& hooks = TPDFCanvases::PageHooks();
  return hooks.SeparationColor && hooks.SeparationColor(*this, colorName, tint, fill, stroke);
}

bool TPDFCanvas::ShaderColorOperators(std::string_view shaderName, Bytes& fill, Bytes& stroke) {
  const TPDFPageHooks& hooks = TPDFCanvases::PageHooks();
  return hooks.ShaderColor && hooks.ShaderColor(*this, shaderName, fill, stroke);
}

// ---------------------------------------------------------------- form canvas

TPDFFormCanvas::TPDFFormCanvas(TPDFDocument& document, double left, double bottom, double width,
                               double height)
    : TPDFCanvas(document, document.Pool().Precision()),
      left_(left),
      bottom_(bottom),
      width_(width),
      height_(height) {
  // The form starts from the drawing state of the current canvas. Current throws when no page
  // canvas hook is set.
  TakeSettingsFrom(TPDFCanvases::Of(document).Current());
  TPDFStructure& pool = document.Pool();
  stream_ = pool.NewStream({});
  TPDFDictionary* dict = stream_->Dictionary();
  dict->SetValueByName("Type", pool.SharedName("XObject"));
  dict->SetValueByName("Subtype", pool.SharedName("Form"));
  // BBox is written as its corners (left, bottom, right, top).
  const std::vector<double> box{left, bottom, left + width, bottom + height};
  dict->SetValueByName("BBox", pool.NewNumberArray(box, 3));
  // The number and generation are kept for NewReference. Without an indirect entry the stream is
  // dropped, and every later call returns early or reports failure.
  if (const TPDFIndObj* entry = document.AddIndirect(stream_)) {
    number_ = entry->Number;
    generation_ = entry->Generation;
  } else {
    stream_->Release();
    stream_ = nullptr;
  }
}

void TPDFFormCanvas::SetMatrix(const std::array<double, 6>& matrix) {
  if (!stream_) return;
  const std::vector<double> values(matrix.begin(), matrix.end());
  stream_->Dictionary()->SetValueByName("Matrix", document_.Pool().NewNumberArray(values, 5));
}

TPDFDictionary* TPDFFormCanvas::Resources(bool make) {
  if (!stream_) return nullptr;
  TPDFDictionary* dict = stream_->Dictionary();
  // An existing Resources value is used only if it is a dictionary. Otherwise one is made only
  // when `make` asks for it.
  if (TPDFObject* value = dict->GetValue("Resources", true))
    if (TPDFDictionary* found = value->AsDictionary()) return found;
  if (!make) return nullptr;
  return DictionaryEntry(document_.Pool(), dict, "Resources");
}

void TPDFFormCanvas::SetResources(TPDFDictionary* own) {
  if (stream_ && own) stream_->Dictionary()->SetValueByName("Resources", own);
}

bool TPDFFormCanvas::Finish(bool compress) {
  if (!stream_) return false;
  // Stores the text written so far and marks it as stored in the writer.
  stream_->SetData(out_.Text(), compress);
  out_.MarkStored();
  return true;
}

TPDFObject* TPDFFormCanvas::NewReference() {
  // Without an object number there is nothing to refer to, and the result is nullptr.
  if (number_ == 0) return nullptr;
  return document_.Pool().NewReference(number_, generation_);
}

// ---------------------------------------------------------------- the document's canvases

void TPDFCanvases::SetPageHooks(const TPDFPageHooks& hooks) { Hooks() = hooks; }

const TPDFPageHooks& TPDFCanvases::PageHooks() { return Hooks(); }

TPDFCanvas& TPDFCanvases::Current() {
  // The canvas is looked up through the hook once, then cached for later calls.
  if (current_) return *current_;
  if (!Hooks().SelectedPageCanvas) throw std::logic_error("no page canvas");
  current_ = &Hooks().SelectedPageCanvas(document_);
  return *current_;
}

void TPDFCanvases::ForEachPage(const std::function<void(TPDFDictionary*, int32_t)>& fn) {
  // Without a hook this does nothing.
  if (Hooks().ForEachPage) Hooks().ForEachPage(document_, fn);
}

void TPDFCanvases::AddResetListener(std::function<void(TPDFCanvas&)> listener) {
  resetListeners_.push_back(std::move(listener));
}

void TPDFCanvases::AddRestoreListener(std::function<void(TPDFCanvas&)> listener) {
  restoreListeners_.push_back(std::move(listener));
}

void TPDFCanvases::NotifyReset(TPDFCanvas& canvas) {
  // Listeners run in the order they were added.
  for (const auto& listener : resetListeners_) listener(canvas);
}

void TPDFCanvases::NotifyRestored(TPDFCanvas& canvas) {
  for (const auto& listener : restoreListeners_) listener(canvas);
}

// ---------------------------------------------------------------- state scope

// The canvas is prepared first: taking up a page's layers resets its
// settings, which must happen before they are kept.
TStateScope::TStateScope(TPDFCanvas& canvas)
    : canvas_(canvas), saved_((canvas.Prepare(), canvas.Settings())) {
  // The settings are captured before "q", so they describe the state that "Q" returns to.
  canvas_.Out().Op("q");
}

TStateScope::~TStateScope() {
  // "Q" returns the reader to the state saved by "q". The tracked settings are put back to match,
  // and every slot is marked pending so the next drawing writes them again.
  canvas_.Out().Op("Q");
  canvas_.RestoreSettings(saved_);
  canvas_.MarkAllPending();
}

}  // namespace kestrel
