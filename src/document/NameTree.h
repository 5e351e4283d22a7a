// Name trees of a document (the catalog's "EmbeddedFiles" and "JavaScript"
// trees, among others), read and changed in place.
//
// A tree is a root dictionary holding either a flat "Names" array of
// key/value pairs, or "Kids" leading to further nodes, down to leaves with
// "Names". Every node below the root carries "Limits", its least and
// greatest key. Trees the library makes are flat roots; files written by
// other programs commonly use "Kids", and both kinds are read and extended
// here; this is the library's one reader and writer of name trees (the
// "Dests" tree of named destinations is read through it too).
//
// Keys are compared as bytes. Nodes, "Kids", "Names" and "Limits" may be
// indirect. A walk follows at most limits::kMaxNameTreeDepth levels and
// enters each node once, so a loop of "Kids" ends it.
#pragma once

#include <functional>
#include <string_view>

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

class TNameTree {
 public:
  // `root` may be nothing: the tree then reads as empty and takes nothing.
  explicit TNameTree(TPDFDictionary* root) : root_(root) {}

  // The value stored under `key` as its leaf holds it (a reference is not
  // followed), or nothing. Subtrees whose "Limits" exclude the key are not
  // entered.
  TPDFObject* Find(std::string_view key) const;

  // Inserts the pair behind the last smaller key of the leaf where the key
  // belongs (the first kid whose greatest key is not below it, else the
  // last kid) and widens the "Limits" of the nodes on the way so that the
  // tree stays valid for other readers. False, and `value` is not taken,
  // when the key is present already or the tree has no leaf to take it.
  bool Add(std::string_view key, TPDFObject* value);
  // Puts `value` under `key`: the value of a present pair is replaced,
  // otherwise the pair is added. False, and `value` is not taken, when
  // neither can be done.
  bool Set(std::string_view key, TPDFObject* value);

  // Number of string keys in the tree.
  int Count() const;
  // The index-th (1-based) string key in tree order; empty when out of range.
  Bytes KeyAt(int index) const;

 private:
  // Calls `fn` with the "Names" array of each leaf in tree order until it
  // returns false.
  void ForEachLeaf(const std::function<bool(TPDFArray*)>& fn) const;
  // The leaf array and index of the key of the pair `key`, or false.
  bool Locate(std::string_view key, TPDFArray*& names, int& index) const;
  bool Insert(std::string_view key, TPDFObject* value);

  TPDFDictionary* root_;
};

// The root of the catalog's name tree `tree` ("EmbeddedFiles",
// "JavaScript", ...), references followed. With `make`, a missing catalog
// "Names" dictionary or tree root (or one that is not a dictionary) is made
// as a direct dictionary, a new root with an empty "Names" array; without
// it, nothing when either is missing.
TPDFDictionary* CatalogNameTree(TPDFDocument& doc, std::string_view tree, bool make);

}  // namespace kestrel
