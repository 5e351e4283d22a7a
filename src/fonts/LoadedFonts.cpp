#include "fonts/LoadedFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Limits.h"
#include "document/TextConvert.h"
#include "fonts/FontList.h"
#include "fonts/StandardFonts.h"
#include "objects/Parser.h"
#include "pages/PageTree.h"

namespace kestrel {

namespace {

// ---------------------------------------------------------------- ToUnicode maps

// One element of a character map section: a string, the start or end of an
// array, or anything else.
struct Token {
  enum Kind { String, ArrayStart, ArrayEnd, Other, End } kind = End;
  Bytes bytes;
};

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Reads the elements of a section one at a time. Every call consumes at
// least one byte or reports the end.
class TokenReader {
 public:
  explicit TokenReader(std::string_view text) : text_(text) {}

  Token Next() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    if (at_ >= text_.size()) return {};
    const char c = text_[at_];
    if (c == '[') {
      ++at_;
      return {Token::ArrayStart, {}};
    }
    if (c == ']') {
      ++at_;
      return {Token::ArrayEnd, {}};
    }
    if (c == '<') return HexString();
    if (c == '(') return LiteralString();
    // A number, a name or anything else: up to the next delimiter.
    ++at_;
    while (at_ < text_.size() && !IsSpace(text_[at_]) && !std::strchr("[]<>()", text_[at_]))
      ++at_;
    return {Token::Other, {}};
  }

 private:
  Token HexString() {
    ++at_;
    Token token{Token::String, {}};
    int high = -1;
    while (at_ < text_.size() && text_[at_] != '>') {
      const int v = HexValue(static_cast<unsigned char>(text_[at_++]));
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        token.bytes += static_cast<char>(high * 16 + v);
        high = -1;
      }
    }
    if (high >= 0) token.bytes += static_cast<char>(high * 16);
    if (at_ < text_.size()) ++at_;
    return token;
  }

  Token LiteralString() {
    ++at_;
    Token token{Token::String, {}};
    int depth = 1;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '\\' && at_ < text_.size()) {
        c = text_[at_++];
        switch (c) {
          case 'n': token.bytes += '\n'; break;
          case 'r': token.bytes += '\r'; break;
          case 't': token.bytes += '\t'; break;
          case 'b': token.bytes += '\b'; break;
          case 'f': token.bytes += '\f'; break;
          default:
            if (c >= '0' && c <= '7') {
              int value = c - '0';
              for (int k = 0; k < 2 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7';
                   ++k)
                value = value * 8 + (text_[at_++] - '0');
              token.bytes += static_cast<char>(value & 0xFF);
            } else if (c != '\n' && c != '\r') {
              token.bytes += c;
            }
        }
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
      token.bytes += c;
    }
    return token;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The sections of `cmap` between each `begin` keyword and the `end`
// keyword after it.
std::vector<std::string_view> Sections(std::string_view cmap, std::string_view begin,
                                       std::string_view end) {
  std::vector<std::string_view> sections;
  std::size_t at = 0;
  while ((at = cmap.find(begin, at)) != std::string_view::npos) {
    at += begin.size();
    const std::size_t stop = cmap.find(end, at);
    if (stop == std::string_view::npos) {
      sections.push_back(cmap.substr(at));
      break;
    }
    sections.push_back(cmap.substr(at, stop - at));
    at = stop + end.size();
  }
  return sections;
}

// A code of up to four bytes as a number, and back.
bool CodeValue(const Bytes& code, uint32_t& value) {
  if (code.empty() || code.size() > 4) return false;
  value = 0;
  for (const char c : code) value = (value << 8) | static_cast<unsigned char>(c);
  return true;
}

Bytes CodeBytes(uint32_t value, std::size_t length) {
  Bytes code(length, '\0');
  for (std::size_t i = length; i-- > 0; value >>= 8) code[i] = static_cast<char>(value & 0xFF);
  return code;
}

// The Unicode characters host text can hold, sorted.
const std::vector<char16_t>& HostCharacters() {
  static const std::vector<char16_t> characters = [] {
    std::vector<char16_t> list;
    for (int b = 0; b < 256; ++b) list.push_back(Win1252ToUnicode(static_cast<unsigned char>(b)));
    std::sort(list.begin(), list.end());
    return list;
  }();
  return characters;
}

void ReadRange(TokenReader& reader, const Bytes& low, const Bytes& high,
               std::vector<std::pair<Bytes, Bytes>>& pairs) {
  uint32_t first = 0, last = 0;
  const bool usable = low.size() == high.size() && CodeValue(low, first) &&
                      CodeValue(high, last) && first <= last;
  Token destination = reader.Next();
  if (destination.kind == Token::ArrayStart) {
    uint32_t offset = 0;
    for (Token item = reader.Next(); item.kind != Token::ArrayEnd && item.kind != Token::End;
         item = reader.Next(), ++offset) {
      if (usable && item.kind == Token::String && offset <= last - first)
        pairs.emplace_back(CodeBytes(first + offset, low.size()), std::move(item.bytes));
    }
    return;
  }
  if (!usable || destination.kind != Token::String || destination.bytes.size() != 2) return;
  const uint32_t start = (static_cast<unsigned char>(destination.bytes[0]) << 8) |
                         static_cast<unsigned char>(destination.bytes[1]);
  const uint64_t end = static_cast<uint64_t>(start) + (last - first);
  for (const char16_t unit : HostCharacters()) {
    if (unit < start || unit > end) continue;
    const Bytes text{static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    pairs.emplace_back(CodeBytes(first + (unit - start), low.size()), text);
  }
}

// ---------------------------------------------------------------- dictionaries

Bytes NameOf(const TPDFDictionary* dict, std::string_view key) {
  TPDFObject* value = ResolvedObject(dict->GetValue(key));
  if (!value) return {};
  if (const TPDFName* name = value->AsName()) return name->Value();
  if (const TPDFString* text = value->AsString()) return text->Value();
  return {};
}

bool NumberOf(TPDFObject* value, double& number) {
  value = ResolvedObject(value);
  const TPDFNumeric* numeric = value ? value->AsNumeric() : nullptr;
  if (!numeric || !std::isfinite(numeric->Value())) return false;
  number = numeric->Value();
  return true;
}

bool IntegerOf(TPDFObject* value, int32_t& number) {
  double v = 0;
  if (!NumberOf(value, v)) return false;
  number = RoundToInt32(v);
  return true;
}

// The codes and widths a composite font's "W" array gives: groups of first
// code, last code and width, or of a first code and an array of widths.
// Codes outside 0..kMaxFontCode are left out; the walk ends at an element
// that starts no group, or when limits::kMaxFontWidthAssignments widths
// were set.
void ReadCompositeWidths(TPDFArray* w, TFontMetrics& metrics) {
  std::vector<int32_t> widths;
  int32_t lowest = -1, highest = -1;
  int64_t budget = limits::kMaxFontWidthAssignments;
  auto set = [&](int64_t code, int32_t width) {
    if (code < 0 || code > limits::kMaxFontCode) return;
    const auto index = static_cast<std::size_t>(code);
    if (widths.size() <= index) widths.resize(index + 1, 0);
    widths[index] = width;
    if (lowest < 0 || code < lowest) lowest = static_cast<int32_t>(code);
    if (code > highest) highest = static_cast<int32_t>(code);
  };
  const int count = w->Count();
  int i = 0;
  while (i < count && budget > 0) {
    int32_t first = 0;
    if (!IntegerOf(w->Item(i), first) || i + 1 >= count) break;
    TPDFObject* second = ResolvedObject(w->Item(i + 1));
    if (second && second->AsArray()) {
      const TPDFArray* list = second->AsArray();
      for (int k = 0; k < list->Count() && budget > 0; ++k, --budget) {
        int32_t width = 0;
        if (!IntegerOf(list->Item(k), width)) width = 0;
        set(static_cast<int64_t>(first) + k, width);
      }
      i += 2;
      continue;
    }
    int32_t last = 0, width = 0;
    if (!IntegerOf(second, last) || i + 2 >= count || !IntegerOf(w->Item(i + 2), width)) break;
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(last, limits::kMaxFontCode);
    for (int64_t code = from; code <= to && budget > 0; ++code, --budget) set(code, width);
    i += 3;
  }
  metrics.FirstChar = lowest;
  metrics.LastChar = highest;
  metrics.Widths.clear();
  if (lowest >= 0)
    metrics.Widths.assign(widths.begin() + lowest, widths.begin() + highest + 1);
}

}  // namespace

std::vector<std::pair<Bytes, Bytes>> ReadToUnicodePairs(std::string_view cmap) {
  std::vector<std::pair<Bytes, Bytes>> pairs;
  for (std::string_view section : Sections(cmap, "beginbfchar", "endbfchar")) {
    TokenReader reader(section);
    for (;;) {
      Token source = reader.Next();
      if (source.kind == Token::End) break;
      Token destination = reader.Next();
      if (destination.kind == Token::End) break;
      if (source.kind == Token::String && destination.kind == Token::String)
        pairs.emplace_back(std::move(source.bytes), std::move(destination.bytes));
    }
  }
  for (std::string_view section : Sections(cmap, "beginbfrange", "endbfrange")) {
    TokenReader reader(section);
    for (;;) {
      Token low = reader.Next();
      if (low.kind == Token::End) break;
      if (low.kind != Token::String) continue;
      Token high = reader.Next();
      if (high.kind != Token::String) break;
      ReadRange(reader, low.bytes, high.bytes, pairs);
    }
  }
  return pairs;
}

void ReadLoadedFont(TPDFFont& font, TPDFDictionary* top) {
  font.Kind = TFontKind::Unrecognized;
  font.Metrics = TFontMetrics();
  TPDFDictionary* dict = top;
  const bool composite = NameOf(top, "Subtype") == "Type0";
  if (composite) {
    if (TPDFObject* map = ResolvedObject(top->GetValue("ToUnicode")))
      if (const TPDFStream* stream = map->AsStream())
        font.SetUnicodeCodes(ReadToUnicodePairs(stream->DecodedData()));
    TPDFObject* list = ResolvedObject(top->GetValue("DescendantFonts"));
    const TPDFArray* descendants = list ? list->AsArray() : nullptr;
    if (descendants && descendants->Count() > 0)
      if (TPDFDictionary* descendant = ResolvedDictionary(descendants->Item(0))) {
        dict = descendant;
        font.UsesDescendant = true;
      }
  }
  const Bytes subtype = NameOf(dict, "Subtype");
  // The name the font's users know it by: the composite font's own.
  font.FontName = NameOf(top, "BaseFont");

  TFontMetrics& metrics = font.Metrics;
  int32_t first = 0, last = 0;
  const bool range = IntegerOf(dict->GetValue("FirstChar"), first) &&
                     IntegerOf(dict->GetValue("LastChar"), last) && first >= 0 &&
                     first <= last && last <= limits::kMaxFontCode;
  TPDFDictionary* descriptor = ResolvedDictionary(dict->GetValue("FontDescriptor"));

  bool recognized = false;
  if (subtype == "Type1" && !descriptor) {
    const int32_t id = FindStandardFont(font.FontName);
    if (std::optional<TFontMetrics> standard =
            NewStandardFontMetrics(id, TStandardWidthRange::RecognizedFont)) {
      metrics = std::move(*standard);
      font.Kind = TFontKind::Standard;
      recognized = true;
    }
  }
  if (!recognized) {
    if (composite) {
      if (subtype == "CIDFontType0") font.Kind = TFontKind::CompositeCIDType0;
      if (subtype == "CIDFontType2") font.Kind = TFontKind::CompositeCIDType2;
    } else if (subtype == "Type1") {
      font.Kind = TFontKind::Type1;
    } else if (subtype == "TrueType") {
      font.Kind = TFontKind::TrueType;
    } else if (subtype == "Type3") {
      font.Kind = TFontKind::Type3;
    }
  }

  if (descriptor) {
    int32_t value = 0;
    if (IntegerOf(descriptor->GetValue("Ascent"), value)) metrics.Ascent = value;
    if (IntegerOf(descriptor->GetValue("Descent"), value)) metrics.Descent = value;
    TPDFObject* box = ResolvedObject(descriptor->GetValue("FontBBox"));
    if (const TPDFArray* edges = box ? box->AsArray() : nullptr; edges && edges->Count() == 4) {
      int32_t v[4];
      if (IntegerOf(edges->Item(0), v[0]) && IntegerOf(edges->Item(1), v[1]) &&
          IntegerOf(edges->Item(2), v[2]) && IntegerOf(edges->Item(3), v[3])) {
        metrics.BBoxLeft = v[0];
        metrics.BBoxBottom = v[1];
        metrics.BBoxRight = v[2];
        metrics.BBoxTop = v[3];
      }
    }
    if (font.Kind == TFontKind::TrueType && descriptor->GetValue("FontFile2"))
      font.Kind = TFontKind::TrueTypeEmbedded;
  }

  TPDFObject* widthsValue = ResolvedObject(dict->GetValue("Widths"));
  if (const TPDFArray* widths = widthsValue ? widthsValue->AsArray() : nullptr) {
    if (recognized) {
      // The file's widths replace the built-in ones at the codes they
      // belong to.
      if (range)
        for (int i = 0; i < widths->Count(); ++i) {
          int32_t width = 0;
          const int64_t code = static_cast<int64_t>(first) + i;
          if (code > metrics.LastChar) break;
          if (code >= metrics.FirstChar && IntegerOf(widths->Item(i), width))
            metrics.Widths[static_cast<std::size_t>(code - metrics.FirstChar)] = width;
        }
    } else if (range) {
      metrics.FirstChar = first;
      metrics.LastChar = last;
      metrics.Widths.assign(static_cast<std::size_t>(last - first + 1), 0);
      const int copied = std::min(widths->Count(), last - first + 1);
      for (int i = 0; i < copied; ++i) {
        int32_t width = 0;
        if (IntegerOf(widths->Item(i), width)) metrics.Widths[static_cast<std::size_t>(i)] = width;
      }
    }
  } else if (range && !recognized) {
    // A range without widths: every code of it measures 0.
    metrics.FirstChar = first;
    metrics.LastChar = last;
    metrics.Widths.assign(static_cast<std::size_t>(last - first + 1), 0);
  }

  if (font.Kind == TFontKind::CompositeCIDType0 || font.Kind == TFontKind::CompositeCIDType2) {
    TPDFObject* value = ResolvedObject(dict->GetValue("W"));
    if (TPDFArray* w = value ? value->AsArray() : nullptr; w && w->Count() > 1)
      ReadCompositeWidths(w, metrics);
  }
}

// ---------------------------------------------------------------- the font list

namespace {

// True when the object's text may hold a font dictionary: it names "Font",
// or writes a name with escapes. Objects without either need no parsing.
bool MayBeFont(TPDFDocument&, TPDFIndObj& record) {
  if (!record.Compressed && !record.Unloaded) {
    const std::string_view text = record.SourceBytes();
    return text.find("Font") != std::string_view::npos || text.find('#') != std::string_view::npos;
  }
  const Bytes text = record.RawText();
  return text.find("Font") != Bytes::npos || text.find('#') != Bytes::npos;
}

}  // namespace

int32_t TPDFFontList::FindFonts() {
  const std::vector<TPDFIndObj*> records = document_.IndirectObjects();
  std::vector<bool> wasLoaded(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) wasLoaded[i] = records[i]->Loaded;
  int32_t found = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    TPDFIndObj* record = records[i];
    if (!record->Loaded && !MayBeFont(document_, *record)) continue;
    TPDFObject* object = record->GetObject();
    TPDFDictionary* dict = object ? object->AsDictionary() : nullptr;
    if (!dict || NameOf(dict, "Type") != "Font") continue;
    // A composite font's descendant is read with the composite font; it is
    // no font of its own that pages could use.
    const Bytes subtype = NameOf(dict, "Subtype");
    if (subtype == "CIDFontType0" || subtype == "CIDFontType2") continue;
    std::unique_ptr<TPDFFont> font = NewFont(TFontKind::Unrecognized, {});
    font->FontNumber = record->Number;
    font->FontGeneration = record->Generation;
    ReadLoadedFont(*font, dict);
    if (Append(std::move(font)) != 0) ++found;
  }
  // What was parsed here only to be read is let go again (the fonts keep
  // what they need and find their dictionaries again by number).
  for (std::size_t i = 0; i < records.size(); ++i)
    if (!wasLoaded[i] && records[i]->Loaded) records[i]->DropParsed();
  return found;
}

bool TPDFFontList::HasFontResources() {
  bool found = false;
  TPDFPageTree::Of(document_).ForEachPage([&](TPDFDictionary* page, int32_t) {
    if (found) return;
    const TPDFDictionary* resources = ResolvedDictionary(page->GetValue("Resources"));
    if (resources && ResolvedDictionary(resources->GetValue("Font"))) found = true;
  });
  return found;
}

void TPDFFontList::ReplaceFonts() {
  TPDFStructure& pool = document_.Pool();
  TPDFPageTree::Of(document_).ForEachPage([&](TPDFDictionary* page, int32_t) {
    const TPDFDictionary* resources = ResolvedDictionary(page->GetValue("Resources"));
    const TPDFDictionary* fonts =
        resources ? ResolvedDictionary(resources->GetValue("Font")) : nullptr;
    if (!fonts) return;
    for (const TPDFDictionary::Entry& entry : fonts->Entries()) {
      TPDFDictionary* font = ResolvedDictionary(entry.Value);
      if (!font || NameOf(font, "Type") != "Font" || NameOf(font, "Subtype") != "TrueType")
        continue;
      if (const TPDFDictionary* descriptor = ResolvedDictionary(font->GetValue("FontDescriptor")))
        if (TPDFObject* program = ResolvedObject(descriptor->GetValue("FontFile2")))
          if (TPDFStream* stream = program->AsStream()) {
            stream->Dictionary()->RemoveKey("Filter");
            stream->Dictionary()->RemoveKey("DecodeParms");
            stream->SetData("", false);
          }
      for (const char* key : {"FirstChar", "LastChar", "Widths", "FontDescriptor", "Subtype"})
        font->RemoveKey(key);
      font->SetValueByName("Subtype", pool.NewName("Type1"));
      const Bytes base = NameOf(font, "BaseFont");
      if (base.find("Courier") != Bytes::npos)
        font->SetValueByName(
            "BaseFont", pool.NewName(base.find("Bold") != Bytes::npos ? "Courier-Bold" : "Courier"));
    }
  });
}

}  // namespace kestrel
