// Fonts added besides the standard ones, through the exported functions:
// TrueType fonts of installed families (code pages, styles, embedding,
// compression, kerning), TrueType fonts from a font file, glyph-outline
// subsets and the codes of their characters, Type 1 fonts from a PFM and
// PFB pair, and the Japanese font. The faces come from corpus files
// registered for the test, so that both targets see the same families.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FontTestFiles.h"
#include "document/Document.h"
#include "fonts/FontList.h"
#include "fonts/TrueType.h"
#include "fonts/Type1.h"
#include "frame/API.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// Newlines become spaces and trailing spaces are cut, so a serialized object can be matched as one
// line: "<< /A 1\n>>\n" becomes "<< /A 1 >> " and then "<< /A 1 >>".
Bytes Compact(Bytes text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Dereferences the list's selection without a check, so call it only after an add has succeeded
// and selected a font.
TPDFFont& SelectedFont(TKestrel0712& api) {
  return *TPDFFontList::Of(*api.CurrentDocument).Selected();
}

// A null dictionary gives null, so lookups can be chained on a descriptor or stream that may be
// absent.
TPDFObject* Entry(TPDFDictionary* dict, const char* key) {
  return dict ? dict->GetValue(key, true) : nullptr;
}

// A missing entry gives empty text, so a test can expect "" for an absent key.
Bytes EntryText(TPDFDictionary* dict, const char* key) {
  TPDFObject* value = Entry(dict, key);
  return value ? Compact(value->Serialize()) : Bytes();
}

// The family "Kestrel Many Points": "B" is a glyph of 1000 points on one
// contour, "A" a composite of 255 copies of it (255,000 points).
std::string ManyPointsFont() {
  // Tables are built by hand as big-endian fields from U16 and U32, keyed by table tag.
  std::map<std::string, std::string> t;
  t["head"] = U32(0x10000) + U32(0x10000) + U32(0) + U32(0x5F0F3CF5) + U16(0) + U16(1000) +
              std::string(16, '\0') + U16(0) + U16(0) + U16(1000) + U16(800) + U16(0) + U16(8) +
              U16(2) + U16(1) + U16(0);
  t["hhea"] = U32(0x10000) + U16(800) + U16(0xFF38) + std::string(26, '\0') + U16(3);
  t["maxp"] = U32(0x10000) + U16(3) + U16(1000) + U16(1) + U16(0xFFFF) + U16(255) + U16(2) +
              std::string(12, '\0') + U16(255) + U16(1);
  t["hmtx"] = U16(500) + U16(0) + U16(1000) + U16(0) + U16(1000) + U16(0);
  // On-curve points, each one unit right of the one before.
  std::string simple = U16(1) + U16(0) + U16(0) + U16(999) + U16(0) + U16(999) + U16(0);
  // One flag byte and one x byte for each of the 1000 points; no y bytes follow.
  simple += std::string(1000, '\x33') + std::string(1000, '\x01');
  std::string composite = U16(0xFFFF) + U16(0) + U16(0) + U16(999) + U16(0);
  // Each of the 255 components refers to glyph 1. Every component but the last carries the
  // TrueType more-components bit, so a reader stops after the 255th.
  for (int i = 0; i < 255; ++i) composite += U16(i < 254 ? 0x22 : 0x02) + U16(1) + U16(0);
  t["glyf"] = simple + composite;
  // Four 32-bit offsets: glyph 0 has no outline, glyph 1 spans the simple glyph and glyph 2 the
  // composite that follows it in glyf.
  t["loca"] = U32(0) + U32(0) + U32(static_cast<uint32_t>(simple.size())) +
              U32(static_cast<uint32_t>(simple.size() + composite.size()));
  // 'A' (41) to glyph 2, 'B' (42) to glyph 1.
  const std::string f4 = U16(4) + U16(40) + U16(0) + U16(6) + U16(4) + U16(1) + U16(2) + U16(0x41) +
                         U16(0x42) + U16(0xFFFF) + U16(0) + U16(0x41) + U16(0x42) + U16(0xFFFF) +
                         U16(2 - 0x41) + U16(1 - 0x42) + U16(1) + U16(0) + U16(0) + U16(0);
  // One encoding record, whose subtable starts at byte 12: a 4-byte header plus the 8-byte record.
  t["cmap"] = U16(0) + U16(1) + U16(3) + U16(1) + U32(12) + f4;
  // Family, style, full and PostScript names.
  const char* names[][2] = {{"\x01", "Kestrel Many Points"},
                            {"\x02", "Regular"},
                            {"\x04", "Kestrel Many Points"},
                            {"\x06", "KestrelManyPoints"}};
  std::string records, strings;
  // Records and string storage grow together; each record's offset is the storage length before
  // its string is added.
  for (const auto& [id, text] : names) {
    std::string utf16;
    // Each ASCII character becomes UTF-16BE by a zero byte placed before it.
    for (const char* c = text; *c; ++c) utf16 += std::string(1, '\0') + *c;
    records += U16(3) + U16(1) + U16(0x409) + U16(static_cast<uint32_t>(id[0])) +
               U16(static_cast<uint32_t>(utf16.size())) + U16(static_cast<uint32_t>(strings.size()));
    strings += utf16;
  }
  // Storage begins after the 6-byte header and the four 12-byte records.
  t["name"] = U16(0) + U16(4) + U16(6 + 4 * 12) + records + strings;
  t["post"] = U32(0x30000) + std::string(28, '\0');
  t["OS/2"] = U16(1) + U16(500) + U16(400) + U16(5) + U16(0) + std::string(20, '\0') + U16(0) +
              std::string(10, '\0') + U32(1) + std::string(12, '\0') + "KSTL" + U16(0x40) +
              U16(0x41) + U16(0x42) + U16(800) + U16(0xFF38) + U16(0) + U16(800) + U16(200) + U32(1) +
              U32(0);
  return Sfnt(t);
}

// The embedded program is the font file used. Under Windows, a family
// installed on the system as well may be served from the system's own
// file (wine's fonts are the host's): it is then a whole font file of
// that family.
void ExpectProgramIsFile(const Bytes& program, const std::string& file, const char* family) {
#ifdef _WIN32
  // On Windows the program may come from a system copy of the family, so only its family is
  // checked, not its bytes.
  EXPECT_EQ(family, CheckedFontFamily(program));
  (void)file;
#else
  (void)family;
  // Elsewhere the program must equal the registered file byte for byte.
  EXPECT_TRUE(program == file);
#endif
}

}  // namespace

TEST(TrueTypeFonts, NameStyleCodePageAndDictionaries) {
  auto regular = RegisterFontFile("LiberationSans-Regular.ttf");
  ASSERT_TRUE(regular);
  TKestrel0712 api;
  const int32_t fonts = api.FontCount();
  // A family that is not installed gives 0, with or without a code page.
  EXPECT_EQ(0, api.AddTrueTypeFont("Kestrel Missing Family", 0));
  EXPECT_EQ(0, api.AddTrueTypeFont("Kestrel Missing Family{1251}", 1));
  EXPECT_EQ(fonts, api.FontCount()) << "a failed font leaves the list as it was";

  // The style goes in brackets and the code page in braces; with embed 0 the font is type 3 here
  // and type 4 when embedded, as the next test shows.
  const int32_t id = api.AddTrueTypeFont("Liberation Sans [Bold]{1251}", 0);
  ASSERT_NE(0, id);
  EXPECT_EQ(id, api.SelectedFont());
  EXPECT_EQ("Liberation Sans [Bold]{1251}", api.FontName()) << "the name as given";
  EXPECT_EQ(3, api.FontType());
  TPDFFont& font = SelectedFont(api);
  TPDFDictionary* dict = font.FontDict();
  EXPECT_EQ("/TrueType", EntryText(dict, "Subtype"));
  EXPECT_EQ("/LiberationSans,Bold", EntryText(dict, "BaseFont"));
  const Bytes encoding = EntryText(dict, "Encoding");
  // The Differences list moves the Windows-1251 characters onto WinAnsiEncoding, starting at code
  // 128.
  EXPECT_EQ(0u, encoding.find("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding "
                              "/Differences [ 128 /afii10051 /afii10052 131 /afii10100 136 /Euro"))
      << encoding;
  EXPECT_GT(api.CharWidth('A'), 0);
  EXPECT_EQ(api.CharWidth('A'), api.CharWidth(0xC0)) << "code C0 is the Cyrillic A";
  TPDFDictionary* descriptor = font.Descriptor();
  ASSERT_TRUE(descriptor);
  const Bytes text = Compact(descriptor->Serialize());
  EXPECT_EQ(0u, text.find("<< /Type /FontDescriptor /FontName /LiberationSans,Bold /FontBBox ["))
      << text;
  for (const char* key : {"/Flags 32 /MissingWidth 750 /StemV 0 /ItalicAngle 0 /CapHeight ",
                          "/Ascent ", "/Descent -", "/MaxWidth ", "/AvgWidth "})
    EXPECT_NE(Bytes::npos, text.find(key)) << key << " in " << text;
  // With embed 0 no font program is attached.
  EXPECT_EQ(nullptr, Entry(descriptor, "FontFile2"));
  // Descriptor values and the font's metrics agree.
  EXPECT_EQ(EntryText(descriptor, "Ascent"), std::to_string(font.Metrics.Ascent));
  // The test expects CapHeight to carry the ascent value.
  EXPECT_EQ(EntryText(descriptor, "CapHeight"), std::to_string(font.Metrics.Ascent));

  // Everything from "{" on goes: the style written after it is lost.
  ASSERT_NE(0, api.AddTrueTypeFont("Liberation Sans{1252} [Bold]", 0));
  EXPECT_EQ("/LiberationSans", EntryText(SelectedFont(api).FontDict(), "BaseFont"));
  EXPECT_NE(Bytes::npos,
            EntryText(SelectedFont(api).FontDict(), "Encoding").find("[ 128 /Euro 142 /Zcaron"));
  // No code page: WinAnsiEncoding, Windows-1252 widths from 32 on.
  ASSERT_NE(0, api.AddTrueTypeFont("Liberation Sans", 0));
  TPDFDictionary* plain = SelectedFont(api).FontDict();
  EXPECT_EQ("/WinAnsiEncoding", EntryText(plain, "Encoding"));
  EXPECT_EQ("32", EntryText(plain, "FirstChar"));
  EXPECT_EQ("255", EntryText(plain, "LastChar"));
  EXPECT_EQ(556, api.CharWidth(0x80)) << "the euro sign";
  EXPECT_EQ(0, api.CharWidth(0x81));
  // Three adds succeeded here; the two failed ones added nothing.
  EXPECT_EQ(fonts + 3, api.FontCount());
}

TEST(TrueTypeFonts, EmbeddingCompressionAndKerning) {
  auto registration = RegisterFontFile("LiberationSans-Regular.ttf");
  ASSERT_TRUE(registration);
  std::string file;
  ASSERT_TRUE(platform::ReadWholeFile(kFontFiles + "LiberationSans-Regular.ttf", file));
  TKestrel0712 api;
  // Embed values 1 and 2 both give an embedded, uncompressed program whose Length1 and FontSize
  // equal its decoded size.
  for (int32_t embed : {1, 2}) {
    ASSERT_NE(0, api.AddTrueTypeFont("Liberation Sans", embed));
    EXPECT_EQ(4, api.FontType());
    TPDFStream* program = SelectedFont(api).EmbeddedProgram(true);
    ASSERT_TRUE(program);
    const Bytes data = program->DecodedData();
    EXPECT_EQ(std::to_string(data.size()), EntryText(program->Dictionary(), "Length1"));
    EXPECT_EQ(nullptr, Entry(program->Dictionary(), "Filter"));
    ExpectProgramIsFile(data, file, "Liberation Sans");
    EXPECT_EQ(static_cast<int32_t>(data.size()), api.FontSize());
  }
  // Kerning is reported for the font added last.
  EXPECT_EQ(1, api.FontHasKerning());
  EXPECT_GT(api.GetKerning("AV"), 0) << "a tightening pair is positive";

  // Compression applies to fonts added after this call.
  api.CompressFonts(1);
  ASSERT_NE(0, api.AddTrueTypeFont("Liberation Sans", 1));
  TPDFStream* packed = SelectedFont(api).EmbeddedProgram(true);
  ASSERT_TRUE(packed);
  EXPECT_EQ("/FlateDecode", EntryText(packed->Dictionary(), "Filter"));
  const Bytes unpacked = packed->DecodedData();
  EXPECT_EQ(std::to_string(unpacked.size()), EntryText(packed->Dictionary(), "Length1"));
  // A raw stream smaller than its decoded data shows the Flate filter was applied.
  EXPECT_LT(packed->RawData().size(), unpacked.size());
  ExpectProgramIsFile(unpacked, file, "Liberation Sans");

  // After UseKerning(2) the next font reports no kerning, and embed 0 gives type 3 again.
  api.UseKerning(2);
  ASSERT_NE(0, api.AddTrueTypeFont("Liberation Sans", 0));
  EXPECT_EQ(0, api.FontHasKerning());
  EXPECT_EQ(3, api.FontType());
}

// No registration is needed here: the file is read directly, the name comes from the file and the
// program is always embedded (type 4).
TEST(TrueTypeFonts, FromAFontFile) {
  TKestrel0712 api;
  std::string file;
  ASSERT_TRUE(platform::ReadWholeFile(kFontFiles + "DejaVuSans.ttf", file));
  ASSERT_NE(0, api.AddTrueTypeFontFromFile(kFontFiles + "DejaVuSans.ttf"));
  EXPECT_EQ("DejaVu Sans", api.FontName());
  EXPECT_EQ(4, api.FontType());
  EXPECT_EQ("/DejaVuSans", EntryText(SelectedFont(api).FontDict(), "BaseFont"));
  TPDFStream* program = SelectedFont(api).EmbeddedProgram(true);
  ASSERT_TRUE(program);
  ExpectProgramIsFile(program->DecodedData(), file, "DejaVu Sans");
  // The temporary registration file is gone once the add returns.
  EXPECT_FALSE(platform::FileExists(api.TempPath + "KestrelTempFont.fot"));

  const int32_t count = api.FontCount();
  // A missing file, a PFM and an empty path each give 0.
  EXPECT_EQ(0, api.AddTrueTypeFontFromFile(kFontFiles + "missing.ttf"));
  EXPECT_EQ(0, api.AddTrueTypeFontFromFile(kFontFiles + "type1/uhvr8a.pfm"));
  EXPECT_EQ(0, api.AddTrueTypeFontFromFile(""));
  // A cut font file is refused before the system's reader sees it.
  const std::string cut = platform::SystemTempPath() + "kestrel-cut-font.ttf";
  // Keeping only the first third of the bytes makes the file cut.
  ASSERT_TRUE(platform::WriteWholeFile(cut, file.substr(0, file.size() / 3)));
  EXPECT_EQ(0, api.AddTrueTypeFontFromFile(cut));
  platform::RemoveFile(cut);
  EXPECT_EQ(count, api.FontCount());
}

TEST(SubsetFonts, GlyphsCodesAndTheSubsetString) {
  auto registration = RegisterFontFile("DejaVuSans.ttf");
  ASSERT_TRUE(registration);
  TKestrel0712 api;
  // Sizes 0 and 20 are refused; 1, 2 and 17 are accepted below.
  EXPECT_EQ(0, api.AddSubsettedFont("DejaVu Sans", 0, u"A"));
  EXPECT_EQ(0, api.AddSubsettedFont("DejaVu Sans", 20, u"A"));
  EXPECT_EQ(0, api.AddSubsettedFont("Kestrel Missing Family", 1, u"A"));
  EXPECT_EQ(0, api.FontCount());

  // The repeated A yields one glyph, so CharProcs has two entries.
  ASSERT_NE(0, api.AddSubsettedFont("DejaVu Sans", 1, u"AbA"));
  EXPECT_EQ(7, api.FontType());
  EXPECT_EQ("DejaVu Sans", api.FontName());
  TPDFDictionary* dict = SelectedFont(api).FontDict();
  EXPECT_EQ("/Type3", EntryText(dict, "Subtype"));
  // Glyph procedures work in thousandths of the text size.
  EXPECT_EQ("[ 0.001 0 0 0.001 0 0 ]", EntryText(dict, "FontMatrix"));
  EXPECT_EQ("<< /Type /Encoding /Differences [ 65 /Kestrel0041 98 /Kestrel0062 ] >>",
            EntryText(dict, "Encoding"));
  EXPECT_EQ("65", EntryText(dict, "FirstChar"));
  EXPECT_EQ("98", EntryText(dict, "LastChar"));
  TPDFObject* procs = Entry(dict, "CharProcs");
  ASSERT_TRUE(procs && procs->AsDictionary());
  EXPECT_EQ(2, procs->AsDictionary()->Count());
  TPDFObject* a = Entry(procs->AsDictionary(), "Kestrel0041");
  ASSERT_TRUE(a && a->AsStream());
  const Bytes procedure = a->AsStream()->DecodedData();
  // DejaVu Sans' A is 1401/2048 em wide (GDI rounds up).
  EXPECT_NEAR(684, api.CharWidth('A'), 1);
  // The procedure opens with the glyph's width and a zero, ends the d1 line, draws with moves and
  // ends with a fill.
  EXPECT_EQ(0u, procedure.find(std::to_string(api.CharWidth('A')) + " 0 ")) << procedure;
  EXPECT_NE(Bytes::npos, procedure.find(" d1\n")) << procedure;
  EXPECT_NE(Bytes::npos, procedure.find(" m\n"));
  EXPECT_EQ(procedure.size() - 2, procedure.rfind("f\n"));
  // B is not in the subset, so its width is 0.
  EXPECT_EQ(0, api.CharWidth('B'));

  TPDFObject* map = Entry(dict, "ToUnicode");
  ASSERT_TRUE(map && map->AsStream());
  const Bytes cmap = map->AsStream()->DecodedData();
  // Each code maps back to its own character, so text extraction gives the source characters.
  EXPECT_NE(Bytes::npos, cmap.find("2 beginbfchar\n<41> <0041>\n<62> <0062>\nendbfchar\n")) << cmap;
  EXPECT_EQ("/CMap", EntryText(map->AsStream()->Dictionary(), "Type"));

  // Characters outside the subset, like z, are dropped; A and b keep their codes.
  EXPECT_EQ("bA", api.GetSubsetString(u"bAz"));
  EXPECT_EQ("", api.GetSubsetString(u""));

  // Characters past Latin-1 take 255, then 254; a code taken gives way to
  // the highest free one.
  ASSERT_NE(0, api.AddSubsettedFont("DejaVu Sans [Bold]", 17, u"\u0416\u0414A\u00E9"));
  // Trace: U+0416 takes 255, U+0414 takes 254, A stays 65 and U+00E9 stays 233, so the Differences
  // run at 254 lists U+0414 then U+0416.
  EXPECT_EQ(std::string("\xFF\xFE" "A\xE9", 4), api.GetSubsetString(u"\u0416\u0414A\u00E9"));
  EXPECT_EQ("<< /Type /Encoding /Differences [ 65 /Kestrel0041 233 /Kestrel00E9 254 /Kestrel0414 "
            "/Kestrel0416 ] >>",
            EntryText(SelectedFont(api).FontDict(), "Encoding"));

  // Other fonts: the text in the system's code page.
  api.AddStandardFont(4);
  // For a standard font the euro sign becomes 0x80, and U+0416, which the code page lacks, becomes
  // "?".
  EXPECT_EQ(std::string("A\xE9\x80?"), api.GetSubsetString(u"A\u00E9\u20AC\u0416"));

  // At most 255 characters; more are left out.
  std::u16string many;
  // 300 characters past Latin-1, more than the 255 codes allow.
  for (char16_t c = 0x100; c < 0x100 + 300; ++c) many += c;
  ASSERT_NE(0, api.AddSubsettedFont("DejaVu Sans", 2, many));
  EXPECT_EQ(255u, api.GetSubsetString(many).size());
}

// A, a composite of 255,000 points, is left out while B, of 1000 points, stays.
TEST(SubsetFonts, AGlyphOfTooManyPointsIsLeftOut) {
  const std::string path = platform::SystemTempPath() + "kestrel-many-points.ttf";
  ASSERT_TRUE(platform::WriteWholeFile(path, ManyPointsFont()));
  {
    auto registration = platform::RegisterFontFile(
        path, platform::SystemTempPath() + "KestrelTempFont.fot", CheckedFontFamily);
    ASSERT_TRUE(registration);
    TKestrel0712 api;
    ASSERT_NE(0, api.AddSubsettedFont("Kestrel Many Points", 1, u"AB"));
    EXPECT_EQ("B", api.GetSubsetString(u"AB"));
    EXPECT_EQ(1000, api.CharWidth('B'));
    EXPECT_EQ(0, api.CharWidth('A'));
  }
  platform::RemoveFile(path);
}

TEST(Type1Fonts, FromAPfmAndItsPfb) {
  TKestrel0712 api;
  // A missing PFM gives 0.
  EXPECT_EQ(0, api.AddType1Font(kFontFiles + "type1/missing.pfm"));
  // A PFM without its PFB.
  const std::string lonely = platform::SystemTempPath() + "kestrel-lonely.pfm";
  std::string pfm;
  ASSERT_TRUE(platform::ReadWholeFile(kFontFiles + "type1/uhvr8a.pfm", pfm));
  ASSERT_TRUE(platform::WriteWholeFile(lonely, pfm));
  EXPECT_EQ(0, api.AddType1Font(lonely));
  platform::RemoveFile(lonely);
  // Neither failure added a font.
  EXPECT_EQ(0, api.FontCount());

  api.CompressFonts(1);
  ASSERT_NE(0, api.AddType1Font(kFontFiles + "type1/uhvr8a.pfm"));
  EXPECT_EQ(6, api.FontType());
  // The same PFM is loaded independently, giving the values the font objects must match.
  TType1Font expected;
  ASSERT_EQ(TType1Result::Ok, LoadType1Font(kFontFiles + "type1/uhvr8a.pfm", expected));
  EXPECT_EQ(expected.FontName, api.FontName());
  TPDFDictionary* dict = SelectedFont(api).FontDict();
  EXPECT_EQ("/Type1", EntryText(dict, "Subtype"));
  EXPECT_EQ("/" + expected.FontName, EntryText(dict, "BaseFont"));
  EXPECT_EQ("/WinAnsiEncoding", EntryText(dict, "Encoding"));
  // Widths start at FirstChar, so code 65 sits at index 65 - FirstChar.
  EXPECT_EQ(expected.Info.Widths[65 - expected.Info.FirstChar], api.CharWidth(65));
  TPDFStream* program = SelectedFont(api).EmbeddedProgram(false);
  ASSERT_TRUE(program);
  TPDFDictionary* streamDict = program->Dictionary();
  EXPECT_EQ("/FlateDecode", EntryText(streamDict, "Filter"));
  EXPECT_EQ(std::to_string(expected.Program.Length1), EntryText(streamDict, "Length1"));
  EXPECT_EQ(std::to_string(expected.Program.Length2), EntryText(streamDict, "Length2"));
  EXPECT_EQ(std::to_string(expected.Program.Length3), EntryText(streamDict, "Length3"));
  // The program, once decoded, is the PFB's data unchanged.
  EXPECT_TRUE(program->DecodedData() == expected.Program.Data);
  const Bytes descriptor = Compact(SelectedFont(api).Descriptor()->Serialize());
  EXPECT_EQ(0u, descriptor.find("<< /Type /FontDescriptor /FontName /" + expected.FontName +
                                " /FontBBox [")) << descriptor;
  EXPECT_NE(Bytes::npos, descriptor.find("/Flags 32 /MissingWidth 750 /StemV 0 /ItalicAngle "));

  // A symbolic font keeps its own encoding.
  ASSERT_NE(0, api.AddType1Font(kFontFiles + "type1/usyr.pfm"));
  EXPECT_EQ(nullptr, Entry(SelectedFont(api).FontDict(), "Encoding"));
  EXPECT_NE(Bytes::npos, EntryText(SelectedFont(api).Descriptor(), "Flags").find("4"));
}

TEST(CJKFont, TheFourStylesAndTheirWidths) {
  TKestrel0712 api;
  // Styles run from 1 to 4; 0 and 5 are refused.
  EXPECT_EQ(0, api.AddCJKFont(0));
  EXPECT_EQ(0, api.AddCJKFont(5));
  EXPECT_EQ(0, api.FontCount());
  struct Row {
    int32_t id;
    const char* suffix;
    const char* stemV;
  } rows[] = {{1, "", "80"}, {2, ",Bold", "140"}, {3, ",BoldItalic", "140"}, {4, ",Italic", "80"}};
  for (const Row& row : rows) {
    ASSERT_NE(0, api.AddCJKFont(row.id));
    EXPECT_EQ(11, api.FontType());
    EXPECT_EQ("HeiseiKakuGo-W5", api.FontName());
    // The Type0 font object holds the CMap encoding; widths and descriptor live in the descendant
    // CID font.
    TPDFDictionary* font = SelectedFont(api).FontObject();
    EXPECT_EQ(std::string("/HeiseiKakuGo-W5-UniJIS-UCS2-H") + row.suffix, EntryText(font, "BaseFont"));
    EXPECT_EQ("/UniJIS-UCS2-H", EntryText(font, "Encoding"));
    EXPECT_EQ("/Type0", EntryText(font, "Subtype"));
    TPDFObject* list = Entry(font, "DescendantFonts");
    ASSERT_TRUE(list && list->AsArray() && list->AsArray()->Count() == 1);
    TPDFObject* item = list->AsArray()->Item(0);
    // The descendant is stored as an indirect reference and must be resolved before reading.
    ASSERT_TRUE(item->AsIndRef());
    TPDFDictionary* descendant = item->AsIndRef()->Resolve()->AsDictionary();
    EXPECT_EQ("/CIDFontType0", EntryText(descendant, "Subtype"));
    EXPECT_EQ(std::string("/HeiseiKakuGo-W5") + row.suffix, EntryText(descendant, "BaseFont"));
    EXPECT_EQ("<< /Supplement 4 /Ordering (Japan1) /Registry (Adobe) >>",
              EntryText(descendant, "CIDSystemInfo"));
    // The width array starts at CID 1.
    EXPECT_EQ(0u, EntryText(descendant, "W").find("[ 1 [ 278 278 355 556 556 889 667 191 333 333 389 584"));
    TPDFObject* descriptorRef = descendant->GetValue("FontDescriptor");
    ASSERT_TRUE(descriptorRef && descriptorRef->AsIndRef());
    TPDFDictionary* descriptor = descriptorRef->AsIndRef()->Resolve()->AsDictionary();
    EXPECT_EQ(row.stemV, EntryText(descriptor, "StemV"));
    EXPECT_EQ("<< /Panose <0801020B0600000000000000> >>", EntryText(descriptor, "Style"));
  }
  // Widths by Unicode character: Latin ones proportional, the rest a full em.
  EXPECT_EQ(278, api.CharWidth(0x20));
  EXPECT_EQ(355, api.CharWidth(0x22));
  EXPECT_EQ(500, api.CharWidth(0xFB01));
  EXPECT_EQ(500, api.CharWidth(0xFF61));
  EXPECT_EQ(1000, api.CharWidth(0x65E5));
  api.SetTextSize(10);
  // UTF-16 behind a byte order mark: "A" and U+65E5.
  EXPECT_DOUBLE_EQ((667 + 1000) / 100.0, api.GetTextWidth(std::string("\xFF\xFE" "A\0\xE5\x65", 6)));
}
