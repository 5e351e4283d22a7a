// The system font service against the font files themselves: what the
// platform reports at a 1000-unit em must be what the file's own tables
// say, scaled (read with the library's TrueType reader). The same program
// runs on Linux (fontconfig and FreeType) and under wine (GDI); the font
// files come from the shared corpus and are made available for the test
// by registering them. Installed Debian families are tried on Linux only.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "fonts/TrueType.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

using namespace kestrel;
using namespace kestrel::platform;

namespace {

const std::string kFontFiles = std::string(KESTREL_SHARED_DIR) + "/corpus/fontfiles/";

std::string Scratch() { return SystemTempPath() + "KestrelTempFont.fot"; }

std::string ReadFile(const std::string& path) {
  std::string data;
  EXPECT_TRUE(ReadWholeFile(path, data)) << path;
  return data;
}

int32_t Scaled(double units, int32_t upem) {
  return static_cast<int32_t>(std::lround(units * 1000.0 / upem));
}

// The library's own look at a font file before the system gets it.
std::string OwnFamily(std::string_view data) { return CheckedFontFamily(data); }

// A corpus font file made available by its family name for the fixture's
// life. The system may hold another file of the same family (wine shows
// GDI the host's fonts too), so what the platform reports is compared with
// the file of the face it opened.
class RegisteredFont : public ::testing::Test {
 protected:
  void Register(const std::string& file) {
    registration_ = RegisterFontFile(kFontFiles + file, Scratch(), OwnFamily);
    ASSERT_TRUE(registration_) << file;
  }
  // Opens the family and reads the file of the face it gives.
  std::unique_ptr<TSystemFont> Open(const std::string& family, uint8_t set = charset::kAnsi) {
    auto font = OpenSystemFont(family, TFontStyle::Regular, set);
    if (!font) return font;
    int32_t face = -1;
    EXPECT_TRUE(font->FontFile(data_, face));
    EXPECT_TRUE(ttf_.Open(data_, face < 0 ? 0 : face));
    return font;
  }
  std::string data_;
  TTrueTypeFile ttf_;
  std::unique_ptr<TFontFileRegistration> registration_;
};
}  // namespace

TEST_F(RegisteredFont, MetricsAreTheFilesTablesAtAThousandUnitEm) {
  ASSERT_NO_FATAL_FAILURE(Register("LiberationSans-Regular.ttf"));
  EXPECT_EQ("Liberation Sans", registration_->FamilyName());
  auto font = Open("Liberation Sans");
  ASSERT_TRUE(font);
  const TSystemFontMetrics& m = font->Metrics();
  const int32_t upem = ttf_.UnitsPerEm();
  ASSERT_EQ(2048, upem);
  int32_t xMin, yMin, xMax, yMax;
  ASSERT_TRUE(ttf_.FontBox(xMin, yMin, xMax, yMax));
  // GDI rounds at the em; allow the last unit.
  EXPECT_NEAR(Scaled(xMin, upem), m.BBoxLeft, 1);
  EXPECT_NEAR(Scaled(yMin, upem), m.BBoxBottom, 1);
  EXPECT_NEAR(Scaled(xMax, upem), m.BBoxRight, 1);
  EXPECT_NEAR(Scaled(yMax, upem), m.BBoxTop, 1);
  // The typographic ascender and descender of OS/2: 1491 and -431 units.
  EXPECT_NEAR(728, m.Ascent, 1);
  EXPECT_NEAR(210, m.Descent, 1);
  EXPECT_EQ(0, m.ItalicAngle);
  EXPECT_FALSE(m.FixedPitch);
  EXPECT_FALSE(m.Symbolic);
  EXPECT_TRUE(m.TrueTypeOutlines);
  EXPECT_GT(m.AvgWidth, 400);
  EXPECT_LT(m.AvgWidth, 700);
  EXPECT_GE(m.MaxWidth, m.AvgWidth);
  EXPECT_EQ("Liberation Sans", m.FamilyName);
}

TEST_F(RegisteredFont, WidthsKerningAndFileAreTheFilesOwn) {
  ASSERT_NO_FATAL_FAILURE(Register("LiberationSans-Regular.ttf"));
  auto font = Open("liberation sans", charset::kDefault);
  ASSERT_TRUE(font) << "family names match without regard to case";
  const int32_t upem = ttf_.UnitsPerEm();

  std::vector<char32_t> chars;
  for (char32_t c = 32; c < 127; ++c) chars.push_back(c);
  chars.push_back(U'\u20AC');  // euro
  chars.push_back(U'\u0416');  // Cyrillic zhe
  chars.push_back(U'\u4E2D');  // no glyph in this face
  const std::vector<int32_t> widths = font->AdvanceWidths(chars);
  ASSERT_EQ(chars.size(), widths.size());
  for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
    const uint32_t glyph = ttf_.GlyphOf(chars[i]);
    ASSERT_NE(0u, glyph);
    EXPECT_NEAR(Scaled(ttf_.AdvanceWidth(glyph), upem), widths[i], 1) << "U+" << std::hex << static_cast<uint32_t>(chars[i]);
  }
  EXPECT_EQ(667, widths['A' - 32]);
  EXPECT_EQ(-1, widths.back());

  // Kerning: exactly the file's pairs between these characters.
  std::map<uint32_t, char32_t> charOf;
  for (char32_t c : chars)
    if (uint32_t g = ttf_.GlyphOf(c)) charOf[g] = c;
  std::map<std::pair<char32_t, char32_t>, int32_t> expected;
  for (const TGlyphKerningPair& p : ttf_.KerningPairs())
    if (charOf.count(p.Left) && charOf.count(p.Right) && Scaled(p.Value, upem) != 0)
      expected[{charOf[p.Left], charOf[p.Right]}] = Scaled(p.Value, upem);
  ASSERT_FALSE(expected.empty());
  std::map<std::pair<char32_t, char32_t>, int32_t> got;
  for (const TSystemKerningPair& p : font->KerningPairs(chars)) got[{p.First, p.Second}] = p.Amount;
  EXPECT_EQ(expected.size(), got.size());
  for (const auto& [pair, amount] : expected)
    EXPECT_NEAR(amount, got[pair], 1) << static_cast<uint32_t>(pair.first) << " "
                                      << static_cast<uint32_t>(pair.second);
  EXPECT_LT((got[{U'A', U'V'}]), 0) << "A V moves closer";

  EXPECT_EQ(std::string(ttf_.Table("head")), font->Table("head"));
  EXPECT_EQ(std::string(ttf_.Table("kern")), font->Table("kern"));
}

TEST_F(RegisteredFont, QuadraticOutlinesFollowTheGlyph) {
  ASSERT_NO_FATAL_FAILURE(Register("LiberationSans-Regular.ttf"));
  auto font = Open("Liberation Sans");
  ASSERT_TRUE(font);
  TGlyphOutline o;
  ASSERT_TRUE(font->GlyphOutline(U'O', o));
  EXPECT_EQ(2u, o.Contours.size()) << "outer and inner ring";
  EXPECT_NEAR(778, o.AdvanceWidth, 1);
  bool quadratic = false;
  double top = -1e9, bottom = 1e9;
  for (const auto& c : o.Contours)
    for (const auto& s : c.Segments) {
      quadratic |= s.Kind == TOutlineSegmentKind::QSpline;
      EXPECT_NE(TOutlineSegmentKind::Cubic, s.Kind);
      for (const auto& p : s.Points) top = std::max(top, p.Y), bottom = std::min(bottom, p.Y);
    }
  EXPECT_TRUE(quadratic);
  // Cap height of the face (688) with the overshoot of a round letter.
  EXPECT_GT(top, 690);
  EXPECT_LT(top, 760);
  EXPECT_LT(bottom, 0);
  EXPECT_GT(bottom, -30);

  TGlyphOutline space;
  ASSERT_TRUE(font->GlyphOutline(U' ', space));
  EXPECT_TRUE(space.Contours.empty());
  EXPECT_NEAR(278, space.AdvanceWidth, 1);
  EXPECT_FALSE(font->GlyphOutline(U'\u4E2D', o)) << "no glyph";
}

// FreeType gives PostScript outlines as they are, cubic; GDI gives every
// outline as TrueType describes it, so these as quadratic B-splines.
TEST_F(RegisteredFont, PostScriptOutlinesComeAsCurves) {
  ASSERT_NO_FATAL_FAILURE(Register("FoglihtenNo07.otf"));
  EXPECT_EQ("FoglihtenNo07", registration_->FamilyName());
  auto font = Open(registration_->FamilyName());
  ASSERT_TRUE(font);
  EXPECT_FALSE(font->Metrics().TrueTypeOutlines);
  TGlyphOutline o;
  ASSERT_TRUE(font->GlyphOutline(U'O', o));
#ifdef _WIN32
  const TOutlineSegmentKind curve = TOutlineSegmentKind::QSpline;
#else
  const TOutlineSegmentKind curve = TOutlineSegmentKind::Cubic;
#endif
  int curves = 0;
  for (const auto& c : o.Contours)
    for (const auto& s : c.Segments) {
      if (s.Kind == TOutlineSegmentKind::Line) continue;
      EXPECT_EQ(curve, s.Kind);
      if (s.Kind == TOutlineSegmentKind::Cubic) {
        EXPECT_EQ(0u, s.Points.size() % 3);
      }
      ++curves;
    }
  EXPECT_GE(curves, 2) << "a round letter";
  EXPECT_EQ(ttf_.AdvanceWidth(ttf_.GlyphOf(U'O')), o.AdvanceWidth) << "an em of 1000 units";
}

TEST_F(RegisteredFont, CharacterSetsTheFaceDoesNotServeAreRefused) {
  ASSERT_NO_FATAL_FAILURE(Register("LiberationSans-Regular.ttf"));
  struct Case {
    uint8_t set;
    bool opens;
  } cases[] = {{charset::kRussian, true},  {charset::kGreek, true},   {charset::kEastEurope, true},
               {charset::kHebrew, true},   {charset::kShiftJis, false}, {charset::kGb2312, false},
               {charset::kThai, false},    {charset::kSymbol, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.opens, OpenSystemFont("Liberation Sans", TFontStyle::Regular, c.set) != nullptr)
        << int(c.set);
}

TEST(SystemFonts, UnknownFamiliesAreNotSubstituted) {
  for (const char* family : {"Kestrel No Such Family", "", "Liberation"})
    EXPECT_FALSE(OpenSystemFont(family, TFontStyle::Regular, charset::kAnsi)) << family;
}

TEST(SystemFonts, ARegisteredFileIsFoundOnlyWhileRegistered) {
  const std::string path = kFontFiles + "NotoSans-Regular.ttf";
  {
    auto registration = RegisterFontFile(path, Scratch(), OwnFamily);
    ASSERT_TRUE(registration);
    EXPECT_EQ("Noto Sans", registration->FamilyName());
    // The default character set: GDI lists this face for its OEM set only.
    auto font = OpenSystemFont("Noto Sans", TFontStyle::Regular, charset::kDefault);
    ASSERT_TRUE(font);
    // The only face of the family: its file, byte for byte.
    std::string file, own;
    int32_t face = -1;
    ASSERT_TRUE(font->FontFile(file, face));
    EXPECT_EQ(0, face);
    ASSERT_TRUE(ReadWholeFile(path, own));
    EXPECT_TRUE(file == own) << "the whole font file, byte for byte";
    // Two registrations of one file may overlap.
    auto again = RegisterFontFile(path, Scratch(), OwnFamily);
    ASSERT_TRUE(again);
    again.reset();
    EXPECT_TRUE(OpenSystemFont("Noto Sans", TFontStyle::Regular, charset::kDefault));
    // The open face outlives the registration.
    registration.reset();
    TGlyphOutline o;
    EXPECT_TRUE(font->GlyphOutline(U'A', o));
  }
  EXPECT_FALSE(OpenSystemFont("Noto Sans", TFontStyle::Regular, charset::kDefault));
  EXPECT_FALSE(FileExists(Scratch())) << "the scratch file is gone";
}

TEST(SystemFonts, FilesThatAreNotFontsAreNotRegistered) {
  const std::string dir = SystemTempPath();
  const std::string good = ReadFile(kFontFiles + "LiberationSans-Regular.ttf");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"kestrel-empty.ttf", ""},
      {"kestrel-text.ttf", "This is not a font file at all.\n"},
      {"kestrel-header.ttf", good.substr(0, 12)},
      {"kestrel-directory.ttf", good.substr(0, 200)},
  };
  for (const Case& c : cases) {
    const std::string path = dir + c.name;
    ASSERT_TRUE(WriteWholeFile(path, c.bytes));
    EXPECT_FALSE(RegisterFontFile(path, Scratch(), OwnFamily)) << c.name;
    RemoveFile(path);
  }
  EXPECT_FALSE(RegisterFontFile(dir + "kestrel-missing-font.ttf", Scratch(), OwnFamily));
}

TEST(SystemFonts, FontsWhoseTablesLieAreNotGivenToTheSystem) {
  // The directory survives; the tables behind it are cut or moved away.
  // Some of the system's own readers (wine's, for one) read past the end
  // of such a file, so it must never reach them.
  const std::string good = ReadFile(kFontFiles + "LiberationSans-Regular.ttf");
  std::string moved = good;
  moved[12 + 8] = static_cast<char>(0x7F);  // the first table's offset far past the end
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"kestrel-truncated.ttf", good.substr(0, good.size() / 3)},
      {"kestrel-last-byte.ttf", good.substr(0, good.size() - 1)},
      {"kestrel-moved.ttf", moved},
  };
  for (const Case& c : cases) {
    const std::string path = SystemTempPath() + c.name;
    ASSERT_TRUE(WriteWholeFile(path, c.bytes));
    EXPECT_FALSE(RegisterFontFile(path, Scratch(), OwnFamily)) << c.name;
    RemoveFile(path);
  }
  // Without a check nothing is registered.
  EXPECT_FALSE(RegisterFontFile(kFontFiles + "NotoSans-Regular.ttf", Scratch(), {}));
}

#ifndef _WIN32
// Families Debian installs (scripts/install-deps): fontconfig finds them by
// family and style.
TEST(InstalledFonts, StylesPickTheFacesOfTheFamily) {
  auto regular = OpenSystemFont("DejaVu Sans", TFontStyle::Regular, charset::kAnsi);
  auto bold = OpenSystemFont("DejaVu Sans", TFontStyle::Bold, charset::kAnsi);
  auto oblique = OpenSystemFont("DejaVu Sans", TFontStyle::Italic, charset::kAnsi);
  ASSERT_TRUE(regular && bold && oblique);
  EXPECT_EQ("DejaVu Sans", regular->Metrics().FamilyName);
  EXPECT_EQ(0, regular->Metrics().ItalicAngle);
  EXPECT_LT(oblique->Metrics().ItalicAngle, -5);
  const auto w = regular->AdvanceWidths({U'A', U'm'});
  const auto wb = bold->AdvanceWidths({U'A', U'm'});
  EXPECT_LT(w[1], wb[1]) << "the bold face is wider";
  // Not the condensed or light faces that share the family name.
  EXPECT_EQ(684, w[0]);

  auto boldItalic = OpenSystemFont("Liberation Serif", TFontStyle::BoldItalic, charset::kAnsi);
  ASSERT_TRUE(boldItalic);
  EXPECT_LT(boldItalic->Metrics().ItalicAngle, 0);
  auto mono = OpenSystemFont("Liberation Mono", TFontStyle::Regular, charset::kAnsi);
  ASSERT_TRUE(mono);
  EXPECT_TRUE(mono->Metrics().FixedPitch);
}

TEST(InstalledFonts, AliasesAreNotFollowed) {
  // fontconfig maps these to Liberation and DejaVu; the system has no such
  // family, so there is none.
  for (const char* family : {"Arial", "Helvetica", "Times New Roman", "sans-serif", "monospace"})
    EXPECT_FALSE(OpenSystemFont(family, TFontStyle::Regular, charset::kAnsi)) << family;
}

TEST(InstalledFonts, AFaceOfACollectionComesWithItsNumber) {
  auto font = OpenSystemFont("WenQuanYi Micro Hei Mono", TFontStyle::Regular, charset::kGb2312);
  ASSERT_TRUE(font);
  EXPECT_TRUE(OpenSystemFont("WenQuanYi Micro Hei", TFontStyle::Regular, charset::kShiftJis));
  std::string file;
  int32_t face = -1;
  ASSERT_TRUE(font->FontFile(file, face));
  EXPECT_EQ(2, TTrueTypeFile::FaceCount(file));
  EXPECT_EQ(1, face);
  TTrueTypeFile ttf;
  ASSERT_TRUE(ttf.Open(file, face));
  EXPECT_EQ("WenQuanYi Micro Hei Mono", ttf.Name(1));
  EXPECT_EQ(std::string(ttf.Table("head")), font->Table("head"));
  TGlyphOutline o;
  ASSERT_TRUE(font->GlyphOutline(U'\u4E2D', o));
  EXPECT_FALSE(o.Contours.empty());
  EXPECT_EQ(1000, o.AdvanceWidth);
}
#endif
