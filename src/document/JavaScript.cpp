/*
 * Builds and reads JavaScript actions stored in three places: the catalog's /Names JavaScript
 * tree, the catalog's /AA triggers and /OpenAction. Each setter builds its script value with
 * NewScriptValue, through NewJavaScriptAction or RewriteScript. Every reader goes through
 * ScriptOf, which converts the text to host form. Both ScriptOf and the setters refuse to work
 * until TPDFSecurity reports the document opened.
 */
#include "document/JavaScript.h"

#include "document/Document.h"
#include "document/NameTree.h"
#include "document/Security.h"
#include "document/TextConvert.h"

namespace kestrel {

namespace {

// The only /AA trigger keys that SetDocJavaScriptAction accepts.
constexpr std::string_view kTriggers[] = {"DC", "WS", "DS", "WP", "DP"};

TPDFDictionary* DictionaryValue(TPDFDictionary* dict, std::string_view key) {
  TPDFObject* value = dict ? dict->GetValue(key, true) : nullptr;
  return value ? value->AsDictionary() : nullptr;
}

// The catalog when there is one; reading makes nothing.
TPDFDictionary* ExistingCatalog(TPDFDocument& doc) {
  return DictionaryValue(doc.Trailer, "Root");
}

}  // namespace

TPDFObject* NewScriptValue(TPDFDocument& doc, std::string_view script) {
  TPDFStructure& pool = doc.Pool();
  const Bytes text = HostToPdfText(script);
  const int32_t mode = doc.JavaScriptMode;
  // Only modes 1 and 2 store the script as a stream held by an indirect reference; SetData's
  // second argument is true only in mode 2. Any other mode gives a direct string.
  if (mode != 1 && mode != 2) return pool.NewString(text);
  TPDFStream* stream = pool.NewStream({});
  stream->SetData(text, mode == 2);
  return doc.MakeReference(stream);
}

TPDFDictionary* NewJavaScriptAction(TPDFDocument& doc, std::string_view script, bool typed) {
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* action = pool.NewDictionary();
  // Actions stored in the name tree are built without /Type; those for /AA and /OpenAction carry
  // /Type /Action.
  if (typed) action->SetValueByName("Type", pool.SharedName("Action"));
  action->SetValueByName("S", pool.SharedName("JavaScript"));
  action->SetValueByName("JS", NewScriptValue(doc, script));
  return action;
}

bool RewriteScript(TPDFDocument& doc, TPDFDictionary* action, std::string_view script) {
  TPDFObject* present = action ? action->GetValue("JS", true) : nullptr;
  if (!present) return false;
  // An existing /JS keeps its form: a string is set in place and a stream gets new data. A /JS of
  // any other type gives false, so the caller builds a new action.
  if (TPDFString* s = present->AsString()) {
    s->SetValue(HostToPdfText(script));
    return true;
  }
  if (TPDFStream* s = present->AsStream()) {
    s->SetData(HostToPdfText(script), doc.JavaScriptMode == 2);
    return true;
  }
  return false;
}

Bytes ScriptOf(TPDFDocument& doc, TPDFDictionary* action) {
  // The strings of a document whose key is not known are not its text.
  if (!TPDFSecurity::Of(doc).Opened()) return {};
  TPDFObject* value = action ? action->GetValue("JS", true) : nullptr;
  if (!value) return {};
  if (const TPDFString* s = value->AsString()) return PdfTextToHost(s->Value());
  if (const TPDFStream* s = value->AsStream()) return PdfTextToHost(s->DecodedData());
  return {};
}

bool AddGlobalJavaScript(TPDFDocument& doc, std::string_view packageName,
                         std::string_view script) {
  if (packageName.empty() || !TPDFSecurity::Of(doc).Opened()) return false;
  const Bytes key = HostToPdfText(packageName);
  TNameTree tree(CatalogNameTree(doc, "JavaScript", true));
  // An existing package of the same name is rewritten in place; only a new name adds an entry.
  if (RewriteScript(doc, ResolvedDictionary(tree.Find(key)), script)) return true;
  TPDFDictionary* action = NewJavaScriptAction(doc, script, false);
  TPDFIndRef* ref = doc.MakeReference(action);
  if (ref && tree.Set(key, ref)) return true;
  // If the tree refuses the entry, the new reference is released and not left dangling.
  if (ref) ref->Release();
  return false;
}

Bytes GetGlobalJavaScript(TPDFDocument& doc, std::string_view packageName) {
  TNameTree tree(CatalogNameTree(doc, "JavaScript", false));
  return ScriptOf(doc, ResolvedDictionary(tree.Find(HostToPdfText(packageName))));
}

// Unlike the name and script getters, counting makes no Opened check.
int32_t GlobalJavaScriptCount(TPDFDocument& doc) {
  return TNameTree(CatalogNameTree(doc, "JavaScript", false)).Count();
}

Bytes GlobalJavaScriptPackageName(TPDFDocument& doc, int32_t index) {
  if (!TPDFSecurity::Of(doc).Opened()) return {};
  return PdfTextToHost(TNameTree(CatalogNameTree(doc, "JavaScript", false)).KeyAt(index));
}

bool SetDocJavaScriptAction(TPDFDocument& doc, std::string_view trigger, std::string_view script) {
  bool known = false;
  for (std::string_view t : kTriggers) known |= t == trigger;
  if (!known || !TPDFSecurity::Of(doc).Opened()) return false;
  TPDFDictionary* catalog = doc.Catalog();
  TPDFDictionary* aa = DictionaryValue(catalog, "AA");
  // /AA is created when the catalog has none; an existing action for the trigger is replaced.
  if (!aa) {
    aa = doc.Pool().NewDictionary();
    catalog->SetValueByName("AA", aa);
  }
  aa->SetValueByName(trigger, NewJavaScriptAction(doc, script, true));
  return true;
}

Bytes GetDocJavaScript(TPDFDocument& doc, std::string_view trigger) {
  TPDFDictionary* aa = DictionaryValue(ExistingCatalog(doc), "AA");
  return ScriptOf(doc, DictionaryValue(aa, trigger));
}

bool SetOpenActionJavaScript(TPDFDocument& doc, std::string_view script) {
  if (!TPDFSecurity::Of(doc).Opened()) return false;
  // Any existing /OpenAction, of whatever kind, is replaced.
  doc.Catalog()->SetValueByName("OpenAction", NewJavaScriptAction(doc, script, true));
  return true;
}

Bytes GetOpenActionJavaScript(TPDFDocument& doc) {
  return ScriptOf(doc, DictionaryValue(ExistingCatalog(doc), "OpenAction"));
}

}  // namespace kestrel
