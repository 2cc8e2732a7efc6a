// The host's view drawing: 50 objects that each draw about what a projector with its HUD
// draws (60 lines, 24 filled polygons, 8 textured quads, 6 texts, a handle), in 4 views:
// the draw lists alone, and with the OpenGL backend at 960 x 540. Then the perspective view of
// a show of 10 to 1,000 projectors (bench_grid_scene.h) at 1920 x 1080, as headless-host's
// --view draws it: the first frame after the scene opened, and a second with nothing changed
// (answered from the picture the first kept; the last list is also drawn afresh and checked), and
// the frame after each event of a handle drag.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
#include "cinema/entry.h"
#include "cinema/gl_backend.h"
#include "cinema/host_app.h"
#include "cinema/scene_file.h"
#include "cinema/view_projection.h"
#include "bench_generated_scene.h"
#include "bench_grid_scene.h"
#include "bench_module.h"
#include "cinema_testing.h"

namespace {

using namespace cinema;

constexpr Int32 kBusy = 990301;

class Busy : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<Busy>(); }
  bool Init(GeListNode*, bool) override {
    bmp_ = BaseBitmap::Alloc();
    bmp_->Init(4, 256, 24);
    bmp_->AddAlphaChannel();
    return true;
  }
  ~Busy() override { BaseBitmap::Free(bmp_); }
  Int32 Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) override {
    if (pass == kDrawPassHandles) {
      bd->SetDrawMatrix(op, op->GetMg());
      bd->DrawHandle({0, 0, 100}, kHandleBig);
      return kDrawResultOk;
    }
    const Vector p[4] = {{-50, -30, 300}, {50, -30, 300}, {50, 30, 300}, {-50, 30, 300}};
    const Vector c[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    const Vector n[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector uv[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    bd->SetDrawMatrix(op, op->GetMg());
    bd->SetPen({1, 0.5, 0});
    for (int i = 0; i < 60; ++i) bd->DrawLine({0, 0, 0}, p[i % 4] * (1 + i * 0.01));
    bd->SetTextureSetting(-1);
    for (int i = 0; i < 8; ++i) bd->DrawTexture(bmp_, p, c, n, uv, kDrawAlphaBitmapTinted, kDrawTextureNoDepthWrite);
    bd->SetTextureSetting(0);
    bd->SetScreenMatrix();
    const Vector s = bd->WS(op->GetMg().off);
    bd->SetTransparency(-60);
    for (int i = 0; i < 24; ++i) {
      const Vector q[3] = {s + Vector{0, 0, 0}, s + Vector{8.0 + i, 0, 0}, s + Vector{0, 8.0 + i, 0}};
      bd->DrawPolygon(q, c, 3);
    }
    bd->SetTransparency(0);
    for (int i = 0; i < 6; ++i) bd->DrawText("2.40:1", Int32(s.x), Int32(s.y) + 10 * i);
    bd->SetDrawMatrix(nullptr, Matrix{});
    return kDrawResultSkip;
  }

 private:
  BaseBitmap* bmp_ = nullptr;
};

struct Scene {
  Scene() {
    testing::ResetHost();
    RegisterObjectPlugin(kBusy, "Busy", 0, Busy::Alloc, "", nullptr, 0);
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    for (int i = 0; i < 50; ++i) {
      BaseObject* op = BaseObject::Alloc(kBusy);
      Matrix m;
      m.off = {-500.0 + 20 * i, 100.0 * (i % 5), -300};
      op->SetMl(m);
      if (i == 0) op->SetBit(kBitActive);
      doc->InsertObject(op, nullptr, nullptr);
    }
    for (Int32 v = 0; v < kViewCount; ++v) doc->GetBaseDraw(v)->SetFrame(960, 540);
  }
  ~Scene() { testing::ResetHost(); }
  BaseDocument* doc;
};

void BM_DrawListsOfFourViews(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    for (Int32 v = 0; v < kViewCount; ++v) benchmark::DoNotOptimize(DrawView(scene.doc, scene.doc->GetBaseDraw(v)).ops.size());
}
BENCHMARK(BM_DrawListsOfFourViews)->Unit(benchmark::kMillisecond);

void BM_PicturesOfFourViews(benchmark::State& state) {
  Scene scene;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  for (auto _ : state)
    for (Int32 v = 0; v < kViewCount; ++v) benchmark::DoNotOptimize(RenderView(scene.doc, scene.doc->GetBaseDraw(v), bmp));
  BaseBitmap::Free(bmp);
}
BENCHMARK(BM_PicturesOfFourViews)->Unit(benchmark::kMillisecond);

// --- the view of a show of projectors

using bench_module::StartModule;
using bench_module::StopModule;

// The scene opened as headless-host opens it, its perspective view framed on the whole scene
// at 1920 x 1080 as --view perspective frames it.
BaseDocument* OpenGridScene(const std::string& text, BaseDraw** bd, std::string* error) {
  BaseDocument* doc = bench_module::LoadAndEvaluate(text, error);
  if (!doc) return nullptr;
  *bd = doc->GetBaseDraw(Int32(StandardView::Perspective));
  doc->SetActiveBaseDraw(Int32(StandardView::Perspective));
  (*bd)->SetFrame(1920, 1080);
  Vector min, max;
  if (GetSceneBounds(doc, &min, &max)) (*bd)->FrameBox(min, max);
  return doc;
}

// One frame: the draw list, then its picture; the two times added to the sums (seconds).
bool DrawFrame(BaseDocument* doc, BaseDraw* bd, BaseBitmap* bmp, double* list_s, double* picture_s) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const DrawList& list = DrawView(doc, bd);
  const auto t1 = Clock::now();
  const bool ok = RenderDrawList(list, bmp);
  const auto t2 = Clock::now();
  *list_s += std::chrono::duration<double>(t1 - t0).count();
  *picture_s += std::chrono::duration<double>(t2 - t1).count();
  return ok;
}

// The bytes of the draw list's records, the meshes' points and the pictures the meshes hold.
double DrawListBytes(const DrawList& list, double* picture_bytes) {
  std::size_t bytes = list.ops.capacity() * sizeof(DrawOp);
  std::vector<const BaseBitmap*> pictures;
  auto picture = [&](const std::shared_ptr<const BaseBitmap>& bmp) {
    if (bmp && std::find(pictures.begin(), pictures.end(), bmp.get()) == pictures.end()) pictures.push_back(bmp.get());
  };
  for (const DrawOp& op : list.ops) {
    const auto* m = std::get_if<MeshOp>(&op);
    if (!m) continue;
    bytes += (m->triangles.capacity() + m->edges.capacity() + m->uvs.capacity()) * sizeof(Vector) +
             m->projections.capacity() * sizeof(MeshProjection);
    picture(m->image);
    for (const MeshProjection& p : m->projections) {
      bytes += (p.triangles.capacity() + p.coords.capacity()) * sizeof(Vector);
      picture(p.image);
    }
  }
  *picture_bytes = 0;
  for (const BaseBitmap* bmp : pictures) *picture_bytes += double(bmp->GetBw()) * bmp->GetBh() * 3;
  return double(bytes);
}

void SetFrameCounters(benchmark::State& state, double list_s, double picture_s) {
  const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["projectors"] = double(state.range(0));
  state.counters["list_ms"] = list_s * 1e3 / n;
  state.counters["picture_ms"] = picture_s * 1e3 / n;
}

// The first frame of a freshly opened show: every picture made anew (the scene's load and
// evaluation are not timed).
void FirstFrame(benchmark::State& state, const std::string& text) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  double list_s = 0, picture_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    BaseDraw* bd = nullptr;
    BaseDocument* doc = OpenGridScene(text, &bd, &error);
    if (!doc) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.ResumeTiming();
    const bool ok = DrawFrame(doc, bd, bmp, &list_s, &picture_s);
    state.PauseTiming();
    KillDocument(doc);
    host::RunMainThreadJobs();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the view did not draw");
      break;
    }
  }
  SetFrameCounters(state, list_s, picture_s);
  BaseBitmap::Free(bmp);
}

void BM_GridViewFirstFrame(benchmark::State& state) {
  if (!StartModule(state)) return;
  FirstFrame(state, bench_projectors::GridSceneText(int(state.range(0))));
  StopModule();
}
BENCHMARK(BM_GridViewFirstFrame)->ArgName("projectors")->Arg(10)->Arg(100)->Arg(1000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The same view drawn again with nothing changed since the frame before.
void SecondFrame(benchmark::State& state, const std::string& text) {
  std::string error;
  BaseDraw* bd = nullptr;
  BaseDocument* doc = OpenGridScene(text, &bd, &error);
  if (!doc) {
    state.SkipWithError(error.c_str());
    return;
  }
  BaseBitmap* bmp = BaseBitmap::Alloc();
  double list_s = 0, picture_s = 0;
  if (!DrawFrame(doc, bd, bmp, &list_s, &picture_s)) state.SkipWithError("the view did not draw");
  const std::vector<unsigned char> first = bmp->RgbInternal();
  list_s = picture_s = 0;
  for (auto _ : state)
    if (!DrawFrame(doc, bd, bmp, &list_s, &picture_s)) {
      state.SkipWithError("the view did not draw");
      break;
    }
  if (bmp->RgbInternal() != first) state.SkipWithError("the second frame differs from the first");
  // The last list drawn afresh (a copy has no kept picture) gives the same pixels.
  BaseBitmap* fresh = BaseBitmap::Alloc();
  if (!RenderDrawList(DrawList(bd->GetDrawList()), fresh) || fresh->RgbInternal() != first)
    state.SkipWithError("the last list drawn afresh differs from the first frame");
  BaseBitmap::Free(fresh);
  SetFrameCounters(state, list_s, picture_s);
  double picture_bytes = 0;
  state.counters["list_bytes"] = DrawListBytes(bd->GetDrawList(), &picture_bytes);
  state.counters["picture_bytes"] = picture_bytes;
  BaseBitmap::Free(bmp);
  KillDocument(doc);
  host::RunMainThreadJobs();
}

void BM_GridViewSecondFrame(benchmark::State& state) {
  if (!StartModule(state)) return;
  SecondFrame(state, bench_projectors::GridSceneText(int(state.range(0))));
  StopModule();
}
BENCHMARK(BM_GridViewSecondFrame)->ArgName("projectors")->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene of bench/make_projector_show_scene.py with n projectors (seed 1, no Sondes, a
// screen of one quad or of about quads quads); empty when the script fails.
std::string ShowSceneText(int n, int quads) {
  return bench_projectors::GeneratedSceneText("make_projector_show_scene.py", n,
                                              "--seed 1 --sondes 0 --screen-quads " + std::to_string(quads));
}

// The views of the generated shows: projections overlapping on the screen, cards large near
// the camera; show_screen: the same with a screen of 200,000 quads.
void BM_ShowViewFirstFrame(benchmark::State& state) {
  if (!StartModule(state)) return;
  FirstFrame(state, ShowSceneText(int(state.range(0)), 1));
  StopModule();
}
BENCHMARK(BM_ShowViewFirstFrame)->ArgName("projectors")->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ShowViewSecondFrame(benchmark::State& state) {
  if (!StartModule(state)) return;
  SecondFrame(state, ShowSceneText(int(state.range(0)), 1));
  StopModule();
}
BENCHMARK(BM_ShowViewSecondFrame)->ArgName("projectors")->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame after each event of a width drag (as BM_DragEventEvaluation in bench_projector_scale
// makes it: the middle projector's width written and its data marked, the document evaluated and
// the main-thread jobs run), on a scene evaluated until it settled and drawn once. The time is
// the event's frame; evaluate_ms is the evaluation's beside it (not in the time).
void DragFrame(benchmark::State& state, const std::string& text) {
  const int count = int(state.range(0));
  std::string error;
  BaseDraw* bd = nullptr;
  BaseDocument* doc = text.empty() ? nullptr : OpenGridScene(text, &bd, &error);
  char name[32];
  std::snprintf(name, sizeof name, "Projector %04d", count / 2 + 1);
  BaseObject* op = doc ? doc->SearchObject(String(name)) : nullptr;
  if (!op) {
    state.SkipWithError(doc ? "no projector to drag" : error.empty() ? "the scene generator failed" : error.c_str());
    if (doc) KillDocument(doc);
    return;
  }
  constexpr Int32 kWidth = 2002;
  const Float start = op->GetDataInstance()->GetFloat(kWidth, 400);
  host::EvaluateUntilSettled(doc);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  double list_s = 0, picture_s = 0, evaluate_s = 0;
  if (!DrawFrame(doc, bd, bmp, &list_s, &picture_s)) state.SkipWithError("the view did not draw");
  list_s = picture_s = 0;
  Int64 event = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto t0 = std::chrono::steady_clock::now();
    op->GetDataInstance()->SetFloat(kWidth, start * (1 + 0.001 * Float(++event % 50)));
    op->SetDirty(kDirtyData);
    doc->ExecutePasses(true, true, true);
    host::RunMainThreadJobs();
    evaluate_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
    if (!DrawFrame(doc, bd, bmp, &list_s, &picture_s)) {
      state.SkipWithError("the view did not draw");
      break;
    }
  }
  // The last frame equals the last list drawn afresh (a copy has no kept picture).
  BaseBitmap* fresh = BaseBitmap::Alloc();
  if (!RenderDrawList(DrawList(bd->GetDrawList()), fresh) || fresh->RgbInternal() != bmp->RgbInternal())
    state.SkipWithError("the last list drawn afresh differs from the last frame");
  BaseBitmap::Free(fresh);
  SetFrameCounters(state, list_s, picture_s);
  state.counters["evaluate_ms"] = evaluate_s * 1e3 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  BaseBitmap::Free(bmp);
  KillDocument(doc);
  host::RunMainThreadJobs();
}

void BM_GridViewDragFrame(benchmark::State& state) {
  if (!StartModule(state)) return;
  DragFrame(state, bench_projectors::GridSceneText(int(state.range(0))));
  StopModule();
}
BENCHMARK(BM_GridViewDragFrame)->ArgName("projectors")->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowViewDragFrame(benchmark::State& state) {
  if (!StartModule(state)) return;
  DragFrame(state, ShowSceneText(int(state.range(0)), 1));
  StopModule();
}
BENCHMARK(BM_ShowViewDragFrame)->ArgName("projectors")->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DenseScreenViewFirstFrame(benchmark::State& state) {
  if (!StartModule(state)) return;
  FirstFrame(state, ShowSceneText(int(state.range(0)), 200000));
  StopModule();
}
BENCHMARK(BM_DenseScreenViewFirstFrame)->ArgName("projectors")->Arg(100)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
