/*
 * Turns a set of characters of an installed face into the parts of a Type 3 font whose glyphs are
 * drawn as filled paths. BuildOutlineSubset takes the distinct characters from SubsetCharacters
 * and asks the caller's outlineOf for each outline. It writes each glyph procedure through
 * GlyphProcedure, gives each glyph a one-byte code, then derives FirstChar, LastChar and Widths
 * from the code table. GlyphAtCode is the state the rest reads: ToUnicodeMap walks it in code
 * order, so it belongs to a subset that BuildOutlineSubset filled.
 */
#include "fonts/OutlineSubset.h"

#include <algorithm>
#include <cmath>

#include "content/ContentWriter.h"
#include "fonts/CodePages.h"

namespace kestrel {

namespace {

using platform::TGlyphOutline;
using platform::TOutlinePoint;
using platform::TOutlineSegmentKind;

// Writes the low `digits` hex digits, most significant first, with leading zeros; higher bits are
// dropped, so 0x41 with 4 digits gives 0041 and 0x141 with 2 gives 41.
void AppendHex(std::string& out, uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
}

// Rounds to the nearest integer; values far outside any glyph give 0.
int32_t Round(double v) {
  // The negated test also catches NaN, which fails both comparisons.
  if (!(v > -1e9 && v < 1e9)) return 0;
  return static_cast<int32_t>(std::lround(v));
}

TOutlinePoint Mid(const TOutlinePoint& a, const TOutlinePoint& b) {
  return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
}

}  // namespace

std::string SubsetGlyphName(char16_t c) {
  std::string name = "Kestrel";
  AppendHex(name, c, 4);
  return name;
}

std::u16string SubsetCharacters(std::u16string_view chars) {
  std::u16string out;
  // One flag per possible code unit, so each duplicate is caught in one lookup: "abca" gives
  // "abc".
  std::array<bool, 65536> seen{};
  for (char16_t c : chars) {
    if (seen[c]) continue;
    seen[c] = true;
    out += c;
    if (out.size() == kMaxSubsetCharacters) break;
  }
  return out;
}

Bytes GlyphProcedure(const TGlyphOutline& outline, std::array<int32_t, 4>& box) {
  // Starting from 1000, 1000, 0, 0, left and bottom never end above 1000 and right and top never
  // below 0: x from 200 to 300 gives left 200, right 300, but x from 1200 to 1500 gives left 1000.
  box = {1000, 1000, 0, 0};
  auto grow = [&](const TOutlinePoint& p) {
    box[0] = std::min(box[0], Round(p.X));
    box[1] = std::min(box[1], Round(p.Y));
    box[2] = std::max(box[2], Round(p.X));
    box[3] = std::max(box[3], Round(p.Y));
  };
  for (const auto& contour : outline.Contours) {
    grow(contour.Start);
    for (const auto& segment : contour.Segments)
      for (const auto& p : segment.Points) grow(p);
  }

  // Two decimals per number; the d1 operands are the advance width, a vertical advance of 0 and
  // the four box values.
  TPDFContentWriter w(2);
  w.Number(outline.AdvanceWidth).Number(0);
  for (int32_t v : box) w.Number(v);
  w.Op("d1");
  for (const auto& contour : outline.Contours) {
    TOutlinePoint current = contour.Start;
    w.Number(current.X).Number(current.Y).Op("m");
    for (const auto& segment : contour.Segments) {
      const auto& pts = segment.Points;
      switch (segment.Kind) {
        case TOutlineSegmentKind::Line:
          for (const auto& p : pts) w.Number(p.X).Number(p.Y).Op("l");
          if (!pts.empty()) current = pts.back();
          break;
        case TOutlineSegmentKind::QSpline:
          // Control points, then the end point: between two controls the
          // curve passes through their midpoint. Each quadratic piece
          // P0 P1 P2 is the cubic P0, (P0 + 2 P1)/3, (2 P1 + P2)/3, P2.
          for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const TOutlinePoint& c = pts[i];
            // Trace points c0, c1, e: the first piece ends at the midpoint of c0 and c1, the
            // second runs on to e using c1. Two points give one piece through the first to the
            // second.
            const TOutlinePoint end = i + 2 < pts.size() ? Mid(c, pts[i + 1]) : pts[i + 1];
            w.Number((current.X + 2 * c.X) / 3).Number((current.Y + 2 * c.Y) / 3);
            w.Number((2 * c.X + end.X) / 3).Number((2 * c.Y + end.Y) / 3);
            w.Number(end.X).Number(end.Y).Op("c");
            current = end;
          }
          if (pts.size() == 1) {  // no control point: a straight piece
            w.Number(pts[0].X).Number(pts[0].Y).Op("l");
            current = pts[0];
          }
          break;
        case TOutlineSegmentKind::Cubic:
          // Points go in threes, two controls then the end; a trailing group of fewer than three
          // is not drawn.
          for (std::size_t i = 0; i + 2 < pts.size(); i += 3) {
            for (std::size_t k = 0; k < 3; ++k) w.Number(pts[i + k].X).Number(pts[i + k].Y);
            w.Op("c");
            current = pts[i + 2];
          }
          break;
      }
    }
    // Each contour is closed here, and the one f after all of them fills them together.
    w.Op("h");
  }
  w.Op("f");
  return w.Text();
}

TOutlineSubset BuildOutlineSubset(
    std::u16string_view chars,
    const std::function<bool(char16_t, platform::TGlyphOutline&)>& outlineOf) {
  TOutlineSubset subset;
  const std::u16string wanted = SubsetCharacters(chars);
  for (char16_t c : wanted) {
    TGlyphOutline outline;
    if (!outlineOf(c, outline)) continue;
    TSubsetGlyph glyph;
    glyph.Character = c;
    glyph.Name = SubsetGlyphName(c);
    glyph.Width = outline.AdvanceWidth;
    glyph.Procedure = GlyphProcedure(outline, glyph.Box);
    // Its code: the character's byte in the system code page, or 255 for a
    // character past Latin-1; a code already taken gives way to the
    // highest free one.
    int32_t code = c <= 255 ? SystemCodePageByte(c) : 255;
    // When the byte is taken, the scan from 255 down gives the first free code, so a second
    // character on an occupied code gets 255, then 254; code 0 is never handed out here.
    if (subset.GlyphAtCode[static_cast<std::size_t>(code)] >= 0) {
      code = -1;
      for (int32_t k = 255; k >= 1; --k)
        if (subset.GlyphAtCode[static_cast<std::size_t>(k)] < 0) {
          code = k;
          break;
        }
    }
    glyph.Code = code;
    if (code >= 0) subset.GlyphAtCode[static_cast<std::size_t>(code)] = static_cast<int32_t>(subset.Glyphs.size());
    subset.FontBox[0] = std::min(subset.FontBox[0], glyph.Box[0]);
    subset.FontBox[1] = std::min(subset.FontBox[1], glyph.Box[1]);
    subset.FontBox[2] = std::max(subset.FontBox[2], glyph.Box[2]);
    subset.FontBox[3] = std::max(subset.FontBox[3], glyph.Box[3]);
    subset.Glyphs.push_back(std::move(glyph));
  }
  // With no glyph at all both scans stop at 255: FirstChar and LastChar 255 and a single width of
  // 0.
  int32_t first = 0;
  while (first < 255 && subset.GlyphAtCode[static_cast<std::size_t>(first)] < 0) ++first;
  int32_t last = 255;
  while (last > first && subset.GlyphAtCode[static_cast<std::size_t>(last)] < 0) --last;
  subset.FirstChar = first;
  subset.LastChar = last;
  // Glyphs at codes 65 and 67 give FirstChar 65, LastChar 67 and Widths {w65, 0, w67}.
  for (int32_t code = first; code <= last; ++code) {
    const int32_t g = subset.GlyphAtCode[static_cast<std::size_t>(code)];
    subset.Widths.push_back(g >= 0 ? subset.Glyphs[static_cast<std::size_t>(g)].Width : 0);
  }
  return subset;
}

Bytes TOutlineSubset::ToUnicodeMap() const {
  Bytes out =
      "%!PS-Adobe-3.0 Resource-CMap\r/CIDInit /ProcSet findresource begin\n12 dict begin\n\n"
      "begincmap\n/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n/Ordering () def\n"
      "/Supplement 0 def\nend def\n\n/CMapName /Adobe--000 def\n/CMapType 2 def\n\nWMode 0 def\n\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  std::vector<std::string> entries;
  // Codes ascend, so entries come out sorted; each maps one byte to the glyph's character as one
  // UTF-16 unit, such as <41> <0041>.
  for (int code = 0; code < 256; ++code) {
    const int32_t g = GlyphAtCode[static_cast<std::size_t>(code)];
    if (g < 0) continue;
    std::string entry = "<";
    AppendHex(entry, static_cast<uint32_t>(code), 2);
    entry += "> <";
    AppendHex(entry, Glyphs[static_cast<std::size_t>(g)].Character, 4);
    entry += ">\n";
    entries.push_back(std::move(entry));
  }
  // Blocks of at most 50 entries.
  for (std::size_t i = 0; i < entries.size(); i += 50) {
    // 120 entries give blocks of 50, 50 and 20, each headed by its own count.
    const std::size_t n = std::min<std::size_t>(50, entries.size() - i);
    out += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = 0; k < n; ++k) out += entries[i + k];
    out += "endbfchar\n";
  }
  out += "\nendcmap\nCMapName currentdict /CMap\ndefineresource pop\nend\nend";
  return out;
}

}  // namespace kestrel
