// What the selected page does and how it is composed: its open and close
// actions (JavaScript or a viewer menu item), its thumbnail, its
// transparency group, and PostScript XObjects drawn on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// Sets the page's open ("O") or close ("C") action to run `script` (host
// text), stored as the document's JavaScript mode says: 0 a string, 1 a
// stream, 2 a Flate-compressed stream. An existing action dictionary under
// that key is reused. False for another action type or without a page.
bool SetPageJavaScript(TPDFDocument& doc, std::string_view actionType, std::string_view script);
// The script of the page's action `actionType` in host text; empty when
// there is none.
Bytes GetPageJavaScript(TPDFDocument& doc, std::string_view actionType);
// Replaces the page's actions by one that runs the viewer's menu item
// `menuItem` when the page opens. False without a page.
bool SetPageActionMenu(TPDFDocument& doc, std::string_view menuItem);

// Makes the page a transparency group in colour space 1 DeviceRGB or 2
// DeviceCMYK, isolated and knockout when those are 1. False for another
// colour space or without a page.
bool SetPageTransparencyGroup(TPDFDocument& doc, int32_t colorSpace, int32_t isolated,
                              int32_t knockout);

// Makes the image XObject that `image` refers to the page's thumbnail,
// replacing any thumbnail the page had. Takes `image` over whatever the
// result. False when there is no image reference, when it names no image
// XObject, or without a page.
bool SetPageThumbnail(TPDFDocument& doc, TPDFIndRef* image);

// A Flate-compressed PostScript XObject holding the trimmed `postScript`
// and a line feed, made indirect. Its identifier (nonzero), or 0.
int32_t NewPostScriptXObject(TPDFDocument& doc, std::string_view postScript);
// The reference to the XObject with identifier `id` made in this document,
// or nothing.
TPDFIndRef* PostScriptXObjectReference(TPDFDocument& doc, int32_t id);
// The resource name under which XObject `id` is drawn: the MD5 digest of
// the identifier's decimal text, in 32 lower-case hexadecimal digits.
Bytes PostScriptResourceName(int32_t id);
// Enters XObject `id` in the selected page's "XObject" resources under its
// name and draws it ("/name Do") through the painter. False for an
// identifier this document did not make, or without a page.
bool DrawPostScriptXObject(TPDFDocument& doc, int32_t id);

}  // namespace kestrel
