// The TrueType reader on the corpus's font files and on small fonts built
// here, each lying in one way.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "FontTestFiles.h"
#include "fonts/StandardFonts.h"
#include "fonts/TrueType.h"
#include "platform/Files.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// A read failure is recorded as a failed expectation, not an abort, so the calling test goes on
// with whatever `data` holds.
std::string ReadFont(const std::string& name) {
  std::string data;
  EXPECT_TRUE(platform::ReadWholeFile(kFontFiles + name, data)) << name;
  return data;
}

// A small good font: 3 glyphs (widths 500, 600, 700), 'A' and 'B' mapped
// to glyphs 1 and 2, family "Small Sans", one kerning pair 1 2 -50.
std::map<std::string, std::string> SmallTables() {
  // Each table is its own map entry, keyed by tag, so a test can replace one table with lying
  // bytes and rebuild the font with Sfnt while the rest stays good.
  std::map<std::string, std::string> t;
  // Standard head layout: version and revision 1.0, checksum adjustment 0, the magic number, flags
  // 0, unitsPerEm 1000, 16 bytes of dates, then the box xMin 0xFFCE (-50), yMin 0xFF38 (-200),
  // xMax 900 and yMax 800, which FontBox must give back.
  t["head"] = U32(0x10000) + U32(0x10000) + U32(0) + U32(0x5F0F3CF5) + U16(0) + U16(1000) +
              std::string(16, '\0') + U16(0xFFCE) + U16(0xFF38) + U16(900) + U16(800) + U16(0) +
              U16(8) + U16(2) + U16(0) + U16(0);
  // Ascender 800 and descender -200, then 26 zero bytes up to numberOfHMetrics at offset 34, set
  // to 3 so that every glyph has its own metric.
  t["hhea"] = U32(0x10000) + U16(800) + U16(0xFF38) + std::string(26, '\0') + U16(3);
  // Version 0.5 holds only numGlyphs, here 3.
  t["maxp"] = U32(0x5000) + U16(3);
  // Three advance and side-bearing pairs, for glyphs 0, 1 and 2.
  t["hmtx"] = U16(500) + U16(0) + U16(600) + U16(0) + U16(700) + U16(0);
  // Format 4 with the segments 41..42 (delta to glyph 1) and FFFF.
  const std::string f4 = U16(4) + U16(32) + U16(0) + U16(4) + U16(2) + U16(0) + U16(0) + U16(0x42) +
                         U16(0xFFFF) + U16(0) + U16(0x41) + U16(0xFFFF) + U16(1 - 0x41) + U16(1) +
                         U16(0) + U16(0);
  // One encoding record (platform 3, encoding 1) whose subtable starts at offset 12, right after
  // the 4-byte header and the 8-byte record; in it 'A' (0x41) maps to 0x41 + (1 - 0x41) = 1 and
  // 'B' to 2, while 'C' falls outside both segments and gets glyph 0.
  t["cmap"] = U16(0) + U16(1) + U16(3) + U16(1) + U32(12) + f4;
  // The explicit length of 20 is needed because the UTF-16BE bytes contain nulls.
  const std::string family = std::string("\0S\0m\0a\0l\0l\0 \0S\0a\0n\0s", 20);
  // Format 0, one record, strings from offset 18 (6-byte header plus one 12-byte record): platform
  // 3, encoding 1, language 0x409, name ID 1, 20 bytes at offset 0.
  t["name"] = U16(0) + U16(1) + U16(18) + U16(3) + U16(1) + U16(0x409) + U16(1) + U16(20) + U16(0) + family;
  // One horizontal format 0 subtable, 20 bytes long (6 of header, 8 of search fields, 6 for the
  // pair), kerning glyph 1 before glyph 2 by 0xFFCE, which is -50.
  t["kern"] = U16(0) + U16(1) + U16(0) + U16(20) + U16(1) + U16(1) + U16(0) + U16(0) + U16(0) +
              U16(1) + U16(2) + U16(0xFFCE);
  return t;
}

}  // namespace

TEST(TrueTypeFile, CorpusFontsNameTheirFamiliesAndMapTheirCharacters) {
  struct Case {
    const char* file;
    int32_t faces, upem;
    const char* family;
    bool trueTypeOutlines;
  } cases[] = {
      {"DejaVuSans.ttf", 1, 2048, "DejaVu Sans", true},
      {"LiberationSans-Regular.ttf", 1, 2048, "Liberation Sans", true},
      {"NotoSans-Regular.ttf", 1, 1000, "Noto Sans", true},
      {"Lohit-Devanagari.ttf", 1, 1024, "Lohit Devanagari", true},
      {"FoglihtenNo07.otf", 1, 1000, "FoglihtenNo07", false},
      {"wqy-microhei.ttc", 2, 2048, "WenQuanYi Micro Hei", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string data = ReadFont(c.file);
    // FaceCount is static and reads only the header, so it is checked before any face is opened.
    EXPECT_EQ(c.faces, TTrueTypeFile::FaceCount(data));
    TTrueTypeFile f;
    ASSERT_TRUE(f.Open(data));
    EXPECT_EQ(c.faces > 1, f.IsCollection());
    EXPECT_EQ(c.upem, f.UnitsPerEm());
    EXPECT_EQ(c.family, f.Name(1));
    EXPECT_EQ(c.trueTypeOutlines, f.HasTrueTypeOutlines());
    EXPECT_NE(0u, f.GlyphOf(U'A'));
    EXPECT_GT(f.AdvanceWidth(f.GlyphOf(U'A')), 0);
    // A plane-16 private-use code point that none of these fonts maps must give glyph 0.
    EXPECT_EQ(0u, f.GlyphOf(U'\U0010FFFD'));
    EXPECT_FALSE(f.IsSymbolFont());
  }
}

TEST(TrueTypeFile, LiberationSansHasHelveticasWidthsAndKerning) {
  // The face is metric-compatible: its advance widths at 1000 units are
  // the standard font's.
  const std::string data = ReadFont("LiberationSans-Regular.ttf");
  TTrueTypeFile f;
  ASSERT_TRUE(f.Open(data));
  for (char32_t c = 32; c < 127; ++c) {
    // Units are scaled to 1000 per em and rounded before the comparison; an advance of 1024 units,
    // for example, becomes 500.
    const int32_t units = f.AdvanceWidth(f.GlyphOf(c));
    EXPECT_NEAR(StandardCharWidth(kHelvetica, static_cast<int32_t>(c)),
                std::lround(units * 1000.0 / 2048), 1)
        << static_cast<char>(c);
  }
  bool av = false;
  // When several pairs match, the last matching A V pair decides the result.
  for (const TGlyphKerningPair& p : f.KerningPairs())
    if (p.Left == f.GlyphOf(U'A') && p.Right == f.GlyphOf(U'V')) av = p.Value < 0;
  EXPECT_TRUE(av) << "A V kerns closer";
  EXPECT_GT(f.KerningPairs().size(), 100u);
}

TEST(TrueTypeFile, AFaceOfACollectionStandsAlone) {
  const std::string data = ReadFont("wqy-microhei.ttc");
  TTrueTypeFile mono;
  // Index 1 is the second face, counted from 0, since opening index 2 of this two-face file fails
  // below.
  ASSERT_TRUE(mono.Open(data, 1));
  EXPECT_EQ("WenQuanYi Micro Hei Mono", mono.Name(1));
  const std::string alone = mono.StandaloneFont();
  ASSERT_LT(alone.size(), data.size());
  TTrueTypeFile f;
  ASSERT_TRUE(f.Open(alone));
  EXPECT_FALSE(f.IsCollection());
  EXPECT_EQ(1, TTrueTypeFile::FaceCount(alone));
  EXPECT_EQ(mono.Name(1), f.Name(1));
  EXPECT_EQ(mono.TableTags().size(), f.TableTags().size());
  // The standalone file must carry every table of the face byte for byte, not only the tables used
  // for metrics.
  for (const std::string& tag : mono.TableTags()) EXPECT_EQ(mono.Table(tag), f.Table(tag)) << tag;
  for (char32_t c : {U'A', U'\u4E2D', U'\u3042'}) {
    EXPECT_NE(0u, f.GlyphOf(c));
    EXPECT_EQ(mono.AdvanceWidth(mono.GlyphOf(c)), f.AdvanceWidth(f.GlyphOf(c)));
  }
  TTrueTypeFile none;
  EXPECT_FALSE(none.Open(data, 2));
  EXPECT_FALSE(none.Open(data, -1));
  // A reader whose Open failed has no face, so it yields an empty standalone font.
  EXPECT_EQ("", none.StandaloneFont());
  // A single font stands alone as it is.
  const std::string single = ReadFont("NotoSans-Regular.ttf");
  ASSERT_TRUE(f.Open(single));
  EXPECT_TRUE(f.StandaloneFont() == single);
}

TEST(TrueTypeFile, ASmallFontReadsAsBuilt) {
  const std::string data = Sfnt(SmallTables());
  TTrueTypeFile f;
  ASSERT_TRUE(f.Open(data));
  EXPECT_EQ("Small Sans", f.Name(1));
  EXPECT_EQ("", f.Name(4));
  EXPECT_EQ(1000, f.UnitsPerEm());
  EXPECT_EQ(3, f.GlyphCount());
  EXPECT_EQ(1u, f.GlyphOf(U'A'));
  EXPECT_EQ(2u, f.GlyphOf(U'B'));
  EXPECT_EQ(0u, f.GlyphOf(U'C'));
  EXPECT_EQ(600, f.AdvanceWidth(1));
  // Glyph 200 lies past the three hmtx entries, so it takes the advance of the last entry, 700.
  EXPECT_EQ(700, f.AdvanceWidth(200)) << "glyphs past the metrics take the last one";
  ASSERT_EQ(1u, f.KerningPairs().size());
  EXPECT_EQ(-50, f.KerningPairs()[0].Value);
  int32_t box[4];
  ASSERT_TRUE(f.FontBox(box[0], box[1], box[2], box[3]));
  EXPECT_EQ(-50, box[0]);
  EXPECT_EQ(800, box[3]);
}

TEST(TrueTypeFile, LyingFontsAreReadNoFurtherThanTheirData) {
  const std::string good = Sfnt(SmallTables());
  auto with = [](const std::string& tag, const std::string& bytes) {
    auto t = SmallTables();
    t[tag] = bytes;
    return Sfnt(t);
  };
  // The whole directory must fit.
  TTrueTypeFile f;
  // 11 bytes is shorter than the 12-byte sfnt header.
  EXPECT_FALSE(f.Open(good.substr(0, 11)));
  // The header and three 16-byte records fit, but the font holds more tables than that.
  EXPECT_FALSE(f.Open(good.substr(0, 12 + 16 * 3)));
  // The header claims 65535 tables, but only 6 bytes follow it.
  EXPECT_FALSE(f.Open(U32(0x00010000) + U16(0xFFFF) + std::string(6, '\0')));
  EXPECT_FALSE(f.Open("wOFF" + good.substr(4)));
  // A collection whose count or face offset lies.
  EXPECT_EQ(0, TTrueTypeFile::FaceCount("ttcf" + U32(0x10000) + U32(0x7FFFFFFF) + U32(12)));
  EXPECT_FALSE(f.Open("ttcf" + U32(0x10000) + U32(1) + U32(0xFFFFFFF0)));

  // A table past the end is missing; the rest still reads.
  {
    std::string cut = good.substr(0, good.size() - 8);  // the last table ("name") cut
    ASSERT_TRUE(f.Open(cut));
    EXPECT_EQ("", f.Name(1));
    EXPECT_TRUE(f.Table("name").empty());
    EXPECT_EQ(1u, f.GlyphOf(U'A'));
  }
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"cmap subtable offset past the end", with("cmap", U16(0) + U16(1) + U16(3) + U16(1) + U32(0x7FFFFFF0))},
      {"cmap with more subtables than bytes", with("cmap", U16(0) + U16(0xFFFF) + U16(3) + U16(1))},
      {"format 4 with 32767 segments", with("cmap", U16(0) + U16(1) + U16(3) + U16(1) + U32(12) +
                                                        U16(4) + U16(0xFFFF) + U16(0) + U16(0xFFFE))},
      {"format 12 with 2^32-1 groups", with("cmap", U16(0) + U16(1) + U16(3) + U16(10) + U32(12) +
                                                        U16(12) + U16(0) + U32(0xFFFFFFFF) + U32(0) +
                                                        U32(0xFFFFFFFF) + U32(0x41) + U32(0x41) + U32(1))},
      {"name records past the end", with("name", U16(0) + U16(0xFFFF) + U16(6))},
      {"name string past the end", with("name", U16(0) + U16(1) + U16(18) + U16(3) + U16(1) +
                                                    U16(0x409) + U16(1) + U16(0xFFFF) + U16(0xFFF0))},
      {"kern with more pairs than bytes", with("kern", U16(0) + U16(1) + U16(0) + U16(20) + U16(1) +
                                                           U16(0xFFFF) + std::string(6, '\0'))},
      {"kern with 65535 subtables of length 0", with("kern", U16(0) + U16(0xFFFF) + U16(0) + U16(0) + U16(1))},
      {"Apple kern with 2^32-1 subtables", with("kern", U32(0x10000) + U32(0xFFFFFFFF) + U32(16) +
                                                            U16(0) + U16(0) + U16(0xFFFF))},
      {"hhea with more metrics than hmtx", with("hhea", U32(0x10000) + std::string(30, '\0') + U16(0xFFFF))},
      {"head cut short", with("head", std::string(20, '\0'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(f.Open(c.file));
    for (uint16_t id : {1, 2, 4}) (void)f.Name(id);
    for (char32_t ch : {U'A', U'B', U'\uFFFF', U'\U00010000'}) (void)f.AdvanceWidth(f.GlyphOf(ch));
    // Every kerning pair takes 6 bytes, so a reader that stays inside its data can never report
    // more pairs than size / 6.
    EXPECT_LE(f.KerningPairs().size(), c.file.size() / 6);
    (void)f.UnitsPerEm();
  }
  // The reader borrows the bytes: each file is kept while it is read.
  const std::string longMetrics = with("hhea", U32(0x10000) + std::string(30, '\0') + U16(0xFFFF));
  ASSERT_TRUE(f.Open(longMetrics));
  // hhea claims 65535 metrics while hmtx holds 12 bytes, so reading the metric of glyph 100 would
  // go past the table and gives -1 instead.
  EXPECT_EQ(-1, f.AdvanceWidth(100)) << "a metric past hmtx";
  const std::string shortHead = with("head", std::string(20, '\0'));
  ASSERT_TRUE(f.Open(shortHead));
  EXPECT_EQ(0, f.UnitsPerEm());
  const std::string farCmap = with("cmap", U16(0) + U16(1) + U16(3) + U16(1) + U32(0x7FFFFFF0));
  ASSERT_TRUE(f.Open(farCmap));
  EXPECT_EQ(0u, f.GlyphOf(U'A'));
}

TEST(TrueTypeFile, OnlyWholeFontsPassTheCheckBeforeTheSystemSeesThem) {
  for (const char* file : {"DejaVuSans.ttf", "FoglihtenNo07.otf", "wqy-microhei.ttc"})
    EXPECT_NE("", CheckedFontFamily(ReadFont(file))) << file;
  const std::string good = ReadFont("LiberationSans-Regular.ttf");
  EXPECT_EQ("Liberation Sans", CheckedFontFamily(good));
  auto small = SmallTables();
  EXPECT_EQ("", CheckedFontFamily(Sfnt(small))) << "no outlines";
  small["glyf"] = std::string(4, '\0');
  small["loca"] = std::string(8, '\0');
  // With glyf and loca added, the font gains outlines, so the next missing piece is the OS/2
  // table.
  EXPECT_EQ("", CheckedFontFamily(Sfnt(small))) << "no OS/2 table";
  small["OS/2"] = std::string(77, '\0');
  EXPECT_EQ("", CheckedFontFamily(Sfnt(small))) << "an OS/2 table cut short";
  // 78 bytes is the least OS/2 length accepted here; 77 fails above.
  small["OS/2"] = std::string(78, '\0');
  EXPECT_EQ("", CheckedFontFamily(Sfnt(small))) << "no style or full name";
  // Names 1, 2 and 4.
  std::string records, strings;
  for (const auto& [id, text] : {std::pair<int, std::string>{1, "Small Sans"}, {2, "Regular"},
                                 {4, "Small Sans"}}) {
    std::string utf16;
    for (const char c : text) utf16 += std::string(1, '\0') + c;
    // Each 12-byte record: platform, encoding, language, name ID, byte length, and the offset into
    // the string area, which grows as each string is appended.
    records += U16(3) + U16(1) + U16(0x409) + U16(static_cast<uint32_t>(id)) +
               U16(static_cast<uint32_t>(utf16.size())) + U16(static_cast<uint32_t>(strings.size()));
    strings += utf16;
  }
  // The strings start after the 6-byte header and three 12-byte records, at 42.
  small["name"] = U16(0) + U16(3) + U16(6 + 3 * 12) + records + strings;
  EXPECT_EQ("Small Sans", CheckedFontFamily(Sfnt(small)));
  small.erase("hmtx");
  EXPECT_EQ("", CheckedFontFamily(Sfnt(small))) << "no metrics";
  EXPECT_EQ("", CheckedFontFamily(good.substr(0, good.size() - 1))) << "the last table cut";
  // One face of a collection that lies spoils the file.
  const std::string ttc = ReadFont("wqy-microhei.ttc");
  std::string bad = ttc;
  // The collection's face offsets start at byte 12, so byte 16 is the high byte of the second
  // face's offset, which now points at 0x7F000000 or beyond.
  bad[16] = static_cast<char>(0x7F);  // the second face's directory far away
  EXPECT_EQ("", CheckedFontFamily(bad));
  EXPECT_EQ("", CheckedFontFamily(""));
}
