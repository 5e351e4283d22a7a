/*
 * Reads a Type 1 font from its two Windows files. ReadPFM takes flags, widths and vertical metrics
 * from fixed offsets of the metrics file. ReadPFB joins the program's segments and totals its
 * three part lengths. ReadType1Header tokenizes the clear-text part for the name, box and built-in
 * encoding. LoadType1Font calls them in that order: it finds the PFB through PfbPathFor, reads
 * both files, parses the header from Program.ClearText() and builds descriptor flags and metrics
 * from both sources. Each reader fills a local result and moves it out only on success.
 */
#include "fonts/Type1.h"

#include <cstdlib>

#include "Limits.h"
#include "fonts/Encodings.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// Little-endian reads; the caller checks the place first.
uint32_t LE16(std::string_view d, std::size_t at) {
  // The low byte comes first: bytes 34 12 give 0x1234.
  return static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8;
}
int32_t SLE16(std::string_view d, std::size_t at) {
  // Reinterprets the word as signed, so 0xFFFF gives -1.
  return static_cast<int16_t>(static_cast<uint16_t>(LE16(d, at)));
}
uint32_t LE32(std::string_view d, std::size_t at) {
  return LE16(d, at) | LE16(d, at + 2) << 16;
}
bool Fits(std::string_view d, std::size_t at, std::size_t length) {
  // Testing `at` first keeps `d.size() - at` from wrapping, and comparing against the remainder
  // keeps `at + length` from overflowing.
  return at <= d.size() && length <= d.size() - at;
}

// The fixed part of a PFM file: the header up to the driver information
// offsets, 147 bytes.
constexpr std::size_t kPfmFixedSize = 147;
// The extended metrics read: size, six skipped words, cap height, x-height,
// ascent, descent, slant.
constexpr std::size_t kExtMetricsRead = 24;

}  // namespace

TPFMResult ReadPFM(std::string_view file, TPFMInfo& info) {
  info = TPFMInfo();
  // The minimum size covers every fixed-offset read below; the last one, LE32 at 123, ends at byte
  // 126.
  if (file.size() < kPfmFixedSize || file.size() > limits::kMaxPfmFileSize)
    return TPFMResult::BadHeader;
  const uint32_t version = LE16(file, 0);
  // The size field at offset 2 must equal the file's length exactly, so a truncated or padded file
  // is refused here.
  if ((version != 0x100 && version != 0x200) || LE32(file, 2) != file.size())
    return TPFMResult::BadHeader;
  if (LE16(file, 66) != 0x81) return TPFMResult::NotPostScript;

  TPFMInfo r;
  r.Italic = static_cast<unsigned char>(file[80]) == 1;
  r.Symbolic = static_cast<unsigned char>(file[85]) == 2;
  const unsigned pitch = static_cast<unsigned char>(file[90]);
  // Pitch 0x11 is serif; 0x31 has both bits, so it counts as fixed pitch and not serif; 0x41 adds
  // script.
  r.Serif = (pitch & 0x10) && !(pitch & 0x20);
  r.FixedPitch = (pitch & 0x30) == 0x30;
  r.Script = (pitch & 0x40) != 0;
  r.AvgWidth = SLE16(file, 91);
  r.MaxWidth = SLE16(file, 93);
  r.FirstChar = static_cast<unsigned char>(file[95]);
  r.LastChar = static_cast<unsigned char>(file[96]);
  const uint32_t face = LE32(file, 105);
  const uint32_t extMetrics = LE32(file, 119);
  const uint32_t extents = LE32(file, 123);

  // The face name: zero-terminated text inside the file.
  if (face >= file.size()) return TPFMResult::Damaged;
  const std::size_t end = file.find('\0', face);
  // A face name with no terminator before the end of the file counts as damage.
  if (end == std::string_view::npos) return TPFMResult::Damaged;
  r.FontName = std::string(file.substr(face, end - face));

  // The reads below reach offset extMetrics + 23, so 24 bytes must fit.
  if (!Fits(file, extMetrics, kExtMetricsRead)) return TPFMResult::Damaged;
  r.CapHeight = SLE16(file, extMetrics + 14);
  r.Ascent = SLE16(file, extMetrics + 18);
  r.Descent = SLE16(file, extMetrics + 20);
  // The descent may be stored with either sign; 250 and -250 both become -250.
  if (r.Descent > 0) r.Descent = -r.Descent;
  // The slant is in tenths of a degree: -120 gives -12.0.
  r.ItalicAngle = SLE16(file, extMetrics + 22) / 10.0;
  // Out-of-range vertical metrics are zeroed rather than failing the file; the widths and flags
  // are still kept.
  if (r.CapHeight < 0 || r.CapHeight > 2000 || r.Ascent < 0 || r.Ascent > 2000 ||
      r.Descent < -500) {
    r.CapHeight = r.Ascent = r.Descent = 0;
    r.ItalicAngle = 0;
  }

  if (r.LastChar < r.FirstChar) return TPFMResult::Damaged;
  // FirstChar 32 and LastChar 255 give 224 widths, which need 448 bytes at `extents`.
  const std::size_t count = static_cast<std::size_t>(r.LastChar - r.FirstChar + 1);
  if (!Fits(file, extents, count * 2)) return TPFMResult::Damaged;
  r.Widths.resize(count);
  for (std::size_t i = 0; i < count; ++i) r.Widths[i] = static_cast<int32_t>(LE16(file, extents + 2 * i));
  // Only here does `info` change; every earlier return leaves the reset from the top.
  info = std::move(r);
  return TPFMResult::Ok;
}

TPFBResult ReadPFB(std::string_view file, TType1Program& program) {
  program = TType1Program();
  // A PFB starts with the 0x80 segment marker.
  if (file.size() < 2 || static_cast<unsigned char>(file[0]) != 0x80) return TPFBResult::NotPFB;
  TType1Program r;
  // 0: clear text before the binary part, 1: binary part, 2: clear text after.
  int part = 0;
  std::size_t at = 0;
  // A segment header is 0x80, a type byte and a little-endian 32-bit length, followed by the data.
  while (at < file.size() && static_cast<unsigned char>(file[at]) == 0x80) {
    if (!Fits(file, at, 2)) return TPFBResult::Damaged;
    const unsigned type = static_cast<unsigned char>(file[at + 1]);
    if (type == 3) break;
    if ((type != 1 && type != 2) || !Fits(file, at + 2, 4)) return TPFBResult::Damaged;
    const uint32_t length = LE32(file, at + 2);
    if (!Fits(file, at + 6, length)) return TPFBResult::Damaged;
    // Each append is checked against the limit, so Data.size() never exceeds it and the
    // subtraction cannot wrap.
    if (length > limits::kMaxFontFileSize - r.Data.size()) return TPFBResult::TooLarge;
    // Types 1,1,2,2,1 give Length1 from both leading clear segments, Length2 from both binary
    // ones, and Length3 from the last. A binary segment after the trailing clear text is refused
    // as out of order.
    if (type == 2) {
      if (part == 2) return TPFBResult::OutOfOrder;
      part = 1;
      r.Length2 += length;
    } else if (part == 0) {
      r.Length1 += length;
    } else {
      part = 2;
      r.Length3 += length;
    }
    r.Data.append(file.substr(at + 6, length));
    // Widening to size_t first keeps 6 + length from wrapping in 32 bits.
    at += 6 + std::size_t{length};
  }
  // A file holding only an end segment, or only empty segments, has no program.
  if (r.Data.empty()) return TPFBResult::Damaged;
  program = std::move(r);
  return TPFBResult::Ok;
}

namespace {

// A PostScript tokenizer over clear text, just enough for names, numbers
// and the words of "dup code /name put". Each call consumes at least one
// byte or ends.
class TTokens {
 public:
  explicit TTokens(std::string_view text) : text_(text) {}
  bool Next(std::string_view& token) {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '%') {  // comment to the end of the line
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
      } else if (IsSpace(c)) {
        ++at_;
      } else {
        break;
      }
    }
    if (at_ >= text_.size()) return false;
    const std::size_t start = at_;
    const char c = text_[at_];
    // A slash does not stand alone: it begins a name that runs to the next space or delimiter.
    // "/FontName/Helvetica" gives two tokens. A string such as "(abc)" splits into "(", "abc" and
    // ")".
    if (IsDelimiter(c) && c != '/') {
      ++at_;
    } else {
      ++at_;  // a name's slash or the first regular character
      while (at_ < text_.size() && !IsSpace(text_[at_]) && !IsDelimiter(text_[at_])) ++at_;
    }
    token = text_.substr(start, at_ - start);
    return true;
  }

 private:
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
  }
  static bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

bool ToNumber(std::string_view token, double& value) {
  // strtod needs a terminated copy, and the 32-byte cap bounds that copy.
  if (token.empty() || token.size() > 32) return false;
  const std::string s(token);
  char* end = nullptr;
  value = std::strtod(s.c_str(), &end);
  // The whole token must parse, so "12abc" fails. NaN fails both comparisons, and values beyond
  // ±1e7 are refused.
  return end == s.c_str() + s.size() && value > -1e7 && value < 1e7;
}

bool ToCode(std::string_view token, int& code) {
  // One to three decimal digits up to 255: "65" passes, while "256" and "-1" fail.
  if (token.empty() || token.size() > 3) return false;
  code = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + (c - '0');
  }
  return code <= 255;
}

}  // namespace

TType1Header ReadType1Header(std::string_view clearText) {
  TType1Header h;
  // Codes that no entry names stay ".notdef".
  for (auto& name : h.Encoding) name = ".notdef";
  TTokens tokens(clearText);
  // The last four tokens, to find "dup code /name put".
  std::string_view last[4];
  std::string_view token;
  bool sawEncoding = false;
  while (tokens.Next(token)) {
    // Only the first "/FontName" counts, and the token after it must be a name of at least one
    // letter.
    if (token == "/FontName" && h.FontName.empty()) {
      std::string_view name;
      if (tokens.Next(name) && name.size() > 1 && name[0] == '/') h.FontName = std::string(name.substr(1));
      continue;
    }
    if (token == "/FontBBox" && !h.HasFontBBox) {
      int got = 0;
      std::string_view t;
      // Up to the four numbers, past the brace or bracket that opens them.
      for (int steps = 0; got < 4 && steps < 8 && tokens.Next(t); ++steps) {
        double v = 0;
        if (ToNumber(t, v)) h.FontBBox[got++] = static_cast<int32_t>(v);
        else if (t != "{" && t != "[") break;
      }
      h.HasFontBBox = got == 4;
      // A partial box is dropped entirely.
      if (!h.HasFontBBox) h.FontBBox = {};
      continue;
    }
    if (token == "/Encoding" && !sawEncoding) {
      sawEncoding = true;
      std::string_view next;
      if (tokens.Next(next) && next == "StandardEncoding") h.StandardEncoding = true;
      continue;
    }
    // The three keys handled above skip the window through `continue`.
    last[0] = last[1];
    last[1] = last[2];
    last[2] = last[3];
    last[3] = token;
    int code = 0;
    // "dup 65 /A put" after "/Encoding" sets Encoding[65] to "A". A later entry for the same code
    // overwrites an earlier one.
    if (sawEncoding && !h.StandardEncoding && token == "put" && last[0] == "dup" &&
        ToCode(last[1], code) && last[2].size() > 1 && last[2][0] == '/')
      h.Encoding[static_cast<std::size_t>(code)] = std::string(last[2].substr(1));
  }
  if (h.StandardEncoding) {
    for (int code = 0; code < 256; ++code) {
      const std::string_view name = GlyphName(TSimpleEncoding::Standard, static_cast<uint8_t>(code));
      h.Encoding[static_cast<std::size_t>(code)] = name.empty() ? ".notdef" : std::string(name);
    }
  }
  // After StandardEncoding every name comes from the same table, so only a custom entry that
  // differs from the standard name at its code sets Symbolic.
  for (int code = 0; code < 256; ++code) {
    const std::string& name = h.Encoding[static_cast<std::size_t>(code)];
    if (name == ".notdef") continue;
    if (name != GlyphName(TSimpleEncoding::Standard, static_cast<uint8_t>(code))) h.Symbolic = true;
  }
  return h;
}

std::string PfbPathFor(const std::string& pfmPath) {
  const std::size_t slash = pfmPath.find_last_of("/\\");
  const std::size_t dot = pfmPath.rfind('.');
  // A dot counts only after the last separator: "C:\fonts.v2\arial" has no extension and becomes
  // "C:\fonts.v2\arial.pfb".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!hasExtension) return pfmPath + ".pfb";
  const std::string ext = pfmPath.substr(dot + 1);
  // "FONT.PFM" gives "FONT.PFB", while "font.Pfm" and "font." give ".pfb".
  const bool upper = !ext.empty() && ext.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
  return pfmPath.substr(0, dot) + (upper ? ".PFB" : ".pfb");
}

TType1Result LoadType1Font(const std::string& pfmPath, TType1Font& font) {
  font = TType1Font();
  std::string pfm, pfb;
  if (pfmPath.empty() || !platform::FileExists(pfmPath) || !platform::ReadWholeFile(pfmPath, pfm))
    return TType1Result::NoPFM;
  const std::string pfbPath = PfbPathFor(pfmPath);
  // A PFM named "x.pfb" would map onto itself, so it is refused rather than read twice.
  if (pfbPath == pfmPath || !platform::FileExists(pfbPath) || !platform::ReadWholeFile(pfbPath, pfb))
    return TType1Result::NoPFB;
  TType1Font r;
  if (ReadPFM(pfm, r.Info) != TPFMResult::Ok) return TType1Result::BadPFM;
  if (ReadPFB(pfb, r.Program) != TPFBResult::Ok) return TType1Result::BadPFB;
  // The header comes from the first Length1 bytes only, the clear text before the binary part.
  r.Header = ReadType1Header(r.Program.ClearText());
  r.FontName = r.Header.FontName.empty() ? r.Info.FontName : r.Header.FontName;
  // A fixed-pitch italic font whose encoding matches the standard one gets 1 + 32 + 64 = 97.
  r.Flags = (r.Info.FixedPitch ? 1 : 0) + (r.Info.Serif ? 2 : 0) + (r.Header.Symbolic ? 4 : 32) +
            (r.Info.Script ? 8 : 0) + (r.Info.Italic ? 64 : 0);
  TFontMetrics& m = r.Metrics;
  m.FirstChar = r.Info.FirstChar;
  m.LastChar = r.Info.LastChar;
  m.Widths = r.Info.Widths;
  m.Ascent = r.Info.Ascent;
  m.Descent = r.Info.Descent;
  // The box stays all zeros when the program gives no complete "/FontBBox".
  m.BBoxLeft = r.Header.FontBBox[0];
  m.BBoxBottom = r.Header.FontBBox[1];
  m.BBoxRight = r.Header.FontBBox[2];
  m.BBoxTop = r.Header.FontBBox[3];
  font = std::move(r);
  return TType1Result::Ok;
}

}  // namespace kestrel
