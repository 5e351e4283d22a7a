#include "pages/Capture.h"

#include <cmath>
#include <string>
#include <vector>

#include "Limits.h"
#include "document/ResourceName.h"
#include "document/Security.h"
#include "pages/Merge.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

constexpr std::string_view kInherited[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

// A copy of `value` for a second place in the same pool: a reference to
// the same object, or a copy of a direct value.
TPDFObject* Duplicate(TPDFStructure& pool, const TPDFObject* value) {
  if (const TPDFIndRef* ref = value->AsIndRef())
    return pool.NewReference(ref->Number, ref->Generation);
  return pool.Parse(value->Serialize());
}

// The content of the page's first layer (after its layers were combined,
// its only one), which is then emptied; false when there is none.
bool TakeCombinedContent(TPDFDictionary* page, Bytes& content) {
  TPDFArray* contents = ResolvedArray(page->GetValue("Contents"));
  TPDFObject* first = contents ? ResolvedObject(contents->Item(0)) : nullptr;
  TPDFStream* layer = first ? first->AsStream() : nullptr;
  if (!layer) return false;
  content = layer->DecodedData();
  layer->SetData({}, false);
  return true;
}

// Takes the selected page out of the page tree: its reference leaves its
// parent's "Kids" and the counts above it drop by one. Its objects stay.
bool HideSelectedPage(TPDFDocument& doc, TPDFPageTree& tree) {
  TPDFDictionary* page = tree.SelectedPageDictionary();
  TPDFDictionary* parent = tree.SelectedParent();
  TPDFArray* kids = parent ? ResolvedArray(parent->GetValue("Kids")) : nullptr;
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
    node->SetValueByName("Count", doc.Pool().NewNumber(count > 0 ? count - 1 : 0));
    if (node == root) break;
    node = ResolvedDictionary(node->GetValue("Parent"));
  }
  tree.ClearPageCache();
  return true;
}

}  // namespace

int32_t TPDFCaptureList::Capture(int32_t pageNumber, int32_t boxMode) {
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  const int32_t count = tree.PageCount();
  if (count < 2 || pageNumber < 1 || pageNumber > count) return 0;
  // The content of a document whose key is not known cannot be read.
  if (!TPDFSecurity::Of(document_).Opened()) return 0;
  TPDFDictionary* page = tree.FindPage(pageNumber);
  if (!page || !page->IsIndirect) return 0;

  // The box is found first: a page without a usable one stays as it is.
  TPDFArray* cropBox = ResolvedArray(InheritedPageEntry(page, "CropBox"));
  TPDFArray* box =
      (boxMode == 1 && cropBox) ? cropBox : ResolvedArray(InheritedPageEntry(page, "MediaBox"));
  const TPDFRectangle rect(box);
  const double width = rect.Value(TPDFRectangle::Width);
  const double height = rect.Value(TPDFRectangle::Height);
  if (!rect.IsValid() || !std::isfinite(width) || !std::isfinite(height) || width <= 0 ||
      height <= 0)
    return 0;
  std::vector<double> corners;
  for (TPDFObject* item : box->Items()) corners.push_back(item->AsNumeric()->Value());

  // The page's layers are joined into one; a page whose content does not
  // decode is not captured (and not changed).
  if (tree.SelectPage(pageNumber) != 1 || !tree.CombineLayers()) return 0;
  page = tree.SelectedPageDictionary();
  TPDFStructure& pool = document_.Pool();
  for (std::string_view key : kInherited)
    if (!page->GetValue(key))
      if (TPDFObject* value = InheritedPageEntry(page, key))
        if (TPDFObject* copy = Duplicate(pool, value)) page->SetValueByName(key, copy);
  Bytes content;
  if (!TakeCombinedContent(page, content)) return 0;

  TPDFStream* form = pool.NewStream({});
  TPDFDictionary* dict = form->Dictionary();
  dict->SetValueByName("Type", pool.SharedName("XObject"));
  dict->SetValueByName("Subtype", pool.SharedName("Form"));
  dict->SetValueByName("FormType", pool.NewNumber(1));
  TPDFArray* bbox = pool.NewNumberArray(corners, 3);
  for (TPDFObject* item : bbox->Items()) item->AsNumeric()->MarkExact();
  dict->SetValueByName("BBox", bbox);
  TPDFObject* resources = page->GetValue("Resources");
  TPDFObject* formResources = resources ? Duplicate(pool, resources) : nullptr;
  if (!formResources)
    formResources = pool.Parse("<< /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >>");
  dict->SetValueByName("Resources", formResources);
  form->SetData(content, true);
  TPDFArray* filter = pool.NewEmptyArray();
  filter->Add(pool.SharedName("FlateDecode"));
  dict->SetValueByName("Filter", filter);
  if (TPDFObject* group = page->GetValue("Group"))
    if (TPDFObject* copy = Duplicate(pool, group)) dict->SetValueByName("Group", copy);
  const TPDFIndObj* entry = document_.AddIndirect(form);
  if (!entry) {
    form->Release();
    return 0;
  }

  TPDFCapturedPage capture;
  capture.Name = NewResourceName(document_, "KestrelXO");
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

bool TPDFCaptureList::Draw(int32_t id, double left, double top, double width, double height) {
  return Draw(TPDFCanvases::Of(document_).Current(), id, left, top, width, height);
}

bool TPDFCaptureList::DrawRotated(int32_t id, double left, double top, double width,
                                  double height, double angle) {
  return DrawRotated(TPDFCanvases::Of(document_).Current(), id, left, top, width, height, angle);
}

bool TPDFCaptureList::Draw(TPDFCanvas& canvas, int32_t id, double left, double top, double width,
                           double height) {
  const TPDFCapturedPage* capture = Find(id);
  if (!capture) return false;
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double w = space.LengthToPoints(width), h = space.LengthToPoints(height);
  const double sx = w / capture->Width, sy = h / capture->Height;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(sx) || !std::isfinite(sy))
    return false;
  if (!Enter(canvas, *capture)) return false;
  // The scale is written ten times over and divided again by the next
  // matrix: one more significant digit of a small scale within the
  // decimals a number keeps. The box's lower-left corner lands on the
  // lower-left corner of the drawn area.
  TPDFContentWriter& out = canvas.Out();
  out.Op("q");
  out.Number(10 * sx).Number(0).Number(0).Number(10 * sy);
  out.Number(x - capture->XOffset * sx).Number(y - h - capture->YOffset * sy).Op("cm");
  out.Number(0.1).Number(0).Number(0).Number(0.1).Number(0).Number(0).Op("cm");
  out.Name(capture->Name).Op("Do");
  out.Op("Q");
  canvas.ContentChanged();
  return true;
}

bool TPDFCaptureList::DrawRotated(TPDFCanvas& canvas, int32_t id, double left, double top,
                                  double width, double height, double angle) {
  const TPDFCapturedPage* capture = Find(id);
  if (!capture) return false;
  const TUserSpace& space = TPDFCanvases::Of(document_).UserSpace();
  const double x = space.XToPoints(left, canvas.Width());
  const double y = space.YToPoints(top, canvas.Height());
  const double sx = space.LengthToPoints(width) / capture->Width;
  const double sy = space.LengthToPoints(height) / capture->Height;
  const double radians = angle * 3.14159265358979323846 / 180;
  const double c = std::cos(radians), s = std::sin(radians);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(sx) || !std::isfinite(sy) ||
      !std::isfinite(c) || !std::isfinite(s))
    return false;
  if (!Enter(canvas, *capture)) return false;
  // Turned counter-clockwise about (x, y), where the box's lower-left
  // corner lands: the box's offsets are taken off before the turn.
  TPDFContentWriter& out = canvas.Out();
  out.Op("q");
  out.Number(c).Number(s).Number(-s).Number(c).Raw(" ").Number(x).Number(y).Op("cm");
  out.Number(10 * sx).Number(0).Number(0).Number(10 * sy);
  out.Number(-capture->XOffset * sx).Number(-capture->YOffset * sy).Op("cm");
  out.Number(0.1).Number(0).Number(0).Number(0.1).Number(0).Number(0).Op("cm");
  out.Name(capture->Name).Op("Do");
  out.Op("Q");
  canvas.ContentChanged();
  return true;
}

bool TPDFCaptureList::Enter(TPDFCanvas& canvas, const TPDFCapturedPage& capture) {
  TPDFStructure& pool = document_.Pool();
  return canvas.AddResource(
      "XObject", capture.Name, pool.NewReference(capture.Number, capture.Generation));
}

const TPDFCapturedPage* TPDFCaptureList::Find(int32_t id) const {
  auto it = captures_.find(id);
  return it == captures_.end() ? nullptr : &it->second;
}

}  // namespace kestrel
