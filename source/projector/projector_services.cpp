#include "projector/projector_services.h"

namespace talvo {

using namespace cinema;

BaseObject* FindProjectorCamera(BaseObject* first) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetName() == String("ProjectorCamera")) return op;
    if (BaseObject* found = FindProjectorCamera(op->GetDown())) return found;
  }
  return nullptr;
}

}  // namespace talvo
