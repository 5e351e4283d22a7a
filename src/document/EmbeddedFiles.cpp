/*
 * Embeds a file from disk as a stream wrapped in an indirect Filespec dictionary, and hands the
 * host an integer handle for that dictionary. The handle can then list the file under a title in
 * the catalog's "EmbeddedFiles" name tree. AddEmbeddedFile reads the bytes and file times and
 * builds the stream, and NewEmbeddedFileSpec wraps it; doc.ObjectHandles maps the wrapper's
 * reference to the handle. FindEmbeddedFile maps a handle back, and AddFileAttachment enters that
 * file into the tree. EmbedFile runs both steps in order.
 */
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
  // With no separator, find_last_of gives npos and the whole path is kept. For example,
  // "C:\docs/a.pdf" cuts at the slash and gives "a.pdf". A path that ends in a separator gives an
  // empty name.
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

TStatus AddEmbeddedFile(TPDFDocument& doc, const std::string& fileName, std::string_view mimeType,
                        int32_t& id) {
  // The identifier is cleared first, so every early return below leaves 0.
  id = 0;
  Bytes data;
  int64_t created = 0, modified = 0;
  // This is checked before the disk is touched, so an encrypted document whose key is not known
  // gets no new objects.
  if (!TPDFSecurity::Of(doc).Opened())
    return {TError::BadState, "the document's key is not known"};
  // Existence is tested on its own so that a missing file reports FileOpen, while a failed read or
  // time query reports FileRead.
  if (!platform::FileExists(fileName)) return {TError::FileOpen, fileName};
  if (!platform::ReadWholeFile(fileName, data) ||
      !platform::GetFileTimes(fileName, created, modified))
    return {TError::FileRead, fileName};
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
  // Swapping with an empty buffer frees the file's bytes now; clear() would keep the capacity
  // until return.
  Bytes().swap(data);
  TPDFIndRef* streamRef = doc.MakeReference(stream);
  if (!streamRef) return {TError::LimitReached, "no object number left"};

  // Only the bare name goes into /F, so the folder never reaches the document.
  TPDFIndRef* filespecRef = NewEmbeddedFileSpec(doc, BareFileName(fileName), streamRef);
  if (!filespecRef) return {TError::LimitReached, "no object number left"};
  // The reference itself is what the identifier names; nothing holds it, so
  // it lives as long as the document's objects.
  filespecRef->HasHandle = true;
  id = doc.ObjectHandles.IdOf(filespecRef);
  return {};
}

TPDFIndRef* NewEmbeddedFileSpec(TPDFDocument& doc, std::string_view fileName, TPDFIndRef* data) {
  TPDFStructure& pool = doc.Pool();
  TPDFDictionary* filespec = pool.NewDictionary();
  // FindEmbeddedFile accepts a handle only when its object carries this /Type.
  filespec->SetValueByName("Type", pool.SharedName("Filespec"));
  filespec->SetValueByName("F", pool.NewString(fileName));
  TPDFDictionary* ef = pool.NewDictionary();
  ef->SetValueByName("F", data);
  filespec->SetValueByName("EF", ef);
  TPDFIndRef* ref = doc.MakeReference(filespec);
  if (!ref) pool.ReleaseObject(filespec);
  return ref;
}

TPDFIndRef* FindEmbeddedFile(TPDFDocument& doc, int32_t id) {
  // 0 is the failure value of AddEmbeddedFile, so it is refused without a lookup. Each later step
  // yields null on a mismatch, and the handle's own reference is returned, not the dictionary.
  TPDFObject* found = id != 0 ? doc.ObjectHandles.Find(id) : nullptr;
  TPDFIndRef* ref = found ? found->AsIndRef() : nullptr;
  TPDFObject* target = ref ? ref->Resolve() : nullptr;
  TPDFDictionary* filespec = target ? target->AsDictionary() : nullptr;
  return filespec && filespec->TypeName() == "Filespec" ? ref : nullptr;
}

TStatus AddFileAttachment(TPDFDocument& doc, std::string_view title, int32_t id) {
  if (title.empty()) return {TError::InvalidArgument, "empty title"};
  if (!TPDFSecurity::Of(doc).Opened())
    return {TError::BadState, "the document's key is not known"};
  TPDFIndRef* filespec = FindEmbeddedFile(doc, id);
  if (!filespec) return {TError::NotFound, "no embedded file " + std::to_string(id)};
  TNameTree tree(CatalogNameTree(doc, "EmbeddedFiles", true));
  // A separate reference with the same number and generation goes into the tree, so the tree never
  // holds the handle's reference object. On a refused add it is released.
  TPDFIndRef* value = doc.Pool().NewReference(filespec->Number, filespec->Generation);
  if (tree.Add(HostToPdfText(title), value)) return {};
  value->Release();
  return {TError::InvalidArgument, "the title is taken already"};
}

TStatus EmbedFile(TPDFDocument& doc, std::string_view title, const std::string& fileName,
                  std::string_view mimeType) {
  if (title.empty()) return {TError::InvalidArgument, "empty title"};
  int32_t id = 0;
  const TStatus embedded = AddEmbeddedFile(doc, fileName, mimeType, id);
  // A failed attach leaves the embedded file and its handle in the document.
  if (!embedded) return embedded;
  return AddFileAttachment(doc, title, id);
}

}  // namespace kestrel
