/*
 * Builds the PDF objects for each kind of font a caller can add and hands the finished TPDFFont to
 * the font list. Each maker follows the same order. It prepares a font with NewFont and fills its
 * metrics. It makes the leaf objects (font program, descriptor, glyph procedures, ToUnicode)
 * indirect first, so the font dictionary can refer to them. It then calls SetDictionary and
 * AddFont, which append and select the font. A failed step returns 0. SubsetString works the other
 * way for AddSubsettedFont: it recovers codes from the Differences array that maker wrote.
 */
#include "fonts/FontMakers.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "fonts/CodePages.h"
#include "fonts/FontList.h"
#include "fonts/InstalledFonts.h"
#include "fonts/OutlineSubset.h"
#include "fonts/TrueType.h"
#include "fonts/Type1.h"
#include "objects/Parser.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// A reference to `obj` made a new indirect object; nothing (and `obj`
// released) when no object can be made.
TPDFIndRef* Indirect(TPDFDocument& document, TPDFObject* obj) {
  // On failure the object is released here, so callers never free it.
  TPDFIndRef* ref = document.MakeReference(obj);
  if (!ref && obj) obj->Release();
  return ref;
}

TPDFArray* BoxArray(TPDFStructure& pool, int32_t left, int32_t bottom, int32_t right,
                    int32_t top) {
  // As with every NewNumberArray call here, the number passed is one less than the element count.
  return pool.NewNumberArray(std::vector<int32_t>{left, bottom, right, top}, 3);
}

TPDFArray* WidthsArray(TPDFStructure& pool, const std::vector<int32_t>& widths) {
  // An empty widths list passes -1.
  return pool.NewNumberArray(widths, static_cast<int>(widths.size()) - 1);
}

// A stream holding a font program, compressed when the font asks for it.
TPDFStream* FontFileStream(TPDFStructure& pool, std::string_view program, bool compress) {
  TPDFStream* stream = pool.NewStream({});
  // compress comes from the font's CompressFontFile, that is, the document setting when the font
  // was made.
  stream->SetData(program, compress);
  return stream;
}

void SetNumber(TPDFStructure& pool, TPDFDictionary* dict, std::string_view key, double value) {
  dict->SetValueByName(key, pool.NewNumber(value));
}

std::string Hex4(char16_t c) {
  // Four uppercase hex digits, most significant first; for example, U+00E9 gives "00E9".
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(c >> shift) & 0xF];
  return out;
}

int32_t AddInstalledFont(TPDFDocument& document, std::string_view fontName,
                         std::unique_ptr<TInstalledFont> face, int32_t embed) {
  // A font that could not be opened gives 0.
  if (!face) return 0;
  TPDFFontList& fonts = TPDFFontList::Of(document);
  TPDFStructure& pool = document.Pool();
  const platform::TSystemFontMetrics& m = face->Face->Metrics();

  // A face with PostScript outlines is not a "FontFile2" program.
  std::string program;
  // Only embed 1 or 2 on a face with TrueType outlines reads the program; an empty result falls
  // back to the non-embedded kind.
  if ((embed == 1 || embed == 2) && m.TrueTypeOutlines) program = InstalledFontFile(*face->Face);
  const bool embedded = !program.empty();

  std::unique_ptr<TPDFFont> font =
      fonts.NewFont(embedded ? TFontKind::TrueTypeEmbedded : TFontKind::TrueType, fontName);
  // The metrics are moved out of the face, so face->Metrics must not be read after this.
  font->Metrics = std::move(face->Metrics);
  const TFontMetrics& metrics = font->Metrics;

  TPDFDictionary* descriptor = pool.NewDictionary();
  descriptor->SetValueByName("Type", pool.NewName("FontDescriptor"));
  descriptor->SetValueByName("FontName", pool.NewName(face->BaseFont));
  descriptor->SetValueByName("FontBBox", BoxArray(pool, metrics.BBoxLeft, metrics.BBoxBottom,
                                                  metrics.BBoxRight, metrics.BBoxTop));
  SetNumber(pool, descriptor, "Flags", face->Flags);
  SetNumber(pool, descriptor, "MissingWidth", 750);
  SetNumber(pool, descriptor, "StemV", 0);
  SetNumber(pool, descriptor, "ItalicAngle", face->ItalicAngle);
  SetNumber(pool, descriptor, "CapHeight", face->CapHeight);
  SetNumber(pool, descriptor, "Ascent", metrics.Ascent);
  SetNumber(pool, descriptor, "Descent", metrics.Descent);
  SetNumber(pool, descriptor, "MaxWidth", face->MaxWidth);
  SetNumber(pool, descriptor, "AvgWidth", face->AvgWidth);
  if (embedded) {
    TPDFStream* stream = FontFileStream(pool, program, font->CompressFontFile);
    // Length1 is the program's own byte count, which can differ from the stream length when the
    // data is compressed.
    SetNumber(pool, stream->Dictionary(), "Length1", static_cast<double>(program.size()));
    TPDFIndRef* ref = Indirect(document, stream);
    // A failed reference leaves the descriptor without FontFile2.
    if (ref) descriptor->SetValueByName("FontFile2", ref);
  }
  // The descriptor must be indirect before the font dictionary refers to it.
  TPDFIndRef* descriptorRef = Indirect(document, descriptor);
  if (!descriptorRef) return 0;

  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValueByName("Type", pool.NewName("Font"));
  dict->SetValueByName("Subtype", pool.NewName("TrueType"));
  dict->SetValueByName("BaseFont", pool.NewName(face->BaseFont));
  // Faces without a code page name WinAnsiEncoding directly; the others get an Encoding dictionary
  // based on it.
  if (!face->Name.HasCodePage) {
    dict->SetValueByName("Encoding", pool.NewName("WinAnsiEncoding"));
  } else {
    TPDFDictionary* encoding = pool.NewDictionary();
    encoding->SetValueByName("Type", pool.NewName("Encoding"));
    encoding->SetValueByName("BaseEncoding", pool.NewName("WinAnsiEncoding"));
    if (!face->Differences.empty()) {
      std::size_t end = 0;
      // Differences is parsed from the face's text; text that does not parse leaves only
      // BaseEncoding.
      if (TPDFObject* differences = ParseObjectAt(pool, face->Differences, end))
        encoding->SetValueByName("Differences", differences);
    }
    dict->SetValueByName("Encoding", encoding);
  }
  SetNumber(pool, dict, "FirstChar", metrics.FirstChar);
  SetNumber(pool, dict, "LastChar", metrics.LastChar);
  dict->SetValueByName("Widths", WidthsArray(pool, metrics.Widths));
  dict->SetValueByName("FontDescriptor", descriptorRef);
  // On failure SetDictionary has released dict.
  if (!font->SetDictionary(dict)) return 0;
  return fonts.AddFont(std::move(font));
}

}  // namespace

int32_t AddTrueTypeFont(TPDFDocument& document, std::string_view name, int32_t embed,
                        bool kerning) {
  // A font that OpenInstalledFont cannot open reaches AddInstalledFont as null and gives 0.
  return AddInstalledFont(document, name, OpenInstalledFont(name, kerning), embed);
}

int32_t AddTrueTypeFontFromFile(TPDFDocument& document, const std::string& fileName,
                                const std::string& tempFolder, bool kerning) {
  if (fileName.empty()) return 0;
  // The registration lasts until the font is added (or adding failed).
  const std::unique_ptr<platform::TFontFileRegistration> registration =
      platform::RegisterFontFile(fileName, tempFolder + "KestrelTempFont.fot", CheckedFontFamily);
  // A file that cannot be registered, or that has no family name, gives 0.
  if (!registration || registration->FamilyName().empty()) return 0;
  TInstalledFontName name;
  // The font is named by the family in host text, while OpenInstalledFamily also gets the UTF-8
  // family; embed 1 asks for the program.
  name.Family = Utf8ToHostText(registration->FamilyName());
  return AddInstalledFont(document, name.Family,
                          OpenInstalledFamily(name, registration->FamilyName(), kerning), 1);
}

int32_t AddSubsettedFont(TPDFDocument& document, std::string_view fontName, int32_t charsetIndex,
                         std::u16string_view chars) {
  const int32_t charSet = CharsetOfSubsetIndex(charsetIndex);
  // A negative charset means the subset index is unknown.
  if (charSet < 0) return 0;
  const TInstalledFontName name = ParseInstalledFontName(fontName, false);
  const std::unique_ptr<platform::TSystemFont> face = platform::OpenSystemFont(
      HostTextToUtf8(name.Family), name.Style, static_cast<uint8_t>(charSet));
  if (!face) return 0;
  // The callback fetches each character's glyph outline from the opened face.
  const TOutlineSubset subset =
      BuildOutlineSubset(chars, [&](char16_t c, platform::TGlyphOutline& outline) {
        return face->GlyphOutline(c, outline);
      });

  TPDFFontList& fonts = TPDFFontList::Of(document);
  TPDFStructure& pool = document.Pool();
  std::unique_ptr<TPDFFont> font = fonts.NewFont(TFontKind::GlyphOutlines, fontName);

  TPDFDictionary* procedures = pool.NewDictionary();
  // Each glyph procedure becomes an indirect stream under its glyph name; if any one fails, the
  // whole procedures dictionary is released.
  for (const TSubsetGlyph& glyph : subset.Glyphs) {
    TPDFStream* stream = pool.NewStream({});
    stream->SetData(glyph.Procedure, false);
    TPDFIndRef* ref = Indirect(document, stream);
    if (!ref) {
      procedures->Release();
      return 0;
    }
    procedures->SetValueByName(glyph.Name, ref);
  }

  // Each used code with its glyph's name; a code number starts every run.
  TPDFArray* differences = pool.NewEmptyArray();
  // Starting at -2 makes the first used code always open a run. For example, codes 65, 66 and 70
  // give 65 /nameA /nameB 70 /nameC.
  int32_t previous = -2;
  for (int32_t code = 0; code < 256; ++code) {
    const int32_t g = subset.GlyphAtCode[static_cast<std::size_t>(code)];
    if (g < 0) continue;
    if (code != previous + 1) differences->Add(pool.NewNumber(code));
    differences->Add(pool.NewName(subset.Glyphs[static_cast<std::size_t>(g)].Name));
    previous = code;
  }
  TPDFDictionary* encoding = pool.NewDictionary();
  encoding->SetValueByName("Type", pool.NewName("Encoding"));
  encoding->SetValueByName("Differences", differences);

  TPDFStream* toUnicode = pool.NewStream({});
  toUnicode->SetData(subset.ToUnicodeMap(), false);
  TPDFDictionary* mapDict = toUnicode->Dictionary();
  mapDict->SetValueByName("Type", pool.NewName("CMap"));
  mapDict->SetValueByName("CMapName", pool.NewName("Adobe--000"));
  TPDFDictionary* system = pool.NewDictionary();
  system->SetValueByName("Registry", pool.NewString("Adobe"));
  system->SetValueByName("Ordering", pool.NewString(""));
  SetNumber(pool, system, "Supplement", 0);
  mapDict->SetValueByName("CIDSystemInfo", system);
  SetNumber(pool, mapDict, "WMode", 0);
  // On failure, procedures and encoding are released, since nothing refers to them yet.
  TPDFIndRef* toUnicodeRef = Indirect(document, toUnicode);
  if (!toUnicodeRef) {
    procedures->Release();
    encoding->Release();
    return 0;
  }

  const std::array<int32_t, 4>& box = subset.FontBox;
  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValueByName("Type", pool.NewName("Font"));
  dict->SetValueByName("Subtype", pool.NewName("Type3"));
  dict->SetValueByName("FontBBox", BoxArray(pool, box[0], box[1], box[2], box[3]));
  // The 0.001 scale makes 1000 glyph-space units one text unit, matching widths in thousandths.
  dict->SetValueByName(
      "FontMatrix", pool.NewNumberArray(std::vector<double>{0.001, 0, 0, 0.001, 0, 0}, 5));
  dict->SetValueByName("Encoding", encoding);
  dict->SetValueByName("CharProcs", procedures);
  SetNumber(pool, dict, "FirstChar", subset.FirstChar);
  SetNumber(pool, dict, "LastChar", subset.LastChar);
  dict->SetValueByName("Widths", WidthsArray(pool, subset.Widths));
  dict->SetValueByName("ToUnicode", toUnicodeRef);

  const platform::TSystemFontMetrics& m = face->Metrics();
  TFontMetrics& metrics = font->Metrics;
  metrics.FirstChar = subset.FirstChar;
  metrics.LastChar = subset.LastChar;
  metrics.Widths = subset.Widths;
  metrics.Ascent = m.Ascent;
  // Descent is made negative whatever sign the platform reports: 212 and -212 both become -212.
  metrics.Descent = -std::abs(m.Descent);
  metrics.BBoxLeft = box[0];
  metrics.BBoxBottom = box[1];
  metrics.BBoxRight = box[2];
  metrics.BBoxTop = box[3];
  if (!font->SetDictionary(dict)) return 0;
  return fonts.AddFont(std::move(font));
}

Bytes SubsetString(const TPDFFont* font, std::u16string_view text) {
  Bytes out;
  const TPDFDictionary* dict =
      font && font->Kind == TFontKind::GlyphOutlines ? font->FontDict() : nullptr;
  if (!dict) {
    out.reserve(text.size());
    for (const char16_t c : text) out += static_cast<char>(SystemCodePageByte(c));
    return out;
  }
  // The code of each glyph name the encoding gives.
  std::vector<std::pair<std::string, int32_t>> codeOf;
  const TPDFObject* value = dict->GetValue("Encoding", true);
  if (const TPDFObject* encoding = value ? value->AsDictionary() : nullptr) {
    const TPDFObject* list = encoding->AsDictionary()->GetValue("Differences", true);
    const TPDFArray* differences = list ? list->AsArray() : nullptr;
    // Numbers set the running code, and each name takes the current code and advances it. Codes
    // outside 0 to 255 are skipped but still advance, and names before any number start at 0.
    int64_t code = 0;
    for (int i = 0; differences && i < differences->Count(); ++i) {
      TPDFObject* item = differences->Item(i);
      if (const TPDFNumeric* number = item->AsNumeric()) {
        code = number->AsInteger();
      } else if (const TPDFName* glyph = item->AsName()) {
        if (code >= 0 && code <= 255) codeOf.emplace_back(glyph->Value(), static_cast<int32_t>(code));
        ++code;
      }
    }
  }
  // Sorted by name and then code, so lower_bound from INT32_MIN finds a name's lowest code.
  std::sort(codeOf.begin(), codeOf.end());
  for (const char16_t c : text) {
    // Each character is looked up under "Kestrel" plus its four hex digits, for example U+0041 as
    // Kestrel0041; characters whose name is not in Differences are dropped.
    const std::string name = "Kestrel" + Hex4(c);
    const auto found = std::lower_bound(codeOf.begin(), codeOf.end(),
                                        std::pair<std::string, int32_t>(name, INT32_MIN));
    if (found != codeOf.end() && found->first == name) out += static_cast<char>(found->second);
  }
  return out;
}

int32_t AddType1Font(TPDFDocument& document, const std::string& pfmPath) {
  TType1Font type1;
  // Any load result other than Ok gives 0.
  if (LoadType1Font(pfmPath, type1) != TType1Result::Ok) return 0;
  TPDFFontList& fonts = TPDFFontList::Of(document);
  TPDFStructure& pool = document.Pool();
  std::unique_ptr<TPDFFont> font = fonts.NewFont(TFontKind::Type1, type1.FontName);
  font->Metrics = std::move(type1.Metrics);
  const TFontMetrics& metrics = font->Metrics;
  const TPFMInfo& info = type1.Info;

  // The three Length entries come from the loaded program's segment lengths.
  TPDFStream* program = FontFileStream(pool, type1.Program.Data, font->CompressFontFile);
  SetNumber(pool, program->Dictionary(), "Length1", type1.Program.Length1);
  SetNumber(pool, program->Dictionary(), "Length2", type1.Program.Length2);
  SetNumber(pool, program->Dictionary(), "Length3", type1.Program.Length3);
  TPDFIndRef* programRef = Indirect(document, program);
  if (!programRef) return 0;

  TPDFDictionary* descriptor = pool.NewDictionary();
  descriptor->SetValueByName("Type", pool.NewName("FontDescriptor"));
  descriptor->SetValueByName("FontName", pool.NewName(type1.FontName));
  descriptor->SetValueByName("FontBBox", BoxArray(pool, metrics.BBoxLeft, metrics.BBoxBottom,
                                                  metrics.BBoxRight, metrics.BBoxTop));
  SetNumber(pool, descriptor, "Flags", type1.Flags);
  SetNumber(pool, descriptor, "MissingWidth", 750);
  SetNumber(pool, descriptor, "StemV", 0);
  SetNumber(pool, descriptor, "ItalicAngle", info.ItalicAngle);
  SetNumber(pool, descriptor, "CapHeight", info.CapHeight);
  SetNumber(pool, descriptor, "Ascent", info.Ascent);
  SetNumber(pool, descriptor, "Descent", info.Descent);
  SetNumber(pool, descriptor, "MaxWidth", info.MaxWidth);
  SetNumber(pool, descriptor, "AvgWidth", info.AvgWidth);
  descriptor->SetValueByName("FontFile", programRef);
  TPDFIndRef* descriptorRef = Indirect(document, descriptor);
  if (!descriptorRef) return 0;

  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValueByName("Type", pool.NewName("Font"));
  dict->SetValueByName("Subtype", pool.NewName("Type1"));
  dict->SetValueByName("BaseFont", pool.NewName(type1.FontName));
  // Symbolic fonts get no Encoding entry and keep the program's own encoding.
  if (!type1.Header.Symbolic) dict->SetValueByName("Encoding", pool.NewName("WinAnsiEncoding"));
  SetNumber(pool, dict, "FirstChar", metrics.FirstChar);
  SetNumber(pool, dict, "LastChar", metrics.LastChar);
  dict->SetValueByName("Widths", WidthsArray(pool, metrics.Widths));
  dict->SetValueByName("FontDescriptor", descriptorRef);
  if (!font->SetDictionary(dict)) return 0;
  return fonts.AddFont(std::move(font));
}

int32_t AddCJKFont(TPDFDocument& document, int32_t id) {
  // Ids 1 to 4 pick the suffix in this order, with none for 1 and ",Italic" for 4.
  static constexpr std::string_view kSuffixes[] = {"", ",Bold", ",BoldItalic", ",Italic"};
  if (id < 1 || id > 4) return 0;
  const std::string suffix(kSuffixes[id - 1]);
  const std::string family = "HeiseiKakuGo-W5";
  TPDFFontList& fonts = TPDFFontList::Of(document);
  TPDFStructure& pool = document.Pool();
  std::unique_ptr<TPDFFont> font = fonts.NewFont(TFontKind::CJK, family);

  // The descriptor is an indirect object, as every font descriptor must be.
  TPDFDictionary* descriptor = pool.NewDictionary();
  descriptor->SetValueByName("Type", pool.NewName("FontDescriptor"));
  SetNumber(pool, descriptor, "Ascent", 752);
  SetNumber(pool, descriptor, "CapHeight", 737);
  SetNumber(pool, descriptor, "Descent", -221);
  SetNumber(pool, descriptor, "Flags", 4);
  descriptor->SetValueByName("FontBBox", BoxArray(pool, -92, -250, 1010, 922));
  descriptor->SetValueByName("FontName", pool.NewName(family + suffix));
  SetNumber(pool, descriptor, "ItalicAngle", 0);
  // Suffixes with "Bold" (ids 2 and 3) get StemV 140, the others 80.
  SetNumber(pool, descriptor, "StemV", suffix.find("Bold") != std::string::npos ? 140 : 80);
  SetNumber(pool, descriptor, "XHeight", 553);
  TPDFDictionary* style = pool.NewDictionary();
  style->SetValueByName("Panose", pool.NewString(std::string("\x08\x01\x02\x0B\x06\0\0\0\0\0\0\0", 12),
                                                 TPDFString::Hex));
  descriptor->SetValueByName("Style", style);
  TPDFIndRef* descriptorRef = Indirect(document, descriptor);
  if (!descriptorRef) return 0;

  TPDFDictionary* descendant = pool.NewDictionary();
  descendant->SetValueByName("Type", pool.NewName("Font"));
  SetNumber(pool, descendant, "DW", 1000);
  TPDFDictionary* system = pool.NewDictionary();
  SetNumber(pool, system, "Supplement", 4);
  system->SetValueByName("Ordering", pool.NewString("Japan1"));
  system->SetValueByName("Registry", pool.NewString("Adobe"));
  descendant->SetValueByName("CIDSystemInfo", system);
  descendant->SetValueByName("FontDescriptor", descriptorRef);
  descendant->SetValueByName("BaseFont", pool.NewName(family + suffix));
  descendant->SetValueByName("Subtype", pool.NewName("CIDFontType0"));
  std::size_t end = 0;
  // W is parsed from CJKWidthArray's text; if parsing fails, DW 1000 is the only width given.
  if (TPDFObject* widths = ParseObjectAt(pool, CJKWidthArray(), end))
    descendant->SetValueByName("W", widths);
  TPDFIndRef* descendantRef = Indirect(document, descendant);
  if (!descendantRef) return 0;

  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValueByName("Type", pool.NewName("Font"));
  TPDFArray* descendants = pool.NewEmptyArray();
  descendants->Add(descendantRef);
  dict->SetValueByName("DescendantFonts", descendants);
  // For example, id 2 gives "HeiseiKakuGo-W5-UniJIS-UCS2-H,Bold".
  dict->SetValueByName("BaseFont", pool.NewName(family + "-UniJIS-UCS2-H" + suffix));
  dict->SetValueByName("Subtype", pool.NewName("Type0"));
  dict->SetValueByName("Encoding", pool.NewName("UniJIS-UCS2-H"));

  TFontMetrics& metrics = font->Metrics;
  // The metrics take their widths from CJKWidthBlocks, and the box repeats the descriptor's
  // FontBBox.
  metrics.SetTwoByteWidths(std::string(CJKWidthBlocks()));
  metrics.Ascent = 880;
  metrics.Descent = -120;
  metrics.BBoxLeft = -92;
  metrics.BBoxTop = 922;
  metrics.BBoxRight = 1010;
  metrics.BBoxBottom = -250;
  if (!font->SetDictionary(dict)) return 0;
  return fonts.AddFont(std::move(font));
}

}  // namespace kestrel
