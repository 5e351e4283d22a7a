// Name trees of whole files: load, read the catalog's "EmbeddedFiles",
// "JavaScript" and "Dests" trees key by key, add keys below, among and
// above the present ones, and check that each added key is found and
// counted; then the document's scripts, attachments and metadata through
// the exported functions. A file that saves to something that loads must
// still do so after the trees changed. Nothing may
// crash or hang, whatever the "Kids", "Limits" and "Names" of the file say.
#include <cstdlib>
#include <string>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/NameTree.h"
#include "document/Save.h"
#include "frame/API.h"

namespace {

using namespace kestrel;

// Keys read per tree: enough for real trees, few enough to stay quick.
constexpr int kMostKeys = 200;

bool Reloads(TPDFDocument& doc) {
  const Bytes saved = WriteToString(doc);
  TPDFDocument again;
  return !saved.empty() && ReadFromText(again, saved);
}

void Exercise(TPDFDocument& doc, std::string_view treeName) {
  TNameTree tree(CatalogNameTree(doc, treeName, false));
  const int count = tree.Count();
  for (int i = 1; i <= count && i <= kMostKeys; ++i) tree.Find(tree.KeyAt(i));
  TNameTree writable(CatalogNameTree(doc, treeName, true));
  int expected = writable.Count();
  const Bytes middle = writable.KeyAt(expected / 2 + 1) + "~";
  for (const Bytes& key : {Bytes("\x01"), middle, Bytes("\xFF\xFF")}) {
    TPDFObject* value = doc.Pool().NewNull();
    const bool present = writable.Find(key) != nullptr;
    if (writable.Add(key, value)) {
      if (present || !writable.Find(key)) std::abort();
      ++expected;
    } else {
      value->Release();
    }
    if (writable.Count() != expected) std::abort();
  }
}

}  // namespace

KESTREL_FUZZ_TARGET(nametrees) {
  const Bytes text(reinterpret_cast<const char*>(data), size);
  TPDFDocument doc;
  if (!ReadFromText(doc, text)) return 0;
  const bool reloads = Reloads(doc);
  for (const char* tree : {"EmbeddedFiles", "JavaScript", "Dests"}) Exercise(doc, tree);
  if (reloads && !Reloads(doc)) std::abort();

  TKestrel0712 api;
  if (api.LoadFromString(text) != 1) return 0;
  const int32_t scripts = api.GlobalJavaScriptCount();
  for (int32_t i = 1; i <= scripts && i <= kMostKeys; ++i)
    api.GetGlobalJavaScript(api.GlobalJavaScriptPackageName(i));
  api.AddGlobalJavaScript("Fuzz", "x();");
  api.GetDocJavaScript("WS");
  api.GetOpenActionJavaScript();
  api.GetDocumentMetadata();
  api.RetrieveCustomDataToString("Custom", 2);
  return 0;
}
