// The field list, titles, types, sub-items, values, making and removing
// fields, and their place on pages.
#include "forms/Form.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "document/TextConvert.h"
#include "fonts/FontList.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {

// Packs an object number into the high 32 bits and its generation into the low 32 bits, so one
// integer names one object. For example, object 5 generation 0 gives 0x0000000500000000. The seen
// sets in Add and Delete use this key to skip repeats and cycles.
uint64_t Key(int32_t number, int32_t generation) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) |
         static_cast<uint32_t>(generation);
}

// A null value, or one that is not a name, gives false. Otherwise the name must match byte for
// byte.
bool IsName(const TPDFObject* value, std::string_view name) {
  const TPDFName* n = value ? value->AsName() : nullptr;
  return n && n->Value() == name;
}

// A missing, non-numeric, infinite or NaN value gives `fallback`.
int32_t IntegerOf(const TPDFObject* value, int32_t fallback) {
  const TPDFNumeric* n = value ? value->AsNumeric() : nullptr;
  if (!n || !std::isfinite(n->Value())) return fallback;
  // Flags are 32-bit fields; larger values keep their low bits.
  const double v = n->Value();
  // A value from 0 to 4294967295 is reinterpreted through uint32, so all 32 flag bits survive. For
  // example, a stored 4294967295 reads as -1 and 2147483648 reads with bit 31 set. Negative
  // numbers and larger ones go through AsInteger instead.
  if (v >= 0 && v <= 4294967295.0) return static_cast<int32_t>(static_cast<uint32_t>(v));
  return n->AsInteger();
}

// The dictionary or array under `key`, references followed; made (direct)
// only when nothing usable is there.
TPDFArray* ArrayEntry(TPDFStructure& pool, TPDFDictionary* dict, std::string_view key) {
  if (TPDFArray* a = ResolvedArray(dict->GetValue(key))) return a;
  TPDFArray* made = pool.NewEmptyArray();
  // Whatever non-array value sat under `key` is replaced. An array that was reached through a
  // reference is returned as it is, so additions land in the shared object.
  dict->SetValueByName(key, made);
  return made;
}

// A new reference to an indirect object.
TPDFIndRef* RefTo(TPDFStructure& pool, int32_t number, int32_t generation) {
  return pool.NewReference(number, generation);
}

// Matches only an indirect reference with the same number and generation. A direct dictionary
// never matches, even when its content is the same.
bool NamesObject(const TPDFObject* item, int32_t number, int32_t generation) {
  const TPDFIndRef* r = item ? item->AsIndRef() : nullptr;
  return r && r->Number == number && r->Generation == generation;
}

// Gives the zero-based position of the first matching reference, or -1 when the array is null or
// has no match.
int IndexOfRef(const TPDFArray* array, int32_t number, int32_t generation) {
  if (!array) return -1;
  for (int i = 0; i < array->Count(); ++i)
    if (NamesObject(array->Item(i), number, generation)) return i;
  return -1;
}

void RemoveRef(TPDFArray* array, int32_t number, int32_t generation) {
  if (!array) return;
  // Walks backward so that a deletion never shifts an item that has not been visited yet. Every
  // duplicate reference is removed, not just the first.
  for (int i = array->Count() - 1; i >= 0; --i)
    if (NamesObject(array->Item(i), number, generation)) array->Delete(i);
}

// The names of the states in an appearance dictionary's "N", "R" and "D",
// each once, in order.
void StateNames(TPDFDictionary* widget, std::vector<Bytes>& out) {
  // A null widget, or one with no appearance dictionary, leaves `out` untouched.
  TPDFDictionary* ap = widget ? ResolvedDictionary(widget->GetValue("AP")) : nullptr;
  if (!ap) return;
  for (std::string_view kind : {"N", "R", "D"}) {
    TPDFDictionary* states = ResolvedDictionary(ap->GetValue(kind));
    if (!states) continue;
    // Names already in `out`, such as the "Off" that callers put there first, are not added again.
    // With "Off" seeded and N holding Yes and Off, the result is ["Off", "Yes"].
    for (const TPDFDictionary::Entry& e : states->Entries())
      if (std::find(out.begin(), out.end(), e.Key->Value()) == out.end())
        out.push_back(e.Key->Value());
  }
}

bool HasState(TPDFDictionary* widget, std::string_view name) {
  // Builds the whole state list on each call, so each lookup is linear in the number of states.
  std::vector<Bytes> names;
  StateNames(widget, names);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A new empty appearance stream for a button state.
TPDFIndRef* NewStateStream(TPDFDocument& doc) {
  TPDFStructure& pool = doc.Pool();
  // The stream has no content and a zero bounding box. It is made indirect so that an appearance
  // dictionary can point at it by reference.
  TPDFStream* stream = pool.NewStream({});
  TPDFDictionary* dict = stream->Dictionary();
  dict->SetValueByName("Type", pool.SharedName("XObject"));
  dict->SetValueByName("Subtype", pool.SharedName("Form"));
  dict->SetValueByName("BBox", pool.NewNumberArray(std::vector<int32_t>{0, 0, 0, 0}, 3));
  return doc.MakeReference(stream);
}

// Cuts PDF text to `count` characters: bytes of PDFDocEncoding, or
// UTF-16 characters (a surrogate pair is one) behind FE FF.
Bytes CutText(const Bytes& text, int64_t count) {
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFE &&
      static_cast<unsigned char>(text[1]) == 0xFF) {
    // Reading starts after the two-byte FE FF mark, which is always kept.
    std::size_t at = 2;
    // Each pass takes one code unit, and also the next unit when the first is a high surrogate
    // followed by a low one. For FE FF 00 41 D8 3D DE 00 00 42 with count 2, "A" moves `at` to 4
    // and the pair moves it to 8. The cut therefore keeps the mark, "A" and the pair.
    for (int64_t n = 0; n < count && at + 1 < text.size(); ++n) {
      const unsigned unit = (static_cast<unsigned char>(text[at]) << 8) |
                            static_cast<unsigned char>(text[at + 1]);
      at += 2;
      if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size()) {
        const unsigned next = (static_cast<unsigned char>(text[at]) << 8) |
                              static_cast<unsigned char>(text[at + 1]);
        if (next >= 0xDC00 && next < 0xE000) at += 2;
      }
    }
    // `at` only grows in steps of two from 2, so the cut is even and never keeps a lone trailing
    // byte.
    return text.substr(0, std::min(at, text.size() & ~std::size_t{1}));
  }
  // PDFDocEncoding has one byte per character, so the count is a byte count. For example, "abcdef"
  // cut to 4 gives "abcd".
  return text.substr(0, static_cast<std::size_t>(std::min<int64_t>(count, text.size())));
}

}  // namespace

// ---------------------------------------------------------------- the list

TPDFDictionary* TPDFForm::FormDictionary() {
  // Read fresh from the catalog on each call and not cached. Gives null when there is no catalog
  // or no usable AcroForm dictionary.
  TPDFDictionary* catalog = document_.Catalog();
  return catalog ? ResolvedDictionary(catalog->GetValue("AcroForm")) : nullptr;
}

// With `make` false the document is never changed. With `make` true the Fields entry is created or
// replaced. Neither way creates the form dictionary itself; EnsureForm does that.
TPDFArray* TPDFForm::FieldsArray(bool make) {
  TPDFDictionary* form = FormDictionary();
  if (!form) return nullptr;
  if (!make) return ResolvedArray(form->GetValue("Fields"));
  return ArrayEntry(document_.Pool(), form, "Fields");
}

TPDFDictionary* TPDFForm::Resources(bool make) {
  TPDFDictionary* form = FormDictionary();
  if (!form) return nullptr;
  // Same pattern as FieldsArray, for the form's DR resource dictionary. With `make`,
  // DictionaryEntry supplies it.
  if (!make) return ResolvedDictionary(form->GetValue("DR"));
  return DictionaryEntry(document_.Pool(), form, "DR");
}

void TPDFForm::Build() {
  // The list counts as built even when it ends up empty. The title index and the page map are
  // marked stale because the positions they hold are about to change.
  built_ = true;
  fields_.clear();
  titlesIndexed_ = false;
  mappedPages_ = -1;
  TPDFArray* fields = FieldsArray(false);
  if (!fields) return;
  std::unordered_set<uint64_t> seen;
  // Only indirect references are listed, because a field is identified by its object number. One
  // `seen` set covers the whole walk, so a field reachable twice is listed once.
  for (TPDFObject* item : fields->Items())
    if (const TPDFIndRef* r = item->AsIndRef()) Add(r->Number, r->Generation, -1, 0, seen);
}

void TPDFForm::Add(int32_t number, int32_t generation, int32_t parent, int depth,
                   std::unordered_set<uint64_t>& seen) {
  // The walk stops below limits::kMaxFieldDepth and at any object it has already visited. This
  // keeps cyclic Kids arrays finite.
  if (depth > limits::kMaxFieldDepth || !seen.insert(Key(number, generation)).second) return;
  TPDFDictionary* dict = ResolvedDictionary(document_.ResolveIndirect(number, generation));
  if (!dict) return;
  TPDFField field;
  field.Number = number;
  field.Generation = generation;
  field.Parent = parent;
  field.Title = PdfTextToHost(dict->GetText("T"));
  // Depth-first pre-order means the parent is already in `fields_`, so its full title is final
  // here. For example, parent "addr" and child "city" give "addr.city", and a child without T
  // gives "addr.".
  field.FullTitle =
      parent < 0 ? field.Title : fields_[static_cast<std::size_t>(parent)].FullTitle + "." + field.Title;
  TPDFArray* kids = ResolvedArray(dict->GetValue("Kids"));
  field.HasKids = kids && kids->Count() > 0;
  ReadRect(field);
  fields_.push_back(std::move(field));
  // `field` has been moved from, so the new entry is reached through its zero-based position,
  // which the kids receive as their parent.
  const int32_t pos = static_cast<int32_t>(fields_.size()) - 1;
  const int32_t type = Type(fields_.back());
  // The kids of check boxes and radio groups are widgets for states, not fields of their own. They
  // are reached through Subs instead. Because Type treats a Btn with kids and no flags as a radio
  // group, any such button stops here.
  if (!kids || type == kFieldCheckBox || type == kFieldRadioGroup) return;
  for (TPDFObject* kid : kids->Items())
    if (const TPDFIndRef* r = kid->AsIndRef()) Add(r->Number, r->Generation, pos, depth + 1, seen);
}

void TPDFForm::ReadRect(TPDFField& field) {
  TPDFDictionary* dict = Dictionary(field);
  TPDFRectangle rect(dict ? ResolvedArray(dict->GetValue("Rect")) : nullptr);
  // A field without a valid Rect keeps whatever bounds it already had.
  if (!rect.IsValid()) return;
  field.Left = rect.Value(TPDFRectangle::Left);
  field.Width = rect.Value(TPDFRectangle::Width);
  field.Height = rect.Value(TPDFRectangle::Height);
  // Top is the upper edge in points. For left 10, bottom 20, width 100 and height 30, Top is 50.
  field.Top = rect.Value(TPDFRectangle::Bottom) + field.Height;
}

int32_t TPDFForm::Count() {
  if (!built_) Build();
  return static_cast<int32_t>(fields_.size());
}

TPDFField* TPDFForm::At(int32_t index) {
  if (!built_) Build();
  // Indexes are 1-based, and 0 or anything past the end gives null. The pointer goes into
  // `fields_`, so it no longer holds after NewField, Delete or Build changes the vector.
  if (index < 1 || index > static_cast<int32_t>(fields_.size())) return nullptr;
  return &fields_[static_cast<std::size_t>(index - 1)];
}

TPDFField* TPDFForm::Target(int32_t index) {
  // An index at or above kSubIndexBase carries a field and a sub-item, encoded the way
  // SubTempIndex builds it. For example, kSubIndexBase + 3*256 + 2 means field 3, sub-item 2.
  if (index < kSubIndexBase) return At(index);
  const int32_t offset = index - kSubIndexBase;
  TPDFField* field = At(offset / 256);
  const int32_t sub = offset % 256;
  if (!field) return nullptr;
  const int32_t type = Type(*field);
  if (type != kFieldCheckBox && type != kFieldRadioGroup) return nullptr;
  const std::vector<TFieldSub>& subs = Subs(*field);
  if (sub < 1 || sub > static_cast<int32_t>(subs.size())) return nullptr;
  const TFieldSub& s = subs[static_cast<std::size_t>(sub - 1)];
  // There is one shared slot, so each call overwrites the field that the previous call returned.
  // Cached sub-items and the page describe the whole field, so they are dropped from the copy.
  temp_ = *field;
  temp_.Temporary = true;
  temp_.Subs.clear();
  temp_.SubsBuilt = false;
  temp_.Page = -1;
  // A radio sub-item has a kid, so the copy becomes that kid widget, with the field's zero-based
  // position as its parent and the kid's own bounds. Check box sub-items have no kid, so the copy
  // stays the field itself.
  if (s.KidNumber) {
    temp_.Parent = static_cast<int32_t>(field - fields_.data());
    temp_.Number = s.KidNumber;
    temp_.Generation = s.KidGeneration;
    temp_.HasKids = false;
    ReadRect(temp_);
  }
  return &temp_;
}

TPDFDictionary* TPDFForm::Dictionary(const TPDFField& field) {
  // Resolved on each call. Gives null when the object no longer resolves to a dictionary.
  return ResolvedDictionary(document_.ResolveIndirect(field.Number, field.Generation));
}

void TPDFForm::IndexTitles() {
  byTitle_.clear();
  // Keys are full titles and values are 1-based indexes in list order. Fields that share a full
  // title all stay under one key.
  for (std::size_t i = 0; i < fields_.size(); ++i)
    byTitle_[fields_[i].FullTitle].push_back(static_cast<int32_t>(i + 1));
  titlesIndexed_ = true;
}

std::vector<int32_t> TPDFForm::FindAll(std::string_view fullTitle) {
  if (!built_) Build();
  if (!titlesIndexed_) IndexTitles();
  auto it = byTitle_.find(Bytes(fullTitle));
  // Only an exact byte match is found. The caller gets a copy of the index list.
  return it == byTitle_.end() ? std::vector<int32_t>{} : it->second;
}

int32_t TPDFForm::Find(std::string_view fullTitle) {
  const std::vector<int32_t> all = FindAll(fullTitle);
  // Takes the first match in list order. 0 means none, and 0 is never a valid index.
  return all.empty() ? 0 : all.front();
}

void TPDFForm::TitleChanged() {
  // One forward pass is enough because a parent always comes before its children in `fields_`.
  // Each parent's full title is therefore already updated when its children are rebuilt.
  for (TPDFField& f : fields_)
    f.FullTitle = f.Parent < 0 ? f.Title
                               : fields_[static_cast<std::size_t>(f.Parent)].FullTitle + "." + f.Title;
  titlesIndexed_ = false;
}

TPDFObject* TPDFForm::Inherited(const TPDFField& field, std::string_view key) {
  TPDFDictionary* dict = Dictionary(field);
  // Follows Parent links for at most limits::kMaxFieldDepth + 1 dictionaries, so a Parent cycle
  // cannot loop forever.
  for (int depth = 0; dict && depth <= limits::kMaxFieldDepth; ++depth) {
    if (TPDFObject* value = dict->GetValue(key, true)) return value;
    dict = ResolvedDictionary(dict->GetValue("Parent"));
  }
  // Only DA falls back to the form dictionary, and only when no dictionary in the chain has it.
  if (key == "DA")
    if (TPDFDictionary* form = FormDictionary()) return form->GetValue("DA", true);
  return nullptr;
}

int32_t TPDFForm::Flags(const TPDFField& field) { return IntegerOf(Inherited(field, "Ff"), 0); }

// Gives kFieldNone when FT is missing from the whole chain or has an unknown name.
int32_t TPDFForm::Type(const TPDFField& field) {
  const TPDFObject* ft = Inherited(field, "FT");
  if (IsName(ft, "Tx")) return kFieldText;
  if (IsName(ft, "Ch")) return kFieldChoice;
  if (IsName(ft, "Sig")) return kFieldSignature;
  if (!IsName(ft, "Btn")) return kFieldNone;
  const int32_t flags = Flags(field);
  // Ff bit 17 (65536) marks a push button and wins over bit 16 (32768), which marks a radio group.
  // A Btn with neither flag is a radio group when it has kids and a check box otherwise.
  if (flags & 65536) return kFieldPushButton;
  if (flags & 32768) return kFieldRadioGroup;
  return field.HasKids ? kFieldRadioGroup : kFieldCheckBox;
}

bool TPDFForm::SetChildTitle(TPDFField& field, std::string_view title) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  dict->SetValueByName("T", NewText(title));
  // T is written even on a temporary target such as a radio kid. Only a real list entry updates
  // the cached titles.
  if (field.Temporary) return true;
  // The title makes a round trip through PDF text, so the cached Title matches what Build would
  // read back.
  field.Title = PdfTextToHost(HostToPdfText(title));
  // Every full title is recomputed, since the full titles of all descendants change with this one.
  TitleChanged();
  Refresh(field);
  return true;
}

int32_t TPDFForm::KidCount(const TPDFField& field) {
  TPDFDictionary* dict = Dictionary(field);
  TPDFArray* kids = dict ? ResolvedArray(dict->GetValue("Kids")) : nullptr;
  // Counts every Kids entry, including direct dictionaries that Add does not list.
  return kids ? kids->Count() : 0;
}

TPDFObject* TPDFForm::NewText(std::string_view host) {
  return document_.Pool().NewString(HostToPdfText(host));
}

// ---------------------------------------------------------------- sub-items

void TPDFForm::BuildSubs(TPDFField& field) {
  field.Subs.clear();
  // The sub-items count as built even when the dictionary is missing. The list then stays empty
  // and is not rebuilt on each call.
  field.SubsBuilt = true;
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return;
  switch (Type(field)) {
    case kFieldChoice: {
      // Opt is inherited. From a pair such as [(b) (Bee)] only the first element is taken. For
      // example, Opt [(a) [(b) (Bee)]] gives sub-items "a" and "b", kept as raw PDF text that
      // SetValue compares against.
      TPDFArray* options = ResolvedArray(Inherited(field, "Opt"));
      if (!options) return;
      for (TPDFObject* item : options->Items()) {
        TPDFObject* option = ResolvedObject(item);
        // An entry of another shape keeps its place, with no text.
        if (TPDFArray* pair = option ? option->AsArray() : nullptr)
          option = pair->Count() > 0 ? ResolvedObject(pair->Item(0)) : nullptr;
        const TPDFString* s = option ? option->AsString() : nullptr;
        field.Subs.push_back({s ? s->Value() : Bytes(), 0, 0});
      }
      return;
    }
    case kFieldCheckBox: {
      // "Off" always comes first. For a box whose N holds Yes and Off the list is Off, Yes, with
      // Off not repeated.
      std::vector<Bytes> names{"Off"};
      StateNames(dict, names);
      for (Bytes& n : names) field.Subs.push_back({std::move(n), 0, 0});
      return;
    }
    case kFieldRadioGroup: {
      // The group has one "Off" for itself. Each kid then adds its own states, tagged with the
      // kid's object number.
      field.Subs.push_back({"Off", 0, 0});
      TPDFArray* kids = ResolvedArray(dict->GetValue("Kids"));
      if (!kids) return;
      for (TPDFObject* kid : kids->Items()) {
        const TPDFIndRef* r = kid->AsIndRef();
        // A direct kid dictionary is skipped, because a sub-item needs an object number to point
        // at.
        if (!r) continue;
        std::vector<Bytes> names{"Off"};
        StateNames(ResolvedDictionary(kid), names);
        // Seeding with "Off" and starting at 1 drops each kid's own Off state. For two kids with
        // states a and b, the list is Off, a (kid 1), b (kid 2), and sub-item 2 picks kid 1.
        for (std::size_t i = 1; i < names.size(); ++i)
          field.Subs.push_back({names[i], r->Number, r->Generation});
      }
      return;
    }
    default:
      return;
  }
}

const std::vector<TFieldSub>& TPDFForm::Subs(TPDFField& field) {
  // The cached list stands until BuildSubs runs again. AddSub calls it, and Target clears it on
  // its copy.
  if (!field.SubsBuilt) BuildSubs(field);
  return field.Subs;
}

int32_t TPDFForm::SubTempIndex(int32_t index, int32_t subIndex) {
  TPDFField* field = At(index);
  // The sub-item must fit in the low byte, 1 to 255, so that Target's % 256 gives it back.
  if (!field || subIndex < 1 || subIndex > 255) return 0;
  const int32_t type = Type(*field);
  if (type != kFieldCheckBox && type != kFieldRadioGroup) return 0;
  if (subIndex > static_cast<int32_t>(Subs(*field).size())) return 0;
  // For example, field 2 and sub-item 3 give kSubIndexBase + 515. A sum past INT32_MAX gives 0.
  const int64_t encoded = int64_t{kSubIndexBase} + int64_t{index} * 256 + subIndex;
  return encoded > INT32_MAX ? 0 : static_cast<int32_t>(encoded);
}

// ---------------------------------------------------------------- values

Bytes TPDFForm::Value(const TPDFField& field, std::string_view key) {
  // The value may come from an ancestor. Strings of text and choice fields are turned into host
  // text, while other strings keep their raw bytes.
  TPDFObject* value = Inherited(field, key);
  if (!value) return {};
  const int32_t type = Type(field);
  const bool text = type == kFieldText || type == kFieldChoice;
  auto one = [&](TPDFObject* v) -> Bytes {
    v = ResolvedObject(v);
    if (!v) return {};
    if (const TPDFString* s = v->AsString()) return text ? PdfTextToHost(s->Value()) : s->Value();
    if (const TPDFBoolean* b = v->AsBoolean()) return b->Value ? "true" : "false";
    if (const TPDFName* n = v->AsName()) return n->Value();
    // A signature dictionary is returned in its serialized form.
    if (type == kFieldSignature && v->AsDictionary()) return v->Serialize();
    return {};
  };
  // The selections of a list, each followed by a carriage return and a
  // line feed.
  if (TPDFArray* list = value->AsArray()) {
    Bytes out;
    // For example, V [(a) (b)] gives "a\r\nb\r\n", and an empty array gives an empty result.
    for (TPDFObject* item : list->Items()) out += one(item) + "\r\n";
    return out;
  }
  return one(value);
}

bool TPDFForm::SetValue(int32_t index, std::string_view value, std::string_view key) {
  TPDFField* field = At(index);
  TPDFDictionary* dict = field ? Dictionary(*field) : nullptr;
  // Values are always written on the field's own dictionary, even when the old one was inherited
  // from an ancestor.
  if (!dict) return false;
  TPDFStructure& pool = document_.Pool();
  const bool isValue = key == "V";
  switch (Type(*field)) {
    case kFieldSignature: {
      if (!isValue) return false;
      // A signature value must start with one of these prefixes, and the rest is stored under the
      // paired key. None of the prefixes is a prefix of another, so at most one matches.
      static const std::pair<std::string_view, std::string_view> kTags[] = {
          {"KestrelCert:", "Cert"},         {"KestrelExtraCert:", ""},
          {"KestrelName:", "Name"},         {"KestrelDate:", "M"},
          {"KestrelLocation:", "Location"}, {"KestrelReason:", "Reason"},
          {"KestrelContactInfo:", "ContactInfo"}};
      const std::pair<std::string_view, std::string_view>* tag = nullptr;
      for (const auto& t : kTags)
        if (value.substr(0, t.first.size()) == t.first) tag = &t;
      if (!tag) return false;
      TPDFDictionary* sig = ResolvedDictionary(dict->GetValue("V"));
      // The signature dictionary is made on first use. Its Contents entry holds 256 zero bytes
      // written as a hex string.
      if (!sig) {
        sig = pool.NewDictionary();
        sig->SetValueByName("Type", pool.SharedName("Sig"));
        sig->SetValueByName("Filter", pool.SharedName("Adobe.PPKLite"));
        sig->SetValueByName("SubFilter", pool.SharedName("adbe.x509.rsa_sha1"));
        sig->SetValueByName("Contents", pool.NewString(Bytes(256, '\0'), TPDFString::Hex));
        sig->SetValueByName(
            "ByteRange",
            pool.NewNumberArray(std::vector<int32_t>{999999990, 999999991, 999999992, 999999993}, 3));
        sig->SetValueByName("Cert", pool.NewString(""));
        TPDFIndRef* ref = document_.MakeReference(sig);
        if (!ref) return false;
        dict->SetValueByName("V", ref);
      }
      const std::string_view text = value.substr(tag->first.size());
      if (!tag->second.empty()) {
        sig->SetValueByName(tag->second, pool.NewString(text));
      } else if (TPDFObject* cert = sig->GetValue("Cert"); cert && cert->AsString()) {
        TPDFArray* both = pool.NewEmptyArray();
        both->Add(pool.NewString(cert->AsString()->Value()));
        both->Add(pool.NewString(text));
        sig->SetValueByName("Cert", both);
      }
      // A signature returns here without Refresh, so NeedAppearances and any appearance are left
      // as they were.
      return true;
    }
    case kFieldText:
      dict->SetValueByName(key, NewText(value));
      break;
    case kFieldCheckBox:
    case kFieldRadioGroup: {
      const Bytes state(value);
      // For V, each kid shows the state only if it can draw it and shows Off otherwise. For kids
      // with states a and b, the value "b" sets kid 1 to Off and kid 2 to b.
      if (isValue) {
        TPDFArray* kids = ResolvedArray(dict->GetValue("Kids"));
        if (kids)
          for (TPDFObject* kid : kids->Items())
            if (TPDFDictionary* k = ResolvedDictionary(kid))
              k->SetValueByName("AS", pool.NewName(HasState(k, state) ? state : Bytes("Off")));
        // A lone check box shows only a state it can draw.
        const bool lone = !kids || kids->Count() == 0;
        dict->SetValueByName("AS", pool.NewName(!lone || HasState(dict, state) ? state : Bytes("Off")));
      }
      // Any text is stored as a name, whether or not a sub-item has that state.
      dict->SetValueByName(key, pool.NewName(state));
      break;
    }
    case kFieldChoice: {
      // The match is made in PDF text form, because BuildSubs keeps option text raw.
      const Bytes text = HostToPdfText(value);
      const std::vector<TFieldSub>& subs = Subs(*field);
      int found = -1;
      for (std::size_t i = 0; i < subs.size() && found < 0; ++i)
        if (subs[i].Name == text) found = static_cast<int>(i);
      const int32_t flags = Flags(*field);
      // A value that is not an option removes the key, and for V also I. Only with the Edit flag
      // (bit 19, 262144) is the text kept as typed.
      if (found < 0) {
        dict->RemoveKey(key);
        if (isValue) dict->RemoveKey("I");
        if (flags & 262144) dict->SetValueByName(key, pool.NewString(text));
      } else if (flags & 2097152) {
        TPDFObject* present = dict->GetValue(key, true);
        TPDFArray* list = present ? present->AsArray() : nullptr;
        if (!list) {
          list = pool.NewEmptyArray();
          if (present && present->AsString()) list->Add(pool.NewString(present->AsString()->Value()));
          dict->SetValueByName(key, list);
        }
        list->Add(pool.NewString(text));
        if (isValue) {
          // The selected indexes stay sorted, each once.
          std::vector<int32_t> chosen{found};
          if (TPDFArray* old = ResolvedArray(dict->GetValue("I")))
            for (TPDFObject* item : old->Items())
              if (const TPDFNumeric* n = item->AsNumeric())
                if (n->Value() >= 0 && n->Value() < 1e9) chosen.push_back(n->AsInteger());
          std::sort(chosen.begin(), chosen.end());
          chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
          dict->SetValueByName("I", pool.NewNumberArray(chosen, static_cast<int>(chosen.size()) - 1));
        }
      } else {
        // A single selection replaces the value and leaves exactly one index in I.
        dict->SetValueByName(key, pool.NewString(text));
        if (isValue) dict->SetValueByName("I", pool.NewNumberArray(std::vector<int32_t>{found}, 0));
      }
      break;
    }
    default:
      dict->SetValueByName(key, NewText(value));
      break;
  }
  Refresh(*field);
  return true;
}

// ---------------------------------------------------------------- the look after a change

void TPDFForm::Refresh(TPDFField& field) {
  TPDFDictionary* form = FormDictionary();
  if (!form) return;
  // Appearances are not drawn by the library yet: a form that asks for
  // none is told to have the viewer draw them.
  const TPDFObject* need = form->GetValue("NeedAppearances", true);
  // The flag is forced to true after every change that reaches Refresh, even after
  // SetNeedAppearances(false).
  if (!need || !need->AsBoolean() || !need->AsBoolean()->Value)
    form->SetValueByName("NeedAppearances", document_.Pool().NewBoolean(true));
  const int32_t type = Type(field);
  // Check boxes and radio groups keep their appearance streams, because their look switches
  // through AS.
  if (type != kFieldText && type != kFieldPushButton && type != kFieldSignature) return;
  if (TPDFDictionary* dict = Dictionary(field)) dict->RemoveKey("AP");
  // A temporary target is not stored in `fields_`, so its descendants cannot be found by position.
  if (field.Temporary) return;
  // The pointer difference gives the zero-based position, which holds only while `field` points
  // into `fields_`.
  for (int32_t pos : Descendants(static_cast<int32_t>(&field - fields_.data())))
    if (TPDFDictionary* kid = Dictionary(fields_[static_cast<std::size_t>(pos)])) kid->RemoveKey("AP");
}

std::vector<int32_t> TPDFForm::Descendants(int32_t pos) {
  // Depth first, the fields below one follow it as one run: each names a
  // parent at or after it, and the first that does not ends the run.
  std::vector<int32_t> out;
  // For example, positions A(−1), A.b(0), A.b.c(1), D(−1) give Descendants(0) = [1, 2], and D ends
  // the run.
  if (pos < 0) return out;
  for (std::size_t i = static_cast<std::size_t>(pos) + 1;
       i < fields_.size() && fields_[i].Parent >= pos; ++i)
    out.push_back(static_cast<int32_t>(i));
  return out;
}

bool TPDFForm::SetNeedAppearances(bool need) {
  TPDFDictionary* form = FormDictionary();
  if (!form) return false;
  // A false value lasts only until the next change runs Refresh.
  form->SetValueByName("NeedAppearances", document_.Pool().NewBoolean(need));
  return true;
}

// ---------------------------------------------------------------- fonts of the form

int32_t TPDFForm::AddFormFont(int32_t fontId) {
  TPDFDictionary* form = FormDictionary();
  TPDFFont* font = TPDFFontList::Of(document_).Find(fontId);
  // Returns 0 unless the form exists and the font is in the document's list with an object number.
  if (!form || !font || !font->FontNumber) return 0;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* fonts = DictionaryEntry(pool, Resources(true), "Font");
  // An entry that already has the same resource name is replaced, so the count returned does not
  // grow.
  fonts->SetValueByName(font->ResourceName, RefTo(pool, font->FontNumber, font->FontGeneration));
  // DA is set only when the form has none, using the font at size 0 with a black fill.
  if (!form->GetValue("DA")) {
    Bytes da;
    AppendNameText(da, font->ResourceName);
    form->SetValueByName("DA", pool.NewString(da + " 0 Tf 0 0 0 rg"));
  }
  return fonts->Count();
}

int32_t TPDFForm::FormFontCount() {
  TPDFDictionary* resources = Resources(false);
  TPDFDictionary* fonts = resources ? ResolvedDictionary(resources->GetValue("Font")) : nullptr;
  return fonts ? fonts->Count() : 0;
}

Bytes TPDFForm::FormFontName(int32_t fontIndex) {
  TPDFDictionary* resources = Resources(false);
  TPDFDictionary* fonts = resources ? ResolvedDictionary(resources->GetValue("Font")) : nullptr;
  // The index is 1-based over the Font entries in dictionary order.
  if (!fonts || fontIndex < 1 || fontIndex > fonts->Count()) return {};
  TPDFDictionary* font =
      ResolvedDictionary(fonts->Entries()[static_cast<std::size_t>(fontIndex - 1)].Value);
  const TPDFObject* base = font ? font->GetValue("BaseFont", true) : nullptr;
  // Returns the BaseFont name, or empty when it is missing or not a name.
  return base && base->AsName() ? base->AsName()->Value() : Bytes();
}

// ---------------------------------------------------------------- making and removing

TPDFDictionary* TPDFForm::EnsureForm() {
  if (TPDFDictionary* form = FormDictionary()) {
    // An existing form is only made sure to have a Fields array.
    FieldsArray(true);
    return form;
  }
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* form = pool.NewDictionary();
  form->SetValueByName("Fields", pool.NewEmptyArray());
  TPDFIndRef* ref = document_.MakeReference(form);
  if (!ref) return nullptr;
  // The new form is made indirect and hooked into the catalog. built_ is cleared so that the next
  // access rebuilds the list.
  document_.Catalog()->SetValueByName("AcroForm", ref);
  built_ = false;
  TPDFFontList& fonts = TPDFFontList::Of(document_);
  // The first font of the document's list is used when there is one. Otherwise a standard font is
  // added.
  const int32_t fontId = fonts.Count() > 0 ? fonts.At(1)->Id : fonts.AddStandardFont(4);
  AddFormFont(fontId);
  return form;
}

int32_t TPDFForm::NewField(std::string_view title, int32_t type) {
  // Only types from kFieldText through kFieldSignature are made, and anything else gives 0.
  if (type < kFieldText || type > kFieldSignature) return 0;
  TPDFDictionary* form = EnsureForm();
  if (!form) return 0;
  if (!built_) Build();
  Bytes own(title);
  // Dots are removed because full titles use the dot as a separator. For example, "a.b" becomes
  // "ab".
  own.erase(std::remove(own.begin(), own.end(), '.'), own.end());
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* dict = pool.NewDictionary();
  // A radio group is not itself a widget. Its buttons are added as kids through AddSub.
  if (type != kFieldRadioGroup) {
    dict->SetValueByName("Type", pool.SharedName("Annot"));
    dict->SetValueByName("Subtype", pool.SharedName("Widget"));
  }
  auto number = [&](double v) { return pool.NewNumber(v); };
  switch (type) {
    case kFieldText:
      dict->SetValueByName("FT", pool.SharedName("Tx"));
      break;
    case kFieldPushButton:
      dict->SetValueByName("FT", pool.SharedName("Btn"));
      dict->SetValueByName("Ff", number(65536));
      break;
    case kFieldCheckBox: {
      dict->SetValueByName("FT", pool.SharedName("Btn"));
      dict->SetValueByName("Ff", number(0));
      dict->SetValueByName("AS", pool.SharedName("Off"));
      dict->SetValueByName("V", pool.SharedName("Off"));
      // The Yes and Off appearances let HasState accept both values for this box.
      TPDFDictionary* normal = pool.NewDictionary();
      normal->SetValueByName("Yes", NewStateStream(document_));
      normal->SetValueByName("Off", NewStateStream(document_));
      TPDFDictionary* ap = pool.NewDictionary();
      ap->SetValueByName("N", normal);
      dict->SetValueByName("AP", ap);
      break;
    }
    case kFieldRadioGroup:
      dict->SetValueByName("FT", pool.SharedName("Btn"));
      dict->SetValueByName("Ff", number(32768));
      dict->SetValueByName("AS", pool.SharedName("Off"));
      dict->SetValueByName("V", pool.SharedName("Off"));
      dict->SetValueByName("Kids", pool.NewEmptyArray());
      break;
    case kFieldChoice:
      dict->SetValueByName("FT", pool.SharedName("Ch"));
      break;
    case kFieldSignature:
      // SigFlags 3 sets SignaturesExist and AppendOnly on the form.
      form->SetValueByName("SigFlags", number(3));
      dict->SetValueByName("FT", pool.SharedName("Sig"));
      break;
  }
  if (type != kFieldRadioGroup) {
    // F 4 is the Print flag. A zero Rect places the widget until SetBounds gives it a size.
    dict->SetValueByName("F", number(4));
    dict->SetValueByName("Rect", pool.NewNumberArray(std::vector<int32_t>{0, 0, 0, 0}, 3));
  }
  dict->SetValueByName("T", NewText(own));
  TPDFIndRef* ref = document_.MakeReference(dict);
  if (!ref) return 0;
  // The field is listed at top level, so it is appended at the end of `fields_` with no parent.
  FieldsArray(true)->Add(ref);
  TPDFField field;
  field.Number = dict->IndirectNumber;
  field.Generation = dict->IndirectGeneration;
  field.Title = PdfTextToHost(HostToPdfText(own));
  field.FullTitle = field.Title;
  if (type != kFieldRadioGroup) {
    TPDFPageTree& tree = TPDFPageTree::Of(document_);
    // A page is attached only when the selected page is indirect, so that P can refer to it.
    if (TPDFDictionary* page = tree.SelectedPageDictionary(); page && page->IsIndirect) {
      // A new widget: no page lists it yet.
      Annotations(page, true)->Add(RefTo(pool, field.Number, field.Generation));
      dict->SetValueByName("P", RefTo(pool, page->IndirectNumber, page->IndirectGeneration));
      field.Page = tree.SelectedPage();
    }
  }
  fields_.push_back(std::move(field));
  // An existing title index is kept in step rather than marked stale.
  if (titlesIndexed_)
    byTitle_[fields_.back().FullTitle].push_back(static_cast<int32_t>(fields_.size()));
  SetTextSize(fields_.back(), 10);
  // The new field is last, so its 1-based index is the list size.
  return static_cast<int32_t>(fields_.size());
}

int32_t TPDFForm::AddSub(int32_t index, std::string_view subName) {
  TPDFField* field = At(index);
  TPDFDictionary* dict = field ? Dictionary(*field) : nullptr;
  // Only radio groups take sub-items.
  if (!dict || Type(*field) != kFieldRadioGroup) return 0;
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* kid = pool.NewDictionary();
  kid->SetValueByName("Type", pool.SharedName("Annot"));
  kid->SetValueByName("Subtype", pool.SharedName("Widget"));
  kid->SetValueByName("FT", pool.SharedName("Btn"));
  kid->SetValueByName("F", pool.NewNumber(4));
  kid->SetValueByName("Rect", pool.NewNumberArray(std::vector<int32_t>{0, 0, 0, 0}, 3));
  kid->SetValueByName("Parent", RefTo(pool, field->Number, field->Generation));
  kid->SetValueByName("AS", pool.SharedName("Off"));
  TPDFDictionary* normal = pool.NewDictionary();
  normal->SetValueByName(subName, NewStateStream(document_));
  normal->SetValueByName("Off", NewStateStream(document_));
  TPDFDictionary* ap = pool.NewDictionary();
  ap->SetValueByName("N", normal);
  kid->SetValueByName("AP", ap);
  TPDFIndRef* ref = document_.MakeReference(kid);
  if (!ref) return 0;
  // Kids is created if missing. The kid is not put into `fields_`, because Add never lists radio
  // kids.
  ArrayEntry(pool, dict, "Kids")->Add(ref);
  field->HasKids = true;
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  if (TPDFDictionary* page = tree.SelectedPageDictionary(); page && page->IsIndirect) {
    Annotations(page, true)->Add(RefTo(pool, kid->IndirectNumber, kid->IndirectGeneration));
    kid->SetValueByName("P", RefTo(pool, page->IndirectNumber, page->IndirectGeneration));
  }
  // A page's Annots changed, so the page map must be rebuilt.
  mappedPages_ = -1;
  BuildSubs(*field);
  // After the rebuild the new state is the last sub-item, and the encoded index points at it. 0
  // comes back when the index cannot be encoded.
  return SubTempIndex(index, static_cast<int32_t>(field->Subs.size()));
}

bool TPDFForm::Delete(int32_t index) {
  TPDFField* field = At(index);
  if (!field) return false;
  const int32_t pos = index - 1;
  // The field and its listed descendants form one contiguous run starting at `pos`.
  std::vector<int32_t> gone = Descendants(pos);
  gone.insert(gone.begin(), pos);
  TPDFDictionary* form = FormDictionary();
  TPDFDictionary* dict = Dictionary(*field);
  const int32_t number = field->Number, generation = field->Generation;
  // Every widget below the field leaves its own page, listed kids or not.
  std::vector<std::pair<int32_t, int32_t>> widgets;
  std::unordered_set<uint64_t> seen;
  std::vector<std::pair<int32_t, int32_t>> work{{number, generation}};
  // Follows every Kids link, including check box and radio kids that `fields_` never lists. The
  // walk is bounded by limits::kMaxFormFields and the seen set.
  while (!work.empty() && seen.size() <= static_cast<std::size_t>(limits::kMaxFormFields)) {
    auto [n, g] = work.back();
    work.pop_back();
    if (!seen.insert(Key(n, g)).second) continue;
    widgets.emplace_back(n, g);
    TPDFDictionary* d = ResolvedDictionary(document_.ResolveIndirect(n, g));
    TPDFArray* kids = d ? ResolvedArray(d->GetValue("Kids")) : nullptr;
    if (kids)
      for (TPDFObject* kid : kids->Items())
        if (const TPDFIndRef* r = kid->AsIndRef()) work.emplace_back(r->Number, r->Generation);
  }
  MapPages();
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  for (auto [n, g] : widgets) {
    TPDFDictionary* w = ResolvedDictionary(document_.ResolveIndirect(n, g));
    // The page comes from P when present, else from the page map by object number. With no page
    // found, Annotations gives null and RemoveRef does nothing.
    TPDFDictionary* page = w ? ResolvedDictionary(w->GetValue("P")) : nullptr;
    if (!page) {
      auto it = annotPage_.find(n);
      if (it != annotPage_.end()) page = tree.FindPage(it->second);
    }
    RemoveRef(Annotations(page, false), n, g);
  }
  if (form) {
    RemoveRef(ResolvedArray(form->GetValue("Fields")), number, generation);
    RemoveRef(ResolvedArray(form->GetValue("CO")), number, generation);
  }
  // Only the top field is unlinked from Fields, CO and its parent's Kids. The descendants go with
  // it.
  if (field->Parent >= 0)
    if (TPDFDictionary* parent = Dictionary(fields_[static_cast<std::size_t>(field->Parent)]))
      RemoveRef(ResolvedArray(parent->GetValue("Kids")), number, generation);
  // The emptied dictionary stays in the document, but Build no longer reaches it.
  if (dict) dict->Clear();
  // The list closes up; parents further on move with it.
  const int32_t first = gone.front(), count = static_cast<int32_t>(gone.size());
  fields_.erase(fields_.begin() + first, fields_.begin() + first + count);
  // For example, erasing positions 1 and 2 turns a parent of 4 into 2, while parents before the
  // run stay as they were.
  for (TPDFField& f : fields_)
    if (f.Parent >= first + count) f.Parent -= count;
  titlesIndexed_ = false;
  mappedPages_ = -1;
  return true;
}

// ---------------------------------------------------------------- place on pages

TPDFArray* TPDFForm::Annotations(TPDFDictionary* page, bool make) {
  if (!page) return nullptr;
  // Without `make`, a page with no Annots array gives null, and so does a null page.
  if (!make) return ResolvedArray(page->GetValue("Annots"));
  return ArrayEntry(document_.Pool(), page, "Annots");
}

void TPDFForm::MapPages() {
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  const int32_t count = tree.PageCount();
  // The cache is keyed on the page count only. Callers set mappedPages_ to -1 to force a rebuild
  // after pages or Annots change.
  if (count == mappedPages_) return;
  pageOf_.clear();
  annotPage_.clear();
  tree.ForEachPage([&](TPDFDictionary* page, int32_t number) {
    if (page->IsIndirect) pageOf_.emplace(page->IndirectNumber, number);
    if (TPDFArray* annots = ResolvedArray(page->GetValue("Annots")))
      for (TPDFObject* item : annots->Items())
        if (const TPDFIndRef* r = item->AsIndRef()) annotPage_.emplace(r->Number, number);
  });
  mappedPages_ = count;
}

TPDFDictionary* TPDFForm::PageDictionary(int32_t page) {
  return page >= 1 ? TPDFPageTree::Of(document_).FindPage(page) : nullptr;
}

int32_t TPDFForm::Page(TPDFField& field) {
  // The cached page is trusted only while its Annots still lists this widget.
  if (field.Page > 0) {
    TPDFDictionary* page = PageDictionary(field.Page);
    TPDFArray* annots = Annotations(page, false);
    if (IndexOfRef(annots, field.Number, field.Generation) >= 0) return field.Page;
  }
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return 0;
  TPDFPageTree& tree = TPDFPageTree::Of(document_);
  TPDFObject* pValue = dict->GetValue("P");
  const TPDFIndRef* p = pValue ? pValue->AsIndRef() : nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    MapPages();
    bool stale = false;
    // "P" when it names a page, else the first page listing the widget.
    if (auto it = p ? pageOf_.find(p->Number) : pageOf_.end(); it != pageOf_.end()) {
      TPDFDictionary* page = tree.FindPage(it->second);
      // The page found under that number must still be the same object, because pages can be
      // reordered without the count changing.
      if (page && page->IndirectNumber == p->Number) return field.Page = it->second;
      stale = true;
    }
    if (auto it = annotPage_.find(field.Number); it != annotPage_.end()) {
      TPDFArray* annots = Annotations(PageDictionary(it->second), false);
      if (IndexOfRef(annots, field.Number, field.Generation) >= 0) return field.Page = it->second;
      stale = true;
    }
    // When a lookup failed its check, the map is rebuilt once and the search runs one more time.
    // Otherwise the result is 0, meaning no page.
    if (!stale) break;
    mappedPages_ = -1;  // the pages moved since they were mapped
  }
  return 0;
}

bool TPDFForm::SetPage(TPDFField& field, int32_t page) {
  TPDFDictionary* target = PageDictionary(page);
  TPDFDictionary* dict = Dictionary(field);
  // The target must be indirect so that P can refer to it.
  if (!target || !dict || !target->IsIndirect) return false;
  if (const int32_t old = Page(field))
    RemoveRef(Annotations(PageDictionary(old), false), field.Number, field.Generation);
  TPDFStructure& pool = document_.Pool();
  dict->SetValueByName("P", RefTo(pool, target->IndirectNumber, target->IndirectGeneration));
  TPDFArray* annots = Annotations(target, true);
  if (IndexOfRef(annots, field.Number, field.Generation) < 0)
    annots->Add(RefTo(pool, field.Number, field.Generation));
  field.Page = page;
  mappedPages_ = -1;
  return true;
}

double TPDFForm::Bound(const TPDFField& field, int32_t edge) {
  TPDFPainter& painter = TPDFPainter::Of(document_);
  switch (edge) {
    // Edges 0 to 3 are left, top, width and height, taken from the cached bounds and turned into
    // painter units. Any other edge gives 0.
    case 0: return painter.XFromPoints(field.Left);
    case 1: return painter.YFromPoints(field.Top);
    case 2: return painter.LengthFromPoints(field.Width);
    case 3: return painter.LengthFromPoints(field.Height);
    default: return 0;
  }
}

bool TPDFForm::SetBounds(TPDFField& field, double left, double top, double width, double height) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  // Non-finite input is rejected before anything is written.
  for (double v : {left, top, width, height})
    if (!std::isfinite(v)) return false;
  TPDFPainter& painter = TPDFPainter::Of(document_);
  const double l = painter.XToPoints(left), t = painter.YToPoints(top);
  const double w = painter.LengthToPoints(width), h = painter.LengthToPoints(height);
  // Rect is [left, top−height, left+width, top] in points. For example, 10, 50, 100, 30 give [10
  // 20 110 50].
  dict->SetValueByName("Rect", document_.Pool().NewNumberArray(std::vector<double>{l, t - h, l + w, t}, 3));
  field.Left = l;
  field.Top = t;
  field.Width = w;
  field.Height = h;
  Refresh(field);
  return true;
}

int32_t TPDFForm::TabOrder(TPDFField& field) {
  // The zero-based position in the page's Annots. It is also 0 when the widget is on no page.
  const int i = IndexOfRef(Annotations(PageDictionary(Page(field)), false), field.Number, field.Generation);
  return i < 0 ? 0 : i;
}

bool TPDFForm::SetTabOrder(TPDFField& field, int32_t order) {
  TPDFArray* annots = Annotations(PageDictionary(Page(field)), false);
  const int from = IndexOfRef(annots, field.Number, field.Generation);
  // `order` is 1-based. A widget on no page gives -1 and fails before the array is used.
  if (from < 0 || order < 1 || order > annots->Count()) return false;
  annots->Move(from, order - 1);
  return true;
}

bool TPDFForm::SetCalcOrder(const TPDFField& field, int32_t order) {
  TPDFDictionary* form = FormDictionary();
  if (!form) return false;
  TPDFArray* present = ResolvedArray(form->GetValue("CO"));
  const int at = IndexOfRef(present, field.Number, field.Generation);
  // A field already in CO is taken out first, so valid orders run from 1 to the number of others
  // plus 1.
  const int others = (present ? present->Count() : 0) - (at >= 0 ? 1 : 0);
  if (order < 1 || order > others + 1) return false;
  TPDFStructure& pool = document_.Pool();
  TPDFArray* co = ArrayEntry(pool, form, "CO");
  // For example, CO [A B C] with B moved to 3: B is deleted, leaving [A C], and inserting it at
  // position 2 gives [A C B].
  if (at >= 0) co->Delete(at);
  co->Insert(order - 1, RefTo(pool, field.Number, field.Generation));
  return true;
}

// ---------------------------------------------------------------- flags

bool TPDFForm::SetFlags(TPDFField& field, int32_t flags) {
  TPDFDictionary* dict = Dictionary(field);
  if (!dict) return false;
  // Stored as unsigned, so -1 becomes 4294967295, which IntegerOf reads back as -1.
  dict->SetValueByName("Ff", document_.Pool().NewNumber(static_cast<double>(static_cast<uint32_t>(flags))));
  Refresh(field);
  return true;
}

bool TPDFForm::SetMaxLen(int32_t index, int32_t maxLen) {
  TPDFField* field = At(index);
  TPDFDictionary* dict = field ? Dictionary(*field) : nullptr;
  if (!dict || maxLen < 0) return false;
  dict->SetValueByName("MaxLen", document_.Pool().NewNumber(maxLen));
  // A string value, even an inherited one, is cut and written on the field itself. For example,
  // "Hello" with 3 gives "Hel", and 0 leaves an empty string, or only the FE FF mark for UTF-16
  // text.
  if (const TPDFObject* value = Inherited(*field, "V"); value && value->AsString()) {
    dict->SetValueByName("V", document_.Pool().NewString(CutText(value->AsString()->Value(), maxLen)));
    Refresh(*field);
  }
  return true;
}

}  // namespace kestrel
