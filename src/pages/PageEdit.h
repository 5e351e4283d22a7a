// Copying, deleting, moving and hiding pages of a document's page tree.
#pragma once

#include <cstdint>

namespace kestrel {

class TPDFDocument;

// Appends copies of pages first..last, the whole range `repeat` times, at
// the end of the document, and selects the first copy. A copy shares every
// indirect object with its page except its own dictionary: it keeps the
// first content stream of the page, is selected (which takes up its
// layers) and gets a new empty layer; what the page inherited from "Pages"
// nodes below the root ("Resources", "MediaBox", "CropBox", "Rotate") is
// written on the copy. False, with
// nothing copied, unless 1 <= first <= last <= page count, or when the
// document has not enough object numbers left for the copies.
bool ClonePages(TPDFDocument& doc, int32_t first, int32_t last, int32_t repeat);

// Deletes `count` pages from page `start` (the count is clamped to the
// pages there are, at least 1, and never takes the last remaining page) and
// selects page 1. Streams that only the deleted pages used are emptied
// (content) or cut to the placeholder "123" (resources), never while any
// other part of the document can still reach them; that work is done in
// batches and at the latest before the document is saved. The new page
// count, or 0 when the count did not drop by the number of pages asked
// for, or when nothing could be deleted (nothing changes then).
int32_t DeletePages(TPDFDocument& doc, int32_t start, int32_t count);

// Empties now the streams that pages deleted so far left unused.
void FinishDeletedPages(TPDFDocument& doc);

// Moves the selected page so that it becomes page `location`; the selected
// page stays selected under its old number (and later moves and hiding act
// on it where it now is). False when `location` is the selected number or
// not a page number, or the tree cannot be read.
bool MoveSelectedPage(TPDFDocument& doc, int32_t location);

// Takes the selected page out of the page tree (its objects stay) and
// selects the page now under the same number, or the last page. False for
// a document of fewer than two pages.
bool HideSelectedPage(TPDFDocument& doc);

}  // namespace kestrel
