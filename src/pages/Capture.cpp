#include "pages/Capture.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Limits.h"
#include "document/Digest.h"
#include "pages/Merge.h"
#include "pages/PageTree.h"
#include "platform/Clock.h"

namespace kestrel {

namespace {

constexpr std::string_view kInherited[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

TPDFObject* Resolved(TPDFObject* value) {
  if (TPDFIndRef* ref = value ? value->AsIndRef() : nullptr) return ref->Resolve();
  return value;
}

TPDFDictionary* DictOf(TPDFObject* value) {
  value = Resolved(value);
  return value ? value->AsDictionary() : nullptr;
}

TPDFArray* ArrayOf(TPDFObject* value) {
  value = Resolved(value);
  return value ? value->AsArray() : nullptr;
}

// A copy of `value` for a second place in the same pool: a reference to
// the same object, or a copy of a direct value.
TPDFObject* Duplicate(TPDFStructure& pool, const TPDFObject* value) {
  if (const TPDFIndRef* ref = value->AsIndRef())
    return pool.NewReference(ref->Number, ref->Generation);
  return pool.Parse(value->Serialize());
}

// The page's content: the decoded text of its content streams joined one
// space apart, inside "q" and "Q".
Bytes JoinedContent(TPDFDictionary* page) {
  std::vector<TPDFObject*> parts;
  TPDFObject* contents = Resolved(page->GetValue("Contents"));
  if (TPDFArray* array = contents ? contents->AsArray() : nullptr)
    parts.assign(array->Items().begin(), array->Items().end());
  else if (contents)
    parts.push_back(contents);
  Bytes joined;
  for (TPDFObject* part : parts) {
    TPDFObject* layer = Resolved(part);
    TPDFStream* stream = layer ? layer->AsStream() : nullptr;
    if (!stream) continue;
    if (!joined.empty()) joined += ' ';
    joined += stream->DecodedData();
  }
  return "q\n" + joined + "\nQ\n";
}

// "KestrelXO" and the first eight lower-case hexadecimal digits of the MD5
// digest of the present moment, one random byte, the document's resource
// counter (raised first) and its identity.
Bytes CaptureName(TPDFDocument& doc) {
  static std::mt19937 random{std::random_device{}()};
  ++doc.ResourceCounter;
  char seed[96];
  std::snprintf(seed, sizeof seed, "%.15g %u %d %d", platform::LocalSerialDateNow(),
                static_cast<unsigned>(random() & 255), doc.ResourceCounter, doc.Id);
  return "KestrelXO" + MD5Hex(seed).substr(0, 8);
}

// Takes the selected page out of the page tree: its reference leaves its
// parent's "Kids" and the counts above it drop by one. Its objects stay.
bool HideSelectedPage(TPDFDocument& doc, TPDFPageTree& tree) {
  TPDFDictionary* page = tree.SelectedPageDictionary();
  TPDFDictionary* parent = tree.SelectedParent();
  TPDFArray* kids = parent ? ArrayOf(parent->GetValue("Kids")) : nullptr;
  if (!page || !kids) return false;
  TPDFObject* held = nullptr;
  for (TPDFObject* kid : kids->Items()) {
    const TPDFIndRef* ref = kid->AsIndRef();
    if (ref && ref->Number == page->IndirectNumber && ref->Generation == page->IndirectGeneration) {
      held = kid;
      break;
    }
  }
  if (!held) return false;
  kids->Remove(held, false);
  TPDFDictionary* root = doc.PagesRoot();
  TPDFDictionary* node = parent;
  for (int depth = 0; node && depth <= limits::kMaxPageTreeDepth; ++depth) {
    const int32_t count = node->GetInteger("Count", 0);
    TPDFDocument::ReplaceValue(node, "Count", doc.Pool().NewNumber(count > 0 ? count - 1 : 0));
    if (node == root) break;
    node = DictOf(node->GetValue("Parent"));
  }
  tree.ClearPageCache();
  return true;
}

}  // namespace

int32_t TPDFCaptureList::Capture(int32_t pageNumber, int32_t boxMode) {
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  const int32_t count = tree.PageCount();
  if (count < 2 || pageNumber < 1 || pageNumber > count) return 0;
  if (tree.SelectPage(pageNumber) != 1) return 0;
  TPDFDictionary* page = tree.SelectedPageDictionary();
  if (!page || !page->IsIndirect) return 0;

  // The box is found first: a page without a usable one stays as it is.
  TPDFArray* cropBox = ArrayOf(InheritedPageEntry(page, "CropBox"));
  TPDFArray* box = (boxMode == 1 && cropBox) ? cropBox : ArrayOf(InheritedPageEntry(page, "MediaBox"));
  const TPDFRectangle rect(box);
  const double width = rect.Value(TPDFRectangle::Width);
  const double height = rect.Value(TPDFRectangle::Height);
  if (!rect.IsValid() || !std::isfinite(width) || !std::isfinite(height) || width <= 0 ||
      height <= 0)
    return 0;

  TPDFStructure& pool = document_.Pool();
  for (std::string_view key : kInherited)
    if (!page->GetValue(key))
      if (TPDFObject* value = InheritedPageEntry(page, key))
        if (TPDFObject* copy = Duplicate(pool, value)) page->SetValueByName(key, copy);

  TPDFStream* form = pool.NewStream({});
  TPDFDictionary* dict = form->Dictionary();
  dict->SetValueByName("Type", pool.SharedName("XObject"));
  dict->SetValueByName("Subtype", pool.SharedName("Form"));
  dict->SetValueByName("FormType", pool.NewNumber(1));
  std::vector<double> corners;
  for (TPDFObject* item : box->Items()) corners.push_back(item->AsNumeric()->Value());
  TPDFArray* bbox = pool.NewNumberArray(corners, 3);
  for (TPDFObject* item : bbox->Items()) item->AsNumeric()->MarkExact();
  dict->SetValueByName("BBox", bbox);
  TPDFObject* resources = page->GetValue("Resources");
  TPDFObject* formResources = resources ? Duplicate(pool, resources) : nullptr;
  if (!formResources)
    formResources = pool.Parse("<< /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >>");
  dict->SetValueByName("Resources", formResources);
  form->SetData(JoinedContent(page), true);
  TPDFArray* filter = pool.NewEmptyArray();
  filter->Add(pool.SharedName("FlateDecode"));
  TPDFDocument::ReplaceValue(dict, "Filter", filter);
  if (TPDFObject* group = page->GetValue("Group"))
    if (TPDFObject* copy = Duplicate(pool, group)) dict->SetValueByName("Group", copy);
  const TPDFIndObj* entry = document_.AddIndirect(form);
  if (!entry) {
    form->Release();
    return 0;
  }

  TPDFCapturedPage capture;
  capture.Name = CaptureName(document_);
  capture.Number = entry->Number;
  capture.Generation = entry->Generation;
  capture.Width = width;
  capture.Height = height;
  capture.XOffset = rect.Value(TPDFRectangle::Left);
  capture.YOffset = rect.Value(TPDFRectangle::Bottom);

  HideSelectedPage(document_, tree);
  tree.SelectPage(std::min(pageNumber, tree.PageCount()));
  const int32_t id = NewHandleValue();
  if (id == 0) return 0;
  captures_.emplace(id, std::move(capture));
  return id;
}

const TPDFCapturedPage* TPDFCaptureList::Find(int32_t id) const {
  auto it = captures_.find(id);
  return it == captures_.end() ? nullptr : &it->second;
}

}  // namespace kestrel
