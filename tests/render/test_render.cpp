// The raster canvas (fills, strokes, clips, images, hostile paths), the
// font collection's glyphs for every kind of font program and its
// substitutes, and pages rendered by the canvas judged against pdftoppm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "RenderJudge.h"
#include "content/DocumentResolver.h"
#include "content/Interpreter.h"
#include "document/Document.h"
#include "document/Load.h"
#include "fonts/FontTestFiles.h"
#include "frame/API.h"
#include "render/FontCollection.h"
#include "render/Picasso.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

namespace kestrel {
namespace {

using testing::PdfText;
using testing::Raster;

// ---------------------------------------------------------------- canvas

// Grey of a canvas pixel (0 black, 255 white).
int Grey(const TPDFPicasso& c, int x, int y) {
  // Plain mean of red, green and blue. Rows are Width() pixels of four bytes each, so on a
  // 100-wide canvas (50, 20) reads from byte (20*100 + 50)*4 = 8200. x and y must lie on the
  // canvas.
  const auto& p = c.RGBA();
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.Width()) +
                          static_cast<std::size_t>(x)) * 4;
  return (p[at] + p[at + 1] + p[at + 2]) / 3;
}

// Adds a closed subpath (x0,y0), (x1,y0), (x1,y1), (x0,y1) without painting it. Every call winds
// the same way, which is why two nested squares fill solid under the non-zero rule.
void Rect(TPDFPicasso& c, double x0, double y0, double x1, double y1) {
  c.MoveTo(x0, y0);
  c.LineTo(x1, y0);
  c.LineTo(x1, y1);
  c.LineTo(x0, y1);
  c.ClosePath();
}

struct CanvasCase {
  const char* What;
  std::function<void(TPDFPicasso&)> Draw;
  std::vector<std::array<int, 3>> Probes;  // x, y, 1 dark / 0 white
};

TEST(Canvas, FillsStrokesDashesAndClipsWhereTheyShould) {
  const std::vector<CanvasCase> cases = {
      {"non-zero fill of two squares wound the same way fills the inner one",
       [](TPDFPicasso& c) {
         c.SetFillRule(1);
         Rect(c, 10, 10, 90, 90);
         Rect(c, 30, 30, 70, 70);
         c.FillPath();
       },
       {{50, 50, 1}, {20, 20, 1}, {95, 95, 0}}},
      {"even-odd fill leaves the inner square empty",
       [](TPDFPicasso& c) {
         c.SetFillRule(2);
         Rect(c, 10, 10, 90, 90);
         Rect(c, 30, 30, 70, 70);
         c.FillPath();
       },
       {{50, 50, 0}, {20, 20, 1}}},
      {"butt caps end at the end point",
       [](TPDFPicasso& c) {
         // Half the width is 5, so the stroke covers y 45 to 55 and, with butt caps, x 20 to 80.
         // That puts (50, 46) inside and leaves (50, 58), (16, 50) and (84, 50) outside.
         c.SetLineWidth(10);
         c.SetLineCap(0);
         c.MoveTo(20, 50);
         c.LineTo(80, 50);
         c.StrokePath();
       },
       {{50, 50, 1}, {50, 46, 1}, {50, 58, 0}, {16, 50, 0}, {84, 50, 0}}},
      {"projecting caps go half the width beyond",
       [](TPDFPicasso& c) {
         // A projecting cap adds 5 at each end, so the stroke runs from x 15 to 85: (16, 47) and
         // (84, 53) are inside, (13, 50) is not.
         c.SetLineWidth(10);
         c.SetLineCap(2);
         c.MoveTo(20, 50);
         c.LineTo(80, 50);
         c.StrokePath();
       },
       {{16, 47, 1}, {84, 53, 1}, {13, 50, 0}}},
      {"round caps are round and a lone point is a dot",
       [](TPDFPicasso& c) {
         // The cap is a half disc of radius 5 round (20, 50): (16, 50) is 4 away and inked, while
         // (15, 45) is about 7.07 away and not. The lone MoveTo(50, 80) has no segment and is
         // drawn as a dot of radius 5, so (50, 86) stays white.
         c.SetLineWidth(10);
         c.SetLineCap(1);
         c.MoveTo(20, 50);
         c.LineTo(80, 50);
         c.MoveTo(50, 80);
         c.StrokePath();
       },
       {{16, 50, 1}, {15, 45, 0}, {50, 80, 1}, {50, 86, 0}}},
      {"a sharp miter within the limit reaches its tip, past it is bevelled",
       [](TPDFPicasso& c) {
         // At (30, 10) the legs meet at about 67.4 degrees, giving a miter ratio of 1 / sin(33.7)
         // = 1.80. Under limit 10 the tip reaches 5 * 1.80 = 9 above the corner, near y 1, so (30,
         // 2) is dark. The identical second corner exceeds limit 1.5 and is bevelled, so (80, 53)
         // stays white while (80, 59) is still inside the stroke.
         c.SetLineWidth(10);
         c.SetLineJoin(0);
         c.SetMiterLimit(10);
         c.MoveTo(10, 40);
         c.LineTo(30, 10);
         c.LineTo(50, 40);
         c.StrokePath();
         c.SetMiterLimit(1.5);
         c.MoveTo(60, 90);
         c.LineTo(80, 60);
         c.LineTo(100, 90);
         c.StrokePath();
       },
       {{30, 2, 1}, {80, 53, 0}, {80, 59, 1}}},
      {"a dash pattern leaves gaps, shifted by its phase",
       [](TPDFPicasso& c) {
         // Ten on, ten off from phase 0 inks x 0 to 10 and 20 to 30 of the first line. Phase 10
         // starts the second line in a gap, so its x 0 to 10 is empty and x 10 to 20 is inked.
         c.SetLineWidth(6);
         c.SetDash({10, 10}, 0);
         c.MoveTo(0, 20);
         c.LineTo(100, 20);
         c.StrokePath();
         c.SetDash({10, 10}, 10);
         c.MoveTo(0, 60);
         c.LineTo(100, 60);
         c.StrokePath();
       },
       {{5, 20, 1}, {15, 20, 0}, {25, 20, 1}, {5, 60, 0}, {15, 60, 1}}},
      {"a clip stops a fill and its restore lets the next one through",
       [](TPDFPicasso& c) {
         // The token from SaveClip brings the clip back to its state at that call. EndPathWithClip
         // consumes the clip path without painting it, so the half-page fill shows only inside
         // 20..40 and (45, 45) stays white.
         const int32_t token = c.SaveClip();
         c.SetClipPending(1);
         Rect(c, 20, 20, 40, 40);
         c.EndPathWithClip();
         Rect(c, 0, 0, 100, 50);
         c.FillPath();
         c.RestoreClip(token);
         Rect(c, 0, 60, 100, 100);
         c.FillPath();
       },
       {{30, 30, 1}, {10, 10, 0}, {45, 45, 0}, {10, 80, 1}}},
      {"a clip of two paths is their intersection",
       [](TPDFPicasso& c) {
         // Each new clip narrows the one already in force, so only 40..60, which lies in both
         // squares, is filled. (30, 30) lies in the first square alone and (70, 70) in the second
         // alone.
         c.SetClipPending(1);
         Rect(c, 0, 0, 60, 60);
         c.EndPathWithClip();
         c.SetClipPending(1);
         Rect(c, 40, 40, 100, 100);
         c.EndPathWithClip();
         Rect(c, 0, 0, 100, 100);
         c.FillPath();
       },
       {{50, 50, 1}, {30, 30, 0}, {70, 70, 0}}},
      {"quadratic segments bend toward their control point",
       [](TPDFPicasso& c) {
         // The curve's midpoint y is 0.25*90 + 0.5*10 + 0.25*90 = 50, so its apex is (50, 50). Its
         // x is 10 + 80t, so at x 20 (t = 0.125) it sits at y 72.5, and (20, 60) lies above it,
         // outside the fill.
         c.MoveTo(10, 90);
         c.QuadTo(50, 10, 90, 90);
         c.ClosePath();
         c.FillPath();
       },
       {{50, 60, 1}, {50, 45, 0}, {20, 60, 0}}},
  };
  // Each case gets a fresh canvas, so the line width, dashes and clips set by one case never reach
  // the next.
  for (const CanvasCase& k : cases) {
    SCOPED_TRACE(k.What);
    TPDFPicasso canvas(100, 100);
    ASSERT_TRUE(canvas.Valid());
    k.Draw(canvas);
    for (const auto& [x, y, dark] : k.Probes) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      // A dark probe must read under 64 and a white one over 192, so anti-aliased edge values fail
      // either way; probes are placed away from edges.
      if (dark)
        EXPECT_LT(Grey(canvas, x, y), 64);
      else
        EXPECT_GT(Grey(canvas, x, y), 192);
    }
  }
}

TEST(Canvas, DrawsImagesIntoAnyParallelogramWithTheirAlpha) {
  // Red, green / blue, white; the white pixel fully transparent.
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const uint8_t alpha[] = {255, 255, 255, 0};
  TPDFPicasso canvas(100, 100);
  // A black background makes the transparent corner visible: it must stay black rather than show
  // the image's white.
  canvas.Clear(0x000000);
  // Turned a quarter: top-left at (90, 10), top-right at (90, 90), bottom-left at (10, 10).
  canvas.DrawImage({2, 2, rgb, alpha}, 90, 10, 90, 90, 10, 10);
  auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 100 + static_cast<std::size_t>(x)) * 4;
    return std::array<int, 3>{canvas.RGBA()[at], canvas.RGBA()[at + 1], canvas.RGBA()[at + 2]};
  };
  EXPECT_EQ(pixel(80, 20), (std::array<int, 3>{255, 0, 0}));  // top-left of the image
  EXPECT_EQ(pixel(80, 80), (std::array<int, 3>{0, 255, 0}));  // top-right
  EXPECT_EQ(pixel(20, 20), (std::array<int, 3>{0, 0, 255}));  // bottom-left
  EXPECT_EQ(pixel(20, 80), (std::array<int, 3>{0, 0, 0}));    // transparent: black stays
  EXPECT_EQ(pixel(95, 50), (std::array<int, 3>{0, 0, 0}));    // outside
}

TEST(Canvas, HostilePathsAndSizesFinishAndDrawNothingWrong) {
  // A zero side, or a 2^20 by 2^20 request (2^40 pixels), leaves the canvas invalid. Drawing on an
  // invalid canvas, even with null image data, must simply return.
  EXPECT_FALSE(TPDFPicasso(0, 10).Valid());
  EXPECT_FALSE(TPDFPicasso(1 << 20, 1 << 20).Valid());
  TPDFPicasso invalid(-5, 5);
  invalid.MoveTo(0, 0);
  invalid.LineTo(1, 1);
  invalid.FillPath();
  invalid.DrawImage({1, 1, nullptr, nullptr}, 0, 0, 1, 0, 0, 1);

  TPDFPicasso canvas(64, 64);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // NaN, infinite and near-overflow coordinates with a huge line width must finish. Whatever they
  // draw is wiped by the Clear below.
  canvas.SetLineWidth(1e300);
  canvas.MoveTo(nan, 0);
  canvas.LineTo(inf, 5);
  canvas.CurveTo(1e300, -1e300, 1e300, 1e300, -1e300, 0);
  canvas.QuadTo(1e308, 1e308, 3, 3);
  canvas.StrokePath();
  canvas.Clear(0xFFFFFF);
  canvas.SetLineWidth(1);
  canvas.SetDash({1e-9, 1e-9}, 0);  // billions of dashes: stroked solid
  canvas.MoveTo(-1e7, 30);
  canvas.LineTo(1e7, 30);
  canvas.StrokePath();
  EXPECT_LT(Grey(canvas, 32, 30), 128);
  // A negative dash with a zero gap and a NaN phase, a clip token never issued, and images of zero
  // or huge extent must all return. The point (5, 60), below all of them, must stay white. Each
  // 1x1 image takes its three colour bytes from the literal.
  canvas.SetDash({-1, 0}, nan);
  canvas.MoveTo(0, 40);
  canvas.LineTo(64, 40);
  canvas.StrokePath();
  canvas.RestoreClip(12345);
  canvas.DrawImage({1, 1, reinterpret_cast<const uint8_t*>("abc"), nullptr}, 0, 0, 0, 0, 0, 0);
  canvas.DrawImage({1, 1, reinterpret_cast<const uint8_t*>("abc"), nullptr}, 0, 0, 1e300, 0, 0, 1);
  EXPECT_GT(Grey(canvas, 5, 60), 192);
}

// ---------------------------------------------------------------- fonts

std::string ReadFile(const std::string& path) {
  // A missing file reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fonts installed on the test machine; the font tests read these paths directly.
const std::string kTrueTypeFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kType1File = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const std::string kOpenTypeFile = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// One table of an OpenType file ("CFF " gives a bare compact font program).
std::string FontTable(const std::string& file, const std::string& tag) {
  // Reads big-endian sfnt fields: the table count at offset 4, then 16-byte records from offset 12
  // holding tag, checksum, offset (+8) and length (+12). An absent tag gives an empty string.
  auto u16 = [&](std::size_t at) {
    return (static_cast<unsigned char>(file[at]) << 8) | static_cast<unsigned char>(file[at + 1]);
  };
  auto u32 = [&](std::size_t at) { return (static_cast<uint32_t>(u16(at)) << 16) | u16(at + 2); };
  const int tables = u16(4);
  for (int i = 0; i < tables; ++i) {
    const std::size_t rec = 12 + static_cast<std::size_t>(i) * 16;
    if (file.compare(rec, 4, tag) == 0) return file.substr(u32(rec + 8), u32(rec + 12));
  }
  return {};
}

// Type 1 program lengths: clear text up to the end of the "eexec" line, the
// encrypted part up to the zeros of the trailer.
void Type1Lengths(const std::string& program, std::size_t& l1, std::size_t& l2, std::size_t& l3) {
  // The clear text ends just past "eexec" and the line breaks after it. The encrypted part ends
  // where the run of zero lines before the last "cleartomark" begins. Walking back over zeros and
  // line breaks puts that whole run in the trailer length.
  l1 = program.find("eexec") + 5;
  while (program[l1] == '\r' || program[l1] == '\n') ++l1;
  const std::size_t trailer = program.rfind("cleartomark");
  std::size_t zeros = program.rfind("0000000000", trailer);
  while (zeros > 0 && (program[zeros - 1] == '0' || program[zeros - 1] == '\n' || program[zeros - 1] == '\r'))
    --zeros;
  l2 = zeros - l1;
  l3 = program.size() - zeros;
}

// A file whose page shows "AB" in font 5, described by `font`; `extra`
// objects from 10 on.
PdfText FontFile(const std::string& font, const std::vector<std::pair<std::string, std::string>>& streams,
                 const std::string& content = "BT /F1 48 Tf 20 40 Td (AB) Tj ET") {
  // Objects 1 to 5 are fixed, with the font as object 5 on a 200 by 100 point page. Stream bodies
  // are numbered from 6, so the first stream is the one Descriptor's "6 0 R" refers to. /Size is
  // one past the last object.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                 "/Resources << /Font << /F1 5 0 R >> >> >>")
      .Stream(4, "", content)
      .Object(5, font);
  int n = 6;
  for (const auto& [entries, data] : streams) pdf.Stream(n++, entries, data);
  pdf.XRefTable().Trailer("/Size " + std::to_string(n) + " /Root 1 0 R").StartXRef();
  return pdf;
}

// Flags 32 marks the font non-symbolic and 4 marks it symbolic, per the PDF font descriptor flags.
// An empty fileKey leaves the font not embedded.
std::string Descriptor(const std::string& fileKey, int flags = 32) {
  return "/FontDescriptor << /Type /FontDescriptor /FontName /X /Flags " + std::to_string(flags) +
         " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
         "/StemV 80" + (fileKey.empty() ? "" : " /" + fileKey + " 6 0 R") + " >>";
}

struct Loaded {
  // Members are built in declaration order, so the resolver and font collection exist before the
  // constructor body reads the file into Doc.
  TPDFDocument Doc;
  TDocumentResolver Resolver{Doc};
  TPDFFontCollection Fonts{Resolver};
  explicit Loaded(const PdfText& pdf) { EXPECT_TRUE(ReadFromText(Doc, pdf.Text())); }
  TPDFDictionary* Dict(int n) {
    TPDFObject* o = Doc.ResolveIndirect(n, 0);
    return o ? o->AsDictionary() : nullptr;
  }
  // Null when object n is missing or not a dictionary; otherwise the collection's font for that
  // dictionary.
  TRenderFont* Font(int n = 5) { return Dict(n) ? Fonts.Select(*Dict(n)) : nullptr; }
};

// The outline's box in glyph units.
std::array<double, 4> Box(const TPDFGenericShape& shape) {
  // Starts from inverted extremes so the first point sets every edge; a shape with no points
  // returns them unchanged. CurveTo carries three points, QuadTo two, Close none and the rest one,
  // stored in P as x, y pairs.
  std::array<double, 4> b{1e9, 1e9, -1e9, -1e9};
  for (const auto& c : shape.Commands()) {
    const int points = c.Kind == TPDFGenericShape::TKind::CurveTo  ? 3
                       : c.Kind == TPDFGenericShape::TKind::QuadTo ? 2
                       : c.Kind == TPDFGenericShape::TKind::Close  ? 0
                                                                   : 1;
    for (int i = 0; i < points; ++i) {
      b[0] = std::min(b[0], c.P[2 * i]);
      b[1] = std::min(b[1], c.P[2 * i + 1]);
      b[2] = std::max(b[2], c.P[2 * i]);
      b[3] = std::max(b[3], c.P[2 * i + 1]);
    }
  }
  return b;
}

struct ProgramCase {
  const char* What;
  std::string Font;
  std::vector<std::pair<std::string, std::string>> Streams;
  // The source that Select must report for this case.
  TRenderFont::TSource Source;
};

std::vector<ProgramCase> ProgramCases() {
  // Each call reads the three font files from disk again.
  const std::string ttf = ReadFile(kTrueTypeFile), t1 = ReadFile(kType1File), otf = ReadFile(kOpenTypeFile);
  std::size_t l1 = 0, l2 = 0, l3 = 0;
  Type1Lengths(t1, l1, l2, l3);
  const std::string lengths = "/Length1 " + std::to_string(l1) + " /Length2 " + std::to_string(l2) +
                              " /Length3 " + std::to_string(l3);
  const std::string simple = "<< /Type /Font /Subtype /";
  // Codes 65 and 66 are each 667 units wide, which Width reports in text space as 0.667.
  const std::string widths = " /FirstChar 65 /LastChar 66 /Widths [667 667] /Encoding /WinAnsiEncoding ";
  // The lying-lengths case gives Length1 10 yet must still load as embedded. The broken program
  // with a subset-tagged name must fall back to a substitute. The composite case uses Identity-H
  // with an identity CIDToGIDMap, so its codes are glyph indices.
  return {
      {"embedded TrueType", simple + "TrueType /BaseFont /DejaVuSans" + widths + Descriptor("FontFile2") + " >>",
       {{"/Length1 " + std::to_string(ttf.size()), ttf}}, TRenderFont::TSource::Embedded},
      {"embedded Type 1", simple + "Type1 /BaseFont /NimbusSans-Regular" + widths + Descriptor("FontFile") + " >>",
       {{lengths, t1}}, TRenderFont::TSource::Embedded},
      {"Type 1 whose lengths lie, found by its eexec",
       simple + "Type1 /BaseFont /NimbusSans-Regular" + widths + Descriptor("FontFile") + " >>",
       {{"/Length1 10 /Length2 5 /Length3 0", t1}}, TRenderFont::TSource::Embedded},
      {"bare compact (Type1C)", simple + "Type1 /BaseFont /NimbusSans-Regular" + widths + Descriptor("FontFile3") + " >>",
       {{"/Subtype /Type1C", FontTable(otf, "CFF ")}}, TRenderFont::TSource::Embedded},
      {"OpenType in FontFile3", simple + "Type1 /BaseFont /NimbusSans-Regular" + widths + Descriptor("FontFile3") + " >>",
       {{"/Subtype /OpenType", otf}}, TRenderFont::TSource::Embedded},
      {"broken Type 1 falls back to a substitute",
       simple + "Type1 /BaseFont /ABCDEF+Arial-BoldMT" + widths + Descriptor("FontFile") + " >>",
       {{"/Length1 6 /Length2 6 /Length3 0", "%!PS-AdobeFont-1.0 eexec garbage"}}, TRenderFont::TSource::Substitute},
      {"not embedded: a substitute", simple + "Type1 /BaseFont /Helvetica-Oblique" + widths + ">>", {},
       TRenderFont::TSource::Substitute},
      {"composite with an embedded TrueType descendant",
       "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [<< "
       "/Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
       "/Ordering (Identity) /Supplement 0 >> /CIDToGIDMap /Identity /DW 600 " +
           Descriptor("FontFile2") + " >>] >>",
       {{"", ttf}}, TRenderFont::TSource::Embedded},
  };
}

TEST(FontCollection, EveryKindOfProgramGivesTheGlyphsOfItsCodes) {
  for (const ProgramCase& k : ProgramCases()) {
    SCOPED_TRACE(k.What);
    const bool composite = k.Font.find("Type0") != std::string::npos;
    // Composite: the glyph indices of "A" and "B" in DejaVu Sans.
    Loaded file(FontFile(k.Font, k.Streams, composite ? "BT /F1 48 Tf (\\000$\\000%) Tj ET" : ""));
    TRenderFont* font = file.Font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Source(), k.Source);
    const uint32_t a = composite ? 36 : 'A', b = composite ? 37 : 'B';
    TPDFGenericShape shapeA, shapeB;
    ASSERT_TRUE(font->GlyphOutline(a, shapeA));
    ASSERT_TRUE(font->GlyphOutline(b, shapeB));
    // An "A": about as wide as tall, standing on the baseline, its apex
    // near cap height; a "B" of another shape.
    const auto boxA = Box(shapeA);
    // The bottom must lie within 30 units of the baseline and the top between 600 and 800 units. A
    // different command count tells "A" and "B" apart.
    EXPECT_NEAR(boxA[1], 0, 30);
    EXPECT_GT(boxA[3], 600);
    EXPECT_LT(boxA[3], 800);
    EXPECT_GT(boxA[2] - boxA[0], 500);
    EXPECT_NE(shapeA.Commands().size(), shapeB.Commands().size());
    if (!composite) {
      // Only simple fonts carry the Widths array checked here.
      EXPECT_NEAR(font->Width('A'), 0.667, 1e-9);
    }
  }
}

TEST(FontCollection, SubstitutesAreChosenByNameStyleAndFlags) {
  struct Case {
    const char* Name;
    const char* Family;
    bool Bold, Italic;
  };
  const Case cases[] = {
      {"ABCDEF+Arial-BoldMT", "Arial", true, false},
      {"Helvetica-Oblique", "Arial", false, true},
      {"Helvetica-BoldOblique", "Arial", true, true},
      {"Times-Roman", "Times New Roman", false, false},
      {"Courier-Bold", "Courier New", true, false},
      {"Symbol", "Symbol", false, false},
      {"Verdana,Italic", "Verdana", false, true},
      {"Georgia-BoldItalic", "Georgia", true, true},
      {"XYZABC+Garamond+Extra", "Garamond", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each name must map to the listed family, boldness and slant. A tag before "+" is set aside,
    // Helvetica and its Oblique forms map to Arial, and both "-BoldItalic" and ",Italic" style
    // suffixes are read.
    const TSubstituteChoice choice = ChooseSubstitute(c.Name, 0);
    EXPECT_EQ(choice.Family, c.Family);
    EXPECT_EQ(choice.Bold, c.Bold);
    EXPECT_EQ(choice.Italic, c.Italic);
  }
}

TEST(FontCollection, HostileFontDictionariesAreReadSoundly) {
  // Negative FirstChar and codes beyond 255 are ignored; a CID width range
  // of 2^32 codes is kept as a range and does not hang; ToUnicode's bfchar
  // entries count as well as its ranges.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FirstChar -5 /LastChar 300 "
                 "/Widths [1 2 3 4 5 6 7] >>")
      .Object(6, "<< /Type /Font /Subtype /Type0 /BaseFont /Bar /Encoding /Identity-H /ToUnicode 8 0 R "
                 "/DescendantFonts [7 0 R] >>")
      .Object(7, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Bar /DW 321 "
                 "/W [0 4294967295 500 70 [700 710]] >>")
      .Stream(8, "",
              "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
              "1 beginbfchar <0041> <0058> endbfchar\n"
              "1 beginbfrange <0042> <0044> <0061> endbfrange\n")
      .XRefTable()
      .Trailer("/Size 9 /Root 1 0 R")
      .StartXRef();
  Loaded file(pdf);
  // With FirstChar -5, code 0 would take the sixth width (6) and code 1 the seventh (7); both must
  // read 0 instead.
  const TRenderFont* simple = file.Font(5);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->Width(0), 0);
  EXPECT_EQ(simple->Width(1), 0);
  const TRenderFont* composite = file.Font(6);
  ASSERT_NE(composite, nullptr);
  // The bfchar maps 0x41 to U+0058, "X". The bfrange maps 0x42..0x44 onto U+0061 onward, so 0x43
  // gives "b".
  EXPECT_EQ(composite->Unicode(0x41), "X");
  EXPECT_EQ(composite->Unicode(0x43), "b");
  // W holds a range of 2^32 codes at 500, then codes 70 and 71 at 700 and 710. Code 71 must read
  // 0.71, and 0x10000 must read the default width 321 in thousandths.
  EXPECT_NEAR(composite->Width(71), 0.71, 1e-9);
  EXPECT_NEAR(composite->Width(0x10000), 0.321, 1e-9);
}

TEST(FontCollection, SubstitutesMeasureCodesTheFileGivesNoWidthFor) {
  // A font that is not embedded and has no widths measures with its
  // substitute face; a code the file gives a width keeps it.
  Loaded file(FontFile("<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /FirstChar 87 /LastChar 87 "
                       "/Widths [1234] /Encoding /WinAnsiEncoding " + Descriptor("") + " >>",
                       {}));
  const TRenderFont* f = file.Font();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Source(), TRenderFont::TSource::Substitute);
  // Only 'W' (code 87) has a width in the file, 1234, read as 1.234; every other code is measured
  // from the substitute face.
  EXPECT_NEAR(f->Width('W'), 1.234, 1e-9);
  EXPECT_GT(f->Width('A'), 0.5);
  EXPECT_LT(f->Width('A'), 0.8);
  EXPECT_LT(f->Width('i'), f->Width('m'));
}

TEST(FontCollection, FontsAreKeyedByTheirDictionaryNotTheirNumber) {
  // Two direct font dictionaries (no object number) are two fonts; the
  // same dictionary selected again is the same font.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .Object(5, "<< /A << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                 "/B << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R")
      .StartXRef();
  Loaded file(pdf);
  // Object 5 holds the two font dictionaries directly, so neither has an object number of its own.
  // Selecting a again must return the same pointer.
  const TPDFDictionary* fonts = file.Dict(5);
  ASSERT_NE(fonts, nullptr);
  const TPDFDictionary* a = fonts->GetValue("A")->AsDictionary();
  const TPDFDictionary* b = fonts->GetValue("B")->AsDictionary();
  TRenderFont* fa = file.Fonts.Select(*a);
  TRenderFont* fb = file.Fonts.Select(*b);
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  EXPECT_NE(fa, fb);
  EXPECT_EQ(fa->Name(), "Helvetica");
  EXPECT_EQ(fb->Name(), "Courier");
  EXPECT_EQ(file.Fonts.Select(*a), fa);
  // Courier is monospaced at 600 units.
  EXPECT_NEAR(fb->Width('i'), 0.6, 1e-9);  // Courier's own metrics
}

TEST(FontCollection, Type3FontsHandTheirGlyphProceduresToTheRenderer) {
  PdfText pdf;
  // FontMatrix 0.1 turns the width 10 into 1.0 in text space. Differences sends code 65 to
  // /square, which is object 6, and gives code 66 no procedure.
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .Object(5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                 "/CharProcs << /square 6 0 R >> /Encoding << /Differences [65 /square] >> "
                 "/FirstChar 65 /LastChar 65 /Widths [10] /Resources << >> >>")
      .Stream(6, "", "10 0 d0 0 0 10 10 re f")
      .XRefTable()
      .Trailer("/Size 7 /Root 1 0 R")
      .StartXRef();
  Loaded file(pdf);
  const TRenderFont* font = file.Font(5);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Source(), TRenderFont::TSource::Type3);
  const TPDFStream* proc = font->Type3Procedure('A');
  ASSERT_NE(proc, nullptr);
  Bytes data;
  file.Resolver.DecodedData(*proc, data);
  EXPECT_EQ(data, "10 0 d0 0 0 10 10 re f");
  EXPECT_EQ(font->Type3Procedure('B'), nullptr);
  EXPECT_NE(font->Type3Resources(), nullptr);
  EXPECT_NEAR(font->Width('A'), 1.0, 1e-9);
  TPDFGenericShape none;
  // A Type 3 glyph is a content procedure, so it has no outline.
  EXPECT_FALSE(font->GlyphOutline('A', none));
}

TEST(FontCollection, GlyphBitmapsAreCachedByGlyphMatrixAndPhase) {
  const ProgramCase k = ProgramCases()[0];
  Loaded file(FontFile(k.Font, k.Streams));
  const TRenderFont* font = file.Font();
  ASSERT_NE(font, nullptr);
  TPDFPicasso canvas(200, 100);
  // 0.024 per unit puts 1000 units at 24 pixels, with y flipped and the baseline on row 60.
  const TAffine at10{0.024, 0, 0, -0.024, 10, 60};
  ASSERT_TRUE(file.Fonts.FillGlyph(canvas, *font, 'A', at10));
  // x 50 lies a whole 40 pixels from x 10, with the same sub-pixel phase and matrix, so it hits. x
  // 90.5 changes the phase and 0.048 changes the size, so both miss: three misses, one hit in all.
  EXPECT_TRUE(file.Fonts.FillGlyph(canvas, *font, 'A', {0.024, 0, 0, -0.024, 50, 60}));  // same phase
  EXPECT_TRUE(file.Fonts.FillGlyph(canvas, *font, 'A', {0.024, 0, 0, -0.024, 90.5, 60}));  // half a pixel on
  EXPECT_TRUE(file.Fonts.FillGlyph(canvas, *font, 'A', {0.048, 0, 0, -0.048, 130, 60}));   // larger
  EXPECT_EQ(file.Fonts.CacheStats().Misses, 3u);
  EXPECT_EQ(file.Fonts.CacheStats().Hits, 1u);
  // The cached copy draws what the first one drew, 40 pixels on.
  for (int y = 30; y < 62; ++y)
    for (int x = 8; x < 28; ++x) ASSERT_EQ(Grey(canvas, x, y), Grey(canvas, x + 40, y)) << x << "," << y;
  // Ink where the "A" stands (24 pixels an em on a baseline at 60), none
  // above it; a huge glyph is drawn as a path.
  auto ink = [](const TPDFPicasso& c, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Grey(c, x, y) < 128;
    return n;
  };
  // The first "A" inks rows 42 to 60 from x 10. Rows above 38 over x 0..120 hold nothing, and that
  // range stops short of the larger glyph at x 130, whose top rises above row 38.
  EXPECT_GT(ink(canvas, 10, 42, 27, 61), 40);
  EXPECT_EQ(ink(canvas, 0, 0, 120, 38), 0);
  TPDFPicasso big(400, 400);
  // At 0.4 per unit the em is 400 pixels; the new matrix counts a fourth miss.
  EXPECT_TRUE(file.Fonts.FillGlyph(big, *font, 'A', {0.4, 0, 0, -0.4, 0, 350}));
  EXPECT_EQ(file.Fonts.CacheStats().Misses, 4u);
  EXPECT_GT(ink(big, 0, 60, 300, 351), 8000);
  EXPECT_EQ(ink(big, 0, 0, 400, 50), 0);
}

// A TrueType program of six glyphs: 1 a square of 1000 units, 2 the square
// scaled by a single factor of one half and moved 100 units right, 3 a
// composite of itself, 4 and 5 composites of each other.
std::string CompositeTrueType() {
  using testing::U16;
  using testing::U32;
  // Builds a composite glyph record: -1 contours marks it composite, followed by its box and then
  // one component's flags, glyph index and 16-bit x and y offsets. Flags 0x000B mean word
  // arguments, xy values and a scale, which `tail` supplies as 0x2000, one half in 2.14 fixed
  // point. Flags 0x0003 carry no scale.
  auto composite = [](int flags, int glyph, int dx, const std::string& tail) {
    return U16(0xFFFF) + U16(0) + U16(0) + U16(1000) + U16(1000) + U16(static_cast<uint32_t>(flags)) +
           U16(static_cast<uint32_t>(glyph)) + U16(static_cast<uint32_t>(dx)) + U16(0) + tail;
  };
  // One contour of four on-curve points (flag 0x01, 16-bit deltas). X deltas 0, 1000, 0, -1000 and
  // y deltas 0, 0, 1000, 0 give corners (0,0), (1000,0), (1000,1000), (0,1000).
  const std::string square = U16(1) + U16(0) + U16(0) + U16(1000) + U16(1000) + U16(3) + U16(0) +
                             std::string(4, '\x01') + U16(0) + U16(1000) + U16(0) + U16(static_cast<uint16_t>(-1000)) +
                             U16(0) + U16(0) + U16(1000) + U16(0);
  const std::vector<std::string> glyphs = {
      "", square, composite(0x000B, 1, 100, U16(0x2000)), composite(0x0003, 3, 0, ""),
      composite(0x0003, 5, 0, ""), composite(0x0003, 4, 0, "")};
  std::string glyf, loca;
  for (const std::string& g : glyphs) {
    loca += U32(static_cast<uint32_t>(glyf.size()));
    glyf += g;
    // Each glyph is padded to four bytes. loca holds 32-bit offsets because head's
    // index-to-location format is 1, and a seventh entry marks the end. Glyph 0 is empty.
    glyf.append(glyf.size() % 4 ? 4 - glyf.size() % 4 : 0, '\0');
  }
  loca += U32(static_cast<uint32_t>(glyf.size()));
  const std::string head = U32(0x00010000) + U32(0x00010000) + U32(0) + U32(0x5F0F3CF5) + U16(0) +
                           U16(1000) + std::string(16, '\0') + U16(0) + U16(0) + U16(1000) + U16(1000) +
                           U16(0) + U16(8) + U16(2) + U16(1) + U16(0);
  // maxp declares six glyphs; hhea gives ascent 800, descent -200 and six horizontal metrics, each
  // 1000 wide in hmtx.
  const std::string maxp = U32(0x00010000) + U16(6) + U16(4) + U16(1) + U16(4) + U16(1) + U16(2) +
                           std::string(12, '\0') + U16(1) + U16(1);
  const std::string hhea = U32(0x00010000) + U16(800) + U16(static_cast<uint16_t>(-200)) + U16(0) + U16(1000) +
                           std::string(20, '\0') + U16(0) + U16(6);
  std::string hmtx;
  for (int i = 0; i < 6; ++i) hmtx += U16(1000) + U16(0);
  // Character maps: (3,0) maps F041 to the scaled square, (3,1) maps
  // U+0041 to the square.
  auto format4 = [](uint32_t code, uint32_t glyph) {
    // A two-segment format 4 subtable: one segment for `code` alone, whose delta is (glyph - code)
    // mod 65536, and the closing 0xFFFF segment. For 0xF041 to glyph 2 the delta is 0x0FC1, and
    // 0xF041 + 0x0FC1 wraps to 2.
    return U16(4) + U16(32) + U16(0) + U16(4) + U16(4) + U16(1) + U16(0) + U16(code) + U16(0xFFFF) +
           U16(0) + U16(code) + U16(0xFFFF) + U16((glyph - code) & 0xFFFF) + U16(1) + U16(0) + U16(0);
  };
  // Two encoding records follow the 4-byte header: (3,0) at offset 20 and (3,1) at offset 52,
  // since each format 4 subtable is 32 bytes long.
  const std::string cmap = U16(0) + U16(2) + U16(3) + U16(0) + U32(20) + U16(3) + U16(1) + U32(52) +
                           format4(0xF041, 2) + format4(0x41, 1);
  return testing::Sfnt({{"head", head}, {"maxp", maxp}, {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca},
                        {"glyf", glyf}, {"cmap", cmap}});
}

TEST(FontCollection, CompositeGlyphsApplyTheirSingleScaleAndStopAtLoops) {
  const std::string font =
      "<< /Type /Font /Subtype /Type0 /BaseFont /Composite /Encoding /Identity-H /DescendantFonts [<< "
      "/Type /Font /Subtype /CIDFontType2 /BaseFont /Composite /CIDToGIDMap /Identity " +
      Descriptor("FontFile2", 4) + " >>] >>";
  Loaded file(FontFile(font, {{"", CompositeTrueType()}}));
  TRenderFont* f = file.Font();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Source(), TRenderFont::TSource::Embedded);
  TPDFGenericShape square, scaled, loop;
  ASSERT_TRUE(f->GlyphOutline(1, square));
  EXPECT_EQ(Box(square), (std::array<double, 4>{0, 0, 1000, 1000}));
  ASSERT_TRUE(f->GlyphOutline(2, scaled));
  // Scaling by one half gives 0..500 on both axes, and the 100-unit offset moves x to 100..600.
  EXPECT_EQ(Box(scaled), (std::array<double, 4>{100, 0, 600, 500}));
  // Composites that contain themselves end (with nothing to draw).
  for (const uint32_t g : {3u, 4u, 5u}) {
    // A self-containing composite may fail or give an empty shape, and either passes. FillGlyph on
    // such glyphs only has to return.
    if (f->GlyphOutline(g, loop)) {
      EXPECT_TRUE(loop.Empty());
    }
  }
  TPDFPicasso canvas(50, 50);
  for (const uint32_t g : {3u, 4u}) file.Fonts.FillGlyph(canvas, *f, g, {0.01, 0, 0, -0.01, 5, 40});
}

TEST(FontCollection, SimpleTrueTypeGlyphsComeFromTheSymbolOrUnicodeMap) {
  // Symbolic: code 41 (hexadecimal) is F041 in the (3,0) map. Not
  // symbolic: code 41 is "A" in WinAnsiEncoding, U+0041 in the (3,1) map.
  struct Case {
    int Flags;
    uint32_t Glyph;
  };
  for (const Case c : {Case{4, 2}, Case{32, 1}}) {
    SCOPED_TRACE(c.Flags);
    Loaded file(FontFile("<< /Type /Font /Subtype /TrueType /BaseFont /Maps /Encoding /WinAnsiEncoding " +
                             Descriptor("FontFile2", c.Flags) + " >>",
                         {{"", CompositeTrueType()}}));
    const TRenderFont* f = file.Font();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GlyphIndex(0x41), c.Glyph);
  }
}

// ---------------------------------------------------------------- judged

struct JudgedCase {
  const char* What;
  std::function<void(TKestrel0712&)> Draw;
};

// What the library's painter and text functions draw, rendered by the
// canvas and by pdftoppm at 72 dpi: see RenderJudge.h for the measure.
TEST(RenderJudged, PagesDrawnByTheLibraryLookAsPdftoppmDrawsThem) {
  const std::vector<JudgedCase> cases = {
      {"boxes and a circle",
       [](TKestrel0712& api) {
         api.SetFillColor(0, 0, 0);
         api.DrawBox(100, 700, 200, 100, 1);
         api.DrawCircle(400, 400, 120, 1);
       }},
      {"an even-odd star",
       [](TKestrel0712& api) {
         api.SetFillColor(0.2, 0.2, 0.2);
         api.StartPath(306, 700);
         api.AddLineToPath(420, 150);
         api.AddLineToPath(130, 520);
         api.AddLineToPath(480, 520);
         api.AddLineToPath(190, 150);
         api.ClosePath();
         api.DrawPathEvenOdd(1);
       }},
      {"thick strokes with caps, joins and curves",
       [](TKestrel0712& api) {
         api.SetLineWidth(18);
         for (int cap = 0; cap < 3; ++cap) {
           api.SetLineCap(cap);
           api.SetLineJoin(cap);
           api.StartPath(80, 150 + cap * 200);
           api.AddLineToPath(250, 300 + cap * 200);
           api.AddLineToPath(420, 150 + cap * 200);
           api.AddCurveToPath(480, 100 + cap * 200, 560, 300 + cap * 200, 540, 200 + cap * 200);
           api.DrawPath(0);
         }
       }},
      {"dashes and a clipped fill",
       [](TKestrel0712& api) {
         api.SetLineWidth(8);
         api.SetLineDash(24, 12);
         api.DrawLine(60, 700, 550, 650);
         api.SaveState();
         api.StartPath(100, 100);
         api.AddLineToPath(400, 150);
         api.AddLineToPath(250, 450);
         api.ClosePath();
         api.SetClippingPath();
         api.SetFillColor(0, 0, 0);
         api.DrawBox(0, 792, 612, 792, 1);
         api.LoadState();
       }},
      {"text in an embedded TrueType font",
       [](TKestrel0712& api) {
         const int32_t font = api.AddTrueTypeFontFromFile(kTrueTypeFile);
         // ASSERT_NE inside the lambda only leaves the lambda, so a failed font load still goes on
         // to save and compare.
         ASSERT_NE(font, 0);
         api.SelectFont(font);
         api.SetTextSize(40);
         api.DrawText(40, 600, "Glyphs: Kestrel 0123");
         api.SetTextSize(11);
         api.DrawText(40, 500, "Small text at eleven points, every glyph from the cache.");
         api.SetTextSize(160);
         api.DrawText(40, 200, "Rg");
       }},
  };
  for (const JudgedCase& k : cases) {
    SCOPED_TRACE(k.What);
    TKestrel0712 api;
    k.Draw(api);
    // The first 12 characters of each description name the file, and they differ for every case
    // here.
    const std::string path = testing::OutputPath("render", std::string(k.What).substr(0, 12) + ".pdf").string();
    ASSERT_EQ(1, api.SaveToFile(path));
    EXPECT_EQ(testing::RunPdfCheck(path), "");
    const Raster theirs = testing::RenderPage(path, 1, 72, false);
    const Raster ours = testing::RenderWithCanvas(path, 72);
    ASSERT_FALSE(theirs.Empty());
    // Compare scores unequal sizes as the worst case, so sizes are checked first to give a clearer
    // failure.
    ASSERT_EQ(ours.Width, theirs.Width);
    ASSERT_EQ(ours.Height, theirs.Height);
    const testing::PixelAgreement m = testing::Compare(ours, theirs);
    std::printf("%s: mean difference %.3f, far share %.5f, ink %zu / %zu\n", k.What,
                m.MeanDifference, m.FarShare, m.InkA, m.InkB);
    // The reference must show real ink, so a blank page on both sides cannot pass. Our ink count
    // must then lie within 5% of it, for example 9500 to 10500 against 10000.
    EXPECT_GT(m.InkB, 500u);
    EXPECT_NEAR(static_cast<double>(m.InkA), static_cast<double>(m.InkB), 0.05 * static_cast<double>(m.InkB));
    EXPECT_LT(m.MeanDifference, 1.0);
    // On a 612 by 792 pixel page, 0.003 allows about 1454 far-off pixels.
    EXPECT_LT(m.FarShare, 0.003);
  }
}

// Fonts embedded as each kind of program, shown in a file and rendered by
// both.
TEST(RenderJudged, GlyphsOfEveryProgramKindLookAsPdftoppmDrawsThem) {
  for (const ProgramCase& k : ProgramCases()) {
    // Substitute cases are skipped; only embedded programs are compared.
    if (k.Source != TRenderFont::TSource::Embedded) continue;
    SCOPED_TRACE(k.What);
    const bool composite = k.Font.find("Type0") != std::string::npos;
    // The composite's hex string carries codes 0x0024 and 0x0025, glyphs 36 and 37. The page is
    // 200 by 100 points, 20000 pixels at 72 dpi, so a FarShare under 0.002 allows 40 far-off
    // pixels.
    const PdfText pdf = FontFile(k.Font, k.Streams,
                                 composite ? "BT /F1 60 Tf 20 30 Td <00240025> Tj ET"
                                           : "BT /F1 60 Tf 20 30 Td (AB) Tj ET");
    const std::string path = testing::OutputPath("render", std::string(k.What).substr(0, 10) + "-glyphs.pdf").string();
    // Written as is, without the library's save or the PDF check.
    std::ofstream(path, std::ios::binary) << pdf.Text();
    const Raster theirs = testing::RenderPage(path, 1, 72, false);
    const Raster ours = testing::RenderWithCanvas(path, 72);
    ASSERT_FALSE(theirs.Empty());
    const testing::PixelAgreement m = testing::Compare(ours, theirs);
    std::printf("%s: mean difference %.3f, far share %.5f, ink %zu / %zu\n", k.What,
                m.MeanDifference, m.FarShare, m.InkA, m.InkB);
    EXPECT_GT(m.InkB, 300u);
    EXPECT_NEAR(static_cast<double>(m.InkA), static_cast<double>(m.InkB), 0.05 * static_cast<double>(m.InkB));
    EXPECT_LT(m.MeanDifference, 1.0);
    EXPECT_LT(m.FarShare, 0.002);
  }
}

}  // namespace
}  // namespace kestrel
