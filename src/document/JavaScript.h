// Document-level JavaScript: scripts stored by the document's JavaScript
// storage mode, the catalog's "JavaScript" name tree of named scripts, the
// document's additional actions ("AA") and the open action.
//
// Scripts arrive as host text and are stored as PDF text; they are read
// back as host text.
#pragma once

#include <cstdint>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

// A new value holding `script` as the document's JavaScript storage mode
// says: a literal string (mode 0), or a reference to a new indirect stream,
// plain (mode 1) or Flate-compressed (mode 2).
TPDFObject* NewScriptValue(TPDFDocument& doc, std::string_view script);
// A new direct action "S" /JavaScript with "JS" stored as above; `typed`
// adds "Type" /Action first.
TPDFDictionary* NewJavaScriptAction(TPDFDocument& doc, std::string_view script, bool typed);
// Writes `script` over the "JS" of `action` when that is a string (the
// string takes the new text) or a stream (rewritten, compressed in mode 2);
// false, and nothing changes, for anything else.
bool RewriteScript(TPDFDocument& doc, TPDFDictionary* action, std::string_view script);
// The script of an action's "JS" (a string, or a stream's decoded data) as
// host text; empty for anything else, and in a document whose key is not
// known.
Bytes ScriptOf(TPDFDocument& doc, TPDFDictionary* action);

// Scripts are added only to a document that is not encrypted or whose key
// is known (see TPDFSecurity::Opened); the setters give false otherwise.
//
// Named scripts in the catalog's "JavaScript" tree. Adding to a package
// that exists rewrites its script when its action holds one; otherwise (a
// new package, or one whose entry holds no script) a new indirect action
// is entered under the name. False for an empty package name.
bool AddGlobalJavaScript(TPDFDocument& doc, std::string_view packageName,
                         std::string_view script);
Bytes GetGlobalJavaScript(TPDFDocument& doc, std::string_view packageName);
int32_t GlobalJavaScriptCount(TPDFDocument& doc);
// The index-th (1-based) package name; empty when out of range (and in a
// document whose key is not known, whose names are not its text).
Bytes GlobalJavaScriptPackageName(TPDFDocument& doc, int32_t index);

// The catalog's additional actions: `trigger` is one of "DC" (before
// closing), "WS" (before saving), "DS" (after saving), "WP" (before
// printing), "DP" (after printing); false for any other. A new action
// replaces the trigger's earlier one.
bool SetDocJavaScriptAction(TPDFDocument& doc, std::string_view trigger, std::string_view script);
Bytes GetDocJavaScript(TPDFDocument& doc, std::string_view trigger);

// The catalog's "OpenAction" becomes a direct JavaScript action.
bool SetOpenActionJavaScript(TPDFDocument& doc, std::string_view script);
Bytes GetOpenActionJavaScript(TPDFDocument& doc);

}  // namespace kestrel
