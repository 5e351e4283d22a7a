// The parts of the font service that both systems share.
#include "platform/Fonts.h"

#include <cmath>

namespace kestrel::platform {

namespace {

// True when the bytes from offset to offset plus size lie inside the table, so an empty (missing)
// or short table fails here before any read indexes it.
bool Fits(std::string_view table, std::size_t offset, std::size_t size) {
  return offset + size <= table.size();
}
// Big-endian, as sfnt tables store numbers: bytes 0x03 0xE8 give 1000.
uint32_t U16(std::string_view t, std::size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(t[at])) << 8) |
         static_cast<unsigned char>(t[at + 1]);
}
// The same two bytes as two's complement: 0xFF 0x38 gives -200.
int32_t S16(std::string_view t, std::size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(U16(t, at)));
}
uint32_t U32(std::string_view t, std::size_t at) { return (U16(t, at) << 16) | U16(t, at + 2); }

}  // namespace

// fontRevision sits at byte 4 of "head".
uint32_t FaceRevision(std::string_view head) { return Fits(head, 4, 4) ? U32(head, 4) : 0; }

void ReadFaceTableMetrics(const std::function<std::string(const char tag[4])>& table,
                          TSystemFontMetrics& m) {
  const std::string head = table("head");
  // unitsPerEm sits at byte 18; without it every field keeps what the system measured.
  if (!Fits(head, 18, 2)) return;
  const int32_t upem = static_cast<int32_t>(U16(head, 18));
  // The range check also keeps scale from dividing by zero.
  if (upem < 16 || upem > 16384) return;
  // With an em of 2048 units, 1536 units give 1536 * 1000 / 2048 = 750.
  auto scale = [upem](int32_t units) {
    return static_cast<int32_t>(std::lround(units * 1000.0 / upem));
  };
  // xMin, yMin, xMax and yMax follow one another at bytes 36 to 43.
  if (Fits(head, 36, 8)) {
    m.BBoxLeft = scale(S16(head, 36));
    m.BBoxBottom = scale(S16(head, 38));
    m.BBoxRight = scale(S16(head, 40));
    m.BBoxTop = scale(S16(head, 42));
  }
  const std::string hhea = table("hhea");
  const std::string os2 = table("OS/2");
  const std::string post = table("post");
  if (Fits(hhea, 10, 2)) m.MaxWidth = scale(static_cast<int32_t>(U16(hhea, 10)));
  if (Fits(os2, 2, 2)) m.AvgWidth = scale(S16(os2, 2));
  if (Fits(os2, 68, 4) && (S16(os2, 68) != 0 || S16(os2, 70) != 0)) {
    m.Ascent = scale(S16(os2, 68));
    m.Descent = std::abs(scale(S16(os2, 70)));
  } else if (Fits(hhea, 4, 4)) {
    m.Ascent = scale(S16(hhea, 4));
    m.Descent = std::abs(scale(S16(hhea, 6)));
  }
  // The signed cast turns 0xFFF40000 into -786432, and dividing by 65536 gives -12 degrees.
  if (Fits(post, 4, 4)) m.ItalicAngle = static_cast<int32_t>(U32(post, 4)) / 65536.0;
}

char32_t CharsetProbeCharacter(uint8_t charSet) {
  switch (charSet) {
    case charset::kShiftJis: return U'\u3042';  // hiragana a
    case charset::kHangul:
    case charset::kJohab: return U'\uAC00';     // hangul ga
    case charset::kGb2312: return U'\u4E2D';    // CJK "middle", simplified and traditional
    case charset::kBig5: return U'\u4E2D';
    case charset::kGreek: return U'\u03A9';     // capital omega
    case charset::kTurkish: return U'\u011E';   // G breve
    case charset::kVietnamese: return U'\u01A0';  // O horn
    case charset::kHebrew: return U'\u05D0';    // alef
    case charset::kArabic: return U'\u0627';    // alef
    case charset::kBaltic: return U'\u0100';    // A macron
    case charset::kRussian: return U'\u0416';   // zhe
    case charset::kThai: return U'\u0E01';      // ko kai
    case charset::kEastEurope: return U'\u0150';  // O double acute
    default: return 0;
  }
}

// Each contour counts its Start and then every segment point, so a start plus segments of 3 and 2
// points gives 6.
std::size_t TGlyphOutline::PointCount() const {
  std::size_t n = 0;
  for (const TOutlineContour& contour : Contours) {
    ++n;
    for (const TOutlineSegment& segment : contour.Segments) n += segment.Points.size();
  }
  return n;
}

}  // namespace kestrel::platform
