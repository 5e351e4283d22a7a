// Markup text: the input's first bytes choose the width, the box height,
// the fonts and units; the rest is the markup, measured, drawn, and drawn
// in boxes that continue each other (a few, so that a box too small for
// any line stays quick). Nothing may crash or hang, whatever the tags,
// entities, colours and state blocks say.
#include <string>

#include "../FuzzTarget.h"
#include "frame/API.h"

KESTREL_FUZZ_TARGET(htmltext) {
  using namespace kestrel;
  if (size < 4) return 0;
  TKestrel0712 api;
  if (data[0] & 1) api.AddCJKFont(1);
  if (data[0] & 2) api.SetHTMLBoldFont("", api.AddStandardFont(data[0] / 4 % 14));
  if (data[0] & 64) api.SetMeasurementUnits(1);
  const double width = (data[1] - 16) * 3.0;
  const double height = data[2] * 2.0;
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  const int32_t lines = api.GetHTMLTextLineCount(width, text);
  const double needed = api.GetHTMLTextHeight(width, text);
  if (lines < 0 || needed < 0 || api.GetHTMLTextWidth(width, text) < 0) std::abort();
  api.DrawHTMLText(10, 700, width, text);
  std::string rest = text;
  for (int box = 0; box < 4 && !rest.empty(); ++box)
    rest = api.DrawHTMLTextBox(10, 700, width, height, rest);
  return 0;
}
