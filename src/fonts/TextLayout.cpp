#include "fonts/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/Shapes.h"
#include "fonts/Font.h"
#include "fonts/Text.h"

namespace kestrel {

namespace {

// The size search of the fit functions: at most this many layouts.
constexpr int kFitSteps = 30;
// The first step of the size search, in points, and the finest one.
constexpr double kFirstFitStep = 10;
constexpr double kFinestFitStep = 0.001;

std::string Widened(std::string_view bytes) {
  std::string wide;
  wide.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    wide += '\0';
    wide += c;
  }
  return wide;
}

// Breaks prepared (encoded) text into lines. One pass over the text: the
// next break string is found once and kept until the text moves past it,
// a word's end is looked for only up to that break, and a line's extent
// grows by the extent of each word added.
class TLineBreaker {
 public:
  TLineBreaker(const TFontMetrics& metrics, const TTextSpacing& spacing, bool twoByte)
      : metrics_(metrics), spacing_(spacing), twoByte_(twoByte), unit_(twoByte ? 2 : 1),
        space_(twoByte ? std::string_view("\0 ", 2) : std::string_view(" ")),
        spaceExtent_(metrics.Measure(space_)) {}

  std::vector<TLayoutLine> Break(std::string_view text, std::string_view breakString,
                                 double width) {
    text_ = text;
    break_ = breakString;
    lines_.clear();
    line_.clear();
    lineExtent_ = metrics_.Measure({});
    pos_ = 0;
    nextBreak_ = FindBreak(0);
    std::string_view token;
    bool pending = false;
    for (;;) {
      if (!pending) {
        if (pos_ >= text_.size()) break;
        if (AtBreak()) {
          pos_ += break_.size();
          Emit(true, false);
          continue;
        }
        while (pos_ + unit_ <= text_.size() && IsSpace(pos_)) pos_ += unit_;
        const std::size_t limit = AtBreak() ? pos_ : std::min(nextBreak_, text_.size());
        std::size_t end = pos_;
        while (end + unit_ <= limit && !IsSpace(end)) end += unit_;
        if (end + unit_ > limit) end = limit;
        token = text_.substr(pos_, end - pos_);
        pos_ = end;
      }
      pending = false;
      if (line_.empty()) {
        // The word alone: measured a character at a time only as far as it
        // fits, so that a long word cut into many lines costs its length.
        TTextExtent start;
        const std::size_t cut = FittingStart(token, width, start);
        if (token.size() <= 1 || (cut == token.size() && Width(start) <= width)) {
          line_.assign(token);
          lineExtent_ = token.size() <= 1 ? metrics_.Measure(token) : start;
          continue;
        }
        // Wider than the width: its longest start that fits (one
        // character at least) is a line, the rest starts the next one.
        line_.assign(token.substr(0, cut));
        Emit(false, true);
        token = token.substr(cut);
        pending = !token.empty();
        continue;
      }
      const TTextExtent candidate =
          Join(Join(lineExtent_, spaceExtent_), metrics_.Measure(token));
      if (Width(candidate) <= width) {
        line_ += space_;
        line_ += token;
        lineExtent_ = candidate;
        continue;
      }
      // The word starts the next line.
      Emit(false, false);
      pending = true;
    }
    if (!line_.empty()) Emit(false, false);
    return std::move(lines_);
  }

 private:
  bool IsSpace(std::size_t at) const {
    return twoByte_ ? text_[at] == '\0' && text_[at + 1] == ' ' : text_[at] == ' ';
  }

  // The first occurrence of the break string at or after `from` (at a unit
  // boundary for two-byte text); npos when there is none.
  std::size_t FindBreak(std::size_t from) const {
    if (break_.empty()) return std::string_view::npos;
    std::size_t at = text_.find(break_, from);
    while (twoByte_ && at != std::string_view::npos && at % 2 != 0)
      at = text_.find(break_, at + 1);
    return at;
  }

  bool AtBreak() {
    if (nextBreak_ != std::string_view::npos && nextBreak_ < pos_) nextBreak_ = FindBreak(pos_);
    return nextBreak_ == pos_;
  }

  TTextExtent Join(TTextExtent a, const TTextExtent& b) const {
    a.WidthSum += b.WidthSum;
    a.Characters += b.Characters;
    // One-byte extents count 1 + their spaces; two-byte ones their spaces.
    a.Words += b.Words - (twoByte_ ? 0 : 1);
    return a;
  }

  // The width without the spacing after the last character.
  double Width(const TTextExtent& extent) const {
    return TextWidthInPoints(extent, spacing_) -
           spacing_.HorizontalScaling / 100 * spacing_.CharSpacing;
  }

  // Bytes of the longest start of `word` (one character at least) that is
  // not wider than `width`, with that start's extent. Widths only grow with
  // each character unless the character spacing or the scaling is
  // negative; only then is the whole word measured rather than stopping at
  // the first character that overflows.
  std::size_t FittingStart(std::string_view word, double width, TTextExtent& best) const {
    const bool growing = spacing_.CharSpacing >= 0 && spacing_.HorizontalScaling >= 0;
    TTextExtent extent = metrics_.Measure({});
    std::size_t length = 0;
    for (std::size_t at = 0; at + unit_ <= word.size(); at += unit_) {
      extent = Join(extent, metrics_.Measure(word.substr(at, unit_)));
      if (at == 0 || Width(extent) <= width) {
        length = at + unit_;
        best = extent;
      } else if (growing) {
        break;
      }
    }
    // A two-byte word of an odd length ends in a byte that is no character.
    if (length + unit_ > word.size()) length = word.size();
    return length;
  }

  void Emit(bool paragraphEnd, bool wordBroken) {
    TLayoutLine line;
    line.ParagraphEnd = paragraphEnd;
    line.WordBroken = wordBroken;
    for (std::size_t at = 0; at + unit_ <= line_.size(); at += unit_)
      if (twoByte_ ? line_[at] == '\0' && line_[at + 1] == ' ' : line_[at] == ' ')
        ++line.WordCount;
    line.Encoded = std::move(line_);
    lines_.push_back(std::move(line));
    line_.clear();
    lineExtent_ = metrics_.Measure({});
  }

  const TFontMetrics& metrics_;
  const TTextSpacing spacing_;
  const bool twoByte_;
  const std::size_t unit_;
  const std::string_view space_;
  const TTextExtent spaceExtent_;

  std::string_view text_, break_;
  std::size_t pos_ = 0;
  std::size_t nextBreak_ = std::string_view::npos;
  std::string line_;
  TTextExtent lineExtent_;
  std::vector<TLayoutLine> lines_;
};

std::vector<TPDFText::TLine> WriterLines(const std::vector<TLayoutLine>& lines) {
  std::vector<TPDFText::TLine> out;
  out.reserve(lines.size());
  for (const TLayoutLine& line : lines) out.push_back({line.Encoded, line.ParagraphEnd});
  return out;
}

constexpr double Radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

}  // namespace

TPDFTextLayout::TPDFTextLayout(TPDFDocument& document) : document_(document) {}

double TPDFTextLayout::MinimumWidth() {
  TPDFText& text = TPDFText::Of(document_);
  TPDFFont* font = text.FontForText();
  if (!font) return 0;
  // Two-byte fonts take UTF-16 host text: the letter is the unit 00 57.
  return text.EncodedWidth(font->TwoByteCodes() ? std::string("\0W", 2) : font->EncodeText("W"));
}

std::vector<TLayoutLine> TPDFTextLayout::Wrap(std::string_view text, double width) {
  TPDFText& state = TPDFText::Of(document_);
  TPDFFont* font = state.FontForText();
  if (!font || text.empty()) return {};
  const bool twoByte = font->TwoByteCodes();
  // Each piece between break strings is encoded on its own, so that the
  // break string survives even in a font without its characters; two-byte
  // text is encoded whole and searched for the widened break string.
  std::string prepared, breakString;
  if (twoByte) {
    prepared = font->EncodeText(text);
    breakString = Widened(break_);
  } else {
    breakString = break_;
    std::size_t start = 0;
    if (!break_.empty()) {
      for (std::size_t at = text.find(break_); at != std::string_view::npos;
           at = text.find(break_, start)) {
        prepared += font->EncodeText(text.substr(start, at - start));
        prepared += break_;
        start = at + break_.size();
      }
    }
    prepared += font->EncodeText(text.substr(start));
  }
  TLineBreaker breaker(font->Metrics,
                       {state.Size(), state.CharSpacing(), state.WordSpacing(), state.Scaling()},
                       twoByte);
  return breaker.Break(prepared, breakString, width);
}

namespace {

// Heights that differ by a rounding error count as equal: a box exactly as
// tall as its lines holds them, whichever precision the sums were made in
// (x87 registers in the 32-bit DLL keep more bits than doubles do).
constexpr double kFitSlack = 1e-6;  // points

bool Exceeds(double need, double room) { return need > room + kFitSlack; }

}  // namespace

double TPDFTextLayout::LinesHeight(std::size_t lines) {
  if (lines == 0) return 0;
  TPDFText& text = TPDFText::Of(document_);
  const double n = static_cast<double>(lines);
  return n * text.TextHeight() + (n - 1) * text.LineSpacing();
}

Bytes TPDFTextLayout::WrappedText(double width, std::string_view delimiter,
                                  std::string_view text, bool withBreak) {
  TPDFCanvases::Of(document_).Current().Prepare();
  const double w = TPDFCanvases::Of(document_).UserSpace().LengthToPoints(width);
  if (!(w > MinimumWidth())) return {};
  TPDFFont* font = TPDFText::Of(document_).Font();
  const bool twoByte = font && font->TwoByteCodes();
  const std::string delim = twoByte ? Widened(delimiter) : std::string(delimiter);
  const std::string breakString = twoByte ? Widened(break_) : break_;
  Bytes out;
  for (const TLayoutLine& line : Wrap(text, w)) {
    out += line.Encoded;
    if (withBreak && line.ParagraphEnd) out += breakString;
    out += delim;
  }
  return out;
}

double TPDFTextLayout::WrappedTextHeight(double width, std::string_view text) {
  TPDFCanvases& canvases = TPDFCanvases::Of(document_);
  canvases.Current().Prepare();
  const double w = canvases.UserSpace().LengthToPoints(width);
  if (!(w > MinimumWidth())) return 0;
  return canvases.UserSpace().LengthFromPoints(LinesHeight(Wrap(text, w).size()));
}

int32_t TPDFTextLayout::WrappedTextLineCount(double width, std::string_view text) {
  TPDFCanvases& canvases = TPDFCanvases::Of(document_);
  canvases.Current().Prepare();
  const double w = canvases.UserSpace().LengthToPoints(width);
  if (!(w > MinimumWidth())) return 0;
  const std::size_t lines = Wrap(text, w).size();
  return static_cast<int32_t>(std::min<std::size_t>(lines, INT32_MAX));
}

bool TPDFTextLayout::DrawWrappedText(TPDFCanvas& canvas, double left, double top, double width,
                                     std::string_view text) {
  TPDFCanvases& canvases = TPDFCanvases::Of(document_);
  canvases.Current().Prepare();
  canvas.Prepare();
  const TUserSpace& space = canvases.UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width);
  if (!AllFinite({x, y, w}) || !(w >= MinimumWidth())) return false;
  const std::vector<TLayoutLine> lines = Wrap(text, w);
  if (lines.empty()) return true;
  TPDFText::Of(document_).WriteLines(canvas, x, y, w, WriterLines(lines));
  canvas.ContentChanged();
  return true;
}

int32_t TPDFTextLayout::BoxPt(TPDFCanvas& canvas, double x, double y, double width,
                              double height, std::string_view text, int32_t options) {
  TPDFText& state = TPDFText::Of(document_);
  TPDFFont* font = state.FontForText();
  if (!font) return 0;
  std::vector<TLayoutLine> lines = Wrap(text, width);
  // An empty text is one empty line.
  if (lines.empty()) lines.emplace_back();
  if (options >= 3) {
    options -= 3;
    lines.resize(1);
  } else if (Exceeds(LinesHeight(lines.size()), height)) {
    const double textHeight = state.TextHeight();
    const double step = textHeight + state.LineSpacing();
    std::size_t fit = 0;
    if (step > 0 && height >= textHeight) {
      const double more = std::floor((height - textHeight + kFitSlack) / step);
      fit = more >= static_cast<double>(lines.size()) ? lines.size()
                                                      : static_cast<std::size_t>(more) + 1;
    }
    lines.resize(std::min(fit, lines.size() - 1));
  }
  while (lines.size() > 1 && lines.back().Encoded.empty()) lines.pop_back();
  const int32_t kept = static_cast<int32_t>(std::min<std::size_t>(lines.size(), INT32_MAX));
  if (lines.empty() || (lines.size() == 1 && lines[0].Encoded.empty())) return kept;
  const double h = LinesHeight(lines.size());
  const double t = static_cast<double>(font->Metrics.BBoxTop) * state.Size() / 1000;
  double baseline = y - (height - h) / 2 - t;
  if (options == 1) baseline = y - t;
  if (options == 2) baseline = y - height + h - t;
  state.WriteLines(canvas, x, baseline, width, WriterLines(lines));
  canvas.ContentChanged();
  return kept;
}

int32_t TPDFTextLayout::DrawTextBox(TPDFCanvas& canvas, double left, double top, double width,
                                   double height, std::string_view text, int32_t options) {
  if (options < 0 || options > 5) return 0;
  TPDFCanvases& canvases = TPDFCanvases::Of(document_);
  canvases.Current().Prepare();
  canvas.Prepare();
  const TUserSpace& space = canvases.UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width), h = space.LengthToPoints(height);
  if (!AllFinite({x, y, w, h}) || !(w >= MinimumWidth())) return 0;
  return BoxPt(canvas, x, y, w, h, text, options);
}

template <typename Draw>
void TPDFTextLayout::Rotated(TPDFCanvas& canvas, double x, double y, double angle, Draw&& draw) {
  const int precision = canvas.Precision();
  canvas.SetPrecision(8);
  TPDFContentWriter& out = canvas.Out();
  // "+ 0.0" writes a negative zero as 0.
  const double c = std::cos(Radians(angle)), s = std::sin(Radians(angle));
  out.Number(1).Number(0).Number(0).Number(1).Number(x).Number(y).Op("cm");
  out.Number(c).Number(s).Number(-s + 0.0).Number(c).Number(0).Number(0).Op("cm");
  draw();
  const double ci = std::cos(Radians(-angle)), si = std::sin(Radians(-angle));
  out.Number(ci).Number(si).Number(-si + 0.0).Number(ci).Number(0).Number(0).Op("cm");
  out.Number(1).Number(0).Number(0).Number(1).Number(-x + 0.0).Number(-y + 0.0).Op("cm");
  canvas.SetPrecision(precision);
  canvas.ContentChanged();
}

int32_t TPDFTextLayout::DrawRotatedTextBox(TPDFCanvas& canvas, double left, double top,
                                          double width, double height, double angle,
                                          std::string_view text, int32_t options) {
  if (options < 0 || options > 5) return 0;
  TPDFCanvases& canvases = TPDFCanvases::Of(document_);
  canvases.Current().Prepare();
  canvas.Prepare();
  const TUserSpace& space = canvases.UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width), h = space.LengthToPoints(height);
  if (!AllFinite({x, y, w, h, angle}) || !(w >= MinimumWidth())) return 0;
  int32_t lines = 0;
  Rotated(canvas, x, y, angle, [&] { lines = BoxPt(canvas, 0, 0, w, h, text, options); });
  return lines;
}

// The size search. Starting from the present size it goes down in steps of
// 10 points; when a size fits, it goes back to the size that last failed
// and comes down from there in steps a tenth as large. It ends when a size
// fits with a step of 0.001 point (or less: a step that would take the size
// to 0 or below becomes a quarter of the size first), so the size found is
// the largest that fits on the 0.001-point grid below the smallest size
// that failed. When the steps run out first, the largest size that fitted
// is taken; 0 when none did. The present size itself is never exceeded.
double TPDFTextLayout::FitSize(double width, double height, std::string_view text,
                               bool cutWords) {
  TPDFText& state = TPDFText::Of(document_);
  const double start = state.Size();
  auto fits = [&](double size) {
    if (!state.SetSize(size)) return false;
    if (!(width >= MinimumWidth())) return false;
    const std::vector<TLayoutLine> lines = Wrap(text, width);
    if (Exceeds(LinesHeight(lines.size()), height)) return false;
    if (!cutWords)
      for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].WordBroken) return false;
    return true;
  };
  double size = start, step = kFirstFitStep, best = 0;
  for (int n = 0; n < kFitSteps; ++n) {
    if (fits(size)) {
      best = std::max(best, size);
      if (size >= start || step < kFinestFitStep * 1.5) break;
      const double failed = std::min(start, size + step);
      step /= 10;
      size = failed - step;
    } else {
      if (size - step <= 0) step = size / 4;
      size -= step;
      if (!(size > 0)) break;
    }
  }
  state.SetSize(start);
  return best;
}

bool TPDFTextLayout::FitTextBox(TPDFCanvas& canvas, double left, double top, double width,
                                double height, std::string_view text, int32_t options) {
  return FitRotatedTextBox(canvas, left, top, width, height, 0, text, options);
}

bool TPDFTextLayout::FitRotatedTextBox(TPDFCanvas& canvas, double left, double top,
                                       double width, double height, double angle,
                                       std::string_view text, int32_t options) {
  const bool cutWords = options < 100;
  if (!cutWords) options -= 100;
  if (options < 0 || options > 2) return false;
  TPDFCanvases& canvases = TPDFCanvases::Of(document_);
  canvases.Current().Prepare();
  canvas.Prepare();
  const TUserSpace& space = canvases.UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width), h = space.LengthToPoints(height);
  if (!AllFinite({x, y, w, h, angle})) return false;
  TPDFText& state = TPDFText::Of(document_);
  if (!state.FontForText()) return false;
  const double start = state.Size();
  const double size = FitSize(w, h, text, cutWords);
  if (!(size > 0)) return false;
  state.SetSize(size);
  int32_t lines = 0;
  if (angle == 0) {
    lines = BoxPt(canvas, x, y, w, h, text, options);
  } else {
    Rotated(canvas, x, y, angle, [&] { lines = BoxPt(canvas, 0, 0, w, h, text, options); });
  }
  state.SetSize(start);
  return lines > 0;
}

}  // namespace kestrel
