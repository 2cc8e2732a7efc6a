// The attribute manager as text: an object's page as a designer sees it, and parameter edits
// typed on the command line.
#pragma once

#include <cstdio>
#include <string>

#include "cinema/document.h"

namespace cinema {

// One --set: the object's name and "ID=VALUE".
struct AttributeEdit {
  std::string object;
  std::string assignment;
};

// Applies the edit through the object's parameter access, with the value read as the type
// that the object's description gives the entry. False, with a message naming the id, for an
// unknown object or id, an entry that takes no value, a value of the wrong type or a number
// that is not finite; the object is then unchanged.
bool ApplyAttributeEdit(BaseDocument* doc, const AttributeEdit& edit, std::string* error);

// Prints the page of the named object: groups in order, each visible entry with its label and
// value (cycles by their label) and "(disabled)" where the object says so. False when there is
// no such object or it has no description.
bool PrintAttributePage(BaseDocument* doc, const std::string& object, std::FILE* out);

}  // namespace cinema
