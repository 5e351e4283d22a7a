/*
 * Implements the writer's out-of-line parts: the fixed-decimal number format, names and literal
 * strings appended to the text, and the edits that cut or replace it. Every change calls Touch so
 * Changed() is true; TakeBack and Assign also move ChangedFrom back so bytes they alter are not
 * reported as stored.
 */
#include "content/ContentWriter.h"

#include <algorithm>

namespace kestrel {

void TPDFContentWriter::SetPrecision(int precision) { precision_ = std::clamp(precision, 2, 8); }

void TPDFContentWriter::AppendFixedNumber(Bytes& out, double value, int precision) {
  // Fifteen significant digits (0 for what would need an exponent), then
  // padded or cut to exactly `precision` decimals.
  const std::size_t start = out.size();
  AppendExactNumber(out, value);
  std::size_t dot = out.find('.', start);
  // A whole number gets a point to pad after: 3 at precision 4 becomes "3." and then "3.0000 ".
  if (dot == Bytes::npos) {
    dot = out.size();
    out += '.';
  }
  const std::size_t want = dot + 1 + static_cast<std::size_t>(std::clamp(precision, 2, 8));
  if (out.size() > want) out.resize(want);
  while (out.size() < want) out += '0';
  out += ' ';
}

TPDFContentWriter& TPDFContentWriter::FixedNumber(double value) {
  AppendFixedNumber(text_, value, precision_);
  Touch();
  return *this;
}

TPDFContentWriter& TPDFContentWriter::Name(std::string_view name) {
  AppendNameText(text_, name);
  text_ += ' ';
  Touch();
  return *this;
}

TPDFContentWriter& TPDFContentWriter::String(std::string_view bytes) {
  AppendLiteralString(text_, bytes);
  Touch();
  return *this;
}

bool TPDFContentWriter::EndsWith(std::string_view tail) const {
  return text_.size() >= tail.size() &&
         std::string_view(text_).substr(text_.size() - tail.size()) == tail;
}

bool TPDFContentWriter::TakeBack(std::string_view tail) {
  if (!EndsWith(tail)) return false;
  text_.resize(text_.size() - tail.size());
  // Cutting "ET\n" from 100 bytes leaves 97, so ChangedFrom drops to at most 97.
  changedFrom_ = std::min(changedFrom_, text_.size());
  Touch();
  return true;
}

void TPDFContentWriter::Assign(std::string_view text) {
  text_.assign(text);
  changedFrom_ = 0;
  Touch();
}

}  // namespace kestrel
