/*
 * Reads fonts already present in a loaded document into TPDFFont entries, and can rewrite the
 * TrueType fonts used by pages. FindFonts scans every indirect object, skipping unparsed ones
 * whose text cannot hold a font, and passes each font dictionary to ReadLoadedFont. That sets the
 * kind, name and metrics, taking a composite font's data from its first descendant. FindFonts then
 * drops parse results it created. ReplaceFonts and HasFontResources walk the pages' "Font"
 * resources through TPDFCanvases.
 */
#include "fonts/LoadedFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Limits.h"
#include "content/Canvas.h"
#include "document/TextConvert.h"
#include "fonts/FontList.h"
#include "fonts/FontReading.h"
#include "fonts/StandardFonts.h"
#include "objects/Parser.h"

namespace kestrel {

namespace {

// The Unicode characters host text can hold, sorted.
const std::vector<char16_t>& HostCharacters() {
  // Built once, on first use, from the 256 byte values mapped through Win1252ToUnicode.
  static const std::vector<char16_t> characters = [] {
    std::vector<char16_t> list;
    for (int b = 0; b < 256; ++b) list.push_back(Win1252ToUnicode(static_cast<unsigned char>(b)));
    std::sort(list.begin(), list.end());
    return list;
  }();
  return characters;
}

// The pairs ReadToUnicodePairs keeps.
class TPairCollector : public TCMapVisitor {
 public:
  explicit TPairCollector(std::vector<std::pair<Bytes, Bytes>>& pairs) : pairs_(pairs) {}
  void Char(const Bytes& code, const Bytes& text) override { pairs_.emplace_back(code, text); }
  void Range(const Bytes& low, const Bytes& high, const Bytes& text) override {
    uint32_t first = 0, last = 0;
    if (text.size() != 2 || !CMapCodeValue(low, first) || !CMapCodeValue(high, last)) return;
    // Only two-byte destinations are expanded, and both range ends must read as code values; other
    // ranges add no pairs.
    const uint32_t start =
        (static_cast<unsigned char>(text[0]) << 8) | static_cast<unsigned char>(text[1]);
    const uint64_t end = static_cast<uint64_t>(start) + (last - first);
    // Only characters host text can hold are expanded, so each range adds at most 256 pairs. For
    // <20><7E><0020>, start is 0x20 and end 0x7E, and 'A' (0x41) gets code 0x20 + (0x41 - 0x20) =
    // 0x41, written with the width of low.
    for (const char16_t unit : HostCharacters()) {
      if (unit < start || unit > end) continue;
      const Bytes destination{static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
      pairs_.emplace_back(CMapCodeBytes(first + (unit - start), low.size()), destination);
    }
  }

 private:
  std::vector<std::pair<Bytes, Bytes>>& pairs_;
};

// ---------------------------------------------------------------- dictionaries

TFollow DocumentFollow() {
  return [](TPDFObject* value) { return ResolvedObject(value); };
}

Bytes NameOf(const TPDFDictionary* dict, std::string_view key) {
  return FontName(*dict, key, DocumentFollow());
}

bool IntegerOf(TPDFObject* value, int32_t& number) {
  double v = 0;
  if (!FontNumber(value, DocumentFollow(), v)) return false;
  number = RoundToInt32(v);
  return true;
}

// Widths as the metrics keep them: whole units.
std::vector<int32_t> WholeWidths(const std::vector<double>& widths) {
  std::vector<int32_t> whole(widths.size());
  for (std::size_t i = 0; i < widths.size(); ++i) whole[i] = RoundToInt32(widths[i]);
  return whole;
}

}  // namespace

std::vector<std::pair<Bytes, Bytes>> ReadToUnicodePairs(std::string_view cmap) {
  std::vector<std::pair<Bytes, Bytes>> pairs;
  TPairCollector collector(pairs);
  ReadCMap(cmap, collector);
  return pairs;
}

void ReadLoadedFont(TPDFFont& font, TPDFDictionary* top) {
  // Kind and metrics are reset first, so any value the dictionary does not supply stays at its
  // default.
  font.Kind = TFontKind::Unrecognized;
  font.Metrics = TFontMetrics();
  TPDFDictionary* dict = top;
  const bool composite = NameOf(top, "Subtype") == "Type0";
  if (composite) {
    // The code-to-text map is read from the composite font itself, before dict moves to its
    // descendant.
    if (TPDFObject* map = ResolvedObject(top->GetValue("ToUnicode")))
      if (const TPDFStream* stream = map->AsStream())
        font.SetUnicodeCodes(ReadToUnicodePairs(stream->DecodedData()));
    TPDFObject* list = ResolvedObject(top->GetValue("DescendantFonts"));
    const TPDFArray* descendants = list ? list->AsArray() : nullptr;
    if (descendants && descendants->Count() > 0)
      if (TPDFDictionary* descendant = ResolvedDictionary(descendants->Item(0))) {
        // Every later read of subtype, descriptor and widths uses the first descendant; a
        // descendant that is not a dictionary leaves dict at the top font.
        dict = descendant;
        font.UsesDescendant = true;
      }
  }
  const Bytes subtype = NameOf(dict, "Subtype");
  // The name the font's users know it by: the composite font's own.
  font.FontName = NameOf(top, "BaseFont");

  TFontMetrics& metrics = font.Metrics;
  TPDFDictionary* descriptor = ResolvedDictionary(dict->GetValue("FontDescriptor"));

  bool recognized = false;
  // Built-in metrics apply only to a Type1 font without a descriptor whose name FindStandardFont
  // and NewStandardFontMetrics accept.
  if (subtype == "Type1" && !descriptor) {
    const int32_t id = FindStandardFont(font.FontName);
    if (std::optional<TFontMetrics> standard =
            NewStandardFontMetrics(id, TStandardWidthRange::RecognizedFont)) {
      metrics = std::move(*standard);
      font.Kind = TFontKind::Standard;
      recognized = true;
    }
  }
  // A composite font whose descendant has another subtype, or an unknown simple subtype, stays
  // Unrecognized.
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
    // The box is taken only when all four edges read as numbers; otherwise the defaults stay.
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
    // The kind is only refined after the subtype check, and only when an embedded TrueType program
    // is present.
    if (font.Kind == TFontKind::TrueType && descriptor->GetValue("FontFile2"))
      font.Kind = TFontKind::TrueTypeEmbedded;
  }

  bool hasArray = false;
  // For a standard font, only codes inside both ranges that the file actually gives are
  // overwritten. Otherwise the file's range and widths replace the metrics, and a negative
  // FirstChar leaves them as reset.
  const TCodeWidths widths = ReadSimpleWidths(*dict, DocumentFollow(), hasArray);
  if (recognized) {
    // The file's widths replace the built-in ones at the codes they
    // belong to.
    if (hasArray)
      for (int32_t code = std::max(widths.FirstChar, metrics.FirstChar);
           widths.FirstChar >= 0 && code <= std::min(widths.LastChar, metrics.LastChar); ++code)
        if (widths.Given[static_cast<std::size_t>(code - widths.FirstChar)])
          metrics.Widths[static_cast<std::size_t>(code - metrics.FirstChar)] =
              RoundToInt32(widths.At(code));
  } else if (widths.FirstChar >= 0) {
    // A range without widths: every code of it measures 0.
    metrics.FirstChar = widths.FirstChar;
    metrics.LastChar = widths.LastChar;
    metrics.Widths = WholeWidths(widths.Widths);
  }

  // A composite font's "W" array, when it has at least two items, replaces whatever the simple
  // widths set.
  if (font.Kind == TFontKind::CompositeCIDType0 || font.Kind == TFontKind::CompositeCIDType2) {
    TPDFObject* value = ResolvedObject(dict->GetValue("W"));
    if (TPDFArray* w = value ? value->AsArray() : nullptr; w && w->Count() > 1) {
      const TCodeWidths read = ReadCompositeWidths(*w, DocumentFollow());
      metrics.FirstChar = read.FirstChar;
      metrics.LastChar = read.LastChar;
      metrics.Widths = WholeWidths(read.Widths);
    }
  }
}

// ---------------------------------------------------------------- the font list

namespace {

// True when the object's text may hold a font dictionary: it names "Font",
// or writes a name with escapes. Objects without either need no parsing.
bool MayBeFont(TPDFDocument&, TPDFIndObj& record) {
  // Objects parsed in place are checked against their source bytes, and the others against their
  // raw text. The '#' test keeps names that could spell "Font" through escapes.
  if (!record.Compressed && !record.Unloaded) {
    const TSourceSpan span = record.SourceBytes();
    const std::string_view text = span.Text;
    return text.find("Font") != std::string_view::npos || text.find('#') != std::string_view::npos;
  }
  const Bytes text = record.RawText();
  return text.find("Font") != Bytes::npos || text.find('#') != Bytes::npos;
}

}  // namespace

int32_t TPDFFontList::FindFonts() {
  const std::vector<TPDFIndObj*> records = document_.IndirectObjects();
  // Load state is recorded before the scan, so the last loop releases only what this scan parsed.
  std::vector<bool> wasLoaded(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) wasLoaded[i] = records[i]->Loaded;
  int32_t found = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    TPDFIndObj* record = records[i];
    // Objects already loaded are always parsed, since reading them costs nothing more.
    if (!record->Loaded && !MayBeFont(document_, *record)) continue;
    TPDFObject* object = record->GetObject();
    TPDFDictionary* dict = object ? object->AsDictionary() : nullptr;
    if (!dict || NameOf(dict, "Type") != "Font") continue;
    // A composite font's descendant is read with the composite font; it is
    // no font of its own that pages could use.
    const Bytes subtype = NameOf(dict, "Subtype");
    // Descendant fonts are skipped here.
    if (subtype == "CIDFontType0" || subtype == "CIDFontType2") continue;
    std::unique_ptr<TPDFFont> font = NewFont(TFontKind::Unrecognized, {});
    font->FontNumber = record->Number;
    font->FontGeneration = record->Generation;
    ReadLoadedFont(*font, dict);
    // Only fonts that Append accepts, as shown by a nonzero return, are counted.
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
  TPDFCanvases::Of(document_).ForEachPage([&](TPDFDictionary* page, int32_t) {
    // Once a font dictionary is found, the rest of the pages are passed over without reading.
    if (found) return;
    const TPDFDictionary* resources = ResolvedDictionary(page->GetValue("Resources"));
    if (resources && ResolvedDictionary(resources->GetValue("Font"))) found = true;
  });
  return found;
}

void TPDFFontList::ReplaceFonts() {
  TPDFStructure& pool = document_.Pool();
  TPDFCanvases::Of(document_).ForEachPage([&](TPDFDictionary* page, int32_t) {
    const TPDFDictionary* resources = ResolvedDictionary(page->GetValue("Resources"));
    const TPDFDictionary* fonts =
        resources ? ResolvedDictionary(resources->GetValue("Font")) : nullptr;
    if (!fonts) return;
    for (const TPDFDictionary::Entry& entry : fonts->Entries()) {
      TPDFDictionary* font = ResolvedDictionary(entry.Value);
      // A dictionary shared by several pages is changed on its first visit; after that its Subtype
      // is Type1 and it is skipped.
      if (!font || NameOf(font, "Type") != "Font" || NameOf(font, "Subtype") != "TrueType")
        continue;
      if (const TPDFDictionary* descriptor = ResolvedDictionary(font->GetValue("FontDescriptor")))
        if (TPDFObject* program = ResolvedObject(descriptor->GetValue("FontFile2")))
          if (TPDFStream* stream = program->AsStream()) {
            // The filter keys are removed along with the data, so the empty stream is not read as
            // encoded.
            stream->Dictionary()->RemoveKey("Filter");
            stream->Dictionary()->RemoveKey("DecodeParms");
            stream->SetData("", false);
          }
      // Without widths and descriptor, the font is left as a bare Type1 reference by BaseFont.
      for (const char* key : {"FirstChar", "LastChar", "Widths", "FontDescriptor", "Subtype"})
        font->RemoveKey(key);
      font->SetValueByName("Subtype", pool.NewName("Type1"));
      const Bytes base = NameOf(font, "BaseFont");
      // Names containing "Courier" become "Courier-Bold" when they also contain "Bold", or
      // "Courier" otherwise; other BaseFont names are kept.
      if (base.find("Courier") != Bytes::npos)
        font->SetValueByName(
            "BaseFont", pool.NewName(base.find("Bold") != Bytes::npos ? "Courier-Bold" : "Courier"));
    }
  });
}

}  // namespace kestrel
