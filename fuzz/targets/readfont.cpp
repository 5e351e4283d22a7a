// Read-side fonts from any bytes: the input is split at the first "\n#\n"
// into a font dictionary's text (parsed as a PDF object, its references
// naming the streams below) and a stream's data, which serves as every
// stream the dictionary names (ToUnicode maps, embedded CMaps, font
// programs). Every string length of codes is then split, measured and
// read as text.
#include <algorithm>
#include <string>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "fonts/ReadFont.h"
#include "objects/Parser.h"

namespace {

using namespace kestrel;

class TFuzzResolver : public TResolver {
 public:
  TFuzzResolver(TPDFStructure& pool, const Bytes& data) : pool_(pool), data_(data) {}
  TPDFObject* Resolve(int32_t number, int32_t) override {
    // Odd numbers name the stream, even numbers the top object again
    // (loops through references are the font's to survive).
    if (number % 2 == 0) return top_;
    if (!stream_) stream_ = pool_.NewStream(data_);
    return stream_;
  }
  bool DecodedData(const TPDFStream&, Bytes& out) override {
    out = data_;
    return true;
  }
  TPDFObject* top_ = nullptr;

 private:
  TPDFStructure& pool_;
  Bytes data_;
  TPDFStream* stream_ = nullptr;
};

}  // namespace

KESTREL_FUZZ_TARGET(readfont) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n#\n");
  const Bytes dictText = input.substr(0, split);
  const Bytes streamData = split == std::string::npos ? Bytes() : input.substr(split + 3);
  TPDFDocument document;
  std::size_t end = 0;
  TPDFObject* object = ParseObjectAt(document.Pool(), dictText, end);
  TPDFDictionary* dict = object ? object->AsDictionary() : nullptr;
  if (!dict) return 0;
  TFuzzResolver resolver(document.Pool(), streamData);
  resolver.top_ = dict;
  TReadFontSource source(resolver);
  const TTextFont* font = source.FontFor(*dict, 0);
  if (!font) return 0;
  const std::string_view shown(streamData.data(), std::min<std::size_t>(streamData.size(), 4096));
  std::size_t pos = 0, length = 0;
  uint32_t code = 0;
  double total = 0;
  std::string text;
  while (font->NextCode(shown, pos, code, length)) {
    total += font->Width(code);
    text += font->Unicode(code);
  }
  (void)font->Ascent();
  (void)font->FontMatrix();
  return total != total ? 1 : 0;
}
