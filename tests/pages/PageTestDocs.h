// Documents and checks shared by the page tree's tests. Every page of these
// documents carries a "/Tag n" entry, so that a test can tell which page
// ended up where.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTree.h"
#include "support/PdfText.h"

namespace kestrel::testing {

// Catalog 1, root 2 and pages 3.. hung directly under the root, each with
// its own content stream (object 100 + tag) and a 200 x 300 media box.
inline std::string FlatDocument(int pages) {
  PdfText pdf;
  pdf.Header().Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int tag = 1; tag <= pages; ++tag) kids += std::to_string(2 + tag) + " 0 R ";
  pdf.Object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int tag = 1; tag <= pages; ++tag)
    pdf.Object(2 + tag, "<< /Type /Page /Parent 2 0 R /Tag " + std::to_string(tag) +
                            " /MediaBox [ 0 0 200 300 ] /Contents " + std::to_string(100 + tag) +
                            " 0 R >>");
  for (int tag = 1; tag <= pages; ++tag)
    pdf.Stream(100 + tag, "", "% page " + std::to_string(tag));
  pdf.XRefTable().Trailer("/Size " + std::to_string(101 + pages) + " /Root 1 0 R").StartXRef();
  return pdf.Text();
}

// Six pages in nested nodes:
//   root 2: [ A 3 (tags 1, 2), page 10 (tag 3), B 4 [ C 5 (tags 4, 5), tag 6 ] ]
// Node A gives its pages a 300 x 400 media box, rotation 90 and resources;
// the other pages take the root's 612 x 792 media box.
inline std::string NestedDocument() {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 10 0 R 4 0 R ] /Count 6 /MediaBox [ 0 0 612 792 ] >>")
      .Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [ 11 0 R 12 0 R ] /Count 2 "
                 "/MediaBox [ 0 0 300 400 ] /Rotate 90 /Resources << /XObject << /Inh 30 0 R >> >> >>")
      .Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [ 5 0 R 15 0 R ] /Count 3 >>")
      .Object(5, "<< /Type /Pages /Parent 4 0 R /Kids [ 13 0 R 14 0 R ] /Count 2 >>");
  const int pageObject[] = {11, 12, 10, 13, 14, 15};
  const int parent[] = {3, 3, 2, 5, 5, 4};
  for (int tag = 1; tag <= 6; ++tag)
    pdf.Object(pageObject[tag - 1], "<< /Type /Page /Parent " + std::to_string(parent[tag - 1]) +
                                        " 0 R /Tag " + std::to_string(tag) + " /Contents " +
                                        std::to_string(100 + tag) + " 0 R >>");
  pdf.Stream(30, "/Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ]", "");
  for (int tag = 1; tag <= 6; ++tag) pdf.Stream(100 + tag, "", "% page " + std::to_string(tag));
  pdf.XRefTable().Trailer("/Size 107 /Root 1 0 R").StartXRef();
  return pdf.Text();
}

// The tags of pages 1..PageCount as the tree finds them now; 0 for a page
// without a tag, -1 for one that is not found.
inline std::vector<int> Tags(TKestrel0712& api) {
  TPDFPageTree& tree = TPDFPageTree::Of(*api.CurrentDocument);
  std::vector<int> tags;
  for (int32_t n = 1; n <= tree.PageCount(); ++n) {
    TPDFDictionary* page = tree.FindPage(n);
    tags.push_back(page ? page->GetInteger("Tag", 0) : -1);
  }
  return tags;
}

// The same, with everything the tree learnt forgotten first.
inline std::vector<int> FreshTags(TKestrel0712& api) {
  TPDFPageTree::Of(*api.CurrentDocument).ClearPageCache();
  return Tags(api);
}

// Walks the tree by "Kids" and checks that every node's "Count" is the
// number of pages below it and that every kid's "Parent" names its node.
inline int CheckTreeCounts(TPDFDocument& doc, TPDFDictionary* node, int depth = 0) {
  if (depth > 50) {
    ADD_FAILURE() << "tree too deep";
    return 0;
  }
  int pages = 0;
  const TPDFArray* kids = node->GetValue("Kids", true)->AsArray();
  for (const TPDFObject* item : kids->Items()) {
    TPDFDictionary* kid = item->AsIndRef()->Resolve()->AsDictionary();
    const TPDFIndRef* parent = kid->GetValue("Parent") ? kid->GetValue("Parent")->AsIndRef() : nullptr;
    if (node->IsIndirect) {
      EXPECT_TRUE(parent && parent->Number == node->IndirectNumber)
          << "kid " << item->AsIndRef()->Number << " of node " << node->IndirectNumber;
    }
    pages += kid->TypeName() == "Pages" ? CheckTreeCounts(doc, kid, depth + 1) : 1;
  }
  EXPECT_EQ(node->GetInteger("Count", -1), pages) << "node " << node->IndirectNumber;
  return pages;
}

// The data of stream object `number` as stored.
inline std::string StreamData(TPDFDocument& doc, int32_t number) {
  TPDFObject* obj = doc.ResolveIndirect(number, 0);
  return obj && obj->AsStream() ? obj->AsStream()->RawData() : std::string("<not a stream>");
}

// A 2 x 2 RGB image XObject made indirect; a reference to it.
inline TPDFIndRef* SmallImage(TPDFDocument& doc, std::string_view subtype = "Image") {
  TPDFStructure& pool = doc.Pool();
  TPDFObject* dict =
      pool.Parse("<< /Type /XObject /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>");
  TPDFStream* stream = pool.NewStream({});
  stream->Dictionary()->CopyFrom(dict->AsDictionary());
  dict->Release();
  stream->Dictionary()->SetValueByName("Subtype", pool.NewName(subtype));
  stream->SetData(Bytes(12, '\x80'), false);
  return doc.MakeReference(stream);
}

}  // namespace kestrel::testing
