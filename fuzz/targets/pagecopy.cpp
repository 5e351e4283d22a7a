// Pages of whole files copied into other documents: the file is merged
// into a new document, a range list made of the input's last bytes is
// copied and extracted, and a page is captured and drawn. Page counts must
// add up, the documents the pages went into must save to something that
// loads, and so must the file itself after the capture when it did before.
// Nothing may crash or hang, whatever the file's page tree, links, form and
// optional content claim.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../FuzzTarget.h"
#include "document/Document.h"
#include "document/Load.h"
#include "document/Save.h"
#include "pages/Capture.h"
#include "pages/Merge.h"
#include "pages/PageTree.h"

namespace {

using namespace kestrel;

// Pages copied per input, so that a list naming thousands stays quick.
constexpr std::size_t kMostPages = 64;

bool Reloads(TPDFDocument& doc) {
  const Bytes saved = WriteToString(doc);
  TPDFDocument again;
  return !saved.empty() && ReadFromText(again, saved);
}

void MustReload(TPDFDocument& doc) {
  if (!Reloads(doc)) std::abort();
}

}  // namespace

KESTREL_FUZZ_TARGET(pagecopy) {
  const Bytes text(reinterpret_cast<const char*>(data), size);
  const std::string_view ranges(text.data() + text.size() - std::min<std::size_t>(text.size(), 16),
                                std::min<std::size_t>(text.size(), 16));
  std::vector<int32_t> pages = ParseRangeList(ranges);
  if (pages.size() > kMostPages) pages.resize(kMostPages);

  TPDFDocument source;
  if (!ReadFromText(source, text)) return 0;
  const bool reloads = Reloads(source);
  const int32_t sourcePages = TPDFPageTree::Of(source).PageCount();

  TPDFDocument merged;
  merged.InitNewDocument();
  if (MergeDocuments(merged, source)) {
    const int64_t expected = std::min<int64_t>(INT32_MAX, int64_t{1} + sourcePages);
    if (TPDFPageTree::Of(merged).PageCount() != expected) std::abort();
    MustReload(merged);
  }
  TPDFDocument copied;
  copied.InitNewDocument();
  if (CopyPages(copied, source, pages, false)) {
    if (TPDFPageTree::Of(copied).PageCount() != 1 + static_cast<int32_t>(pages.size()))
      std::abort();
    MustReload(copied);
  }
  TPDFDocument extracted;
  extracted.InitNewDocument();
  if (CopyPages(extracted, source, pages, true)) MustReload(extracted);

  TPDFCaptureList& captures = TPDFCaptureList::Of(source);
  const int32_t id = captures.Capture(pages.empty() ? 1 : pages.front(), size % 2);
  if (id) {
    captures.Draw(id, 10, 700, 100, 120);
    captures.DrawRotated(id, 300, 100, 100, 120, static_cast<double>(size % 360));
  }
  if (reloads) MustReload(source);
  return 0;
}
