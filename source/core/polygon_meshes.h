// Host polygon objects made from point and polygon arrays or from the library's meshes.
#pragma once

#include <cstdint>
#include <span>

#include "cinema/object.h"
#include "geometry/mesh3d.h"

namespace talvo {

// A polygon object of the host arrays: points in centimetres, four vertex indices per polygon
// (a triangle repeats one), and one texture coordinate per point or none. Null when points or
// polygons are empty or the host cannot allocate the object, its storage or its UVW tag.
cinema::PolygonObject* BuildModelMeshObject(std::span<const cinema::Vector> points,
                                            std::span<const int32_t> polygons,
                                            std::span<const cinema::Vector> uvs);

// The same for a library mesh, scaled and mirrored in z (which reverses every polygon's winding).
cinema::PolygonObject* MeshToPolygonObject(const common_drave::Mesh3D& mesh, double scale);

}  // namespace talvo
