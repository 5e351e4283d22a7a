/*
 * Turns a text into bar patterns for five symbologies and either draws them as filled rectangles
 * on the current canvas or reports the width they would take. DrawBarcode checks the symbology and
 * options with ReadRequest, strips a turn suffix with TakeTurn, and has Encode fill a TBarArray of
 * elements, each a width in abstract units and a bar-or-space flag. It then converts the box to
 * points, writes a matrix that turns and places a local space, and DrawBars scales the units so
 * that their total fills the box length. POSTNET is the exception: its bars have fixed sizes in
 * points. The shared text size and alignment are saved before drawing and restored afterwards,
 * because the EAN-13 digits change them.
 */
#include "barcodes/Barcode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "content/Canvas.h"
#include "content/Shapes.h"
#include "fonts/FontList.h"
#include "fonts/Text.h"

namespace kestrel {

namespace {

// ---------------------------------------------------------------- tables

// Code 39: the characters and their nine elements, narrow and wide.
constexpr std::string_view kCode39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
// Entry i is the pattern of character i of kCode39Chars. EncodeCode39 reads each pattern as
// alternating bar and space, starting with a bar.
constexpr std::array<std::string_view, 44> kCode39Patterns = {
    "nnnwwnwnn", "wnnwnnnnw", "nnwwnnnnw", "wnwwnnnnn", "nnnwwnnnw", "wnnwwnnnn", "nnwwwnnnn",
    "nnnwnnwnw", "wnnwnnwnn", "nnwwnnwnn", "wnnnnwnnw", "nnwnnwnnw", "wnwnnwnnn", "nnnnwwnnw",
    "wnnnwwnnn", "nnwnwwnnn", "nnnnnwwnw", "wnnnnwwnn", "nnwnnwwnn", "nnnnwwwnn", "wnnnnnnww",
    "nnwnnnnww", "wnwnnnnwn", "nnnnwnnww", "wnnnwnnwn", "nnwnwnnwn", "nnnnnnwww", "wnnnnnwwn",
    "nnwnnnwwn", "nnnnwnwwn", "wwnnnnnnw", "nwwnnnnnw", "wwwnnnnnn", "nwnnwnnnw", "wwnnwnnnn",
    "nwwnwnnnn", "nwnnnnwnw", "wwnnnnwnn", "nwwnnnwnn", "nwnwnwnnn", "nwnwnnnwn", "nwnnnwnwn",
    "nnnwnwnwn", "nwnnwnwnn"};
// Widths in units, wide being three narrow. The gap is the space appended after each character.
// BarcodeWidth divides by kCode39Narrow, so its nominal width is that of one narrow element.
constexpr int32_t kCode39Narrow = 4;
constexpr int32_t kCode39Wide = 12;
constexpr int32_t kCode39Gap = 5;

// EAN-13: element widths of the left-hand odd ("A") codes, space first; the
// even ("B") codes are these reversed, the right-hand codes the same widths
// starting with a bar.
constexpr std::array<std::string_view, 10> kEanOdd = {"3211", "2221", "2122", "1411", "1132",
                                                      "1231", "1114", "1312", "1213", "3112"};
// Indexed by the first EAN-13 digit, which is encoded only through this choice of A or B codes for
// digits 2 to 7.
constexpr std::array<std::string_view, 10> kEanParity = {"AAAAAA", "AABABB", "AABBAB", "AABBBA",
                                                         "ABAABB", "ABBAAB", "ABBBAA", "ABABAB",
                                                         "ABABBA", "ABBABA"};
// The guard bars that reach further down when the digits are drawn.
constexpr std::array<std::size_t, 6> kEanGuards = {0, 2, 28, 30, 56, 58};

// Code 128: the module widths of values 0 to 106 (106 the stop pattern).
constexpr std::array<std::string_view, 107> kCode128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
// Values of the code-set switches, the start characters and the stop pattern within kCode128.
constexpr int32_t kCode128CodeC = 99;
constexpr int32_t kCode128CodeB = 100;
constexpr int32_t kCode128StartB = 104;
constexpr int32_t kCode128StartC = 105;
constexpr int32_t kCode128Stop = 106;

// POSTNET: "1" a full bar, "0" a half bar.
constexpr std::array<std::string_view, 10> kPostnet = {"11000", "00011", "00101", "00110", "01001",
                                                       "01010", "01100", "10001", "10010", "10100"};
// POSTNET bars have fixed sizes in points, whatever the box.
constexpr double kPostnetPitch = 3.6;
// Points: bars stand 3.6 apart and are 1.44 wide. A full bar is 9 high, a half bar 3.6.
constexpr double kPostnetBarWidth = 1.44;
constexpr double kPostnetFull = 9;
constexpr double kPostnetHalf = 3.6;

// Interleaved 2 of 5: "N" narrow, "W" wide.
constexpr std::array<std::string_view, 10> kI25 = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                                   "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
// kI25Bearer is the thickness in units of each bearer bar drawn for options 2 and 3.
constexpr int32_t kI25Narrow = 2;
constexpr int32_t kI25Wide = 5;
constexpr int32_t kI25Bearer = 6;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Drops every non-digit, so "12-34" gives "1234".
std::string DigitsOf(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (IsDigit(c)) digits += c;
  return digits;
}

// Each character is one width digit, and elements alternate from barFirst on. For example, "3211"
// with barFirst false gives space 3, bar 2, space 1, bar 1.
void AddWidths(TBarArray& bars, std::string_view widths, bool barFirst) {
  bool bar = barFirst;
  for (char w : widths) {
    bars.push_back({w - '0', bar});
    bar = !bar;
  }
}

// (10 - s mod 10) mod 10 for digits weighted 3 and 1 alternately, the
// first with `firstWeight`.
int CheckDigit(std::string_view digits, int firstWeight) {
  // "4 - weight" flips between 3 and 1. For example, "12" with first weight 1 sums 1 + 6 = 7,
  // giving a check of 3. The outer "% 10" turns a sum that is a multiple of 10 into 0 rather than
  // 10.
  int sum = 0, weight = firstWeight;
  for (char c : digits) {
    sum += (c - '0') * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

// ---------------------------------------------------------------- options

struct TRequest {
  TSymbology Symbology = TSymbology::Code39;
  int32_t Options = 0;
  // Set by options of 10 or more: every bar is drawn at 90% of its width.
  bool Narrower = false;
};

// Options 10 and above mean narrower bars plus the remainder. For example, 12 on EAN-13 gives
// Narrower and option 2. EAN-13 and Interleaved 2 of 5 accept 0 to 3; the others accept only 0.
bool ReadRequest(int32_t symbology, int32_t options, TRequest& request) {
  if (symbology < 1 || symbology > 5 || options < 0) return false;
  request.Symbology = static_cast<TSymbology>(symbology);
  request.Narrower = options >= 10;
  request.Options = request.Narrower ? options - 10 : options;
  switch (request.Symbology) {
    case TSymbology::Ean13:
    case TSymbology::Interleaved2of5:
      return request.Options <= 3;
    default:
      return request.Options == 0;
  }
}

// The turn a text asks for by its last three characters, which are removed.
enum class TTurn { None, Clockwise, Anticlockwise, UpsideDown };

// Only the exact, case-sensitive tails "/RC", "/RA" and "/RU" count. The view is shortened in
// place, so "ABC/RC" leaves "ABC" with Clockwise.
TTurn TakeTurn(std::string_view& text) {
  if (text.size() < 3) return TTurn::None;
  const std::string_view tail = text.substr(text.size() - 3);
  TTurn turn = TTurn::None;
  if (tail == "/RC") turn = TTurn::Clockwise;
  if (tail == "/RA") turn = TTurn::Anticlockwise;
  if (tail == "/RU") turn = TTurn::UpsideDown;
  if (turn != TTurn::None) text.remove_suffix(3);
  return turn;
}

// The bar array of a request; `forWidth` appends an Interleaved 2 of 5
// check digit whenever the number of digits is odd.
TBarcodeStatus Encode(const TRequest& request, std::string_view text, bool forWidth,
                      TBarArray& bars) {
  // Empty text is refused before any encoder runs.
  if (text.empty()) return TBarcodeStatus::Refused;
  bool ok = false;
  TBarcodeStatus status = TBarcodeStatus::Refused;
  switch (request.Symbology) {
    case TSymbology::Code39:
      // Code 39 cannot fail, because characters outside its table are skipped.
      bars = EncodeCode39(text);
      ok = true;
      break;
    case TSymbology::Ean13:
      ok = EncodeEan13(text, bars, status);
      break;
    case TSymbology::Code128:
      ok = EncodeCode128(text, bars);
      break;
    case TSymbology::Postnet:
      ok = EncodePostnet(text, bars);
      break;
    case TSymbology::Interleaved2of5: {
      // When measuring, a check digit is added exactly when the digit count is odd, so any digit
      // string gets a width. When drawing, options 1 and 3 ask for it.
      const bool check = forWidth ? DigitsOf(text).size() % 2 == 1
                                  : (request.Options == 1 || request.Options == 3);
      ok = EncodeInterleaved2of5(text, check, bars);
      break;
    }
  }
  // Only EAN-13 reports a specific failure; every other failure becomes Refused.
  return ok ? TBarcodeStatus::Ok : status;
}

// ---------------------------------------------------------------- drawing

struct TPlacement {
  // The matrix written is (C, S, -S, C). The origin is where local (0, 0) lands in points.
  double C = 1, S = 0;  // cosine and sine of the turn
  double OriginX = 0, OriginY = 0;
  double Length = 0;     // along the bars' sequence
  double BarHeight = 0;  // across it
};

// y is the top edge in points and the box extends downward, so without a turn the origin is (x, y
// - h). Quarter turns swap the length and bar height, so the barcode still fills the same w by h
// box.
TPlacement Place(TTurn turn, double x, double y, double w, double h) {
  switch (turn) {
    case TTurn::Clockwise:
      return {0, -1, x, y, h, w};
    case TTurn::Anticlockwise:
      return {0, 1, x + w, y - h, h, w};
    case TTurn::UpsideDown:
      return {-1, 0, x + w, y, w, h};
    case TTurn::None:
      break;
  }
  return {1, 0, x, y - h, w, h};
}

// EAN-13 digits under the bars, in the turned space (points); nothing when
// the font gives the digits no width.
void DrawEanDigits(TPDFDocument& document, TPDFCanvas& canvas, std::string_view digits,
                   double module, double length, int32_t options) {
  // The digits are measured at size 10, then the size is scaled so the six left digits span 42
  // modules (six codes of 7 units). For example, if they measure 30 pt at size 10 with 1-pt
  // modules, the size becomes 14.
  TPDFText& text = TPDFText::Of(document);
  if (!text.SetSize(10)) return;
  const double sixWidth = text.TextWidth(digits.substr(1, 6));
  if (!std::isfinite(sixWidth) || sixWidth <= 0) return;
  if (!text.SetSize(10 * 42 * module / sixWidth)) return;
  // The baseline sits one module below the bars' bottom, which is local y = 0.
  const double baseline = -text.TextAscent() - module;
  text.SetAlign(0);
  text.DrawTextPt(canvas, -11 * module, baseline, digits.substr(0, 1));
  text.SetAlign(1);
  text.DrawTextPt(canvas, 24.5 * module, baseline, digits.substr(1, 6));
  text.DrawTextPt(canvas, 70.5 * module, baseline, digits.substr(7, 6));
  // Option 3 adds a ">" beyond the bars, at least 7 modules past their end.
  if (options == 3) {
    text.SetAlign(2);
    const double marker = text.TextWidth(">");
    text.DrawTextPt(canvas, length + std::max(7 * module, marker + module), baseline, ">");
  }
}

void DrawBars(TPDFContentWriter& out, const TRequest& request, const TBarArray& bars,
              const TPlacement& place) {
  TPDFPath path(out);
  const double h = place.BarHeight;
  if (request.Symbology == TSymbology::Postnet) {
    const double n = static_cast<double>(bars.size());
    // 2.16 is kPostnetPitch minus kPostnetBarWidth, so the expression is the span from the first
    // bar's left edge to the last bar's right edge, and the row is centred. For example, 32 bars
    // span 113.04 pt.
    double x = (place.Length - (n * kPostnetPitch - 2.16)) / 2;
    // The full bars are centred across the height. Half bars share their bottom edge.
    const double y = (h - kPostnetFull) / 2;
    for (const TBarElement& e : bars) {
      path.Rectangle(x, y, kPostnetBarWidth, e.IsBar ? kPostnetFull : kPostnetHalf);
      x += kPostnetPitch;
    }
    out.Op("f");
    return;
  }
  // For example, EAN-13 has 3 + 42 + 5 + 42 + 3 = 95 units, so a 95-pt length gives 1-pt modules.
  const double module = place.Length / TotalUnits(bars);
  const bool guards = request.Symbology == TSymbology::Ean13 && request.Options >= 1;
  double x = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double w = bars[i].Units * module;
    if (bars[i].IsBar) {
      // Bars run down from local y = h to 0. Guard bars reach 5 modules further.
      double depth = -h;
      // kEanGuards holds array positions: bars 0 and 2 of "111", 28 and 30 of the centre "11111"
      // (which starts at element 27 with a space), and 56 and 58 of the end guard.
      if (guards && std::find(kEanGuards.begin(), kEanGuards.end(), i) != kEanGuards.end())
        depth -= 5 * module;
      // Narrower bars keep their spacing and leave 5% of the width on each side.
      if (request.Narrower)
        path.Rectangle(x + 0.05 * w, h, 0.9 * w, depth);
      else
        path.Rectangle(x, h, w, depth);
    }
    x += w;
  }
  out.Op("f");
  if (request.Symbology == TSymbology::Interleaved2of5 && request.Options >= 2) {
    const double thick = kI25Bearer * module;
    // Bearers are drawn along the top and bottom edges across the full length.
    for (double y : {h - thick, 0.0}) {
      path.Rectangle(0, y, place.Length, thick);
      out.Op("f");
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- encoders

TBarArray EncodeCode39(std::string_view text) {
  std::string upper;
  for (char c : text) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  // Wraps the text in start/stop '*' unless it already begins and ends with one. A lone "*"
  // becomes "***".
  if (upper.size() < 2 || upper.front() != '*' || upper.back() != '*') upper = "*" + upper + "*";
  TBarArray bars;
  for (char c : upper) {
    const std::size_t at = kCode39Chars.find(c);
    if (at == std::string_view::npos) continue;
    bool bar = true;
    for (char e : kCode39Patterns[at]) {
      bars.push_back({e == 'w' ? kCode39Wide : kCode39Narrow, bar});
      bar = !bar;
    }
    // A gap follows every character, the last included, and BarcodeWidth counts it.
    bars.push_back({kCode39Gap, false});
  }
  return bars;
}

bool EncodeEan13(std::string_view text, TBarArray& bars, TBarcodeStatus& status) {
  // Failures are checked in order: the wrong length is Refused, a non-digit is EanCharacter, and a
  // mismatching 13th digit is EanCheckDigit.
  status = TBarcodeStatus::Refused;
  if (text.size() != 13) return false;
  for (char c : text) {
    if (!IsDigit(c)) {
      status = TBarcodeStatus::EanCharacter;
      return false;
    }
  }
  if (CheckDigit(text.substr(0, 12), 1) != text[12] - '0') {
    status = TBarcodeStatus::EanCheckDigit;
    return false;
  }
  TBarArray out;
  // The layout is start guard, six left codes chosen by parity, the centre guard (space first),
  // six right codes starting with a bar, and the end guard.
  AddWidths(out, "111", true);
  const std::string_view parity = kEanParity[text[0] - '0'];
  for (int i = 0; i < 6; ++i) {
    std::string widths(kEanOdd[text[1 + i] - '0']);
    if (parity[i] == 'B') widths.assign(widths.rbegin(), widths.rend());
    AddWidths(out, widths, false);
  }
  AddWidths(out, "11111", false);
  for (int i = 7; i < 13; ++i) AddWidths(out, kEanOdd[text[i] - '0'], true);
  AddWidths(out, "111", true);
  bars = std::move(out);
  status = TBarcodeStatus::Ok;
  return true;
}

// Starts in set C only when the text opens with four or more digits. In set C, digit pairs become
// values 0 to 99, and fewer than two digits switch to set B. In set B, a run of four or more
// digits switches to C, first emitting one digit in B when the run is odd. For example, "12345"
// gives 105, 12, 34, 100, 21, and the check is 569 mod 103 = 54.
std::vector<int32_t> Code128Values(std::string_view text) {
  auto leadingDigits = [&](std::size_t from) {
    std::size_t n = 0;
    while (from + n < text.size() && IsDigit(text[from + n])) ++n;
    return n;
  };
  std::vector<int32_t> values;
  bool modeC = leadingDigits(0) >= 4;
  values.push_back(modeC ? kCode128StartC : kCode128StartB);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t digits = leadingDigits(i);
    if (modeC) {
      if (digits < 2) {
        values.push_back(kCode128CodeB);
        values.push_back(static_cast<unsigned char>(text[i++]) - 32);
        modeC = false;
      } else {
        // digits >= 2 guarantees that text[i + 1] exists.
        values.push_back((text[i] - '0') * 10 + (text[i + 1] - '0'));
        i += 2;
      }
    } else if (digits < 4) {
      values.push_back(static_cast<unsigned char>(text[i++]) - 32);
    } else {
      if (digits % 2 == 1) values.push_back(static_cast<unsigned char>(text[i++]) - 32);
      values.push_back(kCode128CodeC);
      modeC = true;
    }
  }
  int64_t sum = values[0];
  // The start value has weight 1 and each later value its position. The check is appended before
  // the stop pattern.
  for (std::size_t k = 1; k < values.size(); ++k) sum += values[k] * static_cast<int64_t>(k);
  values.push_back(static_cast<int32_t>(sum % 103));
  return values;
}

bool EncodeCode128(std::string_view text, TBarArray& bars) {
  // Only codes 32 to 126 pass, so every set B value lies in 0 to 94 and indexes kCode128.
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) return false;
  }
  TBarArray out;
  for (int32_t v : Code128Values(text)) AddWidths(out, kCode128[v], true);
  AddWidths(out, kCode128[kCode128Stop], true);
  bars = std::move(out);
  return true;
}

bool EncodePostnet(std::string_view text, TBarArray& bars) {
  std::string digits = DigitsOf(text);
  // Only 5, 9 or 11 digits are accepted once other characters are dropped. The check digit makes
  // the digit sum a multiple of 10; for example, "12345" sums to 15, giving check 5.
  if (digits.size() != 5 && digits.size() != 9 && digits.size() != 11) return false;
  int sum = 0;
  for (char c : digits) sum += c - '0';
  digits += static_cast<char>('0' + (10 - sum % 10) % 10);
  TBarArray out;
  // Full frame bars stand at both ends. Every element has width 1, because DrawBars places POSTNET
  // bars by fixed pitch.
  out.push_back({1, true});
  for (char c : digits)
    for (char p : kPostnet[c - '0']) out.push_back({1, p == '1'});
  out.push_back({1, true});
  bars = std::move(out);
  return true;
}

bool EncodeInterleaved2of5(std::string_view text, bool withCheckDigit, TBarArray& bars) {
  std::string digits = DigitsOf(text);
  // With a check digit the count must be odd, so the digits pair up afterwards; the weights start
  // at 3. Without one, an even count of at least 2 is needed.
  if (withCheckDigit) {
    if (digits.size() % 2 == 0) return false;
    digits += static_cast<char>('0' + CheckDigit(digits, 3));
  } else if (digits.size() < 2 || digits.size() % 2 == 1) {
    return false;
  }
  TBarArray out;
  AddWidths(out, "2222", true);
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    const std::string_view first = kI25[digits[i] - '0'], second = kI25[digits[i + 1] - '0'];
    // Digits are interleaved: the first digit's widths become bars, the second's the spaces
    // between them.
    for (int k = 0; k < 5; ++k) {
      out.push_back({first[k] == 'W' ? kI25Wide : kI25Narrow, true});
      out.push_back({second[k] == 'W' ? kI25Wide : kI25Narrow, false});
    }
  }
  AddWidths(out, "522", true);
  bars = std::move(out);
  return true;
}

int32_t TotalUnits(const TBarArray& bars) {
  int32_t total = 0;
  for (const TBarElement& e : bars) total += e.Units;
  return total;
}

// ---------------------------------------------------------------- the calls

TBarcodeStatus DrawBarcode(TPDFDocument& document, double left, double top, double width,
                           double height, std::string_view text, int32_t symbology,
                           int32_t options) {
  TRequest request;
  // Any option outside the symbology's range is BadCombination before any drawing.
  if (!ReadRequest(symbology, options, request)) return TBarcodeStatus::BadCombination;
  const TTurn turn = TakeTurn(text);
  TBarArray bars;
  const TBarcodeStatus status = Encode(request, text, false, bars);
  if (status != TBarcodeStatus::Ok) return status;

  TPDFCanvases& canvases = TPDFCanvases::Of(document);
  TPDFCanvas& canvas = canvases.Current();
  canvas.Prepare();
  const TUserSpace& space = canvases.UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width), h = space.LengthToPoints(height);
  // A box that is not finite or not positive is refused, as is a bar array with no units.
  if (!AllFinite({x, y, w, h}) || w <= 0 || h <= 0 || TotalUnits(bars) <= 0)
    return TBarcodeStatus::Refused;

  TPDFFontList& fonts = TPDFFontList::Of(document);
  if (fonts.Count() == 0) fonts.FontForText();
  TPDFText& textState = TPDFText::Of(document);
  // DrawEanDigits changes the size and alignment, so they are restored after the scope.
  const double textSize = textState.Size();
  const int32_t textAlign = textState.Align();
  const TPlacement place = Place(turn, x, y, w, h);
  {
    TStateScope scope(canvas);
    TPDFContentWriter& out = canvas.Out();
    // Bars take the document's fill colour when one is set, and black otherwise.
    if (document.FillColorSet)
      canvas.WriteOperator(TPendingState::FillColor);
    else
      out.Number(0).Number(0).Number(0).Op("rg");
    canvas.MarkPending(TPendingState::TextColor);
    // "+ 0.0" writes a negative zero as 0.
    out.Number(place.C).Number(place.S).Number(-place.S + 0.0).Number(place.C);
    out.Number(place.OriginX).Number(place.OriginY).Op("cm");
    DrawBars(out, request, bars, place);
    // Digits are drawn only for EAN-13 options 2 and 3, with the same module width as the bars.
    if (request.Symbology == TSymbology::Ean13 && request.Options >= 2)
      DrawEanDigits(document, canvas, text, place.Length / TotalUnits(bars), place.Length,
                    request.Options);
  }
  textState.SetSize(textSize);
  textState.SetAlign(textAlign);
  canvas.ContentChanged();
  return TBarcodeStatus::Ok;
}

double BarcodeWidth(TPDFDocument& document, double nominalWidth, std::string_view text,
                    int32_t symbology, TBarcodeStatus& status) {
  TRequest request;
  status = TBarcodeStatus::Refused;
  // Options are fixed at 0, so Interleaved 2 of 5 decides its check digit by digit parity. The
  // turn suffix is stripped only so that it isn't encoded.
  if (symbology < 1 || symbology > 5 || !ReadRequest(symbology, 0, request)) return 0;
  TTurn turn = TakeTurn(text);
  (void)turn;
  TBarArray bars;
  status = Encode(request, text, true, bars);
  if (status != TBarcodeStatus::Ok) return 0;
  const double total = TotalUnits(bars);
  // For Code 39 and Interleaved 2 of 5, nominalWidth is a narrow element's width; for the others
  // it is one unit. For example, Code 39 "A" becomes "*A*": 3 × (6·4 + 3·12 + 5) = 195 units,
  // divided by 4 gives 48.75 × nominalWidth.
  double value = nominalWidth * total;
  if (request.Symbology == TSymbology::Code39) value /= kCode39Narrow;
  if (request.Symbology == TSymbology::Interleaved2of5) value /= kI25Narrow;
  value = TPDFCanvases::Of(document).UserSpace().LengthToPoints(value);
  // A result that is not finite after conversion to points is reported as 0.
  return std::isfinite(value) ? value : 0;
}

}  // namespace kestrel
