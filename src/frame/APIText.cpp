// Text on the selected page: the text state, drawing, styles and
// measuring. Measurements come back in the caller's units.
#include "document/Document.h"
#include "fonts/Text.h"
#include "frame/API.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {

// All text methods reach the selected document's text state through this helper.
TPDFText& TextOf(TPDFDocument* document) { return TPDFText::Of(*document); }
// Maps the text object's boolean outcome to the API's 1 or 0.
int32_t Result(bool ok) { return ok ? 1 : 0; }
// Converts a length the text object reports in points into the caller's units, as the painter
// defines them.
double InUnits(TPDFDocument* document, double points) {
  return TPDFPainter::Of(*document).LengthFromPoints(points);
}

}  // namespace

// Draws at Left, Top with the current text state. The result is 0 when the text object reports
// failure.
int32_t TKestrel0712::DrawText(double Left, double Top, Bytes Text) {
  return Result(TextOf(CurrentDocument).DrawText(Left, Top, Text));
}

int32_t TKestrel0712::DrawSpacedText(double Left, double Top, double Spacing, Bytes Text) {
  return Result(TextOf(CurrentDocument).DrawSpacedText(Left, Top, Spacing, Text));
}

int32_t TKestrel0712::DrawRotatedText(double Left, double Top, double Angle, Bytes Text) {
  return Result(TextOf(CurrentDocument).DrawRotatedText(Left, Top, Angle, Text));
}

// Orientation is passed through unchecked, and the text object decides what values it accepts.
int32_t TKestrel0712::DrawTextArc(double CenterX, double CenterY, double Radius, double Angle,
                                  Bytes Text, int32_t Orientation) {
  return Result(
      TextOf(CurrentDocument).DrawTextArc(CenterX, CenterY, Radius, Angle, Text, Orientation));
}

int32_t TKestrel0712::DrawMultiLineText(double Left, double Top, Bytes Delimiter, Bytes Text) {
  return Result(TextOf(CurrentDocument).DrawMultiLineText(Left, Top, Delimiter, Text));
}

// Adds to the text already drawn, using the current text state.
int32_t TKestrel0712::AppendText(Bytes Text) {
  return Result(TextOf(CurrentDocument).AppendText(Text));
}

int32_t TKestrel0712::AppendSpace(double RelativeSpace) {
  return Result(TextOf(CurrentDocument).AppendSpace(RelativeSpace));
}

// Setters wrapped in Result can fail and give 0. The colour, align, mode, highlight, underline and
// formatting setters below always return 1.
int32_t TKestrel0712::SetTextSize(double Size) {
  return Result(TextOf(CurrentDocument).SetSize(Size));
}

// The size is returned as stored, without the InUnits conversion used by the measuring methods.
double TKestrel0712::GetTextSize() { return TextOf(CurrentDocument).Size(); }

// Always 1. RGB and CMYK colours are set without reporting failure, unlike the separation variant.
int32_t TKestrel0712::SetTextColor(double Red, double Green, double Blue) {
  TextOf(CurrentDocument).SetColor(Red, Green, Blue);
  return 1;
}

int32_t TKestrel0712::SetTextColorCMYK(double Cyan, double Magenta, double Yellow, double Black) {
  TextOf(CurrentDocument).SetColorCMYK(Cyan, Magenta, Yellow, Black);
  return 1;
}

// A named separation colour can be rejected, for example an unknown ColorName, so this one goes
// through Result.
int32_t TKestrel0712::SetTextColorSep(Bytes ColorName, double Tint) {
  return Result(TextOf(CurrentDocument).SetColorSep(ColorName, Tint));
}

int32_t TKestrel0712::SetTextShader(Bytes ShaderName) {
  return Result(TextOf(CurrentDocument).SetShader(ShaderName));
}

// Always 1, whatever Alignment is.
int32_t TKestrel0712::SetTextAlign(int32_t Alignment) {
  TextOf(CurrentDocument).SetAlign(Alignment);
  return 1;
}

// Always 1, whatever Mode is.
int32_t TKestrel0712::SetTextMode(int32_t Mode) {
  TextOf(CurrentDocument).SetMode(Mode);
  return 1;
}

int32_t TKestrel0712::SetTextSpacing(double Spacing) {
  return Result(TextOf(CurrentDocument).SetLineSpacing(Spacing));
}

int32_t TKestrel0712::SetTextScaling(double Scaling) {
  return Result(TextOf(CurrentDocument).SetScaling(Scaling));
}

int32_t TKestrel0712::SetTextRise(double Rise) {
  return Result(TextOf(CurrentDocument).SetRise(Rise));
}

int32_t TKestrel0712::SetTextCharSpacing(double Spacing) {
  return Result(TextOf(CurrentDocument).SetCharSpacing(Spacing));
}

int32_t TKestrel0712::SetTextWordSpacing(double Spacing) {
  return Result(TextOf(CurrentDocument).SetWordSpacing(Spacing));
}

// Always 1. The highlight flag is set without a check.
int32_t TKestrel0712::SetTextHighlight(int32_t Highlight) {
  TextOf(CurrentDocument).SetHighlight(Highlight);
  return 1;
}

int32_t TKestrel0712::SetTextHighlightColor(double Red, double Green, double Blue) {
  TextOf(CurrentDocument).SetHighlightColor(Red, Green, Blue);
  return 1;
}

int32_t TKestrel0712::SetTextHighlightColorCMYK(double Cyan, double Magenta, double Yellow,
                                                double Black) {
  TextOf(CurrentDocument).SetHighlightColorCMYK(Cyan, Magenta, Yellow, Black);
  return 1;
}

// Like SetTextColorSep, the named separation can be rejected, giving 0.
int32_t TKestrel0712::SetTextHighlightColorSep(Bytes ColorName, double Tint) {
  return Result(TextOf(CurrentDocument).SetHighlightColorSep(ColorName, Tint));
}

// Always 1. The underline flag is set without a check.
int32_t TKestrel0712::SetTextUnderline(int32_t Underline) {
  TextOf(CurrentDocument).SetUnderline(Underline);
  return 1;
}

int32_t TKestrel0712::SetTextUnderlineColor(double Red, double Green, double Blue) {
  TextOf(CurrentDocument).SetUnderlineColor(Red, Green, Blue);
  return 1;
}

int32_t TKestrel0712::SetTextUnderlineColorCMYK(double Cyan, double Magenta, double Yellow,
                                                double Black) {
  TextOf(CurrentDocument).SetUnderlineColorCMYK(Cyan, Magenta, Yellow, Black);
  return 1;
}

int32_t TKestrel0712::SetTextUnderlineColorSep(Bytes ColorName, double Tint) {
  return Result(TextOf(CurrentDocument).SetUnderlineColorSep(ColorName, Tint));
}

// Dash lengths are checked by the text object, and a rejection gives 0.
int32_t TKestrel0712::SetTextUnderlineDash(double DashOn, double DashOff) {
  return Result(TextOf(CurrentDocument).SetUnderlineDash(DashOn, DashOff));
}

// Always 1.
int32_t TKestrel0712::ClearTextFormatting() {
  TextOf(CurrentDocument).ClearFormatting();
  return 1;
}

// ErrorCode is cleared first. The width is measured in points for the current text state and then
// converted to the caller's units.
double TKestrel0712::GetTextWidth(Bytes Text) {
  ErrorCode = errors::kNone;
  return InUnits(CurrentDocument, TextOf(CurrentDocument).TextWidth(Text));
}

// Height, ascent, descent and bound all follow the same clear, measure, convert pattern.
double TKestrel0712::GetTextHeight() {
  ErrorCode = errors::kNone;
  return InUnits(CurrentDocument, TextOf(CurrentDocument).TextHeight());
}

double TKestrel0712::GetTextAscent() {
  ErrorCode = errors::kNone;
  return InUnits(CurrentDocument, TextOf(CurrentDocument).TextAscent());
}

double TKestrel0712::GetTextDescent() {
  ErrorCode = errors::kNone;
  return InUnits(CurrentDocument, TextOf(CurrentDocument).TextDescent());
}

// Edge picks which bound is measured, and the text object interprets it.
double TKestrel0712::GetTextBound(int32_t Edge) {
  ErrorCode = errors::kNone;
  return InUnits(CurrentDocument, TextOf(CurrentDocument).TextBound(Edge));
}

// Always 1. The current text state is stored under StyleName.
int32_t TKestrel0712::SaveStyle(Bytes StyleName) {
  TextOf(CurrentDocument).SaveStyle(StyleName);
  return 1;
}

// Gives 0 when the text object cannot apply the style, for example an unknown StyleName.
int32_t TKestrel0712::ApplyStyle(Bytes StyleName) {
  return Result(TextOf(CurrentDocument).ApplyStyle(StyleName));
}

// Gives 0 when the text object reports that the removal failed.
int32_t TKestrel0712::RemoveStyle(Bytes StyleName) {
  return Result(TextOf(CurrentDocument).RemoveStyle(StyleName));
}

}  // namespace kestrel
