// The content and layers of the selected page, and page update mode.
#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"

namespace kestrel {

namespace {
// Every page-content method reaches the selected document's page tree through this helper.
TPDFPageTree& TreeOf(TPDFDocument* document) { return TPDFPageTree::Of(*document); }
// Maps a boolean outcome to the API's 1 or 0.
int32_t Result(bool ok) { return ok ? 1 : 0; }
}  // namespace

// ErrorCode is cleared before reading, so a stale code from an earlier call is not reported with
// this content.
Bytes TKestrel0712::GetPageContent() {
  ErrorCode = errors::kNone;
  return TreeOf(CurrentDocument).PageContent();
}

// Always reports 1. Nothing from SetPageContent is checked.
int32_t TKestrel0712::SetPageContent(Bytes Content) {
  TreeOf(CurrentDocument).SetPageContent(Content);
  return 1;
}

// The tree's integer result is returned unchanged rather than folded into 1 or 0.
int32_t TKestrel0712::ReplaceTag(Bytes Tag, Bytes NewValue) {
  return TreeOf(CurrentDocument).ReplaceTag(Tag, NewValue);
}

int32_t TKestrel0712::LayerCount() { return TreeOf(CurrentDocument).LayerCount(); }

// The tree's result is passed through as is.
int32_t TKestrel0712::SelectLayer(int32_t LayerIndex) {
  return TreeOf(CurrentDocument).SelectLayer(LayerIndex);
}

int32_t TKestrel0712::NewLayer() { return TreeOf(CurrentDocument).NewLayer(); }

int32_t TKestrel0712::DeleteLayer() { return Result(TreeOf(CurrentDocument).DeleteLayer()); }

int32_t TKestrel0712::MoveLayer(int32_t FromLayer, int32_t ToLayer) {
  return Result(TreeOf(CurrentDocument).MoveLayer(FromLayer, ToLayer));
}

int32_t TKestrel0712::CombineLayers() { return Result(TreeOf(CurrentDocument).CombineLayers()); }

int32_t TKestrel0712::EditableLayer() { return Result(TreeOf(CurrentDocument).LayerEditable()); }

int32_t TKestrel0712::LayerSafe() { return Result(TreeOf(CurrentDocument).LayerSafe()); }

// Only 0 and 1 are accepted. Any other value returns 0 and leaves the setting unchanged.
int32_t TKestrel0712::UseUnsafeLayers(int32_t SetUnsafe) {
  if (SetUnsafe != 0 && SetUnsafe != 1) return 0;
  TreeOf(CurrentDocument).SetUseUnsafeLayers(SetUnsafe == 1);
  return 1;
}

int32_t TKestrel0712::EncapsulateLayer() {
  return Result(TreeOf(CurrentDocument).EncapsulateLayer());
}

int32_t TKestrel0712::RemoveSharedLayers() {
  return Result(TreeOf(CurrentDocument).RemoveSharedLayers());
}

// Always reports 1 once the painter has begun the update.
int32_t TKestrel0712::BeginPageUpdate() {
  TreeOf(CurrentDocument);
  TPDFPainter::Of(*CurrentDocument).BeginPageUpdate();
  return 1;
}

// Always reports 1. EndPageUpdate's outcome is not checked.
int32_t TKestrel0712::EndPageUpdate() {
  TPDFPainter::Of(*CurrentDocument).EndPageUpdate();
  return 1;
}

}  // namespace kestrel
