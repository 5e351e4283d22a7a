// Reading TrueType and OpenType font files (the sfnt layout): the table
// directory of a single font or of one face of a font collection, and the
// tables the library looks into: "head", "maxp", "hhea", "hmtx", "name",
// "cmap" and "kern".
//
// The file's bytes are borrowed, not copied: they must outlive the reader.
// Every offset and length read from the file is checked against the data;
// a table that does not fit is treated as missing, a directory that does
// not fit makes Open fail. Nothing is read before it is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// A kerning pair of the "kern" table between two glyphs, in font units
// (added to the first glyph's advance; negative moves them closer).
struct TGlyphKerningPair {
  uint16_t Left = 0;
  uint16_t Right = 0;
  int16_t Value = 0;
};

class TTrueTypeFile {
 public:
  // The number of faces of `data`: 1 for a single font, the count of a
  // font collection, 0 for data that is neither.
  static int32_t FaceCount(std::string_view data);

  // Reads the table directory of face `faceIndex` (0 for a single font).
  // False when the data is not a font, the face does not exist, or its
  // directory does not fit in the data.
  bool Open(std::string_view data, int32_t faceIndex = 0);

  bool IsCollection() const { return collection_; }
  int32_t FaceIndex() const { return face_; }
  // "\0\1\0\0" or "true" for TrueType outlines, "OTTO" for PostScript ones.
  uint32_t Version() const { return version_; }
  bool HasTrueTypeOutlines() const { return !Table("glyf").empty(); }

  // A table's bytes; empty when the face has no such table or it does not
  // fit in the data.
  std::string_view Table(std::string_view tag) const;
  // The tags of the face's tables, in directory order.
  std::vector<std::string> TableTags() const;

  // ---- "head", "maxp", "hhea"
  // Design units per em; 0 when "head" is missing or gives a value
  // outside 16 to 16384.
  int32_t UnitsPerEm() const;
  // xMin, yMin, xMax, yMax of "head"; false without it.
  bool FontBox(int32_t& xMin, int32_t& yMin, int32_t& xMax, int32_t& yMax) const;
  // "maxp" numGlyphs; 0 without it.
  int32_t GlyphCount() const;

  // ---- "name"
  // Name `nameId` (1 family, 2 subfamily, 4 full name, 6 PostScript name)
  // as UTF-8: the Windows Unicode record in US English first, then any
  // Windows or Unicode record, then a Mac Roman one (its ASCII letters).
  // Empty when there is none.
  std::string Name(uint16_t nameId) const;

  // ---- "cmap"
  // The glyph of a Unicode character (0 for none), from the Windows
  // Unicode subtable (formats 4 and 12) or a Unicode platform one; for a
  // symbol font (only a Windows symbol subtable) the characters are the
  // codes F000 + byte.
  uint32_t GlyphOf(char32_t c) const;
  bool IsSymbolFont() const;

  // ---- "hmtx"
  // Advance width of a glyph in font units; glyphs past the last metric
  // take the last one's. -1 without "hhea" or "hmtx".
  int32_t AdvanceWidth(uint32_t glyph) const;

  // ---- "kern"
  // The pairs of every horizontal format 0 subtable (the Windows and the
  // Apple table layouts), in table order.
  std::vector<TGlyphKerningPair> KerningPairs() const;

  // True when every table of the directory lies within the data.
  bool TablesFit() const;

  // ---- whole files
  // The face as a font file of its own: the data unchanged for a single
  // font; for a face of a collection its tables copied behind a directory
  // of their own (tables that do not fit are left out). Empty when the
  // reader is not open.
  std::string StandaloneFont() const;

 private:
  struct TEntry {
    uint32_t Tag = 0;
    uint32_t CheckSum = 0;
    uint32_t Offset = 0;
    uint32_t Length = 0;
  };
  // The cmap subtable used by GlyphOf: its offset in "cmap" and format.
  struct TCmapChoice {
    std::size_t Offset = 0;
    uint16_t Format = 0;
    bool Symbol = false;
    bool Found = false;
  };
  TCmapChoice ChooseCmap() const;

  std::string_view data_;
  bool open_ = false;
  bool collection_ = false;
  int32_t face_ = 0;
  uint32_t version_ = 0;
  std::vector<TEntry> tables_;
};

// The family name (name 1) of the first face of a font file, after a look
// at the whole file: empty unless every face (of a collection, at most
// limits::kMaxCollectionFaces) opens, has all its tables within the data
// and has the tables a font needs ("head", "cmap", "name", "hhea", "hmtx",
// "maxp", "OS/2" of at least its first version's size, and "glyf" with
// "loca" or "CFF "), and names its style and full name (names 2 and 4). Font files are checked with it
// before the system's font service is given them.
std::string CheckedFontFamily(std::string_view data);

}  // namespace kestrel
