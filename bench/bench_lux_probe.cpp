// The lux probe in the host: one reading at a point lit by 16 custom projectors with the
// occlusion test against a screen of 1,000,000 triangles and a box that shadows one of them,
// after the first reading built the colliders (and that first reading alone); and the Lux
// Meter's hover update (the pick under the cursor and the reading there).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_projector_grid.h"
#include "cinema/document.h"
#include "cinema/plugins.h"
#include "cinema/tools.h"
#include "cinema/view.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "lighting/lux_meter_tool.h"
#include "lighting/lux_probe.h"
#include "lighting/sonde_generator.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"

namespace {

using namespace cinema;
using namespace talvo;

struct LitScene {
  BaseDocument* doc = nullptr;
  Vector centre;
  BaseDraw* bd = nullptr;

  LitScene() {
    testing::ResetHost();
    RegisterAmGadgets();
    RegisterProjectorGenerator();
    RegisterSondeGenerator();
    RegisterLuxMeterTool();
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    const bench_projectors::ProjectorGrid grid = bench_projectors::AddProjectorGrid(doc, 20.0, 10.0);
    const ProjectorLightInfo& first = grid.first;
    centre = grid.centre;
    // The screen: 500 x 1000 quads, 1,000,000 triangles, 10 m square.
    const Int32 nx = 500, ny = 1000;
    PolygonObject* screen = PolygonObject::Alloc((nx + 1) * (ny + 1), nx * ny);
    Vector* p = screen->GetPointW();
    for (Int32 y = 0; y <= ny; ++y)
      for (Int32 x = 0; x <= nx; ++x)
        p[y * (nx + 1) + x] = centre + first.matrix.v1 * (1000.0 * x / nx - 500) + first.matrix.v2 * (1000.0 * y / ny - 500);
    CPolygon* q = screen->GetPolygonW();
    for (Int32 y = 0; y < ny; ++y)
      for (Int32 x = 0; x < nx; ++x) {
        const Int32 a = y * (nx + 1) + x;
        q[y * nx + x] = {a, a + 1, a + nx + 2, a + nx + 1};
      }
    doc->InsertObject(screen, nullptr, nullptr);
    // A box halfway along the first projector's beam.
    PolygonObject* box = PolygonObject::Alloc(8, 6);
    for (int i = 0; i < 8; ++i) box->GetPointW()[i] = {(i & 1) ? 2.0 : -2.0, (i & 2) ? 2.0 : -2.0, (i & 4) ? 2.0 : -2.0};
    const CPolygon faces[6] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int i = 0; i < 6; ++i) box->GetPolygonW()[i] = faces[i];
    Matrix m;
    m.off = (first.matrix.off + centre) * 0.5;
    box->SetMl(m);
    doc->InsertObject(box, nullptr, nullptr);
    bd = doc->GetActiveBaseDraw();
    bd->SetFrame(960, 540);
    Matrix cam;
    // From behind and above the projectors, looking at the centre of the first image.
    cam.off = first.matrix.off - first.matrix.v3 * 200 + first.matrix.v2 * 150;
    cam.v3 = (centre - cam.off) * (1 / Length(centre - cam.off));
    cam.v1 = first.matrix.v1;
    cam.v2 = Cross(cam.v3, cam.v1);
    bd->GetEditorCamera()->SetMg(cam);
  }
  ~LitScene() { testing::ResetHost(); }
};

void BM_ProbeReading16ProjectorsOccluded(benchmark::State& state) {
  LitScene scene;
  LuxProbeState probe;
  ProbeLuxAtPoint(probe, scene.doc, scene.centre, true, nullptr);  // builds the colliders
  if (probe.GetReadings().size() != 15)
    state.SkipWithError(("the box should shadow exactly one projector, readings: " + std::to_string(probe.GetReadings().size())).c_str());
  for (auto _ : state) {
    ProbeLuxAtPoint(probe, scene.doc, scene.centre, true, nullptr);
    benchmark::DoNotOptimize(probe.GetTotal());
  }
}
BENCHMARK(BM_ProbeReading16ProjectorsOccluded)->Unit(benchmark::kMicrosecond);

// The first reading of a new probe state: the colliders of the scene built, then the reading.
void BM_FirstReadingBuildsColliders(benchmark::State& state) {
  LitScene scene;
  for (auto _ : state) {
    LuxProbeState probe;
    ProbeLuxAtPoint(probe, scene.doc, scene.centre, true, nullptr);
    benchmark::DoNotOptimize(probe.GetTotal());
  }
}
BENCHMARK(BM_FirstReadingBuildsColliders)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LuxMeterHoverUpdate(benchmark::State& state) {
  LitScene scene;
  SetActiveToolId(scene.doc, kLuxMeterToolId);
  auto* tool = static_cast<LuxMeterTool*>(FindToolPlugin(kLuxMeterToolId));
  BaseContainer* settings = GetToolData(scene.doc, kLuxMeterToolId);
  const Vector pixel = scene.bd->WS(scene.centre);
  BaseContainer bc;
  tool->GetCursorInfo(scene.doc, *settings, scene.bd, pixel.x, pixel.y, bc);
  if (!tool->IsHovering() || tool->GetProbe().GetReadings().size() != 15)
    state.SkipWithError("the cursor should be over the lit screen");
  Float dx = 0;
  for (auto _ : state) {
    dx = dx > 20 ? 0 : dx + 1;  // a cursor moving over the lit screen
    tool->GetCursorInfo(scene.doc, *settings, scene.bd, pixel.x + dx, pixel.y, bc);
    benchmark::DoNotOptimize(tool->GetProbe().GetTotal());
  }
}
BENCHMARK(BM_LuxMeterHoverUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
