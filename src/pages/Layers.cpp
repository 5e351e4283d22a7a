// The content streams of the selected page: taking them up as layers when a
// page is selected, and the layer operations.
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "document/Compress.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {

// A layer that already stores more than this many bytes gets no more
// drawing: selection appends a new layer after it, so that storing the
// painter's text never rewrites ever larger streams.
constexpr std::size_t kLargestLayerToExtend = 500000;

bool HasMarker(const TPDFStream& stream) {
  TPDFObject* value = stream.Dictionary()->GetValue("LC", true);
  const TPDFName* name = value ? value->AsName() : nullptr;
  return name && name->Value() == "Kstl";
}

void Mark(TPDFStructure& pool, TPDFStream& stream) {
  stream.Dictionary()->SetValueByName("LC", pool.SharedName("Kstl"));
}

// Stores `text` uncompressed, dropping the old encoding.
void StorePlain(TPDFStream& stream, std::string_view text) {
  stream.Dictionary()->RemoveKey("DecodeParms");
  stream.Dictionary()->RemoveKey("DP");
  stream.SetData(text, false);
}

// The stream an item refers to; only references count.
TPDFStream* ReferencedStream(const TPDFObject* item) {
  const TPDFIndRef* ref = item ? item->AsIndRef() : nullptr;
  TPDFObject* target = ref ? ref->Resolve() : nullptr;
  return target ? target->AsStream() : nullptr;
}

// Calls `fn(number, generation)` for every content stream reference of
// `page`, in order, duplicates included.
template <typename Fn>
void ForEachContentReference(TPDFDictionary* page, Fn&& fn) {
  TPDFObject* value = page->GetValue("Contents");
  if (!value) return;
  if (const TPDFIndRef* ref = value->AsIndRef()) {
    TPDFObject* target = ref->Resolve();
    if (!target || !target->AsArray()) {
      fn(ref->Number, ref->Generation);
      return;
    }
    value = target;
  }
  if (const TPDFArray* array = value->AsArray())
    for (const TPDFObject* item : array->Items())
      if (const TPDFIndRef* ref = item->AsIndRef()) fn(ref->Number, ref->Generation);
}

// Replaces `tag` by `value` the way a search from the start, repeated until
// it finds nothing, would; when `value` holds the tag itself that never
// ends, so the search then goes on after each inserted value.
Bytes ReplaceRepeatedly(std::string_view text, std::string_view tag, std::string_view value,
                        int64_t& count) {
  Bytes out;
  out.reserve(text.size());
  const std::size_t t = tag.size();
  const bool selfContaining = value.find(tag) != std::string_view::npos;
  // Rewrites across the edges of replacements end on their own for every
  // real template; this bound only makes sure that they do.
  std::size_t edgeBudget = text.size() + 1;
  std::size_t i = 0;
  for (;;) {
    const std::size_t s = text.find(tag, i);
    if (s == std::string_view::npos) break;
    out.append(text.substr(i, s - i));
    i = s + t;
    std::size_t valueStart = out.size();
    out.append(value);
    ++count;
    // Text before the replaced occurrence held no occurrence, but the value
    // and the text around it may form a new one, which a search from the
    // start would find next. It starts at most t - 1 bytes before the value.
    while (!selfContaining && edgeBudget > 0) {
      const std::size_t from = valueStart >= t - 1 ? valueStart - (t - 1) : 0;
      Bytes window = out.substr(from);
      window.append(text.substr(i, t - 1));
      const std::size_t w = window.find(tag);
      if (w == Bytes::npos || from + w >= out.size()) break;
      const std::size_t at = from + w;
      const std::size_t inOut = out.size() - at;
      out.resize(at);
      if (t > inOut) i += t - inOut;
      valueStart = out.size();
      out.append(value);
      ++count;
      --edgeBudget;
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// Clears a flag when it leaves scope.
struct FlagScope {
  explicit FlagScope(bool& flag) : Flag(flag) { Flag = true; }
  ~FlagScope() { Flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
  bool& Flag;
};

}  // namespace

TPDFIndRef* TPDFPageTree::NewLayerReference() {
  TPDFStructure& pool = document_->Pool();
  TPDFStream* stream = pool.NewStream(Bytes());
  // Every content stream the library makes carries the marker that says
  // the library wrote it and may append to it.
  Mark(pool, *stream);
  TPDFIndRef* ref = document_->MakeReference(stream);
  if (!ref) stream->Release();
  return ref;
}

TPDFArray* TPDFPageTree::ContentsArray(TPDFDictionary* page) {
  if (!page) return nullptr;
  TPDFObject* value = page->GetValue("Contents");
  if (!value) return nullptr;
  if (TPDFArray* array = value->AsArray()) return array;
  const TPDFIndRef* ref = value->AsIndRef();
  TPDFObject* target = ref ? ref->Resolve() : nullptr;
  TPDFArray* shared = target ? target->AsArray() : nullptr;
  if (!shared) return nullptr;
  // An array kept as an object of its own may be another page's too: the
  // page gets a copy to change.
  TPDFStructure& pool = document_->Pool();
  TPDFArray* copy = pool.NewEmptyArray();
  for (const TPDFObject* item : shared->Items()) {
    const TPDFIndRef* r = item->AsIndRef();
    copy->Add(r ? static_cast<TPDFObject*>(pool.NewReference(r->Number, r->Generation))
                : pool.NewNull());
  }
  page->SetValueByName("Contents", copy);
  return copy;
}

void TPDFPageTree::TakeUpSelectedLayers() {
  layersTaken_ = true;
  if (TPDFDictionary* page = SelectedPageDictionary()) TakeUpLayers(page);
}

void TPDFPageTree::TakeUpLayers(TPDFDictionary* page) {
  layersTaken_ = true;
  layers_.clear();
  current_ = 0;
  editable_ = false;
  TPDFStructure& pool = document_->Pool();

  TPDFArray* contents = ContentsArray(page);
  if (!contents) {
    // No "Contents", one stream, or something that is neither: the page
    // gets an array, holding the reference when there was one (it is
    // replaced below when it does not name a stream).
    const TPDFObject* value = page->GetValue("Contents");
    contents = pool.NewEmptyArray();
    if (const TPDFIndRef* ref = value ? value->AsIndRef() : nullptr)
      contents->Add(pool.NewReference(ref->Number, ref->Generation));
    page->SetValueByName("Contents", contents);
  }

  // Streams parsed here only to be looked at are let go again at the end,
  // so that selecting every page of a large file keeps no more of it in
  // memory than before.
  std::vector<TPDFIndObj*> examined;
  auto examine = [&](const TPDFIndRef* ref) -> TPDFStream* {
    TPDFIndObj* record = document_->FindIndirect(ref->Number, ref->Generation);
    const bool wasLoaded = record && record->Loaded;
    TPDFObject* target = document_->ResolveIndirect(ref->Number, ref->Generation);
    if (record && !wasLoaded && record->Loaded) examined.push_back(record);
    return target ? target->AsStream() : nullptr;
  };

  // New drawing goes into the last stream only when the library may append
  // to it: a stream it made (or any stream, with unsafe layers allowed) that
  // is not too large and whose data decodes completely.
  TPDFStream* last = nullptr;
  if (contents->Count() > 0)
    if (const TPDFIndRef* ref = contents->Item(contents->Count() - 1)->AsIndRef())
      last = examine(ref);
  const bool appendLayer = !last || (!useUnsafeLayers_ && !HasMarker(*last)) ||
                           (!combining_ && last->RawData().size() > kLargestLayerToExtend) ||
                           !DecodesCompletely(*last);
  if (appendLayer)
    if (TPDFIndRef* ref = NewLayerReference()) contents->Add(ref);

  layers_.reserve(static_cast<std::size_t>(contents->Count()));
  for (int i = 0; i < contents->Count(); ++i) {
    const TPDFIndRef* ref = contents->Item(i)->AsIndRef();
    if (!ref || !examine(ref)) {
      TPDFIndRef* fresh = NewLayerReference();
      if (!fresh) {
        contents->Delete(i--);
        continue;
      }
      contents->SetItem(i, fresh);
      ref = fresh;
    }
    layers_.push_back({ref->Number, ref->Generation});
  }

  current_ = static_cast<int32_t>(layers_.size());
  Bytes text;
  TPDFStream* layer = CurrentLayerStream();
  if (layer) DecodeContentStream(*layer, text);
  TPDFPainter::Of(*document_).Reset(text);
  editable_ = layer != nullptr;
  for (TPDFIndObj* record : examined) record->DropParsed();
}

TPDFStream* TPDFPageTree::CurrentLayerStream() {
  EnsureLayers();
  if (current_ < 1 || current_ > LayerCount()) return nullptr;
  const NodeRef& ref = layers_[static_cast<std::size_t>(current_ - 1)];
  TPDFObject* obj = document_->ResolveIndirect(ref.Number, ref.Generation);
  return obj ? obj->AsStream() : nullptr;
}

void TPDFPageTree::StoreUnsavedDrawing() {
  TPDFPainter* painter = document_->FindState<TPDFPainter>();
  if (!layersTaken_ || !painter || !painter->HasUnstoredContent() || !editable_) return;
  if (TPDFStream* layer = CurrentLayerStream()) painter->StoreInto(*layer);
}

void TPDFPageTree::LoadCurrentLayer() {
  editable_ = false;
  TPDFStream* layer = CurrentLayerStream();
  Bytes text;
  if (!layer || !DecodeContentStream(*layer, text)) return;
  TPDFPainter::Of(*document_).Reset(text);
  editable_ = true;
}

int32_t TPDFPageTree::SelectLayer(int32_t index) {
  EnsureLayers();
  if (layers_.empty()) return 0;
  StoreUnsavedDrawing();
  current_ = std::clamp(index, 1, LayerCount());
  LoadCurrentLayer();
  return current_ == index ? 1 : 0;
}

bool TPDFPageTree::LayerSafe() {
  const TPDFStream* layer = CurrentLayerStream();
  return layer && HasMarker(*layer);
}

int32_t TPDFPageTree::NewLayer() {
  EnsureLayers();
  TPDFArray* contents = ContentsArray(SelectedPageDictionary());
  if (!contents) return 0;
  StoreUnsavedDrawing();
  TPDFIndRef* ref = NewLayerReference();
  if (!ref) return 0;
  layers_.push_back({ref->Number, ref->Generation});
  contents->Add(ref);
  current_ = LayerCount();
  LoadCurrentLayer();
  return current_;
}

void TPDFPageTree::CollectContentStreams(TPDFDictionary* page,
                                         std::unordered_set<int32_t>& numbers) {
  if (!page) return;
  ForEachContentReference(page, [&](int32_t number, int32_t) { numbers.insert(number); });
}

std::unordered_set<int32_t> TPDFPageTree::StreamsUsedByOtherPages() {
  std::unordered_set<int32_t> mine;
  for (const NodeRef& layer : layers_) mine.insert(layer.Number);
  std::unordered_set<int32_t> used;
  const TPDFDictionary* selected = SelectedPageDictionary();
  ForEachPage([&](TPDFDictionary* page, int32_t) {
    if (page == selected) return;
    ForEachContentReference(page, [&](int32_t number, int32_t) {
      if (mine.count(number)) used.insert(number);
    });
  });
  return used;
}

bool TPDFPageTree::DeleteLayer() {
  EnsureLayers();
  if (layers_.size() < 2) return false;
  TPDFArray* contents = ContentsArray(SelectedPageDictionary());
  if (!contents) return false;
  const NodeRef gone = layers_[static_cast<std::size_t>(current_ - 1)];
  // Where the layer sits in "Contents": normally at its own index.
  auto names = [&gone](const TPDFObject* item) {
    const TPDFIndRef* ref = item ? item->AsIndRef() : nullptr;
    return ref && ref->Number == gone.Number && ref->Generation == gone.Generation;
  };
  int at = current_ - 1;
  if (!names(contents->Item(at))) {
    at = -1;
    for (int i = 0; i < contents->Count() && at < 0; ++i)
      if (names(contents->Item(i))) at = i;
  }
  // A stream another page shows, or this page shows again, keeps its data.
  const int uses = static_cast<int>(
      std::count_if(layers_.begin(), layers_.end(),
                    [&gone](const NodeRef& l) { return l.Number == gone.Number; }));
  if (uses == 1 && !StreamsUsedByOtherPages().count(gone.Number)) {
    if (TPDFStream* stream = CurrentLayerStream()) {
      stream->Dictionary()->Clear();
      // "Length" stays, so that the stream is still a valid object.
      stream->SetRawData(Bytes());
    }
  }
  if (at >= 0) contents->Delete(at);
  layers_.erase(layers_.begin() + (current_ - 1));
  if (current_ >= LayerCount()) --current_;
  current_ = std::max(current_, 1);
  LoadCurrentLayer();
  return true;
}

bool TPDFPageTree::MoveLayer(int32_t from, int32_t to) {
  EnsureLayers();
  if (from < 1 || from > LayerCount() || to < 1 || to > LayerCount()) return false;
  TPDFArray* contents = ContentsArray(SelectedPageDictionary());
  if (!contents) return false;
  StoreUnsavedDrawing();
  contents->Move(from - 1, to - 1);
  SelectPage(selected_);
  return true;
}

bool TPDFPageTree::CombineLayers(const std::unordered_set<int32_t>* inUseElsewhere) {
  EnsureLayers();
  TPDFArray* contents = ContentsArray(SelectedPageDictionary());
  if (!contents) return false;
  StoreUnsavedDrawing();
  // Everything is decoded before anything changes.
  struct Part {
    TPDFStream* Stream;
    int32_t Number;
  };
  std::vector<Part> parts;
  Bytes joined;
  for (const TPDFObject* item : contents->Items()) {
    TPDFStream* stream = ReferencedStream(item);
    if (!stream) continue;
    Bytes text;
    if (!DecodeContentStream(*stream, text)) return false;
    if (!parts.empty()) joined += ' ';
    joined += text;
    parts.push_back({stream, item->AsIndRef()->Number});
  }
  std::unordered_set<int32_t> found;
  if (!inUseElsewhere) found = StreamsUsedByOtherPages();
  const std::unordered_set<int32_t>& keep = inUseElsewhere ? *inUseElsewhere : found;

  FlagScope combining(combining_);
  TPDFStructure& pool = document_->Pool();
  for (const Part& part : parts)
    if (!keep.count(part.Number)) StorePlain(*part.Stream, {});
  TPDFContentWriter wrapped(pool.Precision());
  wrapped.Op("q").Line(joined).Op("Q");
  const Bytes& combined = wrapped.Text();
  TPDFIndRef* first = nullptr;
  if (!parts.empty() && !keep.count(parts.front().Number)) {
    TPDFStream& stream = *parts.front().Stream;
    StorePlain(stream, combined);
    Mark(pool, stream);
    for (const TPDFObject* item : contents->Items())
      if (ReferencedStream(item) == &stream) {
        first = pool.NewReference(item->AsIndRef()->Number, item->AsIndRef()->Generation);
        break;
      }
  } else {
    first = NewLayerReference();
    if (!first) return false;
    StorePlain(*ReferencedStream(first), combined);
  }
  contents->Clear();
  if (first) contents->Add(first);
  SelectPage(selected_);
  return true;
}

void TPDFPageTree::SetUseUnsafeLayers(bool allow) {
  EnsureLayers();
  useUnsafeLayers_ = allow;
  if (LayerCount() < 2 || current_ != LayerCount()) return;
  StoreUnsavedDrawing();
  const TPDFStream* layer = CurrentLayerStream();
  Bytes text;
  if (layer && DecodeContentStream(*layer, text) && text.empty()) DeleteLayer();
}

Bytes TPDFPageTree::PageContent() {
  const TPDFStream* layer = CurrentLayerStream();
  if (!layer) return {};
  Bytes text;
  if (!DecodeContentStream(*layer, text)) text = layer->DecodedData();
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}

bool TPDFPageTree::SetPageContent(std::string_view content) {
  TPDFStream* layer = CurrentLayerStream();
  if (!layer) return false;
  StorePlain(*layer, content);
  TPDFPainter::Of(*document_).LoadContent(content);
  editable_ = true;
  return true;
}

int32_t TPDFPageTree::ReplaceTag(std::string_view tag, std::string_view value) {
  if (tag.empty()) return 0;
  const TPDFStream* layer = CurrentLayerStream();
  if (!layer) return 0;
  StoreUnsavedDrawing();
  Bytes text;
  if (!DecodeContentStream(*layer, text)) return 0;
  int64_t count = 0;
  const Bytes result = ReplaceRepeatedly(text, tag, value, count);
  if (count > 0) SetPageContent(result);
  return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

bool TPDFPageTree::EncapsulateLayer() {
  const TPDFStream* layer = CurrentLayerStream();
  if (!layer) return false;
  StoreUnsavedDrawing();
  Bytes text;
  if (!DecodeContentStream(*layer, text)) return false;
  TPDFContentWriter wrapped(document_->Pool().Precision());
  wrapped.Word("q").Raw(text).Raw(" ").Word("Q");
  SetPageContent(wrapped.Text());
  TPDFPainter::Of(*document_).MarkAllPending();
  return true;
}

bool TPDFPageTree::RemoveSharedLayers() {
  EnsureLayers();
  if (document_->Encrypted()) return false;
  StoreUnsavedDrawing();
  // First pass: which streams more than one reference names.
  std::unordered_map<int32_t, int> uses;
  std::unordered_map<int32_t, NodeRef> shared;
  ForEachPage([&](TPDFDictionary* page, int32_t) {
    ForEachContentReference(page, [&](int32_t number, int32_t generation) {
      if (++uses[number] == 2) shared.emplace(number, NodeRef{number, generation});
    });
  });
  if (shared.empty()) return false;

  // What each copy holds: the decoded text (stored compressed), or the
  // data as they are with their filters when they do not decode.
  struct Source {
    const TPDFStream* Stream = nullptr;
    Bytes Text;
    bool Decoded = false;
  };
  std::unordered_map<int32_t, Source> sources;
  for (const auto& [number, ref] : shared) {
    Source source;
    TPDFObject* obj = document_->ResolveIndirect(ref.Number, ref.Generation);
    source.Stream = obj ? obj->AsStream() : nullptr;
    if (source.Stream) source.Decoded = DecodeContentStream(*source.Stream, source.Text);
    sources.emplace(number, std::move(source));
  }
  TPDFStructure& pool = document_->Pool();
  auto privateCopy = [&](int32_t number) -> TPDFIndRef* {
    const Source& source = sources[number];
    if (!source.Stream) return nullptr;
    TPDFStream* copy = pool.NewStream(Bytes());
    if (source.Decoded) {
      copy->SetData(source.Text, true);
    } else {
      copy->SetRawData(source.Stream->RawData());
      for (const char* key : {"Filter", "DecodeParms", "DP"})
        if (const TPDFObject* value = source.Stream->Dictionary()->GetValue(key))
          if (TPDFObject* parsed = pool.Parse(value->Serialize()))
            copy->Dictionary()->SetValueByName(key, parsed);
    }
    Mark(pool, *copy);
    TPDFIndRef* ref = document_->MakeReference(copy);
    if (!ref) copy->Release();
    return ref;
  };

  // Second pass: every reference to a shared stream, the first one too,
  // names a copy of its own.
  ForEachPage([&](TPDFDictionary* page, int32_t) {
    TPDFObject* value = page->GetValue("Contents");
    if (!value) return;
    if (const TPDFIndRef* ref = value->AsIndRef()) {
      TPDFObject* target = ref->Resolve();
      if (!target || !target->AsArray()) {
        if (shared.count(ref->Number))
          if (TPDFIndRef* copy = privateCopy(ref->Number))
            page->SetValueByName("Contents", copy);
        return;
      }
    }
    TPDFArray* contents = ContentsArray(page);
    if (!contents) return;
    for (int i = 0; i < contents->Count(); ++i) {
      const TPDFIndRef* ref = contents->Item(i)->AsIndRef();
      if (!ref || !shared.count(ref->Number)) continue;
      if (TPDFIndRef* copy = privateCopy(ref->Number)) contents->SetItem(i, copy);
    }
  });
  // The layer list named the shared streams.
  SelectPage(selected_);
  return true;
}

}  // namespace kestrel
