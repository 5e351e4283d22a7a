/*
 * Copies values from one document into another's pool, giving indirect objects new numbers in the
 * target. Copy copies a value directly, and each reference it meets goes through Reference, which
 * reuses a mapping set by Redirect or an earlier copy, lets RedirectOther point it at an object
 * the target already has, or else adds an empty shell object to the target and queues it. Finish
 * then fills the queued shells, which may queue more, so it has to run after the last Copy before
 * the copies hold their content.
 */
#include "document/ObjectCopy.h"

#include "Limits.h"
#include "document/Document.h"

namespace kestrel {

namespace {

// Packs a number and a generation into one map key, with the number in the high 32 bits: number 5
// and generation 2 give 0x0000000500000002. Going through uint32_t keeps a negative value from
// sign-extending over the other half.
uint64_t Key(int32_t number, int32_t generation) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) |
         static_cast<uint32_t>(generation);
}

}  // namespace

TObjectCopier::TObjectCopier(TPDFDocument& target, TPDFDocument& source)
    : target_(target), source_(source), pool_(target.Pool()) {}

void TObjectCopier::Redirect(int32_t number, int32_t generation, int32_t targetNumber,
                             int32_t targetGeneration) {
  map_[Key(number, generation)] = {targetNumber, targetGeneration};
}

// Gives 0 for a pair that has been neither copied nor redirected.
int32_t TObjectCopier::TargetNumber(int32_t number, int32_t generation) const {
  auto it = map_.find(Key(number, generation));
  return it == map_.end() ? 0 : it->second.Number;
}

TPDFObject* TObjectCopier::Copy(const TPDFObject* value) { return CopyDirect(value, 0); }

TPDFObject* TObjectCopier::CopyDirect(const TPDFObject* value, int depth) {
  // A missing value, or nesting deeper than limits::kMaxObjectDepth, becomes a null, which bounds
  // the recursion.
  if (!value || depth > limits::kMaxObjectDepth) return pool_.NewNull();
  switch (value->Kind()) {
    case ObjKind::Name:
      return pool_.NewName(value->AsName()->Value());
    case ObjKind::Null:
      return pool_.NewNull();
    case ObjKind::Boolean:
      return pool_.NewBoolean(value->AsBoolean()->Value);
    case ObjKind::Numeric: {
      const TPDFNumeric* n = value->AsNumeric();
      TPDFNumeric* copy = pool_.NewNumber(n->Value());
      if (n->Exact()) copy->MarkExact();
      return copy;
    }
    case ObjKind::String:
      return pool_.NewString(value->AsString()->Value(), value->AsString()->WriteMode());
    case ObjKind::IndRef:
      return Reference(value->AsIndRef()->Number, value->AsIndRef()->Generation);
    case ObjKind::Array: {
      const TPDFArray* items = value->AsArray();
      TPDFArray* copy = pool_.NewEmptyArray();
      copy->Reserve(items->Count());
      for (const TPDFObject* item : items->Items()) copy->Add(CopyDirect(item, depth + 1));
      return copy;
    }
    case ObjKind::Dictionary: {
      TPDFDictionary* copy = pool_.NewDictionary();
      for (const TPDFDictionary::Entry& e : value->AsDictionary()->Entries())
        copy->SetValueByName(e.Key->Value(), CopyDirect(e.Value, depth + 1));
      return copy;
    }
    case ObjKind::Stream: {
      // A stream can only be written as an indirect object: one met inside
      // another value becomes one, and the value refers to it.
      const TPDFStream* stream = value->AsStream();
      // As in Fill, "Length" is left out because the copied data carries its own length.
      TPDFStream* copy = pool_.NewStream({});
      for (const TPDFDictionary::Entry& e : stream->Dictionary()->Entries())
        if (e.Key->Value() != "Length")
          copy->Dictionary()->SetValueByName(e.Key->Value(), CopyDirect(e.Value, depth + 1));
      copy->SetRawData(stream->RawData());
      TPDFIndRef* ref = target_.MakeReference(copy);
      // When the target cannot number the stream, a null takes its place.
      return ref ? static_cast<TPDFObject*>(ref) : pool_.NewNull();
    }
  }
  return pool_.NewNull();
}

TPDFObject* TObjectCopier::Reference(int32_t number, int32_t generation) {
  const uint64_t key = Key(number, generation);
  if (auto it = map_.find(key); it != map_.end())
    return pool_.NewReference(it->second.Number, it->second.Generation);
  TPDFIndObj* entry = source_.FindIndirect(number, generation);
  if (!entry) return pool_.NewNull();
  // Whether the source object was parsed before this call decides if its parse is dropped again
  // once it has been copied. This keeps copying from leaving the whole source parsed.
  const bool wasLoaded = entry->Loaded;
  TPDFObject* obj = entry->GetObject();
  if (!obj) return pool_.NewNull();
  int32_t redirectNumber = 0, redirectGeneration = 0;
  // The redirect is stored in the map, so later references to the same object skip the callback.
  if (RedirectOther && RedirectOther(*obj, redirectNumber, redirectGeneration)) {
    map_[key] = {redirectNumber, redirectGeneration};
    if (!wasLoaded) entry->DropParsed();
    return pool_.NewReference(redirectNumber, redirectGeneration);
  }
  // The copy is made empty and numbered first, so that references back to
  // it from what it holds find it; it is filled by Finish.
  TPDFObject* shell = nullptr;
  bool fill = true;
  switch (obj->Kind()) {
    case ObjKind::Dictionary: shell = pool_.NewDictionary(); break;
    case ObjKind::Array: shell = pool_.NewEmptyArray(); break;
    case ObjKind::Stream: shell = pool_.NewStream({}); break;
    // An indirect object that is only a reference names nothing usable.
    case ObjKind::IndRef: shell = pool_.NewNull(); fill = false; break;
    // Scalars are copied in full here and need no later filling.
    default: shell = CopyDirect(obj, 1); fill = false; break;
  }
  TPDFIndObj* made = target_.AddIndirect(shell);
  // When the target takes no new object, the shell is released and nothing is mapped, so a later
  // reference to the same object tries again.
  if (!made) {
    shell->Release();
    return pool_.NewNull();
  }
  map_[key] = {made->Number, made->Generation};
  if (fill)
    pending_.push_back({number, generation, shell, wasLoaded});
  else if (!wasLoaded)
    entry->DropParsed();
  return pool_.NewReference(made->Number, made->Generation);
}

void TObjectCopier::Fill(const Pending& pending) {
  TPDFIndObj* entry = source_.FindIndirect(pending.Number, pending.Generation);
  // The source object is fetched again, and it is parsed anew if it was dropped or never loaded.
  TPDFObject* obj = entry ? entry->GetObject() : nullptr;
  if (!obj) return;
  if (const TPDFDictionary* dict = obj->AsDictionary()) {
    TPDFDictionary* copy = pending.Copy->AsDictionary();
    for (const TPDFDictionary::Entry& e : dict->Entries())
      copy->SetValueByName(e.Key->Value(), CopyDirect(e.Value, 1));
  } else if (const TPDFArray* items = obj->AsArray()) {
    TPDFArray* copy = pending.Copy->AsArray();
    copy->Reserve(items->Count());
    for (const TPDFObject* item : items->Items()) copy->Add(CopyDirect(item, 1));
  } else if (const TPDFStream* stream = obj->AsStream()) {
    TPDFStream* copy = pending.Copy->AsStream();
    // The length is that of the data as copied; a "Length" kept as an
    // indirect number would only be copied along for nothing.
    for (const TPDFDictionary::Entry& e : stream->Dictionary()->Entries())
      if (e.Key->Value() != "Length")
        copy->Dictionary()->SetValueByName(e.Key->Value(), CopyDirect(e.Value, 1));
    copy->SetRawData(stream->RawData());
  }
  if (!pending.WasLoaded) entry->DropParsed();
}

void TObjectCopier::Finish() {
  while (!pending_.empty()) {
    // The entry is copied out before it is popped, because Fill may push new entries and
    // reallocate the vector. Entries are handled last first, and the loop ends only when filling
    // queues nothing more.
    const Pending next = pending_.back();
    pending_.pop_back();
    Fill(next);
  }
}

}  // namespace kestrel
