// Page content as a sequence of tokens: operands (numbers, names, strings,
// arrays, dictionaries, booleans, null), operators, and inline images read
// whole (their dictionary and their data). The byte classes, numbers,
// strings and names follow the object reader's rules (objects/Parser.h).
//
// Every read consumes at least one byte or ends the stream, so a loop over
// Next() always ends, whatever the text holds. Unreadable bytes (a stray
// ")" or "]", an unclosed string at the end) are stepped over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "objects/Structure.h"

namespace kestrel {

enum class ContentKind : uint8_t {
  Null,
  Boolean,
  Number,
  Name,
  String,
  Array,
  Dictionary,
  Operator,
  // Items: the image dictionary as for Dictionary (abbreviated keys as
  // written); Text: the data between "ID" and "EI".
  InlineImage,
};

struct TContentValue {
  ContentKind Kind = ContentKind::Null;
  bool Boolean = false;
  // A string written in hexadecimal.
  bool Hex = false;
  // An inline image whose data was longer than limits::kMaxInlineImageData
  // (Text is then empty).
  bool Truncated = false;
  double Number = 0;
  // Name (without "/", "#xx" decoded), string bytes, operator word, inline
  // image data.
  Bytes Text;
  // Array items; for a dictionary, keys (names) and values alternating.
  std::vector<TContentValue> Items;

  bool IsNumber() const { return Kind == ContentKind::Number; }
  bool IsName() const { return Kind == ContentKind::Name; }
  bool IsOperator(std::string_view word) const {
    return Kind == ContentKind::Operator && Text == word;
  }
  // The value under `key` in a dictionary (or inline image); nullptr when
  // there is none or this is not one.
  const TContentValue* Find(std::string_view key) const;
  // Dictionary entries, for walking them.
  std::size_t EntryCount() const { return Items.size() / 2; }
};

class TContentLexer {
 public:
  explicit TContentLexer(std::string_view text) : text_(text) {}

  // The next token into `out`; false at the end of the text.
  bool Next(TContentValue& out);
  // Bytes read so far.
  std::size_t Position() const { return pos_; }

 private:
  unsigned char At(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }
  void SkipBlanks();
  // Reads one value or operator word at the current position (blanks
  // skipped); false, with at least one byte consumed, when the bytes there
  // make nothing (a stray delimiter), and false at the end.
  bool ReadValue(TContentValue& out, int depth);
  void ReadArray(TContentValue& out, int depth);
  void ReadDictionary(TContentValue& out, int depth);
  // Behind "BI": the image's entries up to "ID", then its data and "EI".
  void ReadInlineImage(TContentValue& out);
  // Where the data that starts at `from` ends: the position of the "EI"
  // that closes it (or the end of the text); `after` is set behind "EI".
  std::size_t FindImageEnd(std::size_t from, const TContentValue& image, std::size_t& after) const;
  bool PlausibleEnd(std::size_t ei) const;

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace kestrel
