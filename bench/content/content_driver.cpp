// content_driver FILE: loads FILE and interprets the content of every page
// (forms included) with a device that only counts what it is told, as a
// renderer's interpreter would without drawing; prints the pages,
// operators, glyphs, paths and images.
#include <cstdio>
#include <string>

#include "content/DocumentResolver.h"
#include "content/Interpreter.h"
#include "document/Document.h"
#include "document/Load.h"
#include "pages/PageTree.h"
#include "platform/Files.h"

using namespace kestrel;

namespace {

struct TCounter final : TContentDevice {
  std::size_t glyphs = 0, paths = 0, images = 0;
  void PathPainted(const std::vector<TPathSegment>&, const TPathPaint&,
                   const TGraphicsState&) override {
    ++paths;
  }
  void TextShown(const TShownText& text, const TGraphicsState&) override {
    glyphs += text.Glyphs.size();
  }
  void ImageDrawn(const TResourceRef&, const TPDFStream&, const TGraphicsState&) override {
    ++images;
  }
  void InlineImageDrawn(const TContentValue&, const TGraphicsState&,
                        const TResourceScope&) override {
    ++images;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string data;
  if (!platform::ReadWholeFile(argv[1], data)) return 2;
  TPDFDocument doc;
  if (!ReadFromText(doc, std::move(data))) return 3;
  TDocumentResolver resolver(doc);
  TCounter counter;
  std::size_t pages = 0, operators = 0;
  TPDFPageTree::Of(doc).ForEachPage([&](TPDFDictionary* page, int32_t) {
    if (!page) return;
    TContentInterpreter interpreter(resolver, counter);
    interpreter.RunPage(*page);
    ++pages;
    operators += interpreter.Stats().Operators;
  });
  std::printf("%zu pages, %zu operators, %zu glyphs, %zu paths, %zu images\n", pages, operators,
              counter.glyphs, counter.paths, counter.images);
  return 0;
}
