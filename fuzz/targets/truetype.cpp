// Reads arbitrary bytes as a TrueType or OpenType file or collection: the
// check before the system sees a file, every face's directory, names, character map, widths, kerning pairs and the
// face as a file of its own, which must read back.
#include <string_view>

#include "../FuzzTarget.h"
#include "fonts/TrueType.h"

KESTREL_FUZZ_TARGET(truetype) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  (void)kestrel::CheckedFontFamily(file);
  const int32_t faces = kestrel::TTrueTypeFile::FaceCount(file);
  for (int32_t face = 0; face < faces && face < 4; ++face) {
    kestrel::TTrueTypeFile font;
    if (!font.Open(file, face)) continue;
    for (uint16_t id : {1, 2, 4, 6}) (void)font.Name(id);
    (void)font.UnitsPerEm();
    int32_t box[4];
    (void)font.FontBox(box[0], box[1], box[2], box[3]);
    for (char32_t c : {U' ', U'A', U'z', U'\u00E9', U'\u4E2D', U'\U0001F600', U'\uF041'})
      (void)font.AdvanceWidth(font.GlyphOf(c));
    (void)font.KerningPairs();
    const std::string alone = font.StandaloneFont();
    kestrel::TTrueTypeFile again;
    if (!alone.empty() && !again.Open(alone)) __builtin_trap();
  }
  return 0;
}
