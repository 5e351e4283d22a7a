// The PDF syntax reader's helpers. The reader itself is the pool's
// TPDFStructure::Parse (defined in Parser.cpp); this header adds the pieces
// that loaders need around it: the header of an indirect object
// ("12 0 obj"), the location of a stream's data behind its dictionary, and
// the conversion of hexadecimal text to bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

// Byte classes of PDF syntax as the reader uses them.
// Whitespace: NUL, tab, line feed, form feed, carriage return, space.
bool IsPdfWhitespace(unsigned char c);
// Bytes that end a name or keyword: % ( ) / < > [ ] { (not the closing brace).
bool IsPdfDelimiter(unsigned char c);

// The value of a number token. Tokens without "." of at most 8 characters
// are read as a plain decimal integer ("-" alone is 0). Any other token is
// its integer part as a 64-bit integer plus the first nine fraction digits
// (".5" and "5." are fine, "-.5" is -0.5). An integer part too large for 64
// bits saturates at the largest 64-bit value. A token that is not well
// formed (a byte other than digits, "." and "-", a "-" after the first
// place, or two points) is 0.
double NumberTokenValue(std::string_view token);
// End of the number token starting at `from` in `text` (a "-", "." or digit
// there): the first byte, then digits and at most one ".".
std::size_t NumberTokenEnd(std::string_view text, std::size_t from);

// Strings and names as the reader takes them apart; the content lexer uses
// the same rules.
// Where the literal string whose "(" is at `open` in `text` ends: the
// position of its closing ")" (balanced parentheses; a backslash hides the
// parenthesis or backslash behind it, except as the last byte but one of
// the text), or npos when it is not closed.
std::size_t LiteralStringEnd(std::string_view text, std::size_t open);
// The bytes of a literal string's text between its parentheses: escapes
// (octal, \n \r \t \b \f, \( \) \\, a backslash before a line end) undone,
// CR and CR LF read as LF; a backslash before any other byte stays.
Bytes DecodeLiteralString(std::string_view raw);
// The bytes of a hexadecimal string's text between "<" and ">": bytes that
// are no hexadecimal digit are skipped, an odd last digit counts as
// followed by 0.
Bytes DecodeHexString(std::string_view digits);
// A name's bytes from its text behind "/": "#" and two hexadecimal digits
// stand for one byte; a "#" without them stays.
Bytes DecodeNameText(std::string_view raw);

// What stands in front of an indirect object's body: "12 0 obj ...".
struct ObjectHeader {
  double Number = 0;
  double Generation = 0;
  // "obj" when the header is well formed; otherwise whatever word stood in
  // its place (up to the next whitespace byte).
  std::string_view Word;
  // The rest of the text behind the word and the whitespace after it; a
  // view into the text passed to ReadObjectHeader.
  std::string_view Body;

  // True when the header names object `number` generation `generation`.
  bool Matches(int32_t number, int32_t generation) const {
    return Word == "obj" && Number == number && Generation == generation;
  }
};

// Reads the header of an indirect object's text: everything up to the first
// digit or "." is dropped, then the object number (a run of digits and "."),
// again everything up to the next digit or ".", the generation, whitespace,
// and the word. "obj" directly followed by "<<" or "[" counts as the word
// "obj"; otherwise the word runs to the next whitespace byte.
ObjectHeader ReadObjectHeader(std::string_view text);

// Where a stream's data lies inside the body of its indirect object; both
// offsets count from the start of the body.
struct StreamBodySpan {
  std::size_t Start = 0;
  std::size_t Length = 0;

  std::string_view DataIn(std::string_view body) const { return body.substr(Start, Length); }
};

// Looks up the object a reference names (for a "Length" given as a
// reference); nullptr when there is no such object.
using ReferenceLookup = std::function<const TPDFObject*(int32_t number, int32_t generation)>;

// Reads one object from the start of `text` into `pool`, as
// TPDFStructure::Parse does, and sets `end` to the position right behind the
// last byte the reading used (for a dictionary: behind its ">>").
TPDFObject* ParseObjectAt(TPDFStructure& pool, std::string_view text, std::size_t& end);

// Locates the data of a stream whose dictionary `dict` was parsed from
// `body` and ended at `dictionaryEnd`. Needs a "stream" behind the end of
// the dictionary and an "endstream" behind that (the letters inside the
// dictionary, in a name or a string, do not count); the byte behind that
// "stream" must be a line feed (data starts behind it) or a carriage return
// (data starts behind it and behind a line feed that follows it). "Length"
// must be a number, or a reference that `lookup` turns into a number; its
// value is rounded to an integer and the data cut at the end of the body.
// std::nullopt when the object is not a stream.
std::optional<StreamBodySpan> LocateStreamBody(std::string_view body, std::size_t dictionaryEnd,
                                               const TPDFDictionary& dict,
                                               const ReferenceLookup& lookup);
// The same, parsing the body itself (in a pool of its own) to find the
// dictionary; not a stream when the body does not hold a dictionary.
std::optional<StreamBodySpan> LocateStreamBody(std::string_view body,
                                               const ReferenceLookup& lookup);

// The value of a hexadecimal digit (either case), or -1 for any other byte.
int HexValue(unsigned char c);

// Converts hexadecimal text in angle brackets ("<48656C6C6F>") to bytes:
// only letters and digits count (upper-cased), an odd count gets a "0"
// behind, each pair gives one byte and a pair that is not hexadecimal gives
// 0. Text that does not start with "<" and end with ">" gives no bytes.
Bytes HexTextToBytes(std::string_view text);

}  // namespace kestrel
