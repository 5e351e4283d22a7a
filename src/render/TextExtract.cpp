/*
 * Extracts a page's text in one of five options. Options 0 to 2 tokenise the content stream
 * directly with TPlainReader, which follows its own text position, ignores the CTM and the
 * graphics-state stack, and gives plain text, or CSV lines for option 2. Options 3 and 4 run the
 * full content interpreter with a TTextCollector. The collector cuts each text show into pieces,
 * and in option 4 it also splits at spaces into words. Each piece goes to a TTextFunnel, which
 * joins it onto an earlier block with the same font, matrix and colour whose end lies near its
 * start, using a grid index per key. Write then prints one CSV line per block. All text is
 * converted to the system code page.
 */
#include "render/TextExtract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "Limits.h"
#include "Utf8.h"
#include "content/Canvas.h"
#include "content/ContentLexer.h"
#include "content/DocumentResolver.h"
#include "fonts/CodePages.h"
#include "fonts/ReadFont.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

// UTF-8 text to the system code page, '?' for what it cannot hold.
void AppendCodePage(std::string& out, std::string_view utf8) {
  // The lead byte alone sets the sequence length, and continuation bytes are not checked. A
  // sequence cut short at the end uses whatever bytes remain, and a stray byte from 0x80 to 0xBF
  // becomes U+FFFD. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0) {
      c = b & 0x07;
      n = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1F;
      n = 2;
    } else if (b >= 0x80) {
      c = 0xFFFD;
    }
    if (i + n > utf8.size()) n = utf8.size() - i;
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (c >= 0xFB00 && c <= 0xFB06) {  // ligatures: their letters
      // U+FB05 and U+FB06 both come out as "st"; the index c - 0xFB00 stays within 0..6.
      static const char* const kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
      out += kLigatures[c - 0xFB00];
      continue;
    }
    // Typographic space characters (U+2000 to U+200A, U+202F, U+205F and U+3000) become an ASCII
    // space before the code-page lookup.
    if ((c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000) c = ' ';
    out += c < 0x80 ? static_cast<char>(c) : static_cast<char>(SystemCodePageByte(c));
  }
}

bool EndsWithCrLf(const std::string& s) {
  return s.size() >= 2 && s[s.size() - 2] == '\r' && s.back() == '\n';
}

// Collapses blank-line runs as they are appended: "\r\n \r\n" to "\r\n",
// three line ends to two; NUL to space; then trims.
std::string Clean(const std::string& text) {
  // The inner loop runs again after each cut, because removing one pattern can expose another. For
  // example, "a\r\n\r\n\r\n" loses two bytes to become "a\r\n\r\n". Each NUL becomes a space.
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    out += ch == '\0' ? ' ' : ch;
    for (;;) {
      const std::size_t n = out.size();
      if (n >= 5 && out.compare(n - 5, 5, "\r\n \r\n") == 0) {
        out.resize(n - 3);
      } else if (n >= 6 && out.compare(n - 6, 6, "\r\n\r\n\r\n") == 0) {
        out.resize(n - 2);
      } else {
        break;
      }
    }
  }
  std::size_t b = 0, e = out.size();
  while (b < e && static_cast<unsigned char>(out[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(out[e - 1]) <= ' ') --e;
  return out.substr(b, e - b);
}

// Bytes below 32 are dropped, so CR survives only as a space when crToSpace is set. A double quote
// gets a backslash before it, so a"b is written as "a\"b".
void AppendQuoted(std::string& out, std::string_view text, bool crToSpace) {
  out += '"';
  for (char ch : text) {
    if (ch == '\r' && crToSpace) ch = ' ';
    if (static_cast<unsigned char>(ch) < 32) continue;
    if (ch == '"') out += '\\';
    out += ch;
  }
  out += '"';
}

std::string HexColor(int r, int g, int b) {
  char buf[8];
  // Each value is masked to its low byte, and the buffer holds '#', six uppercase hex digits and
  // the NUL.
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r & 0xFF, g & 0xFF, b & 0xFF);
  return buf;
}

int Byte(double v) {
  // NaN and any value up to 0 give 0, and 1 or more gives 255. In between the value is rounded, so
  // 0.5 gives 128.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<int>(std::lround(v * 255));
}

// The fill colour as red, green and blue bytes, from its component count.
std::string FillColor(const TContentColor& color) {
  const std::vector<double>& c = color.Components;
  if (c.size() == 3) return HexColor(Byte(c[0]), Byte(c[1]), Byte(c[2]));
  if (c.size() == 4) {
    // With four components, CMYK is mapped with black folded in. For example, c = 0.5 and k = 0.2
    // give 1 - (0.2 + 0.8 × 0.5) = 0.4, so red is 102. Counts other than 1, 3 and 4 give black.
    auto ink = [&](double x) { return 1 - std::min(1.0, c[3] + (1 - c[3]) * x); };
    return HexColor(Byte(ink(c[0])), Byte(ink(c[1])), Byte(ink(c[2])));
  }
  if (c.size() == 1) return HexColor(Byte(c[0]), Byte(c[0]), Byte(c[0]));
  return "#000000";
}

double Finite(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

// The number is printed with 15 significant digits, then truncated or padded (not rounded) to
// `decimals`. So 3.14159 with 2 gives "3.14" and 2 with 4 gives "2.0000". Anything printed with an
// exponent, and NaN or infinity, gives "0.00" whatever `decimals` is, so 1e-5 also gives "0.00". A
// "-0.00" result loses its sign.
std::string TextNumber(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  std::string s = buf;
  if (!std::isfinite(value) || s.find_first_of("eEn") != std::string::npos) return "0.00";
  std::size_t dot = s.find('.');
  if (dot == std::string::npos) {
    dot = s.size();
    s += '.';
  }
  const std::size_t want = dot + 1 + static_cast<std::size_t>(decimals);
  if (s.size() < want) s.append(want - s.size(), '0');
  s.resize(want);
  if (s == "-0." + std::string(static_cast<std::size_t>(decimals), '0')) s.erase(0, 1);
  return s;
}

// ---- funnel ---------------------------------------------------------------

uint64_t TTextFunnel::CellKey(int64_t cx, int64_t cy) {
  // Distinct cells can share a key. That only puts their blocks into the same bucket, and AddPiece
  // still measures the real distance to each candidate.
  return (static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ULL) ^ static_cast<uint64_t>(cy);
}

bool TTextFunnel::CellOf(const TIndex& index, double x, double y, int64_t& cx,
                         int64_t& cy) const {
  // For example, with a cell of 8.4, x = 20 lies in cell 2. Cells beyond 1e15 in magnitude, and
  // non-finite ones, are refused, which keeps the int64 cast in range.
  const double fx = std::floor(x / index.Cell), fy = std::floor(y / index.Cell);
  if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > 1e15 || std::fabs(fy) > 1e15)
    return false;
  cx = static_cast<int64_t>(fx);
  cy = static_cast<int64_t>(fy);
  return true;
}

void TTextFunnel::Place(TIndex& index, std::size_t block) {
  int64_t cx, cy;
  const TBlock& b = blocks_[block];
  // A block is filed by its end point, corners 2 and 3, which is where the next piece would start.
  if (CellOf(index, b.Corners[2], b.Corners[3], cx, cy))
    index.Grid[CellKey(cx, cy)].push_back(block);
}

void TTextFunnel::Unplace(TIndex& index, std::size_t block) {
  int64_t cx, cy;
  const TBlock& b = blocks_[block];
  // The cell is worked out again from the current corners, so this must run before a join moves
  // the block's end.
  if (!CellOf(index, b.Corners[2], b.Corners[3], cx, cy)) return;
  auto it = index.Grid.find(CellKey(cx, cy));
  if (it == index.Grid.end()) return;
  std::vector<std::size_t>& cell = it->second;
  cell.erase(std::remove(cell.begin(), cell.end(), block), cell.end());
  if (cell.empty()) index.Grid.erase(it);
}

void TTextFunnel::AddPiece(const std::array<double, 8>& corners, std::string_view text,
                           double size, std::string_view font, std::string_view matrixKey,
                           std::string_view color) {
  std::string key;
  key.reserve(font.size() + matrixKey.size() + color.size() + 2);
  // The \x01 separators build the key, so only pieces with the same font, matrix key and colour
  // can join, and each key has its own grid.
  key.append(font).append(1, '\x01').append(matrixKey).append(1, '\x01').append(color);
  TIndex& index = indexes_[key];
  // At size 10, a block ending within 2 units of the piece's start joins without a space, one
  // within 7 joins with a space, and anything farther starts a new block. In word mode both limits
  // are size / 10.
  double near = std::fabs(size) / 5, far = std::fabs(size) * 0.7;
  if (wordMode_) near = far = std::fabs(size) / 10;
  // A key's cell size is fixed by the first piece to use it. A later, larger size reaches farther
  // through more neighbouring cells, up to 3 in each direction.
  if (index.Cell <= 0) index.Cell = far > 1e-6 ? far : 1e-6;

  std::size_t best = blocks_.size();
  bool bestNear = false;
  int64_t cx, cy;
  if (joinAllowed_ && far > 0 && CellOf(index, corners[0], corners[1], cx, cy)) {
    const int64_t reach = std::min<int64_t>(3, static_cast<int64_t>(std::ceil(far / index.Cell)));
    for (int64_t dx = -reach; dx <= reach; ++dx) {
      for (int64_t dy = -reach; dy <= reach; ++dy) {
        auto it = index.Grid.find(CellKey(cx + dx, cy + dy));
        if (it == index.Grid.end()) continue;
        for (std::size_t i : it->second) {
          const TBlock& b = blocks_[i];
          const double d = std::hypot(b.Corners[2] - corners[0], b.Corners[3] - corners[1]);
          if (d < near) {
            // Any block within `near` beats one only within `far`, and within each class the
            // earliest-created block wins.
            if (!bestNear || i < best) best = i;
            bestNear = true;
          } else if (d < far && !bestNear && i < best) {
            best = i;
          }
        }
      }
    }
  }
  // Reset after every piece, so SetJoinAllowed(false) affects only the next piece.
  joinAllowed_ = true;

  if (best < blocks_.size()) {
    Unplace(index, best);
    TBlock& b = blocks_[best];
    if (!bestNear) b.Text += ' ';
    b.Text.append(text);
    // A joined block keeps its start corners (0, 1, 6, 7) and takes the piece's end corners 2 to
    // 5, so it stretches to the new right edge.
    b.Corners[2] = corners[2];
    b.Corners[3] = corners[3];
    b.Corners[4] = corners[4];
    b.Corners[5] = corners[5];
    Place(index, best);
    return;
  }
  // Once the block limit is reached, a piece that cannot join is dropped.
  if (blocks_.size() >= limits::kMaxTextBlocks) return;
  TBlock b;
  b.Corners = corners;
  b.Text.assign(text);
  b.Font.assign(font);
  b.MatrixKey.assign(matrixKey);
  b.Color.assign(color);
  b.Size = size;
  blocks_.push_back(std::move(b));
  Place(index, blocks_.size() - 1);
}

// Blocks are written in the order they were created. Coordinates are scaled to user units first
// and then flipped against the page size: origin 1 flips y, 2 flips both axes, 3 flips x, and 0
// flips neither.
void TTextFunnel::Write(std::string& out, const TTextPlacement& p) const {
  for (const TBlock& b : blocks_) {
    AppendQuoted(out, b.Font, false);
    out += ',';
    out += b.Color;
    out += ',';
    out += TextNumber(b.Size, 2);
    for (int i = 0; i < 4; ++i) {
      double x = b.Corners[2 * i] * p.UnitScale, y = b.Corners[2 * i + 1] * p.UnitScale;
      if (p.Origin == 2 || p.Origin == 3) x = p.PageWidth - x;
      if (p.Origin == 1 || p.Origin == 2) y = p.PageHeight - y;
      out += ',';
      out += TextNumber(x, 4);
      out += ',';
      out += TextNumber(y, 4);
    }
    out += ',';
    AppendQuoted(out, b.Text, true);
    out += "\r\n";
  }
}

// ---- collector ------------------------------------------------------------

void TTextCollector::Piece(const TShownText& text, const TGraphicsState& state,
                           std::size_t first, std::size_t last, const std::string& pieceText) {
  const TShownGlyph& g0 = text.Glyphs[first];
  const TMatrix& m = g0.Rendering;
  const double scale = state.FontSize * state.HorizontalScale;
  double advance = 0;
  for (std::size_t i = first; i <= last; ++i) advance += text.Glyphs[i].Advance;
  // Advances are divided by font size × horizontal scale so the width is in the glyph matrix's
  // units. With a zero scale the width is 0.
  const double width = std::fabs(scale) > 1e-12 ? advance / scale : 0;
  // Without a font, the box runs from -0.25 to 0.75 em.
  const double ascent = text.Font ? text.Font->Ascent() : 0.75;
  const double descent = text.Font ? text.Font->Descent() : -0.25;
  std::array<double, 8> c{};
  // The corners run counter-clockwise from start-bottom: start at descent, end at descent, end at
  // ascent, start at ascent.
  m.Apply(0, descent, c[0], c[1]);
  m.Apply(width, descent, c[2], c[3]);
  m.Apply(width, ascent, c[4], c[5]);
  m.Apply(0, ascent, c[6], c[7]);
  for (double& v : c) v = Finite(v);
  // The size is the length of the matrix's second column. For upright 12-point text, C = 0 and D =
  // 12, so the size is 12.
  const double size = Finite(std::hypot(m.C, m.D));
  // The four components are joined with no separators, so only pieces with the same orientation
  // and scale share a key.
  std::string key = TextNumber(m.A, 4) + TextNumber(m.B, 4) + TextNumber(m.C, 4) +
                    TextNumber(m.D, 4);
  std::string font;
  if (text.Font)
    font.assign(text.Font->Name());
  else
    font.assign(text.FontName);
  funnel_.AddPiece(c, pieceText, size, font, key, FillColor(state.Fill));
}

void TTextCollector::TextShown(const TShownText& text, const TGraphicsState& state) {
  if (text.Glyphs.empty()) return;
  std::string piece;
  std::size_t first = 0;
  bool open = false;
  for (std::size_t i = 0; i < text.Glyphs.size(); ++i) {
    const TShownGlyph& g = text.Glyphs[i];
    std::string u;
    if (text.Font) {
      u = text.Font->Unicode(g.Code);
    } else if (g.Code >= 32 && g.Code < 256) {
      AppendUtf8(u, static_cast<char32_t>(g.Code));
    }
    if (words_ && u == " ") {
      if (open) {
        Piece(text, state, first, i - 1, piece);
        // The word that follows a space cannot join the word before it; only the next piece is
        // affected.
        funnel_.SetJoinAllowed(false);
        piece.clear();
        open = false;
      }
      continue;
    }
    if (!open) {
      first = i;
      open = true;
    }
    AppendCodePage(piece, u);
  }
  // Joining is allowed again at the end of a show, so the first word of the next show can join by
  // distance alone.
  if (words_) funnel_.SetJoinAllowed(true);
  if (open) Piece(text, state, first, text.Glyphs.size() - 1, piece);
}

// ---- plain reader ---------------------------------------------------------

namespace {

// Reads text operators straight from the tokens, with no CTM and no save or restore. It keeps its
// own x and y in text units scaled by a uniform Tm scale, and turns jumps in position into line
// ends and spaces.
class TPlainReader {
 public:
  TPlainReader(TResolver& resolver, const TPDFDictionary* resources, bool csv)
      : resolver_(resolver), fonts_(resolver), csv_(csv) {
    if (resources) fontDict_ = AsDict(resources->GetValue("Font"));
  }

  std::string Run(std::string_view content) {
    TContentLexer lexer(content);
    TContentValue token;
    while (lexer.Next(token)) {
      if (token.Kind != ContentKind::Operator) {
        // Operands past the cap are dropped, and operators that read from the end of the list then
        // see the earlier ones.
        if (operands_.size() < limits::kMaxContentOperands) operands_.push_back(std::move(token));
        token = TContentValue();
        continue;
      }
      Operator(token.Text);
      operands_.clear();
      // Remembering the position after each operator lets Td and TD measure their jump from where
      // the previous operator left off.
      prevX_ = x_;
      prevY_ = y_;
    }
    return Clean(out_);
  }

 private:
  const TPDFDictionary* AsDict(TPDFObject* value) {
    TPDFObject* o = resolver_.Follow(value);
    return o ? o->AsDictionary() : nullptr;
  }
  // Operand i of n counted from the first of the last n (0 when missing).
  const TContentValue* Operand(std::size_t n, std::size_t i) const {
    if (operands_.size() < n) return nullptr;
    return &operands_[operands_.size() - n + i];
  }
  double Num(std::size_t n, std::size_t i) const {
    const TContentValue* v = Operand(n, i);
    return v && v->IsNumber() ? Finite(v->Number) : 0;
  }
  // For example, scale 1 and size 12 give 0.012 per thousandth of an em.
  double Unit() const { return scale_ * size_ / 1000; }

  // Code width in thousandths of an em.
  double CodeWidth(uint32_t code) const {
    // Font widths are scaled by 1000 here, and 750 stands in when there is no font.
    return font_ ? Finite(font_->Width(code)) * 1000 : 750;
  }
  void AppendCode(std::string& s, uint32_t code) const {
    if (font_) {
      AppendCodePage(s, font_->Unicode(code));
    } else if (code < 256) {
      s += static_cast<char>(code);
    }
  }
  // Appends the text of `bytes` to `s`, moving x; with `spaced`, a space
  // after every character but the last (for wide character spacing).
  void Show(std::string_view bytes, std::string& s, bool spaced) {
    std::size_t pos = 0, length = 0;
    uint32_t code = 0;
    bool firstChar = true;
    std::size_t guard = 0;
    // The guard limits the loop to bytes.size() + 1 rounds, and a NextCode that does not advance
    // ends it, so a stalled decoder cannot loop forever.
    while (guard++ < bytes.size() + 1) {
      const std::size_t before = pos;
      if (font_) {
        if (!font_->NextCode(bytes, pos, code, length) || pos <= before) break;
      } else {
        if (pos >= bytes.size()) break;
        code = static_cast<unsigned char>(bytes[pos++]);
        length = 1;
      }
      if (spaced && !firstChar) s += ' ';
      firstChar = false;
      AppendCode(s, code);
      // Word spacing is added only for a one-byte space code. For example, a width of 500 at size
      // 12 and scale 1 moves x by 6.
      double w = CodeWidth(code) + charSpacing_;
      if (code == spaceCode_ && length == 1) w += wordSpacing_;
      x_ += w * size_ * scale_ / 1000;
    }
  }

  // Each line holds the start x, the current y, the colour, the size, the quoted font name and the
  // quoted text, ending with CRLF.
  void CsvLine(double x, const std::string& text) {
    out_ += TextNumber(x, 2);
    out_ += ',';
    out_ += TextNumber(y_, 2);
    out_ += ',';
    out_ += color_;
    out_ += ',';
    out_ += TextNumber(size_, 2);
    out_ += ',';
    std::string base;
    if (font_) AppendCodePage(base, font_->Name());
    AppendQuoted(out_, base, false);
    out_ += ',';
    AppendQuoted(out_, text, false);
    out_ += "\r\n";
  }

  void LineBreaks(double dy) {
    // One line is size × scale × 1.7. At size 12 that is 20.4, so a drop of 15 adds one line end
    // and a drop of 25 adds two. Nothing is added in CSV mode or when the output already ends a
    // line.
    if (csv_ || EndsWithCrLf(out_)) return;
    const double line = size_ * scale_ * 1.7;
    if (std::fabs(dy) >= line / 2) out_ += "\r\n";
    if (std::fabs(dy) >= line) out_ += "\r\n";
  }
  void SpaceFor(double dx) {
    if (csv_ || EndsWithCrLf(out_)) return;
    // With the default width of 280 and a unit of 0.012, a move of 1.68 or more adds a space.
    if (std::fabs(dx) >= spaceWidth_ / 2 * Unit()) out_ += ' ';
  }

  void SetFont() {
    font_ = nullptr;
    const TContentValue* name = Operand(2, 0);
    // The size is the last operand, or 12 when it is not a number, and the name is the operand
    // before it.
    size_ = operands_.size() >= 1 && operands_.back().IsNumber() ? Finite(operands_.back().Number)
                                                                 : 12;
    if (name && name->IsName() && fontDict_) {
      TPDFObject* written = fontDict_->GetValue(name->Text);
      const TPDFIndRef* ref = written ? written->AsIndRef() : nullptr;
      if (const TPDFDictionary* dict = AsDict(written))
        font_ = fonts_.FontFor(*dict, ref ? ref->Number : 0);
    }
    spaceCode_ = 32;
    spaceWidth_ = 280;
    if (!font_) return;
    // When code 32 is not a space, the first code from 0 to 255 that maps to " " is used instead.
    // If none does, 32 is kept.
    if (font_->Unicode(32) != " ") {
      for (uint32_t c = 0; c < 256; ++c)
        if (font_->Unicode(c) == " ") {
          spaceCode_ = c;
          break;
        }
    }
    if (font_->Unicode(spaceCode_) == " ") {
      const double w = CodeWidth(spaceCode_);
      // A width of 750 is ignored because it is the no-font fallback from CodeWidth.
      if (w > 0 && w != 750) spaceWidth_ = w;
    }
  }

  void ShowArray(const TContentValue& array) {
    const double startX = x_;
    std::string buffer;
    for (const TContentValue& item : array.Items) {
      if (item.Kind == ContentKind::String) {
        // When character spacing exceeds a space's width, letters are printed with spaces between
        // them.
        const bool spaced = spaceWidth_ * Unit() < charSpacing_;
        Show(item.Text, buffer, spaced);
      } else if (item.IsNumber()) {
        const double n = Finite(item.Number);
        x_ += n * scale_ * size_ / -1000;
        // A number moves x back by n thousandths of an em. A kern beyond half a space, such as
        // -200 against 280, adds a space.
        if (-n > spaceWidth_ / 2) buffer += ' ';
      }
    }
    if (csv_)
      CsvLine(startX, buffer);
    else
      out_ += buffer;
  }

  void ShowString(bool newLine) {
    // The line end for ' and " is written even when no string follows.
    if (newLine && !csv_ && !EndsWithCrLf(out_)) out_ += "\r\n";
    if (operands_.empty() || operands_.back().Kind != ContentKind::String) return;
    const double startX = x_;
    std::string text;
    Show(operands_.back().Text, text, false);
    if (csv_)
      CsvLine(startX, text);
    else
      out_ += text;
  }

  void Operator(std::string_view op) {
    if (op == "TJ") {
      if (!operands_.empty() && operands_.back().Kind == ContentKind::Array)
        ShowArray(operands_.back());
    } else if (op == "Tj") {
      ShowString(false);
    } else if (op == "'" || op == "\"") {
      ShowString(true);
    } else if (op == "rg" && operands_.size() >= 3) {
      color_ = HexColor(Byte(Num(3, 2)), Byte(Num(3, 1)), Byte(Num(3, 0)));
    } else if (op == "g" && !operands_.empty()) {
      const int v = Byte(Num(1, 0));
      color_ = HexColor(v, v, v);
    } else if (op == "BT") {
      // BT resets only the line start, not x_ and y_.
      lineX_ = lineY_ = 0;
    } else if (op == "Tf") {
      SetFont();
    } else if (op == "TL") {
      leading_ = Num(1, 0) * scale_;
    } else if (op == "Tw") {
      wordSpacing_ = Num(1, 0) * scale_;
    } else if (op == "Tc") {
      charSpacing_ = Num(1, 0) * scale_;
    } else if (op == "Tm" && operands_.size() >= 6) {
      const double a = Num(6, 0), b = Num(6, 1), c = Num(6, 2), d = Num(6, 3);
      // A plain uniform scale such as "12 0 0 12 72 700 Tm" sets the scale to 12; any other matrix
      // keeps the previous scale.
      if (b == 0 && c == 0 && a == d && a != 0) scale_ = a;
      // A new line is a line end, not a space and a line end.
      const double nx = Num(6, 4), ny = Num(6, 5);
      LineBreaks(ny - y_);
      SpaceFor(nx - x_);
      x_ = nx;
      y_ = ny;
      lineX_ = x_;
      lineY_ = y_;
    } else if ((op == "Td" || op == "TD") && operands_.size() >= 2) {
      const double tx = Num(2, 0), ty = Num(2, 1);
      // The offset is scaled and taken from the line start, which then moves to the new position.
      x_ = tx * scale_ + lineX_;
      if (op == "TD") {
        leading_ = -ty * scale_;
        y_ = lineY_ - leading_;
      } else {
        y_ = ty * scale_ + lineY_;
      }
      lineX_ = x_;
      lineY_ = y_;
      LineBreaks(y_ - prevY_);
      SpaceFor(x_ - prevX_);
    } else if (op == "T*") {
      x_ = lineX_;
      y_ -= leading_;
      // T* always ends the line in plain mode, even when the output already ends with one.
      if (!csv_) out_ += "\r\n";
      lineY_ = y_;
    }
    // The output is cut to its limit after every operator, so even a long page stays within it.
    if (out_.size() > limits::kMaxExtractedText) out_.resize(limits::kMaxExtractedText);
  }

  TResolver& resolver_;
  TReadFontSource fonts_;
  bool csv_;
  const TPDFDictionary* fontDict_ = nullptr;
  const TTextFont* font_ = nullptr;
  std::vector<TContentValue> operands_;
  std::string out_;
  std::string color_ = "#000000";
  // scale_ is the last uniform Tm scale, and size_ is the Tf size in text units.
  double scale_ = 1, size_ = 12;
  uint32_t spaceCode_ = 32;
  double spaceWidth_ = 280;
  double charSpacing_ = 0, wordSpacing_ = 0, leading_ = 0;
  // lineX_ and lineY_ mark the start of the current line; prevX_ and prevY_ hold the position
  // before the current operator.
  double x_ = 0, y_ = 0, lineX_ = 0, lineY_ = 0, prevX_ = 0, prevY_ = 0;
};

}  // namespace

std::string ExtractPlainText(TResolver& resolver, std::string_view content,
                             const TPDFDictionary* resources, bool csv) {
  TPlainReader reader(resolver, resources, csv);
  return reader.Run(content);
}

std::string ExtractPageText(TResolver& resolver, const TPDFDictionary& page, int32_t option,
                            const TTextPlacement& placement) {
  // Options outside 0..4 give empty text. Option 2 gives CSV, and options 0 and 1 both give plain
  // text from the page's content and resources.
  if (option < 0 || option > 4) return {};
  if (option <= 2) {
    Bytes content;
    TContentInterpreter::PageContent(resolver, page, content);
    int32_t holder = 0;
    const TPDFDictionary* resources = TContentInterpreter::PageResources(resolver, page, holder);
    return ExtractPlainText(resolver, content, resources, option == 2);
  }
  // Option 4 puts the collector in word mode; option 3 joins whole shows.
  TTextFunnel funnel;
  TTextCollector collector(funnel, option == 4);
  TReadFontSource fonts(resolver);
  TContentInterpreter interpreter(resolver, collector, &fonts);
  interpreter.RunPage(page);
  std::string out;
  funnel.Write(out, placement);
  return out;
}

std::string SelectedPageText(TPDFDocument& document, int32_t option) {
  if (option < 0 || option > 4) return {};
  TPDFPageTree& tree = TPDFPageTree::Of(document);
  const TPDFDictionary* page = tree.SelectedPageDictionary();
  if (!page) return {};
  const TUserSpace& space = TPDFCanvases::Of(document).UserSpace();
  TTextPlacement placement;
  // Placement comes from the document's user space: its origin, its unit factor and the page size
  // converted from points into those units.
  placement.Origin = space.Origin();
  placement.UnitScale = space.UnitsFactor();
  placement.PageWidth = space.LengthFromPoints(tree.PageWidth());
  placement.PageHeight = space.LengthFromPoints(tree.PageHeight());
  TDocumentResolver resolver(document);
  return ExtractPageText(resolver, *page, option, placement);
}

}  // namespace kestrel
