/*
 * Reads a TrueType or OpenType font, or one face of a collection, held in memory, and answers
 * questions from its head, maxp, name, cmap, hhea, hmtx and kern tables. Every read goes through
 * big-endian helpers that give 0 outside the data, so bad offsets in a malformed file turn into
 * zero values instead of reads past the end. Open resets the object, finds the chosen face's table
 * directory and copies its entries; Table, and every query built on it, returns nothing until an
 * Open has succeeded. CheckedFontFamily opens each face and demands the tables a font needs before
 * it returns the first face's family name. StandaloneFont rebuilds one collection face as a
 * single-font file.
 */
#include "fonts/TrueType.h"

#include <algorithm>

#include "Limits.h"
#include "Utf8.h"

namespace kestrel {

namespace {

// Big-endian reads that give 0 past the end of the data.
uint16_t U16(std::string_view d, std::size_t at) {
  // Written as a subtraction so that at + 2 cannot overflow; an `at` equal to the size, or one
  // byte short of it, gives 0.
  if (at > d.size() || d.size() - at < 2) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) << 8 |
                               static_cast<unsigned char>(d[at + 1]));
}
int16_t S16(std::string_view d, std::size_t at) { return static_cast<int16_t>(U16(d, at)); }
uint32_t U32(std::string_view d, std::size_t at) {
  // Two separate reads: with only three bytes left, the high half comes from the first two and the
  // low half is 0.
  return static_cast<uint32_t>(U16(d, at)) << 16 | U16(d, at + 2);
}
bool Fits(std::string_view d, std::size_t at, std::size_t length) {
  // Checks `at` first and then compares `length` with what remains, so no sum can overflow.
  return at <= d.size() && length <= d.size() - at;
}

// Packs four characters big-endian; callers pass four-character tags, and Table checks the length
// itself.
constexpr uint32_t Tag(std::string_view t) {
  return static_cast<uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(t[3]));
}

bool IsFontVersion(uint32_t v) {
  // The sfnt versions accepted for a single font's header.
  return v == 0x00010000 || v == Tag("true") || v == Tag("OTTO") || v == Tag("typ1");
}


void PutU16(std::string& out, uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v >> 16);
  PutU16(out, v & 0xFFFF);
}

}  // namespace

int32_t TTrueTypeFile::FaceCount(std::string_view data) {
  const uint32_t version = U32(data, 0);
  // A collection: its header is 12 bytes, with the face count at offset 8.
  if (data.size() >= 12 && version == Tag("ttcf")) {
    const uint32_t count = U32(data, 8);
    // Each face needs its 4-byte offset after the 12-byte header.
    if (count == 0 || count > (data.size() - 12) / 4) return 0;
    return static_cast<int32_t>(count);
  }
  // A single font counts as one face; anything else counts as none.
  return data.size() >= 12 && IsFontVersion(version) ? 1 : 0;
}

bool TTrueTypeFile::Open(std::string_view data, int32_t faceIndex) {
  *this = TTrueTypeFile();
  const int32_t faces = FaceCount(data);
  // Also rejects data that is not a font, because FaceCount gives 0 for it.
  if (faceIndex < 0 || faceIndex >= faces) return false;
  std::size_t directory = 0;
  if (U32(data, 0) == Tag("ttcf")) {
    collection_ = true;
    // The face's directory offset sits at 12 + 4 × index. FaceCount has already checked that this
    // slot lies inside the data, but not the offset read from it.
    directory = U32(data, 12 + 4 * static_cast<std::size_t>(faceIndex));
  }
  if (!Fits(data, directory, 12)) return false;
  version_ = U32(data, directory);
  if (!IsFontVersion(version_)) return false;
  const uint16_t count = U16(data, directory + 4);
  // Each directory entry is 16 bytes: tag, checksum, offset and length. Ten tables need 160 bytes
  // after the header. The ranges the entries point to are checked later, by Table and TablesFit.
  if (!Fits(data, directory + 12, std::size_t{count} * 16)) return false;
  tables_.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    const std::size_t at = directory + 12 + std::size_t{i} * 16;
    tables_.push_back({U32(data, at), U32(data, at + 4), U32(data, at + 8), U32(data, at + 12)});
  }
  data_ = data;
  face_ = faceIndex;
  // Set last: any earlier return leaves the freshly reset object, which is not open.
  open_ = true;
  return true;
}

std::string_view TTrueTypeFile::Table(std::string_view tag) const {
  if (!open_ || tag.size() != 4) return {};
  const uint32_t t = Tag(tag);
  // The first entry with the tag decides. If its range lies outside the data, the result is empty
  // and no later entry is tried.
  for (const TEntry& e : tables_)
    if (e.Tag == t) return Fits(data_, e.Offset, e.Length) ? data_.substr(e.Offset, e.Length)
                                                           : std::string_view();
  return {};
}

std::vector<std::string> TTrueTypeFile::TableTags() const {
  std::vector<std::string> tags;
  for (const TEntry& e : tables_) {
    std::string t;
    PutU32(t, e.Tag);
    tags.push_back(t);
  }
  return tags;
}

int32_t TTrueTypeFile::UnitsPerEm() const {
  const std::string_view head = Table("head");
  // unitsPerEm sits at offset 18. Values outside 16 to 16384 give 0, which CheckedFontFamily
  // treats as unusable.
  if (head.size() < 54) return 0;
  const uint16_t upem = U16(head, 18);
  return upem >= 16 && upem <= 16384 ? upem : 0;
}

bool TTrueTypeFile::FontBox(int32_t& xMin, int32_t& yMin, int32_t& xMax, int32_t& yMax) const {
  const std::string_view head = Table("head");
  if (head.size() < 54) return false;
  // The signed xMin, yMin, xMax and yMax fields. On false, the outputs are left untouched.
  xMin = S16(head, 36);
  yMin = S16(head, 38);
  xMax = S16(head, 40);
  yMax = S16(head, 42);
  return true;
}

int32_t TTrueTypeFile::GlyphCount() const {
  const std::string_view maxp = Table("maxp");
  // numGlyphs is at offset 4.
  return maxp.size() >= 6 ? U16(maxp, 4) : 0;
}

std::string TTrueTypeFile::Name(uint16_t nameId) const {
  const std::string_view name = Table("name");
  if (name.size() < 6) return {};
  const uint16_t count = U16(name, 2);
  // The string storage offset, counted from the start of the table.
  const std::size_t strings = U16(name, 4);
  // Ranks: 0 Windows Unicode US English, 1 other Unicode, 2 Mac Roman.
  int best = 3;
  std::string result;
  for (uint16_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + std::size_t{i} * 12;
    if (!Fits(name, at, 12)) break;
    if (U16(name, at + 6) != nameId) continue;
    const uint16_t platform = U16(name, at), encoding = U16(name, at + 2);
    const uint16_t language = U16(name, at + 4);
    // A record's string offset counts from the storage area, not from the table.
    const std::size_t length = U16(name, at + 8), offset = strings + U16(name, at + 10);
    if (!Fits(name, offset, length)) continue;
    const std::string_view text = name.substr(offset, length);
    int rank;
    if (platform == 3 && (encoding == 1 || encoding == 10 || encoding == 0))
      rank = language == 0x0409 ? 0 : 1;
    else if (platform == 0)
      rank = 1;
    else if (platform == 1 && encoding == 0)
      rank = 2;
    else
      continue;
    // Equal ranks do not replace, so the first usable record of the best rank is kept.
    if (rank >= best) continue;
    std::string out;
    if (rank < 2) {
      // UTF-16BE decoding; a trailing odd byte is dropped.
      for (std::size_t k = 0; k + 1 < text.size(); k += 2) {
        char32_t c = U16(text, k);
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
        // surrogate with no low one after it goes to AppendUtf8 unchanged.
        if (c >= 0xD800 && c < 0xDC00 && k + 3 < text.size()) {
          const char32_t low = U16(text, k + 2);
          if (low >= 0xDC00 && low < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            k += 2;
          }
        }
        if (c != 0) AppendUtf8(out, c);
      }
    } else {
      // Zero bytes are dropped; where char is signed, so are bytes of 0x80 and above.
      for (char ch : text)
        if (ch > 0) out += ch;
    }
    // A record that decodes to nothing does not become the best, so a later record of a worse rank
    // can still win.
    if (out.empty()) continue;
    best = rank;
    result = std::move(out);
  }
  return result;
}

TTrueTypeFile::TCmapChoice TTrueTypeFile::ChooseCmap() const {
  TCmapChoice choice;
  const std::string_view cmap = Table("cmap");
  if (cmap.size() < 4) return choice;
  const uint16_t count = U16(cmap, 2);
  // 99 means no subtable chosen yet.
  int best = 99;
  for (uint16_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + std::size_t{i} * 8;
    if (!Fits(cmap, at, 8)) break;
    const uint16_t platform = U16(cmap, at), encoding = U16(cmap, at + 2);
    const std::size_t offset = U32(cmap, at + 4);
    if (!Fits(cmap, offset, 4)) continue;
    const uint16_t format = U16(cmap, offset);
    // Only the formats GlyphOf can read are considered.
    if (format != 4 && format != 12 && format != 0 && format != 6) continue;
    // Full Unicode first, then the Basic Multilingual Plane, then symbol.
    int rank;
    bool symbol = false;
    if (platform == 3 && encoding == 10) rank = 0;
    else if (platform == 0 && (encoding == 4 || encoding == 6)) rank = 1;
    else if (platform == 3 && encoding == 1) rank = 2;
    else if (platform == 0) rank = 3;
    else if (platform == 3 && encoding == 0) rank = 4, symbol = true;
    else continue;
    if (rank < best) {
      best = rank;
      choice = {offset, format, symbol, true};
    }
  }
  return choice;
}

// True only when the chosen subtable is the Windows symbol one, that is, when no Unicode subtable
// outranks it.
bool TTrueTypeFile::IsSymbolFont() const { return ChooseCmap().Symbol; }

uint32_t TTrueTypeFile::GlyphOf(char32_t c) const {
  // The cmap choice is made again on every call.
  const TCmapChoice choice = ChooseCmap();
  if (!choice.Found) return 0;
  const std::string_view sub = Table("cmap").substr(choice.Offset);
  switch (choice.Format) {
    case 0: {
      // Format 0 is a 6-byte header followed by 256 one-byte glyph ids.
      if (c > 255 || sub.size() < 6 + 256) return 0;
      return static_cast<unsigned char>(sub[6 + c]);
    }
    case 6: {
      const uint16_t first = U16(sub, 6), count = U16(sub, 8);
      // c - first is computed only once c >= first is known, so it cannot wrap.
      if (c < first || c - first >= count || !Fits(sub, 10, std::size_t{count} * 2)) return 0;
      return U16(sub, 10 + 2 * (c - first));
    }
    case 4: {
      if (c > 0xFFFF) return 0;
      // The subtable's 16-bit length is wrong in some large fonts; the
      // arrays are read wherever they lie within the table.
      const std::string_view s = sub;
      const std::size_t segments = U16(s, 6) / 2;
      // endCode array at 14, a 2-byte pad, then startCode, idDelta and idRangeOffset. With 3
      // segments: ends 14, starts 22, deltas 28, ranges 34, and the check needs bytes 34 to 40.
      const std::size_t ends = 14, starts = ends + 2 * segments + 2;
      const std::size_t deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
      if (!Fits(s, ranges, 2 * segments)) return 0;
      // The segments are sorted by end code: binary search.
      std::size_t lo = 0, hi = segments;
      // Lower bound: the first segment whose end code is at least c.
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (U16(s, ends + 2 * mid) < c) lo = mid + 1;
        else hi = mid;
      }
      if (lo == segments) return 0;
      const uint16_t start = U16(s, starts + 2 * lo);
      if (c < start) return 0;
      const uint16_t delta = U16(s, deltas + 2 * lo), range = U16(s, ranges + 2 * lo);
      // The delta is added modulo 65536.
      if (range == 0) return (c + delta) & 0xFFFF;
      // idRangeOffset counts in bytes from its own slot. A position past the table reads as 0,
      // which means no glyph.
      const std::size_t at = ranges + 2 * lo + range + 2 * (c - start);
      const uint16_t glyph = U16(s, at);
      // Glyph 0 stays 0; any other id gets the delta, again modulo 65536.
      return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
    }
    case 12: {
      const uint32_t groups = U32(sub, 12);
      // The count is capped inside the product so that 12 × groups cannot overflow.
      if (!Fits(sub, 16, std::size_t{12} * std::min<uint32_t>(groups, 0x10000000))) return 0;
      std::size_t lo = 0, hi = groups;
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // Each 12-byte group holds start, end and start glyph; this searches on the end code.
        if (U32(sub, 16 + 12 * mid + 4) < c) lo = mid + 1;
        else hi = mid;
      }
      if (lo == groups) return 0;
      const std::size_t at = 16 + 12 * lo;
      const uint32_t start = U32(sub, at);
      if (c < start) return 0;
      // The result is not checked against the glyph count.
      return U32(sub, at + 8) + (c - start);
    }
  }
  return 0;
}

int32_t TTrueTypeFile::AdvanceWidth(uint32_t glyph) const {
  const std::string_view hhea = Table("hhea"), hmtx = Table("hmtx");
  // -1 means no metrics, unlike a width of 0.
  if (hhea.size() < 36 || hmtx.empty()) return -1;
  const uint16_t metrics = U16(hhea, 34);
  if (metrics == 0) return -1;
  // Glyphs past numberOfHMetrics share the last advance: with 100 metrics, glyph 250 reads entry
  // 99.
  const std::size_t index = std::min<std::size_t>(glyph, metrics - 1u);
  // Each entry is 4 bytes, the advance first.
  if (!Fits(hmtx, index * 4, 2)) return -1;
  return U16(hmtx, index * 4);
}

std::vector<TGlyphKerningPair> TTrueTypeFile::KerningPairs() const {
  std::vector<TGlyphKerningPair> pairs;
  const std::string_view kern = Table("kern");
  if (kern.size() < 4) return pairs;
  // The Windows layout: version 0, 16-bit counts; Apple's: version 1.0,
  // 32-bit counts and coverage in another place.
  const bool apple = U32(kern, 0) == 0x00010000;
  const uint32_t tables = apple ? U32(kern, 4) : U16(kern, 2);
  std::size_t at = apple ? 8 : 4;
  for (uint32_t t = 0; t < tables && Fits(kern, at, apple ? 8 : 6); ++t) {
    const std::size_t length = apple ? U32(kern, at) : U16(kern, at + 2);
    bool usable;
    std::size_t header;
    if (apple) {
      const uint16_t coverage = U16(kern, at + 4);
      // Apple coverage: the low byte is the format and the top three bits rule out vertical,
      // cross-stream and variation tables.
      usable = (coverage & 0xFF) == 0 && (coverage & 0xE000) == 0;  // format 0, horizontal
      header = 8;
    } else {
      const uint16_t coverage = U16(kern, at + 4);
      // Horizontal, kerning values (not minimums), not cross-stream, format 0.
      usable = (coverage & 0x1) && !(coverage & 0x6) && (coverage >> 8) == 0;
      header = 6;
    }
    if (usable) {
      const std::size_t body = at + header;
      // nPairs is followed by 6 bytes of search fields, so the pairs start at body + 8.
      const uint16_t count = U16(kern, body);
      for (uint16_t i = 0; i < count; ++i) {
        const std::size_t p = body + 8 + std::size_t{i} * 6;
        if (!Fits(kern, p, 6)) break;
        // Left glyph, right glyph and a signed value.
        pairs.push_back({U16(kern, p), U16(kern, p + 2), S16(kern, p + 4)});
      }
    }
    // A length that does not move on (some fonts give a wrong 16-bit
    // length for one large subtable) ends the walk.
    if (length < header) break;
    // A length below the header size, zero included, has already ended the loop, so `at` always
    // moves forward.
    at += length;
  }
  return pairs;
}

// True only when every directory entry lies inside the data.
bool TTrueTypeFile::TablesFit() const {
  if (!open_) return false;
  for (const TEntry& e : tables_)
    if (!Fits(data_, e.Offset, e.Length)) return false;
  return true;
}

std::string CheckedFontFamily(std::string_view data) {
  const int32_t faces = TTrueTypeFile::FaceCount(data);
  // Too many faces, or data that is not a font, yields an empty family.
  if (faces <= 0 || faces > limits::kMaxCollectionFaces) return {};
  std::string family;
  for (int32_t face = 0; face < faces; ++face) {
    TTrueTypeFile f;
    if (!f.Open(data, face) || !f.TablesFit()) return {};
    for (std::string_view tag : {"head", "cmap", "name", "hhea", "hmtx", "maxp"})
      if (f.Table(tag).empty()) return {};
    // Windows' font readers take the "OS/2" table as given (wine's fails
    // on a font without one); its first version is 78 bytes long.
    if (f.Table("OS/2").size() < 78) return {};
    // They take the style and full names for granted as well.
    if (f.Name(2).empty() || f.Name(4).empty()) return {};
    const bool outlines = (!f.Table("glyf").empty() && !f.Table("loca").empty()) ||
                          !f.Table("CFF ").empty();
    if (!outlines || f.UnitsPerEm() == 0) return {};
    // Only face 0 gives the family; the other faces are only checked.
    if (face == 0) family = f.Name(1);
  }
  return family;
}

std::string TTrueTypeFile::StandaloneFont() const {
  if (!open_) return {};
  // A single font is returned as it is.
  if (!collection_) return std::string(data_);
  std::vector<std::pair<TEntry, std::string_view>> kept;
  for (const TEntry& e : tables_)
    if (Fits(data_, e.Offset, e.Length)) kept.push_back({e, data_.substr(e.Offset, e.Length)});
  // The directory is written sorted by tag.
  std::sort(kept.begin(), kept.end(),
            [](const auto& a, const auto& b) { return a.first.Tag < b.first.Tag; });
  const uint16_t count = static_cast<uint16_t>(kept.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2u <= count) power = static_cast<uint16_t>(power * 2), ++log2;
  std::string out;
  PutU32(out, version_);
  PutU16(out, count);
  PutU16(out, power * 16u);
  PutU16(out, log2);
  PutU16(out, count * 16u - power * 16u);
  // Tables start after the 12-byte header and the 16-byte entries.
  std::size_t offset = 12 + std::size_t{count} * 16;
  for (const auto& [entry, bytes] : kept) {
    // The tables are the same bytes, so their checksums stay.
    PutU32(out, entry.Tag);
    PutU32(out, entry.CheckSum);
    PutU32(out, static_cast<uint32_t>(offset));
    PutU32(out, entry.Length);
    // Each table is padded to a multiple of 4 bytes: a length of 53 takes 56.
    offset += (bytes.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [entry, bytes] : kept) {
    out.append(bytes);
    // The zero padding matches the offsets written above.
    out.append((4 - bytes.size() % 4) % 4, '\0');
  }
  return out;
}

}  // namespace kestrel
