// The host's renderer at 1920 x 1080 over a terrain of 1,000,000 triangles lit by 16 spot
// lights with shadows, on every core the process may use (run under taskset to choose them).
// Counters: rays per second per rendering thread, and the whole render's time, scene
// collection and the Embree build included.

#include <benchmark/benchmark.h>

#include <cmath>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/render.h"

namespace {

using namespace cinema;

// A bumpy grid of n x m quads (2 n m triangles) over 4000 x 4000 units.
PolygonObject* Terrain(Int32 n, Int32 m) {
  PolygonObject* op = PolygonObject::Alloc((n + 1) * (m + 1), n * m);
  Vector* p = op->GetPointW();
  for (Int32 j = 0; j <= m; ++j)
    for (Int32 i = 0; i <= n; ++i) {
      const Float x = -2000 + 4000.0 * i / n, z = -2000 + 4000.0 * j / m;
      p[j * (n + 1) + i] = {x, 40 * std::sin(x / 90) * std::cos(z / 70) + 25 * std::sin((x + z) / 37), z};
    }
  CPolygon* q = op->GetPolygonW();
  for (Int32 j = 0; j < m; ++j)
    for (Int32 i = 0; i < n; ++i) {
      const Int32 a = j * (n + 1) + i;
      q[j * n + i] = {a, a + n + 1, a + n + 2, a + 1};
    }
  return op;
}

// The host's rotation order 6: a positive pitch turns the Z axis down.
BaseDocument* MakeScene() {
  BaseDocument* doc = BaseDocument::Alloc();
  doc->InsertObject(Terrain(1000, 500), nullptr, nullptr);
  for (int k = 0; k < 16; ++k) {
    BaseObject* light = BaseObject::Alloc(kObjectLight);
    BaseContainer& l = *light->GetDataInstance();
    l.SetInt32(90002, 2);
    l.SetInt32(90003, 2);
    l.SetFloat(90001, 1.0 / 16);
    l.SetFloat(90010, 1.6);
    l.SetFloat(90011, 2.4);
    l.SetFloat(90022, 0.75);
    Matrix m = HPBToMatrix({0.1 * k, -M_PI / 2 + 0.05 * (k % 4), 0});
    m.off = {-900.0 + 600 * (k % 4), 900, -900.0 + 600 * (k / 4)};
    light->SetMl(m);
    doc->InsertObject(light, nullptr, nullptr);
  }
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  Matrix m = HPBToMatrix({0, -0.6, 0});
  m.off = {0, 1100, -1500};
  camera->SetMl(m);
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
  Int32 threads = 1;
  for (auto _ : state) {
    if (RenderDocument(doc, settings, nullptr, nullptr, bmp, 3, nullptr) != kRenderResultOk) {
      state.SkipWithError("render failed");
      break;
    }
    const RenderStatistics s = GetLastRenderStatistics();
    rays += s.rays;
    threads = s.threads;
    state.counters["triangles"] = double(s.triangles);
    state.counters["prepare_ms"] = s.prepare_ms;
    state.counters["trace_ms"] = s.trace_ms;
  }
  state.counters["threads"] = threads;
  state.counters["rays_per_s"] = benchmark::Counter(double(rays), benchmark::Counter::kIsRate);
  state.counters["rays_per_s_per_core"] =
      benchmark::Counter(double(rays) / threads, benchmark::Counter::kIsRate);
  BaseBitmap::Free(bmp);
  BaseDocument::Free(doc);
}
BENCHMARK(BM_Render1080p16ShadowedLights1MTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
