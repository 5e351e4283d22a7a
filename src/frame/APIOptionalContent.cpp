// The API object's optional content methods: groups of the selected
// document and the content given to them.
#include "document/Document.h"
#include "forms/Form.h"
#include "frame/API.h"
#include "images/Image.h"
#include "pages/Capture.h"
#include "pages/OptionalContent.h"

namespace kestrel {

namespace {
// Each method here reaches the optional content groups through this helper, which looks them up
// from the selected document.
TOptionalContent& Groups(TPDFDocument* doc) { return TOptionalContent::Of(*doc); }
// Turns a boolean outcome into the API's 1 or 0.
int32_t Result(bool ok) { return ok ? 1 : 0; }
}  // namespace

int32_t TKestrel0712::NewOptionalContentGroup(Bytes GroupName) {
  return Groups(CurrentDocument).NewGroup(GroupName);
}

int32_t TKestrel0712::OptionalContentGroupCount() { return Groups(CurrentDocument).Count(); }

int32_t TKestrel0712::GetOptionalContentGroupID(int32_t Index) {
  return Groups(CurrentDocument).IdAt(Index);
}

Bytes TKestrel0712::GetOptionalContentGroupName(int32_t OCGID) {
  return Groups(CurrentDocument).Name(OCGID);
}

// Only 1 counts as visible. Any other value, such as 2 or -1, is passed on as hidden.
int32_t TKestrel0712::SetOptionalContentGroupVisible(int32_t OCGID, int32_t Visible) {
  return Result(Groups(CurrentDocument).SetVisible(OCGID, Visible == 1));
}

int32_t TKestrel0712::DeleteOptionalContentGroup(int32_t OCGID) {
  return Result(Groups(CurrentDocument).Delete(OCGID));
}

int32_t TKestrel0712::SetLayerOptional(int32_t OCGID) {
  return Result(Groups(CurrentDocument).SetLayerOptional(OCGID));
}

// The capture's object number and generation are resolved to its stream, and the optional marking
// is written into that stream's dictionary.
int32_t TKestrel0712::SetCapturedPageOptional(int32_t CaptureID, int32_t OCGID) {
  const TPDFCapturedPage* capture = TPDFCaptureList::Of(*CurrentDocument).Find(CaptureID);
  // An unknown CaptureID gives 0 before anything is resolved.
  if (!capture) return 0;
  TPDFObject* object = CurrentDocument->ResolveIndirect(capture->Number, capture->Generation);
  TPDFStream* stream = object ? object->AsStream() : nullptr;
  // The result is 0 when the resolved object is missing or is not a stream, or when the groups
  // reject the marking.
  return Result(stream && Groups(CurrentDocument).SetOptional(stream->Dictionary(), OCGID));
}

// Acts on the image list's selected image and marks its XObject dictionary. With no image selected
// the result is 0.
int32_t TKestrel0712::SetImageOptional(int32_t OCGID) {
  TPDFImageList& images = TPDFImageList::Of(*CurrentDocument);
  TPDFImage* image = images.Selected();
  return Result(image && Groups(CurrentDocument).SetOptional(images.XObjectDictionary(*image), OCGID));
}

// The field is picked through the form's Target lookup by Index. A null target gives 0 without
// touching the groups.
int32_t TKestrel0712::SetFormFieldOptional(int32_t Index, int32_t OCGID) {
  TPDFForm& form = TPDFForm::Of(*CurrentDocument);
  TPDFField* field = form.Target(Index);
  return Result(field && Groups(CurrentDocument).SetFieldOptional(form.Dictionary(*field), OCGID));
}

}  // namespace kestrel
