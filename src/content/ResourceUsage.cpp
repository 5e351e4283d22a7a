/*
 * A content device that keeps what the interpreter reports: one entry per resource dictionary,
 * category and name, counted on each use; each missing category and name once, whatever the scope;
 * and each image drawn, with a copy of the stack of form names open at that moment. BeginForm
 * pushes and EndForm pops that stack. PageResourceUsage sets the form budget before RunPage and
 * returns the filled device.
 */
#include "content/ResourceUsage.h"

#include <algorithm>

namespace kestrel {

// Matches on category and name only, so when several resource dictionaries name it, the entry of
// the earliest first use is returned.
const TResourceUse* TResourceUsage::Find(std::string_view category, std::string_view name) const {
  for (const TResourceUse& use : uses_)
    if (use.Category == category && use.Name == name) return &use;
  return nullptr;
}

void TResourceUsage::ResourceUsed(const TResourceScope& scope, const TResourceRef& ref) {
  // Pages use a handful of resources each: a linear search is cheapest.
  for (TResourceUse& use : uses_) {
    // The resource dictionary is part of the key: "F1" named by a page's resources and again by a
    // form's gives two entries, each with its own count.
    if (use.Resources == scope.Resources && use.Category == ref.Category && use.Name == ref.Name) {
      ++use.Count;
      return;
    }
  }
  uses_.push_back(TResourceUse{scope.Holder, scope.Resources, Bytes(ref.Category), Bytes(ref.Name),
                               ref.Object, ref.ObjectNumber, 1});
}

void TResourceUsage::ResourceMissing(const TResourceScope&, std::string_view category,
                                     std::string_view name) {
  const std::pair<Bytes, Bytes> entry{Bytes(category), Bytes(name)};
  if (std::find(missing_.begin(), missing_.end(), entry) == missing_.end())
    missing_.push_back(entry);
}

void TResourceUsage::ImageDrawn(const TResourceRef& ref, const TPDFStream&,
                                const TGraphicsState&) {
  images_.push_back(TImageDraw{Bytes(ref.Name), ref.ObjectNumber, false, forms_});
}

void TResourceUsage::InlineImageDrawn(const TContentValue&, const TGraphicsState&,
                                      const TResourceScope&) {
  images_.push_back(TImageDraw{{}, 0, true, forms_});
}

bool TResourceUsage::BeginForm(const TResourceRef& ref, const TPDFStream&, const TGraphicsState&,
                               const std::array<double, 4>&) {
  forms_.emplace_back(ref.Name);
  return true;
}

void TResourceUsage::EndForm(const TResourceRef&) {
  if (!forms_.empty()) forms_.pop_back();
}

TResourceUsage PageResourceUsage(TResolver& resolver, const TPDFDictionary& page,
                                 TFontSource* fonts, std::size_t formBudget) {
  TResourceUsage usage;
  TContentInterpreter interpreter(resolver, usage, fonts);
  interpreter.SetFormContentBudget(formBudget);
  interpreter.RunPage(page);
  return usage;
}

}  // namespace kestrel
