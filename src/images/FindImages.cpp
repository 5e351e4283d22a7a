// Finding the images of a loaded document: every image XObject the pages'
// resources offer, inside form XObjects too, added to the image list with
// an image file of its pixels.
#include <unordered_set>
#include <utility>
#include <vector>

#include "Limits.h"
#include "content/DocumentResolver.h"
#include "content/Interpreter.h"
#include "images/Image.h"
#include "images/ImageDecode.h"
#include "objects/Handles.h"

namespace kestrel {

namespace {

// Gathers image XObjects by walking resource dictionaries, recursing into the resources of form
// XObjects; FindImages then decodes what Found holds.
struct TImageSearch {
  TResolver& Resolver;
  // Image objects in the order first met, each once.
  std::vector<std::pair<int32_t, int32_t>> Found;
  // Keyed on object number alone, so two references with the same number and different generations
  // count once.
  std::unordered_set<int32_t> Seen;
  // Forms searched already: a form drawn on many pages, or one whose
  // resources lead back to itself, is searched once.
  std::unordered_set<int32_t> Forms;

  // Only indirect references are followed, so a stream placed directly in the XObject dictionary
  // is skipped. `depth` counts form nesting and stops at limits::kMaxFormDepth.
  void Walk(const TPDFDictionary* resources, int depth) {
    const TPDFObject* value = resources ? Resolver.Follow(resources->GetValue("XObject")) : nullptr;
    const TPDFDictionary* xobjects = value ? value->AsDictionary() : nullptr;
    if (!xobjects) return;
    for (const TPDFDictionary::Entry& entry : xobjects->Entries()) {
      const TPDFIndRef* ref = entry.Value ? entry.Value->AsIndRef() : nullptr;
      if (!ref) continue;
      const TPDFObject* object = Resolver.Resolve(ref->Number, ref->Generation);
      const TPDFStream* stream = object ? object->AsStream() : nullptr;
      const TPDFDictionary* dict = stream ? stream->Dictionary() : nullptr;
      if (!dict) continue;
      const TPDFObject* subtype = Resolver.Follow(dict->GetValue("Subtype"));
      const TPDFName* name = subtype ? subtype->AsName() : nullptr;
      if (!name) continue;
      if (name->Value() == "Image") {
        // insert(...).second is true only the first time a number is met. This keeps Found in
        // first-met order with no repeats.
        if (Seen.insert(ref->Number).second) Found.emplace_back(ref->Number, ref->Generation);
      } else if (name->Value() == "Form" && depth < limits::kMaxFormDepth &&
                 Forms.insert(ref->Number).second) {
        // The form was put in Forms before its resources are walked, so a form that reaches itself
        // again is not entered a second time.
        const TPDFObject* own = Resolver.Follow(dict->GetValue("Resources"));
        Walk(own ? own->AsDictionary() : nullptr, depth + 1);
      }
    }
  }
};

}  // namespace

int32_t TPDFImageList::FindImages() {
  TDocumentResolver resolver(document_);
  TImageSearch search{resolver, {}, {}, {}};
  TPDFCanvases::Of(document_).ForEachPage([&](TPDFDictionary* page, int32_t) {
    // An out value that PageResources asks for; nothing here reads it afterwards.
    int32_t holder = 0;
    search.Walk(TContentInterpreter::PageResources(resolver, *page, holder), 0);
  });

  int32_t added = 0;
  TPDFImageDecoder decoder(resolver);
  // Asks the decoder for an image file as well as the pixel facts, since each entry keeps one as
  // SourceData.
  decoder.SetWantFile(true);
  for (const auto& [number, generation] : search.Found) {
    auto image = std::make_unique<TPDFImage>();
    image->Id = NewHandleValue();
    // A zero handle means no more can be issued. The images not yet added are dropped, and the
    // count returned covers only those added.
    if (image->Id == 0) break;
    image->ResourceName = NewImageName();
    image->ObjectNumber = number;
    image->ObjectGeneration = generation;
    image->CompressSamples = document_.CompressImages;
    const TPDFObject* object = resolver.Resolve(number, generation);
    const TPDFStream* stream = object ? object->AsStream() : nullptr;
    if (stream) decoder.Decode(*stream);
    image->PixelWidth = decoder.PixelWidth();
    image->PixelHeight = decoder.PixelHeight();
    image->FillColor = decoder.CenterColor();
    // A TIFF the decoder produced is kept as a TIFF entry. Otherwise the entry takes the bitmap
    // file and is marked as a bitmap.
    if (decoder.ProducedTiff()) {
      image->Kind = ImageKind::Tiff;
      image->SourceData = decoder.ProducedFile();
    } else {
      image->Kind = ImageKind::Bitmap;
      image->SourceData = decoder.BitmapFile();
    }
    // The pointer is taken before the move into images_, which then owns the object; byId_ maps
    // the id to the same object. Unlike Append, this leaves the selection unchanged.
    TPDFImage* entry = image.get();
    images_.push_back(std::move(image));
    byId_.emplace(entry->Id, entry);
    ++added;
  }
  return added;
}

}  // namespace kestrel
