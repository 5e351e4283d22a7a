// The fonts of the selected document: standard fonts, selection, widths,
// encodings, flags and kerning of the selected font, and the fonts of
// loaded documents.
#include "document/Document.h"
#include "fonts/FontList.h"
#include "fonts/FontMakers.h"
#include "fonts/Text.h"
#include "frame/API.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// Fonts fetches the document's font list, and Selected returns its selected font, which may be
// null. Result turns a bool into 1 or 0.
TPDFFontList& Fonts(TPDFDocument* document) { return TPDFFontList::Of(*document); }
TPDFFont* Selected(TPDFDocument* document) { return Fonts(document).Selected(); }
int32_t Result(bool ok) { return ok ? 1 : 0; }

}  // namespace

int32_t TKestrel0712::AddStandardFont(int32_t StandardFontID) {
  // The font list's own return value is passed through unchanged.
  return Fonts(CurrentDocument).AddStandardFont(StandardFontID);
}

int32_t TKestrel0712::FontCount() { return Fonts(CurrentDocument).Count(); }

int32_t TKestrel0712::GetFontID(int32_t Index) {
  // An index that names no font gives 0.
  const TPDFFont* font = Fonts(CurrentDocument).At(Index);
  return font ? font->Id : 0;
}

int32_t TKestrel0712::SelectFont(int32_t FontID) {
  return Result(Fonts(CurrentDocument).Select(FontID));
}

int32_t TKestrel0712::SelectedFont() {
  const TPDFFont* font = Selected(CurrentDocument);
  return font ? font->Id : 0;
}

Bytes TKestrel0712::FontName() {
  const TPDFFont* font = Selected(CurrentDocument);
  return font ? font->FontName : Bytes();
}

Bytes TKestrel0712::FontReference() {
  const TPDFFont* font = Selected(CurrentDocument);
  return font ? font->ResourceName : Bytes();
}

int32_t TKestrel0712::FontType() {
  const TPDFFont* font = Selected(CurrentDocument);
  // Kind is offset by 1 so that 0 is left to mean no selected font.
  return font ? static_cast<int32_t>(font->Kind) + 1 : 0;
}

int32_t TKestrel0712::CharWidth(int32_t CharCode) {
  const TPDFFont* font = Selected(CurrentDocument);
  // Every method acting on the selected font returns 0 or empty bytes when no font is selected.
  return font ? font->CharWidth(CharCode) : 0;
}

int32_t TKestrel0712::SetCharWidth(int32_t CharCode, int32_t NewWidth) {
  TPDFFont* font = Selected(CurrentDocument);
  return Result(font && font->SetCharWidth(CharCode, NewWidth));
}

int32_t TKestrel0712::SetFontEncoding(int32_t Encoding) {
  TPDFFont* font = Selected(CurrentDocument);
  return Result(font && font->SetEncoding(Encoding));
}

int32_t TKestrel0712::SetFontFlags(int32_t Fixed, int32_t Serif, int32_t Symbolic, int32_t Script,
                                   int32_t Italic, int32_t AllCap, int32_t SmallCap,
                                   int32_t ForceBold) {
  TPDFFont* font = Selected(CurrentDocument);
  if (!font) return 0;
  // The eight flags are forwarded as given, with no range check on any of them.
  font->SetFlags(Fixed, Serif, Symbolic, Script, Italic, AllCap, SmallCap, ForceBold);
  return 1;
}

int32_t TKestrel0712::UseKerning(int32_t Kerning) {
  // Only 0 to 2 are accepted. The mode is kept on the API object, and only 1 turns kerning on for
  // text; mode 2 also changes the last argument later TrueType additions receive.
  if (Kerning < 0 || Kerning > 2) return 0;
  KerningMode = static_cast<uint8_t>(Kerning);
  TPDFText::Of(*CurrentDocument).SetApplyKerning(Kerning == 1);
  return 1;
}

int32_t TKestrel0712::FontHasKerning() {
  const TPDFFont* font = Selected(CurrentDocument);
  return Result(font && font->Metrics.HasKerning());
}

int32_t TKestrel0712::GetKerning(Bytes CharPair) {
  const TPDFFont* font = Selected(CurrentDocument);
  // Exactly two bytes are required. Each is cast to unsigned char so that bytes of 128 and above
  // do not become negative codes.
  if (!font || CharPair.size() != 2) return 0;
  return font->Kerning(static_cast<unsigned char>(CharPair[0]),
                       static_cast<unsigned char>(CharPair[1]));
}

int32_t TKestrel0712::SetKerning(Bytes CharPair, int32_t Adjustment) {
  TPDFFont* font = Selected(CurrentDocument);
  if (!font || CharPair.size() != 2) return 0;
  // Changes the metrics of the selected font in place, and the adjustment is not range-checked.
  font->Metrics.SetKerning(static_cast<unsigned char>(CharPair[0]),
                           static_cast<unsigned char>(CharPair[1]), Adjustment);
  return 1;
}

int32_t TKestrel0712::FindFonts() { return Fonts(CurrentDocument).FindFonts(); }

int32_t TKestrel0712::HasFontResources() {
  return Result(Fonts(CurrentDocument).HasFontResources());
}

int32_t TKestrel0712::ReplaceFonts() {
  Fonts(CurrentDocument).ReplaceFonts();
  return 1;
}

int32_t TKestrel0712::SaveFontToFile(Bytes FileName) {
  const TPDFFont* font = Selected(CurrentDocument);
  // Writes the decoded stream returned by EmbeddedProgram(false); FontSize below calls it with
  // true instead.
  const TPDFStream* program = font ? font->EmbeddedProgram(false) : nullptr;
  if (!program) return 0;
  return Result(platform::WriteWholeFile(FileName, program->DecodedData()));
}

int32_t TKestrel0712::FontSize() {
  const TPDFFont* font = Selected(CurrentDocument);
  const TPDFStream* program = font ? font->EmbeddedProgram(true) : nullptr;
  if (!program) return 0;
  const std::size_t size = program->DecodedData().size();
  // The decoded length is clamped to INT32_MAX so that it fits the return type.
  return size > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}

int32_t TKestrel0712::AddTrueTypeFont(Bytes FontName, int32_t Embed) {
  // The kestrel:: qualification calls the free function rather than this member. Its last argument
  // is true unless KerningMode is 2.
  return kestrel::AddTrueTypeFont(*CurrentDocument, FontName, Embed, KerningMode != 2);
}

int32_t TKestrel0712::AddTrueTypeFontFromFile(Bytes FileName) {
  // TempPath is forwarded along with the file name, and the kerning argument follows the same rule
  // as AddTrueTypeFont.
  return kestrel::AddTrueTypeFontFromFile(*CurrentDocument, FileName, TempPath, KerningMode != 2);
}

int32_t TKestrel0712::AddSubsettedFont(Bytes FontName, int32_t CharsetIndex,
                                       std::u16string SubsetChars) {
  return kestrel::AddSubsettedFont(*CurrentDocument, FontName, CharsetIndex, SubsetChars);
}

Bytes TKestrel0712::GetSubsetString(std::u16string Text) {
  // The selected font is passed on even when it is null.
  return SubsetString(Selected(CurrentDocument), Text);
}

int32_t TKestrel0712::AddType1Font(Bytes FileName) {
  return kestrel::AddType1Font(*CurrentDocument, FileName);
}

int32_t TKestrel0712::AddCJKFont(int32_t CJKFontID) {
  return kestrel::AddCJKFont(*CurrentDocument, CJKFontID);
}

}  // namespace kestrel
