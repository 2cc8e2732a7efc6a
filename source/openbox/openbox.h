// The OpenBox object: the projection box whose one open face carries the slide.
#pragma once

#include <vector>

#include "cinema/object.h"
#include "core/param_row.h"

namespace talvo {

// Parameters, in host units.
enum : cinema::Int32 {
  kOpenBoxWidth = 2000,
  kOpenBoxHeight = 2001,
  kOpenBoxDepth = 2002,
  kOpenBoxOffsetX = 2003,  // of the open face
  kOpenBoxOffsetY = 2004,
  kOpenBoxShowSlide = 2005,  // close the front with the slide face
  kOpenBoxCorner1 = 2010,    // the four collar corners, 2010 to 2013 (absent: zero)
  kOpenBoxCorner4 = 2013,
  kOpenBoxScale = 2014,  // of the collar (absent: 1)
};

// The polygon selection that holds the slide face.
inline constexpr const char* kOpenBoxSlideSelection = "diapo";

// Every parameter of the OpenBox with its description type.
const std::vector<ParamRow>& OpenBoxParamTable();

bool RegisterOpenBoxObject();

}  // namespace talvo

namespace cinema {

class OpenBox : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode* node);
  bool Init(GeListNode* node, bool is_clone_init) override;
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

}  // namespace cinema
