// The Lens Generator object: a procedural projection lens built from its parameters, whose
// lengths it corrects whenever one of its parameters is set.
#pragma once

#include <vector>

#include "cinema/object.h"
#include "core/param_row.h"

namespace talvo {

// Parameters; lengths in centimetres.
enum : cinema::Int32 {
  kLensType = 1000,  // 0 straight, 1 bent 90 degrees, 2 bent 180 degrees
  kLensDiameter = 1001,
  kLensLength1 = 1002,
  kLensLength2 = 1003,
  kLensLength3 = 1004,
  kLensSegments = 1005,      // radial segments
  kLensBendSegments = 1006,  // of a bent lens: 1 a mitred joint, 2 or more arcs
};

// Every parameter of the Lens Generator with its description type.
const std::vector<ParamRow>& LensGeneratorParamTable();

bool RegisterLensGeneratorObject();

}  // namespace talvo

namespace cinema {

class LensGenerator : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode* node);
  bool Init(GeListNode* node, bool is_clone_init) override;
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
  // After a parameter was set, raises length 1 or 2 to what the lens builder accepts.
  bool Message(GeListNode* node, Int32 type, void* data) override;
};

}  // namespace cinema
