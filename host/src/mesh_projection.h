// Camera projections laid over a view's meshes, and the picture size a view needs for them.
// A receiver's corners are shared, so that a projection makes the picture coordinates of each
// point once; a projection's need is measured on its outline (the pieces its picture's edges
// cut, the receiver's edges and folds, the view's frame) rather than on every piece.
#pragma once

#include <cstdint>
#include <vector>

#include "cinema/draw_list.h"
#include "camera_projection.h"
#include "material_viewport_image.h"

namespace cinema::internal {

// A mesh's triangles (three world points each) as shared points, for the projections laid over
// it. A receiver of more than kFewTriangles triangles that lie in one plane and tile their
// convex outline (their areas summing to the outline's) is flat: what a projection lays over
// it is its outline cut by the picture's sides, a handful of pieces. On any other, a triangle
// is inner when each of its edges is shared with exactly one other triangle that lies in its
// plane: a piece no edge or fold of the receiver meets. A receiver of few triangles keeps its
// own, each cut by the picture.
inline constexpr std::size_t kFewTriangles = 32;
class CINEMA_API ProjectionReceiver {
 public:
  explicit ProjectionReceiver(const std::vector<Vector>& triangles);

  const std::vector<Vector>& Points() const { return points_; }
  // Three indices into Points() per triangle.
  const std::vector<std::uint32_t>& Corners() const { return corners_; }
  bool Inner(std::size_t triangle) const { return triangle < inner_.size() && inner_[triangle] != 0; }
  // The convex outline of a flat receiver, in order; empty for any other.
  const std::vector<Vector>& FlatOutline() const { return flat_outline_; }

 private:
  void FindFlatOutline();

  std::vector<Vector> flat_outline_;
  std::vector<Vector> points_;
  std::vector<std::uint32_t> corners_;
  std::vector<std::uint8_t> inner_;
};

// What a projection's need is measured on, per piece of the projection: kInteriorPiece for an
// inner triangle of the receiver kept whole and strictly inside every side of the picture
// (it can hold the largest magnification only where the view's frame cuts it), kFramedPiece
// for a piece of a flat receiver's outline (measured on the part of it inside the view's
// frame), else 0.
inline constexpr std::uint8_t kInteriorPiece = 1, kFramedPiece = 2;
struct ProjectionOutline {
  std::vector<std::uint8_t> interior;  // one per triangle of the projection
};

// Lays the camera's picture over the receiver's triangles: the part of each triangle inside the
// camera's picture and in front of it, with the picture coordinates of its corners.
CINEMA_API void ProjectOnto(const ProjectionReceiver& receiver, const CameraProjection& camera, MeshProjection& out,
                 ProjectionOutline* outline = nullptr);

// Widens the need to the largest magnification of the picture that the triangles t (with their
// picture coordinates c: (s, t, q) or (u, v, 1)) show in the view's frame, measured at points
// spread over each triangle.
CINEMA_API void AddPictureNeed(const ViewProjection& view, const Matrix& to_view, const std::vector<Vector>& t,
                    const std::vector<Vector>& c, PictureNeed& need);

// The same for a projection, measured on its outline: the interior pieces wholly in the view's
// frame are left out (the magnification of a picture laid over a plane peaks on the edge of
// what shows of it).
CINEMA_API void AddProjectionNeed(const ViewProjection& view, const Matrix& to_view, const MeshProjection& projection,
                       const ProjectionOutline& outline, PictureNeed& need);

}  // namespace cinema::internal
