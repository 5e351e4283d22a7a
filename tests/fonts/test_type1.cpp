// The PFM and PFB readers on the corpus's Type 1 fonts (checked against
// the font's AFM file), and on copies of them with one fault each.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "fonts/Type1.h"
#include "platform/Files.h"
#include "platform/Paths.h"

using namespace kestrel;

namespace {

const std::string kType1 = std::string(KESTREL_SHARED_DIR) + "/corpus/fontfiles/type1/";

// Reads a corpus file whole; a failed read is reported with the file's name as a test failure, and
// the test goes on with whatever string came back.
std::string Read(const std::string& name) {
  std::string data;
  EXPECT_TRUE(platform::ReadWholeFile(kType1 + name, data)) << name;
  return data;
}

// Writes the low byte first. For example, v = 0x300 stores 0x00 at `at` and 0x03 at `at` + 1. The
// caller must keep `at` + 1 inside the string, because operator[] does not grow it.
void PutLE16(std::string& s, std::size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
// Splits the value into two 16-bit halves and writes the low half first. For example, 0x12345678
// is laid down as 78 56 34 12.
void PutLE32(std::string& s, std::size_t at, uint32_t v) {
  PutLE16(s, at, v & 0xFFFF);
  PutLE16(s, at + 2, v >> 16);
}
// Walks from byte `at` + 3 down to `at`, shifting left each time, so the last byte ends up on top.
// The unsigned char cast stops bytes of 0x80 and above from sign-extending into the result.
uint32_t LE32(const std::string& s, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The metrics of an AFM file: widths by code, the box, the header values.
struct Afm {
  // Character code to WX width, taken only from lines with a code of 0 or more.
  std::map<int, int> Widths;
  // Keyword to the rest of its line. A later line with the same keyword replaces the earlier one.
  std::map<std::string, std::string> Header;
};
// The first word of each line decides its kind. A line such as "C 65 ; WX 667 ; N A ;" is read as
// code, semicolon, "WX", width. An unencoded "C -1" line is dropped. Any other non-blank line goes
// to Header.
Afm ReadAfm(const std::string& text) {
  Afm afm;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "C") {
      int code = 0, width = 0;
      std::string semi, wx;
      words >> code >> semi >> wx >> width;
      if (code >= 0 && wx == "WX") afm.Widths[code] = width;
    } else if (!key.empty()) {
      std::string rest;
      std::getline(words, rest);
      // Drops the one separator character after the keyword, so "CapHeight 718" stores "718".
      afm.Header[key] = rest.empty() ? rest : rest.substr(1);
    }
  }
  return afm;
}

// Builds a PFB segment: the 0x80 marker, the type byte, a 4-byte little-endian length, then the
// data. For example, 5 bytes of text get the header 80 01 05 00 00 00.
std::string Segment(int type, const std::string& data) {
  std::string s = {static_cast<char>(0x80), static_cast<char>(type), 0, 0, 0, 0};
  PutLE32(s, 2, static_cast<uint32_t>(data.size()));
  return s + data;
}

struct Segments {
  std::string Text, Binary, Trailer;
};
// The three parts of a corpus PFB (one segment each there).
Segments Parts(const std::string& pfb) {
  Segments p;
  std::size_t at = 0;
  std::string* into[] = {&p.Text, &p.Binary, &p.Trailer};
  for (std::string* part : into) {
    // The length sits after the marker and type bytes; the data starts 6 bytes into the header.
    const uint32_t n = LE32(pfb, at + 2);
    *part = pfb.substr(at + 6, n);
    // The next segment's header follows straight after this one's data.
    at += 6 + n;
  }
  return p;
}

}  // namespace

TEST(PFM, CorpusMetricsAgreeWithTheFontsAfm) {
  const std::string pfm = Read("uhvr8a.pfm");
  TPFMInfo info;
  ASSERT_EQ(TPFMResult::Ok, ReadPFM(pfm, info));
  EXPECT_EQ(32, info.FirstChar);
  EXPECT_EQ(255, info.LastChar);
  // 224 is 255 - 32 + 1, one width for each code from FirstChar to LastChar.
  ASSERT_EQ(224u, info.Widths.size());
  EXPECT_FALSE(info.Symbolic);
  EXPECT_FALSE(info.Italic);
  EXPECT_FALSE(info.FixedPitch);
  EXPECT_FALSE(info.Serif) << "a sans-serif family";
  EXPECT_FALSE(info.FontName.empty());
  const Afm afm = ReadAfm(Read("uhvr8a.afm"));
  // The codes both agree on (ASCII letters and digits).
  for (int code : {'A', 'W', 'i', 'm', '0', ' '}) {
    ASSERT_TRUE(afm.Widths.count(code)) << code;
    // The widths are indexed from FirstChar, so 'A' (65) is at index 33 and the space is at index
    // 0.
    EXPECT_EQ(afm.Widths.at(code), info.Widths[static_cast<std::size_t>(code - 32)]) << code;
  }
  EXPECT_EQ(std::stoi(afm.Header.at("CapHeight")), info.CapHeight);
  EXPECT_GT(info.Ascent, 600);
  EXPECT_LT(info.Descent, -100);
  EXPECT_EQ(0, info.ItalicAngle);

  // The symbol font's file gives pitch and family 51 (hexadecimal): bit 4
  // without bit 5 (serif) and bit 6 (script); its character set is 0.
  TPFMInfo symbol;
  ASSERT_EQ(TPFMResult::Ok, ReadPFM(Read("usyr.pfm"), symbol));
  EXPECT_EQ(32, symbol.FirstChar);
  EXPECT_EQ(254, symbol.LastChar);
  EXPECT_TRUE(symbol.Serif);
  EXPECT_TRUE(symbol.Script);
  EXPECT_FALSE(symbol.FixedPitch);
  EXPECT_FALSE(symbol.Symbolic);
  // Character set 2 is the symbol set; bits 4 and 5 together fixed pitch.
  std::string times = Read("utmr8a.pfm");
  // Bytes 85 and 90 of a PFM hold the character set and the pitch-and-family byte.
  times[85] = 2;
  times[90] = 0x31;
  TPFMInfo changed;
  ASSERT_EQ(TPFMResult::Ok, ReadPFM(times, changed));
  EXPECT_TRUE(changed.Symbolic);
  EXPECT_TRUE(changed.FixedPitch);
  EXPECT_FALSE(changed.Serif);
}

TEST(PFM, FilesThatLieAreRefusedWithoutReadingPastThem) {
  const std::string good = Read("uhvr8a.pfm");
  // The extent table's offset, stored at byte 123. The cut case below uses it to end the file 20
  // bytes into that table.
  const uint32_t extents = LE32(good, 123);
  struct Case {
    const char* what;
    std::size_t at;
    int bytes;  // 0 cuts the file at `at`
    uint32_t value;
    TPFMResult result;
  } cases[] = {
      {"size field one more than the file", 2, 4, static_cast<uint32_t>(good.size() + 1), TPFMResult::BadHeader},
      {"size field smaller than the file", 2, 4, 100, TPFMResult::BadHeader},
      {"version 300", 0, 2, 0x300, TPFMResult::BadHeader},
      {"a raster device type", 66, 2, 0x80, TPFMResult::NotPostScript},
      {"face name past the end", 105, 4, 0x7FFFFFFF, TPFMResult::Damaged},
      {"extended metrics past the end", 119, 4, static_cast<uint32_t>(good.size() - 10), TPFMResult::Damaged},
      {"extent table past the end", 123, 4, static_cast<uint32_t>(good.size() - 100), TPFMResult::Damaged},
      {"extent table at 2^32-2", 123, 4, 0xFFFFFFFE, TPFMResult::Damaged},
      {"last character before the first", 96, 1, 10, TPFMResult::Damaged},
      {"cut inside the extent table", extents + 20, 0, 0, TPFMResult::BadHeader},
      {"cut inside the header", 60, 0, 0, TPFMResult::BadHeader},
  };
  // Each case patches a fresh copy of the good file, so no fault carries over into the next case.
  for (const Case& c : cases) {
    std::string bad = good;
    if (c.bytes == 0) {
      // Truncates the copy at `at`, so the reader sees a file shorter than its header says.
      bad.resize(c.at);
    } else if (c.bytes == 1) {
      bad[c.at] = static_cast<char>(c.value);
    } else if (c.bytes == 2) {
      PutLE16(bad, c.at, c.value);
    } else {
      PutLE32(bad, c.at, c.value);
    }
    TPFMInfo info;
    // Filled before the read so that the check below shows a refused file leaves the output
    // cleared, not holding earlier content.
    info.FontName = "left over";
    EXPECT_EQ(c.result, ReadPFM(bad, info)) << c.what;
    EXPECT_TRUE(info.FontName.empty() && info.Widths.empty()) << c.what;
  }
  // A face name without its terminating zero.
  std::string unterminated = good;
  // Points the face name at the last byte and makes that byte non-zero, so no terminating zero
  // comes before the end of the file.
  PutLE32(unterminated, 105, static_cast<uint32_t>(good.size() - 1));
  unterminated.back() = 'x';
  TPFMInfo info;
  EXPECT_EQ(TPFMResult::Damaged, ReadPFM(unterminated, info));
}

TEST(PFM, ImplausibleExtendedMetricsBecomeZero) {
  std::string pfm = Read("uhvr8a.pfm");
  // The extended metrics' offset, stored at byte 119. The ascent is changed at 18 bytes into that
  // block.
  const uint32_t ext = LE32(pfm, 119);
  PutLE16(pfm, ext + 18, 2500);  // ascent past 2000
  TPFMInfo info;
  ASSERT_EQ(TPFMResult::Ok, ReadPFM(pfm, info));
  // Only the ascent was changed, yet cap height and descent are zeroed with it.
  EXPECT_EQ(0, info.CapHeight);
  EXPECT_EQ(0, info.Ascent);
  EXPECT_EQ(0, info.Descent);
  EXPECT_EQ(224u, info.Widths.size()) << "the widths stay";
}

TEST(PFB, SegmentsJoinAndTheLengthsArePerPart) {
  const std::string pfb = Read("uhvr8a.pfb");
  TType1Program program;
  ASSERT_EQ(TPFBResult::Ok, ReadPFB(pfb, program));
  // Length1, Length2 and Length3 are the sizes of the text, binary and trailer parts. Data is the
  // three parts joined, as the next check shows.
  EXPECT_EQ(1168u, program.Length1);
  EXPECT_EQ(42916u, program.Length2);
  EXPECT_EQ(544u, program.Length3);
  EXPECT_EQ(1168u + 42916u + 544u, program.Data.size());
  // ClearText begins with the font program's header line.
  EXPECT_EQ(0u, program.ClearText().find("%!PS-AdobeFont-1.0"));

  // The binary part split over several segments, as many PFB files have
  // it: Length2 is the whole binary part, not its first segment.
  const Segments p = Parts(pfb);
  // The text part is cut at 500 bytes. The binary part is cut at 4096 and 14096 (4096 + 10000).
  // The file ends with a type 3 segment, which has no length bytes.
  const std::string split = Segment(1, p.Text.substr(0, 500)) + Segment(1, p.Text.substr(500)) +
                            Segment(2, p.Binary.substr(0, 4096)) +
                            Segment(2, p.Binary.substr(4096, 10000)) +
                            Segment(2, p.Binary.substr(14096)) + Segment(1, p.Trailer) +
                            std::string("\x80\x03", 2);
  TType1Program joined;
  ASSERT_EQ(TPFBResult::Ok, ReadPFB(split, joined));
  EXPECT_EQ(program.Length1, joined.Length1);
  EXPECT_EQ(program.Length2, joined.Length2);
  EXPECT_EQ(program.Length3, joined.Length3);
  EXPECT_TRUE(program.Data == joined.Data);
}

TEST(PFB, SegmentsThatLieAreRefused) {
  const Segments p = Parts(Read("utmr8a.pfb"));
  std::string longer = Segment(1, p.Text) + Segment(2, p.Binary);
  // The second segment's header starts at 6 + the text part's size. Its length field, 2 bytes
  // further on, is set to one byte more than the data that follows.
  PutLE32(longer, 6 + p.Text.size() + 2, static_cast<uint32_t>(p.Binary.size() + 1));
  std::string huge = Segment(1, p.Text);
  // Claims 0xFFFFFFFF bytes for a segment that holds only the text part.
  PutLE32(huge, 2, 0xFFFFFFFF);
  struct Case {
    const char* what;
    std::string file;
    TPFBResult result;
  } cases[] = {
      {"a segment one byte longer than the file", longer, TPFBResult::Damaged},
      {"a segment of 4 GB", huge, TPFBResult::Damaged},
      {"a length cut short", Segment(1, p.Text) + std::string("\x80\x02\x10", 3), TPFBResult::Damaged},
      {"a type byte missing", std::string("\x80", 1), TPFBResult::NotPFB},
      {"an unknown segment type", Segment(1, p.Text) + Segment(7, "x"), TPFBResult::Damaged},
      {"text where the first segment should be", "%!PS-AdobeFont-1.0", TPFBResult::NotPFB},
      {"binary data after the trailing text",
       Segment(1, p.Text) + Segment(2, p.Binary) + Segment(1, p.Trailer) + Segment(2, "xx"),
       TPFBResult::OutOfOrder},
      {"nothing but the end segment", std::string("\x80\x03", 2), TPFBResult::Damaged},
  };
  for (const Case& c : cases) {
    TType1Program program;
    // Set before the read so the check below shows that a refused file resets it to zero.
    program.Length1 = 99;
    EXPECT_EQ(c.result, ReadPFB(c.file, program)) << c.what;
    EXPECT_TRUE(program.Data.empty() && program.Length1 == 0) << c.what;
  }
  // Reading ends where the segments end; what follows is not the font's.
  TType1Program program;
  // The input has no end segment and junk after the binary part. It is still read: the font is the
  // two segments before the junk.
  ASSERT_EQ(TPFBResult::Ok,
            ReadPFB(Segment(1, p.Text) + Segment(2, p.Binary) + "trailing junk", program));
  EXPECT_EQ(p.Text.size() + p.Binary.size(), program.Data.size());
  // No trailer segment was given, so the trailer length stays zero.
  EXPECT_EQ(0u, program.Length3);
}

TEST(Type1Header, NameBoxAndEncodingComeFromTheClearText) {
  TType1Program program;
  ASSERT_EQ(TPFBResult::Ok, ReadPFB(Read("uhvr8a.pfb"), program));
  TType1Header h = ReadType1Header(program.ClearText());
  EXPECT_EQ("NimbusSanL-Regu", h.FontName);
  ASSERT_TRUE(h.HasFontBBox);
  const Afm afm = ReadAfm(Read("uhvr8a.afm"));
  // The AFM's FontBBox value holds four integers: left, bottom, right, top.
  std::istringstream box(afm.Header.at("FontBBox"));
  for (int i = 0; i < 4; ++i) {
    int v = 0;
    box >> v;
    EXPECT_EQ(v, h.FontBBox[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_TRUE(h.StandardEncoding);
  EXPECT_FALSE(h.Symbolic);
  // Encoding is indexed by character code and gives glyph names.
  EXPECT_EQ("A", h.Encoding['A']);

  ASSERT_EQ(TPFBResult::Ok, ReadPFB(Read("usyr.pfb"), program));
  h = ReadType1Header(program.ClearText());
  EXPECT_TRUE(h.Symbolic) << "the symbol font's own encoding";
  EXPECT_FALSE(h.StandardEncoding);
  EXPECT_EQ("alpha", h.Encoding['a']);
}

TEST(Type1Header, EncodingArraysDecideWhetherAFontIsSymbolic) {
  struct Case {
    const char* text;
    bool symbolic;
    const char* name65;
  } cases[] = {
      {"/FontName /Std def /Encoding StandardEncoding def", false, "A"},
      {"/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\n"
       "dup 65 /A put dup 66 /B put\nreadonly def", false, "A"},
      {"/Encoding 256 array\ndup 65 /alpha put\nreadonly def", true, "alpha"},
      {"/Encoding 256 array\ndup 200 /Aring put readonly def", true, ".notdef"},
      {"% dup 65 /alpha put in a comment\n/Encoding 256 array readonly def", false, ".notdef"},
      {"dup 65 /alpha put % before any /Encoding", false, ".notdef"},
      {"/Encoding 256 array dup 999 /A put dup 65 / put", false, ".notdef"},
  };
  // Symbolic and the name at code 65 are checked for each encoding text in the table.
  for (const Case& c : cases) {
    const TType1Header h = ReadType1Header(c.text);
    EXPECT_EQ(c.symbolic, h.Symbolic) << c.text;
    EXPECT_EQ(c.name65, h.Encoding[65]) << c.text;
  }
  // Three numbers do not make a box, so HasFontBBox stays false.
  EXPECT_FALSE(ReadType1Header("/FontBBox {0 0 1000} readonly def").HasFontBBox);
  const TType1Header reals = ReadType1Header("/FontBBox [-10.5 -250 1000.9 900]");
  ASSERT_TRUE(reals.HasFontBBox);
  // Real numbers are cut toward zero: -10.5 gives -10 and 1000.9 gives 1000.
  EXPECT_EQ(-10, reals.FontBBox[0]);
  EXPECT_EQ(1000, reals.FontBBox[2]);
}

TEST(Type1Font, APfmAndThePfbBesideIt) {
  // The extension is swapped in the same case as the name. A path with no extension gets ".pfb"
  // added, and a dot in a directory name is not taken as an extension.
  EXPECT_EQ("/a/b/font.pfb", PfbPathFor("/a/b/font.pfm"));
  EXPECT_EQ("C:\\FONTS\\FONT.PFB", PfbPathFor("C:\\FONTS\\FONT.PFM"));
  EXPECT_EQ("/a.b/font.pfb", PfbPathFor("/a.b/font"));

  TType1Font font;
  ASSERT_EQ(TType1Result::Ok, LoadType1Font(kType1 + "utmr8a.pfm", font));
  EXPECT_FALSE(font.FontName.empty());
  EXPECT_EQ(font.Header.FontName, font.FontName) << "the program's name wins";
  // In PDF font flags, 32 is the nonsymbolic bit.
  EXPECT_EQ(32, font.Flags) << "standard encoding, no family bits";
  EXPECT_EQ(32, font.Metrics.FirstChar);
  // FirstChar is 32, so the width of code 32 is the PFM's first width.
  EXPECT_EQ(font.Info.Widths[0], font.Metrics.CharWidth(32));
  EXPECT_EQ(font.Header.FontBBox[3], font.Metrics.BBoxTop);
  EXPECT_EQ(font.Header.FontBBox[1], font.Metrics.BBoxBottom);
  EXPECT_LT(font.Metrics.Descent, 0);

  TType1Font symbol;
  ASSERT_EQ(TType1Result::Ok, LoadType1Font(kType1 + "usyr.pfm", symbol));
  // In PDF font flags, 2 is serif, 4 is symbolic and 8 is script.
  EXPECT_EQ(2 + 4 + 8, symbol.Flags) << "serif and script from the PFM, symbolic from the program";
}

TEST(Type1Font, MissingAndLyingFilesFail) {
  const std::string dir = kestrel::platform::SystemTempPath();
  TType1Font font;
  EXPECT_EQ(TType1Result::NoPFM, LoadType1Font(dir + "kestrel-missing.pfm", font));
  // An empty path is reported as a missing PFM.
  EXPECT_EQ(TType1Result::NoPFM, LoadType1Font("", font));
  // A PFM without its PFB.
  const std::string pfm = Read("uhvr8a.pfm");
  ASSERT_TRUE(platform::WriteWholeFile(dir + "kestrel-alone.pfm", pfm));
  // Only the PFM is written, so no PFB stands beside it.
  EXPECT_EQ(TType1Result::NoPFB, LoadType1Font(dir + "kestrel-alone.pfm", font));
  // A PFM whose size field lies, with a good PFB.
  std::string lying = pfm;
  PutLE32(lying, 2, static_cast<uint32_t>(pfm.size() + 7));
  ASSERT_TRUE(platform::WriteWholeFile(dir + "kestrel-lying.pfm", lying));
  ASSERT_TRUE(platform::WriteWholeFile(dir + "kestrel-lying.pfb", Read("uhvr8a.pfb")));
  EXPECT_EQ(TType1Result::BadPFM, LoadType1Font(dir + "kestrel-lying.pfm", font));
  // A good PFM with a PFB whose segment passes the end.
  ASSERT_TRUE(platform::WriteWholeFile(dir + "kestrel-cut.pfm", pfm));
  const std::string pfb = Read("uhvr8a.pfb");
  // Only the first half of the PFB is written, so one of its segments claims more bytes than the
  // file still holds.
  ASSERT_TRUE(platform::WriteWholeFile(dir + "kestrel-cut.pfb", pfb.substr(0, pfb.size() / 2)));
  EXPECT_EQ(TType1Result::BadPFB, LoadType1Font(dir + "kestrel-cut.pfm", font));
  // A failed load leaves no program data behind.
  EXPECT_TRUE(font.Program.Data.empty());
  // Removes every file the test wrote to the temporary directory.
  for (const char* name : {"kestrel-alone.pfm", "kestrel-lying.pfm", "kestrel-lying.pfb",
                           "kestrel-cut.pfm", "kestrel-cut.pfb"})
    platform::RemoveFile(dir + name);
}
