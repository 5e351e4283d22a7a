#include "pages/Merge.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Limits.h"
#include "document/Document.h"
#include "document/ObjectCopy.h"
#include "document/Security.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

// Page attributes a page may inherit from the nodes above it.
constexpr std::string_view kInherited[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

TPDFDictionary* ExistingCatalog(TPDFDocument& doc) {
  return ResolvedDictionary(doc.Trailer->GetValue("Root"));
}

struct ObjectId {
  int32_t Number = 0;
  int32_t Generation = 0;
};

// The page dictionaries of a document in page order, by their numbers.
std::vector<ObjectId> PageIds(TPDFDocument& doc) {
  std::vector<ObjectId> ids;
  TPDFPageTree::Of(doc).ForEachPage([&](TPDFDictionary* page, int32_t) {
    ids.push_back(page->IsIndirect ? ObjectId{page->IndirectNumber, page->IndirectGeneration}
                                   : ObjectId{});
  });
  return ids;
}

TPDFDictionary* Resolve(TPDFDocument& doc, const ObjectId& id) {
  if (id.Number <= 0) return nullptr;
  TPDFObject* obj = doc.ResolveIndirect(id.Number, id.Generation);
  return obj ? obj->AsDictionary() : nullptr;
}

// The indirect "Pages" root of a document, or nothing.
TPDFDictionary* IndirectRoot(TPDFDocument& doc) {
  TPDFDictionary* root = doc.PagesRoot();
  return root && root->IsIndirect ? root : nullptr;
}

// Appends `refs` to the root's "Kids" and adds `count` to the pages the
// root holds. A "Count" that cannot be true is settled to the counted pages
// first, so that a lie is not carried on; the sum stays an int32.
void AppendToRoot(TPDFDocument& doc, TPDFDictionary* root, const std::vector<TPDFObject*>& refs,
                  int32_t count) {
  TPDFStructure& pool = doc.Pool();
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  tree.SettleRootCount();
  const int64_t before = std::max(tree.PageCount(), 0);
  TPDFArray* kids = ResolvedArray(root->GetValue("Kids"));
  if (!kids) {
    kids = pool.NewEmptyArray();
    root->SetValueByName("Kids", kids);
  }
  kids->Reserve(static_cast<int>(refs.size()));
  for (TPDFObject* ref : refs) kids->Add(ref);
  const int64_t after = std::min<int64_t>(before + std::max(count, 0), INT32_MAX);
  root->SetValueByName("Count", pool.NewNumber(static_cast<int32_t>(after)));
  tree.ClearPageCache();
}

TPDFArray* NumberBox(TPDFStructure& pool, double width, double height) {
  return pool.NewNumberArray(std::vector<double>{0, 0, width, height}, 3);
}

// Makes `page` a blank 612 by 792 page of the library's own form, with an
// empty content stream carrying the library's marker.
void MakeBlank(TPDFDocument& doc, TPDFDictionary* page) {
  TPDFStructure& pool = doc.Pool();
  page->SetValueByName("MediaBox", NumberBox(pool, 612, 792));
  page->SetValueByName("CropBox", NumberBox(pool, 612, 792));
  page->SetValueByName("Rotate", pool.NewNumber(0));
  if (TPDFObject* resources = pool.Parse("<< /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >>"))
    page->SetValueByName("Resources", resources);
  TPDFStream* content = pool.NewStream(Bytes());
  content->Dictionary()->SetValueByName("LC", pool.SharedName("Kstl"));
  TPDFArray* contents = pool.NewEmptyArray();
  if (TPDFIndRef* ref = doc.MakeReference(content)) contents->Add(ref);
  page->SetValueByName("Contents", contents);
}

// `name` when `dict` has no such key, else `name` with the first free
// suffix "_1", "_2", ...
Bytes FreeName(const TPDFDictionary* dict, const Bytes& name) {
  if (dict->IndexOf(name) < 0) return name;
  for (int i = 1;; ++i) {
    Bytes candidate = name + "_" + std::to_string(i);
    if (dict->IndexOf(candidate) < 0) return candidate;
  }
}

bool NameCharacter(char c) {
  return c > ' ' && c != '/' && c != '(' && c != ')' && c != '<' && c != '>' && c != '[' &&
         c != ']' && c != '{' && c != '}' && c != '%' && c != 127;
}

// `appearance` (a default appearance string such as "/F1 12 Tf 0 g") with
// every font name that `renames` holds replaced by its new name.
Bytes RenameFonts(std::string_view appearance, const std::unordered_map<Bytes, Bytes>& renames) {
  Bytes out;
  for (std::size_t i = 0; i < appearance.size();) {
    if (appearance[i] != '/') {
      out += appearance[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < appearance.size() && NameCharacter(appearance[end])) ++end;
    const Bytes name(appearance.substr(i + 1, end - i - 1));
    auto it = renames.find(name);
    out += '/';
    out += it == renames.end() ? name : it->second;
    i = end;
  }
  return out;
}

// Carries the source's form into the target: the fields `keep` accepts
// are appended to the target's "Fields" (and their entries of "CO" to its
// "CO"), and the target gets the source's other form entries where it has
// none. A target without a form gets one, whose "NeedAppearances" is the
// source's. "XFA" stays behind: it describes the source's whole form, not
// the fields carried over.
//
// The fonts of the source's "DR" join the target's. One whose name the
// target uses for another font comes in under a new name, and the
// appearance strings ("DA") of the carried fields are rewritten to match,
// so that neither document's fields change their font; carried top-level
// fields that took the source form's "DA" get it written on them. Other
// "DR" entries join where the name is free.
void CarryForm(TPDFDocument& target, TPDFDocument& source, TObjectCopier& copier,
               const std::function<bool(TPDFObject*)>& keep) {
  TPDFDictionary* sourceForm = ResolvedDictionary(ExistingCatalog(source)->GetValue("AcroForm"));
  if (!sourceForm) return;
  TPDFStructure& pool = target.Pool();
  TPDFDictionary* catalog = target.Catalog();
  TPDFDictionary* form = ResolvedDictionary(catalog->GetValue("AcroForm"));
  const bool fresh = !form;
  if (!form) {
    form = pool.NewDictionary();
    form->SetValueByName("Fields", pool.NewEmptyArray());
    TPDFObject* need = sourceForm->GetValue("NeedAppearances", true);
    form->SetValueByName("NeedAppearances",
                         pool.NewBoolean(need && need->AsBoolean() && need->AsBoolean()->Value));
    TPDFIndRef* ref = target.MakeReference(form);
    if (!ref) return;
    catalog->SetValueByName("AcroForm", ref);
  }
  auto targetArray = [&](std::string_view key) {
    TPDFArray* array = ResolvedArray(form->GetValue(key));
    if (!array) {
      array = pool.NewEmptyArray();
      form->SetValueByName(key, array);
    }
    return array;
  };
  std::vector<TPDFObject*> carried;
  if (TPDFArray* fields = ResolvedArray(sourceForm->GetValue("Fields"))) {
    TPDFArray* into = targetArray("Fields");
    for (TPDFObject* field : fields->Items()) {
      if (!keep(field)) continue;
      TPDFObject* copy = copier.Copy(field);
      into->Add(copy);
      carried.push_back(copy);
    }
  }
  if (TPDFArray* order = ResolvedArray(sourceForm->GetValue("CO"))) {
    TPDFArray* into = targetArray("CO");
    for (TPDFObject* field : order->Items())
      if (keep(field)) into->Add(copier.Copy(field));
  }
  std::unordered_map<Bytes, Bytes> renames;
  if (TPDFDictionary* resources = ResolvedDictionary(sourceForm->GetValue("DR"))) {
    TPDFDictionary* into = ResolvedDictionary(form->GetValue("DR"));
    if (!into) {
      into = pool.NewDictionary();
      form->SetValueByName("DR", into);
    }
    for (const TPDFDictionary::Entry& kind : resources->Entries()) {
      const Bytes& kindName = kind.Key->Value();
      TPDFDictionary* entries = ResolvedDictionary(kind.Value);
      TPDFDictionary* intoEntries = ResolvedDictionary(into->GetValue(kindName));
      if (!entries || !intoEntries) {
        if (!into->GetValue(kindName)) into->SetValueByName(kindName, copier.Copy(kind.Value));
        continue;
      }
      for (const TPDFDictionary::Entry& e : entries->Entries()) {
        const Bytes& name = e.Key->Value();
        TPDFObject* present = intoEntries->GetValue(name);
        TPDFObject* copy = copier.Copy(e.Value);
        if (!present) {
          intoEntries->SetValueByName(name, copy);
        } else if (SameTarget(present, copy)) {
          copy->Release();
        } else if (kindName == "Font") {
          const Bytes renamed = FreeName(intoEntries, name);
          intoEntries->SetValueByName(renamed, copy);
          renames[name] = renamed;
        } else {
          copy->Release();
        }
      }
    }
  }
  // The carried fields' appearance strings, in the target's copies.
  const TPDFObject* sourceAppearance = sourceForm->GetValue("DA", true);
  const TPDFObject* targetAppearance = form->GetValue("DA", true);
  const bool sameDefault = fresh || (sourceAppearance && targetAppearance &&
                                     sourceAppearance->Serialize() == targetAppearance->Serialize());
  std::unordered_set<const TPDFDictionary*> visited;
  std::vector<std::pair<TPDFDictionary*, int>> work;
  for (TPDFObject* copy : carried)
    if (TPDFDictionary* field = ResolvedDictionary(copy)) {
      // A top-level field that took the source form's default appearance
      // keeps it under the target's form.
      if (!field->GetValue("DA") && sourceAppearance && sourceAppearance->AsString() && !sameDefault)
        field->SetValueByName("DA", pool.NewString(sourceAppearance->AsString()->Value()));
      work.emplace_back(field, 0);
    }
  while (!renames.empty() && !work.empty()) {
    auto [field, depth] = work.back();
    work.pop_back();
    // A field with resources of its own finds its fonts there, under the
    // names it always used: it and the fields below it are left alone.
    if (!visited.insert(field).second || depth > limits::kMaxObjectDepth || field->GetValue("DR"))
      continue;
    if (TPDFObject* da = field->GetValue("DA", true))
      if (TPDFString* s = da->AsString()) s->SetValue(RenameFonts(s->Value(), renames));
    if (TPDFArray* kids = ResolvedArray(field->GetValue("Kids")))
      for (TPDFObject* kid : kids->Items())
        if (TPDFDictionary* k = ResolvedDictionary(kid)) work.emplace_back(k, depth + 1);
  }
  for (const TPDFDictionary::Entry& e : sourceForm->Entries()) {
    const Bytes& key = e.Key->Value();
    if (key == "Fields" || key == "CO" || key == "DR" || key == "XFA" || form->GetValue(key))
      continue;
    form->SetValueByName(key, copier.Copy(e.Value));
    if (key == "DA" && !renames.empty()) {
      TPDFObject* appearance = form->GetValue("DA", true);
      if (TPDFString* s = appearance ? appearance->AsString() : nullptr)
        s->SetValue(RenameFonts(s->Value(), renames));
    }
  }
}

// Carries the source's optional content into the target, so that the
// carried pages show and hide their layers as they did: the groups the
// carried pages use (all of them with `all`) join the target's "OCGs", the
// ones the source's default configuration hides join the target's "OFF",
// and with `all` its "Order" joins the target's. A target without optional
// content gets it.
void CarryOptionalContent(TPDFDocument& target, TPDFDocument& source, TObjectCopier& copier,
                          bool all) {
  TPDFDictionary* sourceProperties =
      ResolvedDictionary(ExistingCatalog(source)->GetValue("OCProperties"));
  TPDFArray* groups =
      sourceProperties ? ResolvedArray(sourceProperties->GetValue("OCGs")) : nullptr;
  if (!groups) return;
  TPDFDictionary* sourceConfig = ResolvedDictionary(sourceProperties->GetValue("D"));
  auto carried = [&](TPDFObject* group) {
    const TPDFIndRef* ref = group ? group->AsIndRef() : nullptr;
    return ref && (all || copier.TargetNumber(ref->Number, ref->Generation) != 0);
  };
  std::vector<TPDFObject*> taken;
  for (TPDFObject* group : groups->Items())
    if (carried(group)) taken.push_back(group);
  if (taken.empty()) return;

  TPDFStructure& pool = target.Pool();
  TPDFDictionary* catalog = target.Catalog();
  TPDFDictionary* properties = ResolvedDictionary(catalog->GetValue("OCProperties"));
  if (!properties) {
    properties = pool.NewDictionary();
    catalog->SetValueByName("OCProperties", properties);
  }
  auto arrayIn = [&](TPDFDictionary* dict, std::string_view key) {
    TPDFArray* array = ResolvedArray(dict->GetValue(key));
    if (!array) {
      array = pool.NewEmptyArray();
      dict->SetValueByName(key, array);
    }
    return array;
  };
  TPDFDictionary* config = ResolvedDictionary(properties->GetValue("D"));
  if (!config) {
    config = pool.NewDictionary();
    properties->SetValueByName("D", config);
  }
  TPDFArray* intoGroups = arrayIn(properties, "OCGs");
  for (TPDFObject* group : taken) intoGroups->Add(copier.Copy(group));
  // Which of the carried groups start hidden: those the source lists as
  // "OFF", or, when it starts with everything off, those it does not list
  // as "ON".
  auto listed = [&](std::string_view key) {
    std::unordered_set<int32_t> numbers;
    if (TPDFArray* list = sourceConfig ? ResolvedArray(sourceConfig->GetValue(key)) : nullptr)
      for (TPDFObject* item : list->Items())
        if (const TPDFIndRef* ref = item->AsIndRef()) numbers.insert(ref->Number);
    return numbers;
  };
  TPDFObject* base = sourceConfig ? sourceConfig->GetValue("BaseState", true) : nullptr;
  const bool baseOff = base && base->AsName() && base->AsName()->Value() == "OFF";
  const std::unordered_set<int32_t> on = listed("ON"), off = listed("OFF");
  TPDFArray* hidden = nullptr;
  for (TPDFObject* group : taken) {
    const int32_t number = group->AsIndRef()->Number;
    if (baseOff ? on.count(number) == 0 : off.count(number) != 0) {
      if (!hidden) hidden = arrayIn(config, "OFF");
      hidden->Add(copier.Copy(group));
    }
  }
  if (TPDFArray* order =
          all && sourceConfig ? ResolvedArray(sourceConfig->GetValue("Order")) : nullptr) {
    TPDFArray* into = arrayIn(config, "Order");
    for (TPDFObject* item : order->Items()) into->Add(copier.Copy(item));
  }
}

}  // namespace

TPDFObject* InheritedPageEntry(TPDFDictionary* page, std::string_view key) {
  TPDFDictionary* node = page;
  std::unordered_set<const TPDFDictionary*> seen;
  for (int depth = 0; node && depth <= limits::kMaxPageTreeDepth; ++depth) {
    if (TPDFObject* value = node->GetValue(key)) return value;
    if (!seen.insert(node).second) break;
    node = ResolvedDictionary(node->GetValue("Parent"));
  }
  return nullptr;
}

std::vector<int32_t> ParseRangeList(std::string_view text) {
  std::vector<int32_t> pages;
  int32_t last = 0;
  bool dash = false;
  std::size_t i = 0;
  auto full = [&] { return static_cast<int32_t>(pages.size()) >= limits::kMaxRangeListPages; };
  while (i < text.size() && !full()) {
    const char c = text[i];
    if (c == ',') {
      dash = false;
      ++i;
    } else if (c == '-') {
      dash = true;
      ++i;
    } else if (c >= '0' && c <= '9') {
      int64_t n = 0;
      // A run of digits, read with the characters the list drops skipped.
      for (; i < text.size(); ++i) {
        const char d = text[i];
        if (d == ',' || d == '-') break;
        if (d < '0' || d > '9') continue;
        n = std::min<int64_t>(n * 10 + (d - '0'), INT32_MAX);
      }
      const auto number = static_cast<int32_t>(n);
      if (dash) {
        for (int64_t p = int64_t{last} + 1; p <= number && !full(); ++p)
          pages.push_back(static_cast<int32_t>(p));
        if (number > last) last = number;
      } else if (number > 0) {
        pages.push_back(number);
        last = number;
      }
      dash = false;
    } else {
      ++i;
    }
  }
  return pages;
}

bool CanCopyBetween(TPDFDocument& target, TPDFDocument& source) {
  // An encrypted document takes part once its key is known: its objects
  // are read decrypted, and new objects of an encrypted target are
  // encrypted when it is saved.
  for (TPDFDocument* doc : {&target, &source})
    if (!TPDFSecurity::Of(*doc).Opened()) return false;
  return &target != &source;
}

TStatus MergeDocuments(TPDFDocument& target, TPDFDocument& source) {
  if (&target == &source) return {TError::InvalidArgument, "a document merged into itself"};
  if (!CanCopyBetween(target, source))
    return {TError::BadState, "encrypted with a key that is not known"};
  TPDFDictionary* root = IndirectRoot(target);
  TPDFDictionary* sourceCatalog = ExistingCatalog(source);
  TPDFObject* sourceRootValue = sourceCatalog ? sourceCatalog->GetValue("Pages") : nullptr;
  const TPDFIndRef* sourceRoot = sourceRootValue ? sourceRootValue->AsIndRef() : nullptr;
  if (!root) return {TError::NotFound, "the target has no indirect page tree root"};
  if (!sourceRoot || !ResolvedDictionary(sourceRootValue))
    return {TError::NotFound, "the source has no indirect page tree root"};
  const int32_t count = TPDFPageTree::Of(source).PageCount();
  const std::vector<ObjectId> pages = PageIds(source);

  TObjectCopier copier(target, source);
  TPDFObject* rootCopy = copier.Reference(sourceRoot->Number, sourceRoot->Generation);
  copier.Finish();
  TPDFDictionary* copiedRoot = ResolvedDictionary(rootCopy);
  if (!copiedRoot) {
    rootCopy->Release();
    return {TError::Damaged, "the source's page tree root did not copy"};
  }
  TPDFStructure& pool = target.Pool();
  copiedRoot->SetValueByName("Parent",
                             pool.NewReference(root->IndirectNumber, root->IndirectGeneration));
  // Below the target's root the pages must not take up its attributes:
  // what each page inherited in the source is written onto its copy.
  for (const ObjectId& id : pages) {
    TPDFDictionary* page = Resolve(source, id);
    const int32_t copyNumber = copier.TargetNumber(id.Number, id.Generation);
    TPDFDictionary* copy = copyNumber ? Resolve(target, {copyNumber, 0}) : nullptr;
    if (!page || !copy) continue;
    for (std::string_view key : kInherited)
      if (!page->GetValue(key))
        if (TPDFObject* value = InheritedPageEntry(page, key)) copy->SetValueByName(key, copier.Copy(value));
  }
  CarryForm(target, source, copier, [](TPDFObject*) { return true; });
  CarryOptionalContent(target, source, copier, true);
  copier.Finish();
  AppendToRoot(target, root, {rootCopy}, count);
  return {};
}

bool CopyPages(TPDFDocument& target, TPDFDocument& source, const std::vector<int32_t>& pages,
               bool reuse) {
  if (pages.empty() || !CanCopyBetween(target, source)) return false;
  TPDFDictionary* root = IndirectRoot(target);
  if (!root || !source.PagesRoot()) return false;
  TPDFPageTree& tree = TPDFPageTree::Of(target);
  TPDFDictionary* reused = nullptr;
  if (reuse) {
    reused = tree.FindPage(tree.PageCount());
    if (!reused || !reused->IsIndirect) return false;
  }
  const std::vector<ObjectId> sourcePages = PageIds(source);
  auto sourcePage = [&](int32_t p) {
    return p >= 1 && static_cast<std::size_t>(p) <= sourcePages.size() &&
                   sourcePages[static_cast<std::size_t>(p) - 1].Number > 0
               ? sourcePages[static_cast<std::size_t>(p) - 1]
               : ObjectId{};
  };
  TPDFStructure& pool = target.Pool();
  TObjectCopier copier(target, source);

  // Every target page is made (and numbered) first, so that references
  // between the copied pages lead to the copies.
  std::vector<TPDFDictionary*> made(pages.size(), nullptr);
  std::vector<TPDFObject*> refs;
  refs.reserve(pages.size());
  for (std::size_t j = 0; j < pages.size(); ++j) {
    TPDFDictionary* page = (j == 0 && reused) ? reused : pool.NewDictionary();
    if (page != reused) {
      page->SetValueByName("Type", pool.SharedName("Page"));
      page->SetValueByName("Parent",
                           pool.NewReference(root->IndirectNumber, root->IndirectGeneration));
      TPDFIndRef* ref = target.MakeReference(page);
      if (!ref) return false;
      refs.push_back(ref);
    }
    made[j] = page;
    const ObjectId from = sourcePage(pages[j]);
    if (from.Number > 0 && !copier.TargetNumber(from.Number, from.Generation))
      copier.Redirect(from.Number, from.Generation, page->IndirectNumber, page->IndirectGeneration);
  }
  // Pages (and page tree nodes) that are not copied are not dragged along.
  copier.RedirectOther = [](const TPDFObject& obj, int32_t& number, int32_t& generation) {
    const TPDFDictionary* dict = obj.AsDictionary();
    const Bytes type = dict ? dict->TypeName() : Bytes();
    if (type != "Page" && type != "Pages") return false;
    number = 1;
    generation = 0;
    return true;
  };

  for (std::size_t j = 0; j < pages.size(); ++j) {
    TPDFDictionary* page = made[j];
    TPDFDictionary* from = Resolve(source, sourcePage(pages[j]));
    if (!from) {
      if (page != reused) MakeBlank(target, page);
      continue;
    }
    if (page == reused) {
      std::vector<Bytes> keys;
      for (const TPDFDictionary::Entry& e : page->Entries())
        if (e.Key->Value() != "Type" && e.Key->Value() != "Parent") keys.push_back(e.Key->Value());
      for (const Bytes& key : keys) page->RemoveKey(key);
    }
    TPDFObject* mediaBox = InheritedPageEntry(from, "MediaBox");
    page->SetValueByName("MediaBox",
                         mediaBox ? copier.Copy(mediaBox) : NumberBox(pool, 612, 792));
    TPDFObject* cropBox = InheritedPageEntry(from, "CropBox");
    if (!cropBox) cropBox = mediaBox;
    page->SetValueByName("CropBox", cropBox ? copier.Copy(cropBox) : NumberBox(pool, 612, 792));
    TPDFObject* rotate = InheritedPageEntry(from, "Rotate");
    page->SetValueByName("Rotate", rotate ? copier.Copy(rotate) : pool.NewNumber(0));
    if (TPDFObject* resources = InheritedPageEntry(from, "Resources"))
      page->SetValueByName("Resources", copier.Copy(resources));
    for (const TPDFDictionary::Entry& e : from->Entries()) {
      const Bytes& key = e.Key->Value();
      if (key == "Parent" || key == "MediaBox" || key == "CropBox" || key == "Rotate" ||
          key == "Resources")
        continue;
      page->SetValueByName(key, copier.Copy(e.Value));
    }
  }
  copier.Finish();
  // A field comes along when a widget of it did, which brought the field
  // (through the widget's "Parent" chain) with it.
  CarryForm(target, source, copier, [&copier](TPDFObject* field) {
    const TPDFIndRef* ref = field ? field->AsIndRef() : nullptr;
    return ref && copier.TargetNumber(ref->Number, ref->Generation) != 0;
  });
  CarryOptionalContent(target, source, copier, false);
  copier.Finish();
  AppendToRoot(target, root, refs, static_cast<int32_t>(refs.size()));
  return true;
}

}  // namespace kestrel
