// The font list of a document: standard fonts and their dictionaries,
// selection and identifiers, widths, encodings, flags and kerning of the
// selected font, and fonts found in loaded files (recognized by name, read
// from their dictionaries, ToUnicode maps and width arrays that may lie).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "document/Document.h"
#include "fonts/FontList.h"
#include "fonts/LoadedFonts.h"
#include "frame/API.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

// An object's text on one line: line feeds as spaces, none at the end.
Bytes Compact(Bytes text) {
  // Only line feeds become spaces and only trailing spaces are dropped; runs of spaces and leading
  // spaces stay, so expected strings must match the serializer's spacing exactly.
  for (char& c : text)
    if (c == '\n') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Precondition: the current document has a selected font, because the result of Selected() is used
// without a check.
TPDFDictionary* SelectedFontDict(TKestrel0712& api) {
  return TPDFFontList::Of(*api.CurrentDocument).Selected()->FontDict();
}

// A one-page file whose page uses the font dictionaries given (objects 5,
// 6, ...), plus extra objects.
std::string FileWithFonts(const std::vector<std::string>& fonts,
                          const std::vector<std::pair<int, std::string>>& extra = {}) {
  // Objects 1 to 4 are the catalog, page tree, page and content stream; fonts start at 5 under
  // /F0, /F1 and so on, so extra objects must use other numbers.
  PdfText pdf;
  pdf.Header();
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string names;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    names += "/F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /Font << " + names + ">> >> >>");
  // The content draws with /F0, so the first font given is the one the page really uses.
  pdf.Stream(4, "", "BT /F0 12 Tf 10 10 Td (x) Tj ET");
  for (std::size_t i = 0; i < fonts.size(); ++i) pdf.Object(static_cast<int>(5 + i), fonts[i]);
  for (const auto& [number, body] : extra) pdf.Object(number, body);
  pdf.XRefTable();
  // /Size 40 covers object numbers up to 39, so extra objects must be numbered below 40.
  pdf.Trailer("/Size 40 /Root 1 0 R");
  pdf.StartXRef();
  return pdf.Text();
}

TEST(FontList, AFontComesWithItsDictionaryAndWidths) {
  TKestrel0712 api;
  EXPECT_EQ(0, api.SelectedFont());
  // Standard font ids outside the accepted range, here 14 and -1, return 0 and add nothing.
  EXPECT_EQ(0, api.AddStandardFont(14));
  EXPECT_EQ(0, api.AddStandardFont(-1));
  const int32_t id = api.AddStandardFont(4);
  ASSERT_NE(0, id);
  EXPECT_EQ(id, api.SelectedFont());
  EXPECT_EQ(2, api.FontType());
  EXPECT_EQ("Helvetica", api.FontName());
  EXPECT_TRUE(std::regex_match(api.FontReference(), std::regex("KestrelF[0-9a-f]{8}")));
  EXPECT_EQ(667, api.CharWidth(65));
  // Code 160 is measured like the space (278), while 173 and codes below 24, such as 20, have no
  // width.
  EXPECT_EQ(278, api.CharWidth(160));
  EXPECT_EQ(0, api.CharWidth(173));
  EXPECT_EQ(0, api.CharWidth(20));
  EXPECT_EQ(556, api.CharWidth(128));
  EXPECT_EQ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            Compact(SelectedFontDict(api)->Serialize()));
  // Entered in the page's resources under its name.
  const Bytes page = api.CurrentDocument->ResolveIndirect(2, 0)->Serialize();
  // The trailing space in the search keeps a longer resource name from matching.
  EXPECT_NE(Bytes::npos, Compact(page).find("/Font << /" + api.FontReference() + " ")) << page;

  struct Row {
    int id;
    const char* name;
    int width;  // of "A"
  } rows[] = {{0, "Courier", 600},       {5, "Helvetica-Bold", 722}, {8, "Times-Roman", 722},
              {10, "Times-Italic", 611}, {12, "Symbol", 722},        {13, "ZapfDingbats", 692}};
  for (const Row& row : rows) {
    api.AddStandardFont(row.id);
    EXPECT_EQ(row.name, api.FontName());
    EXPECT_EQ(row.width, api.CharWidth(65)) << row.name;
    // Only Symbol and ZapfDingbats (ids 12 and 13) get no /Encoding entry.
    const bool symbolic = row.id >= 12;
    EXPECT_EQ(symbolic, SelectedFontDict(api)->GetValue("Encoding") == nullptr) << row.name;
  }
  // The last row left ZapfDingbats selected.
  EXPECT_EQ(0, api.CharWidth(255));  // Symbol and ZapfDingbats stop at 254
  // One font from the first call plus six from the rows; GetFontID counts from 1, so 0 and 8 name
  // nothing.
  EXPECT_EQ(7, api.FontCount());
  EXPECT_EQ(id, api.GetFontID(1));
  EXPECT_EQ(0, api.GetFontID(0));
  EXPECT_EQ(0, api.GetFontID(8));
}

TEST(FontList, SelectionBelongsToTheDocument) {
  TKestrel0712 api;
  const int32_t first = api.AddStandardFont(4);
  const int32_t second = api.AddStandardFont(8);
  const int32_t doc1 = api.SelectedDocument();
  api.NewDocument();
  // A new document starts with no selection, and every call that acts on the selected font below
  // returns 0 or empty.
  EXPECT_EQ(0, api.SelectedFont());
  EXPECT_EQ(0, api.SelectFont(first));  // a font of another document
  EXPECT_EQ(0, api.SelectFont(12345));
  EXPECT_EQ(0, api.SelectedFont());
  EXPECT_EQ("", api.FontName());
  EXPECT_EQ(0, api.FontType());
  EXPECT_EQ(0, api.SetCharWidth(65, 1));
  EXPECT_EQ(0, api.SetFontEncoding(1));
  EXPECT_EQ(0, api.SetKerning("AV", 1));
  api.SelectDocument(doc1);
  // The first font of a document is selected when it is selected again.
  EXPECT_EQ(first, api.SelectedFont());
  // SelectFont returns 1 on success, 0 when the id belongs to no font of the current document.
  EXPECT_EQ(1, api.SelectFont(second));
  EXPECT_EQ(second, api.SelectedFont());
  // Another instance's font identifier names nothing here either.
  TKestrel0712 other;
  const int32_t foreign = other.AddStandardFont(4);
  // A font of another instance fails even though it has the same standard font id.
  EXPECT_EQ(0, api.SelectFont(foreign));
  EXPECT_EQ(second, api.SelectedFont());
}

TEST(FontList, TheSelectedFontFollowsPagesAndLayers) {
  TKestrel0712 api;
  api.AddStandardFont(9);
  api.SetTextSize(30);
  api.NewPage();
  const Bytes name = api.FontReference();
  const Bytes page2 = api.CurrentDocument->ResolveIndirect(5, 0)->Serialize();
  // On the new page the font is entered again and keeps its size.
  EXPECT_DOUBLE_EQ(30, api.GetTextSize());
  api.DrawText(10, 10, "x");
  // Text drawn on the new page must set the font again at the kept size, or the page content would
  // use a font it never selected.
  EXPECT_NE(Bytes::npos, api.GetPageContent().find("/" + name + " 30 Tf\n"));
  api.SelectPage(1);
  api.NewLayer();
  api.DrawText(10, 10, "y");
  EXPECT_NE(Bytes::npos, api.GetPageContent().find("/" + name + " 30 Tf\n"));
}

TEST(FontList, WidthsEncodingAndFlagsGoIntoTheDictionary) {
  TKestrel0712 api;
  api.AddStandardFont(4);
  TPDFDictionary* dict = SelectedFontDict(api);
  EXPECT_EQ(1, api.SetCharWidth(65, 700));
  EXPECT_EQ(700, api.CharWidth(65));
  // Setting one width makes the dictionary carry the range 24 to 255, which is 232 entries; code
  // 65 sits at index 65 - 24 = 41.
  EXPECT_EQ(24, dict->GetInteger("FirstChar", 0));
  EXPECT_EQ(255, dict->GetInteger("LastChar", 0));
  TPDFArray* widths = dict->GetValue("Widths")->AsArray();
  ASSERT_EQ(232, widths->Count());
  EXPECT_EQ(700, widths->Item(41)->AsNumeric()->AsInteger());
  EXPECT_EQ(1, api.SetCharWidth(66, 710));
  // The array fetched before is updated in place, so index 42 (code 66) shows the new width
  // without fetching it again.
  EXPECT_EQ(710, widths->Item(42)->AsNumeric()->AsInteger());
  // 23 and 256 fall outside 24..255 and are refused.
  EXPECT_EQ(0, api.SetCharWidth(23, 5));
  EXPECT_EQ(0, api.SetCharWidth(256, 5));

  EXPECT_EQ(0, api.SetFontEncoding(6));
  EXPECT_EQ(1, api.SetFontEncoding(1));
  EXPECT_EQ("MacRomanEncoding", dict->GetText("Encoding"));
  // Encoding 5 removes the /Encoding entry, and the widths set before survive the change.
  EXPECT_EQ(1, api.SetFontEncoding(5));
  EXPECT_EQ(nullptr, dict->GetValue("Encoding"));
  EXPECT_EQ(700, api.CharWidth(65));

  // No descriptor: nothing changes, the call still succeeds.
  EXPECT_EQ(1, api.SetFontFlags(1, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(nullptr, dict->GetValue("FontDescriptor"));
}

TEST(LoadedFonts, FontsAreRecognizedAndReadFromTheirDictionaries) {
  const std::string file = FileWithFonts(
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Arial,Bold >>",
       "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Georgia /FirstChar 32 /LastChar 34 "
       "/Widths [250 (x) 300] /FontDescriptor 20 0 R >>",
       "<< /Type /Font /Subtype /Type3 /FirstChar 65 /LastChar 65 /Widths [7 8 9] >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 65 /LastChar 66 "
       "/Widths [800 900] >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FontDescriptor << /Flags 4 >> >>"},
      {{20, "<< /Type /FontDescriptor /Ascent 900 /Descent -300 /FontBBox [-10 -300 1000 950] "
            "/Flags 32 /FontFile2 21 0 R >>"},
       {21, "<< /Length 5 >>\nstream\nABCDE\nendstream"}});
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(file));
  EXPECT_EQ(1, api.HasFontResources());
  // FindFonts counts the fonts it finds but selects none of them.
  EXPECT_EQ(5, api.FindFonts());
  EXPECT_EQ(0, api.SelectedFont());
  struct Expect {
    const char* name;
    int type;
    int a;      // width of "A"
    int quote;  // width of code 34
  } expect[] = {{"Arial,Bold", 2, 722, 474},
                {"ABCDEF+Georgia", 4, 0, 300},
                {"", 8, 7, 0},
                {"Times-Roman", 2, 800, 408},
                {"CMR10", 6, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(1, api.SelectFont(api.GetFontID(i + 1)));
    EXPECT_EQ(expect[i].name, api.FontName());
    EXPECT_EQ(expect[i].type, api.FontType());
    EXPECT_EQ(expect[i].a, api.CharWidth(65));
    EXPECT_EQ(expect[i].quote, api.CharWidth(34));
  }
  // The embedded TrueType font: box and metrics, its program and flags.
  api.SelectFont(api.GetFontID(2));
  EXPECT_EQ(250, api.CharWidth(32));
  EXPECT_EQ(0, api.CharWidth(33));  // (x) is no number
  // The bound is the top of /FontBBox scaled by a text size of 12: 950 * 12 / 1000 = 11.4.
  EXPECT_NEAR(950 * 12 / 1000.0, api.GetTextBound(2), 1e-9);
  EXPECT_NEAR(-300 * 12 / 1000.0, api.GetTextDescent(), 1e-9);
  // The size is the length of the embedded program stream "ABCDE", which is also what the saved
  // file holds.
  EXPECT_EQ(5, api.FontSize());
  const auto saved = kestrel::testing::OutputPath("kestrel-fonts", "program.ttf");
  EXPECT_EQ(1, api.SaveFontToFile(saved.string()));
  EXPECT_EQ(5u, std::filesystem::file_size(saved));
  EXPECT_EQ(1, api.SetFontFlags(1, 0, 0, 0, 0, 0, 0, 0));
  // The first flag argument adds 1 to the descriptor's existing 32, giving 33.
  EXPECT_EQ(33, TPDFFontList::Of(*api.CurrentDocument).Selected()->Descriptor()->GetInteger(
                    "Flags", 0));
  api.SelectFont(api.GetFontID(1));
  // Arial,Bold carries no embedded program, so its size is 0 and saving fails.
  EXPECT_EQ(0, api.FontSize());
  EXPECT_EQ(0, api.SaveFontToFile(saved.string()));
  // A second search finds them all again.
  EXPECT_EQ(5, api.FindFonts());
  // The second search adds all five again instead of matching them to the fonts already found,
  // giving 10.
  EXPECT_EQ(10, api.FontCount());
}

TEST(LoadedFonts, CompositeFontsEncodeThroughTheirToUnicodeMap) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "2 beginbfchar\n<0003> <0020>\n<0024> <0041>\nendbfchar\n"
      "1 beginbfchar\n<0102> <20AC>\nendbfchar\n"
      "1 beginbfrange\n<0044> <0046> <0061>\nendbfrange\n"
      "1 beginbfrange\n<0050> <0051> [<00E9> (\\000\\374)]\nendbfrange\nendcmap";
  const std::string file = FileWithFonts(
      {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Noto-Identity-H /Encoding /Identity-H "
       "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>"},
      {{6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Noto "
           "/W [3 [250] 36 38 600 68 [500 510] 70 2000000000 9] >>"},
       {7, "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"}});
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(file));
  // The descendant is read with its composite font, not as a font of its own.
  ASSERT_EQ(1, api.FindFonts());
  api.SelectFont(api.GetFontID(1));
  EXPECT_EQ(10, api.FontType());
  EXPECT_EQ("ABCDEF+Noto-Identity-H", api.FontName());
  // From /W: 3 [250] gives 250 to code 3; 36 38 600 covers 36 to 38; 68 [500 510] gives 510 to 69;
  // 70 2000000000 9 is cut at 65535.
  EXPECT_EQ(250, api.CharWidth(3));
  EXPECT_EQ(600, api.CharWidth(37));
  EXPECT_EQ(510, api.CharWidth(69));
  EXPECT_EQ(9, api.CharWidth(65535));  // the range ends at the highest code
  TPDFFont* font = TPDFFontList::Of(*api.CurrentDocument).Selected();
  // The input is taken as Windows-1252: "A" maps to 0024, the space to 0003, "b" to 0044 + 1 =
  // 0045 through the range, 0x80 (the euro) to 0102, é and ü to 0050 and 0051 through the array
  // range, and "Z", which has no entry, is dropped.
  EXPECT_EQ(std::string("\x00\x24\x00\x03\x00\x45\x01\x02\x00\x50\x00\x51", 12),
            font->EncodeText("A b\x80\xE9\xFCZ"));
  api.DrawText(10, 10, "A");
  // The two-byte code 0024 is written as a literal string holding a zero byte and "$".
  EXPECT_NE(Bytes::npos, api.GetPageContent().find(std::string("(\x00$)Tj", 6)));
}

TEST(LoadedFonts, ToUnicodeMapsThatLieGiveOnlyWhatTheySayClearly) {
  struct Case {
    const char* cmap;
    std::size_t pairs;
  } cases[] = {
      {"beginbfchar <01> <0041> <02> endbfchar", 1},
      {"beginbfchar <01> 7 <02> <0042>", 1},
      {"beginbfrange <00> <FFFFFFFF> <0000> endbfrange", 0},  // lengths differ
      {"beginbfrange <00000000> <FFFFFFFF> <0000> endbfrange", 256},
      {"beginbfrange <0010> <0001> <0041> endbfrange", 0},
      {"beginbfrange <01> <03> [<0041> 5 (B) <0043> <0044>] endbfrange", 2},
      {"beginbfchar <4", 0},
      {"beginbfchar (\\", 0},
      {"beginbfrange [ [ [", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pairs, ReadToUnicodePairs(c.cmap).size()) << c.cmap;
}

TEST(LoadedFonts, RangesThatLieMakeNoHugeTables) {
  const std::string file = FileWithFonts(
      {"<< /Type /Font /Subtype /TrueType /BaseFont /A /FirstChar -5 /LastChar 2147483647 "
       "/Widths [1 2 3] >>",
       "<< /Type /Font /Subtype /Type0 /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 "
       "/W [0 65535 1 0 65535 2 0 65535 3 -7 99999999 4 5] >> ] >>",
       "<< /Type /Font /Subtype /Type0 /DescendantFonts [null] >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 250 /LastChar 300 "
       "/Widths [5 6 7 8 9 10 11] >>"});
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(file));
  ASSERT_EQ(4, api.FindFonts());
  api.SelectFont(api.GetFontID(1));
  // FirstChar -5 with LastChar 2147483647 and three widths builds no table, so "A" has width 0.
  EXPECT_EQ(0, api.CharWidth(65));
  api.SelectFont(api.GetFontID(2));
  EXPECT_EQ(9, api.FontType());
  // Code 100 falls in the range -7 to 99999999, which is clipped and still gives 4.
  EXPECT_EQ(4, api.CharWidth(100));
  api.SelectFont(api.GetFontID(3));
  // A /DescendantFonts holding only null still yields a font.
  EXPECT_EQ(1, api.FontType());
  api.SelectFont(api.GetFontID(4));
  EXPECT_EQ(2, api.FontType());
  // Codes 250 to 255 take the first six file widths, so 255 gets 10, while "A" keeps the standard
  // Helvetica width.
  EXPECT_EQ(10, api.CharWidth(255));  // the file's widths at their own codes
  EXPECT_EQ(667, api.CharWidth(65));
  // Drawing and measuring with each malformed font, including a zero byte and 0xFF, must finish
  // without failing; nothing is asserted here.
  for (int i = 1; i <= 4; ++i) {
    api.SelectFont(api.GetFontID(i));
    api.DrawText(10, 10, "Hello");
    api.GetTextWidth(std::string("\x00\xFF", 2));
  }
}

TEST(LoadedFonts, FindingFontsParsesOnlyObjectsThatMayBeFonts) {
  const std::string file = FileWithFonts({"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
                                         {{10, "<< /Kind /Other >>"},
                                          {11, "[1 2 3]"},
                                          {12, "<< /Type /F#6fnt /Subtype /Type1 >>"}});
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(file));
  TPDFDocument& doc = *api.CurrentDocument;
  // The escape #6f in object 12's /Type spells /Font, so it counts as a second font, while objects
  // 10 and 11 do not.
  EXPECT_EQ(2, api.FindFonts());
  for (int number : {5, 10, 11, 12}) {
    const TPDFIndObj* record = doc.FindIndirect(number, 0);
    ASSERT_NE(nullptr, record);
    // Nothing stays parsed for the search's sake.
    EXPECT_FALSE(record->Loaded) << number;
  }
  api.SelectFont(api.GetFontID(1));
  EXPECT_EQ(600, api.CharWidth(65));
  EXPECT_EQ("Courier", api.FontName());
}

TEST(LoadedFonts, ReplacingFontsMakesTrueTypeFontsType1) {
  const std::string file = FileWithFonts(
      {"<< /Type /Font /Subtype /TrueType /BaseFont /CourierNew,Bold /FirstChar 32 "
       "/LastChar 32 /Widths [600] /FontDescriptor 20 0 R >>",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Verdana >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Oblique >>"},
      {{20, "<< /Type /FontDescriptor /FontFile2 21 0 R >>"},
       {21, "<< /Length 5 >>\nstream\nABCDE\nendstream"}});
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(file));
  EXPECT_EQ(1, api.ReplaceFonts());
  TPDFDocument& doc = *api.CurrentDocument;
  // The replaced TrueType font loses /FirstChar, /LastChar, /Widths and /FontDescriptor, and
  // CourierNew,Bold becomes Courier-Bold.
  EXPECT_EQ("<< /Type /Font /BaseFont /Courier-Bold /Subtype /Type1 >>",
            Compact(doc.ResolveIndirect(5, 0)->Serialize()));
  // A name with no standard match is kept, but the subtype still becomes Type1.
  EXPECT_EQ("<< /Type /Font /BaseFont /Verdana /Subtype /Type1 >>",
            Compact(doc.ResolveIndirect(6, 0)->Serialize()));
  EXPECT_EQ("<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Oblique >>",
            Compact(doc.ResolveIndirect(7, 0)->Serialize()));
  // The program the replaced font embedded is emptied, not deleted.
  EXPECT_EQ(0u, doc.ResolveIndirect(21, 0)->AsStream()->RawData().size());

  TKestrel0712 fresh;
  // A fresh instance reports no font resources until a font is added.
  EXPECT_EQ(0, fresh.HasFontResources());
  fresh.AddStandardFont(4);
  EXPECT_EQ(1, fresh.HasFontResources());
}

}  // namespace
