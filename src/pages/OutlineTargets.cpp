// Outline items' titles, looks and targets: destinations and the actions
// of web links, scripts and files to open.
#include <unordered_set>

#include "Limits.h"
#include "document/TextConvert.h"
#include "pages/Destinations.h"
#include "pages/OutlineEntries.h"
#include "pages/Outlines.h"

namespace kestrel {

namespace {

Bytes NameOf(const TPDFObject* value) {
  const TPDFName* name = value ? value->AsName() : nullptr;
  // Empty for a null value or one that is not a name.
  return name ? name->Value() : Bytes();
}

TPDFDictionary* DictionaryEntry(TPDFDictionary& dict, std::string_view key) {
  TPDFObject* value = dict.GetValue(key, true);
  return value ? value->AsDictionary() : nullptr;
}

const Bytes* StringEntry(TPDFDictionary& dict, std::string_view key) {
  TPDFObject* value = dict.GetValue(key, true);
  const TPDFString* text = value ? value->AsString() : nullptr;
  // Points into the string object, so it stays usable only while that object is held.
  // SearchActions copies it before returning.
  return text ? &text->Value() : nullptr;
}

// Walks the item's action and the actions chained to it through "Next"
// (each once) until `read` gives a result from one whose "Type" is absent
// or "Action".
template <typename Read>
Bytes SearchActions(TPDFDictionary& item, Read read) {
  std::unordered_set<const TPDFDictionary*> seen;
  TPDFDictionary* action = DictionaryEntry(item, "A");
  // The walk stops on a missing action, after limits::kMaxActionChain steps, or on an action met
  // before. Because insert fails on a repeat, a "Next" cycle ends. A "Next" array is not a
  // dictionary, so it also ends the walk.
  for (int step = 0; action && step < limits::kMaxActionChain && seen.insert(action).second;
       ++step) {
    const TPDFObject* type = action->GetValue("Type", true);
    // An action whose "Type" is something else is not read, but its "Next" is still followed.
    if (!type || NameOf(type) == "Action") {
      if (const Bytes* found = read(*action)) return *found;
    }
    action = DictionaryEntry(*action, "Next");
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------- title and looks

Bytes TPDFOutlines::Title(int32_t id) {
  TPDFDictionary* item = Find(id);
  const Bytes* title = item ? StringEntry(*item, "Title") : nullptr;
  return title ? PdfTextToHost(*title) : Bytes();
}

bool TPDFOutlines::SetTitle(int32_t id, std::string_view title) {
  TPDFDictionary* item = Find(id);
  if (!item) return false;
  // Host text is converted to PDF text and replaces any earlier title.
  item->SetValueByName("Title", document_.Pool().NewString(HostToPdfText(title)));
  return true;
}

bool TPDFOutlines::SetColor(int32_t id, double red, double green, double blue) {
  TPDFDictionary* item = Find(id);
  if (!item) return false;
  item->SetValueByName("C", document_.Pool().NewNumberArray(std::vector<double>{red, green, blue}, 2));
  return true;
}

bool TPDFOutlines::SetStyle(int32_t id, int32_t italic, int32_t bold) {
  TPDFDictionary* item = Find(id);
  if (!item) return false;
  // Only exactly 1 sets a flag: italic is bit 1 and bold is bit 2. For example, (1, 1) gives 3,
  // and (2, 1) gives 2.
  const int flags = (italic == 1 ? 1 : 0) | (bold == 1 ? 2 : 0);
  PutNumber(*item, "F", flags);
  return true;
}

// ---------------------------------------------------------------- targets

bool TPDFOutlines::SetDestination(int32_t id, int32_t page, double position, int32_t zoom) {
  // A zoom outside -2 to 1600 is rejected before the item is looked up, so the item is left
  // untouched.
  if (zoom < -2 || zoom > 1600) return false;
  TPDFDictionary* item = Find(id);
  if (!item) return false;
  item->SetValueByName("Dest", TPDFDestinations::Of(document_).NewDestination(page, position, zoom));
  // "A" goes so that the item has the new destination as its only target.
  item->RemoveKey("A");
  return true;
}

bool TPDFOutlines::SetJavaScript(int32_t id, std::string_view script) {
  TPDFDictionary* item = Find(id);
  if (!item) return false;
  TPDFStructure& pool = document_.Pool();
  const Bytes text = HostToPdfText(script);
  // Modes 1 and 2 put a new script in a stream, and mode 2 passes true to SetData. Any other mode
  // stores it as a string.
  const int32_t mode = document_.JavaScriptMode;
  item->RemoveKey("Dest");
  TPDFDictionary* action = DictionaryEntry(*item, "A");
  if (!action) {
    action = pool.NewDictionary();
    action->SetValueByName("Type", pool.NewName("Action"));
    action->SetValueByName("S", pool.NewName("JavaScript"));
    TPDFIndRef* ref = document_.MakeReference(action);
    if (!ref) {
      // The new dictionary is released because nothing holds it yet.
      action->Release();
      return false;
    }
    item->SetValueByName("A", ref);
  } else if (NameOf(action->GetValue("S", true)) != "JavaScript") {
    // A link, launch or go-to action would keep doing what it did and never
    // run the script: it becomes a JavaScript action.
    action->SetValueByName("S", pool.NewName("JavaScript"));
  }
  // An existing script keeps its kind: a stream gets new data and a string a new value. The mode
  // decides only when "JS" is missing or of another kind.
  TPDFObject* present = action->GetValue("JS", true);
  if (TPDFStream* stream = present ? present->AsStream() : nullptr) {
    stream->SetData(text, mode == 2);
  } else if (TPDFString* string = present ? present->AsString() : nullptr) {
    string->SetValue(text);
  } else if (mode == 1 || mode == 2) {
    TPDFStream* stream = pool.NewStream({});
    stream->SetData(text, mode == 2);
    TPDFIndRef* ref = document_.MakeReference(stream);
    if (!ref) {
      stream->Release();
      return false;
    }
    action->SetValueByName("JS", ref);
  } else {
    action->SetValueByName("JS", pool.NewString(text));
  }
  return true;
}

bool TPDFOutlines::SetWebLink(int32_t id, std::string_view link) {
  TPDFDictionary* item = Find(id);
  if (!item) return false;
  TPDFStructure& pool = document_.Pool();
  item->RemoveKey("Dest");
  // Any earlier action is dropped, even a chained one. The new action is stored directly in the
  // item, and the link goes in unconverted.
  item->RemoveKey("A");
  TPDFDictionary* action = pool.NewDictionary();
  action->SetValueByName("Type", pool.NewName("Action"));
  action->SetValueByName("S", pool.SharedName("URI"));
  action->SetValueByName("URI", pool.NewString(link));
  item->SetValueByName("A", action);
  return true;
}

Bytes TPDFOutlines::PdfFileName(std::string_view fileName) {
  // A name with no ':' and no '\' is returned unchanged, slashes included.
  if (fileName.find_first_of(":\\") == std::string_view::npos) return Bytes(fileName);
  Bytes converted;
  converted.reserve(fileName.size() + 8);
  for (const char c : fileName) {
    // Slashes are escaped as "\/", because '/' becomes the separator once backslashes turn into
    // it.
    if (c == '/')
      converted += "\\/";
    else if (c == '\\')
      converted += '/';
    else
      converted += c;
  }
  // Drive form: "C:\dir\a.pdf" becomes "C:/dir/a.pdf" after the loop, and then "/C/dir/a.pdf".
  if (converted.size() >= 2 && converted[1] == ':') {
    std::string_view rest = std::string_view(converted).substr(2);
    // The separator after the drive letter is dropped, so "C:/x" does not become "/C//x".
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    Bytes drive = "/";
    drive += converted[0];
    drive += '/';
    drive += rest;
    return drive;
  }
  return converted;
}

bool TPDFOutlines::SetOpenFile(int32_t id, std::string_view fileName) {
  TPDFDictionary* item = Find(id);
  if (!item) return false;
  TPDFStructure& pool = document_.Pool();
  item->RemoveKey("Dest");
  TPDFDictionary* action = DictionaryEntry(*item, "A");
  if (!action) {
    action = pool.NewDictionary();
    TPDFIndRef* ref = document_.MakeReference(action);
    if (!ref) {
      action->Release();
      return false;
    }
    item->SetValueByName("A", ref);
  }
  // An existing action keeps its other entries (a "Next", for one) while "Type", "S" and "F" are
  // overwritten.
  action->SetValueByName("Type", pool.NewName("Action"));
  action->SetValueByName("S", pool.NewName("Launch"));
  action->SetValueByName("F", pool.NewString(PdfFileName(fileName)));
  return true;
}

Bytes TPDFOutlines::WebLink(int32_t id) {
  TPDFDictionary* item = Find(id);
  if (!item) return {};
  // Gives the "URI" string of the first URI action in the chain that has one, stored bytes as they
  // are.
  return SearchActions(*item, [](TPDFDictionary& action) -> const Bytes* {
    if (NameOf(action.GetValue("S", true)) != "URI") return nullptr;
    return StringEntry(action, "URI");
  });
}

Bytes TPDFOutlines::OpenFile(int32_t id) {
  TPDFDictionary* item = Find(id);
  if (!item) return {};
  return SearchActions(*item, [](TPDFDictionary& action) -> const Bytes* {
    if (NameOf(action.GetValue("S", true)) != "Launch") return nullptr;
    // "F" may be a string or a file specification dictionary. For a dictionary, its "F" is tried
    // before "DOS". The name comes back in its stored form, not converted back to a host path.
    if (const Bytes* file = StringEntry(action, "F")) return file;
    TPDFDictionary* fileEntry = DictionaryEntry(action, "F");
    if (!fileEntry) return nullptr;
    if (const Bytes* file = StringEntry(*fileEntry, "F")) return file;
    return StringEntry(*fileEntry, "DOS");
  });
}

TPDFArray* TPDFOutlines::Destination(int32_t id) {
  TPDFDictionary* item = Find(id);
  if (!item) return nullptr;
  TPDFDestinations& destinations = TPDFDestinations::Of(document_);
  // "Dest" takes precedence over "A" and is handed over as stored.
  if (TPDFObject* dest = item->GetValue("Dest")) return destinations.Resolve(dest);
  TPDFDictionary* action = DictionaryEntry(*item, "A");
  // Only a go-to action directly under "A" counts here; its "Next" chain is not followed.
  if (!action || NameOf(action->GetValue("S", true)) != "GoTo") return nullptr;
  // A go-to action may name its destination as well as give the array.
  return destinations.Resolve(action->GetValue("D"));
}

}  // namespace kestrel
