// The fonts of a document, in the order they were added, with the one that
// is selected. Selecting a font enters it in the selected page's "Font"
// resources and hands it to the text state (Text.h) at size 12; after every
// page or layer selection the selected font is selected again on the page
// it now draws on, keeping its text size.
//
// Fonts are named to the host by identifiers from the process-wide counter,
// valid only for fonts of this list: a font of another document (or
// instance) is refused wherever a font identifier is taken.
//
// Adding a font (for font makers: TrueType, Type 1, glyph-outline and CJK
// fonts build on this the way AddStandardFont does):
//
//   std::unique_ptr<TPDFFont> font = fonts.NewFont(TFontKind::TrueType, name);
//   ... fill font->Metrics, build the dictionary ...
//   if (!font->SetDictionary(dict)) return 0;   // registers it, FontRef
//   return fonts.AddFont(std::move(font));       // appended and selected
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/Document.h"
#include "fonts/Font.h"

namespace kestrel {

class TPDFFontList : public TDocumentState {
 public:
  explicit TPDFFontList(TPDFDocument& document) : document_(document) {}
  static TPDFFontList& Of(TPDFDocument& document) { return document.State<TPDFFontList>(); }

  // ---- adding
  // A new font of this document, not yet in the list: a new resource name
  // and the document's font compression setting.
  std::unique_ptr<TPDFFont> NewFont(TFontKind kind, std::string_view fontName);
  // Appends the font, gives it its identifier and selects it; the
  // identifier, or 0 (and the font is dropped) when none can be made.
  int32_t AddFont(std::unique_ptr<TPDFFont> font);
  // Standard font `id` (0 to 13): its dictionary ("Type" /Font, "Subtype"
  // /Type1, "BaseFont", and "Encoding" /WinAnsiEncoding for the Latin
  // ones), the built-in metrics; appended and selected. Its identifier, or
  // 0 for another number.
  int32_t AddStandardFont(int32_t id);

  // ---- the list
  int32_t Count() const { return static_cast<int32_t>(fonts_.size()); }
  // The font at `index` (1-based), or nothing.
  TPDFFont* At(int32_t index) const;
  // The font of this list with that identifier, or nothing.
  TPDFFont* Find(int32_t id) const;
  const std::vector<std::unique_ptr<TPDFFont>>& Fonts() const { return fonts_; }

  // ---- selection
  TPDFFont* Selected() const { return selected_; }
  // Makes the font selected, enters it in the selected page's resources and
  // gives it to the text state at size 12. False for a font not in the
  // list.
  bool Select(int32_t id);
  bool Select(TPDFFont* font);
  // Selects the font again on the page it now draws on: the resource entry,
  // and the text state at its present size (12 when that is not above 0).
  // Nothing when no font is selected. Called after page and layer
  // selection.
  void Reselect();
  // The document became the selected one: its first font is selected
  // again, keeping the text size (none when the list is empty).
  void SelectFirst();
  // The font text is drawn and measured with: the selected font; when
  // there is none, standard font 4 (Helvetica) is added first, keeping the
  // text size set so far. Nothing only when no font can be made.
  TPDFFont* FontForText();

  // ---- fonts of loaded documents (LoadedFonts.cpp)
  // Appends a font for every indirect dictionary typed /Font (descendant
  // fonts of composite fonts are read with their parent instead), read as
  // far as its entries allow: standard fonts recognized by name, kinds,
  // metrics, widths, and the ToUnicode codes of composite fonts. The
  // number appended. Objects parsed only to be looked at are let go again.
  int32_t FindFonts();
  // True when some page has a "Resources" with a "Font" dictionary.
  bool HasFontResources();
  // Makes every /TrueType font of the pages' resources a /Type1 font of
  // the same name (Courier names become /Courier or /Courier-Bold),
  // dropping its widths, descriptor and font program.
  void ReplaceFonts();

 private:
  // Appends the font and gives it its identifier (0 when none can be made,
  // and the font is dropped); the selection stays.
  int32_t Append(std::unique_ptr<TPDFFont> font);
  // Enters the font in the selected page's "Font" resources.
  void EnterResource(const TPDFFont& font);

  TPDFDocument& document_;
  std::vector<std::unique_ptr<TPDFFont>> fonts_;
  std::unordered_map<int32_t, TPDFFont*> byId_;
  TPDFFont* selected_ = nullptr;
};

}  // namespace kestrel
