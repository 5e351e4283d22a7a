// Text laid out in a width: lines broken at spaces and at the document's
// break string (a forced line break, CR LF unless the host sets another),
// words too wide for the width cut, the wrapped text measured, placed in
// boxes with a vertical alignment, shrunk until it fits a box, and boxes
// turned about their top-left corner.
//
// Everything draws on any canvas (the selected page's, a form XObject, an
// appearance stream) with the text state of TPDFText and its multi-line
// writer; positions and lengths arrive in the caller's units and origin and
// are measured on the canvas's box.
//
// Line breaking works on encoded text and costs time in proportion to the
// text's length: every candidate line is measured by adding the extent of
// the next word to the extent of the line so far, and a word cut into
// pieces is measured one character at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/Canvas.h"
#include "document/Document.h"

namespace kestrel {

class TPDFText;

// One line of laid-out text: encoded bytes and how it ended.
struct TLayoutLine {
  std::string Encoded;
  // 1 + the number of spaces in the line (space units for two-byte fonts).
  int32_t WordCount = 1;
  // The line ended at a break string.
  bool ParagraphEnd = false;
  // The line is a piece of a word too wide for the width.
  bool WordBroken = false;
};

class TPDFTextLayout : public TDocumentState {
 public:
  explicit TPDFTextLayout(TPDFDocument& document);
  static TPDFTextLayout& Of(TPDFDocument& document) { return document.State<TPDFTextLayout>(); }

  const Bytes& BreakString() const { return break_; }
  void SetBreakString(std::string_view breakString) { break_.assign(breakString); }

  // ---- in points, with the text state as it stands
  // The width of the letter W: layout refuses narrower widths.
  double MinimumWidth();
  // Host text broken into lines at `width` points (no lines for empty
  // text). The font for text is made when the document has none; no lines
  // without one.
  std::vector<TLayoutLine> Wrap(std::string_view text, double width);
  // n lines high, with the line spacing between them.
  double LinesHeight(std::size_t lines);

  // ---- the exported calls (caller units; text is host text)
  // The wrapped lines, each followed by `delimiter` (widened to two-byte
  // units for two-byte fonts); with `withBreak`, a line that ended at the
  // break string is followed by the break string first. Empty when the
  // width is not larger than the minimum.
  Bytes WrappedText(double width, std::string_view delimiter, std::string_view text,
                    bool withBreak);
  // 0 when the width is not larger than the minimum.
  double WrappedTextHeight(double width, std::string_view text);
  int32_t WrappedTextLineCount(double width, std::string_view text);

  // False for a width below the minimum or a position that is not finite.
  bool DrawWrappedText(TPDFCanvas& canvas, double left, double top, double width,
                       std::string_view text);
  // Options: the value modulo 3 chooses the vertical alignment (0 middle,
  // 1 top, 2 bottom); 3 to 5 keep only the first line. The number of lines
  // drawn (an empty text counts as one line); 0 for options out of range, a
  // width below the minimum or values that are not finite.
  int32_t DrawTextBox(TPDFCanvas& canvas, double left, double top, double width, double height,
                      std::string_view text, int32_t options);
  // The same box turned by `angle` degrees counter-clockwise about its
  // top-left corner.
  int32_t DrawRotatedTextBox(TPDFCanvas& canvas, double left, double top, double width,
                             double height, double angle, std::string_view text,
                             int32_t options);
  // The text at the largest size not above the present one that fits the
  // box (options 0 to 2 as for boxes; 100 more forbids cutting words except
  // in the last line), drawn; the size is given back afterwards. False for
  // other options or when no size fits.
  bool FitTextBox(TPDFCanvas& canvas, double left, double top, double width, double height,
                  std::string_view text, int32_t options);
  bool FitRotatedTextBox(TPDFCanvas& canvas, double left, double top, double width,
                         double height, double angle, std::string_view text, int32_t options);

 private:
  // The box with its top-left corner at (x, y) in points.
  int32_t BoxPt(TPDFCanvas& canvas, double x, double y, double width, double height,
                std::string_view text, int32_t options);
  // The largest size that fits (0 when none does).
  double FitSize(double width, double height, std::string_view text, bool cutWords);
  // Runs `draw` inside "cm" operators that move the origin to (x, y) and
  // turn it by `angle` degrees, and undoes them afterwards.
  template <typename Draw>
  void Rotated(TPDFCanvas& canvas, double x, double y, double angle, Draw&& draw);

  TPDFDocument& document_;
  Bytes break_ = "\r\n";
};

}  // namespace kestrel
