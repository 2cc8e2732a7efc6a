#pragma once

// A model mesh as a probe case carries it: null for no mesh, {"procedural": {"kind", "body" or
// "lens"}} for a procedural record, or a polygon mesh {"vertices", "faces", "box_origin",
// "direction"}. Lengths pass unchanged. Readers raise the JSON library's errors or those of
// DravePointFromJson.

#include <nlohmann/json.hpp>

#include "geometry/mesh3d.h"

namespace common_drave {

// False for null (the mesh is left as it was). A procedural record of kind "projector" reads
// its body ("width", "height", "depth" required, "offsetX", "offsetY" default 0), any other
// kind a lens ("type", "diameter", "l1", "l2", "l3" required, "rotationDeg" default 0). A
// polygon mesh reads "vertices" and "faces" (default empty; a face of three indices gets -1
// as its fourth, more than four indices or fewer than three raise "a face holds 3 or 4
// indices"), and the optional anchors {"position", "rotation_y" (default 0)}.
bool ReadMeshJson(const nlohmann::json& value, Mesh3D* mesh);

}  // namespace common_drave
