#pragma once

// The depth-map rasteriser's cell loop in lanes: four cells of a triangle's row at a time,
// with SSE2 everywhere on x86-64 and with AVX2 (a file of its own) where the processor has it.
// Every cell gets the operations of the one-cell loop in the same order, so the same bits.
// Internal to the luma beam; the tests and the fuzz target choose the form.

#include <cstddef>
#include <cstdint>

// The lane forms are built where the compiler can build one file for AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TALVO_LUMA_CELL_LANES 1
#else
#define TALVO_LUMA_CELL_LANES 0
#endif

namespace common_drave {

struct BeamDepthMap;
struct LumaBeam;
struct ReceiverTriangle;

namespace luma_lanes {

// The forms of the cell loop: one cell at a time, or four in lanes.
enum class CellLanes { kScalar, kSse2, kAvx2 };

// Whether the processor runs the form (kScalar always).
bool Available(CellLanes lanes);
// AVX2 where the processor has it, else SSE2 on x86-64, else the one-cell loop; chosen once.
CellLanes Chosen();

// The cells of a triangle's row from its span's first column on: count cells from cells[0],
// the three edge functions at the first, stepped by one addition per cell as the one-cell
// loop steps them, and the triangle's terms.
struct RowCells {
  float* cells = nullptr;
  int32_t count = 0;
  int64_t room = 0;  // the cells from cells[0] to the end of the map, at least count
  double edgeA = 0.0, edgeB = 0.0, edgeC = 0.0;
  double stepA = 0.0, stepB = 0.0, stepC = 0.0;
  double inverseDepthA = 0.0, inverseDepthB = 0.0, inverseDepthC = 0.0;
  double inverseD = 0.0, lowest = 0.0, highest = 0.0;
};

// A triangle of the map, its corners (grid x, y and inverse depth) ordered so that its
// signed area d > 0, its cell range [x0, x1] x [y0, y1] within the grid, 1 / d and the least
// and greatest inverse depth of its corners.
struct TriangleCells {
  float* depths = nullptr;  // the map's cells, resolution x resolution, row-major
  int32_t resolution = 0;
  double a[3] = {}, b[3] = {}, c[3] = {};
  int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  double inverseD = 0.0, lowest = 0.0, highest = 0.0;
};

// The triangle's rows and cells drawn as the one-cell loop draws them, four cells at a time
// with AVX2; call only where Available(kAvx2).
void DrawTriangleAvx2(const TriangleCells& triangle);

// RasteriseTriangles with the cell loop in the given form (one the processor runs).
void RasteriseTrianglesIn(CellLanes lanes, BeamDepthMap& map, const LumaBeam& beam,
                          const ReceiverTriangle* triangles, std::size_t count, int32_t skippedOwner);
// One triangle given in map terms (grid positions x, y and inverse depth per corner) drawn
// into a map holding every cell, in the given form.
void DrawMapTriangleIn(CellLanes lanes, BeamDepthMap& map, const double (&a)[3], const double (&b)[3],
                       const double (&c)[3]);

}  // namespace luma_lanes
}  // namespace common_drave
