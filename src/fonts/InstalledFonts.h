// What a font of an installed family brings to a document, before it
// becomes PDF objects: the name given by the host taken apart (family,
// style, code page), the BaseFont name, the descriptor values, the widths
// of the one-byte codes, the kerning pairs between codes and the font file
// to embed. The font list makes the dictionaries from this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fonts/FontMetrics.h"
#include "platform/Fonts.h"

namespace kestrel {

// A font name as hosts give it: a family, then optionally " [Bold]",
// " [Italic]" or " [BoldItalic]", then optionally a code page in braces
// ("Arial [Bold]{1250}").
struct TInstalledFontName {
  std::string Family;  // host text (Windows-1252)
  platform::TFontStyle Style = platform::TFontStyle::Regular;
  int32_t CodePage = 0;     // 0: none
  bool HasCodePage = false;
  uint8_t CharSet = 1;      // from the code page; 1 (default) without one
};

// Takes a name apart. With `codePages`, everything from the first "{" on
// is removed when a "}" follows it, the number between them being the code
// page (0 when it is not a number) and the rest trimmed; a "{" without a
// "}" leaves the name as it is. Then a trailing style suffix is removed.
TInstalledFontName ParseInstalledFontName(std::string_view name, bool codePages);

// The family with every space removed, followed by ",Bold", ",Italic" or
// ",BoldItalic" for the styles.
std::string InstalledBaseFontName(std::string_view family, platform::TFontStyle style);

// Host text (Windows-1252) as UTF-8, for the font service.
std::string HostTextToUtf8(std::string_view host);

struct TInstalledFont {
  std::unique_ptr<platform::TSystemFont> Face;
  TInstalledFontName Name;
  std::string BaseFont;
  // Widths of the one-byte codes FirstChar..LastChar, ascent, descent
  // (negative), box and, unless left out, the kerning pairs by code.
  TFontMetrics Metrics;
  // Descriptor values.
  int32_t Flags = 32;  // 4 symbolic (the symbol set) or 32, plus 1 for fixed pitch
  double ItalicAngle = 0;
  int32_t CapHeight = 0;  // the ascent
  int32_t MaxWidth = 0;
  int32_t AvgWidth = 0;
  // The "Differences" array of the code page; empty for none.
  std::string Differences;
};

// Opens the installed family of `name` (see ParseInstalledFontName, with
// code pages) and reads what a simple TrueType font needs. Codes are those
// of the code page, or of Windows-1252 without one (a symbol face's own
// codes, F000 + code, for the symbol set). The range is the first to the
// last code from 32 to 255 that the face has a glyph for; codes without a
// glyph get width 0. Kerning pairs are read unless `kerning` is false, and
// stored with the amount negated (positive moves the second character
// closer). Nothing when the family, style and character set cannot be
// opened, or the face shows none of the codes.
std::unique_ptr<TInstalledFont> OpenInstalledFont(std::string_view name, bool kerning);

// The same for a name already taken apart, with the family as the font
// service names it (UTF-8): a family read from a font file.
std::unique_ptr<TInstalledFont> OpenInstalledFamily(const TInstalledFontName& name,
                                                    const std::string& familyUtf8, bool kerning);

// UTF-8 text as host text (Windows-1252); characters the code page lacks
// become '?'.
std::string Utf8ToHostText(std::string_view utf8);

// The font file to embed for an opened face: the file itself, or for a
// face of a collection the face as a font of its own. Empty when the file
// cannot be read or does not pass CheckedFontFamily.
std::string InstalledFontFile(const platform::TSystemFont& face);

}  // namespace kestrel
