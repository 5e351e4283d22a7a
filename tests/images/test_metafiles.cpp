// Metafiles as vector images: small enhanced and placeable metafiles made
// here, record by record, become form XObjects whose content draws what
// the records say (the mended pen widths, pen styles, stock objects,
// curves and world transforms among them); broken and lying files are
// refused or their bad records skipped; and the placed forms, the corpus
// metafiles among them, render with ink where the metafile draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Compress.h"
#include "document/Document.h"
#include "frame/API.h"
#include "images/Image.h"
#include "images/Metafile.h"
#include "support/Objects.h"
#include "support/OutsideTools.h"

using namespace kestrel;

namespace {

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
uint32_t Xy16(int x, int y) {
  return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) & 0xFFFF) << 16;
}

// An enhanced metafile built record by record; the header's bounds are the
// drawing's box.
class Emf {
 public:
  Emf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<uint32_t> h(20, 0);
    h[0] = static_cast<uint32_t>(left);
    h[1] = static_cast<uint32_t>(top);
    h[2] = static_cast<uint32_t>(right);
    h[3] = static_cast<uint32_t>(bottom);
    h[8] = 0x464D4520;  // " EMF"
    h[9] = 0x10000;
    Record(1, h);
  }
  Emf& Record(uint32_t type, const std::vector<uint32_t>& words) {
    Put32(bytes_, type);
    Put32(bytes_, static_cast<uint32_t>(8 + 4 * words.size()));
    for (uint32_t w : words) Put32(bytes_, w);
    return *this;
  }
  // A 16-bit point record (polygon 86, polyline 87, curves 88).
  Emf& Points(uint32_t type, const std::vector<std::pair<int, int>>& points) {
    std::vector<uint32_t> w{0, 0, 0, 0, static_cast<uint32_t>(points.size())};
    for (auto [x, y] : points) w.push_back(Xy16(x, y));
    return Record(type, w);
  }
  std::string Done() {
    Record(14, {0, 16, 20});
    return bytes_;
  }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// A placeable Windows metafile built record by record.
class Wmf {
 public:
  Wmf(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    Put32(head_, 0x9AC6CDD7);
    Put16(head_, 0);
    for (int16_t v : {left, top, right, bottom}) Put16(head_, static_cast<uint16_t>(v));
    Put16(head_, 1440);
    Put32(head_, 0);
    uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
      sum ^= static_cast<uint16_t>(static_cast<uint8_t>(head_[i]) |
                                   static_cast<uint8_t>(head_[i + 1]) << 8);
    Put16(head_, sum);
  }
  Wmf& Record(uint32_t function, const std::vector<int>& params) {
    Put32(records_, static_cast<uint32_t>(3 + params.size()));
    Put16(records_, function);
    for (int p : params) Put16(records_, static_cast<uint32_t>(p));
    return *this;
  }
  std::string Done() {
    Record(0, {});
    std::string meta;
    Put16(meta, 1);
    Put16(meta, 9);
    Put16(meta, 0x300);
    Put32(meta, static_cast<uint32_t>(9 + records_.size() / 2));
    Put16(meta, 4);
    Put32(meta, 16);
    Put16(meta, 0);
    return head_ + meta + records_;
  }

 private:
  std::string head_, records_;
};

// The decoded content of the selected image's form.
Bytes FormContent(TKestrel0712& api) {
  TPDFImageList& images = TPDFImageList::Of(*api.CurrentDocument);
  TPDFObject* obj = api.CurrentDocument->ResolveIndirect(images.Selected()->ObjectNumber,
                                                         images.Selected()->ObjectGeneration);
  Bytes content;
  EXPECT_TRUE(obj && obj->AsStream() && DecodeContentStream(*obj->AsStream(), content));
  return content;
}

// The red filled rectangle of the edge case: a solid red brush and a
// polygon, the box 0..100 logical units.
std::string RedBox() {
  Emf emf(0, 0, 100, 100);
  emf.Record(39, {1, 0, 0x0000FF, 0}).Record(37, {1});
  emf.Points(86, {{10, 10}, {90, 10}, {90, 50}, {10, 50}});
  return emf.Done();
}

TEST(Metafiles, ARedPolygonBecomesAFormThatFillsIt) {
  TKestrel0712 api;
  const int32_t id = api.AddImageFromString(RedBox(), 0);
  ASSERT_NE(0, id);
  EXPECT_EQ(0, api.ImageType());
  EXPECT_EQ(100, api.ImageWidth());
  TPDFDictionary* dict =
      TPDFImageList::Of(*api.CurrentDocument)
          .XObjectDictionary(*TPDFImageList::Of(*api.CurrentDocument).Selected());
  ASSERT_TRUE(dict);
  EXPECT_EQ("/Form", kestrel::testing::Text(dict->GetValue("Subtype")));
  EXPECT_EQ("/FlateDecode", kestrel::testing::Text(dict->GetValue("Filter")));
  EXPECT_EQ("[ 0 0 1000 1000 ]", kestrel::testing::Text(dict->GetValue("BBox")));
  EXPECT_EQ("[ 0.001 0 0 0.001 0 0 ]", kestrel::testing::Text(dict->GetValue("Matrix")));
  EXPECT_EQ("1 0 0 rg\n100 900 m\n900 900 l\n900 500 l\n100 500 l\nh\nf*\n", FormContent(api));
}

TEST(Metafiles, RecordsDrawAsMended) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> present, absent;
  };
  std::vector<Case> cases;
  {  // Pen width x 1000 / window width; cap and join bits keep it solid.
    Emf e(0, 0, 100, 100);
    e.Record(38, {2, 0x2200, 2, 0, 0x00FF00}).Record(37, {2});
    e.Points(87, {{0, 0}, {50, 50}});
    cases.push_back({"pen", e.Done(), {"0 1 0 RG\n20 w", "0 1000 m\n500 500 l\nS\n"}, {}});
  }
  {  // A dashed pen is not drawn; NULL_PEN and NULL_BRUSH take effect.
    Emf e(0, 0, 100, 100);
    e.Record(39, {1, 0, 0xFF0000, 0}).Record(37, {1});
    e.Record(38, {2, 0, 1, 0, 0}).Record(37, {2});
    e.Record(37, {0x80000008});
    e.Points(86, {{0, 0}, {10, 0}, {10, 10}});
    e.Record(37, {0x80000005}).Record(37, {0x80000007});
    e.Points(86, {{20, 20}, {30, 20}, {30, 30}});
    cases.push_back({"stock", e.Done(), {"h\nf*\n", "h\nS\n", "0 0 1 rg"}, {"B*"}});
  }
  {  // One curve per three points; the path filled.
    Emf e(0, 0, 100, 100);
    e.Record(39, {1, 0, 0, 0}).Record(37, {1}).Record(59, {}).Record(27, {0, 0});
    e.Points(88, {{10, 0}, {20, 0}, {30, 10}, {40, 20}, {50, 20}, {60, 10}});
    e.Record(61, {}).Record(60, {}).Record(62, {0, 0, 0, 0});
    cases.push_back({"curves",
                     e.Done(),
                     {"0 1000 m\n100 1000 200 1000 300 900 c\n400 800 500 800 600 900 c\nh\nf*\n"},
                     {}});
  }
  {  // The world transform scales; mode 1 resets it.
    Emf e(0, 0, 100, 100);
    e.Record(39, {1, 0, 0, 0}).Record(37, {1}).Record(19, {2});
    const uint32_t two = 0x40000000;  // 2.0f
    e.Record(36, {two, 0, 0, two, 0, 0, 4});
    e.Points(86, {{10, 10}, {20, 10}, {20, 20}});
    e.Record(36, {0, 0, 0, 0, 0, 0, 1});
    e.Points(86, {{30, 30}, {40, 30}, {40, 40}});
    cases.push_back({"transform",
                     e.Done(),
                     {"200 800 m\n400 800 l", "300 700 m\n400 700 l", "h\nf\n"},
                     {"f*"}});
  }
  {  // A window of its own maps the drawing; lying counts skip the record.
    Emf e(0, 0, 100, 100);
    e.Record(10, {100, 100}).Record(9, {201, 401});
    e.Record(39, {1, 0, 0, 0}).Record(37, {1});
    e.Record(86, {0, 0, 0, 0, 1000, Xy16(1, 1)});
    e.Record(91, {0, 0, 0, 0, 2, 3, 3, 5, Xy16(1, 1)});
    e.Points(86, {{100, 100}, {300, 100}, {300, 500}});
    cases.push_back({"window", e.Done(), {"0 1000 m\n1000 1000 l\n1000 0 l\nh\nf*\n"}, {"5 m"}});
  }
  {  // WMF: objects take the lowest free slot; rectangles and poly-polygons.
    Wmf w(0, 0, 100, 100);
    w.Record(0x020B, {0, 0}).Record(0x020C, {101, 101});
    w.Record(0x02FC, {0, 0x00FF, 0, 0}).Record(0x02FC, {0, 0xFF00, 0, 0});  // slots 0, 1
    w.Record(0x01F0, {0}).Record(0x02FC, {0, 0, 0x00FF, 0});                // blue in slot 0
    w.Record(0x012D, {0}).Record(0x041B, {50, 90, 10, 10});
    w.Record(0x012D, {1}).Record(0x0538, {2, 3, 3, 0, 0, 10, 0, 10, 10, 50, 50, 60, 50, 60, 60});
    cases.push_back({"wmf",
                     w.Done(),
                     {"0 0 1 rg\n100 900 m\n900 900 l\n900 500 l\n100 500 l\nh\nf*\n",
                      "0 1 0 rg\n0 1000 m", "h\n500 500 m"},
                     {"1 0 0 rg"}});
  }
  for (const Case& c : cases) {
    TKestrel0712 api;
    ASSERT_NE(0, api.AddImageFromString(c.file, 0)) << c.what;
    const Bytes content = FormContent(api);
    for (const std::string& p : c.present)
      EXPECT_NE(Bytes::npos, content.find(p)) << c.what << ": " << p << "\n" << content;
    for (const std::string& a : c.absent)
      EXPECT_EQ(Bytes::npos, content.find(a)) << c.what << ": " << a << "\n" << content;
  }
}

TEST(Metafiles, BrokenAndLyingFilesAreRefused) {
  const std::string good = RedBox();
  std::vector<std::pair<const char*, std::string>> bad;
  bad.push_back({"cut", good.substr(0, good.size() - 6)});
  std::string odd = good;
  odd[88 + 4] = 10;  // the brush record's size: not a multiple of four
  bad.push_back({"odd size", odd});
  std::string small = good;
  small[88 + 4] = 4;  // smaller than a record header
  bad.push_back({"small", small});
  std::string past = good;
  past[88 + 5] = 0x70;  // past the end
  bad.push_back({"past", past});
  bad.push_back({"no box", Emf(5, 5, 5, 90).Done()});
  std::string wmf = Wmf(0, 0, 100, 100).Record(0x0324, {3, 0, 0, 1, 1, 2, 2}).Done();
  bad.push_back({"wmf cut", wmf.substr(0, wmf.size() - 4)});
  std::string wmfBig = wmf;
  wmfBig[40] = 0x7F;  // the polygon record's size in words
  bad.push_back({"wmf past", wmfBig});
  TKestrel0712 api;
  for (const auto& [what, file] : bad) EXPECT_EQ(0, api.AddImageFromString(file, 0)) << what;
  EXPECT_EQ(0, api.ImageCount());
  EXPECT_NE(0, api.AddImageFromString(wmf, 0));
}

// Placed on a page, the metafile's drawing lands where it was placed: the
// red box, and the corpus metafiles with ink inside their box only.
TEST(MetafilesJudged, PlacedFormsRenderWhereTheyDraw) {
  TKestrel0712 api;
  ASSERT_NE(0, api.AddImageFromString(RedBox(), 0));
  ASSERT_EQ(1, api.DrawImage(100, 700, 200, 200));
  // Whether the metafile draws with what the conversion takes: the libgdiplus
  // EMF is a bitmap and a rectangle drawn with the device's default pen and
  // brush, neither of which is ever selected, so it shows nothing.
  const std::vector<std::pair<std::string, bool>> corpus = {{"emf-drawing.emf", true},
                                                            {"emf-gdiplus-test.emf", false},
                                                            {"wmf-drawing.wmf", true},
                                                            {"wmf-gdiplus-test.wmf", true}};
  for (const auto& [name, draws] : corpus) {
    api.NewPage();
    ASSERT_NE(
        0, api.AddImageFromFile(std::string(KESTREL_SHARED_DIR) + "/corpus/imagefiles/" + name, 0))
        << name;
    EXPECT_EQ(0, api.ImageType());
    ASSERT_EQ(1, api.FitImage(100, 700, 400, 400, 1, 1, 0)) << name;
  }
  const auto path = kestrel::testing::OutputPath("kestrel-metafiles", "placed.pdf");
  ASSERT_EQ(1, api.SaveToFile(path.string()));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path.string()));
  // 36 dots per inch: a pixel is two points.
  const auto red = kestrel::testing::RenderPage(path.string(), 1, 36, true);
  ASSERT_FALSE(red.Empty());
  auto at = [](const kestrel::testing::Raster& r, double x, double y, int c) {
    return r.At(static_cast<int>(x / 2), static_cast<int>((792 - y) / 2), c);
  };
  // The polygon covers x 120..280, y 600..680 of the page.
  EXPECT_GT(at(red, 200, 640, 0), 200);
  EXPECT_LT(at(red, 200, 640, 1), 60);
  for (auto [x, y] : {std::pair{200.0, 560.0}, {110.0, 640.0}, {290.0, 640.0}, {200.0, 690.0}})
    EXPECT_GT(at(red, x, y, 1), 230) << x << "," << y;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const auto r = kestrel::testing::RenderPage(path.string(), static_cast<int>(i) + 2, 36, false);
    ASSERT_FALSE(r.Empty());
    int inside = 0, outside = 0;
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x) {
        if (r.At(x, y) > 200) continue;
        const double px = x * 2 + 1, py = 792 - (y * 2 + 1);
        (px >= 96 && px <= 504 && py >= 296 && py <= 704 ? inside : outside)++;
      }
    if (corpus[i].second) {
      EXPECT_GT(inside, 20) << corpus[i].first;
    } else {
      EXPECT_EQ(0, inside) << corpus[i].first;
    }
    EXPECT_EQ(0, outside) << corpus[i].first;
  }
}

}  // namespace

namespace {

// The corpus metafiles beside an outside converter's picture of them
// (wmf2svg or emf2svg-conv, then rsvg-convert): both cut into a 20 x 20 grid
// of cells, whose mean grey levels must agree (within 48 of 255) in at least
// 95 of every 100 cells.
TEST(MetafilesJudged, CorpusMetafilesLookAsOutsideConvertersDrawThem) {
  struct Case {
    const char* file;
    const char* converter;  // takes the input, then the SVG to write
  };
  // (Pillow's drawing.wmf draws partly outside its own window, which cuts
  // it as the window says; wmf2svg fits whatever is drawn into its picture
  // instead, so that file is judged by the ink test above only.)
  const Case cases[] = {{"wmf-gdiplus-test.wmf", "wmf2svg -o {svg} {in}"},
                        {"emf-drawing.emf", "emf2svg-conv -i {in} -o {svg}"}};
  for (const Case& c : cases) {
    const std::string in = std::string(KESTREL_SHARED_DIR) + "/corpus/imagefiles/" + c.file;
    const std::string svg =
        kestrel::testing::OutputPath("kestrel-metafiles", std::string(c.file) + ".svg").string();
    const std::string ref = svg + ".png", ours = svg + ".ours";
    std::string command = c.converter;
    command.replace(command.find("{in}"), 4, "'" + in + "'");
    command.replace(command.find("{svg}"), 5, "'" + svg + "'");
    kestrel::testing::CheckedOutput(command);

    TKestrel0712 api;
    ASSERT_NE(0, api.AddImageFromFile(in, 0));
    const int w = 200, h = static_cast<int>(200.0 * api.ImageHeight() / api.ImageWidth());
    ASSERT_EQ(1, api.DrawImage(0, 792, w, h));
    const auto pdf =
        kestrel::testing::OutputPath("kestrel-metafiles", std::string(c.file) + ".pdf");
    ASSERT_EQ(1, api.SaveToFile(pdf.string()));
    EXPECT_EQ("", kestrel::testing::RunPdfCheck(pdf.string()));
    kestrel::testing::CheckedOutput("pdftoppm -r 72 -x 0 -y 0 -W " + std::to_string(w) + " -H " +
                                    std::to_string(h) + " -png -singlefile '" + pdf.string() +
                                    "' '" + ours + "'");
    kestrel::testing::CheckedOutput("rsvg-convert -b white -w " + std::to_string(w) + " -h " +
                                    std::to_string(h) + " '" + svg + "' -o '" + ref + "'");
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "def grid(p):\n"
        "    im = Image.open(p).convert('L')\n"
        "    return list(im.resize((20, 20), Image.BOX).getdata())\n"
        "a, b = grid(sys.argv[1]), grid(sys.argv[2])\n"
        "print(sum(1 for x, y in zip(a, b) if abs(x - y) > 48))\n";
    const std::string differing = kestrel::testing::CheckedOutput(
        "/usr/bin/python3 -c \"" + script + "\" '" + ours + ".png' '" + ref + "'");
    EXPECT_LE(std::stoi(differing), 20) << c.file;
  }
}

}  // namespace

namespace {

// UTF-16 text in the document's first font, sized by the window, in the
// form's own font resources; nothing without a font.
TEST(MetafilesJudged, TextIsDrawnInTheFirstFontWithItsOwnResource) {
  auto file = [] {
    Emf e(0, 0, 100, 100);
    std::vector<uint32_t> font(2 + 23, 0);
    font[0] = 1;
    font[1] = static_cast<uint32_t>(-10);  // a 10 unit em: 100 form units
    e.Record(82, font);
    e.Record(24, {0x0000FF});
    // x 10, y 20, two characters at offset 76, then one that lies.
    e.Record(84, {0, 0, 0, 0, 1, 0, 0, 10, 20, 2, 76, 0, 0, 0, 0, 0, 0, 'H' | 'i' << 16});
    e.Record(84, {0, 0, 0, 0, 1, 0, 0, 10, 20, 200, 76, 0, 0, 0, 0, 0, 0, 'X' | 'X' << 16});
    return e.Done();
  };
  TKestrel0712 api;
  ASSERT_NE(0, api.AddImageFromString(file(), 0));
  EXPECT_EQ(Bytes::npos, FormContent(api).find("Tj"));

  ASSERT_NE(0, api.AddStandardFont(4));
  ASSERT_NE(0, api.AddImageFromString(file(), 0));
  const Bytes content = FormContent(api);
  EXPECT_NE(Bytes::npos, content.find("1 0 0 rg\nBT\n/KestrelF")) << content;
  EXPECT_NE(Bytes::npos, content.find(" 100 Tf\n1 0 0 1 100 ")) << content;
  EXPECT_NE(Bytes::npos, content.find("(Hi)Tj\nET\n")) << content;
  EXPECT_EQ(Bytes::npos, content.find("XX")) << content;
  TPDFImageList& images = TPDFImageList::Of(*api.CurrentDocument);
  TPDFDictionary* dict = images.XObjectDictionary(*images.Selected());
  ASSERT_TRUE(dict);
  EXPECT_NE(std::string::npos, kestrel::testing::Text(dict->GetValue("Resources")).find("/Font"));
  // pdftotext finds the text on the page that places the form.
  ASSERT_EQ(1, api.DrawImage(100, 700, 300, 300));
  const auto path = kestrel::testing::OutputPath("kestrel-metafiles", "text.pdf");
  ASSERT_EQ(1, api.SaveToFile(path.string()));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path.string()));
  EXPECT_EQ("Hi", kestrel::testing::WithoutSpace(
                      kestrel::testing::CheckedOutput("pdftotext -q '" + path.string() + "' -")));
}

}  // namespace
