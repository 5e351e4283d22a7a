/*
 * Lays out a small HTML-like markup (b, i, u, span, font, a, sup, sub, p, br and lists) as lines
 * of text on the document's current canvas, or only measures it. TMarkupReader cuts the body into
 * tags and text runs one at a time. TLayout keeps a stack of styles that tags push and pop,
 * gathers the pieces of the current line as blocks, and Flush aligns them, draws them and moves
 * down one line. When the height limit is reached, the layout stops and returns the unread markup
 * headed by a state block that records the style stack and alignment, so passing that markup in
 * again resumes the layout. The public TPDFHtmlText methods convert user-space arguments to points
 * and go through Run, which saves and restores the selected font, the text style and the pending
 * fill colour around each layout.
 */
#include "fonts/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Limits.h"
#include "content/Shapes.h"
#include "fonts/FontList.h"
#include "fonts/Text.h"

namespace kestrel {

namespace {

// Markers of the state block that StateBlock writes and ReadStateBlock reads. Between the markers
// come an eight-character style count, 41 characters per style and one alignment letter; Run cuts
// the whole block off before the markup is read.
constexpr std::string_view kStackOpen = "<stack><!--";
constexpr std::string_view kStackClose = "--></stack>";
constexpr std::string_view kStackEnd = "</stack>";
// Used when no height limit is given; Run also uses it in place of a limit below 0.1 or one that
// is not finite.
constexpr double kNoLimit = 999999;
// Indexed by alignment_: 0 left, 1 center, 2 right, 3 justified, 4 forcejustified, 5
// lastjustified, as the p tag's align attribute sets them.
constexpr char kAlignLetters[] = "LCRJFT";
// Indexed by TStyle::Underline: 0 none, 1 a plain u, 2 double, 3 strikeout, 4 over. ReadStateBlock
// maps the letters back the same way.
constexpr char kUnderlineLetters[] = "NUDSO";

struct TColorName {
  const char* Name;
  const char* Hex;
};
// ResolveColor searches this with std::lower_bound, so the included entries must be in ascending
// order of their lowercase names.
constexpr TColorName kColorNames[] = {
#include "fonts/HtmlColors.inc"
};

using Units = std::u16string;

// The UTF-16 big-endian form of 7-bit text.
std::string Widen(std::string_view text) {
  // Each byte gets a zero high byte, so "ab" becomes 00 61 00 62.
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

// Only ASCII letters change; every other byte stays as it is.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Any byte up to and including the space, control characters too, counts as blank at either end.
std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

// Only U+0020 is trimmed, so a no-break space from "&nbsp;" stays part of the word.
Units TrimSpaces(const Units& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == u' ') ++a;
  while (b > a && s[b - 1] == u' ') --b;
  return s.substr(a, b - a);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A plain decimal: an optional "-", digits and at most one "."; anything
// else reads as 0.
double PlainNumber(std::string_view s) {
  // For example, "-1.5" gives -1.5, while "1e3", "+2", "1.2.3" and a lone "-" give 0. More than 64
  // characters after the sign also give 0.
  if (s.empty()) return 0;
  std::size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return 0;
  bool point = false;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] == '.') {
      if (point) return 0;
      point = true;
    } else if (s[k] < '0' || s[k] > '9') {
      return 0;
    }
  }
  if (s.size() - i > 64) return 0;
  const double v = std::strtod(std::string(s).c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hexadecimal pair, 0 when it is not one.
double HexPair(std::string_view s, std::size_t at) {
  // Reads s[at] and s[at + 1], so the caller keeps at + 2 within s. "FF" gives 1.0 and "80" gives
  // 128 / 255, about 0.502.
  const int hi = HexDigit(s[at]), lo = HexDigit(s[at + 1]);
  return (hi < 0 || lo < 0) ? 0 : (hi * 16 + lo) / 255.0;
}

uint32_t HexNumber(std::string_view s) {
  // Any character that is not a hex digit makes the whole value 0; the empty string also gives 0.
  uint32_t v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return 0;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

// A colour value of the markup: names become "##" and their six digits.
std::string ResolveColor(std::string_view value) {
  // A value that starts with a letter is lowercased, trimmed and looked up among the colour names,
  // and a match becomes "##" plus that entry's digits. Anything else, such as "##ff0000" or an
  // unknown name, comes back only trimmed, with its case kept.
  std::string v = Lower(Trim(value));
  if (!v.empty() && v[0] >= 'a' && v[0] <= 'z') {
    const auto* end = std::end(kColorNames);
    // The comparator answers c.Name < name, which is the order lower_bound needs; the equality
    // test after it confirms an exact match.
    const auto* found = std::lower_bound(
        std::begin(kColorNames), end, v,
        [](const TColorName& c, const std::string& name) { return name.compare(c.Name) > 0; });
    if (found != end && v == found->Name) return std::string("##") + found->Hex;
  }
  return Trim(value);
}

// An attribute value as the tag handlers read colours: "#" doubled.
std::string ColorAttribute(std::string value) {
  // Turns "#ff0000" into "##ff0000", the eight-character form that ColorComponents reads as RGB.
  // An eight-character value without "#" is read as CMYK instead.
  if (!value.empty() && value[0] == '#') value.insert(value.begin(), '#');
  return ResolveColor(value);
}

// The numbers of a resolved colour and whether it is CMYK (black for a
// value of another length).
std::vector<double> ColorComponents(std::string_view color) {
  // Example: "##ff8000" gives {1, 128/255, 0} and "00ff00ff" gives four CMYK numbers. A single "#"
  // with six digits, or an empty value, gives black.
  if (color.size() == 8 && color[0] == '#' && color[1] == '#')
    return {HexPair(color, 2), HexPair(color, 4), HexPair(color, 6)};
  if (color.size() == 8)
    return {HexPair(color, 0), HexPair(color, 2), HexPair(color, 4), HexPair(color, 6)};
  return {0, 0, 0};
}

Bytes ColorOperator(const TPDFCanvas& canvas, std::string_view color, bool stroke) {
  const std::vector<double> v = ColorComponents(color);
  // Three numbers select the RGB operators and four the CMYK ones; upper case is for stroking,
  // lower case for filling.
  if (v.size() == 3) return canvas.OperatorText({v[0], v[1], v[2]}, stroke ? "RG" : "rg");
  return canvas.OperatorText({v[0], v[1], v[2], v[3]}, stroke ? "K" : "k");
}

// One entry of the style stack. The Flags bits are 1 for a rounded background, 2 for superscript
// and 4 for subscript. An empty BackColor draws no background. Spacing is the line gap from a p
// tag's spacing attribute, and Link is an a tag's raw href.
struct TStyle {
  TPDFFont* Font = nullptr;
  double FontSize = 10;
  std::string Color = "##000000";
  std::string BackColor;
  int32_t Underline = 0;
  int32_t Flags = 0;
  double Spacing = 0;
  std::string Link;
};

// A piece of one line in one style. X is its position before Flush adds the alignment offset, and
// Y is the top of its line. Hyphen asks Flush to append "-".
struct TBlock {
  TStyle Style;
  Units Text;
  double X = 0;
  double Y = 0;
  double Width = 0;
  bool Hyphen = false;
};

// A tag has a lowercase Type and keeps its attributes as whole lowercase "name=value" strings,
// quotes included. A text run has Words, its text split at single spaces. End is also the cursor
// after the element.
struct TElement {
  bool IsTag = false;
  std::string Type;
  std::vector<std::string> Attributes;
  std::vector<Units> Words;
  std::size_t Start = 0;  // first unit
  std::size_t End = 0;    // one past the last unit
};

// The markup split into tags and text runs one element at a time, so that
// a box that fills early reads no further than it needs.
class TMarkupReader {
 public:
  // A wide body is UTF-16 big-endian and is counted in two-byte units; an odd last byte is never
  // read.
  TMarkupReader(std::string_view body, bool wide) : body_(body), wide_(wide) {
    size_ = wide ? body.size() / 2 : body.size();
  }

  std::size_t Size() const { return size_; }
  char16_t Unit(std::size_t i) const {
    if (!wide_) return static_cast<unsigned char>(body_[i]);
    return static_cast<char16_t>((static_cast<unsigned char>(body_[2 * i]) << 8) |
                                 static_cast<unsigned char>(body_[2 * i + 1]));
  }
  // The bytes from unit `i` on.
  std::string_view From(std::size_t i) const {
    // Clamped, so a position past the end gives an empty view.
    return wide_ ? body_.substr(std::min(body_.size(), 2 * i)) : body_.substr(std::min(size_, i));
  }

  // The element after the last one read; false at the end.
  bool Next(TElement& e) {
    // On "ab<b>c" the calls give the run "ab" up to the next '<', then the tag "b" (because '<' is
    // at the cursor and a '>' follows), then the run "c" to the end. A '<' with no '>' after it
    // stays text. Every call moves the cursor forward, so Run's loop ends.
    if (cur_ >= size_) return false;
    e = TElement();
    e.Start = cur_;
    const std::size_t p = Find(u'<', lt_), q = Find(u'>', gt_);
    if (p == kNone || q == kNone) {
      Run(e, cur_, size_);
    } else if (p < q && p == cur_) {
      Tag(e, cur_ + 1, q);
      cur_ = q + 1;
    } else {
      Run(e, cur_, p);
    }
    e.End = cur_;
    return true;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The first `unit` at or after the cursor, remembered while it lies
  // ahead, so that every unit is scanned once for each kind.
  std::size_t Find(char16_t unit, std::size_t& cache) {
    // A cached position behind the cursor has been passed, so the search starts again from the
    // cursor. A position ahead stays valid until the cursor passes it, which keeps scanning linear
    // in the body's length.
    if (cache == kNone || cache < cur_) {
      std::size_t i = cur_;
      while (i < size_ && Unit(i) != unit) ++i;
      cache = i;  // size_ when none is left, which stays ahead for good
    }
    return cache < size_ ? cache : kNone;
  }

  // Only the low byte of each unit is kept. Without a space, a trailing '/' is dropped ("br/"
  // becomes "br"). With a space, font size="12pt" color=red gives the type "font" and the
  // attributes size="12pt" and color=red.
  void Tag(TElement& e, std::size_t from, std::size_t to) {
    e.IsTag = true;
    std::string text;
    text.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) text.push_back(static_cast<char>(Unit(i) & 0xFF));
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) {
      e.Type = Lower(text);
      if (!e.Type.empty() && e.Type.back() == '/') e.Type.pop_back();
      return;
    }
    e.Type = Lower(text.substr(0, space));
    std::string rest = Trim(std::string_view(text).substr(space));
    while (true) {
      const std::size_t eq = rest.find('=');
      if (eq == std::string::npos) break;
      std::size_t end;
      // A quoted value runs through its closing quote, or to the end when none follows; an
      // unquoted value stops at the next space. Each pass removes its text, so the loop ends when
      // no '=' is left.
      if (eq + 1 < rest.size() && rest[eq + 1] == '"') {
        const std::size_t quote = rest.find('"', eq + 2);
        end = quote == std::string::npos ? rest.size() : quote + 1;
      } else {
        const std::size_t sp = rest.find(' ', eq + 1);
        end = sp == std::string::npos ? rest.size() : sp;
      }
      e.Attributes.push_back(Lower(rest.substr(0, end)));
      rest = Trim(std::string_view(rest).substr(end));
    }
  }

  void Run(TElement& e, std::size_t from, std::size_t to) {
    // The cursor moves before the text is read, so the run counts as consumed even when it yields
    // no words.
    cur_ = to;
    Units text;
    text.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
      char16_t u = Unit(i);
      // Line breaks and tabs count as spaces, and a space after another space is dropped, so runs
      // of blanks collapse to one.
      if (u == u'\r' || u == u'\n' || u == u'\t') u = u' ';
      // Only &lt;, &gt; and &nbsp; are decoded, and only when the whole entity lies inside this
      // run; any other '&' stays.
      if (u == u'&') {
        const auto matches = [&](std::string_view entity) {
          if (to - i < entity.size()) return false;
          for (std::size_t k = 0; k < entity.size(); ++k)
            if (Unit(i + k) != static_cast<char16_t>(entity[k])) return false;
          return true;
        };
        if (matches("&lt;")) { u = u'<'; i += 3; }
        else if (matches("&gt;")) { u = u'>'; i += 3; }
        else if (matches("&nbsp;")) { u = 0xA0; i += 5; }
      }
      if (u == u' ' && !text.empty() && text.back() == u' ') continue;
      text.push_back(u);
    }
    // Blanks at the ends give empty words: " a b " gives "", "a", "b", "". hyphenRule reads an
    // empty first word as text that starts with a space.
    std::size_t start = 0;
    while (true) {
      const std::size_t sp = text.find(u' ', start);
      e.Words.push_back(text.substr(start, sp == Units::npos ? Units::npos : sp - start));
      if (sp == Units::npos) break;
      start = sp + 1;
    }
  }

  std::string_view body_;
  bool wide_;
  std::size_t size_ = 0;
  std::size_t cur_ = 0;
  std::size_t lt_ = kNone, gt_ = kNone;
};

// b and strong switch Fonts[0] to Fonts[1], i and em switch it to Fonts[2], and applying one over
// the other gives Fonts[3]. Values are in points, with y falling down the page. Limit is the
// greatest height the lines may take, and Measure lays out without drawing.
struct TSettings {
  TPDFFont* Fonts[4] = {nullptr, nullptr, nullptr, nullptr};
  double Left = 0, Top = 0, Width = 0, Limit = kNoLimit;
  bool Measure = false;
  const THtmlLinkAdder* Links = nullptr;
};

// Created anew for each Run, so the style stack, cursor and list state start fresh. cursorX_ is
// where the next block starts and lineTop_ is the top of the current line.
class TLayout {
 public:
  TLayout(TPDFDocument& document, const TSettings& settings)
      : document_(document),
        text_(TPDFText::Of(document)),
        canvas_(TPDFCanvases::Of(document).Current()),
        s_(settings) {}

  TPDFHtmlText::TResult Run(std::string_view text);

 private:
  // Wide output writes each unit as two bytes, high byte first; narrow output keeps only the low
  // byte.
  std::string Encode(const Units& u) const {
    std::string out;
    out.reserve(u.size() * (wide_ ? 2 : 1));
    for (char16_t c : u) {
      if (wide_) out.push_back(static_cast<char>(c >> 8));
      out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
  }
  std::string Encode(std::string_view ascii) const {
    return wide_ ? Widen(ascii) : std::string(ascii);
  }
  // Widths use the text state's current font and size, so callers select the block's font first.
  double W(const Units& u) { return u.empty() ? 0 : text_.EncodedWidth(Encode(u)); }
  double W(char16_t c) { return W(Units(1, c)); }
  // A missing font falls back to slot 0, and a size that is zero, negative or NaN becomes 1 before
  // the cap at kMaxHtmlFontSize.
  void SelectFont(TPDFFont* font, double size) {
    if (!font) font = s_.Fonts[0];
    if (!(size > 0)) size = 1;
    text_.SetFont(font, std::min(size, limits::kMaxHtmlFontSize));
  }
  double FontUnits(int32_t v) const { return v * text_.Size() / 1000.0; }
  // The bounding box's top minus its bottom, in thousandths of the size. Top 900 and bottom -200
  // at size 10 give 9 + 2 = 11 points.
  double TextHeight() const {
    const TPDFFont* f = text_.Font();
    return f ? FontUnits(f->Metrics.BBoxTop) - FontUnits(f->Metrics.BBoxBottom) : 0;
  }
  TStyle& Top() { return stack_.back(); }
  void Push(const TStyle& style) {
    // Beyond kMaxHtmlStyleDepth the push is dropped.
    if (stack_.size() < limits::kMaxHtmlStyleDepth) stack_.push_back(style);
  }
  void Pop() {
    // The base style is never popped. The new top's font is selected again so that the following
    // words are measured in it.
    if (stack_.size() > 1) stack_.pop_back();
    SelectFont(Top().Font, Top().FontSize);
  }
  // The box is full when another line in the present font would not fit.
  bool Full() const {
    // Example: Top 700, lineTop_ 650, a line height of 11, no spacing and Limit 60 give 11 + 50 =
    // 61 > 60, so the box is full. The 1e-6 lets a line that fits exactly count as fitting.
    return TextHeight() + (s_.Top - lineTop_) + lineSpacing_ > s_.Limit + 1e-6;
  }

  void ReadStateBlock(std::string_view text);
  std::string StateBlock();
  void OnTag(const TElement& e, const TElement* previous, TMarkupReader& reader);
  void PlaceWords(const TElement& e, Units& collected);
  void Flush(int32_t alignment);
  void DrawBlock(const TBlock& b, double o, double h, double baselineOffset, double ws,
                 double cs);
  void SetTextColor(std::string_view color);

  TPDFDocument& document_;
  TPDFText& text_;
  TPDFCanvas& canvas_;
  TSettings s_;
  bool wide_ = false;
  std::vector<TStyle> stack_;
  std::vector<TBlock> blocks_;
  double cursorX_ = 0, lineTop_ = 0, lineSpacing_ = 0, lastDescent_ = 0;
  int32_t alignment_ = 0, listKind_ = 0, listCounter_ = 1;
  double listIndent_ = 0;
  bool bulletPending_ = false, firstParagraph_ = true, afterParagraphTag_ = false;
  bool stopped_ = false;
  TPDFHtmlText::TResult result_;
};

void TLayout::SetTextColor(std::string_view color) {
  const std::vector<double> v = ColorComponents(color);
  if (v.size() == 3) text_.SetColor(v[0], v[1], v[2]);
  else text_.SetColorCMYK(v[0], v[1], v[2], v[3]);
}

// Reads back what StateBlock wrote, found anywhere in `text`; for wide text the low byte of each
// unit is taken. The first eight characters give the count. Each style takes 41 characters and is
// read only while more than 40 remain, and each one is pushed above the fresh base style.
void TLayout::ReadStateBlock(std::string_view text) {
  const std::string open = wide_ ? Widen(kStackOpen) : std::string(kStackOpen);
  const std::string close = wide_ ? Widen(kStackClose) : std::string(kStackClose);
  const std::size_t at = text.find(open);
  if (at == std::string_view::npos) return;
  const std::size_t from = at + open.size();
  std::size_t to = text.find(close, from);
  if (to == std::string_view::npos) to = text.size();
  std::string body;
  if (wide_) {
    for (std::size_t i = from + 1; i < to; i += 2) body.push_back(text[i]);
  } else {
    body.assign(text.substr(from, to - from));
  }
  if (body.size() < 8) return;
  const double count = PlainNumber(Trim(body.substr(0, 8)));
  std::size_t pos = 8;
  const TPDFFontList& fonts = TPDFFontList::Of(document_);
  for (double n = 0; n < count && body.size() - pos > 40; n += 1) {
    TStyle st;
    const uint32_t id = HexNumber(body.substr(pos, 8));
    // An id that the list does not find falls back to slot 0; the size is clamped and only the
    // three flag bits are kept.
    st.Font = fonts.Find(static_cast<int32_t>(id));
    if (!st.Font) st.Font = s_.Fonts[0];
    st.FontSize = std::clamp(PlainNumber(Trim(body.substr(pos + 8, 8))), 0.0,
                             limits::kMaxHtmlFontSize);
    st.Color = Trim(body.substr(pos + 16, 8));
    st.BackColor = Trim(body.substr(pos + 24, 8));
    const char u = body[pos + 32];
    st.Underline = u == 'U' ? 1 : u == 'D' ? 2 : u == 'S' ? 3 : u == 'O' ? 4 : 0;
    st.Flags = static_cast<int32_t>(HexNumber(body.substr(pos + 33, 8)) & 7);
    pos += 41;
    Push(st);
    // After the last entry, this character is the alignment letter that StateBlock wrote, so it
    // sets alignment_ last. strchr also matches the terminating null, hence the test of *letter.
    if (pos < body.size()) {
      const char* letter = std::strchr(kAlignLetters, body[pos]);
      if (letter && *letter) alignment_ = static_cast<int32_t>(letter - kAlignLetters);
    }
  }
}

// Per style, writes eight hex digits of font id (0 when there is none), the size as "%04d.%03d"
// (10.5 gives "0010.500"), both colours padded or cut to eight characters, the underline letter
// and eight hex digits of flags. That is the 41 characters ReadStateBlock expects.
std::string TLayout::StateBlock() {
  std::string out(kStackOpen);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%08u", static_cast<unsigned>(stack_.size()));
  out += buf;
  const auto field = [](std::string v) {
    v.resize(8, ' ');
    return v;
  };
  for (const TStyle& st : stack_) {
    std::snprintf(buf, sizeof buf, "%08X", st.Font ? static_cast<unsigned>(st.Font->Id) : 0u);
    out += buf;
    const double scaled = std::floor(st.FontSize * 1000);
    // Sizes that would not fit eight characters are written as zero.
    if (scaled >= 0 && scaled <= 9999999) {
      const int m = static_cast<int>(scaled);
      std::snprintf(buf, sizeof buf, "%04d.%03d", m / 1000, m % 1000);
      out += buf;
    } else {
      out += "0000.000";
    }
    out += field(st.Color);
    out += field(st.BackColor);
    out.push_back(kUnderlineLetters[std::clamp(st.Underline, 0, 4)]);
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(st.Flags));
    out += buf;
  }
  out.push_back(kAlignLetters[std::clamp(alignment_, 0, 5)]);
  out += kStackClose;
  return wide_ ? Widen(out) : out;
}

TPDFHtmlText::TResult TLayout::Run(std::string_view text) {
  std::string_view body = text;
  const std::string wideOpen = Widen(kStackOpen);
  // A byte-order mark FE FF makes the text wide. A widened or plain state block at the start makes
  // it wide or narrow, and the markup starts after its "</stack>"; when that end is missing,
  // nothing is left to read.
  if (StartsWith(text, "\xFE\xFF")) {
    wide_ = true;
    body = text.substr(2);
  } else if (StartsWith(text, wideOpen)) {
    wide_ = true;
    const std::size_t end = text.find(Widen(kStackEnd));
    body = end == std::string_view::npos ? text.substr(text.size())
                                         : text.substr(end + kStackEnd.size() * 2);
  } else if (StartsWith(text, kStackOpen)) {
    const std::size_t end = text.find(kStackEnd);
    body = end == std::string_view::npos ? text.substr(text.size())
                                         : text.substr(end + kStackEnd.size());
  }
  // The base style uses slot 0 at size 10 in black. Restored styles go above it, and the top
  // style's font and colour are selected before layout.
  TStyle base;
  base.Font = s_.Fonts[0];
  stack_.push_back(base);
  ReadStateBlock(text);
  SelectFont(Top().Font, Top().FontSize);
  SetTextColor(Top().Color);
  cursorX_ = s_.Left;
  lineTop_ = s_.Top;

  TMarkupReader reader(body, wide_);
  TElement element, previous;
  bool havePrevious = false;
  std::string rest;
  // After each element, a stop inside PlaceWords or a full box ends the loop. The rest is then the
  // state block, the words PlaceWords could not place and the markup after this element.
  while (reader.Next(element)) {
    Units collected;
    if (element.IsTag) {
      OnTag(element, havePrevious ? &previous : nullptr, reader);
    } else {
      PlaceWords(element, collected);
    }
    if (stopped_ || Full()) {
      rest = StateBlock();
      if (stopped_) rest += Encode(collected);
      rest.append(reader.From(element.End));
      break;
    }
    previous = std::move(element);
    havePrevious = true;
  }
  if (!blocks_.empty()) Flush(alignment_);
  // Height is how far lineTop_ moved down from Top. Rest stays empty when all the markup was read.
  result_.Height = s_.Top - lineTop_;
  result_.Rest = std::move(rest);
  return result_;
}

// Style tags copy the top style, change it and push it, and their closing tags pop it. p, br and
// the list tags end the current line through Flush. Other tags only reset afterParagraphTag_.
void TLayout::OnTag(const TElement& e, const TElement* previous, TMarkupReader& reader) {
  const std::string& t = e.Type;
  // Returns the first attribute with this name, with its quotes removed: size="12pt" gives 12pt.
  const auto value = [&](std::string_view name, std::string& out) {
    for (const std::string& a : e.Attributes) {
      if (a.size() > name.size() && StartsWith(a, name) && a[name.size()] == '=') {
        out = a.substr(name.size() + 1);
        if (!out.empty() && out[0] == '"') out = out.size() >= 2 ? out.substr(1, out.size() - 2) : "";
        return true;
      }
    }
    return false;
  };
  const auto hasAttribute = [&](std::string_view a) {
    return std::find(e.Attributes.begin(), e.Attributes.end(), a) != e.Attributes.end();
  };
  const bool isParagraph = t == "p" || t == "/p";
  TPDFFont* const* f = s_.Fonts;
  // With hyphen=true, Flush appends '-' to the line's last block when that block does not end with
  // a space and the next element is text whose first word is not empty. A copy of the reader peeks
  // at that element so the real reader does not move.
  const auto hyphenRule = [&]() {
    if (!(hasAttribute("hyphen=true") || hasAttribute("hyphen=\"true\""))) return;
    if (blocks_.empty()) return;
    TElement next;
    TMarkupReader peek = reader;
    if (!peek.Next(next)) return;
    const Units& last = blocks_.back().Text;
    if (!last.empty() && last.back() == u' ') return;
    if (next.IsTag || next.Words.empty() || next.Words[0].empty()) return;
    blocks_.back().Hyphen = true;
  };

  if (t == "b" || t == "strong" || t == "i" || t == "em") {
    const bool bold = t == "b" || t == "strong";
    TStyle st = Top();
    // Plain becomes bold or italic, and italic under b or bold under i becomes Fonts[3]; any other
    // font stays. The font is selected at once so that the following words are measured in it.
    if (st.Font == f[0]) st.Font = bold ? f[1] : f[2];
    else if (st.Font == (bold ? f[2] : f[1])) st.Font = f[3];
    SelectFont(st.Font, st.FontSize);
    Push(st);
  } else if (t == "u") {
    TStyle st = Top();
    const auto is = [&](const char* v) {
      return hasAttribute(std::string("style=") + v) ||
             hasAttribute(std::string("style=\"") + v + "\"");
    };
    // style=double, strikeout or over (quoted or not) pick 2, 3 or 4; anything else gives a plain
    // underline, 1.
    st.Underline = is("double") ? 2 : is("strikeout") ? 3 : is("over") ? 4 : 1;
    Push(st);
  } else if (t == "span" || t == "font") {
    TStyle st = Top();
    for (const std::string& a : e.Attributes) {
      std::string v;
      const auto get = [&](std::string_view name) {
        if (!(a.size() > name.size() && StartsWith(a, name) && a[name.size()] == '=')) return false;
        v = a.substr(name.size() + 1);
        if (!v.empty() && v[0] == '"') v = v.size() >= 2 ? v.substr(1, v.size() - 2) : "";
        return true;
      };
      // The background colour is also set on the canvas at once as the pending fill colour, which
      // Run restores when the layout ends.
      if (get("background")) {
        st.BackColor = ColorAttribute(v);
        canvas_.SetPendingOperator(TPendingState::FillColor, ColorOperator(canvas_, st.BackColor, false));
      } else if (get("roundback")) {
        if (v == "yes") st.Flags |= 1;
      } else if (t == "font" && get("size")) {
        // A size in points is taken as given; a bare number n gives (n + 1) * 2 points, so size=4
        // gives 10. The size is read back after SelectFont so the stored value is the capped one.
        const double size = EndsWith(v, "pt") ? PlainNumber(v.substr(0, v.size() - 2))
                                              : (PlainNumber(v) + 1) * 2;
        SelectFont(st.Font, size);
        st.FontSize = text_.Size();
      } else if (t == "font" && get("color")) {
        st.Color = ColorAttribute(v);
        SetTextColor(st.Color);
      } else if (t == "font" && get("mode")) {
        text_.SetMode(v >= "0" && v <= "7" ? static_cast<int32_t>(PlainNumber(v)) : 0);
      } else if (t == "font" && get("outlinecolor")) {
        canvas_.SetPendingOperator(TPendingState::StrokeColor,
                                   ColorOperator(canvas_, ColorAttribute(v), true));
      } else if (t == "font" && get("outlinewidth")) {
        if (EndsWith(v, "pt")) {
          const double w = PlainNumber(v.substr(0, v.size() - 2));
          if (w >= 0) canvas_.SetLineWidthPoints(w);
        }
      }
    }
    Push(st);
  } else if (t == "a") {
    TStyle st = Top();
    std::string v;
    // Only href is read, and DrawBlock acts on it only when it starts with "page:".
    if (value("href", v)) st.Link = v;
    Push(st);
  } else if (t == "sup" || t == "sub") {
    TStyle st = Top();
    const int32_t bit = t == "sup" ? 2 : 4;
    // A nested one changes nothing but still pairs with its closing tag.
    if ((st.Flags & bit) == 0) {
      // Two thirds of the size, so 12 becomes 8. The flag bit makes DrawBlock raise or lower the
      // text.
      st.FontSize = st.FontSize * 2 / 3;
      st.Flags |= bit;
      SelectFont(st.Font, st.FontSize);
    }
    Push(st);
  } else if (t == "/b" || t == "/strong" || t == "/i" || t == "/em" || t == "/u" ||
             t == "/span" || t == "/font" || t == "/a" || t == "/sup" || t == "/sub") {
    Pop();
  } else if (t == "p") {
    // Ends the line before the paragraph and adds half the top style's size as space, except
    // before the first paragraph. Alignment goes back to left unless align names another.
    Flush(alignment_);
    cursorX_ = s_.Left + listIndent_;
    if (!firstParagraph_) lineTop_ -= Top().FontSize / 2;
    firstParagraph_ = false;
    alignment_ = 0;
    std::string v;
    if (value("align", v)) {
      alignment_ = v == "right" ? 2 : v == "justified" ? 3 : v == "center" ? 1
                 : v == "forcejustified" ? 4 : v == "lastjustified" ? 5 : 0;
    }
    // Spacing is taken only in points and is pushed with a style; Flush uses the spacing of a
    // line's last block as the gap below that line.
    if (value("spacing", v) && EndsWith(v, "pt")) {
      const double spacing = PlainNumber(v.substr(0, v.size() - 2));
      lineSpacing_ = spacing;
      TStyle st = Top();
      st.Spacing = spacing;
      Push(st);
    }
  } else if (t == "/p") {
    // Plain justification is dropped for the paragraph's last line so that line is not stretched;
    // forcejustified and lastjustified still stretch it.
    if (alignment_ == 3) alignment_ = 0;
    Flush(alignment_);
    alignment_ = 0;
    cursorX_ = s_.Left + listIndent_;
    firstParagraph_ = false;
  } else if (t == "br") {
    // A second br in a row would flush no blocks and add no height, so a one-space block gives the
    // empty line its height.
    if (previous && previous->IsTag && previous->Type == "br") {
      TBlock b;
      b.Style = Top();
      b.Text = u" ";
      b.X = cursorX_;
      b.Y = lineTop_;
      b.Width = W(b.Text);
      blocks_.assign(1, b);
    }
    hyphenRule();
    // A line ended by br is not stretched under justified or lastjustified; forcejustified still
    // stretches it.
    Flush(alignment_ == 3 || alignment_ == 5 ? 0 : alignment_);
    cursorX_ = s_.Left + listIndent_;
  } else if (t == "kstlsbr") {
    hyphenRule();
  } else if (t == "ul" || t == "ol") {
    // A list ends the line and restarts numbering. ul indents 15 points and uses bullets
    // (listKind_ 2); ol indents 20 and uses numbers (listKind_ 1).
    Flush(alignment_);
    cursorX_ = s_.Left + listIndent_;
    listCounter_ = 1;
    listKind_ = t == "ul" ? 2 : 1;
    listIndent_ = t == "ul" ? 15 : 20;
    bulletPending_ = true;
  } else if (t == "/ul" || t == "/ol") {
    Flush(alignment_);
    listKind_ = 0;
    listIndent_ = 0;
    cursorX_ = s_.Left;
  } else if (t == "li") {
    // An li outside a list starts a bullet list. Each li ends the line and asks DrawBlock to draw
    // the marker with the next block it draws.
    if (listKind_ == 0) {
      Flush(alignment_);
      cursorX_ = s_.Left + listIndent_;
      listCounter_ = 1;
      listKind_ = 2;
      listIndent_ = 15;
    }
    Flush(alignment_);
    bulletPending_ = true;
    cursorX_ = s_.Left + listIndent_;
  }
  // Set only for p and /p, so that PlaceWords can skip one empty word right after them.
  afterParagraphTag_ = isParagraph;
}

// The words are copied because a word broken between characters gets its tail written back and is
// read again. What remains at the end becomes one block, and cursorX_ moves past it so the next
// element continues the same line.
void TLayout::PlaceWords(const TElement& e, Units& collected) {
  std::vector<Units> words = e.Words;
  Units acc;
  double accWidth = 0;
  const double right = s_.Left + s_.Width;
  std::size_t k = 0;
  while (k < words.size()) {
    Units word = TrimSpaces(words[k]);
    const bool last = k + 1 == words.size();
    // An empty word is skipped at the start of a line, or once after a paragraph tag. Otherwise it
    // is kept and adds the space that separates this run from the one before.
    if (word.empty()) {
      if (cursorX_ == s_.Left) {
        ++k;
        continue;
      }
      if (afterParagraphTag_) {
        afterParagraphTag_ = false;
        ++k;
        continue;
      }
    }
    double space = 0;
    // The space's width is left out of the overflow test, so a trailing space may hang past the
    // right edge.
    if (!last) {
      word.push_back(u' ');
      space = W(u' ');
    }
    acc += word;
    accWidth += W(word);
    // A single unit never breaks the line, so a character wider than the line is still placed and
    // the loop moves on.
    if (acc.size() > 1 && right < accWidth + cursorX_ - space) {
      TBlock b;
      b.Style = Top();
      b.X = cursorX_;
      b.Y = lineTop_;
      const std::size_t spaceAt = acc.find(u' ');
      // With several words, or with blocks already on the line, the line takes acc without the
      // current word and k stays unchanged, so that word is read again at the start of the next
      // line.
      if ((spaceAt != Units::npos && spaceAt + 1 < acc.size()) ||
          cursorX_ != s_.Left + listIndent_) {
        b.Text = acc.substr(0, acc.size() - word.size());
      } else {
        // One word wider than the line: cut between characters, keeping at
        // least one on the line so that every line makes progress.
        std::size_t keep = acc.size();
        double kept = accWidth;
        // Example: right edge 50, cursor 0, and "abcdefgh" at 10 per character. Units come off the
        // end until the rest fits, which leaves "abcde" on the line and "fgh" to be read again.
        while (keep > 1 && right < kept + cursorX_) {
          --keep;
          kept -= W(acc[keep]);
        }
        words[k] = acc.substr(keep);
        b.Text = acc.substr(0, keep);
      }
      if (!b.Text.empty() && b.Text.back() == u' ') b.Text.pop_back();
      b.Width = W(b.Text);
      blocks_.push_back(std::move(b));
      Flush(alignment_);
      cursorX_ = s_.Left + listIndent_;
      acc.clear();
      accWidth = 0;
      // When the box is full, the words not yet placed, including a broken word's tail, are
      // collected with < and > escaped again so Run can return them as markup.
      if (Full()) {
        stopped_ = true;
        for (std::size_t j = k; j < words.size(); ++j) {
          for (char16_t c : words[j]) {
            if (c == u'<') collected += u"&lt;";
            else if (c == u'>') collected += u"&gt;";
            else collected.push_back(c);
          }
          collected.push_back(u' ');
        }
        break;
      }
      continue;
    }
    ++k;
  }
  // This block may be empty; Flush drops an empty last block.
  TBlock b;
  b.Style = Top();
  b.X = cursorX_;
  b.Y = lineTop_;
  b.Text = std::move(acc);
  b.Width = W(b.Text);
  cursorX_ += b.Width;
  blocks_.push_back(std::move(b));
}

// Saves the text state's font and restores it at the end, because measuring selects each block's
// font. With no blocks, h is 0, so lineTop_ moves down only by lineSpacing_ and LineCount does not
// grow.
void TLayout::Flush(int32_t alignment) {
  TPDFFont* const savedFont = text_.Font();
  const double savedSize = text_.Size();
  // Dropping the empty last block keeps it from taking the hyphen or adding width.
  if (!blocks_.empty() && blocks_.back().Text.empty()) blocks_.pop_back();
  if (!blocks_.empty() && blocks_.back().Hyphen) {
    SelectFont(blocks_.back().Style.Font, blocks_.back().Style.FontSize);
    blocks_.back().Text.push_back(u'-');
    blocks_.back().Width += W(u'-');
  }
  double h = 0, d = 0, l = 0;
  std::size_t spaces = 0, characters = 0;
  // h becomes the greatest line height and d the deepest descent among the non-empty blocks; the
  // last block's spacing sets lineSpacing_.
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    TBlock& b = blocks_[i];
    SelectFont(b.Style.Font, b.Style.FontSize);
    lineSpacing_ = b.Style.Spacing;
    if (!b.Text.empty()) {
      h = std::max(h, TextHeight());
      const TPDFFont* f = text_.Font();
      if (f) d = std::max(d, std::fabs(FontUnits(f->Metrics.BBoxBottom)));
    }
    // The last block's trailing space is removed and the block measured again, so the space does
    // not count toward alignment.
    if (i + 1 == blocks_.size() && !b.Text.empty() && b.Text.back() == u' ') {
      b.Text.pop_back();
      b.Width = W(b.Text);
    }
    l += b.Width;
    spaces += static_cast<std::size_t>(std::count(b.Text.begin(), b.Text.end(), u' '));
    characters += b.Text.size();
  }
  lastDescent_ = d;
  result_.MaxLineWidth = std::max(result_.MaxLineWidth, l);
  // Center puts half the spare width before the line and right puts all of it there. With width
  // 100, l 80 and 4 spaces, justification gives ws 5; with no spaces and 5 characters it gives cs
  // 20 / 4 = 5.
  double o = alignment == 1 ? (s_.Width - l) / 2 : alignment == 2 ? s_.Width - l : 0;
  double ws = 0, cs = 0;
  if (alignment >= 3 && alignment <= 5) {
    const double extra = s_.Width - l;
    if (spaces == 0) cs = characters >= 2 ? extra / static_cast<double>(characters - 1) : 0;
    else ws = extra / static_cast<double>(spaces);
  }
  if (h > 0) ++result_.LineCount;
  // The baseline lies d above the line's bottom, which is h - d below its top.
  const double baselineOffset = h - d;
  lineTop_ -= h + lineSpacing_;
  if (!s_.Measure) {
    for (const TBlock& b : blocks_) {
      DrawBlock(b, o, h, baselineOffset, ws, cs);
      // Each block's X was set without the added spacing, so the offset grows by what this block's
      // spaces and character gaps gained.
      if (alignment >= 3 && alignment <= 5 && !b.Text.empty()) {
        o += static_cast<double>(std::count(b.Text.begin(), b.Text.end(), u' ')) * ws +
             static_cast<double>(b.Text.size() - 1) * cs;
      }
    }
  }
  blocks_.clear();
  SelectFont(savedFont, savedSize);
}

// Draws the block at x = o + b.X, with its background over the line height h, its underline and
// rise, a page link and a pending list marker. At the end it resets what it changed in the text
// state.
void TLayout::DrawBlock(const TBlock& b, double o, double h, double baselineOffset, double ws,
                        double cs) {
  const TStyle& st = b.Style;
  SelectFont(st.Font, st.FontSize);
  const double size = text_.Size();
  text_.SetSpacingPoints(ws, cs);
  SetTextColor(st.Color);
  const double x = o + b.X;
  if (!st.BackColor.empty()) {
    canvas_.SetPendingOperator(TPendingState::FillColor, ColorOperator(canvas_, st.BackColor, false));
    if (st.Flags & 1) DrawRoundedBoxPt(canvas_, x, b.Y, b.Width, h, h / 3, 1);
    else DrawBoxPt(canvas_, x, b.Y, b.Width, h, 1);
  }
  text_.SetUnderline(st.Underline);
  if (st.Flags & 2) {
    // A superscript is two thirds of its parent's size, so size * 3 / 2 recovers the parent's size
    // for the underline geometry. A superscript rises two thirds of its size and a subscript drops
    // a third.
    text_.SetUnderlineGeometry(size * 3 / 2 * 6.25 / 100, size * 3 / 2 * 12.5 / 100 / 3);
    text_.SetRise(size * 2 / 3);
  } else if (st.Flags & 4) {
    text_.SetUnderlineGeometry(size * 6.25 / 100, size / 3);
    text_.SetRise(-size / 3);
  } else {
    text_.SetRise(0);
  }
  // "page:3,500" gives page 3 with top 500, and "page:3" gives top -1. The rectangle runs from the
  // line's bottom, b.Y - h, up to its top. Pages outside 1 to 2147483647 are skipped so the
  // int32_t cast holds.
  if (s_.Links && *s_.Links && StartsWith(st.Link, "page:")) {
    const std::string target = st.Link.substr(5);
    const std::size_t comma = target.find(',');
    const double page = PlainNumber(Trim(target.substr(0, comma)));
    const double top = comma == std::string::npos ? -1 : PlainNumber(Trim(target.substr(comma + 1)));
    if (page >= 1 && page <= 2147483647.0)
      (*s_.Links)(x, b.Y - h, x + b.Width, b.Y, static_cast<int32_t>(page), top);
  }
  const double baseline = b.Y - baselineOffset;
  text_.DrawEncodedPt(canvas_, x, baseline, Encode(b.Text));
  // Drawn once, with the first block after ul, ol or li. A bullet goes two space widths plus its
  // own width left of x; a number and dot go one space left of x. In measure mode no block is
  // drawn, so the flag stays set.
  if (bulletPending_ && listKind_ != 0) {
    bulletPending_ = false;
    text_.SetUnderline(0);
    text_.SetSpacingPoints(0, 0);
    if (listKind_ == 2) {
      const Units bullet(1, wide_ ? char16_t{0x2022} : char16_t{149});
      text_.DrawEncodedPt(canvas_, x - (2 * W(u' ') + W(bullet)), baseline, Encode(bullet));
    } else {
      const std::string number = std::to_string(listCounter_) + ".";
      const std::string encoded = Encode(number);
      text_.DrawEncodedPt(canvas_, x - W(u' ') - text_.EncodedWidth(encoded), baseline, encoded);
      ++listCounter_;
    }
  }
  text_.SetUnderline(0);
  text_.SetHighlight(0);
  text_.SetSpacingPoints(0, 0);
  text_.SetRise(0);
}

}  // namespace

// The first call that finds its font fills every slot with it, so slots never set later fall back
// to that font. An unknown slot or id changes nothing and returns false.
bool TPDFHtmlText::SetFont(int32_t slot, int32_t fontId) {
  if (slot < 0 || slot > 3) return false;
  TPDFFont* font = TPDFFontList::Of(document_).Find(fontId);
  if (!font) return false;
  if (!fontsSet_) {
    for (TPDFFont*& s : slots_) s = font;
    fontsSet_ = true;
  }
  slots_[slot] = font;
  return true;
}

TPDFFont* TPDFHtmlText::Slot(int32_t slot) const {
  return slot >= 0 && slot <= 3 ? slots_[slot] : nullptr;
}

// Before any SetFont succeeds, a missing slot makes all four standard fonts be added and used.
// After that, any empty slot takes slot 0.
bool TPDFHtmlText::ReadyFonts() {
  TPDFFontList& fonts = TPDFFontList::Of(document_);
  const bool empty = !slots_[0] || !slots_[1] || !slots_[2] || !slots_[3];
  if (empty && !fontsSet_) {
    const int32_t standard[4] = {4, 5, 7, 6};
    for (int i = 0; i < 4; ++i) slots_[i] = fonts.Find(fonts.AddStandardFont(standard[i]));
    fontsSet_ = true;
  }
  for (TPDFFont*& s : slots_)
    if (!s) s = slots_[0];
  return slots_[0] != nullptr;
}

// Tags change the selected font, the text style and the pending fill colour, so all three are
// saved first and restored afterwards. The result stays empty when ReadyFonts finds no font for
// slot 0.
TPDFHtmlText::TResult TPDFHtmlText::Run(double x, double y, double width, double limit,
                                        std::string_view text, bool measure,
                                        const THtmlLinkAdder* links) {
  TPDFFontList& fonts = TPDFFontList::Of(document_);
  TPDFText& state = TPDFText::Of(document_);
  TPDFCanvas& canvas = TPDFCanvases::Of(document_).Current();
  canvas.Prepare();
  if (fonts.Count() == 0 || (!measure && !fonts.Selected())) fonts.FontForText();
  TPDFFont* const selected = fonts.Selected();
  const TPDFStyle saved = state.CurrentStyle();
  const Bytes fill = canvas.PendingOperator(TPendingState::FillColor);
  TResult result;
  if (ReadyFonts()) {
    for (TPDFFont* f : slots_) fonts.Select(f);
    state.ResetTextState();
    TSettings settings;
    for (int i = 0; i < 4; ++i) settings.Fonts[i] = slots_[i];
    settings.Left = x;
    settings.Top = y;
    settings.Width = width;
    settings.Limit = limit < 0.1 || !std::isfinite(limit) ? kNoLimit : limit;
    settings.Measure = measure;
    settings.Links = links;
    TLayout layout(document_, settings);
    result = layout.Run(text);
  }
  if (selected) fonts.Select(selected);
  state.RestoreStyle(saved);
  canvas.SetPendingOperator(TPendingState::FillColor, fill);
  canvas.MarkAllPending();
  return result;
}

// Returns 0 without drawing when width is not positive (NaN included) or a converted value is not
// finite. Otherwise it draws everything, with no height limit, and returns 1.
int32_t TPDFHtmlText::Draw(double left, double top, double width, std::string_view text,
                           const THtmlLinkAdder& links) {
  if (!(width > 0)) return 0;
  TPDFCanvas& canvas = TPDFCanvases::Of(document_).Current();
  canvas.Prepare();
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w)) return 0;
  Run(x, y, w, kNoLimit, text, false, &links);
  canvas.ContentChanged();
  return 1;
}

// Returns what did not fit within height: a state block, any words that were cut off and the
// markup after them, ready for another DrawBox. It is empty when everything fit.
Bytes TPDFHtmlText::DrawBox(double left, double top, double width, double height,
                            std::string_view text, const THtmlLinkAdder& links) {
  if (!(width > 0)) return Bytes();
  TPDFCanvas& canvas = TPDFCanvases::Of(document_).Current();
  canvas.Prepare();
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w)) return Bytes();
  TResult r = Run(x, y, w, space.LengthToPoints(height), text, false, &links);
  canvas.ContentChanged();
  return std::move(r.Rest);
}

// Measures at the origin without drawing or links and converts the height back to user-space
// units.
double TPDFHtmlText::Height(double width, std::string_view text) {
  if (!(width > 0)) return 0;
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double w = space.LengthToPoints(width);
  if (!std::isfinite(w)) return 0;
  return space.LengthFromPoints(Run(0, 0, w, kNoLimit, text, true, nullptr).Height);
}

// The widest line is Flush's running maximum, converted to user-space units.
double TPDFHtmlText::Width(double width, std::string_view text) {
  if (!(width > 0)) return 0;
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double w = space.LengthToPoints(width);
  if (!std::isfinite(w)) return 0;
  return space.LengthFromPoints(Run(0, 0, w, kNoLimit, text, true, nullptr).MaxLineWidth);
}

// Only lines that held text count, as in Flush.
int32_t TPDFHtmlText::LineCount(double width, std::string_view text) {
  if (!(width > 0)) return 0;
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double w = space.LengthToPoints(width);
  if (!std::isfinite(w)) return 0;
  return Run(0, 0, w, kNoLimit, text, true, nullptr).LineCount;
}

}  // namespace kestrel
