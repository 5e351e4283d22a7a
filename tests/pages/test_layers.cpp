// The selected page's content streams as layers: what selection makes of
// a page's "Contents", the library's marker, unsafe layers, new, moved,
// deleted and combined layers, shared streams, and reading, replacing and
// wrapping a layer's content.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "frame/API.h"
#include "pages/PageTree.h"
#include "pages/Painter.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

// One object to add to a test document. With stream true it is written as a stream whose
// dictionary gets entries as extra keys and whose bytes are data; with stream false, entries is
// the object's whole text and data is unused.
struct Obj {
  int number;
  std::string entries;  // a stream's extra dictionary entries, or an object's text
  std::string data;
  bool stream = true;
};

// A document whose pages (objects 3, 4, ...) have the given "Contents"
// values (none when empty), plus the objects listed.
std::string Document(const std::vector<std::string>& contents, const std::vector<Obj>& objects) {
  PdfText pdf;
  std::string kids;
  // The Kids array lists the pages in order from object 3, so two pages give "3 0 R 4 0 R ", and
  // the closing bracket follows that trailing space.
  for (std::size_t i = 0; i < contents.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " +
                     std::to_string(contents.size()) + " >>");
  // Tracks the largest object number written so the trailer's /Size is one past it: one page plus
  // objects 20 and 21 give /Size 22.
  int highest = 2;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ]";
    // An empty string leaves the page with no Contents key at all, which the tests use for the
    // no-contents case.
    if (!contents[i].empty()) page += " /Contents " + contents[i];
    pdf.Object(static_cast<int>(3 + i), page + " >>");
    highest = static_cast<int>(3 + i);
  }
  for (const Obj& o : objects) {
    if (o.stream)
      pdf.Stream(o.number, o.entries, o.data);
    else
      pdf.Object(o.number, o.entries);
    // Objects may be listed in any order and may be numbered below the pages, so the maximum is
    // kept rather than the last number seen.
    highest = std::max(highest, o.number);
  }
  pdf.XRefTable().Trailer("/Size " + std::to_string(highest + 1) + " /Root 1 0 R").StartXRef();
  return pdf.Text();
}

// Finds the page through the page tree of the document currently open in api, by its number
// counted from 1.
TPDFDictionary* Page(TKestrel0712& api, int32_t number) {
  return TPDFPageTree::Of(*api.CurrentDocument).FindPage(number);
}

// Serializes the Contents value as it is stored on the page, so a reference shows as "20 0 R" and
// an array as "[ 20 0 R 21 0 R ]", without following either to its stream.
Bytes ContentsText(TKestrel0712& api, int32_t number) {
  return Page(api, number)->GetValue("Contents")->Serialize();
}

// Looks the object up with generation 0; there is no object for a number that is absent, and
// AsStream decides what a non-stream gives.
TPDFStream* Stream(TKestrel0712& api, int32_t number) {
  TPDFObject* obj = api.CurrentDocument->ResolveIndirect(number, 0);
  return obj ? obj->AsStream() : nullptr;
}

// Every item of the page's "Contents" is a reference to a stream.
void ExpectOnlyStreams(TKestrel0712& api, int32_t page) {
  // An ASSERT in a void helper only returns from the helper, so a Contents that is not an array
  // stops these checks without ending the calling test.
  TPDFArray* contents = Page(api, page)->GetValue("Contents")->AsArray();
  ASSERT_NE(contents, nullptr);
  for (TPDFObject* item : contents->Items()) {
    // Each item must be an indirect reference, and the object it names must resolve to a stream;
    // the item's text goes into any failure message.
    ASSERT_NE(item->AsIndRef(), nullptr) << item->Serialize();
    EXPECT_NE(Stream(api, item->AsIndRef()->Number), nullptr) << item->Serialize();
  }
}

// Saves under the test output folder and runs the outside checker on the file. The tests treat an
// empty result as a pass, and a failed save returns a message, so it can never pass.
std::string SaveAndCheck(TKestrel0712& api, const std::string& name) {
  const auto path = kestrel::testing::OutputPath("kestrel-layers", name);
  if (api.SaveToFile(path.string()) != 1) return "could not save";
  return kestrel::testing::RunPdfCheck(path.string());
}

// Loading leaves the file's single stream reference as it is; the first call that needs the page
// turns Contents into an array and adds the marked, empty layer after the loaded stream.
TEST(Layers, ALoadedStreamGetsAMarkedLayerAfterIt) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(Document({"20 0 R"}, {{20, "", "0 0 10 10 re f"}})));
  // Loading changes nothing: the page is taken up when first needed.
  EXPECT_EQ(ContentsText(api, 1), "20 0 R");
  // LayerCount is that first call: the loaded stream plus the new layer make 2, and the new stream
  // takes number 21, the first one past the loaded objects.
  EXPECT_EQ(2, api.LayerCount());
  EXPECT_EQ(ContentsText(api, 1), "[ 20 0 R 21 0 R ]");
  EXPECT_EQ(Stream(api, 21)->Serialize(), "<<\n/Length 0\n/LC /Kstl\n>>\nstream\n\nendstream");
  // The new marked layer is the current one and counts as safe; the loaded stream, once selected,
  // is still editable but not safe, because it carries no marker.
  EXPECT_EQ(1, api.LayerSafe());
  EXPECT_EQ(1, api.EditableLayer());
  EXPECT_EQ(1, api.SelectLayer(1));
  EXPECT_EQ(0, api.LayerSafe());
  EXPECT_EQ(1, api.EditableLayer());
  // The layer's content comes back with a newline after the stored bytes.
  EXPECT_EQ("0 0 10 10 re f\n", api.GetPageContent());
  // Selecting the page again finds the marked layer last: nothing new.
  EXPECT_EQ(1, api.SelectPage(1));
  EXPECT_EQ(2, api.LayerCount());
  // CurrentLayer counts from 1, so 2 is the marked layer that selection found last.
  EXPECT_EQ(2, TPDFPageTree::Of(*api.CurrentDocument).CurrentLayer());
}

TEST(Layers, WithUnsafeLayersThePainterAppendsToTheLoadedStream) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(Document({"20 0 R"}, {{20, "", "0 0 10 10 re f"}})));
  EXPECT_EQ(2, api.LayerCount());
  // Only 1 is accepted as a setting; 2 is refused with 0.
  EXPECT_EQ(0, api.UseUnsafeLayers(2));
  EXPECT_EQ(1, api.UseUnsafeLayers(1));  // the empty layer selection made goes
  // Removing the empty marked layer leaves only the loaded stream, both in the count and in the
  // page's Contents array.
  EXPECT_EQ(1, api.LayerCount());
  EXPECT_EQ(ContentsText(api, 1), "[ 20 0 R ]");
  api.DrawLine(0, 0, 5, 5);
  // The painter writes into the loaded stream itself: the drawing is joined to the stored bytes
  // with a space, and the line's stroke colour, width and dash come before the path.
  EXPECT_EQ(Stream(api, 20)->RawData(), "0 0 10 10 re f 0 0 0 RG\n1 w\n[] 0 d\n0 0 m 5 5 l S\n");
  api.SelectPage(1);
  // Selecting the page again adds no marked layer while unsafe layers are in use.
  EXPECT_EQ(1, api.LayerCount());
}

TEST(Layers, ContentsThatAreNotStreamsBecomeLayersAllTheSame) {
  struct Case {
    const char* name;
    std::string contents;
    int layers;
  };
  // Every item of a Contents array counts as a layer, whatever it was, plus one marked layer when
  // the last item is not marked: a stream, a number and a dictionary give 3 + 1 = 4, and a
  // reference to nothing or to the page itself gives 1 + 1 = 2. A dictionary value, no value or an
  // empty array gives only the added layer.
  const Case cases[] = {
      {"no contents", "", 1},
      {"a dictionary", "<< /A 1 >>", 1},
      {"a reference to nothing", "99 0 R", 2},
      {"a number and a dictionary among streams", "[ 20 0 R 5 21 0 R ]", 4},
      {"the page itself", "[ 3 0 R ]", 2},
      {"an empty array", "[ ]", 1},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromString(Document(
                     {c.contents}, {{20, "/LC /Kstl", "0 0 10 10 re f"}, {21, "<< /B 2 >>", "", false}})))
        << c.name;
    EXPECT_EQ(c.layers, api.LayerCount()) << c.name;
    // After the count every Contents item must name a stream, so the odd values were replaced, and
    // drawing then succeeds in each case.
    ExpectOnlyStreams(api, 1);
    EXPECT_EQ(1, api.DrawBox(0, 10, 5, 5, 1)) << c.name;
  }
}

TEST(Layers, AContentsArrayOfItsOwnIsCopiedForThePageThatChangesIt) {
  TKestrel0712 api;
  // Both pages point at one array object, so changing page 1 must not alter what page 2 sees.
  ASSERT_EQ(1, api.LoadFromString(Document({"30 0 R", "30 0 R"},
                                           {{20, "", "0 0 10 10 re f"},
                                            {30, "[ 20 0 R ]", "", false}})));
  EXPECT_EQ(2, api.LayerCount());
  // Page 1 gets its own array, written inline with the new marked layer, while page 2 still refers
  // to object 30 and object 30 keeps its single item.
  EXPECT_EQ(ContentsText(api, 1), "[ 20 0 R 31 0 R ]");
  EXPECT_EQ(ContentsText(api, 2), "30 0 R");
  EXPECT_EQ(api.CurrentDocument->ResolveIndirect(30, 0)->Serialize(), "[ 20 0 R ]");
}

TEST(Layers, LargeOrUndecodableLayersGetNoMoreDrawing) {
  struct Case {
    const char* name;
    Obj stream;
    int layers;
  };
  // A marked stream at the end of Contents is reused only when its filter can be undone and it is
  // small enough: a 500000-byte stream is reused (1 layer), while a 500001-byte one gets a new
  // marked layer after it (2).
  const Case cases[] = {
      {"marked, at the size limit", {20, "/LC /Kstl", std::string(500000, ' ')}, 1},
      {"marked, beyond it", {20, "/LC /Kstl", std::string(500001, ' ')}, 2},
      {"marked, an encoding the library cannot undo", {20, "/LC /Kstl /Filter /JBIG2Decode", "xyz"}, 2},
      {"marked, hexadecimal text", {20, "/LC /Kstl /Filter /ASCIIHexDecode", "42 54 >"}, 1},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromString(Document({"20 0 R"}, {c.stream}))) << c.name;
    EXPECT_EQ(c.layers, api.LayerCount()) << c.name;
  }
  // An undecodable layer can be selected, but it is not editable and
  // drawing never overwrites it.
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(
                   Document({"20 0 R"}, {{20, "/LC /Kstl /Filter /JBIG2Decode", "xyz"}})));
  // The stream whose filter the library cannot undo can still be selected, as layer 1.
  EXPECT_EQ(1, api.SelectLayer(1));
  EXPECT_EQ(0, api.EditableLayer());
  // Drawing while it is selected leaves its raw bytes as they were, and wrapping, combining and
  // tag replacement all refuse with 0.
  api.DrawBox(0, 10, 5, 5, 1);
  EXPECT_EQ(Stream(api, 20)->RawData(), "xyz");
  EXPECT_EQ(0, api.EncapsulateLayer());
  EXPECT_EQ(0, api.CombineLayers());
  EXPECT_EQ(0, api.ReplaceTag("x", "y"));
  EXPECT_EQ(Stream(api, 20)->RawData(), "xyz");
  // The marked layer added after it stays editable.
  EXPECT_EQ(1, api.SelectLayer(2));
  EXPECT_EQ(1, api.EditableLayer());
}

TEST(Layers, NewMovedAndDeletedLayers) {
  TKestrel0712 api;
  // In a new document the only layer cannot be deleted; NewLayer returns the new count and starts
  // empty, so its content is just the newline.
  api.DrawBox(0, 10, 5, 5, 1);
  EXPECT_EQ(1, api.LayerCount());
  EXPECT_EQ(0, api.DeleteLayer());
  EXPECT_EQ(2, api.NewLayer());
  EXPECT_EQ("\n", api.GetPageContent());
  api.DrawLine(0, 0, 5, 5);
  const Bytes before = ContentsText(api, 1);
  // Layer positions count from 1 up to LayerCount, so with two layers 0 and 3 are refused, while
  // moving layer 2 to position 1 changes the order in Contents.
  EXPECT_EQ(0, api.MoveLayer(0, 1));
  EXPECT_EQ(0, api.MoveLayer(1, 3));
  EXPECT_EQ(1, api.MoveLayer(2, 1));
  const Bytes after = ContentsText(api, 1);
  EXPECT_NE(before, after);
  EXPECT_EQ(2, api.LayerCount());  // the last layer is marked: no new one
  // After the move the layer holding the line is the first.
  EXPECT_EQ(1, api.SelectLayer(1));
  EXPECT_NE(api.GetPageContent().find(" l S\n"), Bytes::npos);
  EXPECT_EQ(0, api.SelectLayer(7));  // clamped to the last
  // SelectLayer(7) returns 0, yet the selection still moves to layer 2.
  EXPECT_EQ(2, TPDFPageTree::Of(*api.CurrentDocument).CurrentLayer());
  // The stream is kept so it can be checked after deletion: the object remains, emptied and
  // without its marker, while the page keeps one layer, the one with the line.
  TPDFStream* gone = TPDFPageTree::Of(*api.CurrentDocument).CurrentLayerStream();
  EXPECT_EQ(1, api.DeleteLayer());
  EXPECT_EQ(1, api.LayerCount());
  EXPECT_EQ(gone->Serialize(), "<<\n/Length 0\n>>\nstream\n\nendstream");
  EXPECT_NE(api.GetPageContent().find(" l S\n"), Bytes::npos);
}

TEST(Layers, CombiningJoinsEveryLayerIntoTheFirst) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(Document({"[ 20 0 R 21 0 R ]"},
                                           {{20, "", "1 0 0 rg"}, {21, "", "0 0 10 10 re f"}})));
  // Two unmarked streams plus the added marked layer make 3. Combining writes each layer's bytes
  // into the first stream, each followed by a space, inside q and Q: "1 0 0 rg" + " " + "0 0 10 10
  // re f" + " " + the empty third layer leave the space before the newline.
  EXPECT_EQ(3, api.LayerCount());
  EXPECT_EQ(1, api.CombineLayers());
  EXPECT_EQ(ContentsText(api, 1), "[ 20 0 R ]");
  EXPECT_EQ(Stream(api, 20)->RawData(), "q\n1 0 0 rg 0 0 10 10 re f \nQ\n");
  // The first stream takes the marker, so the single remaining layer is marked and safe; stream 21
  // is emptied rather than removed.
  EXPECT_EQ(Stream(api, 20)->Dictionary()->GetText("LC"), "Kstl");
  EXPECT_EQ(Stream(api, 21)->RawData(), "");
  EXPECT_EQ(1, api.LayerCount());
  EXPECT_EQ(1, api.LayerSafe());
  // Without a "Contents" array there is nothing to combine.
  Page(api, 1)->SetValueByName("Contents", api.CurrentDocument->Pool().NewReference(20, 0));
  EXPECT_EQ(0, api.CombineLayers());
}

TEST(Layers, CombiningLeavesAStreamOfAnotherPageAlone) {
  // Page 2 shares its first layer with page 1, as a cloned page does.
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(Document(
                   {"[ 20 0 R ]", "[ 20 0 R 21 0 R ]"},
                   {{20, "/LC /Kstl", "1 0 0 rg"}, {21, "/LC /Kstl", "0 0 10 10 re f"}})));
  // On page 2 both streams are marked and 21 is last, so no layer is added and only two are
  // combined, which is why no space comes before the newline here.
  ASSERT_EQ(1, api.SelectPage(2));
  EXPECT_EQ(1, api.CombineLayers());
  // Stream 20 is also page 1's layer, so its bytes stay; the joined content goes to another
  // stream, which page 2's Contents names instead, and stream 21, used only by page 2, is emptied.
  EXPECT_EQ(Stream(api, 20)->RawData(), "1 0 0 rg");
  EXPECT_EQ(Stream(api, 21)->RawData(), "");
  EXPECT_EQ("q\n1 0 0 rg 0 0 10 10 re f\nQ\n", api.GetPageContent());
  EXPECT_NE(ContentsText(api, 2), "[ 20 0 R ]");
  // Deleting the shared layer from a page keeps its data for the other.
  TKestrel0712 other;
  ASSERT_EQ(1, other.LoadFromString(Document(
                   {"[ 20 0 R ]", "[ 21 0 R 20 0 R ]"},
                   {{20, "/LC /Kstl", "1 0 0 rg"}, {21, "/LC /Kstl", "0 0 10 10 re f"}})));
  // Selecting page 2 makes its last layer, stream 20, current, so DeleteLayer takes 20 off page 2
  // only.
  ASSERT_EQ(1, other.SelectPage(2));
  EXPECT_EQ(1, other.DeleteLayer());
  EXPECT_EQ(Stream(other, 20)->RawData(), "1 0 0 rg");
  EXPECT_EQ(ContentsText(other, 2), "[ 21 0 R ]");
}

TEST(Layers, SharedStreamsGetAPrivateCopyForEveryUse) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(Document({"20 0 R", "[ 20 0 R 21 0 R 20 0 R ]"},
                                           {{20, "", "1 0 0 rg"}, {21, "", "0 0 10 10 re f"}})));
  // Page 1 uses stream 20 once and page 2 twice; each use on page 2 gets a copy of its own, while
  // stream 21, used once, stays.
  EXPECT_EQ(1, api.RemoveSharedLayers());
  const Bytes first = ContentsText(api, 1);
  TPDFArray* second = Page(api, 2)->GetValue("Contents")->AsArray();
  ASSERT_NE(second, nullptr);
  std::vector<int32_t> copies;
  for (TPDFObject* item : second->Items()) copies.push_back(item->AsIndRef()->Number);
  ASSERT_EQ(copies.size(), 3u);  // page 2 was never selected: no layer added
  EXPECT_EQ(copies[1], 21);
  // The two copies differ from each other, and page 1 does not name the first copy.
  EXPECT_NE(copies[0], copies[2]);
  EXPECT_NE(first, std::to_string(copies[0]) + " 0 R");
  // Copies are stored with FlateDecode and decode to the original bytes.
  for (int32_t copy : {copies[0], copies[2]}) {
    EXPECT_EQ(Stream(api, copy)->Dictionary()->GetText("Filter"), "FlateDecode");
    EXPECT_EQ(Stream(api, copy)->DecodedData(), "1 0 0 rg");
  }
  // A second call finds nothing shared and returns 0.
  EXPECT_EQ(0, api.RemoveSharedLayers());
  // Encrypted documents are left alone.
  TKestrel0712 maker;
  ASSERT_EQ(1, maker.LoadFromString(Document({"20 0 R", "20 0 R"}, {{20, "", "1 0 0 rg"}})));
  ASSERT_EQ(1, maker.Encrypt("owner", "", 1, maker.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)));
  // The saved, encrypted text is loaded into a fresh instance, which reports encryption status 1
  // and is refused.
  TKestrel0712 locked;
  ASSERT_EQ(1, locked.LoadFromString(maker.SaveToString()));
  ASSERT_EQ(1, locked.EncryptionStatus());
  EXPECT_EQ(0, locked.RemoveSharedLayers());
}

TEST(LayerContent, ReplacingTagsEndsWhateverTheNewValue) {
  struct Case {
    const char* content;
    const char* tag;
    const char* value;
    int32_t count;
    const char* result;
  };
  // Traces: "aabb" loses the middle "ab", which joins the outer "a" and "b" into a new tag that is
  // removed too, so two replacements leave nothing; "xaab" becomes "xab" and then "xb". A value
  // that holds the tag, as in "aXbX", is not searched again, so the count stays 2. An empty tag
  // replaces nothing.
  const Case cases[] = {
      {"(Dear NAME,) Tj", "NAME", "Ann", 1, "(Dear Ann,) Tj"},
      {"aXbX", "X", "XX", 2, "aXXbXX"},        // the value holds the tag
      {"abab", "ab", "ab", 2, "abab"},
      {"aabb", "ab", "", 2, ""},               // removing one makes the next
      {"xaab", "ab", "b", 2, "xb"},
      {"nothing here", "NAME", "Ann", 0, "nothing here"},
      {"x", "", "y", 0, "x"},
  };
  for (const Case& c : cases) {
    TKestrel0712 api;
    // Each case sets the whole content of a new document's layer first; GetPageContent adds the
    // newline the expected text carries.
    api.SetPageContent(c.content);
    EXPECT_EQ(c.count, api.ReplaceTag(c.tag, c.value)) << c.content << " / " << c.tag;
    EXPECT_EQ(Bytes(c.result) + "\n", api.GetPageContent()) << c.content << " / " << c.tag;
  }
}

TEST(LayerContent, SetWrapAndCompressTheCurrentLayer) {
  TKestrel0712 api;
  // Content set directly is kept as given, and drawing appends after a space with its settings
  // before the path.
  EXPECT_EQ(1, api.SetPageContent("0 0 m"));
  api.DrawLine(0, 0, 5, 5);
  EXPECT_EQ("0 0 m 0 0 0 RG\n1 w\n[] 0 d\n0 0 m 5 5 l S\n", api.GetPageContent());
  EXPECT_EQ(1, api.SetPageContent("1 0 0 rg"));
  // Wrapping surrounds the current bytes with q and Q, each set off by spaces.
  EXPECT_EQ(1, api.EncapsulateLayer());
  EXPECT_EQ("q 1 0 0 rg Q \n", api.GetPageContent());
  api.DrawLine(0, 0, 5, 5);  // every setting is written again
  EXPECT_EQ("q 1 0 0 rg Q 0 0 0 RG\n1 w\n[] 0 d\n0 0 m 5 5 l S\n", api.GetPageContent());
  // The layer stream is kept so its dictionary can be checked across compression.
  TPDFStream* layer = TPDFPageTree::Of(*api.CurrentDocument).CurrentLayerStream();
  // Compressing sets FlateDecode on the layer, while GetPageContent still returns the same decoded
  // text.
  EXPECT_EQ(1, api.CompressPage());
  EXPECT_EQ(layer->Dictionary()->GetText("Filter"), "FlateDecode");
  EXPECT_EQ("q 1 0 0 rg Q 0 0 0 RG\n1 w\n[] 0 d\n0 0 m 5 5 l S\n", api.GetPageContent());
  // Drawing goes on where the compressed layer ends, stored plain again.
  api.DrawBox(0, 10, 5, 5, 1);
  // The filter key is gone: the whole layer, old bytes included, is stored plain, with the box
  // appended after a space.
  EXPECT_EQ(layer->Dictionary()->GetValue("Filter"), nullptr);
  EXPECT_EQ("q 1 0 0 rg Q 0 0 0 RG\n1 w\n[] 0 d\n0 0 m 5 5 l S\n 0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n"
            "0 5 5 5 re\nf\n",
            api.GetPageContent());
}

TEST(LayerContent, ANewDocumentIsLeftAsItIsUntilDrawnOn) {
  TKestrel0712 api;
  // A new document's page has no Contents until something needs the layers; LayerCount then adds
  // an array with one layer.
  TPDFDictionary* page = Page(api, 1);
  EXPECT_EQ(page->GetValue("Contents"), nullptr);
  EXPECT_EQ(1, api.LayerCount());
  ASSERT_NE(page->GetValue("Contents"), nullptr);
  EXPECT_EQ(page->GetValue("Contents")->AsArray()->Count(), 1);
}

TEST(OutsideReaders, LayeredPagesPass) {
  // Object 21 is marked and 22 is a plain dictionary, so loaded pages mix unmarked, marked and
  // non-stream content.
  const std::vector<Obj> streams = {{20, "", "1 0 0 rg"},
                                    {21, "/LC /Kstl", "0 0 10 10 re f"},
                                    {22, "<< /B 2 >>", "", false}};
  struct Case {
    const char* name;
    std::vector<std::string> contents;
    std::function<void(TKestrel0712&)> change;
  };
  // Each change chains its calls with the comma operator and ignores their results; only the saved
  // file is judged. Page 2 of "odd contents" has a dictionary as Contents.
  const Case cases[] = {
      {"unsafe", {"20 0 R"}, [](TKestrel0712& a) { a.UseUnsafeLayers(1), a.DrawLine(0, 0, 5, 5); }},
      {"odd contents", {"[ 20 0 R 5 22 0 R 3 0 R ]", "<< /A 1 >>"},
       [](TKestrel0712& a) { a.DrawBox(0, 10, 5, 5, 1), a.SelectPage(2), a.DrawBox(0, 10, 5, 5, 1); }},
      {"moved and deleted", {"[ 20 0 R 21 0 R ]"},
       [](TKestrel0712& a) {
         a.NewLayer(), a.DrawLine(0, 0, 5, 5), a.MoveLayer(4, 1), a.SelectLayer(2), a.DeleteLayer();
       }},
      {"combined", {"[ 20 0 R 21 0 R ]", "21 0 R"}, [](TKestrel0712& a) { a.CombineLayers(); }},
      {"unshared", {"20 0 R", "[ 20 0 R 21 0 R ]", "21 0 R"},
       [](TKestrel0712& a) { a.RemoveSharedLayers(), a.EncapsulateLayer(), a.DrawBox(0, 9, 3, 3, 2); }},
  };
  // Each case loads a fresh instance, applies the change, saves under the case name with ".pdf",
  // and expects the outside checker to report nothing.
  for (const Case& c : cases) {
    TKestrel0712 api;
    ASSERT_EQ(1, api.LoadFromString(Document(c.contents, streams))) << c.name;
    c.change(api);
    EXPECT_EQ("", SaveAndCheck(api, std::string(c.name) + ".pdf")) << c.name;
  }
}

}  // namespace
