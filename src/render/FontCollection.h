// The fonts of one render: each font dictionary read once (widths, codes,
// encodings, glyph names, ToUnicode and CID widths by the fonts
// subsystem's TReadFont) and given a glyph rasterizer: FreeType opens the
// font program a file embeds (TrueType "FontFile2", Type 1 "FontFile",
// compact and OpenType "FontFile3"); a font without one is drawn with an
// installed face chosen by its name and descriptor flags (the substitute);
// a Type 3 font hands its glyph procedures to the renderer's interpreter.
//
// Fonts are keyed by the identity of their dictionary (never by object
// number, which two files or two revisions may share). Glyph outlines come
// in glyph space (1000 units per em, y up); glyphs drawn filled go through
// a cache of coverage bitmaps keyed by font, glyph, matrix and sub-pixel
// phase.
//
// Hostile programs: FreeType reads them within its own bounds (Type 2
// charstrings call at most ten levels of subroutines, Type 1 ones a fixed
// depth, "seac" accents are not nested, composite TrueType glyphs stop at
// the depth their "maxp" allows, a composite that contains itself is
// refused); what the library adds is held to Limits.h: the size of a
// program (kMaxFontFileSize), the points of an outline
// (kMaxGlyphOutlinePoints), the fonts of a collection
// (kMaxCollectionFonts) and the bytes of the glyph cache
// (kMaxGlyphCacheBytes, kMaxCachedGlyphSize).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "content/Resolver.h"
#include "content/TextFont.h"
#include "fonts/ReadFont.h"
#include "render/GenericCanvas.h"
#include "render/Picasso.h"

namespace kestrel {

class TFontProgram;
class TPDFFontCollection;

// The installed face chosen for a font that embeds no program: the family
// and its style, from the font's name and descriptor flags.
struct TSubstituteChoice {
  std::string Family;
  bool Bold = false;
  bool Italic = false;
};
TSubstituteChoice ChooseSubstitute(std::string_view baseFont, int32_t flags);

class TRenderFont final : public TTextFont {
 public:
  enum class TSource : uint8_t { None, Embedded, Substitute, Type3 };

  bool NextCode(std::string_view bytes, std::size_t& pos, uint32_t& code,
                std::size_t& length) const override {
    return text_->NextCode(bytes, pos, code, length);
  }
  // The file's width; for a substitute, the face's own advance where the
  // file gives none.
  double Width(uint32_t code) const override;
  std::string Unicode(uint32_t code) const override { return text_->Unicode(code); }
  bool Vertical() const override { return text_->Vertical(); }
  double Ascent() const override { return text_->Ascent(); }
  double Descent() const override { return text_->Descent(); }
  std::array<double, 6> FontMatrix() const override { return text_->FontMatrix(); }
  std::string_view Name() const override { return text_->Name(); }

  const TReadFont& Text() const { return *text_; }
  TSource Source() const { return source_; }
  // The glyph index in the font program that a code selects (0: none).
  uint32_t GlyphIndex(uint32_t code) const;
  // The outline of a code's glyph in glyph space; false when the font has
  // no program or the program no such glyph.
  bool GlyphOutline(uint32_t code, TPDFGenericShape& out) const;

  // Type 3 fonts: the glyph procedure of a code (the stream "CharProcs"
  // names for the code's glyph name), or nullptr; the font's resources
  // (nullptr when it has none). The renderer interprets the procedure
  // with the font matrix.
  const TPDFStream* Type3Procedure(uint32_t code) const;
  const TPDFDictionary* Type3Resources() const { return type3Resources_; }

 private:
  friend class TPDFFontCollection;
  TRenderFont() = default;

  std::unique_ptr<TReadFont> text_;
  TSource source_ = TSource::None;
  std::unique_ptr<TFontProgram> program_;
  bool symbolic_ = false;
  bool cidFont_ = false;            // a composite font's descendant
  std::string cidToGid_;            // CIDToGIDMap data; empty: identity
  const TPDFDictionary* charProcs_ = nullptr;
  const TPDFDictionary* type3Resources_ = nullptr;
  TResolver* resolver_ = nullptr;
  // Glyph index by code (simple fonts), filled on first use.
  mutable std::array<int32_t, 256> simpleGlyphs_{};
  mutable bool simpleGlyphsMade_ = false;
};

struct TGlyphCacheStats {
  std::size_t Hits = 0;
  std::size_t Misses = 0;
  std::size_t Bytes = 0;
};

class TPDFFontCollection final : public TFontSource {
 public:
  explicit TPDFFontCollection(TResolver& resolver);
  ~TPDFFontCollection() override;

  // The font of a font dictionary, loaded on first use (nullptr for a
  // dictionary that is no font page content can show, and past
  // limits::kMaxCollectionFonts fonts).
  const TTextFont* FontFor(const TPDFDictionary& fontDictionary, int32_t objectNumber) override;
  TRenderFont* Select(const TPDFDictionary& fontDictionary);

  // Fills the glyph of a code in the canvas's fill colour. `glyphToDevice`
  // maps glyph space (1000 units per em) to device pixels. Small glyphs
  // come from the coverage cache; large ones, and glyphs of fonts without
  // a program, are drawn as paths (nothing for a missing glyph). False when
  // nothing was drawn.
  bool FillGlyph(TPDFPicasso& canvas, const TRenderFont& font, uint32_t code,
                 const TAffine& glyphToDevice);
  // Adds the glyph's outline to the canvas's path (for strokes and clips).
  bool AddGlyphPath(TPDFGenericCanvas& canvas, const TRenderFont& font, uint32_t code,
                    const TAffine& glyphToDevice);

  const TGlyphCacheStats& CacheStats() const { return stats_; }

 private:
  struct TGlyphKey {
    const TRenderFont* Font;
    uint32_t Glyph;
    std::array<int32_t, 4> Matrix;  // a b c d in 1/1024 pixel per glyph unit steps
    uint8_t PhaseX, PhaseY;         // quarter pixels
    bool operator==(const TGlyphKey&) const = default;
  };
  struct TGlyphKeyHash {
    std::size_t operator()(const TGlyphKey& k) const;
  };
  struct TLibrary;

  TResolver& resolver_;
  std::unique_ptr<TLibrary> library_;
  std::map<const TPDFDictionary*, std::unique_ptr<TRenderFont>> fonts_;
  std::unordered_map<TGlyphKey, TCoverage, TGlyphKeyHash> cache_;
  std::unordered_map<const TRenderFont*, std::unordered_map<uint32_t, TPDFGenericShape>> outlines_;
  TGlyphCacheStats stats_;

  void Load(TRenderFont& font, const TPDFDictionary& dict);
  const TPDFGenericShape* Outline(const TRenderFont& font, uint32_t code);
};

}  // namespace kestrel
