/*
 * Adapts the content interpreter to a callback. A device collects each image the interpreter
 * reports, either an XObject drawn by reference or an inline image. It pairs the image with the
 * current matrix and hands it to the caller's function at once, so nothing outlives the call.
 */
#include "images/DrawnImages.h"

namespace kestrel {

namespace {

class TImageCollector final : public TContentDevice {
 public:
  explicit TImageCollector(const std::function<void(const TDrawnImage&)>& fn) : fn_(fn) {}

  void ImageDrawn(const TResourceRef& ref, const TPDFStream& image,
                  const TGraphicsState& gs) override {
    TDrawnImage drawn;
    drawn.XObject = &image;
    drawn.ObjectNumber = ref.ObjectNumber;
    drawn.CTM = gs.CTM;
    fn_(drawn);
  }
  void InlineImageDrawn(const TContentValue& image, const TGraphicsState& gs,
                        const TResourceScope& scope) override {
    TDrawnImage drawn;
    drawn.Inline = &image;
    drawn.Resources = scope.Resources;
    drawn.CTM = gs.CTM;
    fn_(drawn);
  }

 private:
  // Held by reference. This is sound only because the collector lives inside ForEachDrawnImage,
  // while the caller's function outlives it.
  const std::function<void(const TDrawnImage&)>& fn_;
};

}  // namespace

void ForEachDrawnImage(TResolver& resolver, const TPDFDictionary& page,
                       const std::function<void(const TDrawnImage&)>& fn) {
  TImageCollector collector(fn);
  TContentInterpreter interpreter(resolver, collector);
  interpreter.RunPage(page);
}

}  // namespace kestrel
