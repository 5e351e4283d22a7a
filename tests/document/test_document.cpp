// The document: the new-document layout, the table of indirect objects,
// information and catalog entries, loading objects from text, and turning
// them back into text with and without a swap file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Limits.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "document/Security.h"
#include "pages/PageTree.h"
#include "platform/Files.h"

using namespace kestrel;

namespace {

// Combines gtest's temporary folder, the tag and the running test's name, so each test and tag
// gets its own path. For example, tag "swap" in LargeTextsGoToTheSwapFile gives TempDir() +
// "kestrel_doc_swap_LargeTextsGoToTheSwapFile".
std::string TempName(const char* tag) {
  return testing::TempDir() + "kestrel_doc_" + tag + "_" +
         testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The document's source text holds one object per entry; each entry points
// at its own text.
struct LoadedFixture {
  TPDFDocument doc;
  std::string source;
  // Each entry's offset is the length of the source before its text is appended. A 30-byte first
  // text gets offset 0, and the next gets offset 30. An empty text gets length 0. The document's
  // source is set again after each append so that it covers the text as it now stands.
  TPDFIndObj* Add(int32_t number, int32_t generation, const std::string& text) {
    TPDFIndObj* entry = doc.AddUnloaded(number, generation);
    entry->SetSourceOffset(static_cast<int64_t>(source.size()));
    entry->SourceLength = static_cast<int32_t>(text.size());
    source += text;
    doc.Source = MemorySource(source);
    return entry;
  }
};

// A new document numbers its objects by position: page tree root 1, its one page 2, catalog 3 and
// information dictionary 4. The trailer's "Size" is one past the highest number.
TEST(NewDocument, ObjectsOneToFourAndTheTrailer) {
  TPDFDocument doc;
  ASSERT_TRUE(doc.InitNewDocument());
  ASSERT_EQ(4u, doc.IndirectObjects().size());
  const char* expected[] = {
      "1 0 obj\n<<\n/Type /Pages\n/Count 1\n/Kids [ 2 0 R ]\n>>\nendobj\n",
      "2 0 obj\n<<\n/Type /Page\n/Parent 1 0 R\n/MediaBox [ 0 0 612 792 ]\n"
      "/CropBox [ 0 0 612 792 ]\n/Resources <<\n/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\n"
      ">>\n>>\nendobj\n",
      "3 0 obj\n<<\n/Type /Catalog\n/Pages 1 0 R\n>>\nendobj\n", "4 0 obj\n<<\n>>\nendobj\n"};
  // Each entry must sit at index i with number i + 1 and generation 0, and must serialize to
  // exactly the expected text.
  for (int i = 0; i < 4; ++i) {
    TPDFIndObj* entry = doc.IndirectObjects()[static_cast<std::size_t>(i)];
    EXPECT_EQ(i + 1, entry->Number);
    EXPECT_EQ(0, entry->Generation);
    EXPECT_EQ(expected[i], entry->ObjectText());
  }
  // "Size" 5, the references, and an identifier of two equal 16-byte hex
  // strings.
  const std::string trailer = doc.Trailer->Serialize();
  // A find result of 0 means the trailer starts with these entries in this order. The match stops
  // at the opening "<" because the identifier's bytes differ from run to run.
  EXPECT_EQ(0u, trailer.find("<<\n/Size 5\n/Root 3 0 R\n/Info 4 0 R\n/ID [ <")) << trailer;
  TPDFArray* id = doc.Trailer->GetValue("ID")->AsArray();
  ASSERT_TRUE(id);
  ASSERT_EQ(2, id->Count());
  const TPDFString* a = id->Item(0)->AsString();
  const TPDFString* b = id->Item(1)->AsString();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(16u, a->Value().size());
  EXPECT_EQ(a->Value(), b->Value());
  // The identifier is kept as a hex string, not as a literal string.
  EXPECT_EQ(TPDFString::Hex, a->WriteMode());
  EXPECT_EQ("1.4", doc.Version);
  EXPECT_EQ(1, TPDFPageTree::Of(doc).SelectedPage());
  EXPECT_EQ(1, TPDFPageTree::Of(doc).PageCount());
  EXPECT_EQ(doc.PagesRoot(), doc.ResolveIndirect(1, 0));
  EXPECT_EQ(doc.Catalog(), doc.ResolveIndirect(3, 0));
  EXPECT_EQ(doc.InfoDictionary(), doc.ResolveIndirect(4, 0));
}

// Setting HasHandle lets ObjectHandles hand out a nonzero identifier. After Release, Find must
// return null rather than the freed object.
TEST(NewDocument, ResetStartsOverAndIdentifiersForgetTheirObjects) {
  TPDFDocument doc;
  doc.InitNewDocument();
  TPDFArray* handed = doc.Pool().NewEmptyArray();
  handed->HasHandle = true;
  const int32_t id = doc.ObjectHandles.IdOf(handed);
  ASSERT_NE(0, id);
  handed->Release();  // freed: the identifier no longer names it
  EXPECT_EQ(nullptr, doc.ObjectHandles.Find(id));

  // A second InitNewDocument starts numbering again from the four new objects instead of adding to
  // the earlier table.
  doc.InitNewDocument();
  EXPECT_EQ(4u, doc.IndirectObjects().size());
  EXPECT_EQ(4, doc.HighestNumber());
  EXPECT_EQ(5, doc.Trailer->GetInteger("Size", 0));
}

// A subsystem's per-document state: made once on first use, the same one
// afterwards, and dropped (destroyed) when the document starts over.
TEST(NewDocument, SubsystemStatesLiveUntilTheDocumentIsReset) {
  // Made and Dropped are function-local statics, so they count every construction and destruction
  // in this test. Pages records whether a page tree root existed when the state was made: 1 after
  // InitNewDocument and 0 after ResetDocument.
  struct Counter : TDocumentState {
    explicit Counter(TPDFDocument& d) : Pages(d.PagesRoot() ? 1 : 0) { ++Made(); }
    ~Counter() override { ++Dropped(); }
    static int& Made() { static int n = 0; return n; }
    static int& Dropped() { static int n = 0; return n; }
    int Pages;
    int Calls = 0;
  };
  struct Other : TDocumentState {
    // Other's constructor calls State<Counter>(), so one state is created while another is still
    // being constructed.
    explicit Other(TPDFDocument& d) : Seen(d.State<Counter>().Calls) {}
    int Seen;
  };
  {
    TPDFDocument doc;
    doc.InitNewDocument();
    // FindState only looks a state up. State<T>() creates the state on first use and returns the
    // same object on later calls.
    EXPECT_EQ(nullptr, doc.FindState<Counter>());
    doc.State<Counter>().Calls = 7;
    EXPECT_EQ(&doc.State<Counter>(), doc.FindState<Counter>());
    EXPECT_EQ(1, Counter::Made());
    EXPECT_EQ(1, doc.State<Counter>().Pages);
    // A state made while another one is being made.
    EXPECT_EQ(7, doc.State<Other>().Seen);
    // ResetDocument destroys both states. Since the reset document has no page tree root, the next
    // Counter gets Pages 0.
    doc.ResetDocument();
    EXPECT_EQ(1, Counter::Dropped());
    EXPECT_EQ(nullptr, doc.FindState<Counter>());
    EXPECT_EQ(nullptr, doc.FindState<Other>());
    // Making Other makes a new Counter on the way.
    EXPECT_EQ(0, doc.State<Other>().Seen);
    EXPECT_NE(nullptr, doc.FindState<Counter>());
    EXPECT_EQ(0, doc.State<Counter>().Calls);
    EXPECT_EQ(0, doc.State<Counter>().Pages);
  }
  // Two Counters were made, one dropped by ResetDocument and one by the document's destructor at
  // the closing brace above.
  EXPECT_EQ(2, Counter::Made());
  EXPECT_EQ(2, Counter::Dropped());
}

// AddIndirect takes the next number above the highest in the table, and "Size" follows it. The
// first object gets 1 with Size 2. AddUnloaded(40) raises the highest to 40, so the next object
// gets 41 with Size 42.
TEST(IndirectObjects, NumberingFollowsTheHighestNumber) {
  TPDFDocument doc;
  TPDFIndObj* first = doc.AddIndirect(doc.Pool().NewNull());
  ASSERT_TRUE(first);
  EXPECT_EQ(1, first->Number);
  EXPECT_EQ(2, doc.Trailer->GetInteger("Size", 0));
  doc.AddUnloaded(40, 0);
  TPDFDictionary* dict = doc.Pool().NewDictionary();
  TPDFIndObj* next = doc.AddIndirect(dict);
  EXPECT_EQ(41, next->Number);
  EXPECT_EQ(0, next->Generation);
  EXPECT_TRUE(dict->IsIndirect);
  EXPECT_EQ(41, dict->IndirectNumber);
  EXPECT_EQ(42, doc.Trailer->GetInteger("Size", 0));
  // An object already indirect keeps its one table entry.
  const std::size_t entries = doc.IndirectObjects().size();
  // AddIndirect, MakeReference and the pool's AssignNumber all reuse number 41 for an object that
  // is already indirect. They add no entry and leave "Size" at 42.
  EXPECT_EQ(next, doc.AddIndirect(dict));
  EXPECT_EQ("41 0 R", doc.MakeReference(dict)->Serialize());
  EXPECT_EQ(41, doc.Pool().AssignNumber(dict).first);
  EXPECT_EQ(entries, doc.IndirectObjects().size());
  EXPECT_EQ(42, doc.Trailer->GetInteger("Size", 0));
  // MakeReference and the pool's numbering hook.
  EXPECT_EQ("42 0 R", doc.MakeReference(doc.Pool().NewNull())->Serialize());
  EXPECT_EQ(43, doc.Pool().AssignNumber(doc.Pool().NewNull()).first);

  // Objects of another pool are refused.
  TPDFStructure other;
  // An object from a different TPDFStructure, or a null pointer, gets no entry.
  EXPECT_EQ(nullptr, doc.AddIndirect(other.NewNull()));
  EXPECT_EQ(nullptr, doc.AddIndirect(nullptr));
  // The largest object number is not exceeded.
  doc.AddUnloaded(limits::kMaxObjectNumber, 0);
  // Once an entry holds limits::kMaxObjectNumber, AddIndirect has no number left and returns null.
  // AddUnloaded refuses numbers above the maximum, and it also refuses 0.
  EXPECT_EQ(nullptr, doc.AddIndirect(doc.Pool().NewNull()));
  EXPECT_EQ(nullptr, doc.AddUnloaded(limits::kMaxObjectNumber + 1, 0));
  EXPECT_EQ(nullptr, doc.AddUnloaded(0, 0));
}

// A lookup must match both number and generation. Of two entries with the same pair, FindIndirect
// returns the one added first, and a number that is not in the table resolves to null.
TEST(IndirectObjects, FindMatchesNumberAndGenerationExactly) {
  TPDFDocument doc;
  TPDFIndObj* a = doc.AddUnloaded(7, 1);
  TPDFIndObj* b = doc.AddUnloaded(7, 2);
  TPDFIndObj* c = doc.AddUnloaded(7, 1);  // the first one added wins
  EXPECT_EQ(nullptr, doc.FindIndirect(7, 0));
  EXPECT_EQ(a, doc.FindIndirect(7, 1));
  EXPECT_EQ(b, doc.FindIndirect(7, 2));
  EXPECT_NE(c, doc.FindIndirect(7, 1));
  EXPECT_EQ(nullptr, doc.FindIndirect(8, 1));
  EXPECT_EQ(nullptr, doc.ResolveIndirect(99, 0));
}

TEST(IndirectObjects, LookupStaysFastForManyObjects) {
  // With a linear search this would take billions of steps.
  TPDFDocument doc;
  constexpr int kCount = 200000;
  // Object i goes in as number i + 1, so object 1 holds 0 and object 200000 holds 199999.
  for (int i = 0; i < kCount; ++i) doc.AddIndirect(doc.Pool().NewNumber(i));
  int found = 0;
  // Lookups run from the highest number down, and each one checks that object n holds n - 1. The
  // count of matches must reach kCount, and "Size" must be 200001.
  for (int n = kCount; n >= 1; --n) {
    TPDFObject* obj = doc.ResolveIndirect(n, 0);
    found += obj && obj->AsNumeric()->Value() == n - 1;
  }
  EXPECT_EQ(kCount, found);
  EXPECT_EQ(kCount + 1, doc.Trailer->GetInteger("Size", 0));
}

TEST(Information, TextConversionOnTheWayInAndOut) {
  TPDFDocument doc;
  doc.InitNewDocument();
  // SetInfo converts host text before storing it, and GetInfo converts it back. The stored bytes
  // therefore differ from the given ones, while the value read back is the original.
  doc.SetInfo("Title", "\x80 5");
  const TPDFString* stored = doc.InfoDictionary()->GetValue("Title")->AsString();
  ASSERT_TRUE(stored);
  EXPECT_EQ("\xA0 5", stored->Value());
  EXPECT_EQ("\x80 5", doc.GetInfo("Title"));

  // A value beginning with the bytes FE FF is stored unchanged. GetInfo decodes it as UTF-16, so
  // the two-character text reads back as "OK".
  const std::string utf16("\xFE\xFF\x00O\x00K", 6);
  doc.SetInfo("Subject", utf16);
  EXPECT_EQ(utf16, doc.InfoDictionary()->GetValue("Subject")->AsString()->Value());
  EXPECT_EQ("OK", doc.GetInfo("Subject"));

  // An existing string takes the new bytes in place; an empty value removes
  // the entry.
  doc.SetInfo("Title", "again");
  // The existing string object keeps its identity, so pointers taken earlier see the new bytes.
  EXPECT_EQ(stored, doc.InfoDictionary()->GetValue("Title"));
  EXPECT_EQ("again", stored->Value());
  // An empty value removes the key (IndexOf gives -1). GetInfo returns "" both for the removed key
  // and for a key that never existed.
  doc.SetInfo("Title", "");
  EXPECT_EQ(-1, doc.InfoDictionary()->IndexOf("Title"));
  EXPECT_EQ("", doc.GetInfo("Title"));
  EXPECT_EQ("", doc.GetInfo("Missing"));
}

TEST(Information, StreamsAndReferencesAsValues) {
  TPDFDocument doc;
  doc.InitNewDocument();
  TPDFStructure& pool = doc.Pool();
  TPDFStream* stream = pool.NewStream("\x80 note");
  // An information value can be a reference to a stream. GetInfo follows the reference and
  // converts the stream's data like string text.
  doc.InfoDictionary()->SetValueByName("Notes", doc.MakeReference(stream));
  EXPECT_EQ("\x95 note", doc.GetInfo("Notes"));  // PDF bullet 0x80 is host 0x95
  // Setting a stream-valued entry empties the stream and puts a string in
  // its place.
  doc.SetInfo("Notes", "plain");
  EXPECT_EQ("", stream->RawData());
  ASSERT_TRUE(doc.InfoDictionary()->GetValue("Notes")->AsString());
  EXPECT_EQ("plain", doc.GetInfo("Notes"));
  // A number is not text.
  doc.InfoDictionary()->SetValueByName("Pages", pool.NewNumber(3));
  EXPECT_EQ("", doc.GetInfo("Pages"));
  doc.SetInfo("Pages", "three");
  EXPECT_EQ("three", doc.GetInfo("Pages"));
}

// Each failing call reports its cause as a TError. Decrypt on an unencrypted document gives
// BadState. A third argument of 3 is Unsupported where 1 is accepted. Permissions of 255 and a
// malformed fingerprint are InvalidArgument. After a successful Encrypt, both ways of encrypting
// give BadState.
TEST(Security, FailuresSayWhy) {
  TPDFDocument doc;
  doc.InitNewDocument();
  TPDFSecurity& security = TPDFSecurity::Of(doc);
  const int32_t all = EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(security.Decrypt().error(), TError::BadState);
  EXPECT_EQ(security.Encrypt("o", "u", 3, all).error(), TError::Unsupported);
  EXPECT_EQ(security.Encrypt("o", "u", 1, 255).error(), TError::InvalidArgument);
  EXPECT_EQ(security.EncryptWithFingerprint("not one").error(), TError::InvalidArgument);
  ASSERT_TRUE(security.Encrypt("o", "u", 1, all));
  EXPECT_EQ(security.Encrypt("o", "u", 1, all).error(), TError::BadState);
  EXPECT_EQ(security.EncryptWithFingerprint("not one").error(), TError::BadState);
  // Loaded again, the empty password does not open it.
  TPDFDocument loaded;
  // The saved and reloaded document needs SetPassword("u"), which returns 1, before Decrypt
  // succeeds.
  ASSERT_TRUE(ReadFromText(loaded, WriteToString(doc)));
  EXPECT_EQ(TPDFSecurity::Of(loaded).Decrypt().error(), TError::WrongPassword);
  ASSERT_EQ(TPDFSecurity::Of(loaded).SetPassword("u"), 1);
  EXPECT_TRUE(TPDFSecurity::Of(loaded).Decrypt());
}

TEST(Information, NothingChangesOnAnEncryptedDocument) {
  TPDFDocument doc;
  doc.InitNewDocument();
  doc.SetInfo("Title", "before");
  // Once the document is encrypted, SetInfo and SetCatalogEntry change nothing: the old title
  // stays, and no new entry appears.
  ASSERT_TRUE(TPDFSecurity::Of(doc).Encrypt("o", "u", 1, EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)));
  doc.SetInfo("Title", "after");
  doc.SetInfo("Author", "someone");
  doc.SetCatalogEntry("Lang", "en", 0);
  EXPECT_EQ("before", doc.GetInfo("Title"));
  EXPECT_EQ("", doc.GetInfo("Author"));
  EXPECT_EQ("", doc.GetCatalogText("Lang"));
}

TEST(Catalog, EntriesAsStringsAndStreams) {
  TPDFDocument doc;
  doc.InitNewDocument();
  // The third argument picks the form. With 0 the value is stored as a string with no conversion,
  // with 1 as an indirect stream with no Filter, and with 2 as a FlateDecode stream, smaller here
  // than the 3000 repeated bytes.
  doc.SetCatalogEntry("Lang", "\x80", 0);  // no text conversion
  EXPECT_EQ("\x80", doc.Catalog()->GetValue("Lang")->AsString()->Value());
  EXPECT_EQ("\x80", doc.GetCatalogText("Lang"));

  const std::string text(3000, 'x');
  doc.SetCatalogEntry("Plain", text, 1);
  TPDFObject* plainRef = doc.Catalog()->GetValue("Plain");
  ASSERT_TRUE(plainRef->AsIndRef());
  // GetValue without the second argument returns the reference. Passing true resolves it to the
  // stream.
  TPDFStream* plain = doc.Catalog()->GetValue("Plain", true)->AsStream();
  ASSERT_TRUE(plain);
  EXPECT_EQ(text, plain->RawData());
  EXPECT_EQ(-1, plain->Dictionary()->IndexOf("Filter"));

  doc.SetCatalogEntry("Packed", text, 2);
  TPDFStream* packed = doc.Catalog()->GetValue("Packed", true)->AsStream();
  ASSERT_TRUE(packed);
  EXPECT_LT(packed->RawData().size(), text.size());
  EXPECT_EQ("FlateDecode", packed->Dictionary()->GetText("Filter"));
  // GetCatalogText decodes the compressed stream back to the original text.
  EXPECT_EQ(text, doc.GetCatalogText("Packed"));

  // The stream is reused when set again.
  const std::size_t objects = doc.IndirectObjects().size();
  // Setting a stream-valued entry again writes into the same stream, even when the form changes
  // from 2 to 1. The object count stays the same, and the data is stored as given. An empty value
  // then removes the entry.
  doc.SetCatalogEntry("Packed", "short", 1);
  EXPECT_EQ(objects, doc.IndirectObjects().size());
  EXPECT_EQ("short", packed->RawData());
  doc.SetCatalogEntry("Packed", "", 1);
  EXPECT_EQ(-1, doc.Catalog()->IndexOf("Packed"));
}

TEST(Catalog, MadeWhenMissing) {
  TPDFDocument doc;
  EXPECT_EQ(nullptr, doc.PagesRoot());
  EXPECT_EQ(0, TPDFPageTree::Of(doc).PageCount());
  EXPECT_EQ("", doc.GetCatalogText("Lang"));
  // Catalog() makes a catalog when there is none, as indirect object 1 referenced by "Root".
  // InfoDictionary() then makes object 2 and sets "Info". Later calls return the same
  // dictionaries.
  TPDFDictionary* catalog = doc.Catalog();
  ASSERT_TRUE(catalog);
  EXPECT_TRUE(catalog->IsIndirect);
  EXPECT_EQ("1 0 R", doc.Trailer->GetValue("Root")->Serialize());
  EXPECT_EQ(catalog, doc.Catalog());
  TPDFDictionary* info = doc.InfoDictionary();
  EXPECT_EQ("2 0 R", doc.Trailer->GetValue("Info")->Serialize());
  EXPECT_EQ(info, doc.InfoDictionary());
}

TEST(Version, SetAndRaise) {
  struct Case {
    const char* start;
    const char* raise;
    const char* result;
  };
  const Case cases[] = {{"1.4", "1.5", "1.5"}, {"1.4", "1.3", "1.4"},  {"1.4", "1.4", "1.4"},
                        {"1.4", "2.0", "2.0"}, {"1.4", "1.10", "1.4"}, {"1.4", "0.0", "1.4"},
                        {"1.4", "1,5", "1.4"}, {"bad", "1.2", "1.2"}};
  // RaiseVersion replaces the version only in some cases. From "1.4", the values "1.5" and "2.0"
  // are taken, while "1.3", "1.10", "0.0" and "1,5" leave it unchanged. A start of "bad" is
  // replaced by "1.2". SetVersion sets the value directly.
  for (const Case& c : cases) {
    TPDFDocument doc;
    doc.Version = c.start;
    doc.RaiseVersion(c.raise);
    EXPECT_EQ(c.result, doc.Version) << c.start << " " << c.raise;
  }
  TPDFDocument doc;
  doc.SetVersion("1.3");
  EXPECT_EQ("1.3", doc.Version);
}

TEST(Loading, ObjectsFromText) {
  LoadedFixture f;
  // Every text except "good" and "glued" fails to load. One header names a different number, one a
  // different generation, one lacks "obj", one has an unparsable body, and one is empty. Each of
  // these loads as a Null object that still carries the entry's number. "glued" shows that leading
  // junk and delimiters with no space around them are accepted.
  TPDFIndObj* good = f.Add(5, 0, "5 0 obj\n<< /A 1 /B [ 2 3 ] >>\nendobj\n");
  TPDFIndObj* wrongNumber = f.Add(6, 0, "7 0 obj\n<< /A 1 >>\nendobj\n");
  TPDFIndObj* wrongGeneration = f.Add(8, 0, "8 1 obj\n42\nendobj\n");
  TPDFIndObj* noObj = f.Add(9, 0, "9 0 bj\n42\nendobj\n");
  TPDFIndObj* unreadable = f.Add(10, 0, "10 0 obj\n)\nendobj\n");
  TPDFIndObj* glued = f.Add(11, 0, "junk 11 0 obj<</C 3>>endobj");
  TPDFIndObj* empty = f.Add(12, 0, "");

  EXPECT_FALSE(good->Loaded);
  TPDFObject* obj = good->GetObject();
  ASSERT_TRUE(obj && obj->AsDictionary());
  EXPECT_TRUE(good->Loaded);
  EXPECT_EQ("<<\n/A 1\n/B [ 2 3 ]\n>>\n", obj->Serialize());
  EXPECT_TRUE(obj->IsIndirect);
  EXPECT_EQ(5, obj->IndirectNumber);
  // GetObject parses on first use, sets Loaded, and returns the same object on later calls.
  EXPECT_EQ(obj, good->GetObject());  // parsed once

  for (TPDFIndObj* bad : {wrongNumber, wrongGeneration, noObj, unreadable, empty}) {
    TPDFObject* o = bad->GetObject();
    ASSERT_TRUE(o) << bad->Number;
    EXPECT_TRUE(o->Is(ObjKind::Null)) << bad->Number;
    EXPECT_EQ(bad->Number, o->IndirectNumber);
  }
  ASSERT_TRUE(glued->GetObject()->AsDictionary());
  EXPECT_EQ(3, glued->GetObject()->AsDictionary()->GetInteger("C", 0));
  // References resolve through the table, loading on first use.
  f.Add(20, 0, "20 0 obj\n[ 5 0 R 99 0 R ]\nendobj\n");
  TPDFArray* refs = f.doc.ResolveIndirect(20, 0)->AsArray();
  ASSERT_TRUE(refs);
  EXPECT_EQ(obj, refs->Item(0)->AsIndRef()->Resolve());
  EXPECT_EQ(nullptr, refs->Item(1)->AsIndRef()->Resolve());
}

TEST(Loading, StreamsWithDirectAndIndirectLengths) {
  LoadedFixture f;
  f.Add(1, 0, "1 0 obj\n<< /Length 5 >>\nstream\nHello\nendstream\nendobj\n");
  // The "Length" given as "3 0 R" is read from object 3. The dictionary then serializes it as the
  // direct value 3. A CR LF after the "stream" keyword is accepted.
  f.Add(2, 0, "2 0 obj\n<< /Length 3 0 R /X 1 >>\nstream\r\nHi!\nendstream\nendobj\n");
  f.Add(3, 0, "3 0 obj\n3\nendobj\n");
  // "Length" longer than the body: the data is cut at the end of the text.
  f.Add(4, 0, "4 0 obj\n<< /Length 500 >>\nstream\nabc\nendstream");
  // A "Length" that refers back to the object itself must not loop: the
  // object stays a dictionary.
  f.Add(5, 0, "5 0 obj\n<< /Length 5 0 R >>\nstream\nabc\nendstream\nendobj\n");

  TPDFStream* s1 = f.doc.ResolveIndirect(1, 0)->AsStream();
  ASSERT_TRUE(s1);
  EXPECT_EQ("Hello", s1->RawData());
  EXPECT_EQ(1, s1->IndirectNumber);
  TPDFStream* s2 = f.doc.ResolveIndirect(2, 0)->AsStream();
  ASSERT_TRUE(s2);
  EXPECT_EQ("Hi!", s2->RawData());
  EXPECT_EQ("<<\n/Length 3\n/X 1\n>>\n", s2->Dictionary()->Serialize());
  TPDFStream* s4 = f.doc.ResolveIndirect(4, 0)->AsStream();
  ASSERT_TRUE(s4);
  // When "Length" exceeds the text, the data runs to the end of the text, so it starts with
  // "abc\nendstream". "Length" is rewritten to the size actually read.
  EXPECT_EQ(s4->RawData().size(),
            static_cast<std::size_t>(s4->Dictionary()->GetInteger("Length", -1)));
  EXPECT_EQ(0u, s4->RawData().find("abc\nendstream"));
  TPDFObject* self = f.doc.ResolveIndirect(5, 0);
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->AsDictionary());
}

TEST(Loading, LongChainsOfLengthReferencesStayBounded) {
  // Each stream's "Length" names the next stream; nested loads stop at the
  // limit instead of running the stack out, and every object still loads.
  LoadedFixture f;
  // Object i's "Length" names object i + 1. The last one, 5000, names 5001, which is not in the
  // table.
  constexpr int kChain = 5000;
  for (int i = 1; i <= kChain; ++i)
    f.Add(i, 0,
          std::to_string(i) + " 0 obj\n<< /Length " + std::to_string(i + 1) +
              " 0 R >>\nstream\nx\nendstream\nendobj\n");
  // Resolves objects 5000, 4003, 3006, 2009, 1012 and 15, then 1, whose load passes through every
  // entry between 2 and 14 that is still unloaded.
  for (int i = kChain; i >= 1; i -= 997) EXPECT_TRUE(f.doc.ResolveIndirect(i, 0)) << i;
  EXPECT_TRUE(f.doc.ResolveIndirect(1, 0));
}

TEST(Loading, ObjectsInsideAnObjectStream) {
  LoadedFixture f;
  const std::string data = "11 0 12 6 (one) (two)";  // table of 10 bytes, then the objects
  f.Add(10, 0,
        "10 0 obj\n<< /Type /ObjStm /N 2 /First 10 /Length " + std::to_string(data.size()) +
            " >>\nstream\n" + data + "\nendstream\nendobj\n");
  // Compressed entries are found by container number and index. The container's header lists each
  // object's number and offset, and offsets count from "First". Object 12 therefore starts at byte
  // 10 + 6 = 16.
  TPDFIndObj* one = f.doc.AddUnloaded(11, 0);
  one->Compressed = true;
  one->ContainerNumber = 10;
  one->IndexInContainer = 0;
  TPDFIndObj* two = f.doc.AddUnloaded(12, 0);
  two->Compressed = true;
  two->ContainerNumber = 10;
  two->IndexInContainer = 1;
  TPDFIndObj* misplaced = f.doc.AddUnloaded(13, 0);
  misplaced->Compressed = true;
  misplaced->ContainerNumber = 10;
  misplaced->IndexInContainer = 1;  // the table names object 12 there
  TPDFIndObj* outside = f.doc.AddUnloaded(14, 0);
  outside->Compressed = true;
  outside->ContainerNumber = 10;
  outside->IndexInContainer = 5;

  // RawText puts an "N 0 obj" header and a CR before the slice and adds no "endobj". The slice
  // runs up to the next object's offset, so it keeps the trailing space.
  EXPECT_EQ("11 0 obj\r(one) ", one->RawText());
  EXPECT_EQ("one", one->GetObject()->AsString()->Value());
  EXPECT_EQ("two", two->GetObject()->AsString()->Value());
  // Index 1 holds object 12 by the container's header, so entry 13 gets a substituted null object.
  // Index 5 is beyond /N 2, and it also loads as Null.
  EXPECT_EQ("13 0 obj\rnull\rendobj", misplaced->RawText());
  EXPECT_TRUE(misplaced->GetObject()->Is(ObjKind::Null));
  EXPECT_TRUE(outside->GetObject()->Is(ObjKind::Null));
}

TEST(Unloading, TextStaysInMemoryWithoutASwapFile) {
  TPDFDocument doc;
  doc.InitNewDocument();
  TPDFIndObj* page = doc.FindIndirect(2, 0);
  const std::string before = page->ObjectText();
  // Without a swap file, Unload clears Obj and keeps the object's text in memory. SwapText and
  // RawText both return that text.
  page->Unload();
  EXPECT_FALSE(page->Loaded);
  EXPECT_TRUE(page->Unloaded);
  EXPECT_EQ(nullptr, page->Obj);
  EXPECT_FALSE(page->InSwapFile());
  EXPECT_EQ(before, page->SwapText());
  EXPECT_EQ(before, page->RawText());
  // Loaded again, the object reads as it was, and the page tree finds it.
  TPDFObject* again = page->GetObject();
  ASSERT_TRUE(again && again->AsDictionary());
  EXPECT_EQ(before, page->ObjectText());
  // The reloaded object is found by the page tree as the selected page dictionary. Its height of
  // 792 comes from the MediaBox.
  EXPECT_EQ(again, TPDFPageTree::Of(doc).SelectedPageDictionary());
  EXPECT_DOUBLE_EQ(792, TPDFPageTree::Of(doc).PageHeight());

  // A large object stays in memory too.
  TPDFIndObj* big = doc.AddIndirect(doc.Pool().NewStream(std::string(5000, 'z')));
  const std::string bigText = big->ObjectText();
  big->Unload();
  EXPECT_FALSE(big->InSwapFile());
  EXPECT_EQ(bigText, big->SwapText());
  EXPECT_EQ(std::string(5000, 'z'), big->GetObject()->AsStream()->RawData());
}

TEST(Unloading, LargeTextsGoToTheSwapFile) {
  const std::string path = TempName("swap");
  TPDFDocument doc;
  doc.InitNewDocument();
  platform::WriteWholeFile(path, "stale content");
  // SetSwapFile truncates an existing file at that path before using it.
  ASSERT_TRUE(doc.SetSwapFile(path));
  std::string content;
  ASSERT_TRUE(platform::ReadWholeFile(path, content));
  EXPECT_EQ("", content);  // made anew

  TPDFStructure& pool = doc.Pool();
  // After the four new-document objects, a, b and small are numbered 5, 6 and 7. The two large
  // texts go to the swap file, while the small one stays in memory.
  TPDFIndObj* a = doc.AddIndirect(pool.NewStream(std::string(1500, 'a')));
  TPDFIndObj* b = doc.AddIndirect(pool.NewString(std::string(2000, 'b')));
  TPDFIndObj* small = doc.AddIndirect(pool.NewString("tiny"));
  const std::string aText = a->ObjectText(), bText = b->ObjectText();
  a->Unload();
  b->Unload();
  small->Unload();
  EXPECT_TRUE(a->InSwapFile());
  EXPECT_TRUE(b->InSwapFile());
  EXPECT_TRUE(a->SwapText().empty());
  EXPECT_FALSE(small->InSwapFile());
  EXPECT_EQ("7 0 obj\n(tiny)\nendobj\n", small->SwapText());

  // The records: int32 number, int32 byte count, the bytes, little endian.
  ASSERT_TRUE(platform::ReadWholeFile(path, content));
  // The file holds only the records for a and b, each an 8-byte header followed by the text.
  // Reading only bytes 4 and 5 of the count is enough here because a's text is under 65536 bytes.
  ASSERT_EQ(8 + aText.size() + 8 + bText.size(), content.size());
  const std::string aHead("\x05\0\0\0", 4);
  EXPECT_EQ(aHead, content.substr(0, 4));
  const uint32_t count = static_cast<uint8_t>(content[4]) | static_cast<uint8_t>(content[5]) << 8;
  EXPECT_EQ(aText.size(), count);
  EXPECT_EQ(aText, content.substr(8, aText.size()));
  EXPECT_EQ(std::string("\x06\0\0\0", 4), content.substr(8 + aText.size(), 4));

  // Read back in the other order.
  EXPECT_EQ(std::string(2000, 'b'), b->GetObject()->AsString()->Value());
  EXPECT_EQ(std::string(1500, 'a'), a->GetObject()->AsStream()->RawData());
  EXPECT_EQ("tiny", small->GetObject()->AsString()->Value());

  // Changed and unloaded again: the newer record is the one read.
  a->GetObject()->AsStream()->SetRawData(std::string(1200, 'c'));
  a->Unload();
  EXPECT_EQ(std::string(1200, 'c'), a->GetObject()->AsStream()->RawData());

  // Moving to another swap file brings the texts along.
  const std::string second = TempName("swap2");
  // Switching swap files deletes the old file, and b's text is still readable from the new one.
  b->Unload();
  ASSERT_TRUE(doc.SetSwapFile(second));
  EXPECT_FALSE(platform::FileExists(path));
  EXPECT_EQ(std::string(2000, 'b'), b->GetObject()->AsString()->Value());
}

// The swap file is removed when its document is destroyed. A path in a folder that does not exist
// makes SetSwapFile fail, and SwapFileName stays empty.
TEST(Unloading, SwapFileGoesWithTheDocument) {
  const std::string path = TempName("gone");
  {
    TPDFDocument doc;
    ASSERT_TRUE(doc.SetSwapFile(path));
    EXPECT_TRUE(platform::FileExists(path));
  }
  EXPECT_FALSE(platform::FileExists(path));
  TPDFDocument doc;
  EXPECT_FALSE(doc.SetSwapFile(testing::TempDir() + "no/such/folder/swap.dat"));
  EXPECT_EQ("", doc.SwapFileName());
}

TEST(Unloading, BrokenSwapRecordsGiveNull) {
  // A record of another object, and a record whose byte count runs far
  // past the end of the file.
  const std::string records[] = {std::string("\x09\0\0\0\x02\0\0\0ab", 10),
                                 std::string("\x05\0\0\0\xFF\xFF\xFF\x7F", 8)};
  // The unloaded entry here is object 5, since 1 to 4 belong to the new document. Its record is
  // replaced by a broken one, so RawText comes back empty and the object loads as Null.
  for (const std::string& record : records) {
    const std::string path = TempName("broken");
    TPDFDocument doc;
    doc.InitNewDocument();
    ASSERT_TRUE(doc.SetSwapFile(path));
    TPDFIndObj* big = doc.AddIndirect(doc.Pool().NewString(std::string(3000, 'q')));
    big->Unload();
    ASSERT_TRUE(big->InSwapFile());
    ASSERT_TRUE(platform::WriteWholeFile(path, record));
    EXPECT_EQ("", big->RawText());
    EXPECT_TRUE(big->GetObject()->Is(ObjKind::Null));
  }
}

}  // namespace
