// Canvases: anything that takes content-stream operators. A canvas is an
// operator writer, the resource dictionary its operators name things in,
// and a box (width and height in points, lower-left corner). Shapes, text,
// images and captured pages draw on a TPDFCanvas&, so the same code serves
// the selected page (the painter in pages/ is the page canvas), a form
// XObject (TPDFFormCanvas) and, later, appearance streams.
//
// Pending state. The stroke colour, fill colour, line style, dash and text
// colour are kept per canvas as ready-made operator strings, each with a
// pending flag, and written only in front of the drawing that needs them
// (WritePending). The fill colour and the text colour are the same PDF
// colour, so writing one marks the other pending. A stencil image writes
// the fill colour without clearing its flag (WriteOperator).
//
// The canvas to draw on. Subsystems below the page tree (fonts, images,
// barcodes) reach the canvas the host's drawing calls go to through
// TPDFCanvases::Of(document).Current(): the selected page's canvas, which
// the page tree provides through TPDFPageHooks. The same state holds the
// caller's coordinate system (TUserSpace) and the listeners that keep state
// of other subsystems (the text state) in step with a canvas.
//
// Saved state. TStateScope writes "q" and, on leaving, "Q", gives the canvas
// back the settings it had, and marks every one of them and of the state
// kept in step with it pending again: whatever a drawing changes inside the
// scope, the host's next drawing writes its own settings again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "content/ContentWriter.h"
#include "content/UserSpace.h"
#include "document/Document.h"

namespace kestrel {

// The settings kept as operator strings and written only when a drawing
// needs them, in the order drawings write them.
enum class TPendingState : uint8_t { StrokeColor, FillColor, LineStyle, Dash, TextColor };

// Enters `reference` under `name` in the category ("Font", "XObject", ...)
// of `resources`, making the category's dictionary when missing; the
// reference is taken over (released when the entry already names the same
// object).
void EnterResource(TPDFStructure& pool, TPDFDictionary& resources, std::string_view category,
                   std::string_view name, TPDFObject* reference);

class TPDFCanvas {
 public:
  TPDFCanvas(TPDFDocument& document, int precision);
  virtual ~TPDFCanvas() = default;
  TPDFCanvas(const TPDFCanvas&) = delete;
  TPDFCanvas& operator=(const TPDFCanvas&) = delete;

  TPDFDocument& Document() const { return document_; }
  // Distinct for every canvas made in the process (never reused), so that
  // state kept in step with one canvas can tell when another is drawn on.
  uint64_t Serial() const { return serial_; }

  // ---- the writer
  // Takes up whatever the canvas writes into (the selected page's layers)
  // before a setting changes or anything is written.
  virtual void Prepare() {}
  TPDFContentWriter& Out() {
    Prepare();
    return out_;
  }
  // Called once per drawing call after writing: the page canvas stores its
  // layer (unless page update mode is on); a form canvas stores at Finish.
  virtual void ContentChanged() {}
  // Decimals of every number written (2..8).
  int Precision() const { return out_.Precision(); }
  void SetPrecision(int precision) { out_.SetPrecision(precision); }
  // The numbers in the writer's format followed by `op`, without a line
  // feed: ({1, 0, 0.5}, "rg") gives "1 0 0.5 rg".
  Bytes OperatorText(std::initializer_list<double> numbers, std::string_view op) const;

  // ---- resources
  // The resource dictionary the canvas's operators name things in (for a
  // page, its own or the one it inherits); made when `make` and there is
  // none. nullptr when there is none (or no page to hold it). Borrowed.
  virtual TPDFDictionary* Resources(bool make) = 0;
  // Gives the canvas `own` as its resource dictionary (taken over).
  virtual void SetResources(TPDFDictionary* own) = 0;
  // Enters `reference` under `name` in the resource category ("Font",
  // "XObject", "ExtGState", "ColorSpace", "Pattern"); the reference is taken
  // over (released when an entry of that name already names the same
  // object, or on failure). False when there is nowhere to enter it.
  virtual bool AddResource(std::string_view category, std::string_view name,
                           TPDFObject* reference);

  // ---- the box, in points
  virtual double Width() = 0;
  virtual double Height() = 0;
  virtual double Left() { return 0; }
  virtual double Bottom() { return 0; }

  // ---- pending state
  const Bytes& PendingOperator(TPendingState which) const { return slot(which).Text; }
  bool IsPending(TPendingState which) const { return slot(which).Pending; }
  // Replaces the string and marks it pending; a new fill colour also marks
  // the text colour.
  void SetPendingOperator(TPendingState which, Bytes op);
  void MarkPending(TPendingState which);
  // Every setting pending, and the restore listeners told (a "Q" brought
  // back an older graphics state).
  void MarkAllPending();
  void ClearPending(TPendingState which) { slot(which).Pending = false; }
  // Writes the string on its own line when it is pending and clears the
  // flag. Writing the fill colour marks the text colour pending and the
  // other way round.
  void WritePending(TPendingState which);
  // Writes the string on its own line whatever its flag, which stays as it
  // is (a colour set inside "q" ... "Q").
  void WriteOperator(TPendingState which);
  // Writes the pending strings chosen by the flags, in the order stroke,
  // fill, line style, dash, clearing them.
  void WritePendingSet(bool stroke, bool fill, bool style, bool dash);

  // Line width in points, cap and join, and the strings built from them.
  double LineWidth() const { return lineWidth_; }
  int32_t LineCap() const { return lineCap_; }
  int32_t LineJoin() const { return lineJoin_; }
  // "W w C J J2 j" with the present cap and join.
  Bytes LineStyleText(double widthPoints) const;
  // "[ ON OFF ] 0 d", or "[] 0 d" when either length is below 0.1 point or
  // cannot be written as a length.
  Bytes DashText(double onPoints, double offPoints) const;
  // Sets the width (points) and the line style string, pending.
  void SetLineWidthPoints(double points);
  // Cap and join 0..2 (other values 0); the line style string pending.
  void SetLineCap(int32_t cap);
  void SetLineJoin(int32_t join);

  // The colour strings for a separation colour or a shading pattern of the
  // document, entering its resource on this canvas: fill gets "/N cs T scn"
  // (or "/Pattern cs /N scn"), stroke the same with "CS" and "SCN". False
  // when the document has no colour or shader of that name.
  bool SeparationColorOperators(std::string_view colorName, double tint, Bytes& fill,
                                Bytes& stroke);
  bool ShaderColorOperators(std::string_view shaderName, Bytes& fill, Bytes& stroke);

  // The settings: pending strings, width, cap and join.
  struct TSettings {
    std::array<Bytes, 5> Operators;
    double LineWidth = 1.0;
    int32_t LineCap = 0;
    int32_t LineJoin = 0;
  };
  TSettings Settings() const;
  // Takes `settings`, every one pending.
  void RestoreSettings(const TSettings& settings);
  // Copies the settings of `other`, all pending.
  void TakeSettingsFrom(const TPDFCanvas& other) { RestoreSettings(other.Settings()); }

 protected:
  // Every setting back to its default, pending.
  void ResetSlots();

  TPDFDocument& document_;
  TPDFContentWriter out_;

 private:
  struct Slot {
    Bytes Text;
    bool Pending = true;
  };
  const Slot& slot(TPendingState which) const { return slots_[static_cast<std::size_t>(which)]; }
  Slot& slot(TPendingState which) { return slots_[static_cast<std::size_t>(which)]; }
  // WritePending once the canvas is prepared.
  void WriteIfPending(TPendingState which);

  uint64_t serial_;
  std::array<Slot, 5> slots_;
  double lineWidth_ = 1.0;
  int32_t lineCap_ = 0;
  int32_t lineJoin_ = 0;
};

// A form XObject drawn like a page: a stream /Type /XObject /Subtype /Form
// with /BBox, /Resources (made on demand) and an optional /Matrix, made an
// indirect object of the document at once. The writer's text is stored into
// the stream (uncompressed) by Finish, which may be called again after more
// drawing. The settings start as a copy of the canvas the host draws on, all
// pending.
class TPDFFormCanvas : public TPDFCanvas {
 public:
  // A form whose box has its lower-left corner at (left, bottom) and is
  // `width` by `height` points.
  TPDFFormCanvas(TPDFDocument& document, double left, double bottom, double width, double height);

  void SetMatrix(const std::array<double, 6>& matrix);

  TPDFDictionary* Resources(bool make) override;
  void SetResources(TPDFDictionary* own) override;
  double Width() override { return width_; }
  double Height() override { return height_; }
  double Left() override { return left_; }
  double Bottom() override { return bottom_; }

  // Stores the writer's text into the stream (Flate-compressed when
  // `compress`). False when the document took no more objects (Number() is
  // 0).
  bool Finish(bool compress = false);
  // The form's object number and generation (0 when the document took no
  // more objects).
  int32_t Number() const { return number_; }
  int32_t Generation() const { return generation_; }
  // A new reference to the form (nullptr without one), to enter it in the
  // resources of the canvas it is drawn on.
  TPDFObject* NewReference();

 private:
  TPDFStream* stream_ = nullptr;
  int32_t number_ = 0;
  int32_t generation_ = 0;
  double left_, bottom_, width_, height_;
};

// What the page tree provides to the subsystems below it. Registered once
// by the page tree's code (before any document exists).
struct TPDFPageHooks {
  // The canvas of the selected page.
  TPDFCanvas& (*SelectedPageCanvas)(TPDFDocument& document) = nullptr;
  // Calls `fn` with every page dictionary and its number, in order.
  void (*ForEachPage)(TPDFDocument& document,
                      const std::function<void(TPDFDictionary*, int32_t)>& fn) = nullptr;
  // The colour strings of a separation colour or shader of the document,
  // entering its resource on `canvas` (see TPDFCanvas).
  bool (*SeparationColor)(TPDFCanvas& canvas, std::string_view colorName, double tint,
                          Bytes& fill, Bytes& stroke) = nullptr;
  bool (*ShaderColor)(TPDFCanvas& canvas, std::string_view shaderName, Bytes& fill,
                      Bytes& stroke) = nullptr;
};

// The drawing side of a document as the subsystems see it.
class TPDFCanvases : public TDocumentState {
 public:
  explicit TPDFCanvases(TPDFDocument& document) : document_(document) {}
  static TPDFCanvases& Of(TPDFDocument& document) { return document.State<TPDFCanvases>(); }

  static void SetPageHooks(const TPDFPageHooks& hooks);
  static const TPDFPageHooks& PageHooks();

  // The canvas the host's drawing calls go to: the selected page's.
  // Borrowed; valid until the document is reset.
  TPDFCanvas& Current();
  // Every page dictionary of the document and its number, in order.
  void ForEachPage(const std::function<void(TPDFDictionary*, int32_t)>& fn);

  // The caller's units and origin, one for the document.
  TUserSpace& UserSpace() { return userSpace_; }

  // Listeners of state kept in step with canvases: reset (the page canvas
  // went back to its defaults: a page or layer was selected) and restore
  // (every setting of a canvas was marked for writing again).
  void AddResetListener(std::function<void(TPDFCanvas&)> listener);
  void AddRestoreListener(std::function<void(TPDFCanvas&)> listener);
  void NotifyReset(TPDFCanvas& canvas);
  void NotifyRestored(TPDFCanvas& canvas);

 private:
  TPDFDocument& document_;
  // The page canvas, a state of the same document (dropped with this one).
  TPDFCanvas* current_ = nullptr;
  TUserSpace userSpace_;
  std::vector<std::function<void(TPDFCanvas&)>> resetListeners_;
  std::vector<std::function<void(TPDFCanvas&)>> restoreListeners_;
};

// "q" now and "Q" when the scope ends, after which the canvas's settings
// (colours, line width, cap, join, dash) are what they were when the scope
// began, and every one of them and of the state kept in step with the
// canvas (font, text colour, Tz, Ts, Tc, Tw, Tr) is written again before the
// next drawing that needs it. For drawings that change settings of their
// own (barcodes, laid-out text) on a host's canvas.
class TStateScope {
 public:
  explicit TStateScope(TPDFCanvas& canvas);
  ~TStateScope();
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;

 private:
  TPDFCanvas& canvas_;
  TPDFCanvas::TSettings saved_;
};

}  // namespace kestrel
