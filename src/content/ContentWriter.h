// The operator writer: content-stream text in the library's one number
// format, shared by page content, form XObjects, appearance streams and the
// canvases that draw on them.
//
// Each number is written with at most Precision() decimals, cut and not
// rounded, trailing zeros and point dropped, exponents and non-finite values
// written as 0, and one space after it ("612 ", "0.3333 ", "-2.25 "). Names
// get a slash and a space ("/KestrelGS0a1b2c3d "), strings are literal
// strings with no space after them, and Op ends a line with its operator.
// Strings built to be written later use AppendNumber / AppendFixedNumber.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "objects/Structure.h"

namespace kestrel {

// Content-stream text in the library's number format, with a note of which
// part of it changed since it was last stored somewhere.
class TPDFContentWriter {
 public:
  explicit TPDFContentWriter(int precision = 4) { SetPrecision(precision); }

  // Decimals written by Number (2..8).
  int Precision() const { return precision_; }
  // Clamped to 2..8.
  void SetPrecision(int precision);

  // ---- writing; each returns the writer so that a line reads left to right
  // The number and one space.
  TPDFContentWriter& Number(double value) {
    AppendNumber(text_, value, precision_);
    Touch();
    return *this;
  }
  // The number with exactly Precision() decimals (cut, trailing zeros
  // kept) and one space: 3 gives "3.0000 ".
  TPDFContentWriter& FixedNumber(double value);
  // A name: "/", the escaped bytes, one space.
  TPDFContentWriter& Name(std::string_view name);
  // A literal string, "(" escaped bytes ")", with no space after it.
  TPDFContentWriter& String(std::string_view bytes);
  // The operator and a line feed.
  TPDFContentWriter& Op(std::string_view op) {
    text_ += op;
    text_ += '\n';
    Touch();
    return *this;
  }
  // The operator and a space, for operators that share a line ("q " before
  // text kept on its line).
  TPDFContentWriter& Word(std::string_view op) {
    text_ += op;
    text_ += ' ';
    Touch();
    return *this;
  }
  // The operator with nothing after it: the end of a string kept to be
  // written later as one line (the pending settings: "1 w 0 J 0 j").
  TPDFContentWriter& LastOp(std::string_view op) {
    text_ += op;
    Touch();
    return *this;
  }
  // Text as it is, and text followed by a line feed.
  TPDFContentWriter& Raw(std::string_view text) {
    text_ += text;
    Touch();
    return *this;
  }
  TPDFContentWriter& Line(std::string_view text) {
    text_ += text;
    text_ += '\n';
    Touch();
    return *this;
  }

  // ---- the text
  const Bytes& Text() const { return text_; }
  // Hands the text over, leaving the writer empty.
  Bytes TakeText() {
    changedFrom_ = 0;
    Touch();
    return std::move(text_);
  }
  std::size_t Size() const { return text_.size(); }
  bool EndsWith(std::string_view tail) const;
  // Removes `tail` from the end when the text ends with it; false (and
  // nothing changes) otherwise. Text uses it to continue the previous text
  // object by taking back its "ET\n".
  bool TakeBack(std::string_view tail);
  // Replaces the whole text.
  void Assign(std::string_view text);

  // ---- change tracking, for the one who stores the text
  // True when the text changed since MarkStored.
  bool Changed() const { return changed_; }
  // Bytes before this position are as they were at MarkStored.
  std::size_t ChangedFrom() const { return changedFrom_; }
  void MarkStored() {
    changed_ = false;
    changedFrom_ = text_.size();
  }

  // Number formats on their own, for strings built to be written later.
  static void AppendNumber(Bytes& out, double value, int precision) {
    kestrel::AppendNumber(out, value, precision);
    out += ' ';
  }
  static void AppendFixedNumber(Bytes& out, double value, int precision);

 private:
  void Touch() { changed_ = true; }

  Bytes text_;
  int precision_ = 4;
  bool changed_ = false;
  std::size_t changedFrom_ = 0;
};

}  // namespace kestrel
