// The render font collection on hostile font programs: the first byte picks
// how the rest is embedded (TrueType, Type 1, compact, OpenType, a
// composite font's TrueType or compact descendant, with or without the
// symbolic flag), the rest is the program. Every code's glyph is looked up
// and its outline read; a few glyphs are filled through the bitmap cache
// and added as paths, at sizes from tiny to huge.
#include <string>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "objects/Parser.h"
#include "render/FontCollection.h"
#include "render/Picasso.h"

namespace {

using namespace kestrel;

// Object 1 is the program's stream, 2 the descendant font, 3 a CIDToGIDMap
// stream whose data is the program's first bytes.
class TFuzzResolver : public TResolver {
 public:
  TFuzzResolver(TPDFStructure& pool, const Bytes& program, TPDFObject* descendant)
      : pool_(pool), program_(program), descendant_(descendant) {}
  TPDFObject* Resolve(int32_t number, int32_t) override {
    if (number == 2) return descendant_;
    if (number != 1 && number != 3) return nullptr;
    TPDFStream*& s = number == 1 ? program_stream_ : map_stream_;
    if (!s) s = pool_.NewStream(number == 1 ? program_ : program_.substr(0, 512));
    return s;
  }
  bool DecodedData(const TPDFStream& stream, Bytes& out) override {
    out = &stream == map_stream_ ? program_.substr(0, 512) : program_;
    return true;
  }

 private:
  TPDFStructure& pool_;
  Bytes program_;
  TPDFObject* descendant_;
  TPDFStream* program_stream_ = nullptr;
  TPDFStream* map_stream_ = nullptr;
};

const char* const kFonts[] = {
    "<< /Type /Font /Subtype /TrueType /BaseFont /F /FirstChar 0 /LastChar 3 /Widths [1 2 3 4] "
    "/FontDescriptor << /Flags 32 /FontFile2 1 0 R >> >>",
    "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding << /Differences [65 /A /B /uni4E2D] >> "
    "/FontDescriptor << /Flags 4 /FontFile2 1 0 R >> >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /F /FontDescriptor << /Flags 32 /FontFile 1 0 R >> >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /F /Encoding /WinAnsiEncoding "
    "/FontDescriptor << /Flags 32 /FontFile3 1 0 R >> >>",
    "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H /DescendantFonts [2 0 R] >>",
};
const char* const kDescendants[] = {
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDToGIDMap 3 0 R "
    "/FontDescriptor << /Flags 4 /FontFile2 1 0 R >> >>",
    "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /W [0 65535 500] "
    "/FontDescriptor << /Flags 4 /FontFile3 1 0 R >> >>",
};

}  // namespace

KESTREL_FUZZ_TARGET(render_fonts) {
  if (size < 1) return 0;
  const unsigned pick = data[0];
  const Bytes program(reinterpret_cast<const char*>(data) + 1, size - 1);
  TPDFDocument document;
  std::size_t end = 0;
  TPDFObject* descendant = ParseObjectAt(document.Pool(), kDescendants[pick / 8 % 2], end);
  end = 0;
  TPDFObject* top = ParseObjectAt(document.Pool(), kFonts[pick % 5], end);
  const TPDFDictionary* dict = top ? top->AsDictionary() : nullptr;
  if (!dict) return 0;
  TFuzzResolver resolver(document.Pool(), program, descendant);
  TPDFFontCollection fonts(resolver);
  TRenderFont* font = fonts.Select(*dict);
  if (!font) return 0;
  TPDFGenericShape shape;
  for (uint32_t code = 0; code < 256; ++code) (void)font->GlyphOutline(pick % 5 == 4 ? code * 257 : code, shape);
  TPDFPicasso canvas(64, 64);
  const double sizes[] = {0.0001, 0.02, 0.3, 5};
  for (uint32_t code : {0u, 36u, 65u, 66u, 0x4E2Du})
    for (const double s : sizes) {
      (void)fonts.FillGlyph(canvas, *font, code, {s, 0, s / 3, -s, 10.3, 50.7});
      canvas.BeginPath();
      (void)fonts.AddGlyphPath(canvas, *font, code, {s, 0, 0, -s, 1, 60});
      canvas.StrokePath();
    }
  return 0;
}
