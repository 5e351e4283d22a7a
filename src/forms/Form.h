// The interactive form of a document (the catalog's "AcroForm"): an indexed
// view of its fields in depth-first order, their full titles and inherited
// entries, values, flags and looks, and the widgets that place them on
// pages.
//
// Fields are named to the host by their 1-based position in the list. The
// states of check boxes and radio groups are also reached through an
// encoded index, kSubIndexBase + FieldIndex * 256 + SubIndex, which acts on
// the widget the state came from.
//
// Fields are held by object number, never by pointer: a field dictionary is
// resolved through the document's table on every use, so a parsed object
// that the document lets go of is parsed again rather than read stale.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/Document.h"

namespace kestrel {

// The base of encoded sub-item indexes (hexadecimal 55000000).
inline constexpr int32_t kSubIndexBase = 0x55000000;

// Field types as the host sees them.
enum TFieldType : int32_t {
  kFieldNone = 0,
  kFieldText = 1,
  kFieldPushButton = 2,
  kFieldCheckBox = 3,
  kFieldRadioGroup = 4,
  kFieldChoice = 5,
  kFieldSignature = 6,
};

// One option of a choice field or one state of a button.
struct TFieldSub {
  // An option's text as the file stores it (PDF text); a state's name.
  Bytes Name;
  // The widget a radio group's state came from (number 0: none).
  int32_t KidNumber = 0;
  int32_t KidGeneration = 0;
};

struct TPDFField {
  int32_t Number = 0;
  int32_t Generation = 0;
  // List position (0-based) of the parent field, or -1 at the top.
  int32_t Parent = -1;
  bool HasKids = false;
  // Made for one call from an encoded index.
  bool Temporary = false;
  // The own title and the full title, as host text.
  Bytes Title;
  Bytes FullTitle;
  // The widget rectangle in points, ordered when read.
  double Left = 0, Top = 0, Width = 0, Height = 0;
  // Page number, cached: -1 until known.
  int32_t Page = -1;
  bool SubsBuilt = false;
  std::vector<TFieldSub> Subs;
};

class TPDFForm : public TDocumentState {
 public:
  explicit TPDFForm(TPDFDocument& document) : document_(document) {}
  static TPDFForm& Of(TPDFDocument& document) { return document.State<TPDFForm>(); }

  // Reads the form again at the next call (its fields changed by other
  // means: documents merged).
  void Forget() { built_ = false; }

  // ---- the form
  // The "AcroForm" dictionary, or nothing.
  TPDFDictionary* FormDictionary();
  int32_t Count();
  bool SetNeedAppearances(bool need);
  // Enters a font of the document in "DR" "Font"; the number of entries
  // there, or 0.
  int32_t AddFormFont(int32_t fontId);
  int32_t FormFontCount();
  Bytes FormFontName(int32_t fontIndex);

  // ---- fields
  // The field at a plain index (1-based), or nothing.
  TPDFField* At(int32_t index);
  // The field at a plain or encoded index (a temporary field for the
  // widget an encoded index names, valid until the next call), or nothing.
  TPDFField* Target(int32_t index);
  TPDFDictionary* Dictionary(const TPDFField& field);
  // First field with that full title (1-based), or 0; every such field.
  int32_t Find(std::string_view fullTitle);
  std::vector<int32_t> FindAll(std::string_view fullTitle);

  int32_t Type(const TPDFField& field);
  // An entry looked up on the field and up its "Parent" chain (references
  // followed); "DA" falls back on the form's.
  TPDFObject* Inherited(const TPDFField& field, std::string_view key);
  int32_t Flags(const TPDFField& field);

  bool SetChildTitle(TPDFField& field, std::string_view title);
  int32_t KidCount(const TPDFField& field);

  // ---- sub-items
  const std::vector<TFieldSub>& Subs(TPDFField& field);
  int32_t SubTempIndex(int32_t index, int32_t subIndex);

  // ---- values
  Bytes Value(const TPDFField& field, std::string_view key);
  // Sets "V" (or "DV") by the field's type; false for no change made.
  bool SetValue(int32_t index, std::string_view value, std::string_view key);

  // ---- making and removing
  int32_t NewField(std::string_view title, int32_t type);
  int32_t AddSub(int32_t index, std::string_view subName);
  bool Delete(int32_t index);

  // ---- place
  int32_t Page(TPDFField& field);
  bool SetPage(TPDFField& field, int32_t page);
  double Bound(const TPDFField& field, int32_t edge);
  bool SetBounds(TPDFField& field, double left, double top, double width, double height);
  int32_t TabOrder(TPDFField& field);
  bool SetTabOrder(TPDFField& field, int32_t order);
  bool SetCalcOrder(const TPDFField& field, int32_t order);

  // ---- flags
  bool SetFlags(TPDFField& field, int32_t flags);
  bool SetMaxLen(int32_t index, int32_t maxLen);

  // ---- look
  // The field's default appearance string (inherited), and writing it.
  Bytes Appearance(const TPDFField& field);
  void SetAppearance(TPDFField& field, std::string_view da);
  bool SetFont(TPDFField& field, std::string_view resourceName);
  bool SetStandardFont(TPDFField& field, int32_t standardFont);
  bool SetTextSize(TPDFField& field, double size);
  Bytes FontName(const TPDFField& field);
  double TextSize(const TPDFField& field);
  double Color(const TPDFField& field, int32_t component);
  bool SetColor(TPDFField& field, const std::vector<double>& components,
                std::string_view separation);
  // "MK" of the widget, made when `make`.
  TPDFDictionary* Look(TPDFField& field, bool make);
  bool SetLookColor(TPDFField& field, bool background, const std::vector<double>& components,
                    std::string_view separation);

  double LookColor(TPDFField& field, bool background, int32_t component);
  bool SetBorderStyle(TPDFField& field, int32_t style, double width, double on, double off);
  int32_t BorderStyle(TPDFField& field);
  double BorderProperty(TPDFField& field, int32_t key);
  bool SetCaption(TPDFField& field, std::string_view caption);
  Bytes Caption(TPDFField& field);
  bool SetRotation(TPDFField& field, int32_t angle);
  int32_t Rotation(TPDFField& field);
  // `number` names the form XObject of a captured page.
  bool SetIcon(TPDFField& field, int32_t iconType, int32_t number, int32_t generation);
  bool SetIconStyle(TPDFField& field, int32_t placement, int32_t horizontal, int32_t vertical,
                    int32_t scaleType, int32_t scaleWhen);
  bool SetHighlightMode(TPDFField& field, int32_t mode);

  // ---- widget flags ("F") and field flags by meaning
  int32_t AnnotFlags(TPDFField& field);
  bool SetAnnotFlags(TPDFField& field, int32_t flags);
  bool Visible(TPDFField& field);
  bool Printable(TPDFField& field);
  bool SetVisibility(TPDFField& field, bool visible, bool printable);
  bool SetReadOnly(TPDFField& field, bool readOnly);
  int32_t TextFlag(TPDFField& field, int32_t kind);
  bool SetTextFlags(TPDFField& field, int32_t multiline, int32_t password, int32_t fileSelect,
                    int32_t doNotSpellCheck, int32_t doNotScroll);
  bool SetComb(TPDFField& field, bool comb);
  bool SetAlignment(TPDFField& field, int32_t alignment);

  // ---- descriptions and actions
  Bytes Description(TPDFField& field);
  bool SetDescription(TPDFField& field, std::string_view description);
  // "A" for the trigger "U", else the trigger's entry of "AA"; nothing when
  // missing.
  TPDFDictionary* Action(TPDFField& field, std::string_view trigger);
  bool SetAction(TPDFField& field, std::string_view trigger, TPDFDictionary* action);

  // ---- appearances (forms/Appearance.cpp)
  // Draws the on and off appearances of a check box or radio widget in
  // one of five styles (0 cross, 1 check, 2 circle, 3 filled check, 4
  // filled dot) at `position` 0 left, 1 centre, 2 right. False for a style
  // or position out of range.
  bool SetCheckStyle(TPDFField& field, int32_t style, int32_t position);
  // Removes "AP" from the field and from every field below it.
  void RemoveAppearance(TPDFField& field);
  // Draws the normal appearance of each widget of field `index` (the
  // state "AS" names, for buttons) into its page, its box, transformed by
  // its matrix, fitted onto the widget's rectangle, then deletes the
  // field. A page's own content is first wrapped in q/Q, once. The field
  // stays, and nothing is drawn, when a widget has no page, no positive
  // size or no appearance stream with an area; false then and for
  // signature fields. The selected page stays.
  bool Flatten(int32_t index);

  // The appearance rule after a change of value or look.
  void Refresh(TPDFField& field);

  // A new text string value holding host text.
  TPDFObject* NewText(std::string_view host);

 private:
  void Build();
  void Add(int32_t number, int32_t generation, int32_t parent, int depth,
           std::unordered_set<uint64_t>& seen);
  void ReadRect(TPDFField& field);
  void TitleChanged();
  void IndexTitles();
  TPDFArray* FieldsArray(bool make);
  TPDFDictionary* Resources(bool make);
  TPDFDictionary* EnsureForm();
  void BuildSubs(TPDFField& field);
  // The page dictionary `page` and its number; nothing when missing.
  TPDFDictionary* PageDictionary(int32_t page);
  void MapPages();
  TPDFArray* Annotations(TPDFDictionary* page, bool make);
  // The fields below list position `pos`, in list order.
  std::vector<int32_t> Descendants(int32_t pos);

  TPDFDocument& document_;
  bool built_ = false;
  std::vector<TPDFField> fields_;
  TPDFField temp_;
  bool titlesIndexed_ = false;
  std::unordered_map<Bytes, std::vector<int32_t>> byTitle_;
  // Page numbers by page object number, and the page whose "Annots" holds
  // a widget, by widget object number: one walk of the pages, made again
  // when the page count changed.
  std::unordered_map<int32_t, int32_t> pageOf_;
  std::unordered_map<int32_t, int32_t> annotPage_;
  int32_t mappedPages_ = -1;
  // Pages (object numbers) whose content a flattening wrapped in q/Q.
  std::unordered_set<int32_t> wrappedPages_;
};

}  // namespace kestrel
