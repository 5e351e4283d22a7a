// Loaded pages as layers: select pages of a hostile file, draw on them and
// run every layer operation. Nothing may crash or hang, every content
// stream the library stores must be plain text it wrote, and whatever
// happens must save to something that loads.
#include <cstdlib>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace {

using namespace kestrel;

// Pages worked on per input.
constexpr int kMostPages = 16;

}  // namespace

KESTREL_FUZZ_TARGET(layers) {
  TPDFDocument doc;
  if (!ReadFromText(doc, Bytes(reinterpret_cast<const char*>(data), size))) return 0;
  // Every object parsed first, as the load target does: copying untouched
  // objects of a damaged file is that target's subject, not this one's.
  for (const auto& obj : doc.IndirectObjects()) obj->GetObject();
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  TPDFPainter& painter = TPDFPainter::Of(doc);
  const int pages = std::min(tree.PageCount(), kMostPages);
  // The first input byte picks which operations run, so that the fuzzer
  // reaches each of them alone and in company.
  const unsigned mix = size > 0 ? data[0] : 0xFF;
  for (int page = 1; page <= pages; ++page) {
    tree.SelectPage(page);
    if (mix & 1) tree.SetUseUnsafeLayers(page % 2 == 0);
    painter.SaveState();
    painter.BoxPt(10, 20, 30, 40, page % 3);
    painter.ArcPt(50, 50, 20, 0, 270, 1, 2);
    if (mix & 2) tree.NewLayer();
    if (mix & 4) tree.SelectLayer(1);
    painter.LinePt(0, 0, 5, 5);
    if (mix & 8) tree.ReplaceTag("re", "re q Q");
    if (mix & 16) tree.EncapsulateLayer();
    if (mix & 32) tree.MoveLayer(1, tree.LayerCount());
    if (mix & 64) tree.DeleteLayer();
    if (mix & 128) tree.CombineLayers();
    tree.PageContent();
    // An editable layer holds exactly the painter's text, closed by a "Q"
    // for every open "q" (or, before anything was drawn, the text it was
    // loaded from, without the space the painter added).
    const TPDFStream* layer = tree.CurrentLayerStream();
    if (layer && tree.LayerEditable()) {
      const Bytes& text = painter.Out().Text();
      Bytes closed = text;
      for (int i = 0; i < painter.SaveDepth(); ++i) closed += "Q\n";
      if (layer->RawData() != closed && layer->RawData() + " " != text) std::abort();
    }
  }
  if (pages > 0) tree.RemoveSharedLayers();
  const Bytes saved = WriteToString(doc);
  if (saved.empty()) std::abort();
  TPDFDocument again;
  if (!ReadFromText(again, saved)) std::abort();
  return 0;
}
