// The font service on Windows: GDI. A face is opened as a font 1000 units
// high (lfHeight -1000, so that its em is 1000 device units) in a memory
// device context, and read with GetOutlineTextMetrics, GetFontData,
// GetCharWidthI, GetKerningPairs and GetGlyphOutline (unhinted).
//
// How a family is found: GDI would create a font for any name, choosing a
// substitute when the family is missing. So the family must first be
// listed by EnumFontFamiliesEx for the character set (any set for the
// default, Mac and OEM sets) as a TrueType or OpenType family, and the face
// GDI then selects must carry that family name (GetTextFace, compared
// without regard to case). Files registered with RegisterFontFile are
// private font resources of the process and are found the same way.
#include "platform/Win32.h"

#include <algorithm>
#include <cstring>

#include "Limits.h"
#include "platform/Files.h"
#include "platform/Fonts.h"

namespace kestrel::platform {

namespace {

std::wstring Widen(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Utf8(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

// GetFontData's table tag: the four letters read as a little-endian word.
DWORD TableTag(const char tag[4]) {
  return static_cast<DWORD>(static_cast<unsigned char>(tag[0])) |
         static_cast<DWORD>(static_cast<unsigned char>(tag[1])) << 8 |
         static_cast<DWORD>(static_cast<unsigned char>(tag[2])) << 16 |
         static_cast<DWORD>(static_cast<unsigned char>(tag[3])) << 24;
}

struct TEnumResult {
  bool Found = false;
};

// Outline fonts only: TrueType, and OpenType with PostScript outlines (which
// GDI may list as device fonts); not raster fonts.
int CALLBACK OnFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD fontType, LPARAM param) {
  if (!(fontType & RASTER_FONTTYPE)) reinterpret_cast<TEnumResult*>(param)->Found = true;
  return 1;
}

double FromFixed(const FIXED& f) { return f.value + f.fract / 65536.0; }

// One table of the font selected into `dc`, or empty.
std::string DcTable(HDC dc, const char tag[4]) {
  const DWORD size = ::GetFontData(dc, TableTag(tag), 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0 || size > limits::kMaxFontFileSize) return {};
  std::string out(size, '\0');
  if (::GetFontData(dc, TableTag(tag), 0, out.data(), size) != size) return {};
  return out;
}

}  // namespace

struct TSystemFont::Impl {
  HDC Dc = nullptr;
  HFONT Font = nullptr;
  HGDIOBJ Previous = nullptr;
  TSystemFontMetrics Metrics;

  ~Impl() {
    if (Dc && Previous) ::SelectObject(Dc, Previous);
    if (Font) ::DeleteObject(Font);
    if (Dc) ::DeleteDC(Dc);
  }

  // The glyph of a character, or 0xFFFF when the face has none. GDI names
  // characters of the Basic Multilingual Plane only.
  WORD GlyphOf(char32_t c) const {
    if (c == 0 || c > 0xFFFF) return 0xFFFF;
    const wchar_t unit = static_cast<wchar_t>(c);
    WORD glyph = 0xFFFF;
    if (::GetGlyphIndicesW(Dc, &unit, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
      return 0xFFFF;
    return glyph;
  }
};

TSystemFont::TSystemFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TSystemFont::~TSystemFont() = default;

const TSystemFontMetrics& TSystemFont::Metrics() const { return impl_->Metrics; }

std::unique_ptr<TSystemFont> OpenSystemFont(const std::string& family, TFontStyle style,
                                            uint8_t charSet) {
  const std::wstring name = Widen(family, CP_UTF8);
  if (name.empty() || name.size() >= LF_FACESIZE || name.find(L'\0') != std::wstring::npos)
    return nullptr;
  auto impl = std::make_unique<TSystemFont::Impl>();
  impl->Dc = ::CreateCompatibleDC(nullptr);
  if (!impl->Dc) return nullptr;

  LOGFONTW wanted{};
  const bool anySet = charSet == charset::kDefault || charSet == charset::kMac ||
                      charSet == charset::kOem;
  wanted.lfCharSet = anySet ? DEFAULT_CHARSET : charSet;
  std::memcpy(wanted.lfFaceName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  TEnumResult listed;
  ::EnumFontFamiliesExW(impl->Dc, &wanted, OnFamily, reinterpret_cast<LPARAM>(&listed), 0);
  if (!listed.Found) return nullptr;

  LOGFONTW lf = wanted;
  lf.lfHeight = -1000;
  lf.lfWeight = style == TFontStyle::Bold || style == TFontStyle::BoldItalic ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style == TFontStyle::Italic || style == TFontStyle::BoldItalic;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  impl->Font = ::CreateFontIndirectW(&lf);
  if (!impl->Font) return nullptr;
  impl->Previous = ::SelectObject(impl->Dc, impl->Font);
  if (!impl->Previous || impl->Previous == HGDI_ERROR) {
    impl->Previous = nullptr;
    return nullptr;
  }
  wchar_t face[LF_FACESIZE + 1] = {};
  if (::GetTextFaceW(impl->Dc, LF_FACESIZE, face) <= 0 || ::lstrcmpiW(face, name.c_str()) != 0)
    return nullptr;
  const int faceLength = ::lstrlenW(face);

  const UINT size = ::GetOutlineTextMetricsW(impl->Dc, 0, nullptr);
  if (size < sizeof(OUTLINETEXTMETRICW)) return nullptr;
  std::vector<char> buffer(size);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
  if (::GetOutlineTextMetricsW(impl->Dc, size, otm) == 0) return nullptr;
  TSystemFontMetrics& m = impl->Metrics;
  m.Ascent = otm->otmAscent;
  m.Descent = std::abs(otm->otmDescent);
  m.BBoxLeft = otm->otmrcFontBox.left;
  m.BBoxTop = otm->otmrcFontBox.top;
  m.BBoxRight = otm->otmrcFontBox.right;
  m.BBoxBottom = otm->otmrcFontBox.bottom;
  m.ItalicAngle = otm->otmItalicAngle / 10.0;
  m.AvgWidth = otm->otmTextMetrics.tmAveCharWidth;
  m.MaxWidth = otm->otmTextMetrics.tmMaxCharWidth;
  m.CharSet = otm->otmTextMetrics.tmCharSet;
  m.Symbolic = m.CharSet == SYMBOL_CHARSET;
  if (charSet == charset::kSymbol && !m.Symbolic) return nullptr;
  // The "fixed pitch" bit of GDI is set for fonts of variable pitch.
  m.FixedPitch = (otm->otmTextMetrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  m.TrueTypeOutlines = ::GetFontData(impl->Dc, TableTag("glyf"), 0, nullptr, 0) != GDI_ERROR;
  m.FamilyName = Utf8(face, faceLength);
  ReadFaceTableMetrics([dc = impl->Dc](const char tag[4]) { return DcTable(dc, tag); }, m);
  if (const char32_t probe = CharsetProbeCharacter(charSet); probe && !m.Symbolic)
    if (impl->GlyphOf(probe) == 0xFFFF) return nullptr;
  return std::make_unique<TSystemFont>(std::move(impl));
}

bool TSystemFont::FontFile(std::string& data, int32_t& faceIndex) const {
  data.clear();
  faceIndex = -1;
  // A face of a collection: the whole collection ("ttcf"); GDI does not
  // tell which face it is.
  DWORD tag = TableTag("ttcf");
  DWORD size = ::GetFontData(impl_->Dc, tag, 0, nullptr, 0);
  if (size == GDI_ERROR) {
    tag = 0;
    size = ::GetFontData(impl_->Dc, 0, 0, nullptr, 0);
    faceIndex = 0;
  }
  if (size == GDI_ERROR || size == 0 || size > limits::kMaxFontFileSize) {
    faceIndex = -1;
    return false;
  }
  data.resize(size);
  if (::GetFontData(impl_->Dc, tag, 0, data.data(), size) != size) {
    data.clear();
    faceIndex = -1;
    return false;
  }
  return true;
}

std::string TSystemFont::Table(const char tag[4]) const { return DcTable(impl_->Dc, tag); }

std::vector<int32_t> TSystemFont::AdvanceWidths(const std::vector<char32_t>& chars) const {
  std::vector<int32_t> widths(chars.size(), -1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    WORD glyph = impl_->GlyphOf(chars[i]);
    INT width = 0;
    if (glyph == 0xFFFF || !::GetCharWidthI(impl_->Dc, 0, 1, &glyph, &width)) continue;
    widths[i] = width;
  }
  return widths;
}

std::vector<TSystemKerningPair> TSystemFont::KerningPairs(
    const std::vector<char32_t>& chars) const {
  std::vector<TSystemKerningPair> pairs;
  const DWORD count = ::GetKerningPairsW(impl_->Dc, 0, nullptr);
  if (count == 0 || count > 0x100000) return pairs;
  std::vector<KERNINGPAIR> all(count);
  const DWORD got = ::GetKerningPairsW(impl_->Dc, count, all.data());
  if (got == 0 || got > count) return pairs;
  std::vector<char32_t> wanted(chars);
  std::sort(wanted.begin(), wanted.end());
  if (wanted.size() > limits::kMaxKerningCharacters) wanted.resize(limits::kMaxKerningCharacters);
  auto has = [&](char32_t c) { return std::binary_search(wanted.begin(), wanted.end(), c); };
  for (DWORD i = 0; i < got; ++i)
    if (all[i].iKernAmount != 0 && has(all[i].wFirst) && has(all[i].wSecond))
      pairs.push_back({all[i].wFirst, all[i].wSecond, all[i].iKernAmount});
  return pairs;
}

bool TSystemFont::GlyphOutline(char32_t c, TGlyphOutline& out) const {
  out = TGlyphOutline();
  if (impl_->GlyphOf(c) == 0xFFFF) return false;
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS metrics{};
  const UINT format = GGO_NATIVE | GGO_UNHINTED;
  const DWORD size = ::GetGlyphOutlineW(impl_->Dc, static_cast<UINT>(c), format, &metrics, 0,
                                        nullptr, &identity);
  if (size == GDI_ERROR) return false;
  out.AdvanceWidth = metrics.gmCellIncX;
  if (size == 0) return true;  // a glyph without contours (a space)
  // Each point takes 8 bytes, so the buffer tells the most points.
  if (size / sizeof(POINTFX) > limits::kMaxGlyphOutlinePoints * 2) return false;
  std::vector<char> buffer(size);
  if (::GetGlyphOutlineW(impl_->Dc, static_cast<UINT>(c), format, &metrics, size, buffer.data(),
                         &identity) == GDI_ERROR)
    return false;
  auto point = [](const POINTFX& p) { return TOutlinePoint{FromFixed(p.x), FromFixed(p.y)}; };
  std::size_t at = 0;
  while (at + sizeof(TTPOLYGONHEADER) <= size) {
    TTPOLYGONHEADER header;
    std::memcpy(&header, buffer.data() + at, sizeof header);
    if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof header || header.cb > size - at)
      return false;
    TOutlineContour contour;
    contour.Start = point(header.pfxStart);
    std::size_t curve = at + sizeof header;
    const std::size_t end = at + header.cb;
    while (curve + offsetof(TTPOLYCURVE, apfx) <= end) {
      WORD type = 0, count = 0;
      std::memcpy(&type, buffer.data() + curve + offsetof(TTPOLYCURVE, wType), sizeof type);
      std::memcpy(&count, buffer.data() + curve + offsetof(TTPOLYCURVE, cpfx), sizeof count);
      const std::size_t points = curve + offsetof(TTPOLYCURVE, apfx);
      if (count == 0 || count > (end - points) / sizeof(POINTFX)) return false;
      TOutlineSegment segment;
      segment.Kind = type == TT_PRIM_LINE      ? TOutlineSegmentKind::Line
                     : type == TT_PRIM_QSPLINE ? TOutlineSegmentKind::QSpline
                                               : TOutlineSegmentKind::Cubic;
      if (type != TT_PRIM_LINE && type != TT_PRIM_QSPLINE && type != TT_PRIM_CSPLINE) return false;
      if (segment.Kind == TOutlineSegmentKind::Cubic && count % 3 != 0) return false;
      for (WORD k = 0; k < count; ++k) {
        POINTFX p;
        std::memcpy(&p, buffer.data() + points + k * sizeof(POINTFX), sizeof p);
        segment.Points.push_back(point(p));
      }
      contour.Segments.push_back(std::move(segment));
      curve = points + count * sizeof(POINTFX);
    }
    out.Contours.push_back(std::move(contour));
    at = end;
  }
  return out.PointCount() <= limits::kMaxGlyphOutlinePoints;
}

// ---- registered files

struct TFontFileRegistration::Impl {
  std::string Path;
  std::string Family;
  ~Impl() {
    if (!Path.empty()) ::RemoveFontResourceExA(Path.c_str(), FR_PRIVATE, nullptr);
  }
};

TFontFileRegistration::TFontFileRegistration(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
TFontFileRegistration::~TFontFileRegistration() = default;
const std::string& TFontFileRegistration::FamilyName() const { return impl_->Family; }

namespace {

// The family name GDI gives in a scalable font resource file made for the
// font file: the text after "FONTRES:" up to the next zero byte, in the
// system code page. Empty when GDI makes no such file.
std::wstring FamilyFromResourceFile(const std::string& path, const std::string& scratchFile) {
  if (scratchFile.empty()) return {};
  if (FileExists(scratchFile)) RemoveFile(scratchFile);
  if (!::CreateScalableFontResourceA(0, scratchFile.c_str(), path.c_str(), nullptr)) return {};
  std::string resource;
  const bool read = ReadWholeFile(scratchFile, resource);
  RemoveFile(scratchFile);
  if (!read) return {};
  const std::size_t marker = resource.find("FONTRES:");
  if (marker == std::string::npos) return {};
  const std::size_t start = marker + 8;
  const std::size_t end = resource.find('\0', start);
  if (end == std::string::npos || end == start) return {};
  return Widen(resource.substr(start, end - start), CP_ACP);
}

// True when GDI lists a TrueType or OpenType family of that name.
bool FamilyListed(const std::wstring& family) {
  if (family.empty() || family.size() >= LF_FACESIZE) return false;
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (!dc) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::memcpy(wanted.lfFaceName, family.c_str(), (family.size() + 1) * sizeof(wchar_t));
  TEnumResult listed;
  ::EnumFontFamiliesExW(dc, &wanted, OnFamily, reinterpret_cast<LPARAM>(&listed), 0);
  ::DeleteDC(dc);
  return listed.Found;
}

}  // namespace

std::unique_ptr<TFontFileRegistration> RegisterFontFile(const std::string& path,
                                                        const std::string& scratchFile,
                                                        const TFontFileCheck& check) {
  std::string data;
  if (path.empty() || !check || !ReadWholeFile(path, data) ||
      data.size() > limits::kMaxFontFileSize)
    return nullptr;
  const std::string ownFamily = check(data);
  data = std::string();
  if (ownFamily.empty()) return nullptr;
  const std::wstring fromResource = FamilyFromResourceFile(path, scratchFile);
  if (::AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr) == 0) return nullptr;
  auto impl = std::make_unique<TFontFileRegistration::Impl>();
  impl->Path = path;  // withdrawn with `impl` on every way out
  std::wstring family = fromResource;
  if (!FamilyListed(family)) family = Widen(ownFamily, CP_UTF8);
  if (!FamilyListed(family)) return nullptr;
  impl->Family = Utf8(family.c_str(), static_cast<int>(family.size()));
  return std::make_unique<TFontFileRegistration>(std::move(impl));
}

}  // namespace kestrel::platform
