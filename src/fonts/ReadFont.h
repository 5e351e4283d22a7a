// The read-side fonts of page content: a font dictionary of a file (simple
// Type 1, MMType1, TrueType and Type 3 fonts, and Type 0 composite fonts)
// read into what reading content needs: how string bytes split into codes,
// each code's advance, and the text it stands for. The dictionary and
// everything it names come from the file and may say anything: entries of
// the wrong type are passed over, code space ranges, CMap entries and
// ToUnicode entries are held to the limits in Limits.h.
//
// Where the text comes from: the ToUnicode map first; then, for simple
// fonts, the glyph name the encoding gives the code (base encoding, the
// font program's built-in encoding or the standard font's own, then
// Differences; Standard encoding where none of these says more: the
// built-in encodings of compact (CFF) programs are not read), through the
// glyph names the library knows (those of the
// Latin, Symbol and ZapfDingbats encodings and of the code pages) and the
// "uniXXXX" and "uXXXX[XX]" forms, with suffixes after "." dropped and
// "_" joining ligature parts. A simple font none of whose codes gets text
// that way shows its codes (the Windows-1252 character of each byte, from
// 32 up). Composite fonts without a ToUnicode map say nothing.
//
// Composite fonts: "Identity-H" and "Identity-V", and CMaps embedded as
// streams (code space ranges of 1 to 4 bytes, "cidchar" and "cidrange").
// Other predefined CMap names are read as two-byte identity maps (for the
// Unicode ones, "Uni...-UCS2-..." and "Uni...-UTF16-...", whose two-byte
// codes are UTF-16 units, the code is the text), and an
// embedded CMap's "usecmap" is not followed: the codes such maps leave out
// select CID 0. Vertical fonts are flagged; their vertical metrics (W2,
// DW2) are not read.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "content/Resolver.h"
#include "content/TextFont.h"
#include "fonts/FontReading.h"

namespace kestrel {

// The text a glyph name stands for, as UTF-8; empty when the name says
// nothing the library knows.
std::string GlyphNameText(std::string_view name);

class TReadFont final : public TTextFont {
 public:
  enum class TKind : uint8_t { Type1, TrueType, Type3, Composite };

  // The font of a font dictionary; nullptr for a dictionary whose
  // "Subtype" names no font that page content can show (a descendant
  // CIDFont on its own, for one).
  static std::unique_ptr<TReadFont> Read(const TPDFDictionary& dict, TResolver& resolver);

  bool NextCode(std::string_view bytes, std::size_t& pos, uint32_t& code,
                std::size_t& length) const override;
  double Width(uint32_t code) const override;
  std::string Unicode(uint32_t code) const override;
  bool Vertical() const override { return vertical_; }
  double Ascent() const override { return ascent_; }
  double Descent() const override { return descent_; }
  std::array<double, 6> FontMatrix() const override { return matrix_; }
  std::string_view Name() const override { return name_; }

  TKind Kind() const { return kind_; }
  // Whether the file gives the code a width (a simple font's "Widths" or
  // the standard font's own metrics; composite fonts always have DW).
  bool HasWidth(uint32_t code) const {
    return kind_ == TKind::Composite ||
           (widths_.Has(code) && widths_.Given[code - static_cast<uint32_t>(widths_.FirstChar)]);
  }
  // A simple font's glyph name for a code (its encoding with Differences
  // applied); empty for composite fonts and codes beyond 255.
  std::string_view GlyphName(uint32_t code) const {
    return kind_ != TKind::Composite && code < 256 ? std::string_view(glyphNames_[code])
                                                   : std::string_view();
  }
  // The CID a composite font's code selects (0 where its CMap gives none);
  // the code itself for simple fonts.
  uint32_t CID(uint32_t code) const;
  // A composite font's "CIDSystemInfo" ("Adobe", "Japan1", 4); empty
  // otherwise.
  const std::string& Registry() const { return registry_; }
  const std::string& Ordering() const { return ordering_; }
  int32_t Supplement() const { return supplement_; }
  // Whether the descendant font has vertical metrics ("W2" or "DW2").
  bool HasVerticalMetrics() const { return verticalMetrics_; }

  // A range of codes of one length mapped to consecutive values.
  struct TCodeRange {
    uint32_t Low = 0, High = 0;
    uint32_t Value = 0;  // CID of Low, or index of the text of Low
  };
  // Code space range: per byte, low and high.
  struct TCodeSpace {
    uint8_t Length = 0;
    std::array<uint8_t, 4> Low{}, High{};
  };

 private:
  TReadFont() = default;
  void ReadSimple(const TPDFDictionary& dict, TResolver& resolver);
  void ReadComposite(const TPDFDictionary& dict, TResolver& resolver);
  void ReadToUnicode(const TPDFDictionary& dict, TResolver& resolver);
  void ReadDescriptorMetrics(const TPDFDictionary* descriptor, const TFollow& follow);

  TKind kind_ = TKind::Type1;
  std::string name_;
  std::array<double, 6> matrix_{0.001, 0, 0, 0.001, 0, 0};
  double ascent_ = 0.75, descent_ = -0.25;
  bool vertical_ = false;

  // Simple fonts: widths in glyph space by code, the width of codes
  // without one, and the text of each code's glyph name.
  TCodeWidths widths_;
  double missingWidth_ = 0;
  std::array<std::string, 256> encodingText_;
  std::array<std::string, 256> glyphNames_;

  // Composite fonts.
  std::vector<TCodeSpace> codeSpace_;
  bool identity_ = true;
  std::vector<TCodeRange> cidRanges_;  // sorted by Low
  TCodeWidths cidWidths_;
  double defaultWidth_ = 1000;
  std::string registry_, ordering_;
  int32_t supplement_ = 0;
  bool verticalMetrics_ = false;
  bool unicodeCodes_ = false;  // codes are UTF-16 units

  // ToUnicode: single codes, and ranges counting up (their first text in
  // rangeText_).
  std::unordered_map<uint32_t, std::string> unicodeChars_;
  std::vector<TCodeRange> unicodeRanges_;  // sorted by Low
  std::vector<std::u16string> rangeText_;
};

// The fonts of one document's (or one file's) font dictionaries, each read
// on first use and kept for the life of the source.
class TReadFontSource final : public TFontSource {
 public:
  explicit TReadFontSource(TResolver& resolver) : resolver_(resolver) {}
  const TTextFont* FontFor(const TPDFDictionary& fontDictionary, int32_t objectNumber) override;

 private:
  TResolver& resolver_;
  std::map<std::pair<int32_t, const TPDFDictionary*>, std::unique_ptr<TReadFont>> fonts_;
};

}  // namespace kestrel
