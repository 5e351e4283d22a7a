// Fonts of whole files: load, find every font, then select, measure, encode
// and draw with each, change its widths, flags and encoding, and replace the
// pages' TrueType fonts. Nothing may crash, hang or write an invalid number,
// whatever the font dictionaries, width arrays, ranges and ToUnicode maps of
// the file claim.
#include <cstdlib>
#include <string>

#include "../FuzzTarget.h"
#include "frame/API.h"

namespace {

using namespace kestrel;

// Fonts used per input: enough for real files, few enough to stay quick.
constexpr int kMostFonts = 64;

}  // namespace

KESTREL_FUZZ_TARGET(fonts) {
  TKestrel0712 api;
  if (api.LoadFromString(Bytes(reinterpret_cast<const char*>(data), size)) != 1) return 0;
  api.HasFontResources();
  const int32_t found = api.FindFonts();
  if (found != api.FontCount()) std::abort();
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (int32_t i = 1; i <= api.FontCount() && i <= kMostFonts; ++i) {
    if (api.SelectFont(api.GetFontID(i)) != 1) std::abort();
    api.FontName();
    api.FontType();
    for (int32_t code : {-1, 0, 32, 65, 255, 256, 65535, 70000}) api.CharWidth(code);
    api.GetTextWidth(every);
    api.GetTextHeight();
    api.GetTextBound(2);
    api.DrawText(10, 10, every);
    api.DrawTextArc(300, 300, 100, 10, "ab", 1);
    api.SetKerning("AV", 50);
    api.UseKerning(1);
    api.DrawText(10, 30, "AVAV");
    api.SetCharWidth(65, 500);
    api.SetFontFlags(1, 1, 0, 0, 1, 0, 0, 1);
    api.SetFontEncoding(i % 6);
    api.FontSize();
  }
  api.ReplaceFonts();
  api.SaveToString();
  return 0;
}
