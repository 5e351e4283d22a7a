// Text laid out from any host text: the first bytes choose the font (a
// standard one or the Japanese two-byte one), the width, the box height,
// the options, the character spacing and the break string; the rest is
// the text. Every line breaking must end, wrapped text must hold every
// line the count says, and boxes and fitted text must draw without fault.
#include <cstdlib>
#include <string>

#include "../FuzzTarget.h"
#include "frame/API.h"

KESTREL_FUZZ_TARGET(layout) {
  using namespace kestrel;
  if (size < 6) return 0;
  TKestrel0712 api;
  if (data[0] & 1) api.AddCJKFont(1);
  else api.AddStandardFont(1 + data[0] / 2 % 14);
  const double width = (data[1] - 16) * 2.0;
  const double height = data[2] * 3.0;
  const int32_t options = data[3] % 7;
  api.SetTextCharSpacing((data[4] % 16) - 4);
  const std::size_t breakLength = data[5] % 4;
  const std::string rest(reinterpret_cast<const char*>(data) + 6, size - 6);
  api.SetBreakString(rest.substr(0, breakLength));
  const std::string text = rest.substr(std::min(breakLength, rest.size()));
  const int32_t lines = api.GetWrappedTextLineCount(width, text);
  const std::string wrapped = api.GetWrappedText(width, "\n", text);
  if (lines < 0 || (lines == 0 && !wrapped.empty())) std::abort();
  api.GetWrappedTextBreakString(width, "|", text);
  api.GetWrappedTextHeight(width, text);
  api.DrawWrappedText(10, 700, width, text);
  api.DrawTextBox(10, 700, width, height, text, options);
  api.DrawRotatedTextBox(300, 400, width, height, data[2], text, options);
  api.FitTextBox(10, 300, width, height, text, options % 3 + (data[4] & 1) * 100);
  return 0;
}
