/*
 * Turns PDF font dictionaries into glyph indexes, outlines and rasterized glyph coverage with
 * FreeType. TPDFFontCollection::Select keeps one TRenderFont per dictionary address, and Load
 * gives it either Type 3 procedures, an embedded FontFile2/FontFile/FontFile3 program, or an
 * installed face picked by ChooseSubstitute and OpenSubstitute. TRenderFont::GlyphIndex maps a
 * character code to a glyph of that program: CID fonts go through CIDToGIDMap bytes or the
 * program's own CID table, and simple fonts go through a 256-entry table built on first use.
 * Outline caches one shape per font and glyph. FillGlyph rasterizes that shape at a quantized
 * matrix and quarter-pixel phase, in a coverage cache that is emptied whole once a byte budget
 * would be exceeded.
 */
#include "render/FontCollection.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "fonts/Encodings.h"
#include "fonts/FontReading.h"
#include "fonts/StandardFonts.h"
#include "platform/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_CID_H
#include FT_ADVANCES_H

namespace kestrel {

// ---------------------------------------------------------------- programs

// One font program opened by FreeType, with the bytes it reads from.
class TFontProgram {
 public:
  // The destructor body runs before data_ is destroyed, so the face is released while the bytes
  // FreeType reads from still exist.
  ~TFontProgram() {
    if (face_) FT_Done_Face(face_);
  }

  // Takes ownership of the bytes and clamps a negative face index to 0. Returns nullptr for empty
  // data, for a FreeType failure, or for a face without scalable outlines.
  static std::unique_ptr<TFontProgram> Open(FT_Library library, std::string data, int32_t faceIndex) {
    std::unique_ptr<TFontProgram> program(new TFontProgram());
    // The bytes are moved into the program first, so the buffer handed to FreeType lives exactly
    // as long as the face.
    program->data_ = std::move(data);
    if (program->data_.empty() ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program->data_.data()),
                           static_cast<FT_Long>(program->data_.size()), std::max(faceIndex, 0),
                           &program->face_) != 0) {
      // Keeps the destructor from calling FT_Done_Face on a face that never opened.
      program->face_ = nullptr;
      return nullptr;
    }
    // Bitmap-only faces are refused because Outline handles only outline glyphs; dropping the
    // program closes the face.
    if (!(program->face_->face_flags & FT_FACE_FLAG_SCALABLE)) return nullptr;
    return program;
  }

  FT_Face Face() const { return face_; }

  // The glyph's outline at 1000 units per em.
  bool Outline(uint32_t glyph, TPDFGenericShape& out) const {
    // Glyph indexes past the face's count are refused before FreeType sees them.
    if (glyph >= static_cast<uint32_t>(face_->num_glyphs)) return false;
    // Loads in raw design units, unhinted and ignoring any transform set on the face, so the only
    // scaling applied is the one in the sink below.
    if (FT_Load_Glyph(face_, glyph,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP |
                          FT_LOAD_IGNORE_TRANSFORM) != 0)
      return false;
    const FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE ||
        static_cast<std::size_t>(slot->outline.n_points) > limits::kMaxGlyphOutlinePoints)
      return false;
    // Design units go to 1000 per em. For example, in a 2048-unit face the scale is about 0.488,
    // so x = 1024 becomes 500. A zero units_per_EM keeps the coordinates unscaled.
    TSink sink{&out, face_->units_per_EM > 0 ? 1000.0 / face_->units_per_EM : 1.0, false};
    FT_Outline_Funcs funcs{};
    // FreeType sends no close between contours, so each new contour closes the previous open one.
    // Returning 0 lets decomposition continue.
    funcs.move_to = [](const FT_Vector* to, void* user) {
      auto* s = static_cast<TSink*>(user);
      if (s->Open) s->Shape->Close();
      s->Shape->MoveTo(to->x * s->Scale, to->y * s->Scale);
      s->Open = true;
      return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
      auto* s = static_cast<TSink*>(user);
      s->Shape->LineTo(to->x * s->Scale, to->y * s->Scale);
      return 0;
    };
    // FreeType's conic segments are quadratic Béziers, so they map directly onto QuadTo.
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
      auto* s = static_cast<TSink*>(user);
      s->Shape->QuadTo(c->x * s->Scale, c->y * s->Scale, to->x * s->Scale, to->y * s->Scale);
      return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
      auto* s = static_cast<TSink*>(user);
      s->Shape->CurveTo(c1->x * s->Scale, c1->y * s->Scale, c2->x * s->Scale, c2->y * s->Scale,
                        to->x * s->Scale, to->y * s->Scale);
      return 0;
    };
    // Cleared first so the shape holds only this glyph even when the caller reuses it.
    out.Clear();
    if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) != 0) {
      // On a decomposition error, the partly built path is discarded rather than returned.
      out.Clear();
      return false;
    }
    // move_to only closes the contours before it, so the last contour is closed here.
    if (sink.Open) out.Close();
    return true;
  }

  // A CID-keyed compact font's glyph for a CID (the CID itself for other
  // programs).
  uint32_t GlyphForCID(uint32_t cid) const {
    FT_Bool keyed = 0;
    // For faces that are not internally CID-keyed, or when the query fails, the CID is used
    // directly as the glyph index.
    if (FT_Get_CID_Is_Internally_CID_Keyed(face_, &keyed) != 0 || !keyed) return cid;
    // The reverse map is built once, by walking glyph ids up to 0xFFFF. When two glyphs report the
    // same CID, emplace keeps the first.
    if (!cidMapMade_) {
      cidMapMade_ = true;
      for (FT_Long gid = 0; gid < face_->num_glyphs && gid <= 0xFFFF; ++gid) {
        FT_UInt c = 0;
        if (FT_Get_CID_From_Glyph_Index(face_, static_cast<FT_UInt>(gid), &c) == 0)
          cidToGid_.emplace(c, static_cast<uint32_t>(gid));
      }
    }
    const auto found = cidToGid_.find(cid);
    // An unmapped CID yields glyph 0.
    return found != cidToGid_.end() ? found->second : 0;
  }

  // The glyph of a character code in the first charmap of the platform
  // and encoding given; 0 when there is none.
  uint32_t CharIndex(int platform, int encoding, uint32_t code) const {
    // The first charmap with the matching platform and encoding ids is made active, then looked
    // up. Each lookup sets its own charmap, because every call changes the face's active one.
    for (FT_Int i = 0; i < face_->num_charmaps; ++i) {
      FT_CharMap map = face_->charmaps[i];
      if (map->platform_id != platform || map->encoding_id != encoding) continue;
      if (FT_Set_Charmap(face_, map) != 0) return 0;
      return FT_Get_Char_Index(face_, code);
    }
    return 0;
  }
  uint32_t CharIndexByEncoding(FT_Encoding encoding, uint32_t code) const {
    if (FT_Select_Charmap(face_, encoding) != 0) return 0;
    return FT_Get_Char_Index(face_, code);
  }
  // The advance of a glyph at 1000 units per em; -1 when unknown.
  double Advance(uint32_t glyph) const {
    FT_Fixed advance = 0;
    // Glyph 0 counts as unknown, so Width falls back to the PDF's width. Example: an advance of
    // 1229 in a 2048-unit face gives about 600.1.
    if (glyph == 0 || face_->units_per_EM == 0 ||
        FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
      return -1;
    return static_cast<double>(advance) * 1000.0 / face_->units_per_EM;
  }
  uint32_t NameIndex(std::string_view name) const {
    // Returns 0 for faces without glyph names. The copy supplies the terminating null that
    // FreeType needs.
    if (name.empty() || !FT_HAS_GLYPH_NAMES(face_)) return 0;
    const std::string z(name);
    return FT_Get_Name_Index(face_, z.c_str());
  }

 private:
  // State passed through FreeType's void pointer to the callbacks: the target shape, the units
  // scale, and whether a contour is open.
  struct TSink {
    TPDFGenericShape* Shape;
    double Scale;
    bool Open;
  };
  TFontProgram() = default;
  std::string data_;
  FT_Face face_ = nullptr;
  // Mutable so the const GlyphForCID can fill the lazy CID map.
  mutable bool cidMapMade_ = false;
  mutable std::unordered_map<uint32_t, uint32_t> cidToGid_;
};

// Owns the FreeType library. Library stays nullptr when initialisation fails, and Load then opens
// no programs.
struct TPDFFontCollection::TLibrary {
  FT_Library Library = nullptr;
  TLibrary() {
    if (FT_Init_FreeType(&Library) != 0) Library = nullptr;
  }
  ~TLibrary() {
    if (Library) FT_Done_FreeType(Library);
  }
};

// ---------------------------------------------------------------- substitutes

namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Only the first occurrence is replaced.
void ReplaceFirst(std::string& s, std::string_view what, std::string_view with) {
  if (const std::size_t at = s.find(what); at != std::string::npos) s.replace(at, what.size(), with);
}

// The first character of UTF-8 text; 0 for none.
char32_t FirstCharacter(std::string_view text) {
  if (text.empty()) return 0;
  const auto b = static_cast<unsigned char>(text[0]);
  // The lead byte gives the count of continuation bytes. Example: "é" is C3 A9, so n = 1, c =
  // 0x03, and the loop yields (0x03 << 6) | 0x29 = 0xE9.
  int n = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
  // Text shorter than its lead byte promises yields 0.
  if (static_cast<std::size_t>(n) >= text.size()) return n == 0 ? c : 0;
  for (int i = 1; i <= n; ++i) c = (c << 6) | (static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0x3F);
  return c;
}

}  // namespace

// Normalizes a base font name into a family plus bold and italic choices; the flags are unused
// here.
TSubstituteChoice ChooseSubstitute(std::string_view baseFont, int32_t /*flags*/) {
  std::string name(baseFont);
  // Drops a subset prefix of six capital letters and '+', so "ABCDEF+Arial-BoldMT" becomes
  // "Arial-BoldMT".
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    name.erase(0, 7);
  // Anything from a remaining '+' onward is dropped.
  if (const std::size_t plus = name.find('+'); plus != std::string::npos) name.erase(plus);
  if (EndsWith(name, "MT")) name.erase(name.size() - 2);
  ReplaceFirst(name, "MT-", "-");
  // The combined forms come first: running "-Bold" first would leave "-BoldOblique" as
  // ",BoldOblique", which no later step recognizes.
  ReplaceFirst(name, "-BoldItalic", ",BoldItalic");
  ReplaceFirst(name, "-BoldOblique", ",BoldItalic");
  ReplaceFirst(name, "-Bold", ",Bold");
  ReplaceFirst(name, "-Italic", ",Italic");
  ReplaceFirst(name, "-Oblique", ",Italic");

  TSubstituteChoice choice;
  const int32_t standard = FindStandardFont(name);
  if (IsStandardFontID(standard)) {
    static constexpr std::string_view kFamilies[] = {"Courier New", "Arial", "Times New Roman"};
    if (standard == kSymbol) {
      choice.Family = "Symbol";
    } else if (standard == kZapfDingbats) {
      choice.Family = "ZapfDingbats";
    } else {
      // Apart from Symbol and ZapfDingbats, the family is picked by the standard ID divided by
      // four.
      choice.Family = kFamilies[standard / 4];
      const std::string_view full = StandardFontName(standard);
      choice.Bold = full.find("Bold") != std::string_view::npos;
      choice.Italic = full.find("Italic") != std::string_view::npos ||
                      full.find("Oblique") != std::string_view::npos;
    }
    return choice;
  }
  // For other names, the first matching style suffix is stripped and recorded. ",BoldItalic" is
  // tested before ",Bold" so the combined style is not cut short.
  for (const auto& [tail, bold, italic] :
       {std::tuple{std::string_view(",BoldItalic"), true, true}, std::tuple{std::string_view(",Bold"), true, false},
        std::tuple{std::string_view(",Italic"), false, true}})
    if (EndsWith(name, tail)) {
      name.erase(name.size() - tail.size());
      choice.Bold = bold;
      choice.Italic = italic;
      break;
    }
  // Whatever remains, including an unrecognized style, is taken as the family name.
  choice.Family = name;
  return choice;
}

namespace {

// The installed face for a substitute: the family chosen, then by the
// descriptor's flags Courier New (fixed pitch), Times New Roman (serif) or
// Arial; each of those three also by the metric-compatible family that
// systems without them carry, and last any sans face the system has.
std::unique_ptr<platform::TSystemFont> OpenSubstitute(const TSubstituteChoice& choice,
                                                      int32_t flags) {
  // Descriptor flag 1 << 18 forces bold and flag 64 forces italic, on top of the style taken from
  // the name.
  const bool bold = choice.Bold || (flags & (1 << 18)) != 0;
  const bool italic = choice.Italic || (flags & 64) != 0;
  const platform::TFontStyle style = bold && italic ? platform::TFontStyle::BoldItalic
                                     : bold         ? platform::TFontStyle::Bold
                                     : italic       ? platform::TFontStyle::Italic
                                                    : platform::TFontStyle::Regular;
  std::vector<std::string> families;
  if (!choice.Family.empty()) families.push_back(choice.Family);
  // Flag 2 is tested before flag 1, so a font with both falls back to Times New Roman.
  const std::string fallback = (flags & 2) ? "Times New Roman" : (flags & 1) ? "Courier New" : "Arial";
  // Example: family "Arial" with flags 1 gives Arial, Liberation Sans, Liberation Mono, Courier
  // New, Liberation Mono, DejaVu Sans. Repeats are simply tried again.
  for (const std::string& family : {choice.Family, fallback}) {
    if (family == "Arial") families.push_back("Liberation Sans");
    if (family == "Times New Roman") families.push_back("Liberation Serif");
    if (family == "Courier New") families.push_back("Liberation Mono");
  }
  families.push_back(fallback);
  families.push_back(fallback == "Times New Roman"   ? "Liberation Serif"
                     : fallback == "Courier New" ? "Liberation Mono"
                                                 : "Liberation Sans");
  families.push_back("DejaVu Sans");
  // The first family that opens is used.
  for (const std::string& family : families)
    if (auto font = platform::OpenSystemFont(family, style, platform::charset::kDefault)) return font;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- fonts

uint32_t TRenderFont::GlyphIndex(uint32_t code) const {
  if (!program_) return 0;
  const TFontProgram& p = *program_;
  if (cidFont_) {
    // Composite fonts map the code to a CID through the read font.
    const uint32_t cid = text_->CID(code);
    // A substituted system face does not share the PDF's CIDs, so the code's Unicode text selects
    // the glyph instead.
    if (source_ == TSource::Substitute) {
      const char32_t c = FirstCharacter(text_->Unicode(code));
      return c ? p.CharIndexByEncoding(FT_ENCODING_UNICODE, c) : 0;
    }
    if (!cidToGid_.empty()) {
      // The map stores two big-endian bytes per CID. Example: CID 3 reads bytes 6 and 7, and 0x01
      // 0x02 gives glyph 258. A CID past the end gives 0.
      const std::size_t at = std::size_t{cid} * 2;
      if (at + 1 >= cidToGid_.size()) return 0;
      return (static_cast<unsigned char>(cidToGid_[at]) << 8) | static_cast<unsigned char>(cidToGid_[at + 1]);
    }
    return p.GlyphForCID(cid);
  }
  // Simple fonts use single-byte codes, so anything above 255 has no glyph.
  if (code > 255) return 0;
  // All 256 entries are resolved on the first call and reused afterwards; 0 is stored where
  // nothing was found.
  if (!simpleGlyphsMade_) {
    simpleGlyphsMade_ = true;
    // The cmap-based TrueType path is used only when the program is an sfnt and the PDF also calls
    // it TrueType.
    const bool trueType = FT_IS_SFNT(p.Face()) && text_->Kind() == TReadFont::TKind::TrueType;
    for (uint32_t c = 0; c < 256; ++c) {
      const std::string_view name = text_->GlyphName(c);
      uint32_t g = 0;
      if (source_ == TSource::Substitute) {
        // A substitute is looked up by the code's Unicode character, then in the symbol cmap at
        // F000 plus the code.
        const char32_t u = FirstCharacter(text_->Unicode(c));
        if (u) g = p.CharIndexByEncoding(FT_ENCODING_UNICODE, u);
        if (!g) g = p.CharIndex(3, 0, 0xF000 + c);
      } else if (trueType) {
        // Symbolic fonts: the code in the symbol cmap (at F000 and as
        // itself), then in the Macintosh one. Others: the name's
        // character in the Unicode cmap, its Mac Roman code, its name.
        if (symbolic_) {
          g = p.CharIndex(3, 0, 0xF000 + c);
          if (!g) g = p.CharIndex(3, 0, c);
          if (!g) g = p.CharIndex(1, 0, c);
        }
        if (!g) {
          const char32_t u = FirstCharacter(GlyphNameText(name));
          if (u) g = p.CharIndex(3, 1, u);
        }
        if (!g)
          for (int mac = 0; mac < 256 && !name.empty(); ++mac)
            if (GlyphName(TSimpleEncoding::MacRoman, static_cast<uint8_t>(mac)) == name) {
              g = p.CharIndex(1, 0, static_cast<uint32_t>(mac));
              break;
            }
        if (!g) g = p.NameIndex(name);
        // Non-symbolic fonts also fall back to the symbol cmap before the plain Macintosh lookup.
        if (!g && !symbolic_) g = p.CharIndex(3, 0, 0xF000 + c);
        if (!g) g = p.CharIndex(1, 0, c);
      } else {
        // Type 1 and compact programs: by name, else by the program's own
        // encoding.
        g = p.NameIndex(name);
        if (!g) g = p.CharIndexByEncoding(FT_ENCODING_ADOBE_CUSTOM, c);
        if (!g) g = p.CharIndexByEncoding(FT_ENCODING_ADOBE_STANDARD, c);
      }
      simpleGlyphs_[c] = static_cast<int32_t>(g);
    }
  }
  return static_cast<uint32_t>(simpleGlyphs_[code]);
}

double TRenderFont::Width(uint32_t code) const {
  // A substitute face's own advance is used only when the PDF gives no width for the code. Scaling
  // by 0.001 takes 1000-per-em units to text space, so 600 becomes 0.6.
  if (source_ == TSource::Substitute && !text_->HasWidth(code)) {
    const double advance = program_->Advance(GlyphIndex(code));
    if (advance >= 0) return advance * 0.001;
  }
  return text_->Width(code);
}

bool TRenderFont::GlyphOutline(uint32_t code, TPDFGenericShape& out) const {
  // Cleared first so a failure leaves an empty shape.
  out.Clear();
  if (!program_) return false;
  return program_->Outline(GlyphIndex(code), out);
}

const TPDFStream* TRenderFont::Type3Procedure(uint32_t code) const {
  // Type 3 glyphs are found by the code's glyph name in CharProcs. A missing name, missing entry,
  // or non-stream entry gives nullptr.
  if (!charProcs_ || !resolver_ || code > 255) return nullptr;
  const std::string_view name = text_->GlyphName(code);
  if (name.empty()) return nullptr;
  TPDFObject* proc = resolver_->Follow(charProcs_->GetValue(std::string(name)));
  return proc ? proc->AsStream() : nullptr;
}

// ---------------------------------------------------------------- collection

TPDFFontCollection::TPDFFontCollection(TResolver& resolver)
    : resolver_(resolver), library_(std::make_unique<TLibrary>()) {}

TPDFFontCollection::~TPDFFontCollection() {
  // Faces before the library that made them.
  fonts_.clear();
}

// The second argument is ignored.
const TTextFont* TPDFFontCollection::FontFor(const TPDFDictionary& dict, int32_t) {
  return Select(dict);
}

TRenderFont* TPDFFontCollection::Select(const TPDFDictionary& dict) {
  // Keyed by dictionary address. A dictionary that failed to read is stored as nullptr, so it is
  // not read again.
  if (const auto found = fonts_.find(&dict); found != fonts_.end()) return found->second.get();
  // Once the limit is reached, new dictionaries get nullptr and are not recorded.
  if (fonts_.size() >= limits::kMaxCollectionFonts) return nullptr;
  std::unique_ptr<TRenderFont> font(new TRenderFont());
  font->text_ = TReadFont::Read(dict, resolver_);
  if (font->text_) Load(*font, dict);
  TRenderFont* made = font->text_ ? font.get() : nullptr;
  fonts_.emplace(&dict, made ? std::move(font) : nullptr);
  return made;
}

void TPDFFontCollection::Load(TRenderFont& font, const TPDFDictionary& dict) {
  // Resolves indirect references for every lookup below.
  const TFollow follow = [&](TPDFObject* v) { return resolver_.Follow(v); };
  font.resolver_ = &resolver_;
  auto dictionary = [&](const TPDFDictionary& d, std::string_view key) -> const TPDFDictionary* {
    TPDFObject* v = follow(d.GetValue(std::string(key)));
    return v ? v->AsDictionary() : nullptr;
  };
  // Type 3 fonts need no program; their glyphs come from the procedures.
  if (font.text_->Kind() == TReadFont::TKind::Type3) {
    font.source_ = TRenderFont::TSource::Type3;
    font.charProcs_ = dictionary(dict, "CharProcs");
    font.type3Resources_ = dictionary(dict, "Resources");
    return;
  }
  const TPDFDictionary* holder = &dict;
  // The descriptor and CIDToGIDMap come from the first descendant. Without one, the font is left
  // with no program and no substitute.
  if (font.text_->Kind() == TReadFont::TKind::Composite) {
    font.cidFont_ = true;
    TPDFObject* list = follow(dict.GetValue("DescendantFonts"));
    const TPDFArray* descendants = list ? list->AsArray() : nullptr;
    TPDFObject* first = descendants && descendants->Count() > 0 ? follow(descendants->Item(0)) : nullptr;
    holder = first ? first->AsDictionary() : nullptr;
    if (!holder) return;
    // Only a stream map is kept. Any other value leaves cidToGid_ empty, so GlyphIndex falls back
    // to GlyphForCID.
    if (TPDFObject* map = follow(holder->GetValue("CIDToGIDMap")))
      if (TPDFStream* stream = map->AsStream()) {
        Bytes data;
        resolver_.DecodedData(*stream, data);
        font.cidToGid_ = std::move(data);
      }
  }
  const TPDFDictionary* descriptor = dictionary(*holder, "FontDescriptor");
  double flags = 0;
  if (descriptor) FontNumber(descriptor->GetValue("Flags"), follow, flags);
  // The flags number becomes a 32-bit pattern. NaN, negative values and values of 2^32 or more
  // give 0.
  const auto flagBits = std::isfinite(flags) && flags >= 0 && flags < 4294967296.0
                            ? static_cast<int32_t>(static_cast<uint32_t>(flags))
                            : 0;
  // Set before the library check; it decides the cmap order that GlyphIndex uses.
  font.symbolic_ = (flagBits & 4) != 0;
  if (!library_->Library) return;
  if (descriptor)
    for (const char* key : {"FontFile2", "FontFile", "FontFile3"}) {
      TPDFObject* file = follow(descriptor->GetValue(key));
      TPDFStream* stream = file ? file->AsStream() : nullptr;
      if (!stream) continue;
      Bytes data;
      resolver_.DecodedData(*stream, data);
      if (data.size() > limits::kMaxFontFileSize) break;
      // A program that FreeType cannot open (a Type 1 program whose
      // lengths lie is still read from its "eexec"; one that is broken
      // past that is not) leaves the font to a substitute.
      font.program_ = TFontProgram::Open(library_->Library, std::move(data), 0);
      if (font.program_) font.source_ = TRenderFont::TSource::Embedded;
      break;
    }
  if (font.program_) return;
  const TSubstituteChoice choice = ChooseSubstitute(font.text_->Name(), flagBits);
  if (auto system = OpenSubstitute(choice, flagBits)) {
    std::string data;
    int32_t faceIndex = 0;
    // The system font supplies its file bytes and the face index within them.
    if (system->FontFile(data, faceIndex)) {
      font.program_ = TFontProgram::Open(library_->Library, std::move(data), faceIndex);
      if (font.program_) font.source_ = TRenderFont::TSource::Substitute;
    }
  }
}

std::size_t TPDFFontCollection::TGlyphKeyHash::operator()(const TGlyphKey& k) const {
  // Combines the font address, the glyph scaled by a multiplier, the four quantized matrix
  // entries, and the phases packed as PhaseX * 4 + PhaseY. Each phase is 0 to 3, giving 16
  // distinct values.
  std::size_t h = std::hash<const void*>()(k.Font) ^ (std::size_t{k.Glyph} * 0x9E3779B1u);
  for (const int32_t m : k.Matrix) h = h * 31 + static_cast<std::size_t>(static_cast<uint32_t>(m));
  return h * 31 + k.PhaseX * 4u + k.PhaseY;
}

const TPDFGenericShape* TPDFFontCollection::Outline(const TRenderFont& font, uint32_t code) {
  // Glyphs are cached per font. A glyph whose outline fails is stored as an empty shape, so
  // FreeType is not asked again.
  if (!font.program_) return nullptr;
  const uint32_t glyph = font.GlyphIndex(code);
  auto& shapes = outlines_[&font];
  auto found = shapes.find(glyph);
  if (found == shapes.end()) {
    TPDFGenericShape shape;
    if (!font.program_->Outline(glyph, shape)) shape.Clear();
    found = shapes.emplace(glyph, std::move(shape)).first;
  }
  return &found->second;
}

bool TPDFFontCollection::AddGlyphPath(TPDFGenericCanvas& canvas, const TRenderFont& font,
                                      uint32_t code, const TAffine& glyphToDevice) {
  // Returns false for a missing or empty outline, so the caller can tell that nothing was drawn.
  const TPDFGenericShape* shape = Outline(font, code);
  if (!shape || shape->Empty()) return false;
  shape->Replay(canvas, glyphToDevice);
  return true;
}

bool TPDFFontCollection::FillGlyph(TPDFPicasso& canvas, const TRenderFont& font, uint32_t code,
                                   const TAffine& m) {
  const TPDFGenericShape* shape = Outline(font, code);
  if (!shape || shape->Empty()) return false;
  // Non-finite or oversized matrices are refused before any quantizing.
  for (const double v : m)
    if (!std::isfinite(v) || std::abs(v) > limits::kMaxDeviceCoordinate) return false;
  // The matrix in steps of 1/1024 pixel per em; the origin split into its
  // pixel and a quarter-pixel phase.
  const double scale = 1000 * 1024;
  bool cacheable = true;
  std::array<int32_t, 4> matrix{};
  for (int i = 0; i < 4; ++i) {
    // Example: 12 pixels per em is m[0] = 0.012 for 1000-unit outlines, which quantizes to 12288.
    const double q = std::round(m[static_cast<std::size_t>(i)] * scale);
    // A value too large for int32 makes the glyph uncacheable, and it is filled as a path instead.
    if (!(std::abs(q) < 1e9)) cacheable = false;
    else matrix[static_cast<std::size_t>(i)] = static_cast<int32_t>(q);
  }
  const double fx = std::floor(m[4]), fy = std::floor(m[5]);
  // Example: origin x = 10.6 gives pixel 10 and phase floor(0.6 × 4) = 2. The min guards against a
  // fraction that rounds to 4.
  const auto phaseX = static_cast<uint8_t>(std::min(3.0, std::floor((m[4] - fx) * 4)));
  const auto phaseY = static_cast<uint8_t>(std::min(3.0, std::floor((m[5] - fy) * 4)));
  if (cacheable) {
    // Keyed by glyph, not code, so codes that share a glyph share coverage.
    const TGlyphKey key{&font, font.GlyphIndex(code), matrix, phaseX, phaseY};
    auto found = cache_.find(key);
    if (found == cache_.end()) {
      ++stats_.Misses;
      TAffine local = m;
      // The translation is replaced by the phase alone, so the cached coverage works at any pixel
      // position.
      local[4] = phaseX / 4.0;
      local[5] = phaseY / 4.0;
      TPDFGenericShape placed;
      // Collects the transformed path into a shape instead of painting it; painting calls are
      // ignored.
      struct TRecorder final : TPDFGenericCanvas {
        TPDFGenericShape* Out;
        double X = 0, Y = 0;
        void BeginPath() override {}
        void MoveTo(double x, double y) override { Out->MoveTo(x, y); }
        void LineTo(double x, double y) override { Out->LineTo(x, y); }
        void CurveTo(double a, double b, double c, double d, double e, double f) override {
          Out->CurveTo(a, b, c, d, e, f);
        }
        void QuadTo(double a, double b, double c, double d) override { Out->QuadTo(a, b, c, d); }
        void ClosePath() override { Out->Close(); }
        void StrokePath() override {}
        void FillPath() override {}
        void FillAndStrokePath() override {}
        void DrawImage(const TRasterImage&, double, double, double, double, double, double) override {}
      } recorder;
      recorder.Out = &placed;
      shape->Replay(recorder, local);
      TCoverage coverage = TPDFPicasso::Rasterize(placed.Commands(), 1);
      // Coverage with no width from a non-empty path is not cached and falls through to a path
      // fill. An empty glyph is cached as blank.
      if (coverage.Width > 0 || placed.Empty()) {
        // When the new entry would exceed the byte budget, the entire cache is dropped first.
        if (stats_.Bytes + coverage.Cover.size() > limits::kMaxGlyphCacheBytes) {
          cache_.clear();
          stats_.Bytes = 0;
        }
        stats_.Bytes += coverage.Cover.size();
        found = cache_.emplace(key, std::move(coverage)).first;
      }
    } else {
      ++stats_.Hits;
    }
    if (found != cache_.end()) {
      // The cached coverage is placed at the origin's whole-pixel position.
      canvas.DrawCoverage(found->second, static_cast<int32_t>(fx), static_cast<int32_t>(fy));
      return true;
    }
  }
  // Too large to cache: the outline as a path.
  canvas.BeginPath();
  canvas.SetFillRule(1);
  shape->Replay(canvas, m);
  canvas.FillPath();
  return true;
}

}  // namespace kestrel
