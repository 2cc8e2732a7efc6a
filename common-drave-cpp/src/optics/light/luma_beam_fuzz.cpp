// Fuzzes the luma beam and its depth map with scene geometry as a damaged or hostile scene
// may hold it. The input starts with 15 doubles: the light source's position, look
// direction, image width, aspect, throw ratio, screen distance, lens shifts, lumens and
// aperture; one byte then picks the map resolution (1 to 64), and the rest is triangles of
// nine doubles each (any bit patterns: NaN, infinities, huge values). The map is built
// twice, the same both times, once more by a depth-map builder body by body, the same
// again, and in every form of the cell loop the processor runs, the same bits; every cell is empty or holds a positive depth; lux and sums are never negative; the
// map's lit cells kept alone shadow every lit point as the whole map does.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "optics/light/luma_beam.h"
#include "optics/light/luma_beam_lanes.h"

namespace {

using common_drave::Vector3D;

double Read(const uint8_t*& p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 15 * 8 + 1) return 0;
  const uint8_t* p = data;
  double f[15];
  for (double& v : f) v = Read(p);
  const int32_t resolution = 1 + *p++ % 64;
  common_drave::ProjectorLightSource s;
  s.cone_world = common_drave::Matrix4x4::FromAxes({f[0], f[1], f[2]}, {1, 0, 0}, {0, 0, 1}, {f[3], f[4], f[5]});
  s.screen_width = f[6];
  s.aspect = f[7];
  s.nominal_distance = f[6] * f[8];
  s.screen_distance = f[9];
  s.lens_shift_h = f[10];
  s.lens_shift_v = f[11];
  s.lumens = f[12];
  s.aperture_width = f[13];
  s.matrix_width = f[14];
  const common_drave::LumaBeam beam = common_drave::MakeLumaBeam(s);

  std::vector<common_drave::ReceiverTriangle> triangles;
  while (std::size_t(data + size - p) >= 9 * 8) {
    common_drave::ReceiverTriangle t;
    for (Vector3D& c : t.corners) c = {Read(p), Read(p), Read(p)};
    t.owner = int32_t(triangles.size() % 3) - 1;
    triangles.push_back(t);
  }

  common_drave::BeamDepthMap map, again;
  if (!common_drave::BuildBeamDepthMap(map, beam, triangles, resolution, 0)) std::abort();
  if (!common_drave::BuildBeamDepthMap(again, beam, triangles, resolution, 0)) std::abort();
  if (std::memcmp(map.depths.data(), again.depths.data(), map.depths.size() * sizeof(float)) != 0) std::abort();
  for (float d : map.depths)
    if (!(d > 0.0f)) std::abort();
  for (const auto form : {common_drave::luma_lanes::CellLanes::kScalar, common_drave::luma_lanes::CellLanes::kSse2,
                          common_drave::luma_lanes::CellLanes::kAvx2}) {
    if (!common_drave::luma_lanes::Available(form)) continue;
    common_drave::BeamDepthMap lanes;
    if (!lanes.Reset(resolution)) std::abort();
    common_drave::luma_lanes::RasteriseTrianglesIn(form, lanes, beam, triangles.data(), triangles.size(), 0);
    if (std::memcmp(map.depths.data(), lanes.depths.data(), map.depths.size() * sizeof(float)) != 0) std::abort();
  }

  // Drawn by a builder in bodies of four triangles, nearest first, skipping hidden ones: the
  // same cells.
  struct Body {
    Vector3D lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    std::size_t first = 0, count = 0;
    double near = 0;
  };
  std::vector<Body> bodies;
  for (std::size_t i = 0; i < triangles.size(); i += 4) {
    Body b;
    b.first = i;
    b.count = std::min<std::size_t>(4, triangles.size() - i);
    for (std::size_t k = i; k < i + b.count; ++k)
      for (const Vector3D& c : triangles[k].corners) {
        b.lo = {std::min(b.lo.x, c.x), std::min(b.lo.y, c.y), std::min(b.lo.z, c.z)};
        b.hi = {std::max(b.hi.x, c.x), std::max(b.hi.y, c.y), std::max(b.hi.z, c.z)};
      }
    bodies.push_back(b);
  }
  common_drave::BeamDepthMap built;
  if (!built.Reset(resolution)) std::abort();
  {
    common_drave::DepthMapBuilder builder(built, beam);
    for (Body& b : bodies) b.near = builder.NearDepth(b.lo, b.hi);
    std::sort(bodies.begin(), bodies.end(), [](const Body& a, const Body& b) { return a.near < b.near; });
    for (const Body& b : bodies)
      if (builder.MayShow(b.lo, b.hi)) builder.Draw(triangles.data() + b.first, b.count, 0);
  }
  if (std::memcmp(map.depths.data(), built.depths.data(), map.depths.size() * sizeof(float)) != 0) std::abort();

  // Only the cells a lit point reads kept: the same shadow at every lit point.
  common_drave::BeamDepthMap kept;
  if (!kept.KeepLitCells(map, beam) || kept.depths.size() > map.depths.size()) std::abort();
  const common_drave::LumaBeamSet set{{beam}, {&map}}, keptSet{{beam}, {&kept}};
  for (const common_drave::ReceiverTriangle& t : triangles) {
    for (const Vector3D& c : t.corners) {
      double lux = 0;
      const bool lit = beam.LuxAtWorldPoint(c, lux);
      if (lit && lux < 0) std::abort();
      const double sum = common_drave::SumBeamLux(set, c);
      if (sum < 0) std::abort();
      const bool occluded = map.IsOccluded(beam, beam.ToSource(c));
      if (lit && kept.IsOccluded(beam, beam.ToSource(c)) != occluded) std::abort();
      const double keptSum = common_drave::SumBeamLux(keptSet, c);
      if (std::memcmp(&keptSum, &sum, sizeof sum) != 0) std::abort();
    }
    (void)beam.MayTouchPolygon(t.corners.data(), 3);
    std::vector<int32_t> touching;
    common_drave::CollectBeamsTouchingBox(set.beams, t.corners[0], t.corners[1], touching);
  }
  return 0;
}
