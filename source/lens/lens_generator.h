// The Lens Generator object: a procedural projection lens built from its parameters, whose
// lengths it corrects whenever one of its parameters is set.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cinema/object.h"
#include "core/param_row.h"
#include "geometry/procedural_lens_mesh.h"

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

// The procedural lens mesh of these inputs, null where it cannot be built. The calling thread
// keeps the last few it built and gives one of them again for inputs of the same bits.
std::shared_ptr<const common_drave::LensMesh> KeptProceduralLensMesh(const common_drave::LensShape& shape,
                                                                     std::int32_t radial_segments,
                                                                     std::int32_t bend_segments);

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
