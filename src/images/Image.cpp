/*
 * Manages the document's image list. Images come in from files or bytes and are either decoded
 * into image XObjects or built as metafile forms. Each is stored as an indirect object and
 * appended with a new handle and resource name, which also selects it. Later calls act on the
 * selected image's XObject dictionary: they set colour-key, stencil or soft masks, turn an image
 * into a mask, invert its Decode array or write its source data out. images_ owns every TPDFImage,
 * and byId_ indexes the same objects by handle.
 */
#include "images/Image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "document/ResourceName.h"
#include "images/Metafile.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// Prefix for generated image resource names; NewImageName checks each result against the list.
constexpr char kImagePrefix[] = "KestrelIm";

// The colour space's name, or "" when it has none (missing or an array).
Bytes ColorSpaceName(const TPDFDictionary& dict) {
  TPDFObject* cs = dict.GetValue("ColorSpace", true);
  const TPDFName* name = cs ? cs->AsName() : nullptr;
  return name ? name->Value() : Bytes();
}

bool BooleanEntry(const TPDFDictionary& dict, std::string_view key) {
  TPDFObject* value = dict.GetValue(key, true);
  const TPDFBoolean* b = value ? value->AsBoolean() : nullptr;
  // A missing or non-boolean entry counts as false.
  return b && b->Value;
}

// The numbers of an array in which every item is 0 or 1; false for any
// other array.
bool ZeroOneValues(const TPDFArray& array, std::vector<int>& out) {
  out.clear();
  for (TPDFObject* item : array.Items()) {
    const TPDFNumeric* n = item ? item->AsNumeric() : nullptr;
    // A null item, a non-number, or any number other than 0 and 1 rejects the whole array, leaving
    // `out` with the values read so far.
    if (!n || (n->Value() != 0 && n->Value() != 1)) return false;
    out.push_back(n->Value() == 1 ? 1 : 0);
  }
  return true;
}

// Pairs that all read `first second`.
bool AllPairs(const std::vector<int>& values, int first, int second) {
  // An empty vector passes, and an odd trailing value is not checked. Example: {1,0,1,0} passes
  // for (1,0) and fails for (0,1).
  for (std::size_t i = 0; i + 1 < values.size(); i += 2)
    if (values[i] != first || values[i + 1] != second) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- adding

int32_t TPDFImageList::AddFromFile(const std::string& fileName, int32_t imageIndex) {
  Bytes data;
  // An unreadable file gives 0, the value every adding method returns when nothing was added.
  if (!platform::ReadWholeFile(fileName, data)) return 0;
  return AddFromBytes(std::move(data), imageIndex);
}

int32_t TPDFImageList::AddFromFileSection(const std::string& fileName, int64_t offset,
                                          int64_t length, int32_t imageIndex) {
  // Negative offsets and lengths of zero or less are refused before the casts to unsigned types
  // could turn them into huge values.
  if (offset < 0 || length <= 0) return 0;
  Bytes data;
  if (!platform::ReadFileAt(fileName, static_cast<uint64_t>(offset),
                            static_cast<std::size_t>(length), data))
    return 0;
  return AddFromBytes(std::move(data), imageIndex);
}

int32_t TPDFImageList::AddFromBytes(Bytes data, int32_t imageIndex) {
  // Metafiles become form XObjects rather than decoded pixels, so they take their own path.
  const ImageFileFormat format = DetectImageFormat(data);
  if (format == ImageFileFormat::PlaceableMetafile || format == ImageFileFormat::EnhancedMetafile)
    return AddMetafile(data);
  // An empty optional from TakeImageFile makes Add return 0.
  return Add(TakeImageFile(std::move(data), imageIndex));
}

int32_t TPDFImageList::AddMetafile(std::string_view data) {
  // The handle is taken before the form is built. If building fails, 0 is returned and that handle
  // value is never used.
  const int32_t id = NewHandleValue();
  if (id == 0) return 0;
  const std::optional<TMetafileForm> form = NewMetafileForm(document_, data);
  if (!form) return 0;
  auto image = std::make_unique<TPDFImage>();
  image->Id = id;
  image->ResourceName = NewImageName();
  image->CompressSamples = document_.CompressImages;
  image->PixelWidth = form->Width;
  image->PixelHeight = form->Height;
  image->Kind = ImageKind::Metafile;
  // For a metafile these numbers name the form XObject, not an image XObject.
  image->ObjectNumber = form->Number;
  image->ObjectGeneration = form->Generation;
  return Append(std::move(image));
}

int32_t TPDFImageList::CountImagesInFile(const std::string& fileName) {
  Bytes data;
  if (!platform::ReadWholeFile(fileName, data)) return 0;
  return CountImages(data);
}

Bytes TPDFImageList::NewImageName() {
  // Names are unique in all but a one-in-four-billion chance a pair; a
  // clash with an image of the list is simply drawn again.
  for (;;) {
    Bytes name = NewResourceName(document_, kImagePrefix);
    // A clash only sends the loop round for another draw; the loop ends on the first name no entry
    // holds.
    const bool taken = std::any_of(images_.begin(), images_.end(),
                                   [&](const auto& image) { return image->ResourceName == name; });
    if (!taken) return name;
  }
}

int32_t TPDFImageList::Add(std::optional<DecodedImage> decoded) {
  if (!decoded) return 0;
  auto image = std::make_unique<TPDFImage>();
  image->Id = NewHandleValue();
  // A zero handle means none could be issued, so nothing is added.
  if (image->Id == 0) return 0;
  image->ResourceName = NewImageName();
  image->CompressSamples = document_.CompressImages;
  image->PixelWidth = decoded->Width;
  image->PixelHeight = decoded->Height;
  image->Kind = decoded->Kind;
  image->HorizontalResolution = decoded->HorizontalResolution;
  image->VerticalResolution = decoded->VerticalResolution;
  image->ResolutionUnits = decoded->ResolutionUnits;

  TPDFStructure& pool = document_.Pool();
  // The decoded image is moved into the builder, which is given NewImageName for any further names
  // it draws.
  TPDFStream* xobject = NewImageXObject(pool, std::move(*decoded), image->CompressSamples,
                                        [this] { return NewImageName(); });
  // On failure the list is untouched and the new TPDFImage is simply dropped.
  if (!xobject) return 0;
  TPDFIndObj* entry = document_.AddIndirect(xobject);
  if (!entry) {
    // No document entry holds the stream, so it is released here.
    xobject->Release();
    return 0;
  }
  image->ObjectNumber = entry->Number;
  image->ObjectGeneration = entry->Generation;
  return Append(std::move(image));
}

int32_t TPDFImageList::Append(std::unique_ptr<TPDFImage> image) {
  TPDFImage* added = image.get();
  images_.push_back(std::move(image));
  byId_.emplace(added->Id, added);
  // Every added image becomes the selected one, so the mask and Decode calls that follow act on
  // it.
  selected_ = added;
  return added->Id;
}

// ---------------------------------------------------------------- list

int32_t TPDFImageList::IdAt(int32_t index) const {
  // Indices are 1-based; 0 and anything past Count give 0.
  if (index < 1 || index > Count()) return 0;
  return images_[static_cast<std::size_t>(index - 1)]->Id;
}

TPDFImage* TPDFImageList::Find(int32_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

bool TPDFImageList::Select(int32_t id) {
  // An unknown id gives false and leaves the selection as it was.
  TPDFImage* image = Find(id);
  if (!image) return false;
  selected_ = image;
  return true;
}

TPDFIndRef* TPDFImageList::NewSelectedImageReference() {
  // nullptr with no selection; otherwise a new reference to the selected XObject from the document
  // pool.
  if (!selected_) return nullptr;
  return document_.Pool().NewReference(selected_->ObjectNumber, selected_->ObjectGeneration);
}

TPDFDictionary* TPDFImageList::XObjectDictionary(const TPDFImage& image) {
  // nullptr when the numbers no longer resolve to a stream.
  TPDFObject* obj = document_.ResolveIndirect(image.ObjectNumber, image.ObjectGeneration);
  TPDFStream* stream = obj ? obj->AsStream() : nullptr;
  return stream ? stream->Dictionary() : nullptr;
}

// A stencil here needs ImageMask true, no Mask or SMask of its own, and BitsPerComponent absent or
// exactly 1. Any Decode array must hold two different values from 0 and 1, and no colour space may
// be given by name; a missing one or an array both pass.
bool TPDFImageList::IsStencil(const TPDFDictionary& dict) {
  if (!BooleanEntry(dict, "ImageMask")) return false;
  if (dict.GetValue("Mask") || dict.GetValue("SMask")) return false;
  if (TPDFObject* bits = dict.GetValue("BitsPerComponent", true)) {
    const TPDFNumeric* n = bits->AsNumeric();
    if (!n || n->Value() != 1) return false;
  }
  if (TPDFObject* decode = dict.GetValue("Decode", true)) {
    const TPDFArray* array = decode->AsArray();
    std::vector<int> values;
    // values[0] == values[1] refuses [0 0] and [1 1], which map both sample values to the same
    // end.
    if (!array || array->Count() != 2 || !ZeroOneValues(*array, values) || values[0] == values[1])
      return false;
  }
  return ColorSpaceName(dict).empty();
}

// ---------------------------------------------------------------- masks

bool TPDFImageList::SetColorKeyMask(const std::vector<double>& from, const std::vector<double>& to) {
  if (!selected_) return false;
  TPDFDictionary* dict = XObjectDictionary(*selected_);
  if (!dict) return false;
  std::vector<int32_t> values;
  auto scaled = [](double v) {
    // NaN counts as 0, like every value below the range.
    const double clamped = v >= 1 ? 1 : v > 0 ? v : 0;
    // Example: 0.2 becomes 51, and 1.5 clamps to 255.
    return RoundToInt32(clamped * 255);
  };
  // Pairs run to the shorter vector, and extra values in the longer one are ignored. Example: from
  // {0.2}, to {0.4} gives Mask [51 102].
  for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
    values.push_back(scaled(from[i]));
    values.push_back(scaled(to[i]));
  }
  TPDFStructure& pool = document_.Pool();
  // The new array replaces any earlier Mask, whether that was an array or a reference.
  dict->SetValueByName("Mask", pool.NewNumberArray(values, static_cast<int>(values.size()) - 1));
  return true;
}

bool TPDFImageList::SetMaskFromImage(int32_t maskId) {
  TPDFImage* mask = Find(maskId);
  // An image cannot mask itself, and a missing selection or unknown handle gives false.
  if (!selected_ || !mask || mask == selected_) return false;
  TPDFDictionary* maskDict = XObjectDictionary(*mask);
  TPDFDictionary* dict = XObjectDictionary(*selected_);
  if (!maskDict || !dict) return false;
  const char* key = nullptr;
  // A stencil goes in as Mask, and a DeviceGray image with no masks of its own goes in as SMask;
  // anything else is refused.
  if (IsStencil(*maskDict)) {
    key = "Mask";
  } else if (!maskDict->GetValue("Mask") && !maskDict->GetValue("SMask") &&
             ColorSpaceName(*maskDict) == "DeviceGray") {
    key = "SMask";
  } else {
    return false;
  }
  dict->SetValueByName(key,
                       document_.Pool().NewReference(mask->ObjectNumber, mask->ObjectGeneration));
  return true;
}

bool TPDFImageList::SetAsMask(int32_t maskType) {
  // maskType 1 turns the selected image into a stencil mask, and 2 into a DeviceGray image a soft
  // mask can use; other values give false.
  if (!selected_ || (maskType != 1 && maskType != 2)) return false;
  TPDFDictionary* dict = XObjectDictionary(*selected_);
  if (!dict) return false;
  TPDFStructure& pool = document_.Pool();
  TPDFObject* bitsValue = dict->GetValue("BitsPerComponent", true);
  const TPDFNumeric* bitsNumber = bitsValue ? bitsValue->AsNumeric() : nullptr;
  // oneBit needs an explicit BitsPerComponent equal to 1.
  const bool oneBit = bitsNumber && bitsNumber->Value() == 1;
  // A stencil mask is a grey image of one bit that paints where it is 1 or
  // 0: it is given its colour space back before either change.
  const bool stencil = BooleanEntry(*dict, "ImageMask") && !dict->GetValue("ColorSpace") &&
                       (oneBit || !bitsValue);
  const bool gray = stencil || ColorSpaceName(*dict) == "DeviceGray";
  // Type 1 needs one bit, either an explicit 1 or a stencil with no BitsPerComponent. Example: an
  // 8-bit DeviceGray image passes for type 2 but not for type 1.
  if (!gray || (maskType == 1 && !(oneBit || (stencil && !bitsValue)))) return false;
  if (maskType == 1) {
    dict->SetValueByName("ImageMask", pool.NewBoolean(true));
    dict->RemoveKey("ColorSpace");
  } else {
    if (stencil) dict->SetValueByName("ColorSpace", pool.SharedName("DeviceGray"));
    // A stencil with no BitsPerComponent gets 1 written, so the grey image states its depth.
    if (stencil && !bitsValue) dict->SetValueByName("BitsPerComponent", pool.NewNumber(1));
    dict->SetValueByName("ImageMask", pool.NewBoolean(false));
  }
  // Both paths strip the image's own masks. SetMaskFromImage can then accept it, since each of its
  // branches needs an image without Mask and SMask.
  dict->RemoveKey("Mask");
  dict->RemoveKey("SMask");
  return true;
}

bool TPDFImageList::Reverse(bool reset) {
  if (!selected_) return false;
  TPDFDictionary* dict = XObjectDictionary(*selected_);
  if (!dict) return false;
  // reset drops Decode, so the default mapping applies, and reports true.
  if (reset) {
    dict->RemoveKey("Decode");
    return true;
  }
  // The component count comes from the names: ImageMask or DeviceGray give 1, DeviceRGB 3 and
  // DeviceCMYK 4. Anything else, array colour spaces included, gives 0.
  int components = 0;
  const Bytes space = ColorSpaceName(*dict);
  if (BooleanEntry(*dict, "ImageMask") || space == "DeviceGray") {
    components = 1;
  } else if (space == "DeviceRGB") {
    components = 3;
  } else if (space == "DeviceCMYK") {
    components = 4;
  }
  TPDFStructure& pool = document_.Pool();
  TPDFObject* decode = dict->GetValue("Decode", true);
  if (!decode) {
    // Inverted from now on; this is not counted as a change of an array.
    if (components > 0) {
      // Example: DeviceRGB gets [1 0 1 0 1 0]. With a count of 0 nothing is written.
      std::vector<int32_t> inverting;
      for (int i = 0; i < components; ++i) {
        inverting.push_back(1);
        inverting.push_back(0);
      }
      dict->SetValueByName("Decode",
                           pool.NewNumberArray(inverting, static_cast<int>(inverting.size()) - 1));
    }
    return false;
  }
  const TPDFArray* array = decode->AsArray();
  std::vector<int> values;
  // Only arrays of exactly 2 * components values, each 0 or 1, are toggled; anything else gives
  // false and stays as it is.
  if (!array || components == 0 || array->Count() != 2 * components ||
      !ZeroOneValues(*array, values))
    return false;
  int first = 0;
  // An all-[1 0] array becomes all-[0 1], and the reverse. A mix such as [1 0 0 1] gives false and
  // is left unchanged.
  if (AllPairs(values, 1, 0)) {
    first = 0;
  } else if (AllPairs(values, 0, 1)) {
    first = 1;
  } else {
    return false;
  }
  std::vector<int32_t> other;
  for (int i = 0; i < components; ++i) {
    other.push_back(first);
    other.push_back(1 - first);
  }
  dict->SetValueByName("Decode", pool.NewNumberArray(other, static_cast<int>(other.size()) - 1));
  return true;
}

bool TPDFImageList::SaveSourceData(const std::string& fileName) {
  if (!selected_) return false;
  // false with no selection; otherwise the result of writing the selected entry's SourceData as it
  // is held.
  return platform::WriteWholeFile(fileName, selected_->SourceData);
}

}  // namespace kestrel
