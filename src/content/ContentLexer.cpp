#include "content/ContentLexer.h"

#include <algorithm>

#include "Limits.h"
#include "objects/Parser.h"

namespace kestrel {

namespace {

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// How many bytes behind an "EI" candidate are looked at: real content goes
// on with operators and operands, which are plain text.
constexpr std::size_t kEndCheckBytes = 32;

}  // namespace

const TContentValue* TContentValue::Find(std::string_view key) const {
  if (Kind != ContentKind::Dictionary && Kind != ContentKind::InlineImage) return nullptr;
  for (std::size_t i = 0; i + 1 < Items.size(); i += 2)
    if (Items[i].Text == key) return &Items[i + 1];
  return nullptr;
}

void TContentLexer::SkipBlanks() {
  const std::size_t n = text_.size();
  while (pos_ < n) {
    const unsigned char c = At(pos_);
    if (IsPdfWhitespace(c)) {
      ++pos_;
    } else if (c == '%') {
      while (pos_ < n && At(pos_) != '\r' && At(pos_) != '\n') ++pos_;
    } else {
      break;
    }
  }
}

bool TContentLexer::Next(TContentValue& out) {
  for (;;) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    if (!ReadValue(out, 0)) continue;  // a stray byte, stepped over
    if (out.IsOperator("BI")) ReadInlineImage(out);
    return true;
  }
}

bool TContentLexer::ReadValue(TContentValue& out, int depth) {
  const std::size_t n = text_.size();
  if (pos_ >= n) return false;
  out.Items.clear();
  out.Text.clear();
  out.Hex = false;
  out.Truncated = false;
  const unsigned char c = At(pos_);
  if (c == '[' || (c == '<' && pos_ + 1 < n && At(pos_ + 1) == '<')) {
    const bool array = c == '[';
    pos_ += array ? 1 : 2;
    // Too deep: the bracket is skipped and what it held joins the
    // enclosing container.
    if (depth >= limits::kMaxContentOperandDepth) return false;
    if (array) {
      ReadArray(out, depth);
    } else {
      ReadDictionary(out, depth);
    }
    return true;
  }
  if (c == '<') {
    const std::size_t close = text_.find('>', pos_ + 1);
    const std::size_t end = close == std::string_view::npos ? n : close;
    out.Kind = ContentKind::String;
    out.Hex = true;
    out.Text = DecodeHexString(text_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = close == std::string_view::npos ? n : end + 1;
    return true;
  }
  if (c == '(') {
    const std::size_t close = LiteralStringEnd(text_, pos_);
    if (close == std::string_view::npos) {
      pos_ = n;  // unclosed: nothing behind it can be read
      return false;
    }
    out.Kind = ContentKind::String;
    out.Text = DecodeLiteralString(text_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close + 1;
    return true;
  }
  if (c == '/') {
    std::size_t i = pos_ + 1;
    while (i < n && !IsPdfWhitespace(At(i)) && !IsPdfDelimiter(At(i))) ++i;
    out.Kind = ContentKind::Name;
    out.Text = DecodeNameText(text_.substr(pos_ + 1, i - pos_ - 1));
    pos_ = i;
    return true;
  }
  if (c == '-' || c == '.' || c == '+' || IsDigit(c)) {
    // A leading "+" is allowed in content ("+5"); the object reader takes
    // numbers without one.
    std::size_t from = c == '+' ? pos_ + 1 : pos_;
    std::size_t end = from;
    if (from < n && (At(from) == '-' || At(from) == '.' || IsDigit(At(from))))
      end = NumberTokenEnd(text_, from);
    if (c == '+' && end == from) end = from = pos_ + 1;
    out.Kind = ContentKind::Number;
    out.Number = NumberTokenValue(text_.substr(from, end - from));
    pos_ = end;
    return true;
  }
  if (IsPdfDelimiter(c) || c == '}') {
    ++pos_;  // ")", ">", "]", "{", "}" out of place
    return false;
  }
  std::size_t i = pos_ + 1;
  while (i < n && !IsPdfWhitespace(At(i)) && !IsPdfDelimiter(At(i))) ++i;
  const std::string_view word = text_.substr(pos_, i - pos_);
  pos_ = i;
  if (word == "true" || word == "false") {
    out.Kind = ContentKind::Boolean;
    out.Boolean = word == "true";
  } else if (word == "null") {
    out.Kind = ContentKind::Null;
  } else {
    out.Kind = ContentKind::Operator;
    out.Text.assign(word);
  }
  return true;
}

// An operator word inside an array or dictionary means its closing bracket
// is missing: the container ends there and the word is read again as the
// operator it is, so that one lost bracket does not swallow the stream.
void TContentLexer::ReadArray(TContentValue& out, int depth) {
  out.Kind = ContentKind::Array;
  std::vector<TContentValue> items;
  TContentValue item;
  for (;;) {
    SkipBlanks();
    if (pos_ >= text_.size()) break;
    if (At(pos_) == ']') {
      ++pos_;
      break;
    }
    const std::size_t before = pos_;
    if (!ReadValue(item, depth + 1)) continue;
    if (item.Kind == ContentKind::Operator) {
      pos_ = before;
      break;
    }
    items.push_back(std::move(item));
    item = TContentValue();
  }
  out.Items = std::move(items);
}

void TContentLexer::ReadDictionary(TContentValue& out, int depth) {
  out.Kind = ContentKind::Dictionary;
  std::vector<TContentValue> items;
  TContentValue key, value;
  const std::size_t n = text_.size();
  for (;;) {
    SkipBlanks();
    if (pos_ >= n) break;
    if (At(pos_) == '>' && pos_ + 1 < n && At(pos_ + 1) == '>') {
      pos_ += 2;
      break;
    }
    std::size_t before = pos_;
    if (!ReadValue(key, depth + 1)) continue;
    if (key.Kind == ContentKind::Operator) {
      pos_ = before;
      break;
    }
    if (key.Kind != ContentKind::Name) continue;  // not a key: dropped
    SkipBlanks();
    before = pos_;
    if (pos_ >= n || (At(pos_) == '>' && pos_ + 1 < n && At(pos_ + 1) == '>')) continue;
    if (!ReadValue(value, depth + 1)) continue;
    if (value.Kind == ContentKind::Operator) {
      pos_ = before;
      break;
    }
    items.push_back(std::move(key));
    items.push_back(std::move(value));
    key = TContentValue();
    value = TContentValue();
  }
  out.Items = std::move(items);
}

void TContentLexer::ReadInlineImage(TContentValue& out) {
  out.Kind = ContentKind::InlineImage;
  out.Text.clear();
  out.Items.clear();
  const std::size_t n = text_.size();
  TContentValue key, value;
  bool data = false;
  for (;;) {
    SkipBlanks();
    if (pos_ >= n) break;
    const std::size_t before = pos_;
    if (!ReadValue(key, 1)) continue;
    if (key.Kind == ContentKind::Operator) {
      if (key.Text == "ID") {
        data = true;
      } else {
        pos_ = before;  // no "ID": an image without data, the word is read again
      }
      break;
    }
    if (key.Kind != ContentKind::Name) continue;
    SkipBlanks();
    const std::size_t valueAt = pos_;
    if (!ReadValue(value, 1)) continue;
    if (value.Kind == ContentKind::Operator) {
      pos_ = valueAt;
      continue;  // read again as the "ID" (or whatever) it is
    }
    out.Items.push_back(std::move(key));
    out.Items.push_back(std::move(value));
    key = TContentValue();
    value = TContentValue();
  }
  if (!data) return;
  // One whitespace byte separates "ID" from the data.
  std::size_t start = pos_;
  if (start < n && IsPdfWhitespace(At(start))) ++start;
  std::size_t after = n;
  const std::size_t end = FindImageEnd(start, out, after);
  if (end - start > limits::kMaxInlineImageData) {
    out.Truncated = true;
  } else {
    out.Text.assign(text_.substr(start, end - start));
  }
  pos_ = std::max(after, start);
}

bool TContentLexer::PlausibleEnd(std::size_t behind) const {
  const std::size_t n = text_.size();
  if (behind < n && !IsPdfWhitespace(At(behind)) && !IsPdfDelimiter(At(behind))) return false;
  const std::size_t stop = std::min(n, behind + kEndCheckBytes);
  for (std::size_t i = behind; i < stop; ++i) {
    const unsigned char c = At(i);
    if (c >= 0x7F || (c < 0x20 && !IsPdfWhitespace(c))) return false;
  }
  return true;
}

std::size_t TContentLexer::FindImageEnd(std::size_t from, const TContentValue& image,
                                        std::size_t& after) const {
  const std::size_t n = text_.size();
  // A declared length is taken when "EI" stands behind it.
  const TContentValue* length = image.Find("L");
  if (!length) length = image.Find("Length");
  if (length && length->IsNumber() && length->Number >= 0 &&
      length->Number <= static_cast<double>(n - from)) {
    const std::size_t end = from + static_cast<std::size_t>(length->Number);
    std::size_t i = end;
    while (i < n && IsPdfWhitespace(At(i))) ++i;
    if (i + 1 < n && At(i) == 'E' && At(i + 1) == 'I' && PlausibleEnd(i + 2)) {
      after = i + 2;
      return end;
    }
  }
  // Otherwise the first "EI" standing alone, with plain content behind it.
  std::size_t i = from;
  while (i < n) {
    const std::size_t ei = text_.find("EI", i);
    if (ei == std::string_view::npos) break;
    if ((ei == from || IsPdfWhitespace(At(ei - 1))) && PlausibleEnd(ei + 2)) {
      after = ei + 2;
      // The whitespace in front of "EI" separates; it is not data.
      return ei > from ? ei - 1 : ei;
    }
    i = ei + 1;
  }
  after = n;
  return n;
}

}  // namespace kestrel
