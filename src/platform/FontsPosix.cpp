// The font service on Linux: fontconfig lists the installed faces of a
// family, FreeType reads the chosen face. Every value is scaled from the
// face's design units to an em of 1000, unhinted, as GDI reports them for a
// font 1000 units high.
//
// How a family is found: fontconfig's matching would answer any request
// with some font (it substitutes by likeness, aliases and defaults), so it
// is not used. Instead FcFontList lists the faces whose family names
// include the requested name, and only faces that name the family exactly
// (compared without regard to ASCII case) are candidates; files registered
// with RegisterFontFile are candidates on the same terms. Among them the
// style picks: italic or not first, then the weight nearest to regular or
// bold, then the normal width. No candidate, or a face that lacks the
// character set's probe character (CharsetProbeCharacter), gives nothing.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "Limits.h"
#include "Utf8.h"
#include "platform/Files.h"
#include "platform/Fonts.h"

namespace kestrel::platform {

namespace {

// Family names compare like GDI's face names: ASCII letters without regard
// to case, everything else exactly.
bool SameFamily(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}


// A face that may be chosen.
struct TCandidate {
  std::string File;
  int Index = 0;
  int Weight = FC_WEIGHT_REGULAR;  // fontconfig's scale
  bool Italic = false;
  int Width = FC_WIDTH_NORMAL;
  bool Registered = false;
};

// Lower is better.
int StyleDistance(const TCandidate& c, TFontStyle style) {
  const bool wantBold = style == TFontStyle::Bold || style == TFontStyle::BoldItalic;
  const bool wantItalic = style == TFontStyle::Italic || style == TFontStyle::BoldItalic;
  const int weight = wantBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  return (c.Italic != wantItalic ? 100000 : 0) + std::abs(c.Weight - weight) * 10 +
         std::abs(c.Width - FC_WIDTH_NORMAL) + (c.Registered ? 0 : 1);
}

struct FaceDone {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDone>;
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDone>;

// The family names of a face's "name" table (name 1, the family GDI knows,
// from every Unicode and Mac Roman record; US English first) and FreeType's
// own family name last.
std::vector<std::string> FaceFamilies(FT_Face face) {
  std::vector<std::pair<int, std::string>> found;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FONT_FAMILY) continue;
    std::string text;
    int rank = 2;
    if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
      rank = name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 0 : 1;
      for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
        char32_t c = (char32_t{name.string[k]} << 8) | name.string[k + 1];
        if (c >= 0xD800 && c < 0xDC00 && k + 3 < name.string_len) {
          const char32_t low = (char32_t{name.string[k + 2]} << 8) | name.string[k + 3];
          if (low >= 0xDC00 && low < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            k += 2;
          }
        }
        AppendUtf8(text, c);
      }
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
      for (FT_UInt k = 0; k < name.string_len; ++k)
        if (name.string[k] < 0x80) text += static_cast<char>(name.string[k]);
    } else {
      continue;
    }
    if (!text.empty()) found.emplace_back(rank, std::move(text));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (auto& [rank, text] : found)
    if (std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
  if (face->family_name) {
    std::string own = face->family_name;
    if (std::find(names.begin(), names.end(), own) == names.end()) names.push_back(own);
  }
  return names;
}

// ---- files registered by RegisterFontFile

struct TRegisteredFace {
  TCandidate Face;
  std::vector<std::string> Families;
};
struct TRegisteredFile {
  std::vector<TRegisteredFace> Faces;
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<uint64_t, TRegisteredFile>& Registry() {
  static std::unordered_map<uint64_t, TRegisteredFile> files;
  return files;
}
uint64_t NextRegistrationId() {
  static uint64_t next = 0;
  return ++next;
}

// fontconfig is set up once, and its calls are made one at a time. The
// configuration is the library's own, released when the process ends.
std::mutex& FontconfigLock() {
  static std::mutex lock;
  return lock;
}
struct TFontconfig {
  FcConfig* Config = FcInitLoadConfigAndFonts();
  ~TFontconfig() {
    if (Config) FcConfigDestroy(Config);
  }
};
FcConfig* Fontconfig() {
  static TFontconfig fontconfig;
  return fontconfig.Config;
}

void AddFontconfigCandidates(const std::string& family, std::vector<TCandidate>& out) {
  std::lock_guard<std::mutex> guard(FontconfigLock());
  FcConfig* config = Fontconfig();
  if (!config) return;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
                                          FC_WIDTH, FC_FONTFORMAT, static_cast<char*>(nullptr));
  FcFontSet* set = objects ? FcFontList(config, pattern, objects) : nullptr;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      bool named = false;
      FcChar8* value = nullptr;
      for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &value) == FcResultMatch; ++k)
        if (SameFamily(reinterpret_cast<const char*>(value), family)) named = true;
      // Faces in an sfnt file: TrueType outlines, or PostScript ones in an
      // OpenType file ("CFF"); not bare Type 1 or bitmap fonts.
      FcChar8* format = nullptr;
      if (!named || FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
      const std::string_view fmt(reinterpret_cast<const char*>(format));
      if (fmt != "TrueType" && fmt != "CFF") continue;
      TCandidate c;
      FcChar8* file = nullptr;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      c.File = reinterpret_cast<const char*>(file);
      int number = 0;
      if (FcPatternGetInteger(font, FC_INDEX, 0, &number) == FcResultMatch) c.Index = number;
      double real = 0;
      if (FcPatternGetDouble(font, FC_WEIGHT, 0, &real) == FcResultMatch)
        c.Weight = static_cast<int>(real);
      else if (FcPatternGetInteger(font, FC_WEIGHT, 0, &number) == FcResultMatch)
        c.Weight = number;
      if (FcPatternGetInteger(font, FC_SLANT, 0, &number) == FcResultMatch)
        c.Italic = number != FC_SLANT_ROMAN;
      if (FcPatternGetDouble(font, FC_WIDTH, 0, &real) == FcResultMatch)
        c.Width = static_cast<int>(real);
      else if (FcPatternGetInteger(font, FC_WIDTH, 0, &number) == FcResultMatch)
        c.Width = number;
      out.push_back(std::move(c));
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
}

// One table of a face's file, or empty.
std::string SfntTable(FT_Face face, const char tag[4]) {
  const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, t, 0, nullptr, &length) != 0 || length > limits::kMaxFontFileSize)
    return {};
  std::string out(length, '\0');
  if (FT_Load_Sfnt_Table(face, t, 0, reinterpret_cast<FT_Byte*>(out.data()), &length) != 0)
    return {};
  return out;
}

// The "head" fontRevision of a candidate's face; 0 when it cannot be read.
uint32_t CandidateRevision(const TCandidate& candidate) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return 0;
  LibraryPtr own(library);
  FT_Face face = nullptr;
  if (FT_New_Face(library, candidate.File.c_str(), candidate.Index, &face) != 0) return 0;
  FacePtr ownFace(face);
  return FT_IS_SFNT(face) ? FaceRevision(SfntTable(face, "head")) : 0;
}

// The last part of a path.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The most equally close faces whose revisions are compared (each is
// opened to read it); a family has two or three versions at most.
constexpr std::size_t kMostComparedVersions = 16;

int32_t Scale(double value, int upem) {
  const double scaled = std::round(value * 1000.0 / upem);
  if (!(scaled > -1e9 && scaled < 1e9)) return 0;
  return static_cast<int32_t>(scaled);
}

}  // namespace

struct TSystemFont::Impl {
  LibraryPtr Library;
  FacePtr Face;
  std::string File;
  int32_t Index = 0;
  int Upem = 1000;
  TSystemFontMetrics Metrics;

  FT_UInt GlyphOf(char32_t c) const {
    // A symbol face keeps its characters at F020 to F0FF, its symbol cmap
    // selected.
    return FT_Get_Char_Index(Face.get(), c);
  }
  double S(double v) const { return v * 1000.0 / Upem; }
};

TSystemFont::TSystemFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TSystemFont::~TSystemFont() = default;

const TSystemFontMetrics& TSystemFont::Metrics() const { return impl_->Metrics; }

namespace {

std::unique_ptr<TSystemFont> OpenFace(const TCandidate& candidate, uint8_t charSet) {
  auto impl = std::make_unique<TSystemFont::Impl>();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  impl->Library.reset(library);
  FT_Face face = nullptr;
  if (FT_New_Face(library, candidate.File.c_str(), candidate.Index, &face) != 0) return nullptr;
  impl->Face.reset(face);
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
  impl->File = candidate.File;
  impl->Index = candidate.Index;
  impl->Upem = face->units_per_EM;

  TSystemFontMetrics& m = impl->Metrics;
  bool symbolic = false;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0) return nullptr;
    symbolic = true;
  } else if (charSet == charset::kSymbol) {
    if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0) return nullptr;
    symbolic = true;
  }
  if (charSet == charset::kSymbol && !symbolic) return nullptr;
  if (const char32_t probe = CharsetProbeCharacter(charSet); probe && !symbolic)
    if (FT_Get_Char_Index(face, probe) == 0) return nullptr;
  m.Symbolic = symbolic;
  m.CharSet = symbolic ? charset::kSymbol : charSet;

  const int upem = impl->Upem;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  if (os2 && os2->version != 0xFFFF && (os2->sTypoAscender != 0 || os2->sTypoDescender != 0)) {
    m.Ascent = Scale(os2->sTypoAscender, upem);
    m.Descent = std::abs(Scale(os2->sTypoDescender, upem));
  } else {
    m.Ascent = Scale(face->ascender, upem);
    m.Descent = std::abs(Scale(face->descender, upem));
  }
  m.BBoxLeft = Scale(face->bbox.xMin, upem);
  m.BBoxBottom = Scale(face->bbox.yMin, upem);
  m.BBoxRight = Scale(face->bbox.xMax, upem);
  m.BBoxTop = Scale(face->bbox.yMax, upem);
  m.ItalicAngle = post ? static_cast<double>(post->italicAngle) / 65536.0 : 0;
  m.AvgWidth = os2 && os2->version != 0xFFFF ? Scale(os2->xAvgCharWidth, upem) : 0;
  m.MaxWidth = Scale(face->max_advance_width, upem);
  m.FixedPitch = FT_IS_FIXED_WIDTH(face);
  FT_ULong glyfLength = 0;
  m.TrueTypeOutlines = FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyfLength) == 0;
  const std::vector<std::string> families = FaceFamilies(face);
  m.FamilyName = families.empty() ? std::string() : families.front();
  ReadFaceTableMetrics([face](const char tag[4]) { return SfntTable(face, tag); }, m);
  return std::make_unique<TSystemFont>(std::move(impl));
}

}  // namespace

bool TSystemFont::FontFile(std::string& data, int32_t& faceIndex) const {
  data.clear();
  faceIndex = -1;
  std::FILE* f = std::fopen(impl_->File.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && static_cast<unsigned long>(size) <= limits::kMaxFontFileSize &&
       std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    data.resize(static_cast<std::size_t>(size));
    ok = std::fread(data.data(), 1, data.size(), f) == data.size();
  }
  std::fclose(f);
  if (!ok) {
    data.clear();
    return false;
  }
  faceIndex = impl_->Index;
  return true;
}

std::string TSystemFont::Table(const char tag[4]) const { return SfntTable(impl_->Face.get(), tag); }

std::vector<int32_t> TSystemFont::AdvanceWidths(const std::vector<char32_t>& chars) const {
  std::vector<int32_t> widths(chars.size(), -1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const FT_UInt glyph = impl_->GlyphOf(chars[i]);
    FT_Fixed advance = 0;
    if (glyph == 0 || FT_Get_Advance(impl_->Face.get(), glyph, FT_LOAD_NO_SCALE, &advance) != 0)
      continue;
    widths[i] = Scale(static_cast<double>(advance), impl_->Upem);
  }
  return widths;
}

std::vector<TSystemKerningPair> TSystemFont::KerningPairs(
    const std::vector<char32_t>& chars) const {
  std::vector<TSystemKerningPair> pairs;
  FT_Face face = impl_->Face.get();
  if (!FT_HAS_KERNING(face)) return pairs;
  // Every ordered pair of the characters that have glyphs: FreeType looks
  // each up in the kerning table by binary search.
  std::vector<std::pair<char32_t, FT_UInt>> glyphs;
  for (char32_t c : chars)
    if (const FT_UInt g = impl_->GlyphOf(c)) glyphs.emplace_back(c, g);
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  if (glyphs.size() > limits::kMaxKerningCharacters) glyphs.resize(limits::kMaxKerningCharacters);
  for (const auto& [first, left] : glyphs) {
    for (const auto& [second, right] : glyphs) {
      FT_Vector kern{};
      if (FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &kern) != 0 || kern.x == 0)
        continue;
      const int32_t amount = Scale(static_cast<double>(kern.x), impl_->Upem);
      if (amount != 0) pairs.push_back({first, second, amount});
    }
  }
  return pairs;
}

bool TSystemFont::GlyphOutline(char32_t c, TGlyphOutline& out) const {
  out = TGlyphOutline();
  FT_Face face = impl_->Face.get();
  const FT_UInt glyph = impl_->GlyphOf(c);
  if (glyph == 0 ||
      FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return false;
  const FT_GlyphSlot slot = face->glyph;
  out.AdvanceWidth = Scale(static_cast<double>(slot->metrics.horiAdvance), impl_->Upem);
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return slot->format == FT_GLYPH_FORMAT_NONE ||
                                                      slot->outline.n_points == 0;
  const FT_Outline& outline = slot->outline;
  if (outline.n_points < 0 || static_cast<std::size_t>(outline.n_points) > limits::kMaxGlyphOutlinePoints)
    return false;
  auto point = [&](int i) {
    return TOutlinePoint{impl_->S(static_cast<double>(outline.points[i].x)),
                         impl_->S(static_cast<double>(outline.points[i].y))};
  };
  auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i]); };
  int first = 0;
  for (int k = 0; k < outline.n_contours; ++k) {
    const int last = outline.contours[k];
    if (last < first || last >= outline.n_points) return false;
    TOutlineContour contour;
    // Where the contour starts: its first on-curve point; when it has none
    // at either end, the midpoint of its last and first (quadratic) points.
    int from = first, to = last;
    if (tag(first) == FT_CURVE_TAG_ON) {
      contour.Start = point(first);
      from = first + 1;
    } else if (tag(last) == FT_CURVE_TAG_ON) {
      contour.Start = point(last);
      to = last - 1;
    } else {
      const TOutlinePoint a = point(last), b = point(first);
      contour.Start = {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
    }
    std::vector<TOutlinePoint> pending;  // control points waiting for their end
    char pendingKind = 0;                // 'q' quadratic, 'c' cubic
    auto onCurve = [&](const TOutlinePoint& p) {
      if (pendingKind == 'q') {
        pending.push_back(p);
        contour.Segments.push_back({TOutlineSegmentKind::QSpline, std::move(pending)});
      } else if (pendingKind == 'c') {
        pending.push_back(p);
        // Pairs of control points each end at an on-curve point; a broken
        // cubic run (not two controls) is drawn as lines.
        if (pending.size() == 3)
          contour.Segments.push_back({TOutlineSegmentKind::Cubic, std::move(pending)});
        else
          contour.Segments.push_back({TOutlineSegmentKind::Line, std::move(pending)});
      } else if (!contour.Segments.empty() &&
                 contour.Segments.back().Kind == TOutlineSegmentKind::Line) {
        contour.Segments.back().Points.push_back(p);
      } else {
        contour.Segments.push_back({TOutlineSegmentKind::Line, {p}});
      }
      pending.clear();
      pendingKind = 0;
    };
    for (int i = from; i <= to; ++i) {
      const int t = tag(i);
      if (t == FT_CURVE_TAG_ON) {
        onCurve(point(i));
      } else if (t == FT_CURVE_TAG_CONIC) {
        if (pendingKind == 'c') onCurve(pending.back());
        pendingKind = 'q';
        pending.push_back(point(i));
      } else {
        if (pendingKind == 'q') onCurve(pending.back());
        pendingKind = 'c';
        pending.push_back(point(i));
        if (pending.size() > 2) return false;
      }
    }
    // Back to the start: a pending curve ends there; a straight closing
    // line is implied.
    if (pendingKind) onCurve(contour.Start);
    out.Contours.push_back(std::move(contour));
    first = last + 1;
  }
  return out.PointCount() <= limits::kMaxGlyphOutlinePoints;
}

std::unique_ptr<TSystemFont> OpenSystemFont(const std::string& family, TFontStyle style,
                                            uint8_t charSet) {
  if (family.empty() || family.find('\0') != std::string::npos) return nullptr;
  std::vector<TCandidate> candidates;
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    for (const auto& [id, file] : Registry())
      for (const TRegisteredFace& face : file.Faces)
        for (const std::string& name : face.Families)
          if (SameFamily(name, family)) {
            candidates.push_back(face.Face);
            break;
          }
  }
  AddFontconfigCandidates(family, candidates);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [style](const TCandidate& a, const TCandidate& b) {
                     return StyleDistance(a, style) < StyleDistance(b, style);
                   });
  // Faces equally close to the style are versions of one face (from two
  // packages, or two registered files; a registered file comes before an
  // installed one): the highest revision first, then by file name,
  // whatever order fontconfig or the registrations list them in.
  std::size_t tied = 1;
  while (tied < candidates.size() &&
         StyleDistance(candidates[tied], style) == StyleDistance(candidates[0], style))
    ++tied;
  if (tied > 1 && tied <= kMostComparedVersions) {
    std::vector<std::pair<uint32_t, std::size_t>> order;
    for (std::size_t i = 0; i < tied; ++i) order.emplace_back(CandidateRevision(candidates[i]), i);
    std::vector<TCandidate> sorted;
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      return FileName(candidates[a.second].File) < FileName(candidates[b.second].File);
    });
    for (const auto& [revision, i] : order) sorted.push_back(candidates[i]);
    std::copy(sorted.begin(), sorted.end(), candidates.begin());
  }
  for (const TCandidate& candidate : candidates)
    if (auto font = OpenFace(candidate, charSet)) return font;
  return nullptr;
}

// ---- registered files

struct TFontFileRegistration::Impl {
  uint64_t Id = 0;
  std::string Family;
};

TFontFileRegistration::TFontFileRegistration(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
TFontFileRegistration::~TFontFileRegistration() {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry().erase(impl_->Id);
}
const std::string& TFontFileRegistration::FamilyName() const { return impl_->Family; }

// FreeType reads the family names itself; no scratch file is needed.
std::unique_ptr<TFontFileRegistration> RegisterFontFile(const std::string& path,
                                                        const std::string& /*scratchFile*/,
                                                        const TFontFileCheck& check) {
  std::string data;
  if (path.empty() || !check || !ReadWholeFile(path, data) ||
      data.size() > limits::kMaxFontFileSize || check(data).empty())
    return nullptr;
  data = std::string();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  LibraryPtr own(library);
  TRegisteredFile file;
  FT_Long faces = 1;
  for (FT_Long i = 0; i < faces && i < limits::kMaxCollectionFaces; ++i) {
    FT_Face raw = nullptr;
    if (FT_New_Face(library, path.c_str(), i, &raw) != 0) break;
    FacePtr face(raw);
    faces = face->num_faces;
    if (!FT_IS_SFNT(raw) || !FT_IS_SCALABLE(raw)) continue;
    TRegisteredFace entry;
    entry.Face.File = path;
    entry.Face.Index = static_cast<int>(i);
    entry.Face.Registered = true;
    entry.Face.Weight = (raw->style_flags & FT_STYLE_FLAG_BOLD) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    entry.Face.Italic = (raw->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    entry.Families = FaceFamilies(raw);
    if (!entry.Families.empty()) file.Faces.push_back(std::move(entry));
  }
  if (file.Faces.empty()) return nullptr;
  auto impl = std::make_unique<TFontFileRegistration::Impl>();
  impl->Family = file.Faces.front().Families.front();
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    impl->Id = NextRegistrationId();
    Registry().emplace(impl->Id, std::move(file));
  }
  return std::make_unique<TFontFileRegistration>(std::move(impl));
}

}  // namespace kestrel::platform
