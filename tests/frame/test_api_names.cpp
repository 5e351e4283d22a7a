// Embedded files, file attachments, document JavaScript, custom data and
// metadata through the API object, judged where it matters by what qpdf and
// poppler read back from the saved file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/Load.h"
#include "document/NameTree.h"
#include "frame/API.h"
#include "frame/OutsideTools.h"
#include "support/Objects.h"
#include "support/PdfText.h"

using namespace kestrel;
using namespace kestrel::testing;
namespace fs = std::filesystem;

namespace {

// Every byte value, then text, so that no filter or line-end handling can
// go unnoticed.
std::string BinaryBytes(std::size_t size) {
  // Because 7 is odd, i * 7 hits every byte value once in each run of 256; adding i / 256 shifts
  // each run by one, so i = 1 gives 7 and i = 256 gives 1.
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 256) & 255);
  return out;
}

// Each test works in a fresh folder named after the test, so tests do not share files.
class ApiNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = FreshFolder(std::string("names-") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  TPDFDocument& doc() { return *api.CurrentDocument; }
  TPDFDictionary* catalog() { return doc().Catalog(); }
  // A failed save is only an EXPECT, so the test continues with a path whose file may not exist.
  fs::path Save(const std::string& name) {
    const fs::path path = dir / name;
    EXPECT_EQ(api.SaveToFile(path.string()), 1);
    return path;
  }
  fs::path MakeFile(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    WriteFile(path, bytes);
    return path;
  }
  // Loads `text` as a further document, which becomes the selected one.
  void LoadText(const std::string& text) { ASSERT_EQ(api.LoadFromString(text), 1); }

  TKestrel0712 api;
  fs::path dir;
};

// EmbedFile builds a Filespec under the catalog's EmbeddedFiles name tree and stores the file's
// bytes in a compressed stream.
TEST_F(ApiNames, EmbedFileBuildsTheFileSpecificationAndItsStream) {
  const fs::path file = MakeFile("report.txt", "Quarterly report\n");
  ASSERT_EQ(api.EmbedFile("Report", file.string(), "text/plain"), 1);
  TNameTree tree(CatalogNameTree(doc(), "EmbeddedFiles", false));
  ASSERT_EQ(tree.Count(), 1);
  TPDFDictionary* filespec = ResolvedDictionary(tree.Find("Report"));
  ASSERT_NE(filespec, nullptr);
  EXPECT_EQ(filespec->TypeName(), "Filespec");
  // F holds only the file's name, without its folder.
  EXPECT_EQ(Text(filespec->GetValue("F")), "(report.txt)");
  TPDFObject* data = ResolvedObject(ResolvedDictionary(filespec->GetValue("EF"))->GetValue("F"));
  ASSERT_TRUE(data && data->AsStream());
  TPDFStream* stream = data->AsStream();
  TPDFDictionary* dict = stream->Dictionary();
  // The "/" of the MIME type is written as #2F, the PDF escape for that character inside a name.
  EXPECT_EQ(Text(dict->GetValue("Subtype")), "/text#2Fplain");
  EXPECT_EQ(Text(dict->GetValue("Filter")), "/FlateDecode");
  EXPECT_EQ(stream->DecodedData(), "Quarterly report\n");
  TPDFDictionary* params = ResolvedDictionary(dict->GetValue("Params"));
  ASSERT_NE(params, nullptr);
  // The size is the length of "Quarterly report\n": 9 + 1 + 6 + 1 = 17 bytes.
  EXPECT_EQ(params->GetInteger("Size", -1), 17);
  for (const char* key : {"CreationDate", "ModDate"}) {
    const std::string date = params->GetText(key);
    EXPECT_EQ(date.rfind("D:", 0), 0u) << key << " " << date;
    // "D:" and fourteen digits make 16 characters, so at least 17 means the date carries more than
    // that, such as a time zone.
    EXPECT_GE(date.size(), 17u) << key;
  }
}

// The three files cover a binary file longer than one 256-byte run, mixed CR and LF line ends, and
// an empty file; the saved PDF is read back by both poppler's pdfdetach and qpdf.
TEST_F(ApiNames, AttachmentsComeOutByteForByte) {
  struct Attachment {
    const char* title;
    const char* file;
    const char* mime;
    std::string bytes;
  };
  const Attachment attachments[] = {
      {"Binary data", "data.bin", "application/octet-stream", BinaryBytes(70000)},
      {"Notes", "notes.txt", "text/plain", "line one\r\nline two\rline three\n"},
      {"Empty", "empty.txt", "text/plain", ""},
  };
  for (const Attachment& a : attachments)
    ASSERT_EQ(api.EmbedFile(a.title, MakeFile(a.file, a.bytes).string(), a.mime), 1) << a.title;
  const fs::path pdf = Save("attachments.pdf");
  // PdfCheck gives the empty text when the file passes.
  EXPECT_EQ(PdfCheck(pdf), "");

  const fs::path out = dir / "detached";
  fs::create_directories(out);
  // pdfdetach -saveall writes each attachment into out under its F name, which ReadFile below
  // relies on.
  ASSERT_EQ(RunTool("pdfdetach -saveall -o " + Quoted(out) + " " + Quoted(pdf)).Status, 0);
  const ToolResult listed = RunTool("qpdf --list-attachments --verbose " + Quoted(pdf));
  ASSERT_EQ(listed.Status, 0) << listed.Output;
  for (const Attachment& a : attachments) {
    EXPECT_EQ(ReadFile(out / a.file), a.bytes) << a.file;
    const ToolResult shown =
        RunTool("qpdf --show-attachment=" + Quoted(a.title) + " " + Quoted(pdf));
    EXPECT_EQ(shown.Status, 0) << a.title;
    EXPECT_EQ(shown.Output, a.bytes) << a.title;
    // qpdf lists each attachment as "title -> ", and in verbose mode shows its F entry as "/F ->
    // file".
    EXPECT_NE(listed.Output.find(std::string(a.title) + " -> "), std::string::npos) << a.title;
    EXPECT_NE(listed.Output.find("/F -> " + std::string(a.file)), std::string::npos) << a.file;
  }
  EXPECT_NE(listed.Output.find("mime type: application/octet-stream"), std::string::npos);
  EXPECT_NE(listed.Output.find("mime type: text/plain"), std::string::npos);
}

TEST_F(ApiNames, ATitleIsTakenOnce) {
  const fs::path first = MakeFile("a.txt", "first");
  const fs::path second = MakeFile("b.txt", "second");
  ASSERT_EQ(api.EmbedFile("Same", first.string(), "text/plain"), 1);
  // Counts indirect objects after the first embedding, so the growth from the refused call can be
  // measured.
  const int objects = static_cast<int>(doc().IndirectObjects().size());
  EXPECT_EQ(api.EmbedFile("Same", second.string(), "text/plain"), 0);
  // The second file was embedded (two new objects) but is not attached.
  EXPECT_EQ(static_cast<int>(doc().IndirectObjects().size()), objects + 2);
  TNameTree tree(CatalogNameTree(doc(), "EmbeddedFiles", false));
  EXPECT_EQ(tree.Count(), 1);
  // The first file keeps the title.
  EXPECT_EQ(Text(ResolvedDictionary(tree.Find("Same"))->GetValue("F")), "(a.txt)");
}

TEST_F(ApiNames, BadFilesAndIdentifiersGiveZero) {
  const fs::path folder = dir / "a-folder";
  fs::create_directories(folder);
  // A missing file, a folder, and an empty path are each refused, both when embedding alone and
  // when embedding with a title.
  for (const std::string& name : {(dir / "missing.txt").string(), folder.string(), std::string()}) {
    EXPECT_EQ(api.AddEmbeddedFile(name, "text/plain"), 0) << name;
    EXPECT_EQ(api.EmbedFile("Title", name, "text/plain"), 0) << name;
  }
  const fs::path file = MakeFile("ok.txt", "ok");
  // An empty title is refused even for a readable file.
  EXPECT_EQ(api.EmbedFile("", file.string(), "text/plain"), 0);
  const int32_t id = api.AddEmbeddedFile(file.string(), "text/plain");
  ASSERT_NE(id, 0);
  // AddEmbeddedFile returns an identifier; AddFileAttachment then names it under a title, and an
  // empty title is refused here too.
  EXPECT_EQ(api.AddFileAttachment("", id), 0);
  // Identifiers that name no embedded file of the selected document.
  ASSERT_EQ(api.SetOpenActionDestination(1, -1), 1);
  const int32_t destination = api.GetOpenActionDestination();
  const int32_t mine = api.SelectedDocument();
  ASSERT_NE(api.NewDocument(), 0);
  const int32_t other = api.AddEmbeddedFile(file.string(), "text/plain");
  ASSERT_NE(other, 0);
  ASSERT_EQ(api.SelectDocument(mine), 1);
  // Zero, negative, and unknown identifiers are refused, as are a destination of this document, an
  // embedded file of the other document, and the document's own identifier.
  for (int32_t bad : {0, -1, 123456789, destination, other, api.SelectedDocument()})
    EXPECT_EQ(api.AddFileAttachment("Title", bad), 0) << bad;
  // CatalogNameTree gives nullptr when the tree is absent, so no refused call created one.
  EXPECT_EQ(CatalogNameTree(doc(), "EmbeddedFiles", false), nullptr);
  // The refusals leave the valid identifier usable.
  EXPECT_EQ(api.AddFileAttachment("Title", id), 1);
  EXPECT_EQ(PdfCheck(Save("after-bad-input.pdf")), "");
}

TEST_F(ApiNames, AHundredMegabyteFileIsEmbeddedWhole) {
  // Mostly one repeated block with random bytes sprinkled in, so that the
  // data compresses but not to nothing.
  std::string bytes = BinaryBytes(100u << 20);
  // A fixed seed makes the sprinkled bytes the same on every run.
  std::mt19937 random(7);
  // One byte in each 4096 is replaced: 100 << 20 bytes gives 25600 random bytes.
  for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(random());
  const fs::path file = MakeFile("big.bin", bytes);
  ASSERT_EQ(api.EmbedFile("Big", file.string(), "application/octet-stream"), 1);
  const fs::path pdf = Save("big.pdf");
  const ToolResult shown = RunTool("qpdf --show-attachment=Big " + Quoted(pdf));
  EXPECT_EQ(shown.Status, 0);
  EXPECT_EQ(shown.Output.size(), bytes.size());
  // EXPECT_TRUE on the comparison avoids gtest printing both 100 MB values if they differ; the
  // size check above reports the common failure.
  EXPECT_TRUE(shown.Output == bytes);
}

TEST_F(ApiNames, DatesOfEmbeddedFilesTakeTheOffsetOfTheirOwnSeason) {
  // TZ is saved so that it can be restored at the end of the test.
  const char* previous = getenv("TZ");
  const std::string saved = previous ? previous : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const fs::path winter = MakeFile("winter.txt", "w");
  const fs::path summer = MakeFile("summer.txt", "s");
  // 15 January and 15 July 2021, 12:00 UTC.
  auto at = [](long long seconds) {
    return fs::file_time_type::clock::from_sys(
        std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
  };
  fs::last_write_time(winter, at(1610712000));
  fs::last_write_time(summer, at(1626350400));
  ASSERT_EQ(api.EmbedFile("Winter", winter.string(), "text/plain"), 1);
  ASSERT_EQ(api.EmbedFile("Summer", summer.string(), "text/plain"), 1);
  TNameTree tree(CatalogNameTree(doc(), "EmbeddedFiles", false));
  auto modDate = [&](const char* title) {
    TPDFObject* data = ResolvedObject(
        ResolvedDictionary(ResolvedDictionary(tree.Find(title))->GetValue("EF"))->GetValue("F"));
    return ResolvedDictionary(data->AsStream()->Dictionary()->GetValue("Params"))
        ->GetText("ModDate");
  };
  // Winter noon UTC plus one hour in Berlin is 13:00, written with +01'00'; summer plus two hours
  // is 14:00 with +02'00'.
  EXPECT_EQ(modDate("Winter"), "D:20210115130000+01'00'");
  EXPECT_EQ(modDate("Summer"), "D:20210715140000+02'00'");
  if (previous)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// A document whose "EmbeddedFiles" tree has an intermediate node over two
// leaves, as other programs write it; each value a real Filespec
// dictionary.
std::string AttachmentsInKids() {
  PdfText pdf;
  // Size 16 is one past the highest object number, 15.
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 5 0 R >> >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>")
      .Object(5, "<< /Kids [ 6 0 R 7 0 R ] >>")
      .Object(6, "<< /Limits [ (Alpha) (Delta) ] /Names [ (Alpha) 10 0 R (Delta) 12 0 R ] >>")
      .Object(7, "<< /Limits [ (Mike) (Mike) ] /Names [ (Mike) 14 0 R ] >>")
      .Object(10, "<< /Type /Filespec /F (alpha.txt) /EF << /F 11 0 R >> >>")
      .Stream(11, "", "alpha")
      .Object(12, "<< /Type /Filespec /F (delta.txt) /EF << /F 13 0 R >> >>")
      .Stream(13, "", "delta")
      .Object(14, "<< /Type /Filespec /F (mike.txt) /EF << /F 15 0 R >> >>")
      .Stream(15, "", "mike")
      .XRefTable()
      .Trailer("/Size 16 /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

// Aardvark falls below every present key, Bravo between Alpha and Delta in the first leaf, and
// Zulu above Mike; the Limits of each leaf and node must widen to take them.
TEST_F(ApiNames, AttachmentsGoIntoTreesWithKids) {
  LoadText(AttachmentsInKids());
  for (const char* title : {"Bravo", "Zulu", "Aardvark"})
    EXPECT_EQ(api.EmbedFile(title, MakeFile(std::string(title) + ".txt", title).string(),
                            "text/plain"),
              1)
        << title;
  // A title an inner leaf holds already is refused.
  EXPECT_EQ(api.EmbedFile("Mike", MakeFile("x.txt", "x").string(), "text/plain"), 0);
  const fs::path pdf = Save("kids.pdf");
  EXPECT_EQ(PdfCheck(pdf), "");
  // Standard error is merged into the output, so the WARNING check below sees qpdf's warnings.
  const ToolResult listed = RunTool("qpdf --list-attachments " + Quoted(pdf) + " 2>&1");
  EXPECT_EQ(listed.Status, 0) << listed.Output;
  std::string order;
  for (const char* title : {"Aardvark", "Alpha", "Bravo", "Delta", "Mike", "Zulu"}) {
    const std::size_t at = listed.Output.find(std::string(title) + " -> ");
    EXPECT_NE(at, std::string::npos) << title;
    // Each new file's content is its own title, while the three loaded ones hold lower-case bytes.
    EXPECT_EQ(RunTool("qpdf --show-attachment=" + std::string(title) + " " + Quoted(pdf)).Output,
              title == std::string("Alpha")   ? "alpha"
              : title == std::string("Delta") ? "delta"
              : title == std::string("Mike")  ? "mike"
                                              : title)
        << title;
  }
  EXPECT_EQ(listed.Output.find("WARNING"), std::string::npos) << listed.Output;
}

TEST_F(ApiNames, ARealTreeWithKidsIsReadWholeAndStaysValid) {
  // The named destinations of a real file: 57 leaves under one root.
  const std::string path =
      std::string(KESTREL_SHARED_DIR) + "/corpus/structure/linearized-objstm-206pages.pdf";
  // The Python script finds the catalog in qpdf's JSON, follows Names to the Dests tree, and sums
  // half the length of each leaf's Names array, counting its key-value pairs.
  const ToolResult json = RunTool(
      "qpdf --json=2 --json-key=qpdf " + Quoted(path) +
      " | python3 -c 'import json,sys\n"
      "j=json.load(sys.stdin)[\"qpdf\"][1]\n"
      "cat=[v[\"value\"] for v in j.values() if isinstance(v.get(\"value\"),dict) and "
      "v[\"value\"].get(\"/Type\")==\"/Catalog\"][0]\n"
      "names=j[\"obj:\"+cat[\"/Names\"]][\"value\"]\n"
      "def walk(r):\n"
      "  n=j[\"obj:\"+r][\"value\"]\n"
      "  return sum(walk(k) for k in n[\"/Kids\"]) if \"/Kids\" in n else len(n[\"/Names\"])//2\n"
      "print(walk(names[\"/Dests\"]))'");
  ASSERT_EQ(json.Status, 0);
  const int expected = std::stoi(json.Output);
  ASSERT_EQ(api.LoadFromFile(path), 1);
  TNameTree tree(CatalogNameTree(doc(), "Dests", false));
  ASSERT_EQ(tree.Count(), expected);
  // Keys are numbered from 1; every 97th one is looked up.
  for (int i = 1; i <= expected; i += 97) EXPECT_NE(tree.Find(tree.KeyAt(i)), nullptr) << i;
  // Keys below, among and above the present ones, each into its leaf.
  const std::string middle = tree.KeyAt(expected / 2) + "+";
  for (const std::string& key : {std::string("!first"), middle, std::string("\xFF last")})
    ASSERT_TRUE(tree.Add(key, doc().Pool().NewNull())) << key;
  const fs::path pdf = Save("dests.pdf");
  EXPECT_EQ(PdfCheck(pdf), "");
  // Read back, every leaf is sorted and inside its "Limits", and the
  // "Limits" of every node cover its kids.
  TPDFDocument copy;
  // The saved file is parsed into a separate document, so the checks see what was written, not the
  // objects in memory.
  ASSERT_TRUE(ReadFromText(copy, ReadFile(pdf)));
  TNameTree back(CatalogNameTree(copy, "Dests", false));
  const int count = back.Count();
  EXPECT_EQ(count, expected + 3);
  std::vector<std::string> keys;
  for (int i = 1; i <= count; ++i) keys.push_back(back.KeyAt(i));
  // Strictly increasing, so no key is duplicated.
  for (int i = 1; i < count; ++i) EXPECT_LT(keys[i - 1], keys[i]) << i;
  // Walks the tree, narrowing low and high to each node's Limits; the root has no Limits, so it
  // starts unbounded, and an empty high means no upper bound yet.
  std::function<void(TPDFDictionary*, std::string, std::string)> check =
      [&](TPDFDictionary* node, std::string low, std::string high) {
        TPDFArray* kids = ResolvedArray(node->GetValue("Kids"));
        TPDFArray* limits = ResolvedArray(node->GetValue("Limits"));
        if (limits) {
          const std::string lo = limits->Item(0)->AsString()->Value();
          const std::string hi = limits->Item(1)->AsString()->Value();
          EXPECT_LE(low, lo);
          EXPECT_TRUE(high.empty() || hi <= high);
          low = lo;
          high = hi;
        }
        if (kids) {
          for (TPDFObject* kid : kids->Items()) check(ResolvedDictionary(kid), low, high);
          return;
        }
        // A node without Kids is a leaf; its Names array alternates keys and values.
        TPDFArray* names = ResolvedObject(node->GetValue("Names"))->AsArray();
        for (int i = 0; i + 1 < names->Count(); i += 2) {
          const std::string key = ResolvedObject(names->Item(i))->AsString()->Value();
          EXPECT_LE(low, key);
          EXPECT_TRUE(high.empty() || key <= high) << key << " above " << high;
        }
      };
  check(CatalogNameTree(copy, "Dests", false), "", "");
}

TEST_F(ApiNames, GlobalJavaScriptByPackage) {
  // A new document has no scripts, and looking one up gives the empty text.
  EXPECT_EQ(api.GlobalJavaScriptCount(), 0);
  EXPECT_EQ(api.GetGlobalJavaScript("Nothing"), "");
  EXPECT_EQ(api.AddGlobalJavaScript("", "app.alert(1);"), 0);
  ASSERT_EQ(api.AddGlobalJavaScript("Setup", "app.alert('first');"), 1);
  // Adding under an existing name replaces that script, so three calls leave two packages.
  ASSERT_EQ(api.AddGlobalJavaScript("Setup", "app.alert('second \x80');"), 1);
  ASSERT_EQ(api.AddGlobalJavaScript("Another", "var x = 1;"), 1);
  EXPECT_EQ(api.GlobalJavaScriptCount(), 2);
  // Names are numbered from 1 in sorted order, and an index past the count gives the empty text.
  EXPECT_EQ(api.GlobalJavaScriptPackageName(1), "Another");
  EXPECT_EQ(api.GlobalJavaScriptPackageName(2), "Setup");
  EXPECT_EQ(api.GlobalJavaScriptPackageName(3), "");
  EXPECT_EQ(api.GetGlobalJavaScript("Setup"), "app.alert('second \x80');");
  // Stored as PDF text: the euro sign is byte A0 in the file.
  TNameTree tree(CatalogNameTree(doc(), "JavaScript", false));
  EXPECT_EQ(Text(ResolvedDictionary(tree.Find("Setup"))->GetValue("JS")),
            "(app.alert\\('second \xA0'\\);)");

  const fs::path pdf = Save("scripts.pdf");
  EXPECT_EQ(PdfCheck(pdf), "");
  // The script reads the root's Names array directly, so it assumes a tree with no Kids, and
  // prints each key with the /S of its action.
  const ToolResult json = RunTool(
      "qpdf --json=2 --json-key=qpdf " + Quoted(pdf) +
      " | python3 -c 'import json,sys\n"
      "j=json.load(sys.stdin)[\"qpdf\"][1]\n"
      "cat=[v[\"value\"] for v in j.values() if isinstance(v.get(\"value\"),dict) and "
      "v[\"value\"].get(\"/Type\")==\"/Catalog\"][0]\n"
      "tree=cat[\"/Names\"][\"/JavaScript\"][\"/Names\"]\n"
      "for k,v in zip(tree[0::2],tree[1::2]): print(k, j[\"obj:\"+v][\"value\"][\"/S\"])'");
  EXPECT_EQ(json.Status, 0);
  EXPECT_EQ(json.Output, "u:Another /JavaScript\nu:Setup /JavaScript\n");
}

// Mode 0 keeps scripts inline as strings; mode 1 puts them in unfiltered streams and mode 2 in
// Flate streams. Text gives "(none)" for an absent Filter.
TEST_F(ApiNames, ScriptsFollowTheStorageMode) {
  struct Case {
    int32_t mode;
    bool stream;
    const char* filter;
  };
  const Case cases[] = {{0, false, ""}, {1, true, "(none)"}, {2, true, "/FlateDecode"}};
  for (const Case& c : cases) {
    ASSERT_EQ(api.SetJavaScriptMode(c.mode), 1);
    const std::string script = "app.alert('mode " + std::to_string(c.mode) + "');";
    ASSERT_EQ(api.SetOpenActionJavaScript(script), 1);
    ASSERT_EQ(api.DocJavaScriptAction("WS", script), 1);
    ASSERT_EQ(api.AddGlobalJavaScript("Mode" + std::to_string(c.mode), script), 1);
    TPDFDictionary* open = ResolvedDictionary(catalog()->GetValue("OpenAction"));
    TPDFDictionary* saving =
        ResolvedDictionary(ResolvedDictionary(catalog()->GetValue("AA"))->GetValue("WS"));
    for (TPDFDictionary* action : {open, saving}) {
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(Text(action->GetValue("Type")), "/Action");
      EXPECT_EQ(Text(action->GetValue("S")), "/JavaScript");
      TPDFObject* js = action->GetValue("JS");
      // A stream sits behind an indirect reference, while an inline string does not.
      EXPECT_EQ(js->Is(ObjKind::IndRef), c.stream) << c.mode;
      if (c.stream) {
        EXPECT_EQ(Text(ResolvedObject(js)->AsStream()->Dictionary()->GetValue("Filter")), c.filter);
      }
    }
    EXPECT_EQ(api.GetOpenActionJavaScript(), script);
    EXPECT_EQ(api.GetDocJavaScript("WS"), script);
    EXPECT_EQ(api.GetGlobalJavaScript("Mode" + std::to_string(c.mode)), script);
  }
  // A package whose script is a plain stream is rewritten in place,
  // compressed now that the mode says so.
  TNameTree tree(CatalogNameTree(doc(), "JavaScript", false));
  TPDFObject* stream = ResolvedObject(ResolvedDictionary(tree.Find("Mode1"))->GetValue("JS"));
  ASSERT_EQ(api.AddGlobalJavaScript("Mode1", "rewritten();"), 1);
  // The same stream object is kept, and its Filter now follows the current mode.
  EXPECT_EQ(ResolvedObject(ResolvedDictionary(tree.Find("Mode1"))->GetValue("JS")), stream);
  EXPECT_EQ(Text(stream->AsStream()->Dictionary()->GetValue("Filter")), "/FlateDecode");
  EXPECT_EQ(api.GetGlobalJavaScript("Mode1"), "rewritten();");
  EXPECT_EQ(PdfCheck(Save("modes.pdf")), "");
}

TEST_F(ApiNames, DocumentActionsTakeOnlyTheirTriggers) {
  // These five triggers are accepted, and each script reads back unchanged.
  for (const char* trigger : {"DC", "WS", "DS", "WP", "DP"}) {
    EXPECT_EQ(api.DocJavaScriptAction(trigger, std::string("on") + trigger + "();"), 1);
    EXPECT_EQ(api.GetDocJavaScript(trigger), std::string("on") + trigger + "();");
  }
  // Any other trigger is refused, including lower-case spellings and the page triggers O and C.
  for (const char* trigger : {"", "O", "C", "dc", "WSX", "Names"})
    EXPECT_EQ(api.DocJavaScriptAction(trigger, "x();"), 0) << trigger;
  // Only the five accepted triggers reached the AA dictionary.
  EXPECT_EQ(ResolvedDictionary(catalog()->GetValue("AA"))->Count(), 5);
  // Setting a trigger again replaces its script rather than adding an entry.
  ASSERT_EQ(api.DocJavaScriptAction("DC", "again();"), 1);
  EXPECT_EQ(api.GetDocJavaScript("DC"), "again();");
  EXPECT_EQ(api.GetDocJavaScript("O"), "");
  // A go-to open action holds no script.
  ASSERT_EQ(api.SetOpenActionDestination(1, -1), 1);
  EXPECT_EQ(api.GetOpenActionJavaScript(), "");
}

TEST_F(ApiNames, GlobalScriptsInTreesWithKids) {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /JavaScript 5 0 R >> >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>")
      .Object(5, "<< /Kids [ 6 0 R 7 0 R ] >>")
      .Object(6, "<< /Limits [ (A) (B) ] /Names [ (A) << /S /JavaScript /JS (a();) >> "
                 "(B) << /S /JavaScript /JS 8 0 R >> ] >>")
      .Object(7, "<< /Limits [ (K) (K) ] /Names [ (K) << /S /JavaScript /JS (k();) >> ] >>")
      .Stream(8, "", "b();")
      .XRefTable()
      .Trailer("/Size 9 /Root 1 0 R")
      .StartXRef();
  LoadText(pdf.Text());
  // Counts across both leaves; B's script is a stream reference and reads back decoded.
  EXPECT_EQ(api.GlobalJavaScriptCount(), 3);
  EXPECT_EQ(api.GlobalJavaScriptPackageName(3), "K");
  EXPECT_EQ(api.GetGlobalJavaScript("B"), "b();");
  EXPECT_EQ(api.GetGlobalJavaScript("K"), "k();");
  ASSERT_EQ(api.AddGlobalJavaScript("K", "k2();"), 1);
  // Replacing K keeps the count, adding C raises it, and C sorts between B and K, so it becomes
  // index 3.
  ASSERT_EQ(api.AddGlobalJavaScript("C", "c();"), 1);
  EXPECT_EQ(api.GlobalJavaScriptCount(), 4);
  EXPECT_EQ(api.GetGlobalJavaScript("K"), "k2();");
  EXPECT_EQ(api.GetGlobalJavaScript("C"), "c();");
  EXPECT_EQ(api.GlobalJavaScriptPackageName(3), "C");
  EXPECT_EQ(PdfCheck(Save("js-kids.pdf")), "");
}

// Storage 0 is a string, 1 an unfiltered stream, 2 a Flate stream; location 1 is the information
// dictionary and 2 the catalog. Standard and reserved keys, their leading parts, and other
// locations are refused.
TEST_F(ApiNames, CustomDataInTheInformationOrTheCatalog) {
  struct Case {
    const char* key;
    int32_t storage;
    int32_t location;
    int32_t result;
    const char* stored;  // the entry as written, or "(none)"
  };
  // In the information dictionary the text is converted (\x80 becomes \xA0), but in the catalog
  // the bytes are stored as given; both read back as the original.
  const Case cases[] = {
      {"Title", 0, 1, 0, "(none)"},
      {"Tit", 0, 1, 0, "(none)"},
      {"Department", 0, 1, 1, "(Sales \xA0)"},
      {"Custom", 0, 2, 1, "(Sales \x80)"},
      {"AsStream", 1, 2, 1, "stream"},
      {"AsFlate", 2, 2, 1, "flate"},
      {"OutputIntents", 0, 2, 0, "(none)"},
      {"Pages", 0, 2, 0, "(none)"},
      {"Elsewhere", 0, 3, 0, "(none)"},
      {"Elsewhere", 0, 0, 0, "(none)"},
  };
  const TPDFObject* pages = catalog()->GetValue("Pages");
  for (const Case& c : cases) {
    EXPECT_EQ(api.StoreCustomDataFromString(c.key, "Sales \x80", c.storage, c.location), c.result)
        << c.key;
    // For locations 0 and 3, the catalog is examined only to confirm that nothing was written
    // there.
    TPDFDictionary* holder = c.location == 1 ? doc().InfoDictionary() : catalog();
    TPDFObject* entry = holder->GetValue(c.key, true);
    const std::string stored = c.result == 0 ? "(none)" : c.location == 1 || c.storage == 0 ? Text(entry)
                                              : Text(entry->AsStream()->Dictionary()->GetValue("Filter")) ==
                                                        "/FlateDecode"
                                                    ? "flate"
                                                    : "stream";
    // The catalog already holds Pages, so its entry is checked at the end instead: it must still
    // be the same object.
    if (c.result == 0 && std::string(c.key) != "Pages") {
      EXPECT_EQ(entry, nullptr) << c.key;
    }
    if (c.result) {
      EXPECT_EQ(stored, c.stored) << c.key;
    }
    EXPECT_EQ(api.RetrieveCustomDataToString(c.key, c.location),
              c.result ? "Sales \x80" : "")
        << c.key;
  }
  EXPECT_EQ(catalog()->GetValue("Pages"), pages);
  // From a file: the bytes as they are.
  const fs::path file = MakeFile("data.bin", BinaryBytes(3000));
  // Data read from a file comes back byte for byte through a Flate stream in the catalog.
  EXPECT_EQ(api.StoreCustomDataFromFile("FromFile", file.string(), 2, 2), 1);
  EXPECT_EQ(api.RetrieveCustomDataToString("FromFile", 2), BinaryBytes(3000));
  // A missing source file is refused.
  EXPECT_EQ(api.StoreCustomDataFromFile("Missing", (dir / "missing").string(), 0, 2), 0);
  EXPECT_EQ(PdfCheck(Save("custom.pdf")), "");
}

TEST_F(ApiNames, RetrievingNothingLeavesTheFileAlone) {
  const fs::path target = MakeFile("keep.txt", "the caller's own file");
  // An absent key or a standard key returns 0 without touching the target file.
  EXPECT_EQ(api.RetrieveCustomDataToFile("Nothing", target.string(), 2), 0);
  EXPECT_EQ(api.RetrieveCustomDataToFile("Title", target.string(), 1), 0);
  EXPECT_EQ(ReadFile(target), "the caller's own file");
  const fs::path fresh = dir / "fresh.txt";
  // When there is nothing to write, no file is created.
  EXPECT_EQ(api.RetrieveCustomDataToFile("Nothing", fresh.string(), 1), 0);
  EXPECT_FALSE(fs::exists(fresh));
  ASSERT_EQ(api.StoreCustomDataFromString("Kept", BinaryBytes(500), 1, 2), 1);
  EXPECT_EQ(api.RetrieveCustomDataToFile("Kept", target.string(), 2), 1);
  EXPECT_EQ(ReadFile(target), BinaryBytes(500));
  // A target in a folder that does not exist gives 0.
  EXPECT_EQ(api.RetrieveCustomDataToFile("Kept", (dir / "no" / "such.txt").string(), 2), 0);
}

TEST_F(ApiNames, EncryptedDocumentsKeepTheirDataAndShowMetadataOnlyWhenOpened) {
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>secret</x:xmpmeta>";
  ASSERT_EQ(api.SetDocumentMetadata(xmp), 1);
  ASSERT_EQ(api.StoreCustomDataFromString("Custom", "before", 0, 2), 1);
  ASSERT_EQ(api.AddGlobalJavaScript("Setup", "setup();"), 1);
  // Metadata, custom data and a script are set before encryption, so what follows can compare
  // them.
  ASSERT_EQ(api.Encrypt("owner", "user", 1, api.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 1);
  // Scripts and attachments go into an encrypted document whose key is
  // known: they are encrypted when it is saved.
  ASSERT_EQ(api.AddGlobalJavaScript("Later", "later();"), 1);
  ASSERT_EQ(api.EmbedFile("Notes", MakeFile("notes.txt", "encrypted notes").string(), "text/plain"), 1);
  // Nothing is stored into an encrypted document, and saying so.
  EXPECT_EQ(api.StoreCustomDataFromString("Custom", "after", 0, 1), 0);
  EXPECT_EQ(api.StoreCustomDataFromString("Custom", "after", 0, 2), 0);
  EXPECT_EQ(api.SetDocumentMetadata("<other/>"), 0);
  EXPECT_EQ(api.RetrieveCustomDataToString("Custom", 2), "before");
  EXPECT_EQ(api.GetDocumentMetadata(), xmp);
  // Saved and loaded again, the metadata shows once the password is given.
  const fs::path pdf = Save("encrypted.pdf");
  ASSERT_EQ(api.LoadFromFile(pdf.string()), 1);
  // Loaded without a password, the document hides its metadata.
  EXPECT_EQ(api.GetDocumentMetadata(), "");
  EXPECT_EQ(api.GetFileMetadata(pdf.string()), "");
  // Reading the file's metadata directly fails with the password error.
  EXPECT_EQ(api.LastErrorCode(), errors::kPassword);
  // Locked, it shows no scripts and takes none, nor files.
  EXPECT_EQ(api.GlobalJavaScriptCount(), 2);
  EXPECT_EQ(api.GlobalJavaScriptPackageName(2), "");
  EXPECT_EQ(api.GetGlobalJavaScript("Setup"), "");
  EXPECT_EQ(api.AddGlobalJavaScript("More", "more();"), 0);
  EXPECT_EQ(api.DocJavaScriptAction("WS", "save();"), 0);
  EXPECT_EQ(api.SetOpenActionJavaScript("open();"), 0);
  EXPECT_EQ(api.EmbedFile("More", MakeFile("more.txt", "more").string(), "text/plain"), 0);
  // The user password unlocks the loaded document, including the script added after encryption.
  ASSERT_NE(api.SetPassword("user"), 0);
  EXPECT_EQ(api.GetDocumentMetadata(), xmp);
  EXPECT_EQ(api.GetGlobalJavaScript("Setup"), "setup();");
  EXPECT_EQ(api.GetGlobalJavaScript("Later"), "later();");
  // qpdf, given the user password, decrypts the attachment embedded after encryption.
  const ToolResult notes =
      RunTool("qpdf --password=user --show-attachment=Notes " + Quoted(pdf));
  EXPECT_EQ(notes.Output, "encrypted notes");
  // Encrypted with an empty user password, the file's metadata is read
  // decrypted.
  ASSERT_EQ(api.NewDocument() != 0, true);
  ASSERT_EQ(api.SetDocumentMetadata(xmp), 1);
  ASSERT_EQ(api.Encrypt("owner", "", 2, api.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 1);
  const fs::path open = Save("empty-password.pdf");
  // An empty user password opens the file without help, so its metadata comes back decrypted and
  // with no error.
  EXPECT_EQ(api.GetFileMetadata(open.string()), xmp);
  EXPECT_EQ(api.LastErrorCode(), 0);
}

TEST_F(ApiNames, DocumentMetadataRoundTrip) {
  EXPECT_EQ(api.GetDocumentMetadata(), "");
  const std::string xmp = "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  ASSERT_EQ(api.SetDocumentMetadata(xmp), 1);
  EXPECT_EQ(api.GetDocumentMetadata(), xmp);
  // Keeps the metadata stream so the next call can be shown to reuse it.
  TPDFObject* stream = catalog()->GetValue("Metadata", true);
  ASSERT_EQ(api.SetDocumentMetadata("<second/>"), 1);
  // Setting metadata again rewrites the same stream object instead of making a new one.
  EXPECT_EQ(catalog()->GetValue("Metadata", true), stream);
  EXPECT_EQ(Text(stream->AsStream()->Dictionary()->GetValue("Subtype")), "/XML");
  EXPECT_EQ(Text(stream->AsStream()->Dictionary()->GetValue("Filter")), "(none)");
  EXPECT_EQ(api.GetDocumentMetadata(), "<second/>");
  // Typed otherwise, it is not metadata.
  stream->AsStream()->Dictionary()->SetValueByName("Subtype", doc().Pool().NewName("Text"));
  EXPECT_EQ(api.GetDocumentMetadata(), "");
  // The Subtype is restored so that the saved file passes the check.
  stream->AsStream()->Dictionary()->SetValueByName("Subtype", doc().Pool().NewName("XML"));
  EXPECT_EQ(PdfCheck(Save("metadata.pdf")), "");
}

TEST_F(ApiNames, FileMetadataWithoutLoadingTheDocument) {
  const std::string corpus = std::string(KESTREL_SHARED_DIR) + "/corpus/";
  // What qpdf decodes from the catalog's metadata stream.
  const std::string file = corpus + "structure/pdf20-simple.pdf";
  TPDFDocument loaded;
  ASSERT_TRUE(ReadFromText(loaded, ReadFile(file)));
  // Finds the object number of the catalog's Metadata so that qpdf can decode that object.
  const TPDFIndRef* ref =
      ResolvedDictionary(loaded.Trailer->GetValue("Root"))->GetValue("Metadata")->AsIndRef();
  ASSERT_NE(ref, nullptr);
  const ToolResult qpdf = RunTool("qpdf --show-object=" + std::to_string(ref->Number) +
                                  " --filtered-stream-data " + Quoted(file));
  ASSERT_EQ(qpdf.Status, 0);
  ASSERT_FALSE(qpdf.Output.empty());
  // The count is taken so the test can show that reading a file's metadata does not load the file
  // as a document.
  const int32_t documents = api.DocumentCount();
  EXPECT_EQ(api.GetFileMetadata(file), qpdf.Output);
  EXPECT_EQ(api.LastErrorCode(), 0);
  EXPECT_EQ(api.DocumentCount(), documents);
  // A file without metadata gives the empty text and no error.
  EXPECT_EQ(api.GetFileMetadata(corpus + "structure/hybrid-xref.pdf"), "");
  EXPECT_EQ(api.LastErrorCode(), 0);

  // An encrypted file that the empty password opens: its metadata
  // decrypted, as qpdf decrypts it.
  const std::string encrypted = corpus + "encrypted/aes-128-v4-empty-pw.pdf";
  // The presence of an RDF packet is checked so the comparison below is made against the metadata.
  const ToolResult plain = RunTool("qpdf --show-object=3 --filtered-stream-data " + Quoted(encrypted));
  ASSERT_EQ(plain.Status, 0);
  ASSERT_NE(plain.Output.find("<rdf:RDF"), std::string::npos);
  EXPECT_EQ(api.GetFileMetadata(encrypted), plain.Output);
  EXPECT_EQ(api.LastErrorCode(), 0);

  struct Case {
    std::string file;
    int32_t code;
  };
  // A missing file and a folder give the input-file error, and a file that is not a PDF gives its
  // own code; each also returns the empty text.
  const Case cases[] = {
      {(dir / "missing.pdf").string(), errors::kInputFile},
      {dir.string(), errors::kInputFile},
      {MakeFile("not.pdf", "just text").string(), errors::kNotPdf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api.GetFileMetadata(c.file), "") << c.file;
    EXPECT_EQ(api.LastErrorCode(), c.code) << c.file;
  }
}

}  // namespace
