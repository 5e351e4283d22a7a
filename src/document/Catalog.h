// The catalog's viewer settings (page mode, page layout, viewer
// preferences), its open action, and the rules for custom entries of the
// catalog and the information dictionary.
#pragma once

#include <cstdint>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Page mode: 0 UseNone, 1 UseOutlines, 2 UseThumbs, 3 FullScreen. Setting
// takes a choice out of range as 0; reading gives 0 for a missing or
// unknown name.
void SetPageMode(TPDFDocument& doc, int32_t mode);
int32_t GetPageMode(TPDFDocument& doc);
// Page layout: 0 SinglePage, 1 OneColumn, 2 TwoColumnLeft, 3 TwoColumnRight.
void SetPageLayout(TPDFDocument& doc, int32_t layout);
int32_t GetPageLayout(TPDFDocument& doc);

// Viewer preferences. Options 1 to 6 are the flags HideToolbar,
// HideMenubar, HideWindowUI, FitWindow, CenterWindow and DisplayDocTitle
// (values 0 or 1); option 7 is NonFullScreenPageMode (0 UseNone,
// 1 UseOutlines, 2 UseThumbs). False for an option or value out of range.
bool SetViewerPreference(TPDFDocument& doc, int32_t option, int32_t value);
// The present value, 0 when unset or out of range.
int32_t GetViewerPreference(TPDFDocument& doc, int32_t option);

// Makes the open action a go-to action to `page` (an indirect page
// dictionary) whose height is `pageHeight` points: zoom -1 fits the page,
// -2 fits its width at the top, otherwise the page's top left at zoom/100.
void SetOpenActionGoTo(TPDFDocument& doc, const TPDFDictionary& page, double pageHeight,
                       int32_t zoom);
// The destination array of a go-to open action, or nothing.
TPDFArray* OpenActionDestination(TPDFDocument& doc);
// Makes the open action a named action running the viewer's menu item.
void SetOpenActionNamed(TPDFDocument& doc, std::string_view menuItem);

// Keys that custom information leaves to the information setters of their
// own ("Author", "Title", ...). A key that is the start of one of them
// ("Tit") counts too.
bool IsStandardInfoKey(std::string_view key);
// Catalog keys that custom catalog entries may not touch.
bool IsReservedCatalogKey(std::string_view key);
// The keys of the information dictionary (location 1, leaving out the
// standard entries and the dates) or of the catalog (location 2, leaving
// out the reserved keys), each quoted, separated by commas.
Bytes CustomKeys(TPDFDocument& doc, int32_t location);

}  // namespace kestrel
