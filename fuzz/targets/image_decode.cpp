// Decodes an image XObject whose dictionary entries and data are arbitrary
// bytes (the entries up to the first zero byte, the data after it), drawn
// on a page and inside a form, as an inline image too, and found by
// FindImages. The bitmap and mask must be exactly as large as the sizes
// the decoder reports, within the pixel limit, and the files it makes must
// match them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../FuzzTarget.h"
#include "Limits.h"
#include "content/DocumentResolver.h"
#include "document/Document.h"
#include "document/Load.h"
#include "images/DrawnImages.h"
#include "images/Image.h"
#include "images/ImageDecode.h"
#include "pages/PageTree.h"

namespace {

using namespace kestrel;

// A one-page file: the page draws image 5 and form 6 (which draws image 5
// again) and the inline image made of the same entries and data.
std::string Document(std::string_view entries, std::string_view data) {
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  auto stream = [&](const std::string& dict, std::string_view bytes) {
    object("<< /Length " + std::to_string(bytes.size()) + " " + dict + " >>\nstream\n" +
           std::string(bytes) + "\nendstream");
  };
  const std::string content =
      "q /Im Do Q q /Fm Do Q BI " + std::string(entries) + " ID " + std::string(data) + " EI";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 100 100 ] /Contents 4 0 R /Resources "
         "<< /XObject << /Im 5 0 R /Fm 6 0 R >> /ColorSpace << /CS0 [ /Indexed /DeviceRGB 3 "
         "<00112233445566778899aabb> ] >> >> >>");
  stream("", content);
  stream("/Type /XObject /Subtype /Image " + std::string(entries), data);
  stream("/Type /XObject /Subtype /Form /BBox [ 0 0 1 1 ] /Resources 7 0 R", "/Im Do");
  object("<< /XObject << /Im 5 0 R /Fm 6 0 R >> >>");
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t at : offsets) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

void Check(const TPDFImageDecoder& d) {
  const uint64_t pixels = uint64_t(d.PixelWidth()) * uint64_t(d.PixelHeight());
  if (!d.Bitmap().empty()) {
    if (pixels > limits::kMaxDecodedImagePixels || d.Bitmap().size() != pixels * 3) std::abort();
    const Bytes bmp = d.BitmapFile();
    const uint64_t stride = (uint64_t(d.PixelWidth()) * 3 + 3) / 4 * 4;
    if (bmp.size() != 54 + stride * uint64_t(d.PixelHeight())) std::abort();
  }
  if (!d.Mask().empty() &&
      d.Mask().size() != uint64_t(d.MaskWidth()) * uint64_t(d.MaskHeight()))
    std::abort();
}

}  // namespace

KESTREL_FUZZ_TARGET(image_decode) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  TPDFDocument doc;
  if (!ReadFromText(doc, Document(input.substr(0, split), input.substr(split + 1)))) return 0;
  TDocumentResolver resolver(doc);
  TPDFImageDecoder decoder(resolver);
  decoder.SetWantFile((size & 1) != 0);
  TPDFPageTree::Of(doc).ForEachPage([&](TPDFDictionary* page, int32_t) {
    if (!page) return;
    ForEachDrawnImage(resolver, *page, [&](const TDrawnImage& image) {
      if (image.XObject) {
        decoder.Decode(*image.XObject);
      } else {
        decoder.DecodeInline(*image.Inline, image.Resources);
      }
      Check(decoder);
    });
  });
  TPDFImageList& images = TPDFImageList::Of(doc);
  const int32_t found = images.FindImages();
  if (found != images.Count() || found > 1) std::abort();
  return 0;
}
