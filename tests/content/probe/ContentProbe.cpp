// content_probe FILE [PASSWORD]
//
// Loads a PDF file, interprets the content of every page with the
// resource-usage device and prints one line of JSON per page:
//   {"page": N, "object": page object number,
//    "uses": [[holder, category, name (hex), object number, count], ...],
//    "images": [[name (hex), object number, [form names (hex)...]], ...],
//    "inline": inline images drawn, "missing": [[category, name (hex)], ...],
//    "operators": N, "unknown": N, "skipped_forms": N, "undecodable": N}
// and first one line {"file": ..., "pages": N, "encrypted": bool,
// "opened": bool}. Exit status 0 when the file loaded (even if locked), 3
// when it did not, 2 on a usage error.
#include <cstdio>
#include <string>

#include "content/DocumentResolver.h"
#include "content/Interpreter.h"
#include "fonts/ReadFont.h"
#include "content/ResourceUsage.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Security.h"
#include "pages/PageTree.h"
#include "platform/Files.h"

using namespace kestrel;

namespace {

std::string Hex(std::string_view b) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + "\"";
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: content_probe FILE [PASSWORD]\n");
    return 2;
  }
  std::string data;
  if (!platform::ReadWholeFile(argv[1], data)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  TPDFDocument doc;
  if (!ReadFromText(doc, std::move(data))) {
    std::printf("{\"file\": %s, \"loaded\": false}\n", Quoted(argv[1]).c_str());
    return 3;
  }
  TPDFSecurity& security = TPDFSecurity::Of(doc);
  const bool encrypted = security.Status() == 1;
  if (encrypted && argc >= 3) security.SetPassword(argv[2]);
  const bool opened = security.Opened();
  TPDFPageTree& tree = TPDFPageTree::Of(doc);
  std::printf("{\"file\": %s, \"loaded\": true, \"pages\": %d, \"encrypted\": %s, \"opened\": %s}\n",
              Quoted(argv[1]).c_str(), tree.PageCount(), encrypted ? "true" : "false",
              opened ? "true" : "false");
  if (!opened) return 0;

  TDocumentResolver resolver(doc);
  // The page's own fonts split and place its strings, as for every reader.
  TReadFontSource fonts(resolver);
  tree.ForEachPage([&](TPDFDictionary* page, int32_t number) {
    if (!page) return;
    TResourceUsage usage;
    TContentInterpreter interpreter(resolver, usage, &fonts);
    interpreter.RunPage(*page);
    std::string line = "{\"page\": " + std::to_string(number) +
                       ", \"object\": " + std::to_string(page->IsIndirect ? page->IndirectNumber : 0) +
                       ", \"uses\": [";
    bool first = true;
    for (const TResourceUse& use : usage.Uses()) {
      line += (first ? "[" : ", [") + std::to_string(use.Holder) + ", " + Quoted(use.Category) +
              ", " + Hex(use.Name) + ", " + std::to_string(use.ObjectNumber) + ", " +
              std::to_string(use.Count) + "]";
      first = false;
    }
    line += "], \"images\": [";
    first = true;
    int inlineCount = 0;
    for (const TImageDraw& image : usage.Images()) {
      if (image.Inline) {
        ++inlineCount;
        continue;
      }
      line += (first ? "[" : ", [") + Hex(image.Name) + ", " + std::to_string(image.ObjectNumber) +
              ", [";
      for (std::size_t k = 0; k < image.FormPath.size(); ++k)
        line += (k ? ", " : "") + Hex(image.FormPath[k]);
      line += "]]";
      first = false;
    }
    line += "], \"inline\": " + std::to_string(inlineCount) + ", \"missing\": [";
    first = true;
    for (const auto& [category, name] : usage.Missing()) {
      line += (first ? "[" : ", [") + Quoted(category) + ", " + Hex(name) + "]";
      first = false;
    }
    const TInterpretStats& stats = interpreter.Stats();
    line += "], \"operators\": " + std::to_string(stats.Operators) +
            ", \"unknown\": " + std::to_string(stats.UnknownOperators) +
            ", \"skipped_forms\": " + std::to_string(stats.FormsSkipped) +
            ", \"undecodable\": " + std::to_string(stats.UndecodableStreams) + "}";
    std::printf("%s\n", line.c_str());
  });
  return 0;
}
