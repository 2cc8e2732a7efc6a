// Copies of a scene's first projector in a row beside it: installations large enough for
// report tables that run over several pages.
#pragma once

#include <string>
#include <vector>

#include "cinema/document.h"
#include "projector/projector_switches.h"

namespace talvo {

// Named "Projector 101", "Projector 102", ..., 150 cm apart along x, after the original.
inline void AddProjectorCopies(cinema::BaseDocument* doc, int copies) {
  const std::vector<cinema::BaseObject*> projectors = ListProjectorsInDocument(doc);
  if (projectors.empty()) return;
  cinema::BaseObject* source = projectors.front();
  cinema::BaseObject* pred = source;
  for (int i = 1; i <= copies; ++i) {
    cinema::BaseObject* copy = source->GetClone();
    if (copy == nullptr) return;
    copy->SetName(cinema::String(("Projector " + std::to_string(100 + i)).c_str()));
    doc->InsertObject(copy, source->GetUp(), pred);
    cinema::Matrix m = source->GetMg();
    m.off.x += 150.0 * i;
    copy->SetMg(m);
    pred = copy;
  }
}

}  // namespace talvo
