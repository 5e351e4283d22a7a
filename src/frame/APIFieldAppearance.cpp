// The API object's field appearance methods.
#include "forms/Form.h"
#include "frame/API.h"

namespace kestrel {

int32_t TKestrel0712::SetFormFieldCheckStyle(int32_t Index, int32_t CheckStyle, int32_t Position) {
  TPDFForm& form = TPDFForm::Of(*CurrentDocument);
  TPDFField* field = form.Target(Index);
  // Returns 0 when Index names no field or when SetCheckStyle fails.
  return field && form.SetCheckStyle(*field, CheckStyle, Position) ? 1 : 0;
}

int32_t TKestrel0712::RemoveAppearanceStream(int32_t Index) {
  TPDFForm& form = TPDFForm::Of(*CurrentDocument);
  TPDFField* field = form.Target(Index);
  // Returns 1 even when Index names no field.
  if (field) form.RemoveAppearance(*field);
  return 1;
}

int32_t TKestrel0712::FlattenFormField(int32_t Index) {
  // Flatten receives the raw index rather than a field resolved through Target.
  return TPDFForm::Of(*CurrentDocument).Flatten(Index) ? 1 : 0;
}

}  // namespace kestrel
