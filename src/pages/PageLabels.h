// Page labels: the catalog's "PageLabels" number tree, and the label it
// gives a page.
#pragma once

#include <cstdint>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Puts under key start-1 of the number tree (made, indirect, when the
// catalog has none) a label range: style 0 none, 1 decimal, 2 upper-case
// Roman, 3 lower-case Roman, 4 upper-case letters, 5 lower-case letters;
// "St" only when `startNumber` > 0; "P" only for a prefix that is not empty
// (host text, stored as PDF text). A range already under that key is
// replaced. False for a style out of range or a start below 1.
bool AddPageLabels(TPDFDocument& doc, int32_t start, int32_t style, int32_t startNumber,
                   std::string_view prefix);
// Removes "PageLabels" from the catalog.
void ClearPageLabels(TPDFDocument& doc);
// The label of page `pageNumber` in host text: its decimal number when the
// catalog has no page labels; otherwise the range with the last key (in the
// tree's order) not above pageNumber-1 decides, and no such range gives an
// empty label.
Bytes GetPageLabel(TPDFDocument& doc, int32_t pageNumber);

// The numbering styles: Roman numerals (thousands as repeated "M") and
// letters (A..Z, AA..ZZ, AAA...), in upper or lower case; empty for values
// below 1.
Bytes RomanNumeral(int64_t value, bool upperCase);
Bytes LetterNumeral(int64_t value, bool upperCase);

}  // namespace kestrel
