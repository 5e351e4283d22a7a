// The API object: one per library instance. Every exported function except
// the frame's own calls the method of the same name here, with the same
// arguments after the instance identifier.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/InputSource.h"
#include "objects/Status.h"
#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;
class TDirectFiles;

// Error codes left in ErrorCode by the methods that report them.
namespace errors {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kEncryptStrength = 101;
inline constexpr int32_t kEncryptPermissions = 102;
inline constexpr int32_t kAlreadyEncrypted = 103;
inline constexpr int32_t kInfoEncrypted = 201;
inline constexpr int32_t kInfoKeyRange = 202;
inline constexpr int32_t kBarcodeCombination = 301;
inline constexpr int32_t kEanCharacter = 302;
inline constexpr int32_t kEanCheckDigit = 303;
inline constexpr int32_t kInputFile = 401;
inline constexpr int32_t kOutputDelete = 402;
inline constexpr int32_t kOutputWrite = 403;
inline constexpr int32_t kPassword = 404;
inline constexpr int32_t kNotEncrypted = 405;
inline constexpr int32_t kInputEncrypted = 406;
inline constexpr int32_t kFileStrength = 407;
inline constexpr int32_t kFilePermissions = 408;
inline constexpr int32_t kNotPdf = 409;
inline constexpr int32_t kMergeEncrypted = 410;
inline constexpr int32_t kDirectAccessId = 501;
inline constexpr int32_t kNoOutput = 999;

// The same reason has its own code in each family of methods.
enum class Family {
  // Encrypt: 103 already encrypted (BadState), 101 strength (Unsupported),
  // 102 permissions (InvalidArgument).
  Encrypt,
  // Methods that read a file named by the host: 401 missing or unreadable,
  // 404 password refused, 409 not PDF, 403 output not written.
  InputFile,
};
// The code a failed status leaves in ErrorCode; kNone for success and for
// reasons the family has no code for.
int32_t CodeFor(const TStatus& status, Family family);
}  // namespace errors

// The "Producer" and "Creator" the library writes into new documents.
inline constexpr char kDefaultProducer[] = "KestrelLibrary 7.12 (https://kestrel-pdf.org)";

class TKestrel0712 {
 public:
  TKestrel0712();
  ~TKestrel0712();
  TKestrel0712(const TKestrel0712&) = delete;
  TKestrel0712& operator=(const TKestrel0712&) = delete;

  // True when construction made the first document (an instance without one
  // is not handed out).
  bool Ready() const { return CurrentDocument != nullptr; }

  // The published methods, one per exported function.
#include "frame/APIMethods.gen.inc"

  // ---- state (read by the frame's tests and by later families)
  std::vector<std::unique_ptr<TPDFDocument>> DocumentList;
  TPDFDocument* CurrentDocument = nullptr;
  int32_t ErrorCode = 0;
  Bytes TempPath;
  Bytes GDIPlusFileName = "gdiplus.dll";
  uint8_t GDIPlusAntiAlias = 1;
  uint8_t GDIPlusUse = 1;
  int32_t JPEGQuality = 75;
  uint8_t KerningMode = 0;
  int32_t PNGTransparentColor = 0xFFFFFF;
  uint8_t PNGTransparency = 0;
  // Why the last LoadFromFile or LoadFromString failed (ok after a load that
  // succeeded); the library's own tool prints it.
  TStatus LastLoad;
  // The files opened for direct access.
  std::unique_ptr<TDirectFiles> DirectFiles;

 private:
  TPDFDocument* FindDocument(int32_t id) const;
  // Loads `source` into a new document that becomes the selected one; 0
  // (and no document) when it cannot be read.
  int32_t LoadDocument(const TSourcePtr& source);
  // A new document filled as a new document, with the producer, creator
  // and dates the library writes; nothing when it cannot be made.
  std::unique_ptr<TPDFDocument> MakeNewDocument();
  // MakeNewDocument, appended and selected; the new document's identifier,
  // or 0 (nothing is appended then).
  int32_t AddNewDocument();
};

}  // namespace kestrel
