/*
 * Turns point and polygon arrays into host polygon objects. Both public builders hand small
 * callbacks to one shared routine, which checks the counts, allocates, fills points and polygons,
 * adds the optional UVW tag and sends the update message last. The result is inserted nowhere
 * here, so the caller must take charge of it.
 */
#include "core/polygon_meshes.h"

#include <limits>

namespace talvo {

using namespace cinema;

namespace {

constexpr Int32 kMaxCount = std::numeric_limits<Int32>::max();

// A polygon object of point_count points and polygon_count polygons, filled by point(i) and
// polygon(i); with uvs, a UVW tag whose corners take uv(vertex index) or zero for an index
// outside the points.
template <class PointAt, class PolygonAt, class UvAt>
PolygonObject* MakePolygonObject(std::size_t point_count, std::size_t polygon_count, PointAt point,
                                 PolygonAt polygon, bool with_uvs, UvAt uv) {
  // Tested before the casts to Int32, which would otherwise change a larger count.
  if (point_count == 0 || polygon_count == 0 || point_count > kMaxCount || polygon_count > kMaxCount)
    return nullptr;
  PolygonObject* op = PolygonObject::Alloc(Int32(point_count), Int32(polygon_count));
  if (!op) return nullptr;
  Vector* points = op->GetPointW();
  for (std::size_t i = 0; i < point_count; ++i) points[i] = point(i);
  CPolygon* polygons = op->GetPolygonW();
  for (std::size_t i = 0; i < polygon_count; ++i) polygons[i] = polygon(i);
  if (with_uvs) {
    UVWTag* tag = UVWTag::Alloc(Int32(polygon_count));
    if (!tag) {
      // The caller receives only null, so the object would leak if it were not freed here.
      BaseObject* half_made = op;
      BaseObject::Free(half_made);
      return nullptr;
    }
    const auto corner = [&](Int32 index) {
      return index >= 0 && std::size_t(index) < point_count ? uv(std::size_t(index)) : Vector{};
    };
    // Coordinates are stored per polygon corner, so a point shared by two polygons has its
    // coordinate written twice.
    for (std::size_t i = 0; i < polygon_count; ++i) {
      const CPolygon& p = polygons[i];
      tag->SetSlow(Int32(i), {corner(p.a), corner(p.b), corner(p.c), corner(p.d)});
    }
    op->InsertTag(tag);
  }
  op->Message(kMsgUpdate);
  return op;
}

}  // namespace

PolygonObject* BuildModelMeshObject(std::span<const Vector> points, std::span<const int32_t> polygons,
                                    std::span<const Vector> uvs) {
  // Four indices make a polygon and a remainder is dropped: 10 indices give 2 polygons. A uvs
  // count other than the point count means no tag.
  return MakePolygonObject(
      points.size(), polygons.size() / 4, [&](std::size_t i) { return points[i]; },
      [&](std::size_t i) {
        const int32_t* p = &polygons[4 * i];
        return CPolygon{p[0], p[1], p[2], p[3]};
      },
      uvs.size() == points.size(), [&](std::size_t i) { return uvs[i]; });
}

PolygonObject* MeshToPolygonObject(const common_drave::Mesh3D& mesh, double scale) {
  return MakePolygonObject(
      mesh.vertices.size(), mesh.polygons.size(),
      [&](std::size_t i) {
        const common_drave::Vector3D& v = mesh.vertices[i];
        return Vector{scale * v.x, scale * v.y, -scale * v.z};
      },
      [&](std::size_t i) {
        const auto& p = mesh.polygons[i];
        // Negating z turns faces inside out, so the order is reversed: 0,1,2,3 becomes 0,3,2,1. A
        // negative fourth index marks a triangle: 0,1,2,-1 becomes 0,2,1,1.
        return p[3] < 0 ? CPolygon{p[0], p[2], p[1], p[1]} : CPolygon{p[0], p[3], p[2], p[1]};
      },
      mesh.uvs.size() == mesh.vertices.size(), [&](std::size_t i) {
        return Vector{mesh.uvs[i].first, mesh.uvs[i].second, 0};
      });
}

}  // namespace talvo
