#pragma once

// 3D model documents of the Model3D table turned into meshes: a polygon mesh
// document (parts with vertices, texture coordinates, faces and face
// materials; material slot names; BoxOrigin and projection-direction anchor
// nodes) or a procedural 3D preset ("format" "talvo.procedural3d").

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "geometry/mesh3d.h"

namespace common_drave {

class ProjectorDatabase;

inline constexpr std::size_t kModel3DMaxVertices = 2'000'000;
inline constexpr std::size_t kModel3DMaxPolygons = 4'000'000;
inline constexpr int32_t kModel3DMaxSlotIndex = 4095;

// Reads the model's document (FileFormat 'json' or 'procedural') from the
// database file through its own connection and builds its mesh. Null when
// the file does not open, the model has no document, the document is not
// valid JSON, a procedural preset is refused, or a mesh document has neither
// vertices nor an anchor node. Never throws; reentrant.
std::unique_ptr<Mesh3D> ReadModel3DMesh(const ProjectorDatabase& database,
                                        const std::string& model3d_name) noexcept;

// The mesh of one document text, by the rules of ReadModel3DMesh. Numbers
// are read leniently. An index outside the int32 range is never cast: such a
// face corner skips its face, a fourth corner makes a triangle, a face
// material gives slot -1 and a material index is ignored.
std::unique_ptr<Mesh3D> Model3DMeshFromDocument(std::string_view document) noexcept;

}  // namespace common_drave
