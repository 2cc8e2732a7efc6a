// The names by which one command line reaches a document's objects: an object answers to every
// name it has had since the scene was opened (a projector takes its model's and lens's name when
// they change) and to its id as --tree prints it (16 hex digits).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cinema/document.h"

namespace cinema::app {

class ObjectNames {
 public:
  // Records the names the document's objects have now.
  explicit ObjectNames(BaseDocument* doc);

  // Records the names the objects have taken since (after an edit or an evaluation).
  void Update();

  // The object of that current name (the first in tree order), else the one that had that
  // name on this command line (the last to take it), else the one of that id; null when none.
  BaseObject* Find(const std::string& text) const;

  // The names the text could have meant, for a message: those close to it (letter case, a part
  // of the name, a slip of a letter or two), else every object of the scene; each with its id.
  std::string Suggestions(const std::string& text) const;

 private:
  BaseDocument* doc_;
  std::vector<std::pair<std::string, UInt64>> names_;  // name and object id, in the order first seen
};

// "OBJECT" as --tree prints it: the id in 16 hex digits.
std::string ObjectIdText(UInt64 guid);

}  // namespace cinema::app
