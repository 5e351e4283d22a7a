// Files worked on in place: a file opened by its header and cross-reference
// sections only, read in windows by positioned reads (so its size does not
// matter), its pages found by walking the page tree from the root, its
// objects read when used and let go again after each call. Changes are
// kept as a table of replaced objects and written as an incremental update
// appended to the file, or as a complete copy. Page subsets of a file are
// written to a new file the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "objects/Status.h"

namespace kestrel {

class TDirectFile {
 public:
  // Opens `path` with `password` (the empty password is tried first).
  // FileOpen or FileRead, NotPDF, Damaged (no cross-reference chain,
  // trailer or catalog), Unsupported (an unknown security handler) or
  // Password (neither password).
  static TStatus Open(const std::string& path, std::string_view password,
                      std::unique_ptr<TDirectFile>& file);

  const int32_t Handle;

  // The root's "Count" (1 without one).
  int32_t PageCount();
  // Page `page` (from 1) as a page reference: the page object's number; 0
  // when there is no such page.
  int32_t FindPage(int32_t page);
  // Media box width and height (inherited, normalized), 0 without one.
  double PageWidth(int32_t pageRef);
  double PageHeight(int32_t pageRef);
  // "Rotate" (inherited), 0 without one.
  int32_t PageRotation(int32_t pageRef);
  // The page's own "Rotate"; false for an angle that is not a multiple of
  // 90 or a reference that is not a page.
  bool RotatePage(int32_t pageRef, int32_t angle);
  // The page's own media and crop boxes, [0 0 width height].
  bool SetPageSize(int32_t pageRef, double width, double height);
  // Appends a page to the root ("MediaBox" [0 0 612 792], empty
  // resources); its page reference, 0 on failure.
  int32_t NewPage();
  // Takes the page out of its parent's "Kids", the counts above lowered.
  bool HidePage(int32_t pageRef);
  // Moves the page before (or after) the target page, with what it
  // inherited written on it first; false (nothing changed) for a page onto
  // itself or a reference that is not a page with a parent.
  bool MovePage(int32_t pageRef, int32_t targetRef, bool after);
  // The page's content streams, decoded, one after the other.
  Bytes PageContent(int32_t pageRef);
  // An entry of the information dictionary as text.
  Bytes Information(std::string_view key);

  // Appends the changes to the file as an incremental update; the file
  // must be closed (this object gone) first on systems that lock it, so
  // the update is made here and written by AppendTo.
  Bytes MakeUpdate();
  static TStatus AppendTo(const std::string& path, const Bytes& update);
  const std::string& Path() const { return path_; }
  // Writes a complete copy with the changes (through a temporary file).
  TStatus SaveCopy(const std::string& output);

  TPDFDocument& Document() { return doc_; }

 private:
  TDirectFile();
  friend TStatus ExtractFilePages(const std::string&, const std::string&, std::string_view,
                                  bool&);

  // The object a reference (or direct object) stands for, noted so that it
  // is let go at the end of the call.
  TPDFObject* Resolve(TPDFObject* obj);
  TPDFDictionary* ResolveDict(TPDFObject* obj);
  TPDFDictionary* Object(int32_t number);
  // The page dictionary of a page reference; null when it is not a page.
  TPDFDictionary* Page(int32_t pageRef);
  // The value under `key` on the page or the nearest ancestor that has it.
  TPDFObject* Inherited(TPDFDictionary* page, std::string_view key);
  // Marks an object as replaced: it is kept in memory and written out.
  void Replace(int32_t number) { replaced_.insert(number); }
  // Lets go of the objects read during the call (but the replaced ones).
  void Release();
  TPDFDictionary* PagesRoot();
  // The "Kids" of a node, marked replaced with the node (and the array,
  // when it is an object of its own).
  TPDFArray* EditKids(int32_t node);
  // Adds `delta` to "Count" of the node and every node above it.
  void AddToCounts(int32_t node, int32_t delta);
  // The node number a page hangs from; 0 without one.
  int32_t ParentOf(TPDFDictionary* page);
  // Writes the attributes the page inherits on the page itself.
  void CopyInherited(TPDFDictionary* page);

  TPDFDocument doc_;
  std::string path_;
  std::set<int32_t> replaced_;
  std::vector<int32_t> touched_;
  // The last page found: its number, its parent and index in the parent's
  // "Kids"; serves page number + 1 when it is the next leaf there. Cleared
  // by every edit of the tree.
  struct LastPage {
    int32_t Page = 0, Parent = 0, Index = -1;
  } last_;
};

// Page subsets: writes the pages `ranges` selects from `input` to a new file
// `output`. `read` tells whether the input was read as PDF.
TStatus ExtractFilePages(const std::string& input, const std::string& output,
                         std::string_view ranges, bool& read);

// The files opened by one library instance, by handle.
class TDirectFiles {
 public:
  int32_t Add(std::unique_ptr<TDirectFile> file);
  TDirectFile* Find(int32_t handle) const;
  std::unique_ptr<TDirectFile> Take(int32_t handle);

 private:
  std::vector<std::unique_ptr<TDirectFile>> files_;
};

}  // namespace kestrel
