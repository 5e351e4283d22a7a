// Form fields of whole files: load, read every field and every state of
// every button the ways the exported functions allow (titles, inherited
// entries, values, appearance strings, looks), then change a few chosen by
// the input and read the list again. Nothing may crash or hang, whatever
// the field tree, its "Parent" chains, options and appearance strings
// claim.
#include <cstdlib>
#include <string>

#include "../FuzzTarget.h"
#include "frame/API.h"

namespace {

using namespace kestrel;

// Fields read per input: enough for real forms, small enough that a file
// with a huge one stays quick.
constexpr int32_t kMostFields = 500;

void Read(TKestrel0712& api, int32_t i) {
  api.GetFormFieldTitle(i);
  api.GetFormFieldType(i);
  api.GetFormFieldValue(i);
  api.GetFormFieldDefaultValue(i);
  api.GetFormFieldPage(i);
  api.GetFormFieldTabOrder(i);
  api.GetFormFieldFontName(i);
  api.GetFormFieldTextSize(i);
  api.GetFormFieldMaxLen(i);
  api.GetFormFieldBorderStyle(i);
  api.GetFormFieldCaption(i);
  api.GetFormFieldJavaScript(i, "U");
  for (int32_t k = 0; k <= 4; ++k) {
    api.GetFormFieldBound(i, k);
    api.GetFormFieldColor(i, k);
    api.GetFormFieldBackgroundColor(i, k);
    api.GetFormFieldBorderProperty(i, k);
  }
}

}  // namespace

KESTREL_FUZZ_TARGET(forms) {
  TKestrel0712 api;
  if (api.LoadFromString(Bytes(reinterpret_cast<const char*>(data), size)) != 1) return 0;
  const int32_t count = api.FormFieldCount();
  if (count > kMostFields) return 0;
  for (int32_t i = 1; i <= count; ++i) {
    Read(api, i);
    if (api.FindFormFieldByTitle(api.GetFormFieldTitle(i)) > i) std::abort();
    const int32_t subs = api.GetFormFieldSubCount(i);
    for (int32_t s = 1; s <= subs && s <= 255; ++s) {
      api.GetFormFieldSubName(i, s);
      if (const int32_t encoded = api.GetFormFieldSubTempIndex(i, s)) Read(api, encoded);
    }
  }
  if (count == 0) return 0;
  // Changes chosen by the input's last bytes.
  const uint8_t pick = size ? data[size - 1] : 0;
  const int32_t some = 1 + pick % count;
  api.SetFormFieldValue(some, api.GetFormFieldSubName(some, 1 + pick % 3));
  api.SetFormFieldMaxLen(some, pick % 5);
  api.SetFormFieldTextSize(some, pick);
  api.SetFormFieldColor(some, 1, 0, 0);
  api.SetFormFieldStandardFont(some, pick % 14);
  api.SetFormFieldTabOrder(some, 1);
  api.SetFormFieldCalcOrder(some, 1);
  api.SetFormFieldChildTitle(some, "t");
  api.DeleteFormField(1 + (pick / 5) % count);
  const int32_t after = api.FormFieldCount();
  for (int32_t i = 1; i <= after; ++i) Read(api, i);
  api.NewFormField("new", 1 + pick % 6);
  api.SaveToString();
  return 0;
}
