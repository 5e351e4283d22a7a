// Fonts of installed families as the font list takes them: the host's
// name taken apart, widths by code, kerning by code, the file to embed.
// The faces come from corpus files registered for the test (on both
// targets); installed Debian families are tried on Linux only.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "FontTestFiles.h"
#include "fonts/InstalledFonts.h"
#include "fonts/TrueType.h"
#include "platform/Files.h"
#include "platform/Paths.h"

using namespace kestrel;
using namespace kestrel::testing;
using platform::TFontStyle;

TEST(InstalledFontName, FamilyStyleAndCodePage) {
  struct Case {
    const char* name;
    const char* family;
    TFontStyle style;
    bool hasCodePage;
    int32_t codePage;
    int charSet;
  } cases[] = {
      {"Times New Roman [BoldItalic]{1251}", "Times New Roman", TFontStyle::BoldItalic, true, 1251, 204},
      // Everything from "{" on goes, so the style must come before it.
      {"Arial{1252} [Bold]", "Arial", TFontStyle::Regular, true, 1252, 0},
      {"Arial [Bold]", "Arial", TFontStyle::Bold, false, 0, 1},
      {"Arial [Italic]", "Arial", TFontStyle::Italic, false, 0, 1},
      {"Arial [Bold] { 437 }", "Arial", TFontStyle::Bold, true, 437, 255},
      {"Arial [Bold]{abc}", "Arial", TFontStyle::Bold, true, 0, 1},
      {"Arial [Bold]{1256}", "Arial", TFontStyle::Bold, true, 1256, 1},
      // A "{" without its "}" leaves the name as it is.
      {"Arial [Bold]{1250", "Arial [Bold]{1250", TFontStyle::Regular, false, 0, 1},
      {"Arial [bold]", "Arial [bold]", TFontStyle::Regular, false, 0, 1},
      {"Arial[Bold]", "Arial[Bold]", TFontStyle::Regular, false, 0, 1},
      {"", "", TFontStyle::Regular, false, 0, 1},
  };
  for (const Case& c : cases) {
    const TInstalledFontName n = ParseInstalledFontName(c.name, true);
    EXPECT_EQ(c.family, n.Family) << c.name;
    EXPECT_EQ(c.style, n.Style) << c.name;
    EXPECT_EQ(c.hasCodePage, n.HasCodePage) << c.name;
    EXPECT_EQ(c.codePage, n.CodePage) << c.name;
    EXPECT_EQ(c.charSet, n.CharSet) << c.name;
  }
  // Without code pages the braces are part of the name.
  EXPECT_EQ("Arial [Bold]{1250}", ParseInstalledFontName("Arial [Bold]{1250}", false).Family);
  EXPECT_EQ("TimesNewRoman,BoldItalic", InstalledBaseFontName("Times New Roman", TFontStyle::BoldItalic));
  EXPECT_EQ("Arial", InstalledBaseFontName("Arial", TFontStyle::Regular));
  EXPECT_EQ("Caf\xC3\xA9 Sans", HostTextToUtf8("Caf\xE9 Sans"));
}

TEST(InstalledFont, WidthsAndKerningByCode) {
  auto registration = RegisterFontFile("LiberationSans-Regular.ttf");
  ASSERT_TRUE(registration);
  auto font = OpenInstalledFont("Liberation Sans", true);
  ASSERT_TRUE(font);
  EXPECT_EQ("LiberationSans", font->BaseFont);
  const TFontMetrics& m = font->Metrics;
  EXPECT_EQ(32, m.FirstChar);
  EXPECT_EQ(255, m.LastChar);
  EXPECT_EQ(667, m.CharWidth('A'));
  EXPECT_EQ(556, m.CharWidth(0x80)) << "the euro sign of Windows-1252";
  EXPECT_EQ(0, m.CharWidth(0x81)) << "no character there";
  EXPECT_NEAR(728, m.Ascent, 1);
  EXPECT_NEAR(-210, m.Descent, 1);
  EXPECT_GT(m.Kerning('A', 'V'), 0) << "a pair that tightens is positive";
  EXPECT_EQ(32, font->Flags);
  EXPECT_EQ(font->CapHeight, m.Ascent);
  EXPECT_TRUE(font->Differences.empty());

  auto plain = OpenInstalledFont("Liberation Sans", false);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->Metrics.HasKerning());

  // A code page: the codes are its characters.
  auto cyrillic = OpenInstalledFont("Liberation Sans{1251}", true);
  ASSERT_TRUE(cyrillic);
  EXPECT_EQ(204, cyrillic->Name.CharSet);
  EXPECT_EQ("LiberationSans", cyrillic->BaseFont);
  EXPECT_EQ(667, cyrillic->Metrics.CharWidth(0xC0)) << "Cyrillic A";
  EXPECT_EQ(0u, cyrillic->Differences.find("[ 128 /afii10051 /afii10052 131 /afii10100 136 /Euro"));

  EXPECT_FALSE(OpenInstalledFont("Kestrel Missing Family", true));
  EXPECT_TRUE(OpenInstalledFont("Liberation Sans{932}", true))
      << "a code page outside the tables asks for the default set";
}

TEST(InstalledFont, TheFileToEmbedIsTheFontFile) {
  auto registration = RegisterFontFile("NotoSans-Regular.ttf");
  ASSERT_TRUE(registration);
  auto font = OpenInstalledFont("Noto Sans", false);
  ASSERT_TRUE(font);
  std::string own;
  ASSERT_TRUE(platform::ReadWholeFile(kFontFiles + "NotoSans-Regular.ttf", own));
  EXPECT_TRUE(InstalledFontFile(*font->Face) == own);
}

#ifndef _WIN32
TEST(InstalledFont, AFaceOfACollectionIsEmbeddedAsAFontOfItsOwn) {
  auto font = OpenInstalledFont("WenQuanYi Micro Hei Mono", false);
  ASSERT_TRUE(font);
  const std::string file = InstalledFontFile(*font->Face);
  TTrueTypeFile f;
  ASSERT_TRUE(f.Open(file));
  EXPECT_FALSE(f.IsCollection());
  EXPECT_EQ("WenQuanYi Micro Hei Mono", f.Name(1));
  EXPECT_EQ(font->Face->Table("head"), std::string(f.Table("head")));

  auto bold = OpenInstalledFont("DejaVu Sans [BoldItalic]", true);
  ASSERT_TRUE(bold);
  EXPECT_EQ("DejaVuSans,BoldItalic", bold->BaseFont);
  EXPECT_LT(bold->ItalicAngle, 0);
  auto mono = OpenInstalledFont("Liberation Mono", true);
  ASSERT_TRUE(mono);
  EXPECT_EQ(33, mono->Flags) << "fixed pitch";
}
#endif

namespace {

// Liberation Sans made into an italic face of a family of its own: its
// "post" italic angle -12.5, OS/2 and "head" marking it italic, and a name
// table naming "Kestrel Slant Test" "Italic"; with the "head"
// fontRevision given.
std::string ItalicFixture(uint32_t revision = 0x00010000) {
  std::string file;
  if (!platform::ReadWholeFile(kFontFiles + "LiberationSans-Regular.ttf", file)) return {};
  TTrueTypeFile ttf;
  if (!ttf.Open(file)) return {};
  std::map<std::string, std::string> tables;
  for (const std::string& tag : ttf.TableTags()) tables[tag] = std::string(ttf.Table(tag));
  std::string& post = tables["post"];
  post.replace(4, 4, U32(static_cast<uint32_t>(static_cast<int32_t>(-12.5 * 65536))));
  std::string& os2 = tables["OS/2"];
  os2[63] = static_cast<char>((os2[63] & ~0x40) | 0x01);  // fsSelection: italic, not regular
  std::string& head = tables["head"];
  head[45] = static_cast<char>(head[45] | 0x02);  // macStyle italic
  head.replace(4, 4, U32(revision));
  const std::pair<uint32_t, std::string> names[] = {{1, "Kestrel Slant Test"},
                                                    {2, "Italic"},
                                                    {4, "Kestrel Slant Test Italic"},
                                                    {6, "KestrelSlantTest-Italic"}};
  std::string records, strings;
  for (const auto& [id, text] : names) {
    std::string utf16;
    for (const char c : text) utf16 += U16(static_cast<unsigned char>(c));
    records += U16(3) + U16(1) + U16(0x409) + U16(id) + U16(static_cast<uint32_t>(utf16.size())) +
               U16(static_cast<uint32_t>(strings.size()));
    strings += utf16;
  }
  tables["name"] = U16(0) + U16(4) + U16(6 + 12 * 4) + records + strings;
  return Sfnt(tables);
}

}  // namespace

// The descriptor values of installed faces are the font file's own, on
// both systems: the italic angle of "post" (GDI says 0 for some italic
// faces) and the largest advance of "hhea" (GDI gives the widest glyph
// box).
TEST(InstalledFont, DescriptorValuesComeFromTheFilesTables) {
  const std::string fixture = ItalicFixture();
  ASSERT_FALSE(fixture.empty());
  const std::string path = platform::SystemTempPath() + "kestrel-slant-test.ttf";
  ASSERT_TRUE(platform::WriteWholeFile(path, fixture));
  {
    auto registration = platform::RegisterFontFile(
        path, platform::SystemTempPath() + "KestrelTempFont.fot", CheckedFontFamily);
    ASSERT_TRUE(registration);
    EXPECT_EQ("Kestrel Slant Test", registration->FamilyName());
    auto italic = OpenInstalledFont("Kestrel Slant Test [Italic]", false);
    ASSERT_TRUE(italic);
    EXPECT_EQ(-12.5, italic->ItalicAngle);

    auto regular = RegisterFontFile("LiberationSans-Regular.ttf");
    ASSERT_TRUE(regular);
    auto font = OpenInstalledFont("Liberation Sans", false);
    ASSERT_TRUE(font);
    std::string file;
    ASSERT_TRUE(platform::ReadWholeFile(kFontFiles + "LiberationSans-Regular.ttf", file));
    TTrueTypeFile ttf;
    ASSERT_TRUE(ttf.Open(file));
    const std::string_view hhea = ttf.Table("hhea");
    ASSERT_GE(hhea.size(), 12u);
    const int32_t advanceWidthMax =
        (static_cast<unsigned char>(hhea[10]) << 8) | static_cast<unsigned char>(hhea[11]);
    EXPECT_EQ(std::lround(advanceWidthMax * 1000.0 / ttf.UnitsPerEm()), font->MaxWidth);
    EXPECT_EQ(0, font->ItalicAngle);
    EXPECT_EQ(font->MaxWidth, italic->MaxWidth) << "the same advances";
  }
  platform::RemoveFile(path);
}

#ifndef _WIN32
// Two versions of one face: the higher revision is opened, whichever file
// the system lists first. (GDI picks for itself among faces of one name.)
TEST(InstalledFont, OfTwoVersionsTheHigherRevisionIsOpened) {
  const std::string older = platform::SystemTempPath() + "kestrel-slant-a.ttf";
  const std::string newer = platform::SystemTempPath() + "kestrel-slant-b.ttf";
  ASSERT_TRUE(platform::WriteWholeFile(older, ItalicFixture(0x00010000)));
  ASSERT_TRUE(platform::WriteWholeFile(newer, ItalicFixture(0x00020000)));
  for (const bool newerFirst : {true, false}) {
    std::unique_ptr<platform::TFontFileRegistration> first, second;
    const std::string scratch = platform::SystemTempPath() + "KestrelTempFont.fot";
    first = platform::RegisterFontFile(newerFirst ? newer : older, scratch, CheckedFontFamily);
    second = platform::RegisterFontFile(newerFirst ? older : newer, scratch, CheckedFontFamily);
    ASSERT_TRUE(first && second);
    auto font = platform::OpenSystemFont("Kestrel Slant Test", TFontStyle::Italic,
                                         platform::charset::kAnsi);
    ASSERT_TRUE(font);
    EXPECT_EQ(0x00020000u, platform::FaceRevision(font->Table("head"))) << newerFirst;
  }
  platform::RemoveFile(older);
  platform::RemoveFile(newer);
}
#endif
