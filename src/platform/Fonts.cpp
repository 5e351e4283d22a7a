// The parts of the font service that both systems share.
#include "platform/Fonts.h"

namespace kestrel::platform {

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

std::size_t TGlyphOutline::PointCount() const {
  std::size_t n = 0;
  for (const TOutlineContour& contour : Contours) {
    ++n;
    for (const TOutlineSegment& segment : contour.Segments) n += segment.Points.size();
  }
  return n;
}

}  // namespace kestrel::platform
