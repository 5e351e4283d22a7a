// Adding an image from arbitrary bytes to a new document and doing with it
// what a host may: place it every way, give it masks and decode arrays,
// swap it on the page, then save the document and load it again. Nothing may
// crash, a refused file must leave the list as it was, and the saved
// document must load.
#include <cstdlib>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "images/Image.h"

KESTREL_FUZZ_TARGET(images) {
  using namespace kestrel;
  TPDFDocument doc;
  doc.InitNewDocument();
  TPDFImageList& images = TPDFImageList::Of(doc);
  // The last byte picks the TIFF page and which operations run, so that
  // the fuzzer reaches each alone and in company; the rest is the file.
  const unsigned mix = size > 0 ? data[size - 1] : 0xFF;
  const Bytes file(reinterpret_cast<const char*>(data), size > 0 ? size - 1 : 0);
  const int32_t first = images.AddFromBytes(Bytes(file), static_cast<int32_t>(mix % 4));
  if (first == 0) {
    if (images.Count() != 0 || images.Selected()) std::abort();
    return 0;
  }
  if (images.Count() != 1 || images.SelectedId() != first) std::abort();
  doc.CompressImages = (mix & 4) != 0;
  const int32_t second = images.AddFromBytes(Bytes(file), 1);
  images.Select(first);
  images.Draw(10, 700, 100, 50);
  images.DrawScaled(0, 792, 0.5);
  images.DrawRotated(300, 300, 40, 80, mix * 1.5);
  images.Fit(50, 400, 200, 100, mix % 3, (mix >> 2) % 3, (mix >> 4) % 4);
  if (mix & 8) images.SetColorKeyMask({0.1, 0.2, 0.3}, {0.9, 0.8, 0.7});
  if (mix & 16) images.SetAsMask(1 + (mix >> 5) % 2);
  if (mix & 32) images.Reverse((mix & 64) != 0);
  if (second) {
    images.SetMaskFromImage(second);
    if (mix & 128) images.Replace(first, second);
  }
  images.Draw(400, 200, 60, 60);
  const Bytes saved = WriteToString(doc);
  if (saved.empty()) std::abort();
  TPDFDocument again;
  if (!ReadFromText(again, saved)) std::abort();
  return 0;
}
