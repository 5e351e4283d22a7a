// decode_probe FILE OUTDIR [--find]
//
// Decodes the images of a PDF file with the library's image decoder, for
// the checks that compare them with pdfimages:
//   every image each page draws (image XObjects, inside forms too, each
//   object once, and inline images), one JSON line each:
//     {"page": N, "object": N (0 inline), "inline": K (the page's K-th inline
//      image, from 0; -1 for XObjects), "width", "height", "ok",
//      "space", "maskmode", "maskwidth", "maskheight", "ppm", "pgm"}
//   with OUTDIR/<name>.ppm (the RGB bitmap) and OUTDIR/<name>.pgm (the
//   mask) beside;
// with --find, the images FindImages adds to the document's list instead:
// one JSON line each with the object, its properties and the file its
// source data was saved to.
// Exit status 0 when the file loaded, 3 when not, 2 on a usage error.
#include <cstdio>
#include <set>
#include <string>

#include "content/DocumentResolver.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Security.h"
#include "images/Image.h"
#include "images/DrawnImages.h"
#include "images/ImageDecode.h"
#include "pages/PageTree.h"
#include "platform/Files.h"

using namespace kestrel;

namespace {

bool WriteNetpbm(const std::string& path, const char* magic, int32_t w, int32_t h,
                 const Bytes& data) {
  return platform::WriteWholeFile(path, std::string(magic) + "\n" + std::to_string(w) + " " +
                                            std::to_string(h) + "\n255\n" + data);
}

// FindImages on the loaded document: the properties of every image found
// (the object it names too) and its source data saved as a file.
int Find(TPDFDocument& doc, const std::string& outdir) {
  TPDFImageList& list = TPDFImageList::Of(doc);
  const int32_t found = list.FindImages();
  std::printf("{\"found\": %d, \"count\": %d}\n", found, list.Count());
  for (int32_t i = 1; i <= list.Count(); ++i) {
    if (!list.Select(list.IdAt(i))) return 2;
    const TPDFImage& image = *list.Selected();
    const int kind = static_cast<int>(image.Kind);
    const std::string path = outdir + "/found-" + std::to_string(image.ObjectNumber) +
                             (kind == 3 ? ".tif" : ".bmp");
    if (!list.SaveSourceData(path)) return 2;
    std::printf("{\"object\": %d, \"width\": %d, \"height\": %d, \"kind\": %d, "
                "\"fill\": %d, \"file\": \"%s\"}\n",
                image.ObjectNumber, image.PixelWidth, image.PixelHeight, kind, image.FillColor,
                path.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: decode_probe FILE OUTDIR [--find]\n");
    return 2;
  }
  const std::string file = argv[1], outdir = argv[2];
  std::string data;
  if (!platform::ReadWholeFile(file, data)) return 2;
  TPDFDocument doc;
  if (!ReadFromText(doc, std::move(data)) || !TPDFSecurity::Of(doc).Opened()) return 3;
  if (argc > 3 && std::string(argv[3]) == "--find") return Find(doc, outdir);
  TDocumentResolver resolver(doc);
  TPDFImageDecoder decoder(resolver);
  std::set<int32_t> seen;
  bool failed = false;
  TPDFPageTree::Of(doc).ForEachPage([&](TPDFDictionary* page, int32_t number) {
    if (!page) return;
    int inlineIndex = 0;
    ForEachDrawnImage(resolver, *page, [&](const TDrawnImage& image) {
      int index = -1;
      bool ok = false;
      if (image.XObject) {
        if (!seen.insert(image.ObjectNumber).second) return;
        ok = decoder.Decode(*image.XObject);
      } else {
        index = inlineIndex++;
        ok = decoder.DecodeInline(*image.Inline, image.Resources);
      }
      const std::string name = image.XObject ? "obj" + std::to_string(image.ObjectNumber)
                                             : "p" + std::to_string(number) + "-inline" +
                                                   std::to_string(index);
      std::string ppm, pgm;
      if (!decoder.Bitmap().empty()) {
        ppm = outdir + "/" + name + ".ppm";
        failed |= !WriteNetpbm(ppm, "P6", decoder.PixelWidth(), decoder.PixelHeight(),
                               decoder.Bitmap());
      }
      if (!decoder.Mask().empty()) {
        pgm = outdir + "/" + name + ".pgm";
        failed |= !WriteNetpbm(pgm, "P5", decoder.MaskWidth(), decoder.MaskHeight(),
                               decoder.Mask());
      }
      std::printf("{\"page\": %d, \"object\": %d, \"inline\": %d, \"width\": %d, \"height\": %d, "
                  "\"ok\": %s, \"space\": \"%s\", \"maskmode\": %d, \"maskwidth\": %d, "
                  "\"maskheight\": %d, \"ppm\": \"%s\", \"pgm\": \"%s\"}\n",
                  number, image.ObjectNumber, index, decoder.PixelWidth(), decoder.PixelHeight(),
                  ok ? "true" : "false", decoder.ColorSpace().c_str(),
                  static_cast<int>(decoder.MaskMode()), decoder.MaskWidth(), decoder.MaskHeight(),
                  ppm.c_str(), pgm.c_str());
    });
  });
  return failed ? 2 : 0;
}
