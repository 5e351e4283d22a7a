/*
 * Turns a font name from the host into what a simple TrueType font of an installed family needs.
 * ParseInstalledFontName splits off the code page and the style suffix, and OpenInstalledFont
 * hands the result to OpenInstalledFamily. That opens the face through the platform font service
 * and reads the one-byte code widths, descriptor values and, on request, the kerning pairs.
 * InstalledFontFile then gives the bytes to embed for the opened face. HostTextToUtf8 and
 * Utf8ToHostText convert between host text and the UTF-8 the font service takes.
 */
#include "fonts/InstalledFonts.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "Utf8.h"
#include "fonts/CodePages.h"
#include "fonts/TrueType.h"

namespace kestrel {

namespace {

using platform::TFontStyle;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}


}  // namespace

TInstalledFontName ParseInstalledFontName(std::string_view name, bool codePages) {
  TInstalledFontName r;
  std::string_view rest = name;
  if (codePages) {
    const std::size_t open = rest.find('{');
    // The "}" is searched only after the "{"; with no "{", close stays npos and the name is left
    // whole.
    const std::size_t close = open == std::string_view::npos ? open : rest.find('}', open + 1);
    if (close != std::string_view::npos) {
      const std::string_view number = Trim(rest.substr(open + 1, close - open - 1));
      int64_t page = 0;
      // At most nine digits keeps the value below 2^31 for the cast; "{}" or "{12a}" gives code
      // page 0 while HasCodePage is still set.
      bool digits = !number.empty() && number.size() <= 9;
      for (char c : number) {
        if (c < '0' || c > '9') digits = false;
        else page = page * 10 + (c - '0');
      }
      r.CodePage = digits ? static_cast<int32_t>(page) : 0;
      r.HasCodePage = true;
      r.CharSet = CharsetOfCodePage(r.CodePage);
      // For "Arial [Bold]{1250}" the braces give code page 1250 and rest becomes "Arial [Bold]",
      // which the suffix loop then reduces to "Arial" with Bold.
      rest = Trim(rest.substr(0, open));
    }
  }
  static constexpr struct {
    std::string_view Suffix;
    TFontStyle Style;
  } kStyles[] = {{" [BoldItalic]", TFontStyle::BoldItalic},
                 {" [Bold]", TFontStyle::Bold},
                 {" [Italic]", TFontStyle::Italic}};
  // At most one suffix is removed, so "X [Bold] [Italic]" keeps the family "X [Bold]" with style
  // Italic.
  for (const auto& s : kStyles)
    if (EndsWith(rest, s.Suffix)) {
      rest.remove_suffix(s.Suffix.size());
      r.Style = s.Style;
      break;
    }
  r.Family = std::string(rest);
  return r;
}

std::string InstalledBaseFontName(std::string_view family, TFontStyle style) {
  std::string base;
  // "Times New Roman" with Bold gives "TimesNewRoman,Bold".
  for (char c : family)
    if (c != ' ') base += c;
  switch (style) {
    case TFontStyle::Bold: base += ",Bold"; break;
    case TFontStyle::Italic: base += ",Italic"; break;
    case TFontStyle::BoldItalic: base += ",BoldItalic"; break;
    case TFontStyle::Regular: break;
  }
  return base;
}

std::string HostTextToUtf8(std::string_view host) {
  std::string out;
  for (char b : host) {
    const char32_t c = CodePageCharacter(1252, static_cast<uint8_t>(b));
    // Bytes for which CodePageCharacter gives 0 are left out of the result.
    if (c != 0) AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToHostText(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the count of continuation bytes; a byte from 0x80 to 0xBF cannot start a
    // sequence and gets -1.
    const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    // A stray continuation byte or a sequence cut off by the end becomes one '?', and scanning
    // resumes at the next byte.
    if (extra < 0 || utf8.size() - i <= static_cast<std::size_t>(extra)) {
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += 1 + static_cast<std::size_t>(extra);
    out += static_cast<char>(SystemCodePageByte(c));
  }
  return out;
}

std::unique_ptr<TInstalledFont> OpenInstalledFont(std::string_view fontName, bool kerning) {
  const TInstalledFontName name = ParseInstalledFontName(fontName, true);
  return OpenInstalledFamily(name, HostTextToUtf8(name.Family), kerning);
}

std::unique_ptr<TInstalledFont> OpenInstalledFamily(const TInstalledFontName& name,
                                                    const std::string& familyUtf8, bool kerning) {
  auto font = std::make_unique<TInstalledFont>();
  font->Name = name;
  font->Face = platform::OpenSystemFont(familyUtf8, font->Name.Style, font->Name.CharSet);
  if (!font->Face) return nullptr;
  const platform::TSystemFontMetrics& m = font->Face->Metrics();
  font->BaseFont = InstalledBaseFontName(font->Name.Family, font->Name.Style);

  // The character of each code.
  const int32_t page =
      font->Name.HasCodePage && IsKnownCodePage(font->Name.CodePage) ? font->Name.CodePage : 1252;
  // A code page that IsKnownCodePage rejects, or none, reads the characters as Windows-1252; a
  // symbolic face maps each code to F000 + code.
  std::vector<char32_t> chars(256, 0);
  for (int code = 0; code < 256; ++code)
    chars[static_cast<std::size_t>(code)] =
        m.Symbolic ? 0xF000 + static_cast<char32_t>(code)
                   : CodePageCharacter(page, static_cast<uint8_t>(code));
  std::vector<char32_t> shown;
  std::vector<int> codeOf;
  // Codes 0 to 31 are never measured, and codes whose character is 0 are skipped; codeOf holds
  // each shown character's code at the same index.
  for (int code = 32; code < 256; ++code)
    if (chars[static_cast<std::size_t>(code)] != 0) {
      shown.push_back(chars[static_cast<std::size_t>(code)]);
      codeOf.push_back(code);
    }
  const std::vector<int32_t> widths = font->Face->AdvanceWidths(shown);
  std::vector<int32_t> byCode(256, -1);
  // Codes that get no width from the face stay at -1, which marks them as having no glyph.
  for (std::size_t i = 0; i < shown.size() && i < widths.size(); ++i)
    byCode[static_cast<std::size_t>(codeOf[i])] = widths[i];
  int first = 32;
  while (first < 256 && byCode[static_cast<std::size_t>(first)] < 0) ++first;
  // No code from 32 to 255 has a width, so there is no range to describe.
  if (first == 256) return nullptr;
  int last = 255;
  while (byCode[static_cast<std::size_t>(last)] < 0) --last;

  TFontMetrics& metrics = font->Metrics;
  metrics.FirstChar = first;
  metrics.LastChar = last;
  for (int code = first; code <= last; ++code)
    metrics.Widths.push_back(std::max(0, byCode[static_cast<std::size_t>(code)]));
  metrics.Ascent = m.Ascent;
  metrics.Descent = -std::abs(m.Descent);
  metrics.BBoxLeft = m.BBoxLeft;
  metrics.BBoxTop = m.BBoxTop;
  metrics.BBoxRight = m.BBoxRight;
  metrics.BBoxBottom = m.BBoxBottom;

  if (kerning) {
    // Pairs between characters the font shows, keyed by their codes (the
    // lowest code of a character that two codes give).
    std::unordered_map<char32_t, int> code;
    // Walking from the highest index down lets the lowest code win when two codes give the same
    // character, as the assignment from the lower code comes last.
    for (std::size_t i = shown.size(); i-- > 0;)
      if (byCode[static_cast<std::size_t>(codeOf[i])] >= 0) code[shown[i]] = codeOf[i];
    std::vector<char32_t> kernable;
    for (const auto& [c, k] : code) kernable.push_back(c);
    std::vector<TKerningPair> pairs;
    for (const platform::TSystemKerningPair& p : font->Face->KerningPairs(kernable)) {
      const auto a = code.find(p.First), b = code.find(p.Second);
      // Pairs whose characters have no code here, or whose amount is 0, are not stored.
      if (a == code.end() || b == code.end() || p.Amount == 0) continue;
      pairs.push_back({KerningPairKey(static_cast<uint32_t>(a->second), static_cast<uint32_t>(b->second)),
                       -p.Amount});
    }
    metrics.SetKerningPairs(std::move(pairs));
  }

  // A fixed-pitch face of an ordinary character set gets 32 + 1 = 33; a symbol face gets 4 or 5.
  font->Flags = (m.CharSet == platform::charset::kSymbol || m.Symbolic ? 4 : 32) + (m.FixedPitch ? 1 : 0);
  font->ItalicAngle = m.ItalicAngle;
  font->CapHeight = m.Ascent;
  font->MaxWidth = m.MaxWidth;
  font->AvgWidth = m.AvgWidth;
  if (font->Name.HasCodePage) font->Differences = std::string(CodePageDifferences(font->Name.CodePage));
  return font;
}

std::string InstalledFontFile(const platform::TSystemFont& face) {
  std::string data;
  int32_t index = -1;
  // An unreadable file, or one that fails CheckedFontFamily, gives nothing to embed.
  if (!face.FontFile(data, index) || CheckedFontFamily(data).empty()) return {};
  if (TTrueTypeFile::FaceCount(data) <= 1) return data;
  // A face of a collection: the system may not say which; its "head"
  // table tells (it holds the face's own revision, dates and checksum).
  if (index < 0) {
    const std::string head = face.Table("head");
    // Faces are tried in order until one's "head" table equals the system's copy; if none matches,
    // index stays below 0 and the result is empty.
    for (int32_t i = 0; i < TTrueTypeFile::FaceCount(data) && index < 0; ++i) {
      TTrueTypeFile f;
      if (f.Open(data, i) && !head.empty() && f.Table("head") == head) index = i;
    }
  }
  TTrueTypeFile f;
  if (index < 0 || !f.Open(data, index)) return {};
  return f.StandaloneFont();
}

}  // namespace kestrel
