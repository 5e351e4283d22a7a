// The PDF syntax reader: TPDFStructure::Parse and the helpers around it.
#include "objects/Parser.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Limits.h"

namespace kestrel {

namespace {

// How far behind a stream's dictionary its "stream" keyword may start.
constexpr std::size_t kStreamKeywordWindow = 1024;

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// A reference takes at least four bytes of text ("1 0R"), so one parse never
// has a use for more spare array slots than a quarter of its text. Keeping
// the reservations of one parse inside that budget stops nested arrays that
// each see the same long run of "R" bytes from reserving it again and again.
constexpr std::size_t kBytesPerReference = 4;

// One Parse call: the text, the position and the pool receiving objects.
// Every read either consumes at least one byte or returns nullptr with the
// position unchanged, so every loop below advances.
class Reader {
 public:
  Reader(TPDFStructure& pool, std::string_view text)
      : pool_(pool),
        s_(text.data()),
        n_(text.size()),
        reserveBudget_(text.size() / kBytesPerReference + 1) {}

  TPDFObject* ReadTop() {
    SkipBlanks();
    return ReadObject(0);
  }

  // Where reading stopped: right behind the last byte the parse used.
  std::size_t Position() const { return pos_; }

 private:
  enum class Start { Nothing, Dictionary, Array, True, False, Null, Number, Literal, Hex, Name };

  std::size_t Remaining() const { return n_ - pos_; }
  unsigned char At(std::size_t i) const { return static_cast<unsigned char>(s_[i]); }

  // Skips whitespace and comments. A comment runs from "%" to the next
  // carriage return or line feed; that line end (CR LF counting as one) goes
  // with it.
  void SkipBlanks() {
    while (pos_ < n_) {
      const unsigned char c = At(pos_);
      if (IsPdfWhitespace(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < n_ && At(pos_) != '\r' && At(pos_) != '\n') ++pos_;
        if (pos_ < n_) {
          if (At(pos_) == '\r' && pos_ + 1 < n_ && At(pos_ + 1) == '\n') ++pos_;
          ++pos_;
        }
      } else {
        break;
      }
    }
  }

  bool AtKeyword(std::string_view word) const {
    if (Remaining() < word.size() || std::memcmp(s_ + pos_, word.data(), word.size()) != 0)
      return false;
    const std::size_t behind = pos_ + word.size();
    return behind == n_ || IsPdfWhitespace(At(behind)) || IsPdfDelimiter(At(behind));
  }

  // What kind of object starts at the current position; the order of the
  // tests decides between overlapping forms ("<<" needs five bytes left,
  // otherwise "<" may still start a hexadecimal string).
  Start Classify() const {
    if (pos_ >= n_) return Start::Nothing;
    const unsigned char c = At(pos_);
    if (c == '<' && Remaining() >= 5 && At(pos_ + 1) == '<') return Start::Dictionary;
    if (c == '[' && Remaining() >= 3) return Start::Array;
    if (c == 't' && AtKeyword("true")) return Start::True;
    if (c == 'f' && AtKeyword("false")) return Start::False;
    if (c == 'n' && AtKeyword("null")) return Start::Null;
    if (c == '-' || c == '.' || IsDigit(c)) return Start::Number;
    if (c == '(') return Start::Literal;
    if (c == '<' && Remaining() >= 3) return Start::Hex;
    if (c == '/') return Start::Name;
    return Start::Nothing;
  }

  // Reads the object at the current position (blanks already skipped);
  // `depth` is its nesting level, 0 at the top. An array or dictionary
  // nested deeper than the limit stops the whole parse: it is not read, and
  // every enclosing array and dictionary ends where it stands. (Plain values
  // one level past the limit are read; the writer puts "null" there, and
  // that must read back.)
  TPDFObject* ReadObject(int depth) {
    if (halted_) return nullptr;
    const Start start = Classify();
    if ((start == Start::Dictionary || start == Start::Array) && depth > limits::kMaxObjectDepth) {
      halted_ = true;
      return nullptr;
    }
    switch (start) {
      case Start::Dictionary:
        return ReadDictionary(depth);
      case Start::Array:
        return ReadArray(depth);
      case Start::True:
        pos_ += 4;
        return pool_.NewBoolean(true);
      case Start::False:
        pos_ += 5;
        return pool_.NewBoolean(false);
      case Start::Null:
        pos_ += 4;
        return pool_.NewNull();
      case Start::Number:
        return ReadNumberOrReference();
      case Start::Literal:
        return ReadLiteralString();
      case Start::Hex:
        return ReadHexString();
      case Start::Name:
        return ReadName();
      case Start::Nothing:
        break;
    }
    return nullptr;
  }

  // Gives an object the parse made but did not attach back to the pool,
  // together with whatever it holds.
  static void Discard(TPDFObject* obj) {
    if (obj) obj->Release();
  }

  bool AtDictionaryEnd() const {
    return Remaining() >= 2 && At(pos_) == '>' && At(pos_ + 1) == '>';
  }

  // A dictionary. An entry that does not read as a name and a value that
  // stands alone (something other than a name or the closing ">>" follows
  // it: "/Info 2 -1 R") is skipped up to the next name, and the reader goes
  // on from there; every entry around it is kept.
  TPDFDictionary* ReadDictionary(int depth) {
    pos_ += 2;
    TPDFDictionary* dict = pool_.NewDictionary();
    for (;;) {
      SkipBlanks();
      if (halted_ || pos_ >= n_ || AtDictionaryEnd()) break;
      TPDFObject* key = ReadObject(depth + 1);
      TPDFName* name = key ? key->AsName() : nullptr;
      TPDFObject* value = nullptr;
      if (name) {
        SkipBlanks();
        value = ReadObject(depth + 1);
        SkipBlanks();
      }
      if (name && value && (halted_ || pos_ >= n_ || At(pos_) == '/' || AtDictionaryEnd())) {
        // A repeated key replaces the earlier entry, which lets go of the
        // old key and value.
        dict->SetValue(name, value);
        continue;
      }
      if (halted_) {
        Discard(key);
        Discard(value);
        break;
      }
      Warn(name ? "a dictionary entry that does not read was skipped: /" + name->Value()
                : std::string("a dictionary key that is not a name was skipped"));
      Discard(key);
      Discard(value);
      if (!key) SkipToken();
      SkipToNextKey(depth);
    }
    if (!halted_ && AtDictionaryEnd()) pos_ += 2;
    return dict;
  }

  // Skips objects and stray bytes up to the next name, the end of the
  // dictionary or the end of the text.
  void SkipToNextKey(int depth) {
    for (;;) {
      SkipBlanks();
      if (halted_ || pos_ >= n_ || At(pos_) == '/' || AtDictionaryEnd()) return;
      if (TPDFObject* skipped = ReadObject(depth + 1))
        Discard(skipped);
      else if (!halted_)
        SkipToken();
    }
  }

  // Skips what cannot start an object: a delimiter byte, or a run of
  // regular bytes ("R", a misplaced keyword).
  void SkipToken() {
    if (pos_ >= n_) return;
    if (IsPdfDelimiter(At(pos_)) || At(pos_) == '}') {
      ++pos_;
      return;
    }
    while (pos_ < n_ && !IsPdfWhitespace(At(pos_)) && !IsPdfDelimiter(At(pos_))) ++pos_;
  }

  void Warn(std::string text) {
    if (pool_.Warnings) pool_.Warnings->Add(TError::Damaged, std::move(text));
  }

  TPDFArray* ReadArray(int depth) {
    pos_ += 1;
    TPDFArray* array = pool_.NewEmptyArray();
    for (;;) {
      SkipBlanks();
      TPDFObject* item = ReadObject(depth + 1);
      if (!item) break;
      array->Add(item);
      // An array that starts with a reference is most likely a long list of
      // them ("Kids"): make room for all of them at once.
      if (array->Count() == 1 && item->Is(ObjKind::IndRef)) {
        const std::size_t spare =
            std::min({ReferenceMarksAhead(), reserveBudget_,
                      static_cast<std::size_t>(std::numeric_limits<int>::max())});
        reserveBudget_ -= spare;
        if (spare > 0) array->Reserve(static_cast<int>(spare));
      }
    }
    if (!halted_ && pos_ < n_ && At(pos_) == ']') ++pos_;
    return array;
  }

  // The number of "R" bytes from the current position up to the next "]"
  // (or the end). Queries come at positions that never decrease during a
  // parse, so the count for the stretch up to the next "]" is made once and
  // later queries inside that stretch only take off the marks they have
  // passed: every byte is looked at no more than twice per parse, however
  // deeply the arrays nest.
  std::size_t ReferenceMarksAhead() {
    if (marksFrom_ != kNone && pos_ >= marksFrom_ && pos_ <= marksEnd_) {
      for (std::size_t i = marksFrom_; i < pos_; ++i)
        if (s_[i] == 'R') --marksCount_;
    } else {
      marksCount_ = 0;
      std::size_t i = pos_;
      for (; i < n_ && s_[i] != ']'; ++i)
        if (s_[i] == 'R') ++marksCount_;
      marksEnd_ = i;
    }
    marksFrom_ = pos_;
    return marksCount_;
  }

  std::size_t NumberEnd(std::size_t from) const {
    return NumberTokenEnd(std::string_view(s_, n_), from);
  }

  // Rounds a number for a reference; the common small integers skip the
  // general rounding.
  static int32_t ToInteger(double v) {
    if (v >= -1e8 && v <= 1e8) {
      const auto i = static_cast<int32_t>(v);
      if (static_cast<double>(i) == v) return i;
    }
    return RoundToInt32(v);
  }

  TPDFObject* ReadNumberOrReference() {
    const std::size_t start = pos_;
    const std::size_t end = NumberEnd(start);
    const std::string_view token(s_ + start, end - start);
    const double value = NumberTokenValue(token);
    pos_ = end;
    if (token.find('.') == std::string_view::npos) {
      // "12 0 R": a second integer and "R" make the two a reference.
      SkipBlanks();
      if (pos_ < n_ && IsDigit(At(pos_))) {
        const std::size_t genEnd = NumberEnd(pos_);
        const double generation = NumberTokenValue(std::string_view(s_ + pos_, genEnd - pos_));
        pos_ = genEnd;
        SkipBlanks();
        if (pos_ < n_ && At(pos_) == 'R') {
          ++pos_;
          return pool_.NewReference(ToInteger(value), ToInteger(generation));
        }
      }
      pos_ = end;
    }
    TPDFNumeric* number = pool_.NewNumber(value);
    number->MarkExact();
    return number;
  }

  TPDFString* ReadLiteralString() {
    // A string without its closing parenthesis is unreadable; enclosing
    // containers retry at the same place, so remember the failure instead
    // of scanning the rest of the text again for each of them.
    if (pos_ == unclosedString_) return nullptr;
    const std::size_t i = LiteralStringEnd(std::string_view(s_, n_), pos_);
    if (i == std::string_view::npos) {
      unclosedString_ = pos_;
      return nullptr;
    }
    const std::string_view raw(s_ + pos_ + 1, i - pos_ - 1);
    pos_ = i + 1;
    return pool_.NewString(DecodeLiteralString(raw), TPDFString::Literal);
  }

  TPDFString* ReadHexString() {
    const std::size_t from = pos_ + 1;
    const void* close = std::memchr(s_ + from, '>', n_ - from);
    const std::size_t end =
        close ? static_cast<std::size_t>(static_cast<const char*>(close) - s_) : n_;
    pos_ = close ? end + 1 : n_;
    const Bytes out = DecodeHexString(std::string_view(s_ + from, end - from));
    return pool_.NewString(out, TPDFString::Hex);
  }

  TPDFName* ReadName() {
    std::size_t i = pos_ + 1;
    while (i < n_ && !IsPdfWhitespace(At(i)) && !IsPdfDelimiter(At(i))) ++i;
    const std::string_view raw(s_ + pos_ + 1, i - pos_ - 1);
    pos_ = i;
    if (raw.find('#') == std::string_view::npos) return pool_.NewName(raw);
    return pool_.NewName(DecodeNameText(raw));
  }

  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  TPDFStructure& pool_;
  const char* s_;
  std::size_t n_;
  std::size_t pos_ = 0;
  // Set once an object nested too deeply was met: nothing more is read.
  bool halted_ = false;
  // Start of the literal string found to have no closing parenthesis.
  std::size_t unclosedString_ = kNone;
  // Spare array slots this parse may still reserve.
  std::size_t reserveBudget_;
  // "R" count cache: marksCount_ "R" bytes lie in [marksFrom_, marksEnd_),
  // marksEnd_ being the next "]" or the end of the text.
  std::size_t marksFrom_ = kNone;
  std::size_t marksEnd_ = 0;
  std::size_t marksCount_ = 0;
};

}  // namespace

bool IsPdfWhitespace(unsigned char c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

bool IsPdfDelimiter(unsigned char c) {
  switch (c) {
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
      return true;
    default:
      return false;
  }
}

double NumberTokenValue(std::string_view token) {
  bool negative = false;
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (IsDigit(c)) continue;
    if (c == '-' && i == 0) {
      negative = true;
    } else if (c == '.' && point == std::string_view::npos) {
      point = i;
    } else {
      return 0;  // not well formed
    }
  }
  const std::size_t digitsFrom = negative ? 1 : 0;
  if (point == std::string_view::npos && token.size() <= 8) {
    int32_t value = 0;  // at most eight digits: no overflow
    for (std::size_t i = digitsFrom; i < token.size(); ++i) value = value * 10 + (token[i] - '0');
    return negative ? -static_cast<double>(value) : static_cast<double>(value);
  }
  const std::size_t intEnd = point == std::string_view::npos ? token.size() : point;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t whole = 0;
  for (std::size_t i = digitsFrom; i < intEnd; ++i) {
    const int d = token[i] - '0';
    whole = whole > (kMax - d) / 10 ? kMax : whole * 10 + d;
  }
  double value = static_cast<double>(whole);
  if (point != std::string_view::npos) {
    static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    int64_t fraction = 0;
    std::size_t count = 0;
    for (std::size_t i = point + 1; i < token.size() && count < 9; ++i, ++count)
      fraction = fraction * 10 + (token[i] - '0');
    if (count > 0) value += static_cast<double>(fraction) / kPowers[count];
  }
  return negative ? -value : value;
}

std::size_t NumberTokenEnd(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  if (from >= n) return n;
  bool point = text[from] == '.';
  std::size_t i = from + 1;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsDigit(c)) {
      ++i;
    } else if (c == '.' && !point) {
      point = true;
      ++i;
    } else {
      break;
    }
  }
  return i;
}

std::size_t LiteralStringEnd(std::string_view text, std::size_t open) {
  const std::size_t n = text.size();
  int64_t depth = 0;
  for (std::size_t i = open; i < n; ++i) {
    const char c = text[i];
    if (c == '\\') {
      // The byte behind is skipped when it is a parenthesis or backslash,
      // except when the backslash is the last byte but one of the text.
      if (i + 2 < n) {
        const char next = text[i + 1];
        if (next == '(' || next == ')' || next == '\\') ++i;
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return i;
    }
  }
  return std::string_view::npos;
}

Bytes DecodeLiteralString(std::string_view raw) {
  Bytes out;
  out.reserve(raw.size());
  const std::size_t n = raw.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = raw[i];
    if (c == '\r') {
      out += '\n';
      ++i;
      if (i < n && raw[i] == '\n') ++i;
      continue;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= n) {  // a backslash at the very end stays
      out += c;
      ++i;
      continue;
    }
    const char e = raw[i + 1];
    if (IsDigit(static_cast<unsigned char>(e))) {
      // Octal escape of one to three digits; 8 and 9 count with the same
      // weights as the octal digits.
      unsigned value = 0;
      std::size_t j = i + 1;
      while (j < n && j < i + 4 && IsDigit(static_cast<unsigned char>(raw[j]))) {
        value = value * 8 + static_cast<unsigned>(raw[j] - '0');
        ++j;
      }
      out += static_cast<char>(value & 0xFF);
      i = j;
      continue;
    }
    i += 2;
    switch (e) {
      case '\n':
        break;
      case '\r':
        if (i < n && raw[i] == '\n') ++i;
        break;
      case '(':
      case ')':
      case '\\':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        out += '\\';
        out += e;
    }
  }
  return out;
}


Bytes DecodeHexString(std::string_view digits) {
  Bytes out;
  out.reserve(digits.size() / 2 + 1);
  int high = -1;
  for (const char ch : digits) {
    const int v = HexValue(static_cast<unsigned char>(ch));
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  if (high >= 0) out += static_cast<char>(high * 16);
  return out;
}

Bytes DecodeNameText(std::string_view raw) {
  Bytes value;
  value.reserve(raw.size());
  for (std::size_t j = 0; j < raw.size();) {
    if (raw[j] == '#' && j + 2 < raw.size()) {
      const int hi = HexValue(static_cast<unsigned char>(raw[j + 1]));
      const int lo = HexValue(static_cast<unsigned char>(raw[j + 2]));
      if (hi >= 0 && lo >= 0) {
        value += static_cast<char>(hi * 16 + lo);
        j += 3;
        continue;
      }
    }
    value += raw[j++];
  }
  return value;
}

TPDFObject* TPDFStructure::Parse(std::string_view text) {
  std::size_t end = 0;
  return ParseObjectAt(*this, text, end);
}

TPDFObject* ParseObjectAt(TPDFStructure& pool, std::string_view text, std::size_t& end) {
  end = 0;
  if (text.empty()) return nullptr;
  Reader reader(pool, text);
  TPDFObject* obj = reader.ReadTop();
  end = reader.Position();
  return obj;
}

ObjectHeader ReadObjectHeader(std::string_view text) {
  auto isNumberByte = [](unsigned char c) { return IsDigit(c) || c == '.'; };
  std::size_t i = 0;
  auto readNumber = [&]() {
    while (i < text.size() && !isNumberByte(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t from = i;
    while (i < text.size() && isNumberByte(static_cast<unsigned char>(text[i]))) ++i;
    return NumberTokenValue(text.substr(from, i - from));
  };
  auto skipWhitespace = [&]() {
    while (i < text.size() && IsPdfWhitespace(static_cast<unsigned char>(text[i]))) ++i;
  };

  ObjectHeader header;
  header.Number = readNumber();
  header.Generation = readNumber();
  skipWhitespace();
  const std::string_view rest = text.substr(i);
  if (rest.starts_with("obj<<") || rest.starts_with("obj[")) {
    header.Word = rest.substr(0, 3);
    i += 3;
  } else {
    const std::size_t from = i;
    while (i < text.size() && !IsPdfWhitespace(static_cast<unsigned char>(text[i]))) ++i;
    header.Word = text.substr(from, i - from);
  }
  skipWhitespace();
  header.Body = text.substr(i);
  return header;
}

std::optional<StreamBodySpan> LocateStreamBody(std::string_view body, std::size_t dictionaryEnd,
                                               const TPDFDictionary& dict,
                                               const ReferenceLookup& lookup) {
  // The keyword is looked for behind the dictionary only: a name or string
  // inside it may hold the letters too ("/application#2Foctet-stream"). It
  // stands right behind it in any file worth reading; the search stays near
  // the dictionary, so that an object followed by a long stretch of other
  // bytes (a gap of gigabytes in a large file) is not searched through.
  const std::size_t from = std::min(dictionaryEnd, body.size());
  std::size_t keyword = body.substr(from, kStreamKeywordWindow).find("stream");
  if (keyword != std::string_view::npos) keyword += from;
  if (keyword == std::string_view::npos ||
      body.find("endstream", keyword) == std::string_view::npos)
    return std::nullopt;
  std::size_t start = keyword + 6;
  if (start >= body.size()) return std::nullopt;
  if (body[start] == '\n') {
    start += 1;
  } else if (body[start] == '\r') {
    start += 1;
    if (start < body.size() && body[start] == '\n') start += 1;
  } else {
    return std::nullopt;
  }

  const TPDFObject* length = dict.GetValue("Length");
  if (length && length->Is(ObjKind::IndRef)) {
    const TPDFIndRef* ref = length->AsIndRef();
    length = lookup ? lookup(ref->Number, ref->Generation) : nullptr;
  }
  if (!length || !length->Is(ObjKind::Numeric)) return std::nullopt;

  const int32_t declared = length->AsNumeric()->AsInteger();
  const std::size_t available = body.size() - start;
  const std::size_t taken =
      declared <= 0 ? 0 : std::min(available, static_cast<std::size_t>(declared));
  return StreamBodySpan{start, taken};
}

std::optional<StreamBodySpan> LocateStreamBody(std::string_view body,
                                               const ReferenceLookup& lookup) {
  TPDFStructure scratch;
  std::size_t end = 0;
  const TPDFObject* parsed = ParseObjectAt(scratch, body, end);
  if (!parsed || !parsed->Is(ObjKind::Dictionary)) return std::nullopt;
  return LocateStreamBody(body, end, *parsed->AsDictionary(), lookup);
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

Bytes HexTextToBytes(std::string_view text) {
  if (text.size() < 2 || text.front() != '<' || text.back() != '>') return {};
  Bytes digits;
  digits.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsDigit(c) || (c >= 'A' && c <= 'Z')) {
      digits += static_cast<char>(c);
    } else if (c >= 'a' && c <= 'z') {
      digits += static_cast<char>(c - 'a' + 'A');
    }
  }
  if (digits.size() % 2 != 0) digits += '0';
  Bytes out;
  out.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexValue(static_cast<unsigned char>(digits[i]));
    const int lo = HexValue(static_cast<unsigned char>(digits[i + 1]));
    out += static_cast<char>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
  }
  return out;
}

}  // namespace kestrel
