#include "document/Compress.h"

#include "objects/StreamFilters.h"

namespace kestrel {

namespace {

bool KnownFilter(const TPDFObject* item) {
  const TPDFName* n = item ? item->AsName() : nullptr;
  if (!n) return false;
  const Bytes& v = n->Value();
  return v == "FlateDecode" || v == "Fl" || v == "ASCII85Decode" || v == "A85" ||
         v == "LZWDecode" || v == "ASCIIHexDecode" || v == "RunLengthDecode";
}

// Compresses one content stream unless it is Flate data already.
void CompressContentStream(TPDFStream* stream) {
  TPDFDictionary* dict = stream->Dictionary();
  if (TPDFObject* filter = dict->GetValue("Filter")) {
    const Bytes text = filter->Serialize();
    if (text == "/FlateDecode" || text == "[ /FlateDecode ]") return;
  }
  Bytes data;
  if (!DecodeContentStream(*stream, data)) return;
  // The parameters belonged to the old encoding.
  dict->RemoveKey("DecodeParms");
  dict->RemoveKey("DP");
  stream->SetData(data, true);
}

}  // namespace

bool DecodesCompletely(const TPDFStream& stream) {
  TPDFObject* filter = stream.Dictionary()->GetValue("Filter", true);
  if (!filter || filter->Is(ObjKind::Null)) return true;
  if (const TPDFArray* list = filter->AsArray()) {
    for (int i = 0; i < list->Count(); ++i)
      if (!KnownFilter(list->Item(i))) return false;
    return true;
  }
  return KnownFilter(filter);
}

bool DecodeContentStream(const TPDFStream& stream, Bytes& out) {
  if (!DecodesCompletely(stream)) return false;
  // The image set of filters also undoes ASCIIHex and run-length data,
  // which content streams may use as well.
  // Data cut at the decoding budget (a bomb) is not the content.
  FilterChainResult result = DecodeFilterChain(
      stream.RawData(), StreamFilterList(stream.Dictionary()), FilterSet::Image);
  if (result.Capped) return false;
  out = std::move(result.Data);
  return true;
}

void CompressContents(TPDFObject* contents) {
  if (!contents) return;
  if (TPDFIndRef* ref = contents->AsIndRef()) contents = ref->Resolve();
  if (!contents) return;
  if (TPDFStream* stream = contents->AsStream()) {
    CompressContentStream(stream);
    return;
  }
  if (const TPDFArray* list = contents->AsArray()) {
    for (int i = 0; i < list->Count(); ++i) {
      TPDFObject* item = list->Item(i);
      if (item->Is(ObjKind::IndRef)) item = item->AsIndRef()->Resolve();
      if (TPDFStream* stream = item ? item->AsStream() : nullptr) CompressContentStream(stream);
    }
  }
}

}  // namespace kestrel
