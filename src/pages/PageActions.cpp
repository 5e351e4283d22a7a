/*
 * Implements the selected page's open/close actions, menu action, transparency group and
 * thumbnail, plus a per-document registry of PostScript XObjects. Each page function gets the
 * selected page dictionary from TPDFPageTree and writes objects made from the document's pool into
 * it. NewPostScriptXObject files the new stream's object number and generation under a fresh
 * handle in a document state. PostScriptXObjectReference and DrawPostScriptXObject look that
 * handle up there, so an identifier works only in the document that made it.
 */
#include "pages/PageActions.h"

#include <string>
#include <unordered_map>

#include "document/Digest.h"
#include "document/Document.h"
#include "document/TextConvert.h"
#include "objects/Handles.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {

// A null dictionary, a missing key or a value that is no dictionary all give nullptr, so lookups
// can be chained as GetPageJavaScript does.
TPDFDictionary* DictionaryValue(TPDFDictionary* dict, std::string_view key) {
  TPDFObject* value = dict ? dict->GetValue(key, true) : nullptr;
  return value ? value->AsDictionary() : nullptr;
}

// Drops every byte up to and including the space from both ends, control characters included; for
// example "\t 1 0 moveto\n" becomes "1 0 moveto".
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The PostScript XObjects a document made, by identifier.
class TPDFPostScriptXObjects : public TDocumentState {
 public:
  explicit TPDFPostScriptXObjects(TPDFDocument&) {}
  static TPDFPostScriptXObjects& Of(TPDFDocument& d) { return d.State<TPDFPostScriptXObjects>(); }
  // Holds the object number and generation rather than the stream, so each lookup builds a fresh
  // reference.
  std::unordered_map<int32_t, TPageNodeRef> Objects;
};

}  // namespace

bool SetPageJavaScript(TPDFDocument& doc, std::string_view actionType, std::string_view script) {
  // The action type is checked before the page is looked up, so a bad type fails even without a
  // page.
  if (actionType != "O" && actionType != "C") return false;
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  if (!page) return false;
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* actions = DictionaryEntry(pool, page, "AA");
  TPDFDictionary* action = DictionaryEntry(pool, actions, actionType);
  // Only "Type", "S" and "JS" are written, so a reused action becomes a JavaScript action while
  // its other entries stay.
  action->SetValueByName("Type", pool.SharedName("Action"));
  action->SetValueByName("S", pool.SharedName("JavaScript"));
  const Bytes text = HostToPdfText(script);
  TPDFObject* value = nullptr;
  // Mode 1 gives a plain stream and mode 2 a compressed one; any other mode, 0 included, stores a
  // string.
  if (doc.JavaScriptMode == 1 || doc.JavaScriptMode == 2) {
    TPDFStream* stream = pool.NewStream({});
    stream->SetData(text, doc.JavaScriptMode == 2);
    // The stream is put in as a reference, since PDF streams must be indirect objects.
    value = doc.MakeReference(stream);
  } else {
    value = pool.NewString(text);
  }
  action->SetValueByName("JS", value);
  return true;
}

Bytes GetPageJavaScript(TPDFDocument& doc, std::string_view actionType) {
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  TPDFDictionary* action = DictionaryValue(DictionaryValue(page, "AA"), actionType);
  TPDFObject* script = action ? action->GetValue("JS", true) : nullptr;
  if (!script) return {};
  if (const TPDFString* s = script->AsString()) return PdfTextToHost(s->Value());
  // A stream script is read through its decoded data, so compressed scripts come back as text.
  if (const TPDFStream* s = script->AsStream()) return PdfTextToHost(s->DecodedData());
  return {};
}

bool SetPageActionMenu(TPDFDocument& doc, std::string_view menuItem) {
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  if (!page) return false;
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* named = pool.NewDictionary();
  named->SetValueByName("S", pool.SharedName("Named"));
  named->SetValueByName("N", pool.NewName(menuItem));
  TPDFDictionary* actions = pool.NewDictionary();
  actions->SetValueByName("O", named);
  // The whole "AA" dictionary is replaced, so any close action the page had is dropped.
  page->SetValueByName("AA", actions);
  return true;
}

bool SetPageTransparencyGroup(TPDFDocument& doc, int32_t colorSpace, int32_t isolated,
                              int32_t knockout) {
  if (colorSpace != 1 && colorSpace != 2) return false;
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  if (!page) return false;
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* group = pool.NewDictionary();
  group->SetValueByName("Type", pool.SharedName("Group"));
  group->SetValueByName("S", pool.SharedName("Transparency"));
  group->SetValueByName("CS", pool.SharedName(colorSpace == 1 ? "DeviceRGB" : "DeviceCMYK"));
  // Only the value 1 sets these flags; 0, 2 or any other value gives false.
  group->SetValueByName("I", pool.NewBoolean(isolated == 1));
  group->SetValueByName("K", pool.NewBoolean(knockout == 1));
  page->SetValueByName("Group", group);
  // Transparency groups came with PDF 1.4.
  doc.RaiseVersion("1.4");
  return true;
}

bool SetPageThumbnail(TPDFDocument& doc, TPDFIndRef* image) {
  if (!image) return false;
  TPDFObject* target = image->Resolve();
  const TPDFStream* stream = target ? target->AsStream() : nullptr;
  TPDFDictionary* page = TPDFPageTree::Of(doc).SelectedPageDictionary();
  const TPDFObject* subtype = stream ? stream->Dictionary()->GetValue("Subtype", true) : nullptr;
  const TPDFName* kind = subtype ? subtype->AsName() : nullptr;
  if (!page || !kind || kind->Value() != "Image") {
    // `image` is released on every failing path and kept by the page otherwise, so the caller
    // never releases it.
    image->Release();
    return false;
  }
  page->SetValueByName("Thumb", image);
  return true;
}

int32_t NewPostScriptXObject(TPDFDocument& doc, std::string_view postScript) {
  TPDFStructure& pool = doc.Pool();
  TPDFStream* stream = pool.NewStream({});
  stream->Dictionary()->SetValueByName("Subtype", pool.SharedName("PS"));
  Bytes data(Trimmed(postScript));
  // The line feed follows the trimmed text, so "  showpage " is stored as "showpage\n".
  data += '\n';
  stream->SetData(data, true);
  TPDFIndObj* entry = doc.AddIndirect(stream);
  if (!entry) {
    stream->Release();
    return 0;
  }
  const int32_t id = NewHandleValue();
  // With a handle of 0 nothing is registered, and the 0 result signals failure.
  if (id != 0) TPDFPostScriptXObjects::Of(doc).Objects[id] = {entry->Number, entry->Generation};
  return id;
}

TPDFIndRef* PostScriptXObjectReference(TPDFDocument& doc, int32_t id) {
  const auto& objects = TPDFPostScriptXObjects::Of(doc).Objects;
  auto it = objects.find(id);
  if (it == objects.end()) return nullptr;
  return doc.Pool().NewReference(it->second.Number, it->second.Generation);
}

Bytes PostScriptResourceName(int32_t id) { return MD5Hex(std::to_string(id)); }

bool DrawPostScriptXObject(TPDFDocument& doc, int32_t id) {
  TPDFIndRef* ref = PostScriptXObjectReference(doc, id);
  if (!ref) return false;
  const Bytes name = PostScriptResourceName(id);
  // The resource is entered before anything is drawn, so a failure here leaves the content stream
  // unchanged.
  if (!TPDFPageTree::Of(doc).AddResource("XObject", name, ref)) return false;
  TPDFPainter& painter = TPDFPainter::Of(doc);
  painter.Out().Name(name).Op("Do");
  painter.ContentChanged();
  return true;
}

}  // namespace kestrel
