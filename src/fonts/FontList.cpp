/*
 * Keeps the document's fonts in an owning vector, alongside an identifier map for lookup and one
 * selected font. A font is prepared by NewFont, then Append gives it an identifier, and AddFont
 * additionally selects it. Selecting prepares the current canvas, enters a reference to the font's
 * dictionary in its Font resources and passes the font to the text state. Reselect and SelectFirst
 * repeat that after the drawing target changes.
 */
#include "fonts/FontList.h"

#include "content/Canvas.h"
#include "document/ResourceName.h"
#include "fonts/StandardFonts.h"
#include "fonts/Text.h"
#include "objects/Handles.h"

namespace kestrel {

std::unique_ptr<TPDFFont> TPDFFontList::NewFont(TFontKind kind, std::string_view fontName) {
  auto font = std::make_unique<TPDFFont>(document_, kind);
  font->ResourceName = NewResourceName(document_, "KestrelF");
  font->FontName.assign(fontName);
  font->CompressFontFile = document_.CompressFonts;
  return font;
}

int32_t TPDFFontList::Append(std::unique_ptr<TPDFFont> font) {
  // A null font gets no identifier.
  if (!font) return 0;
  const int32_t id = NewHandleValue();
  // 0 from the counter means no identifier; the font is destroyed when its unique_ptr leaves
  // scope.
  if (id == 0) return 0;
  font->Id = id;
  // The map holds non-owning pointers, valid while fonts_ keeps the owning unique_ptr.
  byId_.emplace(id, font.get());
  fonts_.push_back(std::move(font));
  return id;
}

int32_t TPDFFontList::AddFont(std::unique_ptr<TPDFFont> font) {
  // The raw pointer is taken before the move, since font is empty afterwards.
  TPDFFont* added = font.get();
  const int32_t id = Append(std::move(font));
  if (id != 0) Select(added);
  return id;
}

int32_t TPDFFontList::AddStandardFont(int32_t id) {
  std::optional<TFontMetrics> metrics = NewStandardFontMetrics(id);
  // An unknown id returns 0 before anything is made.
  if (!metrics) return 0;
  std::unique_ptr<TPDFFont> font = NewFont(TFontKind::Standard, StandardFontName(id));
  font->Metrics = std::move(*metrics);
  TPDFStructure& pool = document_.Pool();
  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValueByName("Type", pool.NewName("Font"));
  dict->SetValueByName("Subtype", pool.NewName("Type1"));
  dict->SetValueByName("BaseFont", pool.NewName(font->FontName));
  if (IsLatinStandardFont(id)) dict->SetValueByName("Encoding", pool.NewName("WinAnsiEncoding"));
  // On failure SetDictionary has already released dict, and the font is destroyed here.
  if (!font->SetDictionary(dict)) return 0;
  return AddFont(std::move(font));
}

TPDFFont* TPDFFontList::At(int32_t index) const {
  // Indexes are 1-based: index 1 is fonts_[0].
  if (index < 1 || index > Count()) return nullptr;
  return fonts_[static_cast<std::size_t>(index - 1)].get();
}

TPDFFont* TPDFFontList::Find(int32_t id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

void TPDFFontList::EnterResource(const TPDFFont& font) {
  // A font without a dictionary has nothing to refer to.
  if (font.FontNumber <= 0) return;
  TPDFCanvases::Of(document_).Current().AddResource(
      "Font", font.ResourceName,
      document_.Pool().NewReference(font.FontNumber, font.FontGeneration));
}

bool TPDFFontList::Select(int32_t id) { return Select(Find(id)); }

bool TPDFFontList::Select(TPDFFont* font) {
  // Find confirms membership: a font from another list has an Id that does not map to this
  // pointer.
  if (!font || Find(font->Id) != font) return false;
  // The page's layers are taken up first: the reset that comes with it
  // selects the old font again, and must not undo this selection.
  TPDFCanvases::Of(document_).Current().Prepare();
  selected_ = font;
  EnterResource(*font);
  TPDFText::Of(document_).SetFont(font, 12);
  return true;
}

void TPDFFontList::Reselect() {
  if (!selected_) return;
  EnterResource(*selected_);
  TPDFText& text = TPDFText::Of(document_);
  // Keeps the current size, using 12 when the size is 0 or below.
  text.SetFont(selected_, text.Size() > 0 ? text.Size() : 12);
}

void TPDFFontList::SelectFirst() {
  // Always the first font, whatever was selected before.
  selected_ = fonts_.empty() ? nullptr : fonts_.front().get();
  if (!selected_) return;
  TPDFCanvases::Of(document_).Current().Prepare();
  Reselect();
}

TPDFFont* TPDFFontList::FontForText() {
  if (selected_) return selected_;
  TPDFText& text = TPDFText::Of(document_);
  // AddStandardFont selects the new font at size 12, so the earlier size is saved and restored
  // afterwards.
  const double size = text.Size();
  if (AddStandardFont(kHelvetica) == 0) return nullptr;
  text.SetSize(size);
  return selected_;
}

}  // namespace kestrel
