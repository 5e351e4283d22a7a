// Page text: the plain reader (plain and CSV forms) and the collector with
// its funnel (blocks and words) on arbitrary content over a few fonts (a
// standard font, one with wild widths, a composite font whose ToUnicode map
// lies about its ranges) and a form that shows the input again.
//
// Checked properties: nothing crashes, hangs or grows without bound; the
// plain text is trimmed; the block output has exactly one line per block
// (no line end leaks out of a block's text or font name).
#include <cstdlib>
#include <map>
#include <string_view>

#include "../FuzzTarget.h"
#include "../MapResolver.h"
#include "content/Interpreter.h"
#include "fonts/ReadFont.h"
#include "render/TextExtract.h"

namespace {

using kestrel::fuzz::TMapResolver;

using namespace kestrel;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckPlain(const std::string& text) {
  if (text.empty()) return;
  Check(static_cast<unsigned char>(text.front()) > ' ');
  Check(static_cast<unsigned char>(text.back()) > ' ');
}

}  // namespace

KESTREL_FUZZ_TARGET(text_extract) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TMapResolver resolver;
  TPDFStructure& pool = resolver.pool;
  resolver.Add(1, pool.Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  resolver.Add(2, pool.Parse("<< /Type /Font /Subtype /Type1 /BaseFont /X /FirstChar 30 "
                             "/Widths [0 -5 1e300 700] /Encoding << /Differences [32 /A /space] "
                             ">> >>"));
  resolver.Add(3, pool.Parse("<< /Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H "
                             "/DescendantFonts [<< /DW 900 /W [1 [5000 -20]] >>] "
                             "/ToUnicode 5 0 R >>"));
  resolver.AddStream(4, "<< /Subtype /Form /BBox [0 0 10 10] /Resources 6 0 R >>", text);
  resolver.AddStream(5, "<< >>",
                     "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                     "2 beginbfrange <0000> <FFFF> <0020> <0010> <0001> [<0041> <> <00> ] "
                     "endbfrange 1 beginbfchar <0003> <D800DC00> endbfchar");
  resolver.Add(6, pool.Parse("<< /Font << /F1 1 0 R /F2 2 0 R /F3 3 0 R /F4 << /Subtype /Type3 "
                             "/FontMatrix [0 0 0 0 0 0] >> >> /XObject << /Fm 4 0 R >> >>"));
  const TPDFDictionary* resources = resolver.objects[6]->AsDictionary();

  CheckPlain(ExtractPlainText(resolver, text, resources, false));
  CheckPlain(ExtractPlainText(resolver, text, resources, true));

  for (bool words : {false, true}) {
    TTextFunnel funnel;
    TTextCollector collector(funnel, words);
    TReadFontSource fonts(resolver);
    TContentInterpreter interpreter(resolver, collector, &fonts);
    interpreter.SetFormContentBudget(std::size_t{1} << 18);
    interpreter.Run(text, resources, 6);
    std::string out;
    funnel.Write(out, TTextPlacement{2, 0.5, 300, 400});
    std::size_t lines = 0;
    for (std::size_t i = 0; i < out.size(); ++i) lines += out[i] == '\n';
    Check(lines == funnel.Blocks().size());
  }
  return 0;
}
