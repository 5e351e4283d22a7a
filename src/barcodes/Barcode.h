// Linear barcodes: Code 39, EAN-13, Code 128, POSTNET and Interleaved 2 of 5.
//
// Each encoder turns the text into a bar array (elements of a width in the
// symbology's units, bar or space); one drawing routine turns any bar array
// into filled rectangles in a box on the canvas the host draws on, scaled to
// the box, optionally turned (a text ending in "/RC", "/RA" or "/RU"), with
// the extras of a symbology (EAN-13 guard bars and digits, Interleaved 2 of 5
// bearer bars). The drawing runs inside "q" ... "Q" (TStateScope), so the
// host's colours, text size and alignment are what they were afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"

namespace kestrel {

// Symbology numbers, as the host passes them.
enum class TSymbology : int32_t {
  Code39 = 1,
  Ean13 = 2,
  Code128 = 3,
  Postnet = 4,
  Interleaved2of5 = 5,
};

struct TBarElement {
  int32_t Units = 0;
  // A bar (dark); false for a space. For POSTNET every element is a bar
  // position and this says full height (false: half height).
  bool IsBar = false;
};
using TBarArray = std::vector<TBarElement>;

// Why a barcode was not drawn or measured.
enum class TBarcodeStatus {
  Ok,
  // The text cannot be encoded in the symbology (no error code).
  Refused,
  // A symbology or option outside the allowed pairs.
  BadCombination,
  // EAN-13: a character that is not a digit; a wrong check digit.
  EanCharacter,
  EanCheckDigit,
};

// The encoders. Each returns false (the array untouched) for a text the
// symbology cannot take.
TBarArray EncodeCode39(std::string_view text);
// Exactly 13 digits with the right check digit; `status` says why not.
bool EncodeEan13(std::string_view text, TBarArray& bars, TBarcodeStatus& status);
bool EncodeCode128(std::string_view text, TBarArray& bars);
// The Code 128 values the text becomes (start, data, switches, checksum),
// without the stop pattern.
std::vector<int32_t> Code128Values(std::string_view text);
bool EncodePostnet(std::string_view text, TBarArray& bars);
// `withCheckDigit`: an odd number of digits gets its check digit; without
// it the number of digits must be even.
bool EncodeInterleaved2of5(std::string_view text, bool withCheckDigit, TBarArray& bars);

int32_t TotalUnits(const TBarArray& bars);

// Draws the barcode on the canvas the host draws on (caller units and
// origin); `Ok` when drawn.
TBarcodeStatus DrawBarcode(TPDFDocument& document, double left, double top, double width,
                           double height, std::string_view text, int32_t symbology,
                           int32_t options);

// How wide the barcode becomes with `nominalWidth` per narrow element; 0
// for a text the symbology cannot take (`status` says why).
double BarcodeWidth(TPDFDocument& document, double nominalWidth, std::string_view text,
                    int32_t symbology, TBarcodeStatus& status);

}  // namespace kestrel
