// The page renderer: arbitrary content drawn by the interpreter on the
// raster canvas over a small fixed page (a font, a stencil image, a form
// that draws the input again and so itself, separation and DeviceN spaces
// through exponential, sampled and calculator functions, an Indexed
// space, an annotation whose appearance draws the input). An input that
// starts with "%PDF" is also loaded as a whole file and its first pages
// rendered at a low resolution.
//
// Checked properties: nothing crashes, hangs or grows without bound; a
// page that renders has exactly the pixels its size calls for.
#include <cstdlib>
#include <map>
#include <string_view>

#include "../FuzzTarget.h"
#include "../MapResolver.h"
#include "content/DocumentResolver.h"
#include "document/Document.h"
#include "document/Load.h"
#include "pages/PageTree.h"
#include "render/Renderer.h"

namespace {

using kestrel::fuzz::TMapResolver;

using namespace kestrel;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckPage(const TRenderedPage& page) {
  Check(page.RGB.size() ==
        static_cast<std::size_t>(page.Width) * static_cast<std::size_t>(page.Height) * 3);
}

}  // namespace

KESTREL_FUZZ_TARGET(render) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TMapResolver r;
  TPDFStructure& pool = r.pool;
  r.AddStream(1, "<< /Length 0 >>", text);
  r.Add(2, pool.Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  r.AddStream(3, "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true "
                 "/BitsPerComponent 1 >>", "\x7f");
  r.AddStream(4, "<< /Subtype /Form /BBox [0 0 50 50] /Matrix [0.5 0 0 0.5 1 1] /Resources 8 0 R >>",
              text);
  r.Add(5, pool.Parse("[/Separation /A /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                      "/Range [0 1 0 1 0 1 0 1] /C1 [0 1 0 0] /N 2 >>]"));
  r.AddStream(6, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>",
              "{ 2 copy add 3 1 roll exch dup 0.5 gt { pop 1 } { 360 mul sin } ifelse }");
  r.Add(7, pool.Parse("[/DeviceN [/A /B] /DeviceRGB 6 0 R]"));
  r.Add(8, pool.Parse("<< /Font << /F1 2 0 R >> /XObject << /Im 3 0 R /Fm 4 0 R >> "
                      "/ColorSpace << /S 5 0 R /N 7 0 R /I [/Indexed /DeviceRGB 1 <00ff00ff0000>] "
                      "/T 10 0 R >> >>"));
  r.AddStream(10, "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] "
                  "/BitsPerSample 8 >>", "\x00\xff\x10\x20\x30\x40");
  r.Add(11, pool.Parse("[/Separation /T /DeviceRGB 10 0 R]"));
  r.Add(12, pool.Parse("<< /Subtype /Square /Rect [10 10 60 40] /AP << /N 4 0 R >> >>"));
  r.Add(9, pool.Parse("<< /Type /Page /MediaBox [0 0 96 64] /Contents 1 0 R /Resources 8 0 R "
                      "/Annots [12 0 R 12 0 R] >>"));
  const TPDFDictionary* page = r.objects[9]->AsDictionary();
  TPDFRenderer renderer(r);
  TRenderedPage out;
  if (renderer.Render(*page, 72, out)) CheckPage(out);

  if (text.starts_with("%PDF")) {
    TPDFDocument doc;
    if (!ReadFromText(doc, Bytes(text))) return 0;
    TDocumentResolver resolver(doc);
    TPDFRenderer whole(resolver);
    int pages = 0;
    TPDFPageTree::Of(doc).ForEachPage([&](TPDFDictionary* p, int32_t) {
      if (!p || ++pages > 3) return;
      int64_t w = 0, h = 0;
      TPDFRenderer::PageSize(resolver, *p, 9, w, h);
      if (w * h > 200000) return;
      TRenderedPage rendered;
      if (whole.Render(*p, 9, rendered)) CheckPage(rendered);
    });
  }
  return 0;
}
