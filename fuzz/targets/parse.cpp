// The syntax reader on arbitrary bytes.
//
// Checked properties:
// - reading never fails badly (the sanitizers watch), and every object the
//   parse leaves in the pool is reachable from its result: what it did not
//   attach was given back;
// - the serialization of the result reads back to what it shows, with two
//   exceptions the reader's rules make unavoidable: an empty hexadecimal
//   string alone ("<>") is too short to be read, and a small negative number
//   that is written "-0" reads back as the integer 0 and is then written
//   "0" (one byte shorter, which can also move the line feeds that arrays
//   add after 80 characters). So the object read back is compared with the
//   first one item by item, taking "-0" as 0, and serializing and reading
//   once more must then reproduce the text exactly;
// - the header reader and the stream body locator stay inside the text.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../FuzzTarget.h"
#include "Limits.h"
#include "objects/Parser.h"
#include "objects/Structure.h"

namespace {

using namespace kestrel;

void Check(bool ok) {
  if (!ok) std::abort();
}

int Reachable(const TPDFObject* root) {
  int count = 0;
  std::vector<const TPDFObject*> work{root};
  while (!work.empty()) {
    const TPDFObject* obj = work.back();
    work.pop_back();
    if (!obj) continue;
    ++count;
    if (const TPDFArray* a = obj->AsArray()) {
      work.insert(work.end(), a->Items().begin(), a->Items().end());
    } else if (const TPDFDictionary* d = obj->AsDictionary()) {
      for (const auto& e : d->Entries()) {
        work.push_back(e.Key);
        work.push_back(e.Value);
      }
    }
  }
  return count;
}

// Whether `back`, read from the text `written` was serialized to, is what
// that text shows: the same kinds, bytes, references and structure, numbers
// as written (a "-0" reads back as 0), and "null" where the writer put it in
// place of objects nested too deeply.
bool SameAsWritten(const TPDFObject* written, const TPDFObject* back, int depth) {
  if (!written || !back) return written == back;
  if (depth > limits::kMaxObjectDepth) return back->Is(ObjKind::Null);
  if (written->Kind() != back->Kind()) return false;
  switch (written->Kind()) {
    case ObjKind::Name:
      return written->AsName()->Value() == back->AsName()->Value();
    case ObjKind::String:
      return written->AsString()->Value() == back->AsString()->Value() &&
             written->AsString()->WriteMode() == back->AsString()->WriteMode();
    case ObjKind::Boolean:
      return written->AsBoolean()->Value == back->AsBoolean()->Value;
    case ObjKind::IndRef:
      return written->AsIndRef()->Number == back->AsIndRef()->Number &&
             written->AsIndRef()->Generation == back->AsIndRef()->Generation;
    case ObjKind::Numeric: {
      Bytes text = written->Serialize();
      if (text == "-0") text = "0";
      return text == back->Serialize();
    }
    case ObjKind::Array: {
      const auto& a = written->AsArray()->Items();
      const auto& b = back->AsArray()->Items();
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameAsWritten(a[i], b[i], depth + 1)) return false;
      return true;
    }
    case ObjKind::Dictionary: {
      const auto& a = written->AsDictionary()->Entries();
      const auto& b = back->AsDictionary()->Entries();
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameAsWritten(a[i].Key, b[i].Key, depth + 1) ||
            !SameAsWritten(a[i].Value, b[i].Value, depth + 1))
          return false;
      }
      return true;
    }
    case ObjKind::Null:
      return true;
    case ObjKind::Stream:
      return false;  // the reader makes no streams
  }
  return false;
}

Bytes SerializeParsed(std::string_view text, bool& read) {
  TPDFStructure pool;
  const TPDFObject* obj = pool.Parse(text);
  read = obj != nullptr;
  return obj ? obj->Serialize() : Bytes();
}

}  // namespace

KESTREL_FUZZ_TARGET(parse) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  TPDFStructure pool;
  const TPDFObject* first = pool.Parse(text);
  Check(first != nullptr || pool.ObjectCount() == 0);
  if (first) Check(Reachable(first) == pool.ObjectCount());

  // Header and stream body: the views must lie inside their texts.
  const ObjectHeader header = ReadObjectHeader(text);
  Check(header.Body.data() >= text.data() &&
        header.Body.data() + header.Body.size() == text.data() + text.size());
  const ReferenceLookup lookup = [&](int32_t number, int32_t) -> const TPDFObject* {
    // Some reference numbers name a number, some a name, the rest nothing.
    if (number % 3 == 0) return nullptr;
    return number % 3 == 1 ? static_cast<const TPDFObject*>(pool.NewNumber(number))
                           : pool.NewName("N");
  };
  if (const auto span = LocateStreamBody(header.Body, lookup)) {
    Check(span->Start <= header.Body.size() && span->Length <= header.Body.size() - span->Start);
  }
  Check(HexTextToBytes(text).size() <= size / 2 + 1);

  if (!first) return 0;
  const Bytes s1 = first->Serialize();
  TPDFStructure pool2;
  const TPDFObject* second = pool2.Parse(s1);
  if (!second) {
    Check(s1 == "<>");
    return 0;
  }
  Check(SameAsWritten(first, second, 0));
  const Bytes s2 = second->Serialize();
  bool read = false;
  const Bytes s3 = SerializeParsed(s2, read);
  Check(read && s3 == s2);
  return 0;
}
