// One redraw of a projector's head-up display in a 1600 x 900 view: the throw-ratio scale's
// layout, then the object pass (panel, diagram, name band), the scale and the handle pass
// (toolbar), with the icons, font and bitmaps already cached.
#include <benchmark/benchmark.h>

#include <memory>

#include "cinema/document.h"
#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema_testing.h"
#include "core/plugin_ids.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/viewport/gauge_layout.h"
#include "projector/viewport/hud_drawing.h"
#include "projector/viewport/tr_scale_overlay.h"

namespace {

using namespace cinema;
using namespace talvo;

common_drave::LensThrowWindow Window(int32_t lens, double lo, double hi) {
  common_drave::LensThrowWindow w;
  w.lens_id = lens;
  w.tr_min = lo;
  w.tr_max = hi;
  return w;
}

void BM_HudRedraw(benchmark::State& st) {
  cinema::testing::ResetHost();
  host::SetPluginFolder(Filename(TALVO_PLUGIN_DIR));
  if (!PluginStart()) {
    st.SkipWithError("module did not start");
    return;
  }
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  doc->InsertObject(op, nullptr, nullptr);
  op->SetName("Projector 1");
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(kProjDrawHud, true);
  // The projector is never made active here, so drawing while unselected is switched on too.
  bc->SetBool(kProjDrawUnselected, true);
  bc->SetBool(kProjDrawHudToolbar, true);
  auto* gen = op->GetNodeData<ProjectorGenerator>();
  // No pass evaluates this document, so the generator's shift zone is refreshed by hand, after the
  // container is written.
  gen->RefreshCustomShiftZone(bc);
  // The windows give the scale varied cases: a gap from 0.5 to 0.8, a shared edge at 1.2, an
  // overlap from 1.9 to 2.0 and a single ratio at 5.0. The ratio 1.1 passed below falls only in
  // the second window.
  const std::vector<common_drave::LensThrowWindow> windows = {Window(1, 0.38, 0.5), Window(2, 0.8, 1.2),
                                                              Window(3, 1.2, 2.0), Window(4, 1.9, 3.8),
                                                              Window(5, 5.0, 5.0)};
  BaseDraw bd(doc);
  bd.SetFrame(1600, 900);
  GaugeLayout gauge;
  for (auto _ : st) {
    bd.BeginDrawingInternal();
    DrawHudObjectPass(gen, op, &bd, {});
    // The overlay drawn next reads this gauge, so the layout has to come first; one gauge serves
    // all iterations.
    BuildTrScale(windows, 1.1, true, 0, 0, 1600, 900, 0, 0, gauge);
    DrawThrowRatioScaleOverlay(gen, op, &bd, gauge);
    DrawHudHandlePass(gen, op, &bd, {2, true, false});
    bd.EndDrawingInternal();
    benchmark::DoNotOptimize(bd.GetDrawList().ops.size());
  }
  // The projector's data is a class of the module, so the document is freed before the module
  // ends.
  BaseDocument::Free(doc);
  PluginEnd();
  cinema::testing::ResetHost();
}
BENCHMARK(BM_HudRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
