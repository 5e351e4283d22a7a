// The raster canvas's side of bench/raster.sh. `raster_driver glyphs FONT`
// fills a page of 4,000 glyphs (80 a line, 50 lines, 21 pixels an em) of
// the TrueType file FONT, embedded in a small file and shown through the
// font collection and its glyph cache; `raster_driver shapes` strokes 5,000
// lines and curves (widths 1 to 4, every cap and join, one in five dashed)
// and fills 2,000 polygons on a 1275 x 1650 canvas (a letter page at 150
// dpi). The geometry comes from the same generator as the cairo side's.
// Prints the seconds of the drawing alone (setting up does not count).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/DocumentResolver.h"
#include "document/Document.h"
#include "document/Load.h"
#include "render/FontCollection.h"
#include "render/Picasso.h"

using namespace kestrel;

namespace {

// The generator both sides use: x = (x * 1103515245 + 12345) mod 2^31.
struct TRandom {
  uint64_t X = 20261213;
  double Next() {  // 0 <= value < 1
    X = (X * 1103515245 + 12345) % 2147483648ULL;
    return static_cast<double>(X) / 2147483648.0;
  }
};

constexpr int kWidth = 1275, kHeight = 1650;
const char kText[] = "The quick brown fox jumps over the lazy dog; 0123456789 PACK MY BOX WITH FIVE DOZEN.";

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Glyphs(const char* fontPath) {
  std::ifstream in(fontPath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string ttf = s.str();
  const std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /TrueType /BaseFont /Bench /Encoding /WinAnsiEncoding "
      "/FontDescriptor << /Flags 32 /FontFile2 2 0 R >> >>",
      "<< /Length " + std::to_string(ttf.size()) + " >>\nstream\n" + ttf + "\nendstream",
      "<< /Type /Catalog /Pages 4 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (const std::size_t offset : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 3 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  TPDFDocument doc;
  if (!ReadFromText(doc, pdf)) return 1;
  TDocumentResolver resolver(doc);
  TPDFObject* dict = doc.ResolveIndirect(1, 0);
  if (!dict || !dict->AsDictionary()) return 1;
  TPDFFontCollection fonts(resolver);
  const TRenderFont* font = fonts.Select(*dict->AsDictionary());
  if (!font) return 1;
  TPDFPicasso canvas(kWidth, kHeight);
  const double em = 21;
  const auto start = std::chrono::steady_clock::now();
  const std::size_t n = std::strlen(kText);
  for (int i = 0; i < 4000; ++i) {
    const double x = 20 + (i % 80) * 15.37, y = 40 + (i / 80) * 30;
    fonts.FillGlyph(canvas, *font, static_cast<unsigned char>(kText[static_cast<std::size_t>(i) % n]),
                    {em / 1000, 0, 0, -em / 1000, x, y});
  }
  std::printf("%.4f\n", Seconds(start));
  std::fprintf(stderr, "cache: %zu misses, %zu hits\n", fonts.CacheStats().Misses, fonts.CacheStats().Hits);
  return 0;
}

int Shapes() {
  TPDFPicasso canvas(kWidth, kHeight);
  TRandom r;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5000; ++i) {
    const double x0 = r.Next() * kWidth, y0 = r.Next() * kHeight;
    const double x1 = x0 + (r.Next() - 0.5) * 300, y1 = y0 + (r.Next() - 0.5) * 300;
    const double x2 = x0 + (r.Next() - 0.5) * 300, y2 = y0 + (r.Next() - 0.5) * 300;
    const double width = 1 + r.Next() * 3;
    const int style = static_cast<int>(r.Next() * 3);
    const bool dashed = i % 5 == 0, curved = i % 2 == 0;
    canvas.SetStrokeColor(static_cast<uint32_t>(r.Next() * 0xFFFFFF));
    canvas.SetLineWidth(width);
    canvas.SetLineCap(style);
    canvas.SetLineJoin(style);
    canvas.SetDash(dashed ? std::vector<double>{6, 3} : std::vector<double>{}, 0);
    canvas.BeginPath();
    canvas.MoveTo(x0, y0);
    if (curved)
      canvas.CurveTo(x1, y1, x2, y2, x0 + 100, y0);
    else {
      canvas.LineTo(x1, y1);
      canvas.LineTo(x2, y2);
    }
    canvas.StrokePath();
  }
  for (int i = 0; i < 2000; ++i) {
    const double cx = r.Next() * kWidth, cy = r.Next() * kHeight, size = 10 + r.Next() * 100;
    canvas.SetFillColor(static_cast<uint32_t>(r.Next() * 0xFFFFFF));
    canvas.SetFillRule(i % 2 ? 2 : 1);
    canvas.BeginPath();
    canvas.MoveTo(cx, cy - size);
    for (int k = 1; k < 5; ++k)
      canvas.LineTo(cx + size * r.Next() * (k % 2 ? 1 : -1), cy + size * (r.Next() - 0.5));
    canvas.ClosePath();
    canvas.FillPath();
  }
  std::printf("%.4f\n", Seconds(start));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "glyphs") == 0) return Glyphs(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "shapes") == 0) return Shapes();
  std::fprintf(stderr, "usage: raster_driver glyphs FONT.ttf | shapes\n");
  return 2;
}
