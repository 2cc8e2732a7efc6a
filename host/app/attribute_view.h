// The attribute manager as text: an object's page as a designer sees it, and parameter edits
// typed on the command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cinema/document.h"

namespace cinema {

// One --set: the object's name and "ID=VALUE".
struct AttributeEdit {
  std::string object;
  std::string assignment;
};

// Applies the edit as the attribute manager does (EditParameterAsUser: a number kept inside
// the entry's range), with the value read as the type that the object's description gives the
// entry. False, with a message naming the id, for an unknown object or id, an entry that takes
// no value, a value of the wrong type, a number that is not finite, or an entry the object
// disables or a value it refuses; the object is then unchanged.
bool ApplyAttributeEdit(BaseDocument* doc, const AttributeEdit& edit, std::string* error);
// The same on the object the edit's name was found as (null: no such object).
bool ApplyAttributeEdit(BaseObject* op, const AttributeEdit& edit, std::string* error);

// Prints the page of the named object: groups in order, each visible entry with its label and
// value (cycles by their label) and "(disabled)" where the object says so. False when there is
// no such object or it has no description.
bool PrintAttributePage(BaseDocument* doc, const std::string& object, std::FILE* out);
// The same for an object found already, headed with the name it was asked for by.
bool PrintAttributePage(BaseObject* op, const std::string& object, std::FILE* out);

// Selects the named objects and writes the attribute manager's page of that selection, with
// each custom interface drawing itself, as a PNG: the tabs named (top-level groups), or the
// whole page. False, with a message, when an object is missing, the page is empty or the file
// cannot be written.
bool DrawAttributePage(BaseDocument* doc, const std::vector<std::string>& objects,
                       const std::vector<std::string>& tabs, const std::string& out, std::string* error);
// The same for objects found already.
bool DrawAttributePage(BaseDocument* doc, const std::vector<BaseObject*>& objects,
                       const std::vector<std::string>& tabs, const std::string& out, std::string* error);

}  // namespace cinema
