// Optional content groups and the default configuration.
#include "pages/OptionalContent.h"

#include <vector>

#include "Limits.h"
#include "content/ContentWriter.h"
#include "document/Digest.h"
#include "document/TextConvert.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {

// True only when `item` is itself a reference with the same number and generation. A null item, or
// a direct dictionary equal to the group, never matches.
bool SameReference(const TPDFObject* item, const TPDFIndRef& ref) {
  const TPDFIndRef* r = item ? item->AsIndRef() : nullptr;
  return r && r->Number == ref.Number && r->Generation == ref.Generation;
}

// Removes every item of `array` that refers to `ref`; with `depth` >= 0
// arrays inside it (by reference too) are searched as well, down to the
// order limit. `seen` keeps an array met twice from being searched again.
void RemoveReferences(TPDFArray* array, const TPDFIndRef& ref, int depth,
                      std::vector<const TPDFArray*>& seen) {
  if (!array) return;
  for (const TPDFArray* a : seen)
    if (a == array) return;
  seen.push_back(array);
  // Walks from the last item to the first so that Delete(i) shifts only items already visited.
  // Going forward over [A, ref, ref] would delete index 1, move the second ref into index 1, and
  // then step past it.
  for (int i = array->Count() - 1; i >= 0; --i) {
    TPDFObject* item = array->Item(i);
    if (SameReference(item, ref)) {
      array->Delete(i);
      continue;
    }
    // A depth of -1 searches only this array, since "ON" and "OFF" are flat lists. "Order" starts
    // at 0, and each nested array goes one level deeper. Arrays nested more than
    // limits::kMaxOptionalContentOrderDepth levels below "Order" are not searched.
    if (depth >= 0 && depth < limits::kMaxOptionalContentOrderDepth)
      if (TPDFArray* inner = ResolvedArray(item))
        RemoveReferences(inner, ref, depth + 1, seen);
  }
}

void RemoveFromConfiguration(TPDFDictionary* config, const TPDFIndRef& ref) {
  // A missing configuration, or an entry of "Configs" that is not a dictionary, is skipped.
  if (!config) return;
  std::vector<const TPDFArray*> seen;
  RemoveReferences(ResolvedArray(config->GetValue("ON")), ref, -1, seen);
  // Each list starts with an empty record, so an array met under "ON" is still searched when it is
  // reached again under "OFF" or "Order".
  seen.clear();
  RemoveReferences(ResolvedArray(config->GetValue("OFF")), ref, -1, seen);
  seen.clear();
  RemoveReferences(ResolvedArray(config->GetValue("Order")), ref, 0, seen);
}

}  // namespace

TPDFDictionary* TOptionalContent::Properties() {
  TPDFDictionary* catalog = document_.Catalog();
  // Null when there is no catalog, or when "OCProperties" is not a dictionary either directly or
  // through a reference.
  return catalog ? ResolvedDictionary(catalog->GetValue("OCProperties")) : nullptr;
}

int32_t TOptionalContent::IdOfReference(int32_t number, int32_t generation) {
  // The number goes in the high 32 bits and the generation in the low 32 bits. Both go through
  // uint32_t so that a negative value cannot sign-extend over the other half. For example, 5 0
  // gives 0x0000000500000000.
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) |
                       static_cast<uint32_t>(generation);
  auto it = ids_.find(key);
  // A cached identifier is returned only while the handle table still finds it. Otherwise a new
  // reference is registered, and the cache entry is overwritten.
  if (it != ids_.end() && document_.ObjectHandles.Find(it->second)) return it->second;
  // The reference itself is what the identifier names; nothing holds it,
  // so it lives as long as the document's objects.
  TPDFIndRef* ref = document_.Pool().NewReference(number, generation);
  if (!ref) return 0;
  ref->HasHandle = true;
  const int32_t id = document_.ObjectHandles.IdOf(ref);
  // An identifier of 0 is not cached, so a failed registration is tried again on the next call.
  if (id != 0) ids_[key] = id;
  return id;
}

TPDFIndRef* TOptionalContent::Find(int32_t id) {
  TPDFObject* found = id != 0 ? document_.ObjectHandles.Find(id) : nullptr;
  TPDFIndRef* ref = found ? found->AsIndRef() : nullptr;
  // A reference whose object no longer resolves counts as unknown, so every caller treats a
  // deleted group like an identifier never issued.
  return ref && ref->Resolve() ? ref : nullptr;
}

int32_t TOptionalContent::NewGroup(std::string_view hostName) {
  TPDFDictionary* catalog = document_.Catalog();
  if (!catalog) return 0;
  TPDFStructure& pool = document_.Pool();
  document_.RaiseVersion("1.5");
  TPDFDictionary* properties = ResolvedDictionary(catalog->GetValue("OCProperties"));
  // "OCProperties" is made as an indirect object and entered in the catalog by reference. "D"
  // below is stored directly inside it.
  if (!properties) {
    properties = pool.NewDictionary();
    TPDFIndRef* ref = document_.MakeReference(properties);
    if (!ref) return 0;
    catalog->SetValueByName("OCProperties", ref);
  }
  TPDFDictionary* config = ResolvedDictionary(properties->GetValue("D"));
  if (!config) {
    config = pool.NewDictionary();
    properties->SetValueByName("D", config);
  }
  // A value that is missing, or that does not resolve to an array, is replaced by a new empty
  // array under the same key.
  auto arrayIn = [&](TPDFDictionary* dict, std::string_view key) {
    TPDFArray* array = ResolvedArray(dict->GetValue(key));
    if (!array) {
      array = pool.NewEmptyArray();
      dict->SetValueByName(key, array);
    }
    return array;
  };
  TPDFArray* groups = arrayIn(properties, "OCGs");
  TPDFArray* order = arrayIn(config, "Order");
  TPDFDictionary* group = pool.NewDictionary();
  group->SetValueByName("Type", pool.SharedName("OCG"));
  group->SetValueByName("Name", pool.NewString(HostToPdfText(hostName)));
  TPDFIndRef* ref = document_.MakeReference(group);
  if (!ref) return 0;
  // The number and generation are read before `ref` is added to "OCGs". "Order" is then given a
  // reference object of its own to the same group.
  const int32_t number = ref->Number, generation = ref->Generation;
  groups->Add(ref);
  order->Add(pool.NewReference(number, generation));
  // The identifier names a third reference, one held by neither array, which is why Delete can
  // remove every array entry without losing the reference it compares against.
  return IdOfReference(number, generation);
}

int32_t TOptionalContent::Count() {
  TPDFDictionary* properties = Properties();
  TPDFArray* groups = properties ? ResolvedArray(properties->GetValue("OCGs")) : nullptr;
  // Counts every entry of "OCGs", including entries that are not references, whose IdAt gives 0.
  return groups ? groups->Count() : 0;
}

int32_t TOptionalContent::IdAt(int32_t index) {
  TPDFDictionary* properties = Properties();
  TPDFArray* groups = properties ? ResolvedArray(properties->GetValue("OCGs")) : nullptr;
  // `index` is 1-based: 1 is item 0, and Count() is the last item. Zero, negative or larger values
  // give 0.
  if (!groups || index < 1 || index > groups->Count()) return 0;
  const TPDFIndRef* ref = groups->Item(index - 1)->AsIndRef();
  return ref ? IdOfReference(ref->Number, ref->Generation) : 0;
}

Bytes TOptionalContent::Name(int32_t id) {
  TPDFIndRef* ref = Find(id);
  TPDFDictionary* group = ref ? ResolvedDictionary(ref) : nullptr;
  TPDFObject* name = group ? group->GetValue("Name", true) : nullptr;
  const TPDFString* text = name ? name->AsString() : nullptr;
  // The stored string is converted from PDF text to host text. A "Name" that is not a string gives
  // an empty result.
  return text ? PdfTextToHost(text->Value()) : Bytes();
}

bool TOptionalContent::SetVisible(int32_t id, bool visible) {
  TPDFIndRef* ref = Find(id);
  TPDFDictionary* properties = Properties();
  TPDFDictionary* config = properties ? ResolvedDictionary(properties->GetValue("D")) : nullptr;
  if (!ref || !config) return false;
  TPDFStructure& pool = document_.Pool();
  // "OFF" is made up front because it carries every hidden group once "BaseState" becomes "ON".
  TPDFArray* off = ResolvedArray(config->GetValue("OFF"));
  if (!off) {
    off = pool.NewEmptyArray();
    config->SetValueByName("OFF", off);
  }
  TPDFObject* base = config->GetValue("BaseState", true);
  const TPDFName* baseName = base ? base->AsName() : nullptr;
  if (baseName && baseName->Value() == "OFF") {
    // Every group started hidden unless "ON" listed it; keep those hidden
    // when the base state turns to on.
    TPDFArray* on = ResolvedArray(config->GetValue("ON"));
    TPDFArray* groups = ResolvedArray(properties->GetValue("OCGs"));
    if (groups)
      for (TPDFObject* item : groups->Items()) {
        const TPDFIndRef* g = item->AsIndRef();
        if (!g) continue;
        bool listedOn = false, listedOff = false;
        if (on)
          for (const TPDFObject* o : on->Items()) listedOn = listedOn || SameReference(o, *g);
        for (const TPDFObject* o : off->Items()) listedOff = listedOff || SameReference(o, *g);
        if (!listedOn && !listedOff) off->Add(pool.NewReference(g->Number, g->Generation));
      }
  }
  // With the base state on, every group outside "OFF" is shown, so "ON" says nothing more and is
  // dropped. From here on the hidden state lives only in "OFF".
  config->SetValueByName("BaseState", pool.SharedName("ON"));
  config->RemoveKey("ON");
  std::vector<const TPDFArray*> seen;
  // Any earlier entries of the group are removed first. Showing a group therefore clears it from
  // "OFF", and hiding it leaves exactly one entry.
  RemoveReferences(off, *ref, -1, seen);
  if (!visible) off->Add(pool.NewReference(ref->Number, ref->Generation));
  return true;
}

bool TOptionalContent::Delete(int32_t id) {
  TPDFIndRef* ref = Find(id);
  TPDFDictionary* properties = Properties();
  TPDFArray* groups = properties ? ResolvedArray(properties->GetValue("OCGs")) : nullptr;
  if (!groups) return false;
  // An unknown identifier with an existing "OCGs" array counts as success, since there is nothing
  // to remove.
  if (!ref) return true;
  // The identifier's own reference is held by no array, so the removals
  // below never let go of it.
  const TPDFIndRef& target = *ref;
  std::vector<const TPDFArray*> seen;
  RemoveReferences(groups, target, -1, seen);
  RemoveFromConfiguration(ResolvedDictionary(properties->GetValue("D")), target);
  // Each alternate configuration is cleaned the same way as the default one.
  if (TPDFArray* configs = ResolvedArray(properties->GetValue("Configs")))
    for (TPDFObject* item : configs->Items())
      RemoveFromConfiguration(ResolvedDictionary(item), target);
  return true;
}

Bytes TOptionalContent::PropertyName(const TPDFIndRef& group) {
  // The seed is the raw bytes of the group's "Name" string followed by its reference. For example,
  // "Layer" and 12 0 give "Layer12 0 R". The result depends on both, so separate calls for the
  // same group yield the same resource name.
  Bytes seed;
  if (TPDFDictionary* dict = ResolvedDictionary(const_cast<TPDFIndRef*>(&group)))
    if (TPDFObject* name = dict->GetValue("Name", true))
      if (const TPDFString* text = name->AsString()) seed = text->Value();
  seed += std::to_string(group.Number) + " " + std::to_string(group.Generation) + " R";
  return "KestrelOCG" + MD5Hex(seed).substr(0, 8);
}

bool TOptionalContent::SetLayerOptional(int32_t id) {
  TPDFIndRef* ref = Find(id);
  if (!ref) return false;
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  if (!tree.SelectedPageDictionary() || !tree.CurrentLayerStream()) return false;
  tree.StoreUnsavedDrawing();
  const Bytes name = PropertyName(*ref);
  // The resource is entered before the content is rewritten. If AddResource fails, the page
  // content is left as it was.
  if (!tree.AddResource("Properties", name,
                        document_.Pool().NewReference(ref->Number, ref->Generation)))
    return false;
  Bytes text = tree.PageContent();
  // A trailing newline is dropped and a space written before "EMC", so the last operator of the
  // layer stays apart from "EMC".
  if (!text.empty() && text.back() == '\n') text.pop_back();
  TPDFContentWriter wrapped(document_.Pool().Precision());
  // The layer goes between "q" and "Q", so graphics state it changes does not carry past the
  // marked sequence.
  wrapped.Word("q").Name("OC").Name(name).Word("BDC").Raw(text).Raw(" ").Word("EMC").Word("Q");
  tree.SetPageContent(wrapped.Text());
  TPDFPainter::Of(document_).MarkAllPending();
  return true;
}

bool TOptionalContent::SetOptional(TPDFDictionary* target, int32_t id) {
  TPDFIndRef* ref = Find(id);
  if (!ref || !target) return false;
  // Replaces any "OC" the target already had.
  target->SetValueByName("OC", document_.Pool().NewReference(ref->Number, ref->Generation));
  return true;
}

bool TOptionalContent::SetFieldOptional(TPDFDictionary* field, int32_t id) {
  if (!field || !Find(id)) return false;
  // Only kids whose "Subtype" is "Widget" get "OC". Kids that are child fields are passed over,
  // and so are their own widgets.
  bool kidWidgets = false;
  if (TPDFArray* kids = ResolvedArray(field->GetValue("Kids")))
    for (TPDFObject* item : kids->Items()) {
      TPDFDictionary* kid = ResolvedDictionary(item);
      TPDFObject* subtype = kid ? kid->GetValue("Subtype", true) : nullptr;
      if (subtype && subtype->AsName() && subtype->AsName()->Value() == "Widget") {
        SetOptional(kid, id);
        kidWidgets = true;
      }
    }
  // Short-circuits: the field itself is given "OC" only when no widget kid was found, that is,
  // when it is its own widget.
  return kidWidgets || SetOptional(field, id);
}

}  // namespace kestrel
