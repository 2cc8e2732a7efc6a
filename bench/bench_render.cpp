// The host's renderer at 1920 x 1080 over a terrain of 1,000,000 triangles lit by 16 spot
// lights with shadows, on every core the process may use (run under taskset to choose them).
// Counters: rays per second per rendering thread, and the whole render's time, scene
// collection and the Embree build included. Beside it, Embree alone tracing the same rays in
// the same packets on as many threads: the yardstick of the renderer's rate.

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/render.h"

namespace {

using namespace cinema;

// A bumpy grid of n x m quads (2 n m triangles) over 4000 x 4000 units.
PolygonObject* Terrain(Int32 n, Int32 m) {
  // Neighbouring quads share their corner points, hence one more point than quads each way: n =
  // 1000 and m = 500 give 1001 x 501 = 501,501 points and 500,000 quads.
  PolygonObject* op = PolygonObject::Alloc((n + 1) * (m + 1), n * m);
  Vector* p = op->GetPointW();
  for (Int32 j = 0; j <= m; ++j)
    for (Int32 i = 0; i <= n; ++i) {
      const Float x = -2000 + 4000.0 * i / n, z = -2000 + 4000.0 * j / m;
      // The waves add up to at most 65 units either way, so the ground stays well below the lights
      // at 900 and the camera at 1100.
      p[j * (n + 1) + i] = {x, 40 * std::sin(x / 90) * std::cos(z / 70) + 25 * std::sin((x + z) / 37), z};
    }
  CPolygon* q = op->GetPolygonW();
  for (Int32 j = 0; j < m; ++j)
    for (Int32 i = 0; i < n; ++i) {
      const Int32 a = j * (n + 1) + i;
      // The stride from row to row is n + 1 points, not n: with n = 1000 the first quad is {0,
      // 1001, 1002, 1}.
      q[j * n + i] = {a, a + n + 1, a + n + 2, a + 1};
    }
  return op;
}

// The host's rotation order 6: a positive pitch turns the Z axis down.
BaseDocument* MakeScene() {
  // The caller owns the document and frees it. Both benchmarks start from this scene, so a change
  // here moves both.
  BaseDocument* doc = BaseDocument::Alloc();
  doc->InsertObject(Terrain(1000, 500), nullptr, nullptr);
  for (int k = 0; k < 16; ++k) {
    BaseObject* light = BaseObject::Alloc(kObjectLight);
    BaseContainer& l = *light->GetDataInstance();
    l.SetInt32(90002, 2);
    l.SetInt32(90003, 2);
    l.SetFloat(90001, 1.0 / 16);
    l.SetFloat(90010, 1.6);
    // MakePlainScene repeats this angle and the 0.75 below as literals instead of reading them
    // back, so they have to change together, or the two benchmarks trace different shadow rays.
    l.SetFloat(90011, 2.4);
    l.SetFloat(90022, 0.75);
    Matrix m = HPBToMatrix({0.1 * k, -M_PI / 2 + 0.05 * (k % 4), 0});
    // A 4 x 4 grid 600 units apart, from -900 to 900 both ways: k = 5 stands at x = -300, z =
    // -300.
    m.off = {-900.0 + 600 * (k % 4), 900, -900.0 + 600 * (k / 4)};
    light->SetMl(m);
    doc->InsertObject(light, nullptr, nullptr);
  }
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  Matrix m = HPBToMatrix({0, -0.6, 0});
  m.off = {0, 1100, -1500};
  camera->SetMl(m);
  // PlainScene::k is the quotient of the 36 below and this 30, written out there by hand; change
  // all of them together.
  camera->GetDataInstance()->SetFloat(500, 30);
  camera->GetDataInstance()->SetFloat(1006, 36);
  doc->InsertObject(camera, nullptr, nullptr);
  return doc;
}

void BM_Render1080p16ShadowedLights1MTriangles(benchmark::State& state) {
  BaseDocument* doc = MakeScene();
  BaseBitmap* bmp = BaseBitmap::Alloc();
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, 1920);
  settings.SetInt32(kRenderSettingsYResolution, 1080);
  std::uint64_t rays = 0;
  // Starts at 1 so that the division after the loop is defined when the first render fails.
  Int32 threads = 1;
  for (auto _ : state) {
    if (RenderDocument(doc, settings, nullptr, nullptr, bmp, 3, nullptr) != kRenderResultOk) {
      state.SkipWithError("render failed");
      break;
    }
    const RenderStatistics s = GetLastRenderStatistics();
    rays += s.rays;
    threads = s.threads;
    // These counters are overwritten by each iteration and show the last render, while rays adds
    // up over all of them because a rate counter is divided by the time of the whole run.
    state.counters["triangles"] = double(s.triangles);
    state.counters["rays"] = double(s.rays);
    state.counters["prepare_ms"] = s.prepare_ms;
    state.counters["trace_ms"] = s.trace_ms;
  }
  state.counters["threads"] = threads;
  // The preparation happens inside RenderDocument and so counts in this rate, whereas the Embree
  // benchmark builds its scene before its loop. trace_ms gives the renderer's tracing on its own.
  state.counters["rays_per_s"] = benchmark::Counter(double(rays), benchmark::Counter::kIsRate);
  state.counters["rays_per_s_per_core"] =
      benchmark::Counter(double(rays) / threads, benchmark::Counter::kIsRate);
  BaseBitmap::Free(bmp);
  BaseDocument::Free(doc);
}
BENCHMARK(BM_Render1080p16ShadowedLights1MTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The scene of MakeScene as plain arrays for Embree: the terrain's triangles, the lights' frames
// and cones, the camera.
struct PlainLight {
  // The tangents are kept as reciprocals so that the cone test in PlainTracer::Tile needs two
  // multiplications and no division per hit.
  Vector position, x_axis, y_axis, axis;
  double inv_tan_x, inv_tan_y;
};

struct PlainScene {
  std::vector<float> vertices;  // x, y, z per point, and one float of padding
  std::vector<unsigned> indices;
  std::vector<PlainLight> lights;
  Vector camera, camera_x, camera_y, camera_axis;
  double k = 36.0 / 30.0;  // aperture over focal length
};

// The vector must not be zero: its length is a divisor here.
Vector Normalised(Vector v) { return v * (1.0 / std::sqrt(Dot(v, v))); }

PlainScene MakePlainScene() {
  PlainScene s;
  BaseDocument* doc = MakeScene();
  // Siblings alone are walked, which is enough because MakeScene inserts every object at the top
  // level.
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) {
    const Matrix m = op->GetMg();
    if (op->GetType() == kObjectPolygon) {
      const auto* poly = static_cast<const PolygonObject*>(op);
      for (Int32 i = 0; i < poly->GetPointCount(); ++i) {
        const Vector p = m * poly->GetPointR()[i];
        s.vertices.insert(s.vertices.end(), {float(p.x), float(p.y), float(p.z)});
      }
      // Embree may load a vertex as four floats, so the last one needs readable memory behind it.
      // 501,501 points make 1,504,504 floats, and the vertex count passed to Embree leaves the
      // extra one out.
      s.vertices.push_back(0.0f);
      for (Int32 i = 0; i < poly->GetPolygonCount(); ++i) {
        const CPolygon& q = poly->GetPolygonR()[i];
        // The quad is cut along its a-c diagonal: {0, 1001, 1002, 1} becomes 0, 1001, 1002 and 0,
        // 1002, 1. The indices go in without an offset, which holds as long as the scene has a
        // single polygon object.
        s.indices.insert(s.indices.end(), {unsigned(q.a), unsigned(q.b), unsigned(q.c)});
        s.indices.insert(s.indices.end(), {unsigned(q.a), unsigned(q.c), unsigned(q.d)});
      }
    } else if (op->GetType() == kObjectLight) {
      // Square spots: outer angle 2.4, aspect 0.75.
      const double tan_outer = std::tan(2.4 / 2);
      // tan(1.2) is about 2.572, so the reciprocals are about 0.389 across and 0.518 along the
      // narrower y axis.
      s.lights.push_back({m.off, Normalised(m.v1), Normalised(m.v2), Normalised(m.v3), 1.0 / tan_outer,
                          1.0 / (tan_outer * 0.75)});
    } else if (op->GetType() == kObjectCamera) {
      s.camera = m.off;
      s.camera_x = Normalised(m.v1), s.camera_y = Normalised(m.v2), s.camera_axis = Normalised(m.v3);
    }
  }
  BaseDocument::Free(doc);
  return s;
}

// Embree alone on the rays the renderer traces over that scene: per 16 x 16 tile, the primary
// rays in packets of 4 x 2 pixels, then per light the shadow rays of the hits facing it inside
// its cone in packets of eight neighbouring hits, tiles shared out among the threads.
class PlainTracer {
 public:
  // The plain scene is held by reference and must outlive the tracer. hits_ is scratch memory that
  // Tile rewrites, so each thread needs a tracer of its own.
  PlainTracer(const PlainScene& s, RTCScene scene) : s_(s), scene_(scene) {}

  std::uint64_t Tile(int x0, int y0) {
    constexpr int kTile = 16, kWidth = 1920, kHeight = 1080;
    // 1080 is no multiple of 16: the last row of tiles starts at 1072 and is 8 pixels high.
    const int x1 = std::min(x0 + kTile, kWidth), y1 = std::min(y0 + kTile, kHeight);
    // Clearing keeps the capacity, so after the first tiles there is hardly any allocation left in
    // the timed work.
    hits_.clear();
    std::uint64_t rays = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 4) {
        // Embree requires 32-byte alignment for packets of eight and their valid mask. Zeroing
        // also sets tnear and time, which are not assigned below.
        alignas(32) RTCRayHit8 rh{};
        alignas(32) int valid[8] = {};
        Vector dirs[8];
        for (int k = 0; k < 8; ++k) {
          const int px = x + k % 4, py = y + k / 4;
          if (px >= x1 || py >= y1) continue;
          const double sx = (px + 0.5) / kWidth, sy = (py + 0.5) / kHeight;
          // The direction is left unnormalised, with length 1 along the camera axis, so tfar
          // counts in multiples of it and the hit point below must use the same vector. Rows run
          // downwards, hence 0.5 - sy.
          dirs[k] = s_.camera_x * ((sx - 0.5) * s_.k) + s_.camera_y * ((0.5 - sy) * s_.k * kHeight / kWidth) +
                    s_.camera_axis;
          rh.ray.org_x[k] = float(s_.camera.x), rh.ray.org_y[k] = float(s_.camera.y);
          rh.ray.org_z[k] = float(s_.camera.z);
          rh.ray.dir_x[k] = float(dirs[k].x), rh.ray.dir_y[k] = float(dirs[k].y), rh.ray.dir_z[k] = float(dirs[k].z);
          rh.ray.tfar[k] = std::numeric_limits<float>::infinity();
          rh.ray.mask[k] = ~0u;
          // Embree writes geomID only on a hit, so this preset value is what marks a miss
          // afterwards.
          rh.hit.geomID[k] = RTC_INVALID_GEOMETRY_ID;
          valid[k] = -1;
        }
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        ctx.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
        rtcIntersect8(valid, scene_, &ctx, &rh);
        for (int k = 0; k < 8; ++k) {
          if (!valid[k]) continue;
          ++rays;
          if (rh.hit.geomID[k] == RTC_INVALID_GEOMETRY_ID) continue;
          const Vector p = s_.camera + dirs[k] * double(rh.ray.tfar[k]);
          Vector n = Normalised(Vector{rh.hit.Ng_x[k], rh.hit.Ng_y[k], rh.hit.Ng_z[k]});
          // Embree's normal follows the winding of the triangle. Turning it towards the viewer
          // makes the facing test against the lights independent of that order.
          if (Dot(n, dirs[k]) > 0) n = -n;
          // The shadow ray starts slightly off the surface so that rounding to float does not make
          // it hit its own triangle. The offset grows with the distance from the world's origin,
          // as float error does: 0.2 at 2000 units, and never below 0.0001.
          hits_.push_back({p, n, p + n * (1e-4 * std::max(1.0, std::sqrt(Dot(p, p))))});
        }
      }
    // This runs after all primary packets of the tile, so misses are already squeezed out of
    // hits_. Hits rejected for a light leave their lane empty instead of being replaced by later
    // ones.
    for (const PlainLight& l : s_.lights)
      for (std::size_t first = 0; first < hits_.size(); first += 8) {
        alignas(32) RTCRay8 packet{};
        alignas(32) int valid[8] = {};
        bool any = false;
        for (std::size_t k = 0; k < 8 && first + k < hits_.size(); ++k) {
          const Hit& h = hits_[first + k];
          const Vector to = l.position - h.p;
          if (Dot(h.n, to) <= 0) continue;
          // The depth of the hit along the light's axis. The cone test compares both sideways
          // distances with it: at depth 900 the limit is about 2315 units across.
          const double z = -Dot(to, l.axis);
          if (!(z > 0) ||
              std::max(std::abs(Dot(to, l.x_axis)) * l.inv_tan_x, std::abs(Dot(to, l.y_axis)) * l.inv_tan_y) >= z)
            continue;
          const Vector dir = l.position - h.origin;
          packet.org_x[k] = float(h.origin.x), packet.org_y[k] = float(h.origin.y), packet.org_z[k] = float(h.origin.z);
          packet.dir_x[k] = float(dir.x), packet.dir_y[k] = float(dir.y), packet.dir_z[k] = float(dir.z);
          // The direction reaches from the origin to the light, so tfar = 1 is the light itself
          // and the ray stops just short of it.
          packet.tfar[k] = 1.0f - 1e-4f;
          packet.mask[k] = ~0u;
          valid[k] = -1;
          any = true;
        }
        if (!any) continue;
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        ctx.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
        rtcOccluded8(valid, scene_, &ctx, &packet);
        // Embree does not write to the mask, so this counts the lanes sent, whether occluded or
        // not.
        for (int k = 0; k < 8; ++k) rays += valid[k] != 0;
        benchmark::DoNotOptimize(packet.tfar[0]);
      }
    return rays;
  }

 private:
  struct Hit {
    Vector p, n, origin;
  };
  const PlainScene& s_;
  RTCScene scene_;
  std::vector<Hit> hits_;
};

unsigned CoreCount() {
  cpu_set_t set;
  // The affinity mask reflects taskset, which hardware_concurrency need not do. The latter is the
  // fallback and may return 0, hence the minimum of 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

void BM_EmbreePacketsSameRays(benchmark::State& state) {
  const PlainScene s = MakePlainScene();
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene scene = rtcNewScene(device);
  RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  // Embree reads these arrays in place: s must stay alive and unchanged until the scene is
  // released.
  rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, s.vertices.data(), 0, 3 * sizeof(float),
                             (s.vertices.size() - 1) / 3);
  rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, s.indices.data(), 0, 3 * sizeof(unsigned),
                             s.indices.size() / 3);
  rtcCommitGeometry(g);
  rtcAttachGeometry(scene, g);
  // The scene holds its own reference once the geometry is attached.
  rtcReleaseGeometry(g);
  rtcCommitScene(scene);
  const unsigned threads = CoreCount();
  std::uint64_t rays = 0;
  for (auto _ : state) {
    std::atomic<int> next{0};
    std::atomic<std::uint64_t> traced{0};
    auto work = [&] {
      PlainTracer tracer(s, scene);
      std::uint64_t mine = 0;
      constexpr int kTilesX = (1920 + 15) / 16, kTiles = kTilesX * ((1080 + 15) / 16);
      // The shared counter hands each tile to exactly one thread, so a slow tile holds up no
      // other. There are 120 x 68 = 8160 of them; tile 121 starts at x = 16, y = 16.
      for (int t = next.fetch_add(1); t < kTiles; t = next.fetch_add(1)) mine += tracer.Tile(t % kTilesX * 16, t / kTilesX * 16);
      traced += mine;
    };
    std::vector<std::thread> workers;
    // Counting starts at 1 because the calling thread works too. All are joined before traced is
    // read and before the counters they capture by reference go out of scope.
    for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
    for (std::thread& w : workers) w.join();
    rays += traced;
    state.counters["rays"] = double(traced.load());
  }
  state.counters["threads"] = threads;
  state.counters["rays_per_s"] = benchmark::Counter(double(rays), benchmark::Counter::kIsRate);
  state.counters["rays_per_s_per_core"] = benchmark::Counter(double(rays) / threads, benchmark::Counter::kIsRate);
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
}
BENCHMARK(BM_EmbreePacketsSameRays)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
