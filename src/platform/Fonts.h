// The system's font service: finding an installed face by family, style and
// character set, and reading from it, at an em of 1000 units, the outline
// metrics, the whole font file, advance widths, kerning pairs and glyph
// outlines. Linux: fontconfig finds the face and FreeType reads it. Windows:
// GDI (a font of height -1000, so that its em is 1000 device units).
//
// Characters are Unicode everywhere here; turning the codes of a code page
// into characters is the caller's business.
//
// A family is matched by name only, never substituted: a family the system
// does not have gives nothing, whatever the system would offer instead (see
// OpenSystemFont).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::platform {

enum class TFontStyle : uint8_t { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

// The character sets a face may be asked for, numbered as Windows numbers
// them.
namespace charset {
inline constexpr uint8_t kAnsi = 0;
inline constexpr uint8_t kDefault = 1;
inline constexpr uint8_t kSymbol = 2;
inline constexpr uint8_t kMac = 77;
inline constexpr uint8_t kShiftJis = 128;
inline constexpr uint8_t kHangul = 129;
inline constexpr uint8_t kJohab = 130;
inline constexpr uint8_t kGb2312 = 134;
inline constexpr uint8_t kBig5 = 136;
inline constexpr uint8_t kGreek = 161;
inline constexpr uint8_t kTurkish = 162;
inline constexpr uint8_t kVietnamese = 163;
inline constexpr uint8_t kHebrew = 177;
inline constexpr uint8_t kArabic = 178;
inline constexpr uint8_t kBaltic = 186;
inline constexpr uint8_t kRussian = 204;
inline constexpr uint8_t kThai = 222;
inline constexpr uint8_t kEastEurope = 238;
inline constexpr uint8_t kOem = 255;
}  // namespace charset

// A character the faces of a character set have, used to tell whether a
// face serves the set; 0 for the sets any face serves (ANSI, default, Mac,
// OEM) and for the symbol set, which is told by the face's symbol cmap.
char32_t CharsetProbeCharacter(uint8_t charSet);

// Outline metrics, in thousandths of the em. Descent is positive (the
// distance below the baseline).
struct TSystemFontMetrics {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t BBoxLeft = 0;
  int32_t BBoxTop = 0;
  int32_t BBoxRight = 0;
  int32_t BBoxBottom = 0;
  double ItalicAngle = 0;  // degrees, negative for a face leaning right
  int32_t AvgWidth = 0;
  int32_t MaxWidth = 0;
  uint8_t CharSet = 0;  // the set the face was opened with
  bool FixedPitch = false;
  bool Symbolic = false;  // a symbol face (its characters are codes F020 to F0FF)
  // True for TrueType outlines ("glyf"), false for PostScript ones (an
  // OpenType file with "CFF ").
  bool TrueTypeOutlines = false;
  std::string FamilyName;  // UTF-8, the family as the face names it
};

// A glyph outline as TrueType describes it, in thousandths of the em with
// y upwards. Each contour starts at Start; every segment continues from
// where the one before ended:
//  - Line: straight lines through each point in turn;
//  - QSpline: a quadratic B-spline: the points are its control points and,
//    last, its end point; between two consecutive control points the curve
//    passes through their midpoint;
//  - Cubic: cubic Bezier segments, three points each (two control points
//    and the end point). Faces with PostScript outlines give these.
// Every contour is closed back to Start.
struct TOutlinePoint {
  double X = 0;
  double Y = 0;
};
enum class TOutlineSegmentKind : uint8_t { Line, QSpline, Cubic };
struct TOutlineSegment {
  TOutlineSegmentKind Kind = TOutlineSegmentKind::Line;
  std::vector<TOutlinePoint> Points;
};
struct TOutlineContour {
  TOutlinePoint Start;
  std::vector<TOutlineSegment> Segments;
};
struct TGlyphOutline {
  std::vector<TOutlineContour> Contours;
  int32_t AdvanceWidth = 0;
  // All points of all contours, starts included.
  std::size_t PointCount() const;
};

// A kerning pair as the face gives it: Amount is added to the advance of
// First when Second follows (negative moves them closer).
struct TSystemKerningPair {
  char32_t First = 0;
  char32_t Second = 0;
  int32_t Amount = 0;
};

// An opened face. Not shared between threads.
class TSystemFont {
 public:
  struct Impl;
  explicit TSystemFont(std::unique_ptr<Impl> impl);
  ~TSystemFont();
  TSystemFont(const TSystemFont&) = delete;
  TSystemFont& operator=(const TSystemFont&) = delete;

  const TSystemFontMetrics& Metrics() const;

  // The font file the face comes from, whole. For a face of a font
  // collection this is the whole collection, and `faceIndex` receives the
  // face's number in it when known (-1 when not: the caller finds it by
  // comparing Table results). False when the file cannot be read or is
  // larger than limits::kMaxFontFileSize.
  bool FontFile(std::string& data, int32_t& faceIndex) const;
  // One table of the face's file ("head", "name", ...), or empty.
  std::string Table(const char tag[4]) const;

  // The advance width of each character; -1 for a character the face has
  // no glyph for.
  std::vector<int32_t> AdvanceWidths(const std::vector<char32_t>& chars) const;
  // The kerning pairs of the face's kerning table between characters of
  // `chars` (both of a pair from the list), in no particular order.
  std::vector<TSystemKerningPair> KerningPairs(const std::vector<char32_t>& chars) const;
  // The outline and advance width of a character. False when the face has
  // no glyph for it, or its outline has more than
  // limits::kMaxGlyphOutlinePoints points.
  bool GlyphOutline(char32_t c, TGlyphOutline& out) const;

 private:
  std::unique_ptr<Impl> impl_;
};

// The face's own tables, read alike on both systems for the values a font
// descriptor shows, at an em of 1000 units (rounded to the nearest unit):
// ascent and descent from OS/2's typographic ascender and descender (from
// "hhea" when OS/2 is missing or gives 0 for both), the box from "head",
// the italic angle from "post", the average width from OS/2's
// xAvgCharWidth and the largest advance from "hhea" advanceWidthMax. Both
// systems' faces overwrite what their own services measured with these
// (GDI gives the largest glyph box's width as its largest width, and 0 as
// the italic angle of some italic faces). Values whose table is missing or
// too short are left as they are; nothing without a "head" giving the em.
void ReadFaceTableMetrics(const std::function<std::string(const char tag[4])>& table,
                          TSystemFontMetrics& metrics);

// A face's revision: "head" fontRevision (16.16 fixed point, as stored);
// 0 without "head".
uint32_t FaceRevision(std::string_view head);

// Opens the face of the installed family `family` (UTF-8) in `style` that
// serves the character set, at the 1000-unit em. Nothing when the system
// (or a font file registered with RegisterFontFile) has no family of that
// name, or its faces do not serve the character set.
//
// The family name must equal one of the face's family names, compared
// without regard to case (GDI's rule; fontconfig's families also count a
// face's names in other languages). The style picks the closest face of
// the family; a family without a bold or italic face gives its regular one.
//
// Two versions of one face (the same family and style from two files):
// the one with the highest "head" fontRevision, then the one whose file
// name sorts first. On Linux the faces fontconfig lists, and the files
// registered here (which come before installed ones), are ordered so. On Windows GDI picks among the faces of
// one family and style itself and does not say from which file; a machine
// normally holds one file per font name there (installing another version
// replaces it), but a user's own fonts may repeat a system font, and then
// GDI's pick stands.
std::unique_ptr<TSystemFont> OpenSystemFont(const std::string& family, TFontStyle style,
                                            uint8_t charSet);

// A font file made available to OpenSystemFont by its family name for as
// long as the registration lives (on Windows a private font resource of
// the process). Registrations of the same file may overlap.
class TFontFileRegistration {
 public:
  struct Impl;
  explicit TFontFileRegistration(std::unique_ptr<Impl> impl);
  ~TFontFileRegistration();
  TFontFileRegistration(const TFontFileRegistration&) = delete;
  TFontFileRegistration& operator=(const TFontFileRegistration&) = delete;

  // The family name of the file's (first) face, UTF-8.
  const std::string& FamilyName() const;

 private:
  std::unique_ptr<Impl> impl_;
};

// Looks at a font file before the system reads it: the family name (UTF-8)
// of its first face, or empty for a file the system must not be given (one
// whose tables do not lie within it, or that is not a font). The system's
// own font readers are not all safe with such files.
using TFontFileCheck = std::function<std::string(std::string_view fileData)>;

// Registers the TrueType or OpenType file at `path` (a file name as the
// file services take it, Files.h), after `check` has passed it. On Windows
// the family name is the one GDI gives in a scalable font resource file
// made for the font file, named `scratchFile` (created and deleted again);
// when GDI makes none (it makes none for PostScript outlines) or names a
// family it then does not list, the name `check` read. Elsewhere the
// system reads the names itself. Nothing when the file is missing, larger
// than limits::kMaxFontFileSize, refused by `check`, or not a font the
// system can use.
std::unique_ptr<TFontFileRegistration> RegisterFontFile(const std::string& path,
                                                        const std::string& scratchFile,
                                                        const TFontFileCheck& check);

}  // namespace kestrel::platform
