// Small PDF files written as readable text in tests, with every offset
// worked out here so a fixture states only what it is about. A damaged
// fixture is a good one plus the one fault.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel::testing {

class PdfText {
 public:
  PdfText& Header(std::string_view version = "1.4");
  // "N G obj\n" + body + "\nendobj\n", remembering where it starts.
  PdfText& Object(int number, std::string_view body, int generation = 0);
  // A stream object with the given extra dictionary entries and data.
  PdfText& Stream(int number, std::string_view entries, std::string_view data);
  PdfText& Raw(std::string_view text);

  // A classic table over objects 0..highest written so far (or `only`),
  // each entry ending with `entryEnd`: " \n" (20 bytes), "\r\n" (20) or
  // "\n" (19). Objects not written are free entries.
  PdfText& XRefTable(std::string_view entryEnd = " \n");
  // A classic table with one subsection for entry 0 and one for each run of
  // consecutive object numbers written so far, so that a fixture may use
  // far-apart numbers without listing every free number between them.
  PdfText& XRefSubsections();
  // "trailer\n<< entries >>\n".
  PdfText& Trailer(std::string_view entries);
  // A cross-reference stream object (uncompressed, W [1 4 2]) listing
  // `entries`: (number, type, field2, field3), plus extra dictionary text.
  struct StreamEntry {
    int number, type;
    long field2, field3;
  };
  PdfText& XRefStream(int objectNumber, const std::vector<StreamEntry>& entries,
                      std::string_view extra);
  // An uncompressed object stream holding (number, body) pairs.
  PdfText& ObjectStream(int objectNumber, const std::vector<std::pair<int, std::string>>& objects,
                        std::string_view extra = "");
  // "startxref\n" + position of the last table or stream (+ delta) + "\n%%EOF\n".
  PdfText& StartXRef(long delta = 0);

  std::size_t OffsetOf(int number) const { return offsets_.at(number); }
  std::size_t LastXRef() const { return lastXRef_; }
  std::size_t Size() const { return text_.size(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::map<int, std::size_t> offsets_;
  std::size_t lastXRef_ = 0;
};

// A minimal one-page document: catalog 1, pages 2, page 3, content 4.
PdfText OnePageDocument(std::string_view entryEnd = " \n");

}  // namespace kestrel::testing
