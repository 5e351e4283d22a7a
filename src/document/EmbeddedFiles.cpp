#include "document/EmbeddedFiles.h"

#include "document/Document.h"
#include "document/NameTree.h"
#include "document/PdfDate.h"
#include "document/Security.h"
#include "document/TextConvert.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// The name of a file without its folder: what follows the last slash or
// backslash (host programs pass either).
std::string_view BareFileName(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

int32_t AddEmbeddedFile(TPDFDocument& doc, const std::string& fileName, std::string_view mimeType) {
  Bytes data;
  int64_t created = 0, modified = 0;
  if (!TPDFSecurity::Of(doc).Opened()) return 0;
  if (!platform::FileExists(fileName) || !platform::ReadWholeFile(fileName, data)) return 0;
  if (!platform::GetFileTimes(fileName, created, modified)) return 0;
  TPDFStructure& pool = doc.Pool();

  TPDFStream* stream = pool.NewStream({});
  TPDFDictionary* streamDict = stream->Dictionary();
  if (!mimeType.empty()) streamDict->SetValueByName("Subtype", pool.NewName(mimeType));
  TPDFDictionary* params = pool.NewDictionary();
  params->SetValueByName("Size", pool.NewNumber(static_cast<double>(data.size())));
  params->SetValueByName("CreationDate", pool.NewString(PdfDateAt(created)));
  params->SetValueByName("ModDate", pool.NewString(PdfDateAt(modified)));
  streamDict->SetValueByName("Params", params);
  stream->SetData(data, true);
  Bytes().swap(data);
  TPDFIndRef* streamRef = doc.MakeReference(stream);
  if (!streamRef) return 0;

  TPDFDictionary* filespec = pool.NewDictionary();
  filespec->SetValueByName("Type", pool.SharedName("Filespec"));
  filespec->SetValueByName("F", pool.NewString(BareFileName(fileName)));
  TPDFDictionary* ef = pool.NewDictionary();
  ef->SetValueByName("F", streamRef);
  filespec->SetValueByName("EF", ef);
  TPDFIndRef* filespecRef = doc.MakeReference(filespec);
  if (!filespecRef) return 0;
  // The reference itself is what the identifier names; nothing holds it, so
  // it lives as long as the document's objects.
  filespecRef->HasHandle = true;
  return doc.ObjectHandles.IdOf(filespecRef);
}

TPDFIndRef* FindEmbeddedFile(TPDFDocument& doc, int32_t id) {
  TPDFObject* found = id != 0 ? doc.ObjectHandles.Find(id) : nullptr;
  TPDFIndRef* ref = found ? found->AsIndRef() : nullptr;
  TPDFObject* target = ref ? ref->Resolve() : nullptr;
  TPDFDictionary* filespec = target ? target->AsDictionary() : nullptr;
  return filespec && filespec->TypeName() == "Filespec" ? ref : nullptr;
}

bool AddFileAttachment(TPDFDocument& doc, std::string_view title, int32_t id) {
  if (title.empty() || !TPDFSecurity::Of(doc).Opened()) return false;
  TPDFIndRef* filespec = FindEmbeddedFile(doc, id);
  if (!filespec) return false;
  TNameTree tree(CatalogNameTree(doc, "EmbeddedFiles", true));
  TPDFIndRef* value = doc.Pool().NewReference(filespec->Number, filespec->Generation);
  if (tree.Add(HostToPdfText(title), value)) return true;
  value->Release();
  return false;
}

}  // namespace kestrel
