/*
 * Builds PDF files as text in call order: each method appends to text_ and returns the builder for
 * chaining. Object records where each object starts, and the cross-reference writers (XRefTable,
 * XRefSubsections, XRefStream) turn those offsets into entries and set lastXRef_, which StartXRef
 * then prints. So a table must be written after the objects it lists and before StartXRef.
 */
#include "support/PdfText.h"

#include <cstdio>

namespace kestrel::testing {

namespace {
// Zero-padded decimal to the width given: Padded(42, 10) is "0000000042", the ten-digit offset
// field of a table entry.
std::string Padded(long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, value);
  return buf;
}
}  // namespace

PdfText& PdfText::Header(std::string_view version) {
  text_ += "%PDF-";
  text_ += version;
  text_ += "\n%\xE2\xE3\xCF\xD3\n";
  return *this;
}

PdfText& PdfText::Object(int number, std::string_view body, int generation) {
  // Writing the same number again moves its recorded offset to the later copy.
  offsets_[number] = text_.size();
  text_ += std::to_string(number) + " " + std::to_string(generation) + " obj\n";
  text_ += body;
  text_ += "\nendobj\n";
  return *this;
}

PdfText& PdfText::Stream(int number, std::string_view entries, std::string_view data) {
  // /Length is the data's exact byte count; the line feed before endstream is not counted.
  std::string body = "<< /Length " + std::to_string(data.size()) + " " + std::string(entries) +
                     " >>\nstream\n" + std::string(data) + "\nendstream";
  return Object(number, body);
}

PdfText& PdfText::Raw(std::string_view text) {
  text_ += text;
  return *this;
}

PdfText& PdfText::XRefTable(std::string_view entryEnd) {
  lastXRef_ = text_.size();
  // The highest number written decides the table size: objects 1, 2 and 5 give "0 6", with 0, 3
  // and 4 free, and entry 0 gets generation 65535.
  const int highest = offsets_.empty() ? 0 : offsets_.rbegin()->first;
  text_ += "xref\n0 " + std::to_string(highest + 1) + "\n";
  for (int n = 0; n <= highest; ++n) {
    auto it = offsets_.find(n);
    if (it == offsets_.end())
      text_ += "0000000000 " + std::string(n == 0 ? "65535" : "00000") + " f";
    else
      text_ += Padded(static_cast<long>(it->second), 10) + " 00000 n";
    text_ += entryEnd;
  }
  return *this;
}

PdfText& PdfText::XRefSubsections() {
  lastXRef_ = text_.size();
  text_ += "xref\n0 1\n0000000000 65535 f \n";
  for (auto it = offsets_.begin(); it != offsets_.end();) {
    auto end = it;
    int count = 0;
    // Collects a run of consecutive numbers: offsets for 1, 2, 3 and 7 give the subsections "1 3"
    // and "7 1".
    while (end != offsets_.end() && end->first == it->first + count) {
      ++end;
      ++count;
    }
    text_ += std::to_string(it->first) + " " + std::to_string(count) + "\n";
    for (; it != end; ++it) text_ += Padded(static_cast<long>(it->second), 10) + " 00000 n \n";
  }
  return *this;
}

PdfText& PdfText::Trailer(std::string_view entries) {
  text_ += "trailer\n<< ";
  text_ += entries;
  text_ += " >>\n";
  return *this;
}

PdfText& PdfText::XRefStream(int objectNumber, const std::vector<StreamEntry>& entries,
                             std::string_view extra) {
  // Entries are listed in one "Index" range each, in the order given.
  std::string data, index;
  int highest = objectNumber;
  for (const StreamEntry& e : entries) {
    // Each entry is 7 big-endian bytes, matching W [1 4 2]: one type byte, four of field2, two of
    // field3.
    data += static_cast<char>(e.type);
    for (int shift = 24; shift >= 0; shift -= 8)
      data += static_cast<char>((e.field2 >> shift) & 255);
    data += static_cast<char>((e.field3 >> 8) & 255);
    data += static_cast<char>(e.field3 & 255);
    index += std::to_string(e.number) + " 1 ";
    if (e.number > highest) highest = e.number;
  }
  // Taken before Stream appends the object, so startxref points at this object's "N 0 obj" line.
  lastXRef_ = text_.size();
  const std::string dict = "/Type /XRef /Size " + std::to_string(highest + 1) +
                           " /W [ 1 4 2 ] /Index [ " + index + "] " + std::string(extra);
  return Stream(objectNumber, dict, data);
}

PdfText& PdfText::ObjectStream(int objectNumber,
                               const std::vector<std::pair<int, std::string>>& objects,
                               std::string_view extra) {
  std::string head, bodies;
  for (const auto& [number, body] : objects) {
    // Offsets count from the first body, which starts at /First; each body is followed by one line
    // feed.
    head += std::to_string(number) + " " + std::to_string(bodies.size()) + " ";
    bodies += body + "\n";
  }
  const std::string dict = "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                           std::to_string(head.size()) + (extra.empty() ? "" : " ") +
                           std::string(extra);
  return Stream(objectNumber, dict, head + bodies);
}

PdfText& PdfText::StartXRef(long delta) {
  // A nonzero delta points startxref away from the real table, for fixtures with a wrong offset.
  text_ += "startxref\n" + std::to_string(static_cast<long>(lastXRef_) + delta) + "\n%%EOF\n";
  return *this;
}

PdfText OnePageDocument(std::string_view entryEnd) {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] /Contents 4 0 R >>")
      .Stream(4, "", "BT /F1 12 Tf (Hi) Tj ET")
      .XRefTable(entryEnd)
      .Trailer("/Size 5 /Root 1 0 R")
      .StartXRef();
  return pdf;
}

}  // namespace kestrel::testing
