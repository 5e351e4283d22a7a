#include "document/Compress.h"

#include "objects/StreamFilters.h"

namespace kestrel {

namespace {

// True when every filter of the stream is one that DecodedData undoes
// completely, so that the decoded data can be stored again with Flate
// without losing an encoding.
bool FullyDecodable(TPDFDictionary* dict) {
  TPDFObject* filter = dict->GetValue("Filter", true);
  if (!filter) return true;
  auto known = [](const TPDFObject* name) {
    const TPDFName* n = name ? name->AsName() : nullptr;
    if (!n) return false;
    const Bytes& v = n->Value();
    return v == "FlateDecode" || v == "Fl" || v == "ASCII85Decode" || v == "A85" ||
           v == "LZWDecode";
  };
  if (const TPDFArray* list = filter->AsArray()) {
    for (int i = 0; i < list->Count(); ++i)
      if (!known(list->Item(i))) return false;
    return true;
  }
  return known(filter);
}

// Compresses one content stream unless it is Flate data already.
void CompressContentStream(TPDFStream* stream) {
  TPDFDictionary* dict = stream->Dictionary();
  if (TPDFObject* filter = dict->GetValue("Filter")) {
    const Bytes text = filter->Serialize();
    if (text == "/FlateDecode" || text == "[ /FlateDecode ]") return;
  }
  if (!FullyDecodable(dict)) return;
  // Data cut at the decoding bound (a bomb) is not stored in place of the
  // stream's own.
  Bytes data;
  if (!DecodeWholeStream(*stream, data)) return;
  // The parameters belonged to the old encoding.
  dict->RemoveKey("DecodeParms");
  dict->RemoveKey("DP");
  stream->SetData(data, true);
}

}  // namespace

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
