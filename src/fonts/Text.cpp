/*
 * Keeps the text state of a document (font and size, colours, spacing, scaling, rise, rendering
 * mode, alignment, highlight and underline) and writes it into canvas content lazily. Each PDF
 * operator is held as text with a Pending flag. Setters rebuild the text and set the flag, and
 * WritePrelude writes only the pending ones before a BT. Canvas resets and restores, and a switch
 * to a different canvas (tracked by its serial), mark everything pending again. Drawing calls
 * convert user-space positions to points and encode text through the font the font list selects.
 * They end in DrawLinePt, DrawRotatedPt or WriteLines, which paint highlight boxes before the text
 * and underlines after it. Named styles keep snapshots of this state in a vector.
 */
#include "fonts/Text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Limits.h"
#include "content/Shapes.h"
#include "fonts/FontList.h"

namespace kestrel {

namespace {

// A colour component: clamped to 0..1, NaN taken as 0.
double Component(double v) {
  // NaN fails every comparison, so std::clamp would pass it through unchanged; it is caught before
  // the clamp.
  if (std::isnan(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

constexpr double Radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

// Rendering modes that stroke the glyph outlines.
constexpr bool ModeStrokes(int32_t mode) { return mode == 1 || mode == 2 || mode == 5 || mode == 6; }

// Two-byte text as it is shown: the no-break space unit 00 A0 becomes the
// space 00 20.
std::string ShownTwoByte(std::string text) {
  // The loop steps by whole two-byte units from the start, so an A0 byte counts only as the low
  // byte of a unit whose high byte is 00. The last byte of odd-length text is left alone. For
  // example, 00 A0 00 41 becomes 00 20 00 41.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    if (text[i] == '\0' && static_cast<unsigned char>(text[i + 1]) == 0xA0) text[i + 1] = ' ';
  return text;
}

// ResetState and ClearFormatting put these back: a grey fill for highlights and a black stroke for
// underlines.
constexpr char kDefaultHighlightColor[] = "0.5 0.5 0.5 rg";
constexpr char kDefaultUnderlineColor[] = "0 0 0 RG";

}  // namespace

TPDFText::TPDFText(TPDFDocument& document)
    : document_(document), canvases_(TPDFCanvases::Of(document)) {
  TPDFCanvases& canvases = canvases_;
  // The page canvas is made first: it resets this state when it loads.
  canvases.Current();
  ResetState();
  // After every canvas reset, the text state is cleared and the font list is asked to reselect its
  // font.
  canvases.AddResetListener([this](TPDFCanvas&) {
    ResetState();
    if (TPDFFontList* fonts = document_.FindState<TPDFFontList>()) fonts->Reselect();
  });
  // "Q" on the canvas the text state was last written on brings back an
  // older text state there.
  canvases.AddRestoreListener([this](TPDFCanvas& canvas) {
    // A canvasSerial_ of 0 means no text has been written yet. Otherwise only a restore on the
    // canvas last written to makes what was written there stale.
    if (canvasSerial_ == 0 || canvas.Serial() == canvasSerial_) MarkAllPending();
  });
}

TPDFCanvas& TPDFText::Canvas() const { return canvases_.Current(); }

TUserSpace& TPDFText::Space() const { return canvases_.UserSpace(); }

void TPDFText::Ready() { Canvas().Prepare(); }

// The font list decides the font. When its choice differs from font_, SetFont adopts it at the
// current size, which builds a new Tf and marks colours pending. The list's font is returned and
// may be nullptr, in which case font_ is left as it was.
TPDFFont* TPDFText::TextFont() {
  TPDFFont* font = TPDFFontList::Of(document_).FontForText();
  if (font && font != font_) SetFont(font, size_);
  return font;
}

void TPDFText::ResetState() {
  align_ = 0;
  lineSpacing_ = 0;
  underline_ = 0;
  highlight_ = 0;
  wordSpacing_ = charSpacing_ = 0;
  scaling_ = 100;
  rise_ = 0;
  endX_ = endY_ = 0;
  mode_ = 0;
  // The underline thickness follows the size at 6.25% of it, so 12 pt text gets a 0.75 pt line.
  // font_ and size_ are kept.
  underlineWidth_ = size_ * 6.25 / 100;
  underlineOffset_ = 0;
  underlineDashOn_ = underlineDashOff_ = 0;
  scalingOp_.Text = "100 Tz";
  riseOp_.Text = "0 Ts";
  spacingOp_.Text = "0 Tw 0 Tc";
  modeOp_.Text = "0 Tr";
  highlightColor_ = kDefaultHighlightColor;
  underlineColor_ = kDefaultUnderlineColor;
  // Earlier content of the page may have left any text state behind (an
  // invisible rendering mode, spacing, a font): the first text object
  // writes all of it.
  MarkAllPending();
}

void TPDFText::MarkAllPending() {
  // The font operator is pending only if one was ever built. The other operators always hold text.
  fontOp_.Pending = !fontOp_.Text.empty();
  scalingOp_.Pending = riseOp_.Pending = spacingOp_.Pending = modeOp_.Pending = true;
}

// ---------------------------------------------------------------- font and size

void TPDFText::SetFont(TPDFFont* font, double size) {
  // A size that is zero, negative or NaN becomes 1, and a size over limits::kMaxTextSize is cut to
  // that limit.
  if (!(size > 0)) size = 1;
  size = std::min(size, limits::kMaxTextSize);
  underlineWidth_ = size * 6.25 / 100;
  underlineOffset_ = 0;
  // The font and size in force already: nothing needs writing again.
  if (font && font == font_ && size == size_ && !fontOp_.Text.empty()) return;
  font_ = font;
  size_ = size;
  // With a null font, fontOp_ keeps the last Tf it was given.
  if (font_) {
    TPDFContentWriter op(Canvas().Precision());
    op.Name(font_->ResourceName).Number(size_).LastOp("Tf");
    fontOp_ = {op.TakeText(), true};
  }
  // After any change of font or size, the text colour and fill colour are marked pending on the
  // canvas.
  TPDFCanvas& painter = Canvas();
  painter.MarkPending(TPendingState::TextColor);
  painter.MarkPending(TPendingState::FillColor);
}

bool TPDFText::SetSize(double size) {
  // NaN and sizes that are too large are refused. Zero or negative sizes get through and become 1
  // in SetFont.
  if (std::isnan(size) || size > limits::kMaxTextSize) return false;
  Ready();
  const TPDFFontList& fonts = TPDFFontList::Of(document_);
  // When there are fonts but none is selected, the size is refused. When there are no fonts at
  // all, the size is stored against a null font_.
  if (fonts.Count() > 0 && !fonts.Selected()) return false;
  SetFont(font_, size);
  return true;
}

// ---------------------------------------------------------------- colours

void TPDFText::SetTextColorOperators(Bytes fill, Bytes stroke) {
  TPDFCanvas& painter = Canvas();
  // The fill operator becomes the canvas's pending text colour. The stroke operator becomes the
  // underline colour, so setting the text colour also recolours underlines.
  painter.SetPendingOperator(TPendingState::TextColor, std::move(fill));
  painter.MarkPending(TPendingState::FillColor);
  underlineColor_ = std::move(stroke);
}

void TPDFText::SetColor(double red, double green, double blue) {
  Ready();
  const double r = Component(red), g = Component(green), b = Component(blue);
  SetTextColorOperators(Canvas().OperatorText({r, g, b}, "rg"),
                        Canvas().OperatorText({r, g, b}, "RG"));
}

void TPDFText::SetColorCMYK(double c, double m, double y, double k) {
  Ready();
  const std::initializer_list<double> v = {Component(c), Component(m), Component(y),
                                           Component(k)};
  SetTextColorOperators(Canvas().OperatorText(v, "k"), Canvas().OperatorText(v, "K"));
}

bool TPDFText::SetColorSep(std::string_view colorName, double tint) {
  Ready();
  Bytes fill, stroke;
  // An unknown separation name leaves every colour as it was and returns false.
  if (!Canvas().SeparationColorOperators(colorName, tint, fill, stroke)) return false;
  SetTextColorOperators(std::move(fill), std::move(stroke));
  return true;
}

bool TPDFText::SetShader(std::string_view shaderName) {
  Ready();
  Bytes fill, stroke;
  if (!Canvas().ShaderColorOperators(shaderName, fill, stroke)) return false;
  SetTextColorOperators(std::move(fill), std::move(stroke));
  return true;
}

void TPDFText::SetHighlightColor(double red, double green, double blue) {
  Ready();
  highlightColor_ = Canvas().OperatorText({Component(red), Component(green), Component(blue)},
                                           "rg");
}

void TPDFText::SetHighlightColorCMYK(double c, double m, double y, double k) {
  Ready();
  highlightColor_ = Canvas().OperatorText(
      {Component(c), Component(m), Component(y), Component(k)}, "k");
}

bool TPDFText::SetHighlightColorSep(std::string_view colorName, double tint) {
  Ready();
  Bytes fill, stroke;
  if (!Canvas().SeparationColorOperators(colorName, tint, fill, stroke)) return false;
  // Only the fill half is kept, since the highlight box is filled.
  highlightColor_ = std::move(fill);
  return true;
}

void TPDFText::SetUnderlineColor(double red, double green, double blue) {
  Ready();
  underlineColor_ = Canvas().OperatorText({Component(red), Component(green), Component(blue)},
                                           "RG");
}

void TPDFText::SetUnderlineColorCMYK(double c, double m, double y, double k) {
  Ready();
  underlineColor_ = Canvas().OperatorText(
      {Component(c), Component(m), Component(y), Component(k)}, "K");
}

bool TPDFText::SetUnderlineColorSep(std::string_view colorName, double tint) {
  Ready();
  Bytes fill, stroke;
  if (!Canvas().SeparationColorOperators(colorName, tint, fill, stroke)) return false;
  // Only the stroke half is kept, since the underline is stroked.
  underlineColor_ = std::move(stroke);
  return true;
}

// ---------------------------------------------------------------- other settings

void TPDFText::SetAlign(int32_t align) {
  Ready();
  // Alignments run from 0 to 5: 1 centres, 2 right-aligns, and 3 to 5 justify in WriteLines.
  // Anything else becomes 0.
  align_ = (align >= 0 && align <= 5) ? align : 0;
}

void TPDFText::SetMode(int32_t mode) {
  Ready();
  // The accepted rendering modes are 0 to 7, and any other mode becomes 0. The operator is rebuilt
  // and marked pending even when the mode is unchanged.
  mode_ = (mode >= 0 && mode <= 7) ? mode : 0;
  modeOp_ = {Canvas().OperatorText({static_cast<double>(mode_)}, "Tr"), true};
}

bool TPDFText::SetLineSpacing(double length) {
  Ready();
  // The length is in user-space units and is converted to points. If the result is not finite, it
  // is refused and nothing changes.
  const double points = Space().LengthToPoints(length);
  if (!std::isfinite(points)) return false;
  lineSpacing_ = points;
  return true;
}

bool TPDFText::SetScaling(double percent) {
  // The value is checked before Ready, so a refused value leaves the canvas unprepared.
  if (!std::isfinite(percent)) return false;
  Ready();
  scaling_ = percent;
  scalingOp_ = {Canvas().OperatorText({percent}, "Tz"), true};
  return true;
}

bool TPDFText::SetRise(double points) {
  if (!std::isfinite(points)) return false;
  Ready();
  rise_ = points;
  riseOp_ = {Canvas().OperatorText({points}, "Ts"), true};
  return true;
}

void TPDFText::UpdateSpacing() {
  TPDFContentWriter op(Canvas().Precision());
  // Tc and Tw share one line, so a change to either rewrites both.
  op.Number(charSpacing_).Word("Tc").Number(wordSpacing_).LastOp("Tw");
  spacingOp_ = {op.TakeText(), true};
}

bool TPDFText::SetCharSpacing(double length) {
  Ready();
  const double points = Space().LengthToPoints(length);
  if (!std::isfinite(points)) return false;
  charSpacing_ = points;
  UpdateSpacing();
  return true;
}

bool TPDFText::SetWordSpacing(double length) {
  Ready();
  const double points = Space().LengthToPoints(length);
  if (!std::isfinite(points)) return false;
  wordSpacing_ = points;
  UpdateSpacing();
  return true;
}

void TPDFText::SetHighlight(int32_t highlight) {
  Ready();
  highlight_ = (highlight == 1 || highlight == 2) ? highlight : 0;
}

void TPDFText::SetUnderline(int32_t underline) {
  Ready();
  underline_ = (underline >= 1 && underline <= 4) ? underline : 0;
}

bool TPDFText::SetUnderlineDash(double on, double off) {
  // On and off are multiples of the underline width: on 3 and off 2 with a 0.75 pt line give a
  // 2.25 pt dash and a 1.5 pt gap.
  if (!AllFinite({on, off})) return false;
  Ready();
  underlineDashOn_ = on;
  underlineDashOff_ = off;
  return true;
}

void TPDFText::SetApplyKerning(bool apply) { applyKerning_ = apply; }

// Puts back most of ResetState's values plus black text. The font, size, underline width and
// offset, and kerning stay as they are. Only the operators it sets are marked pending.
void TPDFText::ClearFormatting() {
  Ready();
  TPDFCanvas& painter = Canvas();
  painter.SetPendingOperator(TPendingState::TextColor, "0 0 0 rg");
  painter.MarkPending(TPendingState::FillColor);
  scaling_ = 100;
  scalingOp_ = {"100 Tz", true};
  charSpacing_ = wordSpacing_ = 0;
  spacingOp_ = {"0 Tc 0 Tw", true};
  rise_ = 0;
  riseOp_ = {"0 Ts", true};
  mode_ = 0;
  modeOp_ = {"0 Tr", true};
  underlineDashOn_ = underlineDashOff_ = 0;
  highlightColor_ = kDefaultHighlightColor;
  underlineColor_ = kDefaultUnderlineColor;
  align_ = 0;
  lineSpacing_ = 0;
  underline_ = 0;
  highlight_ = 0;
}

// ---------------------------------------------------------------- measuring

double TPDFText::FontUnits(int32_t value) { return static_cast<double>(value) * size_ / 1000; }

double TPDFText::EncodedWidth(std::string_view encoded) {
  if (!font_) return 0;
  // Measure counts over the encoded bytes, and TextWidthInPoints applies size, spacing and scaling
  // to that count. Without a font the width is 0.
  return TextWidthInPoints(font_->Metrics.Measure(encoded),
                           {size_, charSpacing_, wordSpacing_, scaling_});
}

double TPDFText::DrawnWidth(std::string_view encoded) {
  // One character spacing, scaled by scaling_ / 100, is taken off: the gap after the last
  // character. Highlights, underlines and alignment then cover only the characters; 2 pt spacing
  // at 50% scaling takes off 1 pt. A non-finite result counts as 0.
  const double width = EncodedWidth(encoded) - scaling_ / 100 * charSpacing_;
  return std::isfinite(width) ? width : 0;
}

double TPDFText::TextWidth(std::string_view text) {
  Ready();
  TPDFFont* font = TextFont();
  // The text is encoded with the font TextFont returns, so a font newly selected in the list is
  // adopted before measuring.
  return font ? EncodedWidth(font->EncodeText(text)) : 0;
}

double TPDFText::TextHeight() {
  Ready();
  TPDFFont* font = TextFont();
  // The height is the font box's top minus its bottom at the current size: a box from -200 to 900
  // at 10 pt gives 11 pt.
  return font ? FontUnits(font->Metrics.BBoxTop) - FontUnits(font->Metrics.BBoxBottom) : 0;
}

double TPDFText::TextAscent() {
  Ready();
  TPDFFont* font = TextFont();
  return font ? FontUnits(font->Metrics.Ascent) : 0;
}

double TPDFText::TextDescent() {
  Ready();
  TPDFFont* font = TextFont();
  return font ? FontUnits(font->Metrics.Descent) : 0;
}

double TPDFText::TextBound(int32_t edge) {
  Ready();
  TPDFFont* font = TextFont();
  if (!font) return 0;
  // Edges 1 to 4 are the font box's left, top, right and bottom. Any other edge gives 0.
  switch (edge) {
    case 1: return FontUnits(font->Metrics.BBoxLeft);
    case 2: return FontUnits(font->Metrics.BBoxTop);
    case 3: return FontUnits(font->Metrics.BBoxRight);
    case 4: return FontUnits(font->Metrics.BBoxBottom);
    default: return 0;
  }
}

// ---------------------------------------------------------------- writing

void TPDFText::WritePrelude(TPDFCanvas& painter, bool spacingFirst) {
  TPDFContentWriter& out = painter.Out();
  // Another canvas than the one the text state was last written on: all
  // of it is written there, and there again when text comes back.
  if (painter.Serial() != canvasSerial_) {
    // The first canvas written to (serial 0 before) already has everything pending from
    // ResetState.
    if (canvasSerial_ != 0) MarkAllPending();
    canvasSerial_ = painter.Serial();
  }
  if (modeOp_.Pending) {
    out.Line(modeOp_.Text);
    modeOp_.Pending = false;
  }
  // The stroke colour, line style and dash only matter to modes that stroke outlines, so only
  // those modes write them.
  if (ModeStrokes(mode_)) {
    painter.WritePending(TPendingState::StrokeColor);
    painter.WritePending(TPendingState::LineStyle);
    painter.WritePending(TPendingState::Dash);
  }
  auto write = [&out](Pending& op) {
    if (!op.Pending) return;
    out.Line(op.Text);
    op.Pending = false;
  };
  if (font_ && fontOp_.Pending) {
    // The font list enters the font in the resources of the canvas the host
    // draws on; another canvas is given it here.
    if (font_->FontNumber > 0 && &painter != &Canvas())
      painter.AddResource("Font", font_->ResourceName,
                          document_.Pool().NewReference(font_->FontNumber, font_->FontGeneration));
    write(fontOp_);
  }
  painter.WritePending(TPendingState::TextColor);
  write(scalingOp_);
  // spacingFirst only changes whether Tc/Tw or Ts is written first.
  if (spacingFirst) {
    write(spacingOp_);
    write(riseOp_);
  } else {
    write(riseOp_);
    write(spacingOp_);
  }
  // Nothing written since the last text object ended: this text continues
  // it.
  if (!out.TakeBack("ET\n")) out.Op("BT");
}

void TPDFText::WriteShow(TPDFCanvas& canvas, const std::string& encoded) {
  TPDFContentWriter& out = canvas.Out();
  // Two-byte fonts are written as a single Tj without kerning, with the no-break space shown as a
  // space.
  if (font_->TwoByteCodes()) {
    out.String(ShownTwoByte(encoded)).Op("Tj");
    return;
  }
  if (!applyKerning_ || encoded.empty()) {
    out.String(encoded).Op("Tj");
    return;
  }
  // With kerning on, the bytes are cut into runs wherever a pair has a nonzero amount, and each
  // amount goes between the runs in a TJ array. For example, "AV" whose pair gives k is written as
  // [(A) k (V)] TJ.
  out.Line("[");
  std::size_t run = 0;
  for (std::size_t i = 1; i < encoded.size(); ++i) {
    const int32_t amount = font_->Kerning(static_cast<unsigned char>(encoded[i - 1]),
                                          static_cast<unsigned char>(encoded[i]));
    if (amount == 0) continue;
    out.String(std::string_view(encoded).substr(run, i - run)).Raw("\n");
    out.Number(amount);
    run = i;
  }
  out.String(std::string_view(encoded).substr(run)).Op("] TJ");
}

void TPDFText::Highlight(TPDFCanvas& painter, double x, double baseline, double width) {
  // The canvas's pending fill colour is swapped for the highlight colour while the box is drawn,
  // then put back. The text colour is marked pending so the text after the box is filled in its
  // own colour.
  const Bytes saved = painter.PendingOperator(TPendingState::FillColor);
  painter.SetPendingOperator(TPendingState::FillColor, highlightColor_);
  const double height = FontUnits(font_->Metrics.BBoxTop) - FontUnits(font_->Metrics.BBoxBottom);
  // The box top is baseline + rise + the font box top, and the box is widened by half a point on
  // each side. Style 2 rounds the corners with a quarter of the height.
  const double top = baseline + rise_ + FontUnits(font_->Metrics.BBoxTop);
  if (highlight_ == 2) {
    DrawRoundedBoxPt(painter, x - 0.5, top, width + 1, height, height / 4, 1);
  } else {
    DrawBoxPt(painter, x - 0.5, top, width + 1, height, 1);
  }
  painter.SetPendingOperator(TPendingState::FillColor, saved);
  painter.MarkPending(TPendingState::TextColor);
}

void TPDFText::Underline(TPDFCanvas& painter, double x, double baseline, double width) {
  // The canvas's stroke colour, line style, dash and line width are saved and put back at the end,
  // so an underline does not change how later paths are stroked.
  const Bytes stroke = painter.PendingOperator(TPendingState::StrokeColor);
  const Bytes style = painter.PendingOperator(TPendingState::LineStyle);
  const Bytes dash = painter.PendingOperator(TPendingState::Dash);
  const double lineWidth = painter.LineWidth();

  painter.SetPendingOperator(TPendingState::StrokeColor, underlineColor_);
  painter.SetLineWidthPoints(underlineWidth_);
  // A dash needs both on and off to be nonzero; otherwise the line is solid.
  painter.SetPendingOperator(TPendingState::Dash,
                             underlineDashOn_ != 0 && underlineDashOff_ != 0
                                 ? painter.DashText(underlineDashOn_ * underlineWidth_,
                                                    underlineDashOff_ * underlineWidth_)
                                 : Bytes("[] 0 d"));
  auto line = [&](double y) { kestrel::DrawLinePt(painter, x, y, x + width, y); };
  // Style 1 draws one line at 1/8 of the size below the baseline, and style 2 adds a second at
  // 1/4. Style 3 strikes through at 0.3 of the size above it, and style 4 draws above the ascent.
  // At 12 pt with offset 0, style 1 sits 1.5 pt under the baseline, the second line of style 2 at
  // 3 pt, and style 3 at 3.6 pt above.
  switch (underline_) {
    case 1:
    case 2:
      line(baseline - size_ * 0.125 - underlineOffset_);
      if (underline_ == 2) line(baseline - size_ * 0.25 - 2 * underlineOffset_);
      break;
    case 3: line(baseline + size_ * 0.3 + underlineOffset_); break;
    case 4:
      line(baseline + FontUnits(font_->Metrics.Ascent) + size_ * 0.125 + underlineOffset_);
      break;
    default: break;
  }
  painter.SetLineWidthPoints(lineWidth);
  painter.SetPendingOperator(TPendingState::LineStyle, style);
  painter.SetPendingOperator(TPendingState::Dash, dash);
  painter.SetPendingOperator(TPendingState::StrokeColor, stroke);
}

void TPDFText::DrawLinePt(TPDFCanvas& canvas, double x, double y, const std::string& encoded,
                          int32_t align) {
  // The width is measured only when something uses it: a highlight, an underline, or centred or
  // right alignment.
  const bool measure = highlight_ != 0 || underline_ != 0 || align == 1 || align == 2;
  const double width = measure ? DrawnWidth(encoded) : 0;
  if (align == 1) x -= width / 2;
  if (align == 2) x -= width;
  // The highlight is painted before the text object so the text lies over it. The underline is
  // drawn after it.
  if (highlight_ != 0) Highlight(canvas, x, y, width);
  WritePrelude(canvas, false);
  TPDFContentWriter& out = canvas.Out();
  // Each line sets its own identity text matrix at (x, y) rather than moving on from the last one.
  out.Number(1).Number(0).Number(0).Number(1).Number(x).Number(y).Op("Tm");
  WriteShow(canvas, encoded);
  out.Op("ET");
  // endX_ uses EncodedWidth, trailing character spacing included, so AppendText continues where
  // the next character would go.
  endX_ = x + EncodedWidth(encoded);
  endY_ = y;
  if (underline_ != 0) Underline(canvas, x, y, width);
}

void TPDFText::DrawRotatedPt(TPDFCanvas& painter, double x, double y, double angle,
                             const std::string& encoded, int32_t align) {
  const int precision = painter.Precision();
  // The cosines and sines are written with 8 digits, and the canvas's own precision is put back at
  // the end.
  painter.SetPrecision(8);
  TPDFContentWriter& out = painter.Out();
  // "+ 0.0" writes a negative zero as 0.
  const double c = std::cos(Radians(angle)), s = std::sin(Radians(angle));
  // The text is drawn at the origin of a rotated and translated space. The two cm operators after
  // it undo the rotation and then the translation, bringing later content back to the old space
  // without q/Q.
  out.Number(c).Number(s).Number(-s + 0.0).Number(c).Number(x).Number(y).Op("cm");
  DrawLinePt(painter, 0, 0, encoded, align);
  const double ci = std::cos(Radians(-angle)), si = std::sin(Radians(-angle));
  out.Number(ci).Number(si).Number(-si + 0.0).Number(ci).Number(0).Number(0).Op("cm");
  out.Number(1).Number(0).Number(0).Number(1).Number(-x + 0.0).Number(-y + 0.0).Op("cm");
  painter.SetPrecision(precision);
}

// ---------------------------------------------------------------- drawing

bool TPDFText::DrawText(double left, double top, std::string_view text) {
  return DrawText(Canvas(), left, top, text);
}

bool TPDFText::DrawText(TPDFCanvas& painter, double left, double top, std::string_view text) {
  painter.Prepare();
  return DrawTextPt(painter, Space().XToPoints(left, painter.Width()),
                    Space().YToPoints(top, painter.Height()), text);
}

bool TPDFText::DrawTextPt(TPDFCanvas& painter, double x, double y, std::string_view text) {
  painter.Prepare();
  // Non-finite positions are refused before anything is written. Empty text succeeds without
  // writing anything.
  if (!AllFinite({x, y})) return false;
  if (text.empty()) return true;
  TPDFFont* font = TextFont();
  if (!font) return false;
  DrawLinePt(painter, x, y, font->EncodeText(text), align_);
  painter.ContentChanged();
  return true;
}

bool TPDFText::AppendText(std::string_view text) {
  Ready();
  if (text.empty()) return true;
  TPDFFont* font = TextFont();
  if (!font) return false;
  TPDFCanvas& canvas = Canvas();
  // Appended text continues from where the last drawn line ended (endX_, endY_) and ignores the
  // alignment.
  DrawLinePt(canvas, endX_, endY_, font->EncodeText(text), 0);
  canvas.ContentChanged();
  return true;
}

bool TPDFText::AppendSpace(double relativeSpace) {
  Ready();
  TPDFFont* font = TextFont();
  if (!font || !std::isfinite(relativeSpace)) return false;
  // The space is a fraction of the font box height, not of a character width: 0.5 with a 1100-unit
  // box at 10 pt moves 5.5 pt. Only endX_ moves; nothing is written.
  const double next =
      endX_ + relativeSpace * (FontUnits(font->Metrics.BBoxTop) - FontUnits(font->Metrics.BBoxBottom));
  if (!std::isfinite(next)) return false;
  endX_ = next;
  return true;
}

bool TPDFText::DrawSpacedText(double left, double top, double spacing, std::string_view text) {
  return DrawSpacedText(Canvas(), left, top, spacing, text);
}

bool TPDFText::DrawSpacedText(TPDFCanvas& painter, double left, double top, double spacing,
                              std::string_view text) {
  painter.Prepare();
  const TUserSpace& space = Space();
  const double width = painter.Width();
  // The first and the last character's positions are both checked, so a spacing that overflows for
  // a long text refuses the whole text.
  const double last = static_cast<double>(text.empty() ? 0 : text.size() - 1);
  const double y = space.YToPoints(top, painter.Height());
  if (!AllFinite({space.XToPoints(left, width), space.XToPoints(left + spacing * last, width), y}))
    return false;
  if (text.empty()) return true;
  TPDFFont* font = TextFont();
  if (!font) return false;
  // With a two-byte font, each two-byte unit is one character, placed at left + spacing × its
  // index. Otherwise each byte of the text is encoded on its own. A byte that encodes to nothing
  // is skipped but keeps its place, so the third byte always sits at left + 2 × spacing. Each
  // character is its own text object with the alignment applied.
  if (font->TwoByteCodes()) {
    const std::string encoded = font->EncodeText(text);
    for (std::size_t i = 0; i + 1 < encoded.size(); i += 2)
      DrawLinePt(painter, space.XToPoints(left + spacing * static_cast<double>(i / 2), width), y,
                 encoded.substr(i, 2), align_);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::string encoded = font->EncodeText(text.substr(i, 1));
      if (encoded.empty()) continue;
      DrawLinePt(painter, space.XToPoints(left + spacing * static_cast<double>(i), width), y,
                 encoded, align_);
    }
  }
  painter.ContentChanged();
  return true;
}

bool TPDFText::DrawRotatedText(double left, double top, double angle, std::string_view text) {
  return DrawRotatedText(Canvas(), left, top, angle, text);
}

bool TPDFText::DrawRotatedText(TPDFCanvas& painter, double left, double top, double angle,
                               std::string_view text) {
  // Angles outside 0 to 360, and NaN, are refused.
  if (!(angle >= 0 && angle <= 360)) return false;
  painter.Prepare();
  const double x = Space().XToPoints(left, painter.Width());
  const double y = Space().YToPoints(top, painter.Height());
  if (!AllFinite({x, y})) return false;
  if (text.empty()) return true;
  TPDFFont* font = TextFont();
  if (!font) return false;
  DrawRotatedPt(painter, x, y, angle, font->EncodeText(text), align_);
  painter.ContentChanged();
  return true;
}

bool TPDFText::DrawTextArc(double centerX, double centerY, double radius, double angle,
                           std::string_view text, int32_t orientation) {
  return DrawTextArc(Canvas(), centerX, centerY, radius, angle, text, orientation);
}

bool TPDFText::DrawTextArc(TPDFCanvas& painter, double centerX, double centerY, double radius,
                           double angle, std::string_view text, int32_t orientation) {
  if (orientation != 0 && orientation != 1) return false;
  painter.Prepare();
  const double cx = Space().XToPoints(centerX, painter.Width());
  const double cy = Space().YToPoints(centerY, painter.Height());
  const double r = Space().LengthToPoints(radius);
  const double circumference = 2 * std::numbers::pi * r;
  // Without a circle (radius 0) there is nowhere to put the characters.
  if (!AllFinite({cx, cy, r, angle, circumference}) || circumference == 0) return false;
  if (text.empty()) return true;
  TPDFFont* font = TextFont();
  if (!font) return false;
  const std::string encoded = font->EncodeText(text);
  // The angle is measured clockwise from the top of the circle. Orientation 0 places characters
  // clockwise and orientation 1 counterclockwise. span turns a width into degrees: with r = 100
  // pt, a 10 pt character spans about 5.73°.
  const double direction = orientation == 1 ? -1 : 1;
  auto span = [&](double width) { return width * 360 / circumference * direction; };
  double at = angle;
  // Right and centred alignment move the start back by the whole text's span or by half of it.
  if (align_ == 2) at -= span(EncodedWidth(encoded));
  if (align_ == 1) at -= span(EncodedWidth(encoded)) / 2;
  // The loop walks code units, so with a two-byte font an odd trailing byte is not drawn.
  const std::size_t step = font->TwoByteCodes() ? 2 : 1;
  for (std::size_t i = 0; i + step <= encoded.size(); i += step) {
    const std::string character = encoded.substr(i, step);
    const double width = EncodedWidth(character);
    const double t = span(width);
    const double u = Radians(90 - at - t / 2);
    const double middleX = cx + r * std::cos(u), middleY = cy + r * std::sin(u);
    // Each character's middle lies on the circle. toStart points back along the tangent, so its
    // start point is half its width before the middle.
    const double toStart = u + Radians(orientation == 0 ? 90 : -90);
    const double startX = middleX + width / 2 * std::cos(toStart);
    const double startY = middleY + width / 2 * std::sin(toStart);
    const double rotation = -at - t / 2 + (orientation == 1 ? 180 : 0);
    // A non-finite position ends the loop, and the characters already drawn stay.
    if (!AllFinite({startX, startY, rotation})) break;
    // The alignment placed the whole text on the circle already; each
    // character goes exactly where its place on the circle says.
    DrawRotatedPt(painter, startX, startY, rotation, character, 0);
    at += t;
  }
  painter.ContentChanged();
  return true;
}

std::vector<TPDFText::TLine> TPDFText::SplitLines(std::string_view text,
                                                   std::string_view delimiter) {
  std::vector<TLine> lines;
  TPDFFont* font = TextFont();
  if (!font) return lines;
  // The whole text is encoded once, and the delimiter is matched as two-byte units, each of its
  // bytes behind a 00 byte ("\n" becomes 00 0A). Matching steps only on unit boundaries.
  if (font->TwoByteCodes()) {
    const std::string encoded = font->EncodeText(text);
    std::string wide;
    for (const char c : delimiter) {
      wide += '\0';
      wide += c;
    }
    std::size_t start = 0;
    if (!wide.empty()) {
      for (std::size_t at = 0; at + wide.size() <= encoded.size(); at += 2) {
        if (encoded.compare(at, wide.size(), wide) != 0) continue;
        lines.push_back({encoded.substr(start, at - start), false});
        start = at + wide.size();
        // start - 2 makes the loop's += 2 resume right after the delimiter. start is at least 2
        // here, so nothing underflows.
        at = start - 2;
      }
    }
    lines.push_back({encoded.substr(start), false});
    return lines;
  }
  // Single-byte fonts split the source text and encode each piece, so the delimiter never reaches
  // the font. An empty delimiter gives one line, and a trailing delimiter gives an empty last
  // line.
  std::size_t start = 0;
  if (!delimiter.empty()) {
    for (std::size_t at = text.find(delimiter); at != std::string_view::npos;
         at = text.find(delimiter, start)) {
      lines.push_back({font->EncodeText(text.substr(start, at - start)), false});
      start = at + delimiter.size();
    }
  }
  lines.push_back({font->EncodeText(text.substr(start)), false});
  return lines;
}

bool TPDFText::DrawMultiLineText(double left, double top, std::string_view delimiter,
                                 std::string_view text) {
  return DrawMultiLineText(Canvas(), left, top, delimiter, text);
}

bool TPDFText::DrawMultiLineText(TPDFCanvas& painter, double left, double top,
                                 std::string_view delimiter, std::string_view text) {
  painter.Prepare();
  const double x = Space().XToPoints(left, painter.Width());
  const double y = Space().YToPoints(top, painter.Height());
  if (!AllFinite({x, y})) return false;
  if (text.empty()) return true;
  if (!TextFont()) return false;
  // A box width of 0 makes no line justified and aligns relative to x: centred lines centre on x,
  // and right-aligned lines end at x.
  WriteLines(painter, x, y, 0, SplitLines(text, delimiter));
  painter.ContentChanged();
  return true;
}

void TPDFText::WriteLines(double x, double y, double boxWidth, const std::vector<TLine>& lines) {
  WriteLines(Canvas(), x, y, boxWidth, lines);
}

void TPDFText::WriteLines(TPDFCanvas& painter, double x, double y, double boxWidth,
                          const std::vector<TLine>& lines) {
  painter.Prepare();
  if (!TextFont() || lines.empty()) return;
  // Baselines are a font box height plus lineSpacing_ apart.
  const double lineHeight =
      FontUnits(font_->Metrics.BBoxTop) - FontUnits(font_->Metrics.BBoxBottom) + lineSpacing_;
  const double scale = scaling_ / 100;
  // Justification needs a positive box width. Alignment 3 justifies all lines but the last line
  // and paragraph ends, 4 justifies every line, and 5 all lines but paragraph ends.
  auto justified = [&](std::size_t i) {
    if (boxWidth <= 0) return false;
    switch (align_) {
      case 3: return i + 1 < lines.size() && !lines[i].ParagraphEnd;
      case 4: return true;
      case 5: return !lines[i].ParagraphEnd;
      default: return false;
    }
  };
  // A justified line fills the box, so its highlight and underline span boxWidth.
  auto drawnWidth = [&](std::size_t i) {
    return justified(i) ? boxWidth : DrawnWidth(lines[i].Encoded);
  };
  auto leftOf = [&](double width) {
    if (align_ == 2) return x + boxWidth - width;
    if (align_ == 1) return x + (boxWidth - width) / 2;
    return x;
  };

  if (highlight_ != 0) {
    double baseline = y;
    for (std::size_t i = 0; i < lines.size(); ++i, baseline -= lineHeight)
      if (!lines[i].Encoded.empty()) Highlight(painter, leftOf(drawnWidth(i)), baseline, drawnWidth(i));
  }

  WritePrelude(painter, true);
  TPDFContentWriter& out = painter.Out();
  const bool twoByte = font_->TwoByteCodes();
  double lastWord = wordSpacing_, lastChar = charSpacing_;
  // Centred and right-aligned lines each get their own Tm at their computed left edge. Other
  // alignments set one Tm a line above the first baseline, plus TL, and show each line with ',
  // which moves down one leading before showing.
  if (align_ == 1 || align_ == 2) {
    double baseline = y;
    for (const TLine& line : lines) {
      const double width = DrawnWidth(line.Encoded);
      out.Number(1).Number(0).Number(0).Number(1).Number(leftOf(width)).Number(baseline).Op("Tm");
      out.String(twoByte ? ShownTwoByte(line.Encoded) : line.Encoded).Op("Tj");
      baseline -= lineHeight;
    }
  } else {
    out.Number(1).Number(0).Number(0).Number(1).Number(x).Number(y + lineHeight).Op("Tm");
    out.Number(lineHeight).Op("TL");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& encoded = lines[i].Encoded;
      double word = wordSpacing_, character = charSpacing_;
      if (justified(i)) {
        const TTextExtent extent = font_->Metrics.Measure(encoded);
        const double slack = boxWidth - EncodedWidth(encoded) + scale * charSpacing_;
        if (extent.Words > 1) {
          word = slack / static_cast<double>(extent.Words - 1) / scale + wordSpacing_;
        } else if (extent.Words == 1 && extent.Characters > 1) {
          character = slack / static_cast<double>(extent.Characters - 1) / scale + charSpacing_;
        }
        if (!std::isfinite(word)) word = wordSpacing_;
        if (!std::isfinite(character)) character = charSpacing_;
      }
      // Tw and Tc are written only when they change from the previous line.
      if (word != lastWord) {
        out.Number(word).Op("Tw");
        lastWord = word;
      }
      if (character != lastChar) {
        out.Number(character).Op("Tc");
        lastChar = character;
      }
      out.String(twoByte ? ShownTwoByte(encoded) : encoded).Op("'");
    }
  }
  out.Op("ET");
  // Spacing changed inside the text object stays in force after it: the
  // text state's own values are written again before the next text.
  if (align_ == 4 || align_ == 5 || lastWord != wordSpacing_ || lastChar != charSpacing_)
    spacingOp_.Pending = true;

  if (underline_ != 0) {
    double baseline = y;
    for (std::size_t i = 0; i < lines.size(); ++i, baseline -= lineHeight)
      if (!lines[i].Encoded.empty()) Underline(painter, leftOf(drawnWidth(i)), baseline, drawnWidth(i));
  }
}

// ---------------------------------------------------------------- styles

TPDFStyle TPDFText::CurrentStyle() {
  Ready();
  TPDFCanvas& painter = Canvas();
  TPDFStyle style;
  style.TextFont = font_;
  style.TextSize = size_;
  // Text colour, stroke colour, dash and line width come from the canvas's pending operators, not
  // from fields of this class.
  style.TextColorOperator = painter.PendingOperator(TPendingState::TextColor);
  style.TextAlign = align_;
  style.HorizontalScaling = scaling_;
  style.CharSpacing = charSpacing_;
  style.WordSpacing = wordSpacing_;
  style.LineSpacing = lineSpacing_;
  style.Highlight = highlight_;
  style.Underline = underline_;
  style.HighlightColor = highlightColor_;
  style.UnderlineColor = underlineColor_;
  style.UnderlineDashOn = underlineDashOn_;
  style.UnderlineDashOff = underlineDashOff_;
  style.TextMode = mode_;
  style.StrokeColor = painter.PendingOperator(TPendingState::StrokeColor);
  style.LineWidth = painter.LineWidth();
  style.Dash = painter.PendingOperator(TPendingState::Dash);
  style.Rise = rise_;
  style.UnderlineWidth = underlineWidth_;
  style.UnderlineOffset = underlineOffset_;
  style.ApplyKerning = applyKerning_;
  return style;
}

void TPDFText::SaveStyle(std::string_view name) {
  TPDFStyle style = CurrentStyle();
  style.StyleName.assign(name);
  // A style with the same name, compared exactly, is replaced in place.
  for (TPDFStyle& present : styles_) {
    if (present.StyleName == style.StyleName) {
      present = std::move(style);
      return;
    }
  }
  styles_.push_back(std::move(style));
}

void TPDFText::RestoreStyle(const TPDFStyle& style) {
  Ready();
  TPDFCanvas& painter = Canvas();
  // A style without a font keeps the current font, and SetFont then applies the style's size.
  if (style.TextFont) TPDFFontList::Of(document_).Select(style.TextFont);
  SetFont(font_, style.TextSize);
  // The style's underline colour goes in as the stroke half, which makes it underlineColor_ again.
  SetTextColorOperators(style.TextColorOperator, style.UnderlineColor);
  align_ = style.TextAlign;
  // SetScaling, SetMode and SetRise rebuild their operators. A non-finite scaling or rise in the
  // style is refused, and the current value is kept.
  SetScaling(style.HorizontalScaling);
  charSpacing_ = style.CharSpacing;
  wordSpacing_ = style.WordSpacing;
  UpdateSpacing();
  lineSpacing_ = style.LineSpacing;
  highlight_ = style.Highlight;
  underline_ = style.Underline;
  highlightColor_ = style.HighlightColor;
  underlineDashOn_ = style.UnderlineDashOn;
  underlineDashOff_ = style.UnderlineDashOff;
  SetMode(style.TextMode);
  // Unlike ApplyStyle, this always restores the stroke colour, line width and dash.
  painter.SetPendingOperator(TPendingState::StrokeColor, style.StrokeColor);
  painter.SetLineWidthPoints(style.LineWidth);
  painter.SetPendingOperator(TPendingState::Dash, style.Dash);
  SetRise(style.Rise);
  underlineWidth_ = style.UnderlineWidth;
  underlineOffset_ = style.UnderlineOffset;
  applyKerning_ = style.ApplyKerning;
  // The content drawn since the state was taken changed the PDF state
  // behind all of these: the next drawing writes them again.
  fontOp_.Pending = !fontOp_.Text.empty();
  MarkAllPending();
  painter.MarkAllPending();
}

void TPDFText::ResetTextState() {
  Ready();
  ResetState();
}

void TPDFText::SetSpacingPoints(double word, double character) {
  Ready();
  // These values are already in points. Non-finite values become 0 rather than being refused.
  wordSpacing_ = std::isfinite(word) ? word : 0;
  charSpacing_ = std::isfinite(character) ? character : 0;
  UpdateSpacing();
}

void TPDFText::SetUnderlineGeometry(double width, double offset) {
  // Either both values are set or neither is. Nothing is written and Ready is not called.
  if (!AllFinite({width, offset})) return;
  underlineWidth_ = width;
  underlineOffset_ = offset;
}

void TPDFText::DrawEncodedPt(TPDFCanvas& canvas, double x, double y, const std::string& encoded) {
  canvas.Prepare();
  // The bytes are taken as already encoded for font_. TextFont is not consulted, so a font newly
  // selected in the list is not adopted here.
  if (!AllFinite({x, y}) || encoded.empty() || !font_) return;
  DrawLinePt(canvas, x, y, encoded, 0);
  canvas.ContentChanged();
}

bool TPDFText::ApplyStyle(std::string_view name) {
  const auto found = std::find_if(styles_.begin(), styles_.end(),
                                  [&](const TPDFStyle& s) { return s.StyleName == name; });
  if (found == styles_.end()) return false;
  Ready();
  const TPDFStyle style = *found;
  TPDFCanvas& painter = Canvas();
  if (style.TextFont) TPDFFontList::Of(document_).Select(style.TextFont);
  SetFont(font_, style.TextSize);
  SetTextColorOperators(style.TextColorOperator, style.UnderlineColor);
  align_ = style.TextAlign;
  SetScaling(style.HorizontalScaling);
  charSpacing_ = style.CharSpacing;
  wordSpacing_ = style.WordSpacing;
  UpdateSpacing();
  lineSpacing_ = style.LineSpacing;
  highlight_ = style.Highlight;
  underline_ = style.Underline;
  highlightColor_ = style.HighlightColor;
  underlineDashOn_ = style.UnderlineDashOn;
  underlineDashOff_ = style.UnderlineDashOff;
  SetMode(style.TextMode);
  // The stroke colour, line width and dash are applied only for modes that stroke outlines.
  if (ModeStrokes(style.TextMode)) {
    painter.SetPendingOperator(TPendingState::StrokeColor, style.StrokeColor);
    painter.SetLineWidthPoints(style.LineWidth);
    painter.SetPendingOperator(TPendingState::Dash, style.Dash);
  }
  SetRise(style.Rise);
  underlineWidth_ = style.UnderlineWidth;
  underlineOffset_ = style.UnderlineOffset;
  applyKerning_ = style.ApplyKerning;
  return true;
}

bool TPDFText::RemoveStyle(std::string_view name) {
  const auto found = std::find_if(styles_.begin(), styles_.end(),
                                  [&](const TPDFStyle& s) { return s.StyleName == name; });
  if (found == styles_.end()) return false;
  // SaveStyle keeps names unique, so this removes the only style with the name.
  styles_.erase(found);
  return true;
}

}  // namespace kestrel
