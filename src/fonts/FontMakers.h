// The fonts a document adds besides the standard ones: simple TrueType
// fonts of installed families (embedded or not, with a code page or not),
// TrueType fonts from a font file, glyph-outline subsets (Type 3 fonts
// whose glyphs are outlines of an installed face), Type 1 fonts from a PFM
// file and its PFB file, and the Japanese CJK font. Each builds its PDF
// objects, fills the font's metrics and joins the document's font list as
// its selected font (TPDFFontList::AddFont).
//
// Every maker returns the new font's identifier, or 0 with the font list
// unchanged. Objects are made only once everything the font is made from
// has been read; only a document out of object numbers can fail after
// that, leaving the objects made so far unreferenced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/Document.h"
#include "fonts/Font.h"

namespace kestrel {

// A TrueType font of an installed family. `name` is the host's font name
// (family, optional style suffix, optional code page in braces, see
// ParseInstalledFontName). `embed` 1 or 2 embeds the face's font file
// ("FontFile2"); a face with PostScript outlines is never embedded that
// way. Kerning pairs are read unless `kerning` is false.
int32_t AddTrueTypeFont(TPDFDocument& document, std::string_view name, int32_t embed,
                        bool kerning);

// The first face of a TrueType or OpenType file, embedded: the file is
// made known to the font service for the length of the call (a scratch
// file in `tempFolder` may be made and removed on the way), and the font
// is added as AddTrueTypeFont adds its family.
int32_t AddTrueTypeFontFromFile(TPDFDocument& document, const std::string& fileName,
                                const std::string& tempFolder, bool kerning);

// A Type 3 font with the outlines of the distinct characters of `chars`
// (at most 255) of an installed family's face, opened with character set
// index `charsetIndex` (1 to 19, CharsetOfSubsetIndex). Characters the
// face has no glyph for are left out.
int32_t AddSubsettedFont(TPDFDocument& document, std::string_view name, int32_t charsetIndex,
                         std::u16string_view chars);

// The codes of `text` in `font` when it is a glyph-outline subset (units
// without a glyph left out); for any other font, or none, the text as
// bytes of the system's single-byte code page.
Bytes SubsetString(const TPDFFont* font, std::u16string_view text);

// A Type 1 font from the PFM file `pfmPath` and the PFB file beside it.
int32_t AddType1Font(TPDFDocument& document, const std::string& pfmPath);

// The Japanese font HeiseiKakuGo-W5 in style 1 (regular), 2 (bold), 3
// (bold italic) or 4 (italic); 0 for another number.
int32_t AddCJKFont(TPDFDocument& document, int32_t id);

}  // namespace kestrel
