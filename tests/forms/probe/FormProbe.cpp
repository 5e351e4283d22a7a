// form_probe list FILE
//   Loads a PDF file and prints one line per form field, tab-separated:
//   index, full title (hex), type, value (hex), page, sub-item count; every
//   other reading call is made on each field (and each of its sub-items)
//   too, so that a file that makes one of them fail shows. Exit status 0
//   when the file loaded, 3 when it did not, 2 on a usage error.
// form_probe fill FILE OUT
//   Fills in every field (text: "Filled N", check boxes and radio groups:
//   their last state, choices: their first option) and saves to OUT;
//   prints the seconds that took, load and save included.
// form_probe lookup N
//   Makes N text fields and finds each by title; prints N and the seconds
//   the finding took.
#include <chrono>
#include <cstdio>
#include <string>

#include "frame/API.h"

using namespace kestrel;

namespace {

std::string Hex(std::string_view b) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Every reading call on one field; what they give is not printed.
void ReadAll(TKestrel0712& api, int32_t i) {
  for (int32_t k = 0; k <= 4; ++k) api.GetFormFieldBound(i, k);
  for (int32_t k = 0; k <= 7; ++k) api.GetFormFieldTextFlags(i, k);
  for (int32_t k = 0; k <= 4; ++k) {
    api.GetFormFieldColor(i, k);
    api.GetFormFieldBackgroundColor(i, k);
    api.GetFormFieldBorderColor(i, k);
    api.GetFormFieldBorderProperty(i, k);
  }
  api.GetFormFieldChildTitle(i);
  api.GetFormFieldDefaultValue(i);
  api.GetFormFieldKidCount(i);
  api.FormFieldHasParent(i);
  api.GetFormFieldTabOrder(i);
  api.GetFormFieldFlags(i);
  api.GetFormFieldReadOnly(i);
  api.GetFormFieldComb(i);
  api.GetFormFieldChoiceType(i);
  api.GetFormFieldMaxLen(i);
  api.GetFormFieldAlignment(i);
  api.GetFormFieldAnnotFlags(i);
  api.GetFormFieldVisible(i);
  api.GetFormFieldPrintable(i);
  api.GetFormFieldFontName(i);
  api.GetFormFieldTextSize(i);
  api.GetFormFieldBorderStyle(i);
  api.GetFormFieldCaption(i);
  api.GetFormFieldRotation(i);
  api.GetFormFieldDescription(i);
  for (const char* trigger : {"U", "K", "F", "V", "C", "E"}) {
    api.GetFormFieldJavaScript(i, trigger);
    api.GetFormFieldWebLink(i, trigger);
  }
}

int List(const char* file) {
  TKestrel0712 api;
  if (api.LoadFromFile(file) != 1) return 3;
  const int32_t count = api.FormFieldCount();
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t subs = api.GetFormFieldSubCount(i);
    std::printf("%d\t%s\t%d\t%s\t%d\t%d\n", i, Hex(api.GetFormFieldTitle(i)).c_str(),
                api.GetFormFieldType(i), Hex(api.GetFormFieldValue(i)).c_str(),
                api.GetFormFieldPage(i), subs);
    ReadAll(api, i);
    for (int32_t s = 1; s <= subs; ++s) {
      api.GetFormFieldSubName(i, s);
      if (const int32_t encoded = api.GetFormFieldSubTempIndex(i, s)) {
        api.GetFormFieldType(encoded);
        api.GetFormFieldValue(encoded);
        api.GetFormFieldPage(encoded);
        ReadAll(api, encoded);
      }
    }
  }
  return 0;
}

int Fill(const char* file, const char* out) {
  const auto start = std::chrono::steady_clock::now();
  TKestrel0712 api;
  if (api.LoadFromFile(file) != 1) return 3;
  const int32_t count = api.FormFieldCount();
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t subs = api.GetFormFieldSubCount(i);
    switch (api.GetFormFieldType(i)) {
      case 1:
        api.SetFormFieldValue(i, "Filled " + std::to_string(i));
        break;
      case 3:
      case 4:
        if (subs > 0) api.SetFormFieldValue(i, api.GetFormFieldSubName(i, subs));
        break;
      case 5:
        if (subs > 0) api.SetFormFieldValue(i, api.GetFormFieldSubName(i, 1));
        break;
      default:
        break;
    }
  }
  if (api.SaveToFile(out) != 1) return 3;
  std::printf("%.6f\n", Seconds(start));
  return 0;
}

int Lookup(int32_t n) {
  TKestrel0712 api;
  for (int32_t i = 1; i <= n; ++i) api.NewFormField("field" + std::to_string(i), 1);
  const auto start = std::chrono::steady_clock::now();
  int32_t found = 0;
  for (int32_t i = 1; i <= n; ++i)
    found += api.FindFormFieldByTitle("field" + std::to_string(i)) == i ? 1 : 0;
  std::printf("%d\t%.6f\n", found, Seconds(start));
  return found == n ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "fill" && argc == 4) return Fill(argv[2], argv[3]);
  if (command == "lookup" && argc == 3) return Lookup(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: form_probe list FILE | fill FILE OUT | lookup N\n");
  return 2;
}
