// Joining open documents and copying pages between them.
//
// Pages of a source document are carried into a target document with what
// they use (contents, resources, annotations, and the objects these reach),
// each object copied once however many pages use it; nothing of the source
// that the pages do not reach comes along (its catalog, outlines, other
// pages). The source document is only read.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// `key` ("Resources", "MediaBox", "CropBox", "Rotate") of a page, or of the
// nearest node above it that has it, as that node holds it (a reference
// stays a reference); nothing when no node has it.
TPDFObject* InheritedPageEntry(TPDFDictionary* page, std::string_view key);

// The pages a range list names, in the order it names them. Every
// character other than "0123456789,-" is dropped; a number adds that page,
// "-" followed by a number n adds the pages from one after the last page
// added (1 when none was) up to n, "," separates. So "1,3-5" gives 1 3 4 5,
// "-3" gives 1 2 3, "5-3" gives 5 alone; a repeated number gives the page
// again and 0 is ignored. Numbers too large for an int32 count as its
// largest value; the list ends at limits::kMaxRangeListPages pages.
std::vector<int32_t> ParseRangeList(std::string_view text);

// Two different documents, each unencrypted or encrypted with a key that
// is known (a copy of data the key cannot decrypt would be garbage).
bool CanCopyBetween(TPDFDocument& target, TPDFDocument& source);

// Appends every page of `source` to `target`: the source's page tree
// (copied) becomes a kid of the target's root and the root's "Count" grows
// by the source's page count. Attributes each source page inherits
// ("Resources", "MediaBox", "CropBox", "Rotate") are written onto its copy.
// When the source has a form, its fields are appended to the target's
// "Fields" (and "CO"), its "DR" fonts entered into the target's, and a
// target without a form gets one. On failure the target is unchanged:
// InvalidArgument for the same document twice, BadState when either is
// encrypted with a key that is not known, NotFound when either has no page
// tree.
TStatus MergeDocuments(TPDFDocument& target, TPDFDocument& source);

// Appends to `target` one page for each entry of `pages` (page numbers of
// `source`), in that order: a copy of that source page, or a blank 612 by
// 792 page for a number that names no page. A copy gets the source page's
// "MediaBox", "CropBox", "Rotate" and "Resources" (its own or inherited)
// and all its other entries but "Parent". References to a copied page lead
// to its (first) copy, references to a page not copied to "1 0 R". When the
// source has a form, the fields with a widget on a copied page are
// appended to the target's form (made when missing); its "DR" entries are
// entered into the target's, and its other entries taken where the target
// has none.
//
// With `reuse`, the target's last page (a blank page made for the purpose)
// becomes the first of these pages instead of a new one being made.
// False, and the target unchanged, for an empty list or when either
// document has no page tree or cannot be copied from.
bool CopyPages(TPDFDocument& target, TPDFDocument& source, const std::vector<int32_t>& pages,
               bool reuse);

}  // namespace kestrel
