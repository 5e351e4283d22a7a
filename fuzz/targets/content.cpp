// Page content: the lexer and the interpreter with the resource-usage
// device, on arbitrary content over a small fixed set of resources (a
// font, an image, a form that draws the same content again and so itself,
// a form without resources, a graphics state with a font, a colour space,
// a pattern, a shading, marked-content properties). An input that starts
// with "%PDF" is also loaded as a whole file and every page interpreted
// (up to a few).
//
// Checked properties: nothing crashes, hangs or grows without bound; the
// lexer moves forward with every token and stays inside the text; the
// saved states stay within their limit; every image drawn was found in the
// resources, and every use names a resource of the category it was found in.
#include <cstdlib>
#include <map>
#include <string_view>

#include "../FuzzTarget.h"
#include "../MapResolver.h"
#include "Limits.h"
#include "content/ContentLexer.h"
#include "content/DocumentResolver.h"
#include "content/Interpreter.h"
#include "content/ResourceUsage.h"
#include "document/Document.h"
#include "document/Load.h"
#include "fonts/ReadFont.h"
#include "pages/PageTree.h"

namespace {

using kestrel::fuzz::TMapResolver;

using namespace kestrel;

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr int kMostPages = 16;

void CheckUsage(const TResourceUsage& usage) {
  for (const TResourceUse& use : usage.Uses()) {
    Check(use.Resources != nullptr && use.Object != nullptr && use.Count > 0);
    const TPDFObject* group = use.Resources->GetValue(use.Category);
    Check(group != nullptr);
  }
  for (const TImageDraw& image : usage.Images())
    Check(image.Inline || usage.Find("XObject", image.Name) != nullptr);
}

void LexAll(std::string_view text) {
  TContentLexer lexer(text);
  TContentValue token;
  std::size_t last = 0;
  while (lexer.Next(token)) {
    Check(lexer.Position() > last && lexer.Position() <= text.size());
    last = lexer.Position();
    if (token.Kind == ContentKind::InlineImage)
      Check(token.Text.size() <= limits::kMaxInlineImageData);
  }
}

void WholeFile(std::string_view text) {
  TPDFDocument doc;
  if (!ReadFromText(doc, Bytes(text))) return;
  TDocumentResolver resolver(doc);
  // The file's own fonts place the glyphs, as they will for every reader.
  TReadFontSource fonts(resolver);
  int pages = 0;
  TPDFPageTree::Of(doc).ForEachPage([&](TPDFDictionary* page, int32_t) {
    if (!page || ++pages > kMostPages) return;
    CheckUsage(PageResourceUsage(resolver, *page, &fonts, std::size_t{1} << 20));
  });
}

}  // namespace

KESTREL_FUZZ_TARGET(content) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LexAll(text);

  TMapResolver resolver;
  TPDFStructure& pool = resolver.pool;
  resolver.Add(1, pool.Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 "
                             "/Widths [600 700 1e300 -5] >>"));
  resolver.Add(2, pool.Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X /DescendantFonts "
                             "[<< /DW 900 >>] >>"));
  resolver.AddStream(3, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 >>", "x");
  // Form 4 draws the input again, with the same resources: itself.
  resolver.AddStream(4, "<< /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 1 1] "
                        "/Resources 8 0 R >>",
                     text);
  resolver.AddStream(5, "<< /Subtype /Form /BBox [0 0 1 1] >>", "q /Im Do Q /Fm Do");
  resolver.Add(6, pool.Parse("<< /PatternType 2 /Shading 7 0 R >>"));
  resolver.Add(7, pool.Parse("<< /ShadingType 2 /ColorSpace /DeviceRGB >>"));
  resolver.Add(8, pool.Parse(
                      "<< /Font << /F1 1 0 R /F0 2 0 R /Bad 99 0 R >> /XObject << /Im 3 0 R "
                      "/Fm 4 0 R /Fm2 5 0 R /Loose 6 0 R >> /ExtGState << /G << /LW 2 /Font "
                      "[1 0 R 12] >> >> /ColorSpace << /C [/Indexed /DeviceRGB 1 <00ff>] >> "
                      "/Pattern << /P 6 0 R >> /Shading << /S 7 0 R >> /Properties << /M << >> "
                      ">> >>"));
  const TPDFDictionary* resources = resolver.objects[8]->AsDictionary();

  TResourceUsage usage;
  TContentInterpreter interpreter(resolver, usage);
  // Form 4 is the input again: a small budget keeps the work linear.
  interpreter.SetFormContentBudget(std::size_t{1} << 20);
  interpreter.Run(text, resources, 8);
  Check(interpreter.SavedStates() <= static_cast<std::size_t>(limits::kMaxGraphicsStateDepth));
  CheckUsage(usage);

  if (text.starts_with("%PDF")) WholeFile(text);
  return 0;
}
