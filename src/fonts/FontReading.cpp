/*
 * Reads font data from parsed PDF objects and from character-map text. ReadCMap finds each kind of
 * section between its begin and end keywords and splits it with TokenReader into strings, array
 * brackets and other words. It reports what it finds to a TCMapVisitor in a fixed order, whatever
 * the order in the text: the writing mode, then every code space range, then the bfchar, bfrange,
 * cidchar and cidrange entries. A section's loop stops as soon as visitor.Full() is true. The
 * width readers turn a simple font's FirstChar, LastChar and Widths, or a composite font's W
 * array, into TCodeWidths, with codes bounded by limits::kMaxFontCode.
 */
#include "fonts/FontReading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Limits.h"
#include "objects/Parser.h"

namespace kestrel {

namespace {

// One element of a character map section: a string, the start or end of an
// array, or anything else.
struct Token {
  // A default Token is End, so returning {} reports the end of the text.
  enum Kind { String, ArrayStart, ArrayEnd, Other, End } kind = End;
  Bytes bytes;
  std::string_view text;  // of an "Other" element
};

bool IsSpace(char c) { return IsPdfWhitespace(static_cast<unsigned char>(c)); }

// Reads the elements of a section one at a time. Every call consumes at
// least one byte or reports the end.
class TokenReader {
 public:
  explicit TokenReader(std::string_view text) : text_(text) {}

  Token Next() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    if (at_ >= text_.size()) return {};
    const char c = text_[at_];
    if (c == '[') {
      ++at_;
      return {Token::ArrayStart, {}, {}};
    }
    if (c == ']') {
      ++at_;
      return {Token::ArrayEnd, {}, {}};
    }
    if (c == '<') return HexString();
    if (c == '(') return LiteralString();
    // A number, a name or anything else: up to the next delimiter.
    const std::size_t start = at_++;
    while (at_ < text_.size() && !IsSpace(text_[at_]) && !std::strchr("[]<>()", text_[at_])) ++at_;
    // The start byte was consumed before the loop, so a stray '>' or ')' becomes a one-byte Other
    // token instead of stalling the reader.
    return {Token::Other, {}, text_.substr(start, at_ - start)};
  }

 private:
  Token HexString() {
    // An unterminated hex string runs to the end of the section; at_ is capped at the size so the
    // next call reports End.
    const std::size_t close = text_.find('>', at_ + 1);
    const std::size_t end = close == std::string_view::npos ? text_.size() : close;
    Token token{Token::String, DecodeHexString(text_.substr(at_ + 1, end - at_ - 1)), {}};
    at_ = std::min(end + 1, text_.size());
    return token;
  }

  Token LiteralString() {
    const std::size_t close = LiteralStringEnd(text_, at_);
    const std::size_t end = close == std::string_view::npos ? text_.size() : close;
    Token token{Token::String, DecodeLiteralString(text_.substr(at_ + 1, end - at_ - 1)), {}};
    at_ = std::min(end + 1, text_.size());
    return token;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The sections of `cmap` between each `begin` keyword and the `end`
// keyword after it.
std::vector<std::string_view> Sections(std::string_view cmap, std::string_view begin,
                                       std::string_view end) {
  std::vector<std::string_view> sections;
  std::size_t at = 0;
  // A section whose end keyword is missing takes the rest of the text and ends the search;
  // otherwise the search resumes after the end keyword, so sections never overlap.
  while ((at = cmap.find(begin, at)) != std::string_view::npos) {
    at += begin.size();
    const std::size_t stop = cmap.find(end, at);
    if (stop == std::string_view::npos) {
      sections.push_back(cmap.substr(at));
      break;
    }
    sections.push_back(cmap.substr(at, stop - at));
    at = stop + end.size();
  }
  return sections;
}

// The number an element stands for ("Other" elements that are integers).
bool TokenInteger(const Token& token, uint32_t& value) {
  // Only unsigned decimal digits count; ten digits at most keep v within uint64_t, and the check
  // below still rejects 4294967296.
  if (token.kind != Token::Other || token.text.empty() || token.text.size() > 10) return false;
  uint64_t v = 0;
  for (const char c : token.text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

void ReadBfRange(TokenReader& reader, const Bytes& low, const Bytes& high, TCMapVisitor& visitor) {
  uint32_t first = 0, last = 0;
  const bool usable = low.size() == high.size() && CMapCodeValue(low, first) &&
                      CMapCodeValue(high, last) && first <= last;
  // Codes of unequal length or a reversed range make the entry unusable, but its destination is
  // still read so the reader stops at the next entry.
  Token destination = reader.Next();
  if (destination.kind == Token::ArrayStart) {
    // Example: <0041> <0043> [<61> <62> <63> <64>] maps 0041, 0042 and 0043, and the fourth
    // string, past last - first, is dropped; non-string items still use up an offset.
    uint32_t offset = 0;
    for (Token item = reader.Next(); item.kind != Token::ArrayEnd && item.kind != Token::End;
         item = reader.Next(), ++offset) {
      if (visitor.Full()) return;
      if (usable && item.kind == Token::String && offset <= last - first)
        visitor.Char(CMapCodeBytes(first + offset, low.size()), item.bytes);
    }
    return;
  }
  // A destination that is neither an array nor a string is consumed and dropped.
  if (usable && destination.kind == Token::String) visitor.Range(low, high, destination.bytes);
}

}  // namespace

bool CMapCodeValue(const Bytes& code, uint32_t& value) {
  // Gives the big-endian value of a code of one to four bytes: <01 02> gives 258.
  if (code.empty() || code.size() > 4) return false;
  value = 0;
  for (const char c : code) value = (value << 8) | static_cast<unsigned char>(c);
  return true;
}

Bytes CMapCodeBytes(uint32_t value, std::size_t length) {
  Bytes code(length, '\0');
  // Fills from the last byte backwards and drops bytes above `length`: 258 with length 2 gives 01
  // 02, and with length 1 just 02.
  for (std::size_t i = length; i-- > 0; value >>= 8) code[i] = static_cast<char>(value & 0xFF);
  return code;
}

void ReadCMap(std::string_view cmap, TCMapVisitor& visitor) {
  {
    // Only the first /WMode counts, and only the integer 1 after it makes the map vertical.
    const std::size_t at = cmap.find("/WMode");
    if (at != std::string_view::npos) {
      TokenReader reader(cmap.substr(at + 6));
      uint32_t mode = 0;
      if (TokenInteger(reader.Next(), mode) && mode == 1) visitor.Vertical();
    }
  }
  for (std::string_view section : Sections(cmap, "begincodespacerange", "endcodespacerange")) {
    TokenReader reader(section);
    while (!visitor.Full()) {
      Token low = reader.Next();
      if (low.kind == Token::End) break;
      // A non-string where a range should start is skipped; a missing high code ends the section,
      // since the pairs can no longer be matched.
      if (low.kind != Token::String) continue;
      Token high = reader.Next();
      if (high.kind != Token::String) break;
      visitor.CodeSpace(low.bytes, high.bytes);
    }
  }
  for (std::string_view section : Sections(cmap, "beginbfchar", "endbfchar")) {
    TokenReader reader(section);
    while (!visitor.Full()) {
      Token source = reader.Next();
      if (source.kind == Token::End) break;
      Token destination = reader.Next();
      if (destination.kind == Token::End) break;
      // Source and destination are read two at a time, so a pair with a non-string element is
      // dropped whole without shifting the pairs after it.
      if (source.kind == Token::String && destination.kind == Token::String)
        visitor.Char(source.bytes, destination.bytes);
    }
  }
  for (std::string_view section : Sections(cmap, "beginbfrange", "endbfrange")) {
    TokenReader reader(section);
    while (!visitor.Full()) {
      Token low = reader.Next();
      if (low.kind == Token::End) break;
      if (low.kind != Token::String) continue;
      Token high = reader.Next();
      if (high.kind != Token::String) break;
      ReadBfRange(reader, low.bytes, high.bytes, visitor);
    }
  }
  for (std::string_view section : Sections(cmap, "begincidchar", "endcidchar")) {
    TokenReader reader(section);
    while (!visitor.Full()) {
      Token source = reader.Next();
      if (source.kind == Token::End) break;
      if (source.kind != Token::String) continue;
      uint32_t cid = 0;
      // A single code is passed as a range of one; the token after it is consumed whether or not
      // it is an integer.
      if (TokenInteger(reader.Next(), cid)) visitor.Cid(source.bytes, source.bytes, cid);
    }
  }
  for (std::string_view section : Sections(cmap, "begincidrange", "endcidrange")) {
    TokenReader reader(section);
    while (!visitor.Full()) {
      Token low = reader.Next();
      if (low.kind == Token::End) break;
      if (low.kind != Token::String) continue;
      Token high = reader.Next();
      if (high.kind != Token::String) break;
      uint32_t cid = 0;
      // An entry without an integer CID is skipped after its three elements were read; ranges are
      // checked as in ReadBfRange before they reach the visitor.
      if (!TokenInteger(reader.Next(), cid)) continue;
      uint32_t first = 0, last = 0;
      if (low.bytes.size() == high.bytes.size() && CMapCodeValue(low.bytes, first) &&
          CMapCodeValue(high.bytes, last) && first <= last)
        visitor.Cid(low.bytes, high.bytes, cid);
    }
  }
}

// ---------------------------------------------------------------- dictionaries

bool FontNumber(TPDFObject* value, const TFollow& follow, double& number) {
  // Follows the value through `follow` and accepts only a finite number; `number` is left
  // unchanged on false.
  value = follow(value);
  const TPDFNumeric* numeric = value ? value->AsNumeric() : nullptr;
  if (!numeric || !std::isfinite(numeric->Value())) return false;
  number = numeric->Value();
  return true;
}

Bytes FontName(const TPDFDictionary& dict, std::string_view key, const TFollow& follow) {
  TPDFObject* value = follow(dict.GetValue(key));
  if (!value) return {};
  if (const TPDFName* name = value->AsName()) return name->Value();
  if (const TPDFString* text = value->AsString()) return text->Value();
  return {};
}

TCodeWidths ReadSimpleWidths(const TPDFDictionary& font, const TFollow& follow, bool& hasArray) {
  TCodeWidths result;
  double first = 0, last = 0;
  const bool range = FontNumber(font.GetValue("FirstChar"), follow, first) &&
                     FontNumber(font.GetValue("LastChar"), follow, last);
  const int32_t from = range ? RoundToInt32(first) : -1;
  const int32_t to = range ? RoundToInt32(last) : -1;
  TPDFObject* value = follow(font.GetValue("Widths"));
  const TPDFArray* widths = value ? value->AsArray() : nullptr;
  // hasArray reports whether a Widths array exists even when the range is unusable and the result
  // stays empty.
  hasArray = widths != nullptr;
  if (!range || from < 0 || from > to || to > limits::kMaxFontCode) return result;
  result.FirstChar = from;
  result.LastChar = to;
  result.Widths.assign(static_cast<std::size_t>(to - from + 1), 0.0);
  result.Given.assign(result.Widths.size(), false);
  if (widths) {
    // Missing entries stay 0 with Given false, and extra entries are ignored: FirstChar 32,
    // LastChar 34 and Widths [250 333] give 250, 333, 0 with Given true, true, false.
    const int copied = std::min(widths->Count(), to - from + 1);
    for (int i = 0; i < copied; ++i) {
      double width = 0;
      if (FontNumber(widths->Item(i), follow, width)) {
        result.Widths[static_cast<std::size_t>(i)] = width;
        result.Given[static_cast<std::size_t>(i)] = true;
      }
    }
  }
  return result;
}

TCodeWidths ReadCompositeWidths(const TPDFArray& w, const TFollow& follow) {
  std::vector<double> widths;
  std::vector<bool> marks;
  int32_t lowest = -1, highest = -1;
  // The budget counts every width assignment across all entries and ends the reading once it is
  // used up.
  int64_t budget = limits::kMaxFontWidthAssignments;
  // set ignores codes outside 0 to kMaxFontCode, grows both vectors on demand and lets a later
  // entry overwrite an earlier one.
  auto set = [&](int64_t code, double width) {
    if (code < 0 || code > limits::kMaxFontCode) return;
    const auto index = static_cast<std::size_t>(code);
    if (widths.size() <= index) {
      widths.resize(index + 1, 0);
      marks.resize(index + 1, false);
    }
    widths[index] = width;
    marks[index] = true;
    if (lowest < 0 || code < lowest) lowest = static_cast<int32_t>(code);
    if (code > highest) highest = static_cast<int32_t>(code);
  };
  const int count = w.Count();
  int i = 0;
  while (i < count && budget > 0) {
    double firstValue = 0;
    // Reading stops at the first malformed entry; widths set before it are kept.
    if (!FontNumber(w.Item(i), follow, firstValue) || i + 1 >= count) break;
    const int32_t first = RoundToInt32(firstValue);
    TPDFObject* second = follow(w.Item(i + 1));
    if (second && second->AsArray()) {
      const TPDFArray* list = second->AsArray();
      for (int k = 0; k < list->Count() && budget > 0; ++k, --budget) {
        double width = 0;
        // A non-number in the list still marks its code as given, with width 0.
        if (!FontNumber(list->Item(k), follow, width)) width = 0;
        set(static_cast<int64_t>(first) + k, width);
      }
      i += 2;
      continue;
    }
    double lastValue = 0, width = 0;
    if (!FontNumber(second, follow, lastValue) || i + 2 >= count ||
        !FontNumber(w.Item(i + 2), follow, width))
      break;
    // Example: [1 [500 600] 10 12 250] sets codes 1 and 2 to 500 and 600 and codes 10 to 12 to
    // 250; the result runs from 1 to 12, with codes 3 to 9 at 0 and Given false.
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(RoundToInt32(lastValue), limits::kMaxFontCode);
    for (int64_t code = from; code <= to && budget > 0; ++code, --budget) set(code, width);
    i += 3;
  }
  TCodeWidths result;
  result.FirstChar = lowest;
  result.LastChar = highest;
  // lowest stays -1 when nothing was set, leaving FirstChar and LastChar at -1 and both vectors
  // empty.
  if (lowest >= 0) {
    result.Widths.assign(widths.begin() + lowest, widths.begin() + highest + 1);
    result.Given.assign(marks.begin() + lowest, marks.begin() + highest + 1);
  }
  return result;
}

}  // namespace kestrel
