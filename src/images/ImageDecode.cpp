/*
 * Turns a PDF image, either an image stream or an inline image, into a top-down RGB bitmap of
 * three bytes a pixel, with an optional one-byte-a-pixel opacity mask, and can also write the
 * result as a BMP file or a CCITT fax strip as a TIFF file. Decode and DecodeInline reset all
 * output and then share DecodeDictionary. DecodeDictionary resolves the colour space, reads any
 * masks through a nested decoder, and runs the stream filters. It then hands the data to the JPEG
 * or fax path, or straight to ToPixels, where every path ends. Inline images first have their
 * abbreviated keys and names expanded into a dictionary owned by inlinePool_, and only during that
 * call may they name colour spaces from resources_.
 */
#include "images/ImageDecode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Limits.h"
#include "images/CCITT.h"
#include "images/DCT.h"
#include "images/ImageDecoder.h"
#include "objects/StreamFilters.h"

namespace kestrel {

namespace {

// The converter every decoder uses until SetColorConverter installs another;
// SetColorConverter(nullptr) returns to it.
const TPDFSimpleColorManager kSimpleConverter;

// How samples become RGB: Tint covers Separation and DeviceN, drawn as inks that darken, and Lab
// goes through LabToRGB.
enum class Family : uint8_t { None, Gray, RGB, CMYK, Lab, Indexed, Tint };

// Falls back when the object is missing, not a number, or NaN or infinite, so later arithmetic
// never sees a non-finite value.
double Number(const TPDFObject* o, double fallback) {
  const TPDFNumeric* n = o ? o->AsNumeric() : nullptr;
  return n && std::isfinite(n->Value()) ? n->Value() : fallback;
}

// Anything but a boolean true, including a missing object, reads as false.
bool Boolean(const TPDFObject* o) {
  const TPDFBoolean* b = o ? o->AsBoolean() : nullptr;
  return b && b->Value;
}

// An empty name when the object is not a name, which matches no family or filter below.
Bytes NameOf(const TPDFObject* o) {
  const TPDFName* n = o ? o->AsName() : nullptr;
  return n ? n->Value() : Bytes();
}

// A small whole number from a file (truncated, held to +-2^30 so that no
// conversion overflows).
int32_t SmallInt(const TPDFObject* o, int32_t fallback) {
  // For example, 3.9 becomes 3, -2.7 becomes -2 and 1e12 becomes 2^30. A NaN never gets here
  // because Number replaces it with the fallback.
  const double v = Number(o, fallback);
  return static_cast<int32_t>(std::clamp(v, -double(1 << 30), double(1 << 30)));
}

// A dimension from a file: 1 .. 2^30, else 0.
int32_t Dimension(const TPDFObject* o) {
  // For example, 640.7 becomes 640, while 0.5 or 2^31 gives 0, which later makes the pixel count
  // zero and the decode fail.
  const double v = Number(o, 0);
  return v >= 1 && v <= double(1 << 30) ? static_cast<int32_t>(v) : 0;
}

// Clamps to 0..1 and rounds to the nearest byte, so 0.5 gives 128 and 0.2 gives 51. NaN fails both
// tests and gives 0.
uint8_t ToByte(double v) {
  const double clamped = v >= 1 ? 1 : v > 0 ? v : 0;
  return static_cast<uint8_t>(clamped * 255 + 0.5);
}

// The names inline images may abbreviate.
std::string_view ExpandKey(std::string_view key) {
  // Keys not in the table pass through unchanged, so full key names also work. The separate names
  // table is what lets "I" mean Interpolate here and Indexed there.
  static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
      {"W", "Width"},         {"H", "Height"},       {"BPC", "BitsPerComponent"},
      {"IM", "ImageMask"},    {"CS", "ColorSpace"},  {"D", "Decode"},
      {"DP", "DecodeParms"},  {"F", "Filter"},       {"I", "Interpolate"},
      {"L", "Length"}};
  for (const auto& [abbreviation, full] : kKeys)
    if (key == abbreviation) return full;
  return key;
}

std::string_view ExpandName(std::string_view name) {
  // Covers both colour space and filter abbreviations, because DecodeInline expands values of both
  // keys through this one table.
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"G", "DeviceGray"},         {"RGB", "DeviceRGB"},       {"CMYK", "DeviceCMYK"},
      {"I", "Indexed"},            {"AHx", "ASCIIHexDecode"},  {"A85", "ASCII85Decode"},
      {"LZW", "LZWDecode"},        {"Fl", "FlateDecode"},      {"RL", "RunLengthDecode"},
      {"CCF", "CCITTFaxDecode"},   {"DCT", "DCTDecode"}};
  for (const auto& [abbreviation, full] : kNames)
    if (name == abbreviation) return full;
  return name;
}

// An inline image's value as an object of `pool`; names are expanded where
// `expand` is set (colour spaces and filters).
TPDFObject* ToObject(TPDFStructure& pool, const TContentValue& v, bool expand) {
  // Arrays pass `expand` on, so an inline colour space array such as [/I /RGB ...] gets its names
  // expanded. Nested dictionaries such as DecodeParms never expand. Kinds not handled become null
  // objects.
  switch (v.Kind) {
    case ContentKind::Boolean:
      return pool.NewBoolean(v.Boolean);
    case ContentKind::Number:
      return pool.NewNumber(v.Number);
    case ContentKind::Name:
      return pool.NewName(expand ? ExpandName(v.Text) : std::string_view(v.Text));
    case ContentKind::String:
      return pool.NewString(v.Text);
    case ContentKind::Array: {
      TPDFArray* array = pool.NewEmptyArray();
      for (const TContentValue& item : v.Items) array->Add(ToObject(pool, item, expand));
      return array;
    }
    case ContentKind::Dictionary: {
      TPDFDictionary* dict = pool.NewDictionary();
      // Items are read as key and value pairs: a trailing odd item is dropped and a pair whose key
      // is not a name is skipped.
      for (std::size_t i = 0; i + 1 < v.Items.size(); i += 2)
        if (v.Items[i].IsName())
          dict->SetValueByName(v.Items[i].Text, ToObject(pool, v.Items[i + 1], false));
      return dict;
    }
    default:
      return pool.NewNull();
  }
}

// Samples of `bits` bits from a row.
inline uint32_t SampleAt(const uint8_t* row, std::size_t index, int bits) {
  // Only for 1, 2, 4 and 8 bits, packed with the most significant bit first; 16-bit data is
  // handled by callers. Example: 2 bits at index 5 is bit 10, so (row[1] >> 4) & 3.
  if (bits == 8) return row[index];
  const std::size_t bit = index * static_cast<std::size_t>(bits);
  const int shift = 8 - bits - static_cast<int>(bit & 7);
  return (row[bit >> 3] >> shift) & ((1u << bits) - 1);
}

// Lab goes to XYZ relative to the given white point, then to linear sRGB by the usual matrix, then
// through the sRGB curve. Out-of-gamut channels are clamped to 0..1. g inverts the Lab cube-root
// function, with a linear segment below 6/29.
void LabToRGB(const double* lab, const double* white, double* rgb) {
  const double fy = (lab[0] + 16) / 116;
  const double fx = fy + lab[1] / 500;
  const double fz = fy - lab[2] / 200;
  auto g = [](double t) {
    constexpr double d = 6.0 / 29;
    return t > d ? t * t * t : 3 * d * d * (t - 4.0 / 29);
  };
  const double x = white[0] * g(fx), y = white[1] * g(fy), z = white[2] * g(fz);
  const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z,
                         -0.9689 * x + 1.8758 * y + 0.0415 * z,
                         0.0557 * x - 0.2040 * y + 1.0570 * z};
  for (int i = 0; i < 3; ++i) {
    const double c = std::clamp(lin[i], 0.0, 1.0);
    rgb[i] = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  }
}

}  // namespace

struct TPDFImageDecoder::TSpace {
  Family Kind = Family::None;
  // Samples a pixel; one for Indexed, Separation and the grey that unknown spaces fall back to.
  int Components = 1;
  Bytes Name;
  // Indexed: every entry's colour, three bytes (red, green, blue), for
  // indexes 0..HighIndex.
  Bytes Palette;
  // The highest valid index, 0..255; the palette holds HighIndex + 1 entries.
  int32_t HighIndex = 0;
  // Lab: the white point and the ranges of a and b.
  double White[3] = {0.9505, 1.0, 1.089};
  // Order: a minimum, a maximum, b minimum, b maximum. Defaults stay where the Lab dictionary
  // gives no Range or an entry is not a number.
  double Range[4] = {-100, 100, -100, 100};
};

// Packed rows as the filters produced them: Bits per component, Components per pixel, each row
// padded to a whole byte.
struct TPDFImageDecoder::TSamples {
  Bytes Data;
  int Bits = 8;
  int Components = 1;
};

// Starts with the shared simple converter, so CMYK conversion works before SetColorConverter is
// ever called.
TPDFImageDecoder::TPDFImageDecoder(TResolver& resolver)
    : resolver_(resolver), converter_(&kSimpleConverter) {}

TPDFImageDecoder::~TPDFImageDecoder() = default;

void TPDFImageDecoder::SetColorConverter(const TPDFColorManager* converter) {
  converter_ = converter ? converter : &kSimpleConverter;
}

// Every dictionary read goes through the resolver, so indirect values are followed wherever a key
// is read.
TPDFObject* TPDFImageDecoder::Get(const TPDFDictionary& dict, std::string_view key) const {
  return resolver_.Follow(dict.GetValue(key));
}

// Clears only the outputs of a decode. Settings such as converter_, fillColor_, wantFile_ and
// isMaskDecoder_ survive, so one decoder can be reused for many images.
void TPDFImageDecoder::Reset() {
  width_ = height_ = 0;
  bitmap_.clear();
  maskMode_ = ImageMaskMode::None;
  mask_.clear();
  maskWidth_ = maskHeight_ = 0;
  colorSpace_.clear();
  producedFile_.clear();
  producedTiff_ = false;
  colorKey_.clear();
}

bool TPDFImageDecoder::Decode(const TPDFStream& image) {
  // Cleared so a stream image never resolves named colour spaces against resources left from an
  // inline image.
  resources_ = nullptr;
  const TPDFDictionary* dict = image.Dictionary();
  Reset();
  if (!dict) return false;
  return DecodeDictionary(*dict, image.RawData());
}

// Items alternate key and value. image.Text is the sample data, and each call replaces
// inlinePool_, which owns the dictionary built here.
bool TPDFImageDecoder::DecodeInline(const TContentValue& image, const TPDFDictionary* resources) {
  Reset();
  inlinePool_ = std::make_unique<TPDFStructure>();
  TPDFDictionary* dict = inlinePool_->NewDictionary();
  for (std::size_t i = 0; i + 1 < image.Items.size(); i += 2) {
    if (!image.Items[i].IsName()) continue;
    const std::string_view key = ExpandKey(image.Items[i].Text);
    const bool expand = key == "ColorSpace" || key == "Filter";
    dict->SetValueByName(key, ToObject(*inlinePool_, image.Items[i + 1], expand));
  }
  resources_ = resources;
  // Truncated inline data reports failure even when pixels were produced; resources_ is cleared
  // right after, so it is only live for this call.
  const bool ok = DecodeDictionary(*dict, image.Text) && !image.Truncated;
  resources_ = nullptr;
  return ok;
}

// ---------------------------------------------------------------- colour spaces

bool TPDFImageDecoder::ResolveSpace(TPDFObject* value, TSpace& space, int depth) {
  // Reset first so that any failure leaves a default space. Depth bounds recursion through
  // resource names, ICC alternates and Indexed bases.
  space = TSpace();
  if (!value || depth > limits::kMaxColorSpaceDepth) return false;
  auto device = [&](Family kind, int components, std::string_view name) {
    space.Kind = kind;
    space.Components = components;
    space.Name.assign(name);
    return true;
  };
  if (const TPDFName* name = value->AsName()) {
    const std::string_view n = ExpandName(name->Value());
    // Calibrated grey and RGB are treated as their device spaces; their calibration parameters are
    // not read.
    if (n == "DeviceGray" || n == "CalGray") return device(Family::Gray, 1, "DeviceGray");
    if (n == "DeviceRGB" || n == "CalRGB") return device(Family::RGB, 3, "DeviceRGB");
    if (n == "DeviceCMYK") return device(Family::CMYK, 4, "DeviceCMYK");
    // A colour space resource (inline images name them).
    if (resources_) {
      const TPDFObject* spaces = Get(*resources_, "ColorSpace");
      const TPDFDictionary* dict = spaces ? spaces->AsDictionary() : nullptr;
      // The lookup uses the name as written, not the expanded form, since resource keys are
      // arbitrary names.
      if (dict) return ResolveSpace(Get(*dict, name->Value()), space, depth + 1);
    }
    return false;
  }
  const TPDFArray* array = value->AsArray();
  if (!array || array->Count() == 0) return false;
  auto item = [&](int i) { return resolver_.Follow(array->Item(i)); };
  const Bytes family(ExpandName(NameOf(item(0))));
  if (family == "DeviceGray" || family == "CalGray") return device(Family::Gray, 1, "DeviceGray");
  if (family == "DeviceRGB" || family == "CalRGB") return device(Family::RGB, 3, "DeviceRGB");
  if (family == "DeviceCMYK") return device(Family::CMYK, 4, "DeviceCMYK");
  // A resolvable Alternate wins; otherwise N picks grey, RGB or CMYK. Any other N, or a profile
  // that is not a stream with a dictionary, fails.
  if (family == "ICCBased") {
    const TPDFObject* profile = item(1);
    const TPDFStream* stream = profile ? profile->AsStream() : nullptr;
    const TPDFDictionary* dict = stream ? stream->Dictionary() : nullptr;
    if (!dict) return false;
    if (TPDFObject* alternate = Get(*dict, "Alternate"))
      if (ResolveSpace(alternate, space, depth + 1)) return true;
    // No usable alternate: the profile's component count decides.
    switch (SmallInt(Get(*dict, "N"), 0)) {
      case 1:
        return device(Family::Gray, 1, "DeviceGray");
      case 3:
        return device(Family::RGB, 3, "DeviceRGB");
      case 4:
        return device(Family::CMYK, 4, "DeviceCMYK");
      default:
        return false;
    }
  }
  if (family == "Lab") {
    // Lab always succeeds: missing parameters or non-numeric entries keep the defaults of TSpace.
    device(Family::Lab, 3, "Lab");
    const TPDFObject* params = item(1);
    const TPDFDictionary* dict = params ? params->AsDictionary() : nullptr;
    if (dict) {
      if (const TPDFObject* w = Get(*dict, "WhitePoint"); w && w->AsArray())
        for (int i = 0; i < 3; ++i) space.White[i] = Number(w->AsArray()->Item(i), space.White[i]);
      if (const TPDFObject* r = Get(*dict, "Range"); r && r->AsArray())
        for (int i = 0; i < 4; ++i) space.Range[i] = Number(r->AsArray()->Item(i), space.Range[i]);
    }
    return true;
  }
  // Neither the alternate space nor the tint transform is consulted: the tint is drawn as ink,
  // darker as it rises.
  if (family == "Separation") return device(Family::Tint, 1, "Separation");
  if (family == "DeviceN") {
    const TPDFObject* names = item(1);
    const int n = names && names->AsArray() ? names->AsArray()->Count() : 0;
    // At most 32 components, the size of the value buffers here and in ToPixels.
    if (n < 1 || n > 32) return false;
    return device(Family::Tint, n, "DeviceN");
  }
  if (family == "Indexed") {
    TSpace base;
    // The base must resolve and must not itself be Indexed.
    if (!ResolveSpace(item(1), base, depth + 1) || base.Kind == Family::Indexed) return false;
    // Clamped to 0..255 and truncated, so 3.7 gives 3 and a missing value gives a single entry.
    const int32_t high = static_cast<int32_t>(std::clamp(Number(item(2), 0), 0.0, 255.0));
    Bytes table;
    if (const TPDFObject* lookup = item(3)) {
      if (const TPDFString* s = lookup->AsString()) {
        table = s->Value();
      } else if (const TPDFStream* stream = lookup->AsStream()) {
        // A lookup that is neither a string nor a stream leaves the table empty, so every entry
        // reads as zero bytes.
        resolver_.DecodedData(*stream, table);
      }
    }
    space.Kind = Family::Indexed;
    space.Components = 1;
    space.Name = "Indexed";
    space.HighIndex = high;
    space.Palette.assign(static_cast<std::size_t>(high + 1) * 3, '\0');
    // Entries the table is too short for read as zero bytes.
    const std::size_t per = static_cast<std::size_t>(base.Components);
    double values[32];
    for (int32_t i = 0; i <= high; ++i) {
      for (std::size_t c = 0; c < per; ++c) {
        const std::size_t at = static_cast<std::size_t>(i) * per + c;
        const double byte = at < table.size() ? static_cast<uint8_t>(table[at]) : 0;
        // For Lab, the first byte maps to L 0..100 and the others into the a and b ranges; with
        // range -100..100, byte 255 gives 100 and byte 0 gives -100. Other bases map bytes to
        // 0..1.
        values[c] = base.Kind == Family::Lab
                        ? (c == 0 ? byte * 100 / 255
                                  : base.Range[2 * (c - 1)] +
                                        byte * (base.Range[2 * c - 1] - base.Range[2 * (c - 1)]) / 255)
                        : byte / 255;
      }
      uint8_t* rgb = reinterpret_cast<uint8_t*>(space.Palette.data()) + 3 * i;
      double out[3] = {0, 0, 0};
      switch (base.Kind) {
        case Family::Gray:
          out[0] = out[1] = out[2] = values[0];
          break;
        case Family::RGB:
          std::copy(values, values + 3, out);
          break;
        case Family::CMYK:
          converter_->CMYKToRGB(values[0], values[1], values[2], values[3], out[0], out[1], out[2]);
          break;
        case Family::Lab:
          LabToRGB(values, base.White, out);
          break;
        default: {
          // Tint entries: one minus the strongest ink, so a full ink gives black and no ink gives
          // white.
          double most = 0;
          for (std::size_t c = 0; c < per; ++c) most = std::max(most, values[c]);
          out[0] = out[1] = out[2] = 1 - most;
        }
      }
      for (int c = 0; c < 3; ++c) rgb[c] = ToByte(out[c]);
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- masks

void TPDFImageDecoder::ReadMasks(const TPDFDictionary& dict) {
  // The nested decoder is marked as a mask decoder, so an ImageMask flag in the mask does not make
  // it a stencil and it reads no masks of its own. Its red channel becomes the mask, with the
  // mask's own size, even when that decode reports incomplete.
  auto nested = [&](const TPDFStream& stream, ImageMaskMode mode) {
    TPDFImageDecoder maskDecoder(resolver_);
    maskDecoder.isMaskDecoder_ = true;
    maskDecoder.converter_ = converter_;
    maskDecoder.Decode(stream);
    const Bytes& gray = maskDecoder.Bitmap();
    // A mask that produced no pixels leaves maskMode_ as it was, so the image shows unmasked.
    if (gray.empty()) return;
    maskWidth_ = maskDecoder.PixelWidth();
    maskHeight_ = maskDecoder.PixelHeight();
    mask_.resize(gray.size() / 3);
    for (std::size_t i = 0; i < mask_.size(); ++i) mask_[i] = gray[3 * i];
    maskMode_ = mode;
  };
  // SMask takes precedence: with a soft mask stream present, Mask is not read at all.
  if (const TPDFObject* smask = Get(dict, "SMask"); smask && smask->AsStream()) {
    nested(*smask->AsStream(), ImageMaskMode::Soft);
    return;
  }
  const TPDFObject* mask = Get(dict, "Mask");
  if (!mask) return;
  if (const TPDFStream* stream = mask->AsStream()) {
    nested(*stream, ImageMaskMode::StencilStream);
  } else if (const TPDFArray* ranges = mask->AsArray()) {
    for (TPDFObject* v : ranges->Items())
      colorKey_.push_back(SmallInt(resolver_.Follow(v), -1));
    maskMode_ = ImageMaskMode::ColorKey;
  }
}

// ---------------------------------------------------------------- decoding

bool TPDFImageDecoder::DecodeDictionary(const TPDFDictionary& dict, std::string_view raw) {
  width_ = Dimension(Get(dict, "Width"));
  height_ = Dimension(Get(dict, "Height"));
  const bool imageMask = Boolean(Get(dict, "ImageMask"));
  TSpace space;
  bool known = true;
  // An image mask is one-bit grey whatever ColorSpace says.
  if (imageMask) {
    space.Kind = Family::Gray;
    space.Name = "DeviceGray";
  } else {
    known = ResolveSpace(Get(dict, "ColorSpace"), space, 0);
    // An unknown space is read as one component of grey.
    if (!known) {
      space = TSpace();
      space.Kind = Family::Gray;
    }
  }
  colorSpace_ = space.Name;
  // Only the outer decoder turns an image mask into a stencil; inside a mask decoder its opacity
  // is simply the grey read.
  const bool stencil = imageMask && !isMaskDecoder_;
  if (stencil) maskMode_ = ImageMaskMode::Stencil;
  if (!imageMask && !isMaskDecoder_) ReadMasks(dict);

  // Each dimension is at most 2^30, so the product fits in 64 bits. A zero dimension, too many
  // pixels, or more pixels than the raw size allows all fail before any filter runs.
  const uint64_t pixels = uint64_t(width_) * uint64_t(height_);
  if (pixels == 0 || pixels > limits::kMaxDecodedImagePixels ||
      pixels > imagefile::DecodeBudget(raw.size()))
    return false;

  const std::vector<FilterStep> steps = StreamFilterList(&dict);
  FilterChainResult chain = DecodeFilterChain(raw, steps, FilterSet::Image);
  // A capped chain stopped early, so whatever pixels follow are reported incomplete.
  bool complete = known && !chain.Capped;
  const int last = chain.EndedAt >= 0 ? chain.EndedAt : static_cast<int>(steps.size());
  // Every step before the stopping step, or every step when none stopped it, must be one of these
  // general filters; any other leaves the data undecoded and marks the result incomplete.
  for (int i = 0; i < last; ++i) {
    const Bytes& name = steps[static_cast<std::size_t>(i)].Name;
    if (name != "FlateDecode" && name != "Fl" && name != "LZWDecode" && name != "ASCII85Decode" &&
        name != "A85" && name != "RunLengthDecode" && name != "ASCIIHexDecode")
      complete = false;  // JBIG2, JPX and the like stay undecoded
  }

  bool ok = false;
  // A chain that stopped at a step goes to the JPEG decoder when that step is DCTDecode, and to
  // the fax decoder otherwise, each with that step's parameters.
  if (chain.EndedAt >= 0) {
    const FilterStep& step = steps[static_cast<std::size_t>(chain.EndedAt)];
    if (step.Name == "DCTDecode") {
      ok = DecodeJpeg(chain.Data, step.Parms, space, dict);
    } else {
      ok = DecodeFax(chain.Data, step.Parms, space, dict);
    }
  } else {
    TSamples samples;
    samples.Data = std::move(chain.Data);
    // A missing BitsPerComponent reads as 0, which ToPixels rejects.
    samples.Bits = imageMask ? 1 : SmallInt(Get(dict, "BitsPerComponent"), 0);
    samples.Components = space.Components;
    ok = ToPixels(samples, space, dict);
  }
  if (stencil && !bitmap_.empty()) {
    // The decoded grey is the opacity; the picture is the fill colour.
    maskWidth_ = width_;
    maskHeight_ = height_;
    // Mask and bitmap have the same pixel count, so the mask takes one byte for every three of the
    // bitmap.
    mask_.resize(bitmap_.size() / 3);
    for (std::size_t i = 0; i < mask_.size(); ++i) mask_[i] = bitmap_[3 * i];
    for (std::size_t i = 0; i < bitmap_.size(); i += 3) {
      // fillColor_ holds red in its low byte: 0x0000FF paints every pixel red (255, 0, 0).
      bitmap_[i] = static_cast<char>(fillColor_ & 0xFF);
      bitmap_[i + 1] = static_cast<char>((fillColor_ >> 8) & 0xFF);
      bitmap_[i + 2] = static_cast<char>((fillColor_ >> 16) & 0xFF);
    }
  }
  // Failure can still leave a full bitmap; callers get false when a step failed or anything was
  // left incomplete.
  return ok && complete;
}

bool TPDFImageDecoder::ToPixels(const TSamples& in, const TSpace& space,
                                const TPDFDictionary& dict) {
  const int bits = in.Bits;
  // Any other depth fails before bitmap_ is touched.
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
  const int comps = in.Components;
  const std::size_t w = static_cast<std::size_t>(width_), h = static_cast<std::size_t>(height_);
  // Rows pad to whole bytes: 10 pixels of 3 components at 4 bits is 120 bits, or 15 bytes.
  const std::size_t rowBytes = (w * static_cast<std::size_t>(comps) * bits + 7) / 8;
  // Rows the data does not reach are zero samples.
  Bytes data = in.Data;
  // Missing rows, or the missing end of a row, read as zero samples; extra data is cut off.
  data.resize(rowBytes * h, '\0');

  // Colour key masking compares the samples as they are, all 16 bits of
  // 16-bit ones.
  if (maskMode_ == ImageMaskMode::ColorKey) {
    if (colorKey_.size() >= static_cast<std::size_t>(2 * comps)) {
      maskWidth_ = width_;
      maskHeight_ = height_;
      // The mask starts fully opaque (0xff); a pixel turns clear (0) only when every component
      // lies inside its pair.
      mask_.assign(w * h, '\xff');
      for (std::size_t y = 0; y < h; ++y) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(data.data()) + y * rowBytes;
        for (std::size_t x = 0; x < w; ++x) {
          bool inside = true;
          for (int c = 0; c < comps && inside; ++c) {
            const std::size_t i = x * static_cast<std::size_t>(comps) + static_cast<std::size_t>(c);
            // 16-bit samples are big-endian, so bytes 0x12 0x34 compare as 0x1234.
            const int64_t v = bits == 16 ? (int64_t{row[2 * i]} << 8 | row[2 * i + 1])
                                         : SampleAt(row, i, bits);
            inside = v >= colorKey_[2 * c] && v <= colorKey_[2 * c + 1];
          }
          if (inside) mask_[y * w + x] = '\0';
        }
      }
    } else {
      maskMode_ = ImageMaskMode::None;
    }
  }

  // 16-bit samples: their high bytes, read as 8-bit samples.
  int sampleBits = bits;
  std::size_t stride = rowBytes;
  if (bits == 16) {
    Bytes high(data.size() / 2, '\0');
    for (std::size_t i = 0; i < high.size(); ++i) high[i] = data[2 * i];
    data = std::move(high);
    sampleBits = 8;
    // rowBytes is even for 16 bits, since each sample takes two whole bytes, so halving it gives
    // the 8-bit stride exactly; for example, 0xABCD keeps 0xAB.
    stride = rowBytes / 2;
  }
  // The largest sample value: 15 for 4 bits, 255 for 8 and for reduced 16-bit data.
  const uint32_t maxValue = (1u << sampleBits) - 1;

  // Decode ranges: the image's "Decode" array when it has a pair for every
  // component, else the defaults of the space. An image mask's opacity is
  // 1 where a sample paints: 0 samples unless "Decode" is [1 0].
  std::vector<double> decode;
  if (const TPDFObject* d = Get(dict, "Decode"); d && d->AsArray())
    for (TPDFObject* v : d->AsArray()->Items()) decode.push_back(Number(resolver_.Follow(v), 0));
  // Whatever it says beyond [1 0], an image mask's "Decode" becomes [1 0], so sample 0 gives value
  // 1 and byte 255, fully opaque; a [1 0] array becomes [0 1].
  if (Boolean(Get(dict, "ImageMask"))) {
    const bool inverted = decode.size() >= 2 && decode[0] == 1 && decode[1] == 0;
    decode = inverted ? std::vector<double>{0, 1} : std::vector<double>{1, 0};
  } else if (decode.size() < static_cast<std::size_t>(2 * comps)) {
    decode.clear();
    for (int c = 0; c < comps; ++c) {
      if (space.Kind == Family::Indexed) {
        decode.insert(decode.end(), {0, double(maxValue)});
      } else if (space.Kind == Family::Lab) {
        decode.insert(decode.end(), {c == 0 ? 0 : space.Range[2 * (c - 1)],
                                     c == 0 ? 100 : space.Range[2 * c - 1]});
      } else {
        decode.insert(decode.end(), {0, 1});
      }
    }
  }
  // Each component's value for each sample value.
  std::vector<std::vector<double>> value(static_cast<std::size_t>(comps));
  for (int c = 0; c < comps; ++c) {
    const double lo = decode[2 * c], hi = decode[2 * c + 1];
    value[c].resize(maxValue + 1);
    // 16-bit samples keep their scale through the high byte.
    for (uint32_t v = 0; v <= maxValue; ++v)
      value[c][v] = lo + v * (hi - lo) / maxValue;
  }

  // Top-down rows with red first, three bytes a pixel, for exactly width times height pixels.
  bitmap_.assign(w * h * 3, '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(bitmap_.data());
  // One byte table a component where a component makes a channel alone.
  std::vector<std::vector<uint8_t>> direct;
  // Gray, RGB and Indexed map each component straight to a byte or an index. Every other space
  // converts all components together per pixel in the default branch.
  if (space.Kind == Family::Gray || space.Kind == Family::RGB || space.Kind == Family::Indexed) {
    direct.resize(static_cast<std::size_t>(comps));
    for (int c = 0; c < comps; ++c) {
      direct[c].resize(maxValue + 1);
      for (uint32_t v = 0; v <= maxValue; ++v) {
        if (space.Kind == Family::Indexed) {
          // Indexes past the table's end show its last entry.
          direct[c][v] = static_cast<uint8_t>(
              std::clamp<double>(std::floor(value[c][v] + 0.5), 0, space.HighIndex));
        } else {
          direct[c][v] = ToByte(value[c][v]);
        }
      }
    }
  }
  const uint8_t* palette = reinterpret_cast<const uint8_t*>(space.Palette.data());
  for (std::size_t y = 0; y < h; ++y) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(data.data()) + y * stride;
    uint8_t* px = out + y * w * 3;
    switch (space.Kind) {
      case Family::Gray:
        for (std::size_t x = 0; x < w; ++x, px += 3)
          px[0] = px[1] = px[2] = direct[0][SampleAt(row, x, sampleBits)];
        break;
      case Family::Indexed:
        for (std::size_t x = 0; x < w; ++x, px += 3)
          std::memcpy(px, palette + 3 * direct[0][SampleAt(row, x, sampleBits)], 3);
        break;
      case Family::RGB:
        for (std::size_t x = 0; x < w; ++x, px += 3)
          for (int c = 0; c < 3; ++c) px[c] = direct[c][SampleAt(row, 3 * x + c, sampleBits)];
        break;
      // CMYK values are clamped to 0..1 before conversion. Lab uses the decoded L, a and b
      // directly, and inks use the strongest component.
      default: {
        double v[32], rgb[3];
        for (std::size_t x = 0; x < w; ++x, px += 3) {
          for (int c = 0; c < comps; ++c)
            v[c] = value[c][SampleAt(row, x * comps + c, sampleBits)];
          if (space.Kind == Family::CMYK) {
            converter_->CMYKToRGB(std::clamp(v[0], 0.0, 1.0), std::clamp(v[1], 0.0, 1.0),
                                  std::clamp(v[2], 0.0, 1.0), std::clamp(v[3], 0.0, 1.0), rgb[0],
                                  rgb[1], rgb[2]);
          } else if (space.Kind == Family::Lab) {
            LabToRGB(v, space.White, rgb);
          } else {
            // Inks: the strongest one darkens.
            double most = 0;
            for (int c = 0; c < comps; ++c) most = std::max(most, v[c]);
            rgb[0] = rgb[1] = rgb[2] = 1 - most;
          }
          for (int c = 0; c < 3; ++c) px[c] = ToByte(rgb[c]);
        }
      }
    }
  }
  return true;
}

bool TPDFImageDecoder::DecodeJpeg(std::string_view data, const TPDFDictionary* parms, TSpace space,
                                  const TPDFDictionary& dict) {
  // -1 stands for a ColorTransform that is not given, as when there are no parameters at all.
  const int transform = parms ? SmallInt(Get(*parms, "ColorTransform"), -1) : -1;
  TDCTImage jpeg;
  if (!DecodeDCT(data, transform, jpeg)) {
    // A JPEG that does not decode leaves a black image of the declared size, so callers still get
    // the expected number of pixels.
    bitmap_.assign(std::size_t(width_) * std::size_t(height_) * 3, '\0');
    return false;
  }
  // The data's own components decide when the space disagrees.
  if (space.Components != jpeg.Components || space.Kind == Family::Indexed) {
    space = TSpace();
    space.Components = jpeg.Components;
    space.Kind = jpeg.Components == 1 ? Family::Gray
                 : jpeg.Components == 3 ? Family::RGB
                                        : Family::CMYK;
  }
  TSamples samples;
  samples.Bits = 8;
  samples.Components = jpeg.Components;
  const std::size_t comps = static_cast<std::size_t>(jpeg.Components);
  // The JPEG's own size may differ from Width and Height. In that case it is resampled by nearest
  // sample: with width 100 from 50 columns, x = 37 reads column 18.
  if (jpeg.Width == width_ && jpeg.Height == height_) {
    samples.Data = std::move(jpeg.Samples);
  } else {
    // Drawn into the image's size, nearest sample.
    const std::size_t w = std::size_t(width_), h = std::size_t(height_);
    samples.Data.assign(w * h * comps, '\0');
    for (std::size_t y = 0; y < h; ++y) {
      const std::size_t sy = y * std::size_t(jpeg.Height) / h;
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t sx = x * std::size_t(jpeg.Width) / w;
        std::memcpy(&samples.Data[(y * w + x) * comps],
                    &jpeg.Samples[(sy * std::size_t(jpeg.Width) + sx) * comps], comps);
      }
    }
  }
  return ToPixels(samples, space, dict);
}

bool TPDFImageDecoder::DecodeFax(std::string_view data, const TPDFDictionary* parms,
                                 const TSpace& space, const TPDFDictionary& dict) {
  TCCITTParams p;
  if (parms) {
    // Only the sign of K matters: below 0 is Group 4, 0 is one-dimensional Group 3 and above 0 is
    // two-dimensional Group 3. Without parameters, TCCITTParams keeps its own defaults.
    p.K = std::clamp(SmallInt(Get(*parms, "K"), 0), -1, 1);
    const double columns = Number(Get(*parms, "Columns"), 1728);
    // Columns default to 1728; values outside 1..kMaxCCITTColumns become 0.
    p.Columns = columns >= 1 && columns <= limits::kMaxCCITTColumns ? int32_t(columns) : 0;
    p.EncodedByteAlign = Boolean(Get(*parms, "EncodedByteAlign"));
    p.BlackIs1 = Boolean(Get(*parms, "BlackIs1"));
  }
  p.Rows = height_;
  const TCCITTResult fax = DecodeCCITT(data, p);
  // The TIFF is made from the encoded data even when the fax decode then fails, so the file does
  // not depend on pixels.
  if (wantFile_) {
    TPDFTIFFMaker tiff;
    tiff.Columns = p.Columns;
    tiff.Rows = height_;
    tiff.Compression = p.K < 0 ? TPDFTIFFMaker::Group4
                       : p.K == 0 ? TPDFTIFFMaker::Group3OneD
                                  : TPDFTIFFMaker::Group3TwoD;
    // Group 4 lines cannot be marked byte-aligned in a TIFF file: their
    // codes are packed together again.
    tiff.Strip = p.K < 0 && p.EncodedByteAlign ? RepackCCITTRows(data, fax) : Bytes(data);
    // In a TIFF, Group 3 line alignment is carried as a flag (tag 292 bit 2), not as repacked
    // data.
    tiff.ByteAligned = p.K >= 0 && p.EncodedByteAlign;
    const TPDFObject* d = Get(dict, "Decode");
    const bool inverted = d && d->AsArray() && Number(d->AsArray()->Item(0), 0) == 1 &&
                          Number(d->AsArray()->Item(1), 1) == 0;
    // 1 when exactly one of BlackIs1 and a [1 0] "Decode" holds, else 0.
    tiff.Photometric = p.BlackIs1 != inverted ? 1 : 0;
    producedFile_ = tiff.File();
    producedTiff_ = true;
  }
  // No decoded rows: a black image of the declared size, reported as failure.
  if (fax.Rows.empty()) {
    bitmap_.assign(std::size_t(width_) * std::size_t(height_) * 3, '\0');
    return false;
  }
  TSamples samples;
  samples.Bits = 1;
  samples.Components = 1;
  // Rows are packed to whole bytes: 1728 columns take 216 bytes; for width 1700, each row's first
  // 213 bytes are copied.
  if (p.Columns == width_) {
    samples.Data = fax.Rows;
  } else {
    // Rows of another width than the image's are cut or padded with white.
    const std::size_t from = (std::size_t(p.Columns) + 7) / 8, to = (std::size_t(width_) + 7) / 8;
    // White is 0 under BlackIs1 and 1 otherwise, so padding bytes are white in both cases.
    samples.Data.assign(to * std::size_t(height_), p.BlackIs1 ? '\0' : '\xff');
    const std::size_t copy = std::min(from, to);
    for (std::size_t y = 0; y < std::size_t(height_); ++y)
      std::memcpy(&samples.Data[y * to], &fax.Rows[y * from], copy);
  }
  // Fax data is one bit a pixel, so a space of several components is replaced by plain grey;
  // one-component spaces, Indexed included, are kept.
  TSpace gray = space;
  if (gray.Components != 1) {
    gray = TSpace();
    gray.Kind = Family::Gray;
  }
  // Fewer decoded rows than Height leave zero rows at the bottom and report incomplete.
  return ToPixels(samples, gray, dict) && fax.RowsDecoded == height_;
}

// ---------------------------------------------------------------- output

Bytes TPDFImageDecoder::BitmapFile() const {
  if (bitmap_.empty()) return {};
  const uint32_t w = static_cast<uint32_t>(width_), h = static_cast<uint32_t>(height_);
  // BMP rows pad to four bytes: 5 pixels take 15 bytes, stored in 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * h;
  Bytes out;
  out.reserve(54 + imageSize);
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out += "BM";
  // The file size, then a reserved zero, then 54, where the pixels start: a 14-byte file header
  // plus a 40-byte info header.
  u32(54 + imageSize);
  u32(0);
  u32(54);
  u32(40);
  u32(w);
  u32(h);  // positive: rows bottom-up
  // One plane, 24 bits a pixel, no compression (0), then the pixel data size.
  u16(1);
  u16(24);
  u32(0);
  u32(imageSize);
  u32(2835);  // 72 pixels an inch
  u32(2835);
  // No palette entries used and none marked important.
  u32(0);
  u32(0);
  // Rows are written from the last to the first, each pixel swapped to blue, green, red.
  for (uint32_t y = h; y-- > 0;) {
    const char* row = bitmap_.data() + std::size_t(y) * w * 3;
    for (uint32_t x = 0; x < w; ++x) {
      out.push_back(row[3 * x + 2]);
      out.push_back(row[3 * x + 1]);
      out.push_back(row[3 * x]);
    }
    out.append(stride - w * 3, '\0');
  }
  return out;
}

int32_t TPDFImageDecoder::CenterColor() const {
  if (bitmap_.empty()) return 0;
  // The pixel at (width / 2, height / 2): in a 5 by 4 image, (2, 2).
  const std::size_t at =
      (std::size_t(height_ / 2) * std::size_t(width_) + std::size_t(width_ / 2)) * 3;
  const auto* p = reinterpret_cast<const uint8_t*>(bitmap_.data()) + at;
  // Red in the low byte, as with fillColor_; an empty bitmap also gives 0, the same value as
  // black.
  return p[0] | p[1] << 8 | p[2] << 16;
}

Bytes TPDFTIFFMaker::File() const {
  // Little-endian ("II", 42); the first 128 bytes hold only the header and zeros, and the strip
  // starts at 128, as tag 273 states.
  Bytes out(128, '\0');
  auto put16 = [&](std::size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  auto roundUp = [](std::size_t v) { return (v + 31) & ~std::size_t{31}; };
  out[0] = 'I';
  out[1] = 'I';
  put16(2, 42);
  out += Strip;
  out.resize(roundUp(out.size()), '\0');
  // After the strip, padded to 32 bytes, come two resolution rationals of the form value/1. For a
  // 100-byte strip, the rationals sit at 256 and the directory at roundUp(304) = 320.
  const std::size_t rationals = out.size();
  out.resize(rationals + 16, '\0');
  put32(rationals, static_cast<uint32_t>(HorizontalResolution));
  put32(rationals + 4, 1);
  put32(rationals + 8, static_cast<uint32_t>(VerticalResolution));
  put32(rationals + 12, 1);
  const std::size_t directory = roundUp(out.size() + 32);
  put32(4, static_cast<uint32_t>(directory));

  struct Entry {
    uint16_t Tag, Type;
    uint32_t Value;
  };
  // TIFF field types: SHORT, LONG and RATIONAL. Rational entries hold the offset of their eight
  // bytes.
  constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;
  const uint32_t compression = Compression == Group4 ? 4 : 3;
  // Entries are listed in ascending tag order, as TIFF readers expect. Compression is 3 for either
  // kind of Group 3 and 4 for Group 4; BitsPerSample, FillOrder and SamplesPerPixel are each 1,
  // and the whole image is one strip.
  std::vector<Entry> entries = {
      {256, kLong, static_cast<uint32_t>(Columns)},
      {257, kLong, static_cast<uint32_t>(Rows)},
      {258, kShort, 1},
      {259, kShort, compression},
      {262, kShort, static_cast<uint32_t>(Photometric)},
      {266, kShort, 1},
      {273, kLong, 128},
      {277, kShort, 1},
      {278, kLong, static_cast<uint32_t>(Rows)},
      {279, kLong, static_cast<uint32_t>(Strip.size())},
      {282, kRational, static_cast<uint32_t>(rationals)},
      {283, kRational, static_cast<uint32_t>(rationals + 8)},
  };
  if (Compression == Group3OneD || Compression == Group3TwoD)
    entries.push_back({292, kLong, (ByteAligned ? 4u : 0u) + (Compression == Group3TwoD ? 1u : 0u)});
  if (Compression == Group4) entries.push_back({293, kLong, 0});
  // The resolution unit is 2, inches. It is written after the option tags to keep the tag order
  // ascending.
  entries.push_back({296, kShort, 2});

  // The entry count, twelve bytes per entry, and a zero next-directory offset, so the file has
  // exactly one directory.
  out.resize(directory + 2 + entries.size() * 12 + 4, '\0');
  put16(directory, static_cast<uint32_t>(entries.size()));
  std::size_t at = directory + 2;
  for (const Entry& e : entries) {
    put16(at, e.Tag);
    put16(at + 2, e.Type);
    // Each entry holds a single value.
    put32(at + 4, 1);
    // SHORT values sit in the first two bytes of the value field.
    if (e.Type == kShort) {
      put16(at + 8, e.Value);
    } else {
      put32(at + 8, e.Value);
    }
    at += 12;
  }
  return out;
}

}  // namespace kestrel
