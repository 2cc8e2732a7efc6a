// Descriptions: the parameter layout of a node type, loaded from its registered resource.
#pragma once

#include "cinema/container.h"

namespace cinema {

class CINEMA_API Description {
 public:
  // True when a description resource is registered for the type.
  bool LoadDescription(Int32 type);
  Int32 GetLoadedType() const { return type_; }

 private:
  Int32 type_ = 0;
};

}  // namespace cinema
