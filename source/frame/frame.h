// The Frame object: a tube frame around a projector body, built from its four parameters.
#pragma once

#include <vector>

#include "cinema/object.h"
#include "core/param_row.h"

namespace talvo {

// Parameters, centimetres.
enum : cinema::Int32 {
  kFrameWidth = 2000,
  kFrameHeight = 2001,
  kFrameDepth = 2002,
  kFrameTube = 2003,  // tube diameter
};

// Every parameter of the Frame with its description type.
const std::vector<ParamRow>& FrameParamTable();

bool RegisterFrameObject();

}  // namespace talvo

namespace cinema {

class Frame : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode* node);
  bool Init(GeListNode* node, bool is_clone_init) override;
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

}  // namespace cinema
