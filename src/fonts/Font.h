// A font resource of a document: the PDF font dictionary that goes into the
// file, the name pages know it by, and beside it the metrics that text
// drawing and measuring read (FontMetrics.h) without looking into the
// dictionary again.
//
// Every kind of font is this one class: the standard fonts made here, the
// fonts recognized in loaded documents (LoadedFonts.cpp), and the TrueType,
// Type 1, glyph-outline and two-byte CJK fonts that font makers add through
// TPDFFontList::NewFont / AddFont (FontList.h). A maker that needs more than
// these fields may derive from TPDFFont; the list owns fonts through the
// base class.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/Document.h"
#include "fonts/FontMetrics.h"

namespace kestrel {

// What a font is; the host sees the value + 1 (FontType).
enum class TFontKind : uint8_t {
  Unrecognized = 0,      // found in a loaded document, none of the others
  Standard = 1,          // one of the fourteen, not embedded
  TrueType = 2,          // not embedded
  TrueTypeEmbedded = 3,  // with its font program ("FontFile2")
  Type1 = 5,             // a Type 1 font that is not a standard one
  GlyphOutlines = 6,     // a Type 3 font made from TrueType glyph outlines
  Type3 = 7,             // a Type 3 font of a loaded document
  CompositeCIDType0 = 8,  // a loaded /Type0 font over a /CIDFontType0
  CompositeCIDType2 = 9,  // a loaded /Type0 font over a /CIDFontType2
  CJK = 10,              // the two-byte Japanese font
};

class TPDFFont {
 public:
  // A font of `document` without a dictionary yet; TPDFFontList::NewFont
  // gives it its resource name.
  TPDFFont(TPDFDocument& document, TFontKind kind);
  virtual ~TPDFFont() = default;
  TPDFFont(const TPDFFont&) = delete;
  TPDFFont& operator=(const TPDFFont&) = delete;

  TPDFDocument& Document() const { return *document_; }

  // The host's identifier (given when the font joins its document's list).
  int32_t Id = 0;
  TFontKind Kind;
  // Whether embedded font programs of this font are Flate-compressed: the
  // document's setting when the font was made.
  bool CompressFontFile = false;
  // The name pages use for the font: "KestrelF" and eight hex digits.
  Bytes ResourceName;
  // The PostScript name for standard fonts, the maker's name for made
  // fonts, the "BaseFont" of a loaded font.
  Bytes FontName;
  // Widths, box, ascent, descent, kerning pairs and the text encoding step.
  TFontMetrics Metrics;

  // ---- the dictionary
  // The font dictionary is named by its indirect object; it is looked up
  // each time, so that it may be unloaded and loaded again meanwhile.
  int32_t FontNumber = 0;
  int32_t FontGeneration = 0;
  // True for a loaded composite font: FontDict is then the first
  // descendant font of the dictionary FontNumber names.
  bool UsesDescendant = false;

  // Makes `dict` a new indirect object of the document and the font's
  // dictionary. False (and `dict` released) when no object can be made.
  bool SetDictionary(TPDFDictionary* dict);
  // The dictionary FontNumber names, or nothing.
  TPDFDictionary* FontObject() const;
  // The dictionary the font's entries are read from and written to: the
  // font object, or for a loaded composite font its first descendant.
  TPDFDictionary* FontDict() const;
  // The "FontDescriptor" dictionary of FontDict, or nothing.
  TPDFDictionary* Descriptor() const;

  // ---- what text drawing and measuring use
  int32_t CharWidth(int32_t code) const { return Metrics.CharWidth(code); }
  // True when codes are two bytes wide (the CJK font).
  bool TwoByteCodes() const { return Metrics.CodeBytes() == 2; }
  // Host text as the codes this font shows: characters it cannot show are
  // dropped. Loaded composite fonts map each character through their
  // ToUnicode map to its code (see SetUnicodeCodes).
  std::string EncodeText(std::string_view text) const;
  int32_t Kerning(uint32_t first, uint32_t second) const {
    return Metrics.Kerning(first, second);
  }

  // ---- the exported font-level changes
  // Stores the width of a one-byte code within FirstChar..LastChar, in the
  // metrics and in the dictionary's "Widths" (which is made, with
  // "FirstChar" and "LastChar", when missing). False for another code or
  // for two-byte fonts.
  bool SetCharWidth(int32_t code, int32_t width);
  // "Encoding" becomes /StandardEncoding, /MacRomanEncoding,
  // /WinAnsiEncoding, /PDFDocEncoding or /MacExpertEncoding (0 to 4), or
  // goes (5). False for another value, and for composite fonts, whose
  // "Encoding" is a character map no name may replace.
  bool SetEncoding(int32_t encoding);
  // The descriptor's "Flags" from the eight flags (a flag is set when
  // nonzero); nothing changes when the font has no descriptor.
  void SetFlags(int32_t fixed, int32_t serif, int32_t symbolic, int32_t script, int32_t italic,
                int32_t allCap, int32_t smallCap, int32_t forceBold);
  // The embedded font program: "FontFile2" of a /TrueType font, "FontFile"
  // of a /Type1 font; nothing for other fonts.
  TPDFStream* EmbeddedProgram(bool trueTypeOnly) const;

  // ---- loaded composite fonts
  // The font's ToUnicode pairs (source code, destination text), in file
  // order; host text is then encoded through them. Without any pair every
  // byte b becomes the two bytes 0, b.
  void SetUnicodeCodes(const std::vector<std::pair<Bytes, Bytes>>& pairs);

 private:
  TPDFDocument* document_;
  // For loaded composite fonts: the source code of each host character
  // (an index into sourceCodes_, -1 for none), a table index per byte.
  bool hasUnicodeCodes_ = false;
  std::array<int32_t, 256> codeOfByte_{};
  std::vector<Bytes> sourceCodes_;
};

}  // namespace kestrel
