// The metafile record readers and the conversion on arbitrary bytes: every
// record either reader hands out lies inside the file and has a size it
// accepts; a file that reads becomes a form in a new document that saves
// and loads again; a file that does not read adds nothing.
#include <cstdlib>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "images/Image.h"
#include "images/ImageDecoder.h"
#include "images/Metafile.h"
#include "pages/Painter.h"

namespace {

bool Inside(std::string_view file, std::string_view part) {
  return part.data() >= file.data() && part.size() <= file.size() &&
         part.data() + part.size() <= file.data() + file.size();
}

}  // namespace

KESTREL_FUZZ_TARGET(metafile) {
  using namespace kestrel;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  TMetafileRecord record;
  TEmfRecordReader emf(file);
  while (emf.Next(record))
    if (!Inside(file, record.Bytes) || record.Bytes.size() < 8 || record.Bytes.size() % 4 != 0)
      std::abort();
  TWmfRecordReader wmf(file);
  while (wmf.Next(record))
    if (!Inside(file, record.Bytes) || record.Bytes.size() < 6 || record.Bytes.size() % 2 != 0)
      std::abort();

  TPDFDocument doc;
  doc.InitNewDocument();
  // The page canvas the form takes its first settings from (and the
  // painter's code linked in, which provides it).
  TPDFPainter::Of(doc);
  TPDFImageList& images = TPDFImageList::Of(doc);
  const int32_t id = images.AddFromBytes(Bytes(file), 1);
  const ImageFileFormat format = DetectImageFormat(file);
  const bool metafile =
      format == ImageFileFormat::EnhancedMetafile || format == ImageFileFormat::PlaceableMetafile;
  if (metafile && ReadMetafileInfo(file).has_value() != (id != 0)) std::abort();
  if (id == 0) {
    if (images.Count() != 0) std::abort();
    return 0;
  }
  images.Draw(10, 700, 100, 50);
  const Bytes saved = WriteToString(doc);
  if (saved.empty()) std::abort();
  TPDFDocument again;
  if (!ReadFromText(again, saved)) std::abort();
  return 0;
}
