// ToUnicode character maps as text: the pairs read from any bytes, and the
// codes a composite font then gives host text.
#include <string>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "fonts/Font.h"
#include "fonts/LoadedFonts.h"

KESTREL_FUZZ_TARGET(tounicode) {
  using namespace kestrel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto pairs = ReadToUnicodePairs(text);
  TPDFDocument document;
  TPDFFont font(document, TFontKind::CompositeCIDType2);
  font.SetUnicodeCodes(pairs);
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  font.EncodeText(every);
  return 0;
}
