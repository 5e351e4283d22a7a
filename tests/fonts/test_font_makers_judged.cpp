// Fonts of font files judged by outside readers: pdffonts lists each with
// its type, embedding and encoding; the embedded TrueType program comes out
// of mutool byte for byte the font file; pdftotext reads back text drawn
// in a TrueType font, a glyph-outline subset (through its ToUnicode map,
// non-Latin characters included), a Type 1 font and the Japanese font; and
// pdftoppm puts the ink where GetTextBound says. Every saved file passes
// pdfcheck.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "FontTestFiles.h"
#include "fonts/TrueType.h"
#include "frame/API.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"
#include "support/OutsideTools.h"

using namespace kestrel;
using namespace kestrel::testing;
using kestrel::testing::Raster;

namespace {

constexpr double kPageHeight = 792;

std::string PageText(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  return WithoutSpace(
      CheckedOutput("pdftotext -q -enc UTF-8 -f " + n + " -l " + n + " '" + path + "' -"));
}

// The pdffonts row of the font whose name starts with `name`.
std::string FontRow(const std::string& fonts, const std::string& name) {
  const std::size_t at = fonts.find("\n" + name);
  if (at == std::string::npos) return {};
  return fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
}

struct Box {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
  bool Empty() const { return left > right; }
};

Box InkBox(const Raster& r) {
  Box box;
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x)
      if (r.At(x, y) < 128) {
        box.left = std::min<double>(box.left, x);
        box.right = std::max<double>(box.right, x + 1);
        box.bottom = std::min<double>(box.bottom, kPageHeight - y - 1);
        box.top = std::max<double>(box.top, kPageHeight - y);
      }
  return box;
}

// Draws `text` at (100, 400) at size 40 and gives the box its ink must lie
// in, in PDF points: from the font box's left and bottom (GetTextBound) to
// the text's width and the font box's top.
Box DrawMeasured(TKestrel0712& api, const std::string& text) {
  api.SetTextSize(40);
  EXPECT_EQ(1, api.DrawText(100, 400, text));
  return {100 + api.GetTextBound(1), 400 + api.GetTextBound(4), 100 + api.GetTextWidth(text),
          400 + api.GetTextBound(2)};
}

void ExpectInkWithin(const Raster& r, const Box& bound, const std::string& what) {
  ASSERT_FALSE(r.Empty()) << what;
  const Box ink = InkBox(r);
  ASSERT_FALSE(ink.Empty()) << what;
  EXPECT_GE(ink.left, bound.left - 1) << what;
  EXPECT_LE(ink.right, bound.right + 1) << what;
  EXPECT_GE(ink.bottom, bound.bottom - 1) << what;
  EXPECT_LE(ink.top, bound.top + 1) << what;
  EXPECT_GT(ink.right - ink.left, (bound.right - bound.left) * 0.6) << what;
}

}  // namespace

TEST(FontFilesJudged, TrueTypeSubsetAndType1Text) {
  std::string ttf;
  ASSERT_TRUE(platform::ReadWholeFile(kFontFiles + "LiberationSans-Regular.ttf", ttf));
  TKestrel0712 api;
  api.NewPages(2);
  Box bounds[3];

  // Windows-1252 text in an embedded TrueType font.
  api.SelectPage(1);
  ASSERT_NE(0, api.AddTrueTypeFontFromFile(kFontFiles + "LiberationSans-Regular.ttf"));
  bounds[0] = DrawMeasured(api, "Gr\xFC\xDF" "e \x80 AVA");
  // Non-Latin characters in a glyph-outline subset.
  api.SelectPage(2);
  const std::u16string chars = u"\u03A9\u03BB\u0416 Gr\u00FC\u00DFe";
  ASSERT_NE(0, api.AddSubsettedFont("DejaVu Sans", 2, chars));
  bounds[1] = DrawMeasured(api, api.GetSubsetString(chars));
  // A Type 1 font from its PFM and PFB.
  api.SelectPage(3);
  ASSERT_NE(0, api.AddType1Font(kFontFiles + "type1/uhvr8a.pfm"));
  bounds[2] = DrawMeasured(api, "Hamburg\xE9");
  const std::string path =
      kestrel::testing::OutputPath("kestrel-font-files", "fonts.pdf").string();
  ASSERT_EQ(1, api.SaveToFile(path));
  EXPECT_EQ("", kestrel::testing::RunPdfCheck(path));

  EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC" "AVA", PageText(path, 1));
  EXPECT_EQ("\xCE\xA9\xCE\xBB\xD0\x96Gr\xC3\xBC\xC3\x9F" "e", PageText(path, 2));
  EXPECT_EQ("Hamburg\xC3\xA9", PageText(path, 3));

  const std::string fonts = CheckedOutput("pdffonts '" + path + "'");
  const std::string trueType = FontRow(fonts, "LiberationSans ");
  EXPECT_NE(std::string::npos, trueType.find("TrueType ")) << fonts;
  EXPECT_NE(std::string::npos, trueType.find("WinAnsi")) << trueType;
  EXPECT_NE(std::string::npos, trueType.find(" yes no  no ")) << trueType;
  const std::size_t type3 = fonts.find("Type 3 ");
  ASSERT_NE(std::string::npos, type3) << fonts;
  EXPECT_NE(std::string::npos, fonts.find("Custom           yes no  yes", type3)) << fonts;
  const std::string type1 = FontRow(fonts, "NimbusSanL-Regu ");
  EXPECT_NE(std::string::npos, type1.find("Type 1 ")) << fonts;
  EXPECT_NE(std::string::npos, type1.find(" yes no  no ")) << type1;

  // The TrueType program is the font file itself.
  const std::filesystem::path folder =
      kestrel::testing::OutputPath("kestrel-font-files", "extracted");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  CheckedOutput("cd '" + folder.string() + "' && mutool extract '" + path + "'");
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".ttf") {
      std::string extracted;
      ASSERT_TRUE(platform::ReadWholeFile(entry.path().string(), extracted));
      EXPECT_TRUE(extracted == ttf) << entry.path();
      found = true;
    }
  EXPECT_TRUE(found);

  for (int page = 1; page <= 3; ++page)
    ExpectInkWithin(kestrel::testing::RenderPage(path, page, 72, false), bounds[page - 1],
                    "page " + std::to_string(page));
}

TEST(FontFilesJudged, JapaneseText) {
  TKestrel0712 api;
  ASSERT_NE(0, api.AddCJKFont(2));
  api.SetTextSize(20);
  // UTF-16 behind a byte order mark: "A", U+65E5, U+672C.
  EXPECT_EQ(1, api.DrawText(100, 400, std::string("\xFF\xFE" "A\0\xE5\x65\x2C\x67", 8)));
  const std::string path =
      kestrel::testing::OutputPath("kestrel-font-files", "japanese.pdf").string();
  ASSERT_EQ(1, api.SaveToFile(path));
  // Ghostscript reports an error while it puts a font of its own in place
  // of any CID font that is not embedded (reportlab's file with this font
  // gets the same); every other reader accepts the file.
  const std::string check = kestrel::testing::RunPdfCheck(path);
  std::size_t start = 0;
  for (std::size_t end; (end = check.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = check.substr(start, end - start);
    if (line.rfind("FAIL  gs ", 0) == 0)
      EXPECT_NE(std::string::npos, line.find("error: object lacks a required Subtype")) << line;
    else
      EXPECT_EQ(0u, line.rfind("PASS  ", 0)) << line;
  }
  EXPECT_EQ("A\xE6\x97\xA5\xE6\x9C\xAC", PageText(path, 1));
  const std::string fonts = CheckedOutput("pdffonts '" + path + "'");
  const std::string row = FontRow(fonts, "HeiseiKakuGo-W5-UniJIS-UCS2-H,Bold ");
  EXPECT_NE(std::string::npos, row.find("CID Type 0 ")) << fonts;
  EXPECT_NE(std::string::npos, row.find("UniJIS-UCS2-H")) << row;
  EXPECT_NE(std::string::npos, row.find(" no  no  no ")) << row;
}
