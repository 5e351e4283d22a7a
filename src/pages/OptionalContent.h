// Optional content groups of a document (the catalog's "OCProperties"):
// made, listed, named, shown or hidden in the default configuration,
// deleted, and given to page layers, captured pages, images and widgets.
//
// A group is named to the host by an identifier that stands for a
// reference to the group's object; calls accept the identifier of any
// reference that names an object.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "document/Document.h"

namespace kestrel {

class TOptionalContent : public TDocumentState {
 public:
  explicit TOptionalContent(TPDFDocument& document) : document_(document) {}
  static TOptionalContent& Of(TPDFDocument& document) {
    return document.State<TOptionalContent>();
  }

  // Makes a group named `hostName` (host text), entered in "OCGs" and in
  // the default configuration's "Order"; "OCProperties", "D", "OCGs" and
  // "Order" are made when missing (a value of the wrong kind replaced) and
  // followed when given by reference. The version becomes at least 1.5.
  // The group's identifier, or 0.
  int32_t NewGroup(std::string_view hostName);
  // Entries of "OCGs" (0 without).
  int32_t Count();
  // The identifier of entry `index` (1-based) of "OCGs" when it is a
  // reference, else 0.
  int32_t IdAt(int32_t index);
  // The group's "Name" as host text; empty when absent or `id` is unknown.
  Bytes Name(int32_t id);
  // Shows or hides the group in the default configuration: "BaseState"
  // becomes "ON" and "ON" goes; a configuration that started with every
  // group off first lists each group it did not list as on in "OFF", so
  // that only the group asked for changes. False without "OCProperties" and
  // "D" or for an unknown identifier.
  bool SetVisible(int32_t id, bool visible);
  // Removes the group's references from "OCGs", and from "ON", "OFF" and
  // "Order" (nested arrays too) of the default configuration and of each
  // entry of "Configs". False when there is no "OCGs" array.
  bool Delete(int32_t id);

  // The reference an identifier names, when it names an object; borrowed.
  TPDFIndRef* Find(int32_t id);
  // The name under which a page's "Properties" holds the group:
  // "KestrelOCG" and 8 hexadecimal digits of the group's name and reference.
  Bytes PropertyName(const TPDFIndRef& group);

  // Wraps the selected page's current layer in a marked-content sequence of
  // the group, entered in the page's "Properties". False for an unknown
  // group or no layer.
  bool SetLayerOptional(int32_t id);
  // Sets "OC" of `target` to the group; false for an unknown group or no
  // target.
  bool SetOptional(TPDFDictionary* target, int32_t id);
  // The same for a field: its widget kids each, or the field itself when
  // it is its own widget.
  bool SetFieldOptional(TPDFDictionary* field, int32_t id);

 private:
  // The identifier of the reference `number` `generation` (one per object).
  int32_t IdOfReference(int32_t number, int32_t generation);
  TPDFDictionary* Properties();

  TPDFDocument& document_;
  std::unordered_map<uint64_t, int32_t> ids_;
};

}  // namespace kestrel
