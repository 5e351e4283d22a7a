#include "pages/PageLabels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Limits.h"
#include "document/Document.h"
#include "document/TextConvert.h"

namespace kestrel {

namespace {

TPDFDictionary* DictionaryValue(TPDFDictionary* dict, std::string_view key) {
  TPDFObject* value = dict ? dict->GetValue(key, true) : nullptr;
  return value ? value->AsDictionary() : nullptr;
}

TPDFArray* ArrayValue(TPDFDictionary* dict, std::string_view key) {
  TPDFObject* value = dict ? dict->GetValue(key, true) : nullptr;
  return value ? value->AsArray() : nullptr;
}

// One entry of a number tree: its key and its value as stored (a reference
// is not followed).
struct NumberEntry {
  int64_t Key;
  TPDFObject* Value;
};

// The entries of the number tree under `root` in the tree's order: each
// node's "Nums", then its "Kids" in turn. Keys that are not numbers are
// passed over; a node met again is not read twice.
std::vector<NumberEntry> NumberTreeEntries(TPDFDictionary* root) {
  std::vector<NumberEntry> entries;
  std::unordered_set<const TPDFDictionary*> read;
  std::vector<std::pair<TPDFDictionary*, int>> nodes{{root, 0}};
  while (!nodes.empty()) {
    auto [node, depth] = nodes.back();
    nodes.pop_back();
    if (!node || !read.insert(node).second) continue;
    if (const TPDFArray* nums = ArrayValue(node, "Nums")) {
      for (int i = 0; i + 1 < nums->Count(); i += 2) {
        TPDFObject* key = nums->Item(i);
        if (const TPDFIndRef* ref = key->AsIndRef()) key = ref->Resolve();
        const TPDFNumeric* number = key ? key->AsNumeric() : nullptr;
        if (number && std::isfinite(number->Value()))
          entries.push_back({static_cast<int64_t>(number->AsInteger()), nums->Item(i + 1)});
      }
    }
    const TPDFArray* kids = ArrayValue(node, "Kids");
    if (!kids || depth >= limits::kMaxNumberTreeDepth) continue;
    // Pushed last first, so that they come off in their order.
    for (int i = kids->Count(); i-- > 0;) {
      TPDFObject* kid = kids->Item(i);
      if (const TPDFIndRef* ref = kid->AsIndRef()) kid = ref->Resolve();
      if (TPDFDictionary* dict = kid ? kid->AsDictionary() : nullptr) nodes.emplace_back(dict, depth + 1);
    }
  }
  return entries;
}

// A copy of a value for another container: the same reference, or a copy
// of a direct value.
TPDFObject* CopyValue(TPDFStructure& pool, const TPDFObject* value) {
  if (const TPDFIndRef* ref = value->AsIndRef())
    return pool.NewReference(ref->Number, ref->Generation);
  return pool.Parse(value->Serialize());
}

// The "Nums" array of a number tree kept in its root alone. A tree whose
// entries are spread over "Kids" is first gathered into its root.
TPDFArray* FlatNums(TPDFStructure& pool, TPDFDictionary* tree) {
  if (tree->GetValue("Kids")) {
    TPDFArray* nums = pool.NewEmptyArray();
    std::vector<NumberEntry> entries = NumberTreeEntries(tree);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NumberEntry& a, const NumberEntry& b) { return a.Key < b.Key; });
    for (const NumberEntry& e : entries) {
      TPDFObject* value = CopyValue(pool, e.Value);
      if (!value) continue;
      nums->Add(pool.NewNumber(static_cast<double>(e.Key)));
      nums->Add(value);
    }
    tree->RemoveKey("Kids");
    tree->RemoveKey("Limits");
    tree->SetValueByName("Nums", nums);
    return nums;
  }
  if (TPDFArray* nums = ArrayValue(tree, "Nums")) return nums;
  TPDFArray* nums = pool.NewEmptyArray();
  tree->SetValueByName("Nums", nums);
  return nums;
}

constexpr char kStyleNames[] = {0, 'D', 'R', 'r', 'A', 'a'};

Bytes Repeated(char c, int64_t times) {
  return Bytes(static_cast<std::size_t>(std::clamp<int64_t>(times, 0, limits::kMaxPageLabelRepeat)),
               c);
}

}  // namespace

Bytes RomanNumeral(int64_t value, bool upperCase) {
  if (value < 1) return {};
  // Hundreds, tens and units each from their letter triple; the thousands
  // as that many "M".
  static const char kTriples[3][4] = {"CDM", "XLC", "IVX"};
  static const char* const kPatterns[10] = {"",    "a",   "aa",   "aaa", "ab",
                                            "b",   "ba",  "baa",  "baaa", "ac"};
  Bytes out = Repeated('M', value / 1000);
  const int digits[3] = {static_cast<int>(value / 100 % 10), static_cast<int>(value / 10 % 10),
                         static_cast<int>(value % 10)};
  for (int place = 0; place < 3; ++place)
    for (const char* p = kPatterns[digits[place]]; *p; ++p)
      out += kTriples[place][*p - 'a'];
  if (!upperCase)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Bytes LetterNumeral(int64_t value, bool upperCase) {
  if (value < 1) return {};
  const char letter = static_cast<char>((upperCase ? 'A' : 'a') + (value - 1) % 26);
  return Repeated(letter, (value - 1) / 26 + 1);
}

bool AddPageLabels(TPDFDocument& doc, int32_t start, int32_t style, int32_t startNumber,
                   std::string_view prefix) {
  if (style < 0 || style > 5 || start < 1) return false;
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* catalog = doc.Catalog();
  TPDFDictionary* tree = DictionaryValue(catalog, "PageLabels");
  if (!tree) {
    tree = pool.NewDictionary();
    catalog->SetValueByName("PageLabels", doc.MakeReference(tree));
  }
  TPDFDictionary* range = pool.NewDictionary();
  if (style > 0) range->SetValueByName("S", pool.NewName(std::string(1, kStyleNames[style])));
  if (!prefix.empty()) range->SetValueByName("P", pool.NewString(HostToPdfText(prefix)));
  if (startNumber > 0) range->SetValueByName("St", pool.NewNumber(startNumber));

  // Kept in key order: the range goes before the first larger key, or takes
  // the place of an equal one.
  TPDFArray* nums = FlatNums(pool, tree);
  const int64_t key = static_cast<int64_t>(start) - 1;
  int at = nums->Count() - nums->Count() % 2;
  for (int i = 0; i + 1 < nums->Count(); i += 2) {
    const TPDFNumeric* present = nums->Item(i)->AsNumeric();
    if (!present || present->AsInteger() < key) continue;
    if (present->AsInteger() == key) {
      nums->SetItem(i + 1, range);
      return true;
    }
    at = i;
    break;
  }
  nums->Insert(at, pool.NewNumber(static_cast<double>(key)));
  nums->Insert(at + 1, range);
  return true;
}

void ClearPageLabels(TPDFDocument& doc) { doc.Catalog()->RemoveKey("PageLabels"); }

Bytes GetPageLabel(TPDFDocument& doc, int32_t pageNumber) {
  TPDFDictionary* tree = DictionaryValue(doc.Catalog(), "PageLabels");
  if (!tree) return std::to_string(pageNumber);
  const int64_t index = static_cast<int64_t>(pageNumber) - 1;
  const NumberEntry* chosen = nullptr;
  const std::vector<NumberEntry> entries = NumberTreeEntries(tree);
  for (const NumberEntry& e : entries)
    if (e.Key <= index) chosen = &e;
  if (!chosen) return {};
  TPDFObject* value = chosen->Value;
  if (const TPDFIndRef* ref = value->AsIndRef()) value = ref->Resolve();
  const TPDFDictionary* range = value ? value->AsDictionary() : nullptr;
  if (!range) return {};
  TPDFObject* prefix = range->GetValue("P", true);
  Bytes label = prefix && prefix->AsString() ? PdfTextToHost(prefix->AsString()->Value()) : Bytes();
  const int64_t number = static_cast<int64_t>(range->GetInteger("St", 1)) + (index - chosen->Key);
  const Bytes style = range->GetText("S");
  if (style == "D")
    label += std::to_string(number);
  else if (style == "R" || style == "r")
    label += RomanNumeral(number, style == "R");
  else if (style == "A" || style == "a")
    label += LetterNumeral(number, style == "A");
  return label;
}

}  // namespace kestrel
