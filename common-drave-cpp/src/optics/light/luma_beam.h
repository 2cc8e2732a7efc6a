#pragma once

// The luma map's light model: a projector seen as a pyramid of light whose apex is the
// lens, whose image centre moves with the lens shift, and whose lit cross-section grows
// from the lens aperture at the apex to the full image at the screen distance; and, per
// beam, a depth map of the nearest surfaces seen from the apex that decides shadowing.
// Metres, Z up. Nothing here holds shared state: any number of threads may read the same
// beams and maps, and different maps may be built at the same time.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mathematics/matrix4x4.h"
#include "optics/light/projector_light_source.h"
#include "mathematics/vector3d.h"

namespace common_drave {

// Word-wise FNV-1a 64 of the luma caches: h = (h xor word) x prime, over whole 64-bit words.
inline constexpr uint64_t kLumaHashBasis = 0xcbf29ce484222325ull;
inline constexpr uint64_t kLumaHashPrime = 0x100000001b3ull;
constexpr uint64_t LumaHashWord(uint64_t h, uint64_t word) { return (h ^ word) * kLumaHashPrime; }
inline uint64_t LumaHashDouble(uint64_t h, double value) { return LumaHashWord(h, std::bit_cast<uint64_t>(value)); }

// The beam's numbers in single precision, in this order: the first three rows of
// worldToSource (12), shiftX, shiftY, apertureW, growthW, apertureH, growthH, lumens,
// valid (1 or 0), apex (3), the depth-map margin 1.25, spreadW, spreadH.
using LumaBeamFloat = std::array<float, 26>;

// How much wider and higher than the image a depth map reaches.
inline constexpr double kDepthMapMargin = 1.25;

struct LumaBeam {
  bool valid = false;        // false: the beam lights and touches nothing
  Matrix4x4 worldToSource;   // world point -> source frame, where the beam leaves along -Z
  Vector3D apex;             // the lens, world
  double shiftX = 0.0;       // image centre offset per metre of depth
  double shiftY = 0.0;
  double apertureW = 0.0;    // lit cross-section at the apex
  double growthW = 0.0;      // growth of the lit width per metre of depth
  double apertureH = 0.0;    // always apertureW
  double growthH = 0.0;
  double spreadW = 0.0;      // image width per metre of depth
  double spreadH = 0.0;
  double lumens = 0.0;

  // The world point in the source frame.
  Vector3D ToSource(const Vector3D& world) const { return worldToSource.TransformPoint(world); }
  // Whether the point (source frame) lies in the image window at its depth; then lux is the
  // flux over the cross-section there (0 for a beam without flux). lux is 0 otherwise.
  bool LuxAtSourcePoint(const Vector3D& point, double& lux) const;
  bool LuxAtWorldPoint(const Vector3D& point, double& lux) const;
  // Conservative: false only when every corner of the box (world) lies beyond one common
  // plane of the beam.
  bool MayTouchBox(const Vector3D& min, const Vector3D& max) const;
  // The same for the points (world); false for an invalid beam, no points or count <= 0.
  bool MayTouchPolygon(const Vector3D* points, int32_t count) const;
  LumaBeamFloat ToFloatRecord() const;
  // Word-wise FNV-1a 64 of the transform's first three rows, the shifts, cross-section and
  // spreads, the lumens and the validity. The apex enters through the transform.
  uint64_t Hash() const;
};

// One triangle of scene geometry, world metres. owner identifies geometry that one beam
// ignores (its own projector's); -1 for none.
struct ReceiverTriangle {
  std::array<Vector3D, 3> corners;
  int32_t owner = -1;
};

// A square grid over the beam's image window scaled by kDepthMapMargin about the image
// centre; each cell holds the depth (metres along the beam) of the nearest surface drawn
// into it, kEmptyDepth when none. Row index y, column index x, row-major.
struct BeamDepthMap {
  static constexpr float kEmptyDepth = 1e9f;

  int32_t resolution = 0;
  std::vector<float> depths;
  // The cells held in depths, row-major: columns [firstColumn, firstColumn + columns) of the
  // rows [firstRow, firstRow + rows); every other cell is empty. Reset holds every cell.
  int32_t firstColumn = 0, firstRow = 0, columns = 0, rows = 0;

  // resolution x resolution empty cells (at least 1 x 1). False, with an empty map of
  // resolution 0 that shadows nothing, when the cells cannot be allocated.
  bool Reset(int32_t resolution);
  // Draws every triangle whose owner is negative or differs from skippedOwner, keeping the
  // nearest depth per cell. Geometry nearer than 2 cm to the apex is cut away. Nothing for
  // an invalid beam, an empty map or no triangles.
  void RasteriseTriangles(const LumaBeam& beam, const ReceiverTriangle* triangles, std::size_t count,
                          int32_t skippedOwner);
  // Whether the map shows a surface clearly in front of the point (source frame): by more
  // than 2 % of its depth and more than 1 cm.
  bool IsOccluded(const LumaBeam& beam, const Vector3D& sourcePoint) const;
  // The depth in the cell; kEmptyDepth outside the grid.
  double DepthAt(int32_t x, int32_t y) const;
  // Whether depths holds every cell of the grid (only such a map is drawn into).
  bool HoldsEveryCell() const { return columns == resolution && rows == resolution; }
  // This map becomes the cells of whole (a map holding every cell) that a point the beam
  // lights can read, the image window widened by two cells, and of them only the rectangle
  // that holds surfaces: IsOccluded then answers as whole does for every lit point, and
  // DepthAt reads the cells left out as empty. Drawing into it needs a Reset first. False,
  // with this map unchanged, when whole does not hold every cell or there is no room.
  bool KeepLitCells(const BeamDepthMap& whole, const LumaBeam& beam);
};

struct BlockBounds;

// Draws bodies into one map as RasteriseTriangles does, to the same cells, but skips what the
// map already hides: it keeps the farthest depth of each block of cells, and a triangle (or a
// whole body, by its box) that lies behind everything in the blocks it can reach changes
// nothing and is not drawn. Bodies given nearest first hide the most. The map must outlive
// the builder and not change but through it.
class DepthMapBuilder {
 public:
  DepthMapBuilder(BeamDepthMap& map, const LumaBeam& beam);
  ~DepthMapBuilder();
  DepthMapBuilder(const DepthMapBuilder&) = delete;
  DepthMapBuilder& operator=(const DepthMapBuilder&) = delete;

  // The depth along the beam of the box's nearest point (world box), negative behind the apex
  // and -infinity when it is not a number; a sort key for bodies, nearest first.
  double NearDepth(const Vector3D& min, const Vector3D& max) const;
  // False only when geometry within the box (world) surely changes no cell of the map.
  bool MayShow(const Vector3D& min, const Vector3D& max) const;
  void Draw(const ReceiverTriangle* triangles, std::size_t count, int32_t skippedOwner);

 private:
  BeamDepthMap& map_;
  const LumaBeam& beam_;
  std::unique_ptr<BlockBounds> bounds_;
};

// Reset, then RasteriseTriangles. False when the cells cannot be allocated (see Reset).
bool BuildBeamDepthMap(BeamDepthMap& map, const LumaBeam& beam, const std::vector<ReceiverTriangle>& triangles,
                       int32_t resolution, int32_t skippedOwner);

// The beams of a scene and their depth maps. depthMaps runs parallel to beams and may be
// shorter; a beam without a map (or with a null one) is never shadowed. The set does not
// own the maps.
struct LumaBeamSet {
  std::vector<LumaBeam> beams;
  std::vector<const BeamDepthMap*> depthMaps;
};

// The beam built from the light source. A source without width, aspect or screen distance,
// or whose frame cannot be inverted, gives an invalid beam. A shift divisor that is not a
// positive number counts as 1.
LumaBeam MakeLumaBeam(const ProjectorLightSource& source);

// The summed lux at the world point of the beams that reach it unshadowed: every beam, or
// the beams listed in indices (count entries; negative and out-of-range entries skipped).
// Allocates nothing.
double SumBeamLux(const LumaBeamSet& set, const Vector3D& point, const int32_t* indices = nullptr,
                  std::size_t count = 0);

// The indices, in beam order, of the beams for which MayTouchBox holds; out is cleared first.
void CollectBeamsTouchingBox(const std::vector<LumaBeam>& beams, const Vector3D& min, const Vector3D& max,
                             std::vector<int32_t>& out);

}  // namespace common_drave
