// The page renderer and its files: corpus pages judged against pdftoppm
// over 4x4-pixel cells with a checked-in table of per-page thresholds,
// the output files read back by PIL and djpeg, and the behaviours of the
// render functions (page numbers held to the document, numbered files,
// resolution and transparency chunks, pages that cannot be rendered).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/API.h"
#include "objects/Flate.h"
#include "render/RenderOutput.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

namespace kestrel {
namespace {

using testing::PdfText;
using testing::Raster;

std::string Shared(const std::string& rel) { return std::string(KESTREL_SHARED_DIR) + "/" + rel; }

// Writes in binary mode so the bytes land exactly as given; the temporary stream is flushed and
// closed at the end of the statement, before the path is returned.
std::string WriteFixture(const std::string& name, const std::string& text) {
  const std::string path = testing::OutputPath("renderer", name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A one-page file with `content` and resources `resources` on a box.
std::string OnePage(const std::string& name, const std::string& content,
                    const std::string& resources = "<< >>", const std::string& box = "0 0 200 100",
                    const std::vector<std::pair<int, std::string>>& extraObjects = {}) {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 4 0 R /Resources " +
                     resources + " >>")
      .Stream(4, "", content);
  // Objects 1 to 4 are always present, so /Size starts at 5; each extra object raises it to one
  // past the highest number, so an extra object 9 gives /Size 10.
  int size = 5;
  for (const auto& [number, body] : extraObjects) {
    pdf.Object(number, body);
    size = std::max(size, number + 1);
  }
  // The table and trailer are written only after the extra objects are added, so /Size also counts
  // them.
  pdf.XRefTable().Trailer("/Size " + std::to_string(size) + " /Root 1 0 R").StartXRef();
  return WriteFixture(name, pdf.Text());
}

// The RGB pixels of a PNG the library wrote (8-bit RGB, filter 0 rows):
// its chunks read here, the data inflated by zlib.
Raster RgbOfPng(const Bytes& png) {
  // Every failure path returns this raster as it stands, empty, so callers need only test Empty().
  Raster out;
  // Each byte is cast through uint8_t before shifting, so a char with its high bit set cannot
  // sign-extend into the upper bits.
  auto be32 = [&](std::size_t at) {
    return (uint32_t{static_cast<uint8_t>(png[at])} << 24) | (uint32_t{static_cast<uint8_t>(png[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(png[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(png[at + 3])};
  };
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) return out;
  Bytes data;
  int w = 0, h = 0;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it takes 12 + length
  // bytes; the loop stops once fewer than 12 bytes remain.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = be32(at);
    // A chunk claiming more bytes than the file holds ends the read with an empty raster.
    if (at + 12 + length > png.size()) return out;
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      w = static_cast<int>(be32(at + 8));
      // In IHDR, width and height are the first two 32-bit fields of the data, which begins 8
      // bytes into the chunk.
      h = static_cast<int>(be32(at + 12));
    } else if (type == "IDAT") {
      // All IDAT data is joined before inflating, because one zlib stream may be split across
      // several chunks.
      data += png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  const Bytes raw = FlateDecode(data);
  // Each row is one filter byte plus 3 bytes per pixel, so a 200-pixel row takes 601 bytes.
  const std::size_t row = static_cast<std::size_t>(w) * 3 + 1;
  // Any other layout, such as another bit depth or an alpha channel, leaves a size that does not
  // match, and the result is empty.
  if (w <= 0 || h <= 0 || raw.size() != row * static_cast<std::size_t>(h)) return out;
  out.Width = w;
  out.Height = h;
  out.Channels = 3;
  // Starting i at 1 drops each row's filter byte; the remaining bytes are copied without any
  // unfiltering.
  for (int y = 0; y < h; ++y)
    for (std::size_t i = 1; i < row; ++i) out.Pixels.push_back(static_cast<uint8_t>(raw[static_cast<std::size_t>(y) * row + i]));
  return out;
}

// Grey pixels (0.299 r + 0.587 g + 0.114 b) of a PNG from the library.
Raster GreyOfPng(const Bytes& png) {
  const Raster rgb = RgbOfPng(png);
  Raster out;
  if (rgb.Empty()) return out;
  out.Width = rgb.Width;
  out.Height = rgb.Height;
  out.Channels = 1;
  // Pure red (255, 0, 0) becomes lround(76.245) = 76, and a grey of 128 stays 128 because the
  // weights sum to 1.
  for (std::size_t i = 0; i + 2 < rgb.Pixels.size(); i += 3)
    out.Pixels.push_back(static_cast<uint8_t>(
        std::lround(0.299 * rgb.Pixels[i] + 0.587 * rgb.Pixels[i + 1] + 0.114 * rgb.Pixels[i + 2])));
  return out;
}

// The defaults are the worst result, PSNR 0 with every cell far, and are returned when no whole
// cell fits.
struct CellAgreement {
  double Psnr = 0;
  double FarShare = 1;  // cells whose means differ by more than 32
};

// Means over 4x4-pixel cells of the common area, compared.
CellAgreement CompareCells(const Raster& a, const Raster& b) {
  CellAgreement out;
  // Cells cover only the area both rasters share, and a partial cell is dropped: widths 301 and
  // 300 both give 75 cells across.
  const int w = std::min(a.Width, b.Width) / 4, h = std::min(a.Height, b.Height) / 4;
  if (w == 0 || h == 0) return out;
  double se = 0;
  std::size_t far = 0;
  for (int cy = 0; cy < h; ++cy)
    for (int cx = 0; cx < w; ++cx) {
      double sa = 0, sb = 0;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          sa += a.At(cx * 4 + x, cy * 4 + y);
          sb += b.At(cx * 4 + x, cy * 4 + y);
        }
      // Dividing each 16-pixel sum by 16 turns it into the cell mean, so d is the difference of
      // the two means.
      const double d = (sa - sb) / 16;
      se += d * d;
      far += std::abs(d) > 32;
    }
  const double cells = static_cast<double>(w) * h;
  const double mse = se / cells;
  // Identical rasters would give an infinite value, so 99 is used instead; an MSE of 65.025 gives
  // 10 * log10(1000) = 30 dB.
  out.Psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  out.FarShare = static_cast<double>(far) / cells;
  return out;
}

// ---------------------------------------------------------------- judge

TEST(RendererJudged, CorpusPagesAgreeWithPdftoppmWithinTheirThresholds) {
  // Each row holds a file, a page, a minimum PSNR and a maximum share of far cells, separated by
  // whitespace; blank rows and rows starting with # are skipped.
  std::ifstream table(std::string(KESTREL_SOURCE_DIR) + "/tests/render/render-thresholds.tsv");
  ASSERT_TRUE(table);
  std::string line;
  int judged = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file;
    int page = 0;
    double minPsnr = 0, maxShare = 0;
    fields >> file >> page >> minPsnr >> maxShare;
    SCOPED_TRACE(file + " page " + std::to_string(page));
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromFile(Shared("corpus/" + file)));
    // Both sides render at 144 dpi; format 5 is PNG, matching the extension paired with it in the
    // file tests.
    const Raster ours = GreyOfPng(api.RenderPageToString(144, page, 5));
    const Raster theirs = testing::RenderPage(Shared("corpus/" + file), page, 144, false);
    ASSERT_FALSE(ours.Empty());
    ASSERT_FALSE(theirs.Empty());
    // Rounding may leave the sizes one pixel apart; CompareCells compares only the area both
    // rasters share.
    EXPECT_LE(std::abs(ours.Width - theirs.Width), 1);
    EXPECT_LE(std::abs(ours.Height - theirs.Height), 1);
    const CellAgreement m = CompareCells(ours, theirs);
    // The measured values are printed for every page, whether it passes or fails.
    std::printf("%s %d: %.2f dB, %.4f of cells far\n", file.c_str(), page, m.Psnr, m.FarShare);
    EXPECT_GE(m.Psnr, minPsnr);
    EXPECT_LE(m.FarShare, maxShare);
    ++judged;
  }
  // Requiring at least five judged rows makes an empty or truncated table fail.
  EXPECT_GE(judged, 5);
}

// ---------------------------------------------------------------- files

std::string Python(const std::string& script) {
  int status = 0;
  // The script is wrapped in single quotes, so the scripts here use only double quotes; stderr is
  // merged so an error shows in the output.
  const std::string out = testing::CommandOutput("/usr/bin/python3 -c '" + script + "' 2>&1", status);
  // A non-zero exit status puts "failed: " in front of the output, so any comparison against
  // expected text fails and shows why.
  return status == 0 ? out : "failed: " + out;
}

TEST(RendererFiles, EveryFormatOpensAndFewColoursSurviveExactly) {
  // Three flat colours: every lossless format must give the same pixels.
  const std::string path =
      OnePage("flat.pdf", "1 0 0 rg 10 10 80 80 re f 0 0 1 rg 110 10 80 80 re f 0.5 g 0 90 200 10 re f");
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromFile(path));
  const std::string base = testing::OutputPath("renderer", "flat").string();
  // Format codes pair with the extensions by index: 0 is BMP, 5 PNG, 6 GIF and 1 JPEG.
  const int formats[] = {0, 5, 6, 1};
  const char* ext[] = {".bmp", ".png", ".gif", ".jpg"};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(1, api.RenderPageToFile(72, 1, formats[i], base + ext[i])) << ext[i];
  // For each lossless file the script prints the size, the number of distinct colours and an MD5
  // of the RGB bytes; for the lossy JPEG it prints only the size and format.
  const std::string script =
      "from PIL import Image\n"
      "import hashlib\n"
      "for e in [\".bmp\", \".png\", \".gif\"]:\n"
      "  im = Image.open(\"" + base + "\" + e).convert(\"RGB\")\n"
      "  print(im.size, len(set(im.getdata())), hashlib.md5(im.tobytes()).hexdigest())\n"
      "j = Image.open(\"" + base + ".jpg\"); j.load(); print(j.size, j.format)\n";
  std::istringstream lines(Python(script));
  std::string bmp, png, gif, jpg;
  std::getline(lines, bmp);
  std::getline(lines, png);
  std::getline(lines, gif);
  std::getline(lines, jpg);
  // A 200 by 100 point page at 72 dpi gives 200 by 100 pixels.
  EXPECT_EQ(bmp.substr(0, 11), "(200, 100) ") << bmp;
  // Equal lines mean equal sizes, equal colour counts and equal pixel hashes.
  EXPECT_EQ(bmp, png);
  EXPECT_EQ(bmp, gif);
  EXPECT_EQ(jpg, "(200, 100) JPEG");
  int status = 0;
  // A second decoder, djpeg, must also accept the JPEG.
  testing::CommandOutput("djpeg -pnm " + base + ".jpg > /dev/null", status);
  EXPECT_EQ(status, 0);
  // The pure colours are where the content put them.
  const std::string probe = Python(
      "from PIL import Image\nim = Image.open(\"" + base + ".png\")\n"
      "print(im.getpixel((50, 50)), im.getpixel((150, 50)), im.getpixel((100, 5)), im.getpixel((100, 50)))\n");
  // The grey band lies at PDF y 90 to 100, which is image rows 0 to 9 because image y runs
  // downward; 0.5 g gives 127.5, which becomes 128.
  EXPECT_EQ(probe, "(255, 0, 0) (0, 0, 255) (128, 128, 128) (255, 255, 255)\n");
}

TEST(RendererFiles, GifAndBmpOfManyCodesReadBackExactly) {
  // 256 greys in a pattern that fills the LZW table several times over:
  // code widths grow to 12 bits and the table restarts.
  TRenderedPage page{300, 200, {}};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) page.RGB.append(3, static_cast<char>((x * 7 + y * y * 13 + x * y) & 0xFF));
  const std::string base = testing::OutputPath("renderer", "codes").string();
  std::ofstream(base + ".gif", std::ios::binary) << EncodeGif(page);
  std::ofstream(base + ".bmp", std::ios::binary) << EncodeBmp(page);
  // The raw RGB bytes are written beside the encoded files, so the script can compare the decoded
  // pixels byte for byte.
  std::ofstream(base + ".rgb", std::ios::binary) << page.RGB;
  EXPECT_EQ(Python("from PIL import Image\n"
                   "raw = open(\"" + base + ".rgb\", \"rb\").read()\n"
                   "for e in [\".gif\", \".bmp\"]:\n"
                   "  print(Image.open(\"" + base + "\" + e).convert(\"RGB\").tobytes() == raw)\n"),
            "True\nTrue\n");
}

TEST(RendererFiles, PngChunksCarryResolutionAndTransparencyOnlyWhenAsked) {
  TRenderedPage page{3, 1, Bytes(9, '\x7f')};
  const Bytes plain = EncodePng(page, 72);
  // pHYs at 72 dpi: 72 * 10000 / 254 = 2834, plus 1.
  const std::size_t phys = plain.find("pHYs");
  ASSERT_NE(phys, Bytes::npos);
  // 2835 is 0x0B13, written for both axes, followed by unit byte 1, which means metres.
  EXPECT_EQ(plain.substr(phys + 4, 9), Bytes("\x00\x00\x0b\x13\x00\x00\x0b\x13\x01", 9));
  EXPECT_EQ(plain.find("tRNS"), Bytes::npos);
  // The colour is packed with red in the low byte: 0x00FF10 gives red 0x10, green 0xFF and blue
  // 0x00, and tRNS stores each as a 16-bit value.
  const Bytes keyed = EncodePng(page, 72, 0x00FF10u);
  const std::size_t trns = keyed.find("tRNS");
  ASSERT_NE(trns, Bytes::npos);
  EXPECT_EQ(keyed.substr(trns + 4, 6), Bytes("\x00\x10\x00\xff\x00\x00", 6));

  // Through the functions: single pages never carry the colour, numbered
  // files do once it is set.
  const std::string path = OnePage("trns.pdf", "0 g 0 0 10 10 re f");
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromFile(path));
  EXPECT_EQ(1, api.SetPNGTransparencyColor(255, 255, 255));
  EXPECT_EQ(api.RenderPageToString(72, 1, 5).find("tRNS"), Bytes::npos);
  const std::string pattern = testing::OutputPath("renderer", "t%p.png").string();
  // The arguments are resolution, first page, last page, format and name pattern; %p in the
  // pattern becomes the page number.
  ASSERT_EQ(1, api.RenderDocumentToFile(72, 1, 1, 5, pattern));
  std::ifstream in(testing::OutputPath("renderer", "t1.png"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_NE(bytes.str().find("tRNS"), std::string::npos);
}

TEST(RendererFiles, NumberedNamesTakeTheExtensionOfTheFileNamePart) {
  const struct {
    const char* Pattern;
    int Page;
    const char* Name;
  } cases[] = {
      {"out.png", 2, "out2.png"},
      {"p%p.bmp", 3, "p3.bmp"},
      {"a%p-%p.gif", 12, "a12-12.gif"},
      {"dir.v2/out", 4, "dir.v2/out4"},
      {"dir.v2\\page.jpg", 1, "dir.v2\\page1.jpg"},
      {"noext", 7, "noext7"},
  };
  // The number goes before the extension of the file-name part only, so a dot in a directory name
  // ("dir.v2/out") is not an extension, a backslash also separates directories, and every %p is
  // replaced.
  for (const auto& c : cases) EXPECT_EQ(NumberedFileName(c.Pattern, c.Page), c.Name) << c.Pattern;
}

// ---------------------------------------------------------------- calls

TEST(RendererCalls, PagesAreHeldToTheDocumentAndFailuresGiveZero) {
  // Three pages of different widths tell which one was rendered.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Rotate 90 >>")
      .Object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300.2 50] >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R")
      .StartXRef();
  const std::string path = WriteFixture("three.pdf", pdf.Text());
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromFile(path));
  // At 72 dpi one point is one pixel, so the width shows which MediaBox was rendered.
  auto width = [&](int page) { return GreyOfPng(api.RenderPageToString(72, page, 5)).Width; };
  // Page 0 is held to the first page and page 99 to the last.
  EXPECT_EQ(width(0), 100);
  EXPECT_EQ(width(1), 100);
  EXPECT_EQ(width(2), 50);   // turned a quarter
  EXPECT_EQ(width(3), 301);  // 300.2 points grow to the next pixel
  EXPECT_EQ(width(99), 301);
  // Format 2 has no writer, so the result is an empty string.
  EXPECT_TRUE(api.RenderPageToString(72, 1, 2).empty());  // no metafile writer

  // Numbered files, the range given backwards.
  const std::string pattern = testing::OutputPath("renderer", "p%p.bmp").string();
  // The files are removed first, so their existence afterwards proves this call wrote them.
  for (int n = 1; n <= 3; ++n) std::filesystem::remove(NumberedFileName(pattern, n));
  // With first and last given backwards, 3 to 1, all three pages are still written, as BMP (format
  // 0).
  EXPECT_EQ(1, api.RenderDocumentToFile(72, 3, 1, 0, pattern));
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(std::filesystem::exists(NumberedFileName(pattern, n))) << n;
  // A file that cannot be created: 2 for one page, 0 for the series.
  EXPECT_EQ(2, api.RenderPageToFile(72, 1, 5, "/nonexistent-folder/x.png"));
  EXPECT_EQ(0, api.RenderDocumentToFile(72, 1, 3, 5, "/nonexistent-folder/x.png"));

  // A page beyond the pixel limit renders nothing and writes nothing.
  const std::string huge = OnePage("huge.pdf", "0 g 0 0 10 10 re f", "<< >>", "0 0 14400 14400");
  TKestrel0712 big;
  ASSERT_EQ(1, big.LoadFromFile(huge));
  const std::string out = testing::OutputPath("renderer", "huge.png").string();
  std::filesystem::remove(out);
  EXPECT_EQ(0, big.RenderPageToFile(300, 1, 5, out));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_TRUE(big.RenderPageToString(300, 1, 5).empty());

  // A document without pages.
  PdfText none;
  none.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .XRefTable()
      .Trailer("/Size 3 /Root 1 0 R")
      .StartXRef();
  TKestrel0712 empty;
  // A document with no pages still loads with 1, but nothing can be rendered from it.
  ASSERT_EQ(1, empty.LoadFromFile(WriteFixture("none.pdf", none.Text())));
  EXPECT_TRUE(empty.RenderPageToString(72, 1, 5).empty());
  EXPECT_EQ(0, empty.RenderDocumentToFile(72, 1, 1, 5, pattern));
}

// Content cases drawn at 72 dpi on a 200 x 100 page, probed by pixel.
TEST(RendererCalls, ContentDrawsWhatItSays) {
  using Objects = std::vector<std::pair<int, std::string>>;
  // The mask byte 0x7f begins with a 0 bit, which paints, followed by a 1, which does not, so only
  // the left half of each draw takes the fill colour.
  const Objects stencil = {
      {5, "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true "
          "/BitsPerComponent 1 /Length 1 >>\nstream\n\x7f\nendstream"}};
  // Form 6 names itself as /F and calls /F Do inside its own content; the black 20-point square at
  // the bottom left is still expected.
  const Objects loop = {
      {6, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject << /F 6 0 R >> >> "
          "/Length 24 >>\nstream\n0 g 0 0 20 20 re f /F Do\nendstream"}};
  // Tint 1 through the exponential function gives CMYK 0 1 0 0, which is magenta; tint 0.25
  // through the calculator function gives sin(360 * 0.25 degrees) = 1, so the RGB result is red.
  const Objects sep = {
      {7, "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] "
          "/C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>]"},
      {8, "[/Separation /Spot /DeviceRGB 9 0 R]"},
      {9, "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] /Length 19 >>\nstream\n"
          "{ 360 mul sin 0 0 }\nendstream"}};
  const struct {
    const char* What;
    std::string Content;
    std::string Resources;
    Objects Extra;
    std::vector<std::array<int, 5>> Probes;  // x, y, r, g, b (+-24)
  } cases[] = {
      {"clip inside q/Q ends at Q",
       "q 0 0 50 50 re W n 1 0 0 rg 0 0 200 100 re f Q 0 0 1 rg 100 0 100 100 re f", "<< >>", {},
       {{25, 75, 255, 0, 0}, {25, 25, 255, 255, 255}, {150, 50, 0, 0, 255}}},
      {"stencil paints the fill colour of each draw",
       "1 0 0 rg q 100 0 0 100 0 0 cm /I Do Q 0 1 0 rg q 100 0 0 100 100 0 cm /I Do Q",
       "<< /XObject << /I 5 0 R >> >>", stencil,
       {{25, 50, 255, 0, 0}, {75, 50, 255, 255, 255}, {125, 50, 0, 255, 0}, {175, 50, 255, 255, 255}}},
      {"a form that draws itself stops", "/F Do", "<< /XObject << /F 6 0 R >> >>", loop,
       {{10, 90, 0, 0, 0}, {100, 50, 255, 255, 255}}},
      {"separation through exponential and calculator functions",
       "/S1 cs 1 sc 0 0 100 100 re f /S2 cs 0.25 sc 100 0 100 100 re f",
       "<< /ColorSpace << /S1 7 0 R /S2 8 0 R >> >>", sep,
       {{50, 50, 255, 0, 255}, {150, 50, 255, 0, 0}}},
      {"fill alpha of a graphics state, restored by Q",
       "q /G gs 0 0 1 rg 0 0 100 100 re f Q 0 0 1 rg 100 0 100 100 re f",
       "<< /ExtGState << /G << /Type /ExtGState /ca 0.5 >> >> >>", {},
       {{50, 50, 128, 128, 255}, {150, 50, 0, 0, 255}}},
      {"text at size 0 draws nothing",
       "BT /F1 0 Tf 10 10 Td (MMMMMMMM) Tj ET",
       "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", {},
       {{12, 88, 255, 255, 255}, {30, 88, 255, 255, 255}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The first ten characters of each description are different, so every case gets its own file
    // name.
    const std::string path = OnePage(std::string(c.What).substr(0, 10) + ".pdf", c.Content,
                                     c.Resources, "0 0 200 100", c.Extra);
    // The self-drawing form is hostile on purpose; readers may complain.
    if (c.Extra != loop) {
      // Every fixture except the self-drawing form must pass the PDF check with no output.
      EXPECT_EQ(testing::RunPdfCheck(path), "");
    }
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromFile(path));
    const Raster image = RgbOfPng(api.RenderPageToString(72, 1, 5));
    ASSERT_EQ(image.Width, 200);
    for (const auto& p : c.Probes)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(image.At(p[0], p[1], k), p[2 + k], 24) << p[0] << "," << p[1] << " channel " << k;
  }
}

}  // namespace
}  // namespace kestrel
