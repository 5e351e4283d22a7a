// Which resources a page's content actually uses: fonts, images and forms
// drawn, colour spaces, graphics state parameter dictionaries, shadings,
// patterns and marked-content properties, each by the resource dictionary
// that named it, and every image drawn, inside forms too, with the chain
// of forms it was drawn through. What the resources declare but the
// content never uses does not appear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Limits.h"
#include "content/Interpreter.h"

namespace kestrel {

struct TResourceUse {
  // Object number of the page, page tree node or form whose "Resources"
  // named it (0 when that holder is a direct object).
  int32_t Holder = 0;
  const TPDFDictionary* Resources = nullptr;
  Bytes Category;
  Bytes Name;
  const TPDFObject* Object = nullptr;
  int32_t ObjectNumber = 0;  // 0 for a direct value
  std::size_t Count = 0;     // how often the content used it
};

struct TImageDraw {
  // The image XObject's resource name and object (nothing for an inline
  // image).
  Bytes Name;
  int32_t ObjectNumber = 0;
  bool Inline = false;
  // The names of the forms it was drawn through, outermost first.
  std::vector<Bytes> FormPath;
};

class TResourceUsage final : public TContentDevice {
 public:
  // Uses in the order of first use.
  const std::vector<TResourceUse>& Uses() const { return uses_; }
  const std::vector<TImageDraw>& Images() const { return images_; }
  // Names used but missing from the resources: category, name.
  const std::vector<std::pair<Bytes, Bytes>>& Missing() const { return missing_; }
  // The use of `name` in `category`, nullptr when the content did not use
  // it (in any resource dictionary).
  const TResourceUse* Find(std::string_view category, std::string_view name) const;

  void ResourceUsed(const TResourceScope& scope, const TResourceRef& ref) override;
  void ResourceMissing(const TResourceScope& scope, std::string_view category,
                       std::string_view name) override;
  void ImageDrawn(const TResourceRef& ref, const TPDFStream&, const TGraphicsState&) override;
  void InlineImageDrawn(const TContentValue&, const TGraphicsState&,
                        const TResourceScope&) override;
  bool BeginForm(const TResourceRef& ref, const TPDFStream&, const TGraphicsState&,
                 const std::array<double, 4>&) override;
  void EndForm(const TResourceRef&) override;

 private:
  std::vector<TResourceUse> uses_;
  std::vector<TImageDraw> images_;
  std::vector<std::pair<Bytes, Bytes>> missing_;
  std::vector<Bytes> forms_;
};

// Runs the interpreter over a page with a fresh TResourceUsage (forms held
// to `formBudget` bytes of content in all, as SetFormContentBudget).
TResourceUsage PageResourceUsage(TResolver& resolver, const TPDFDictionary& page,
                                 TFontSource* fonts = nullptr,
                                 std::size_t formBudget = limits::kMaxFormContentPerRun);

}  // namespace kestrel
