// The host's view drawing: 50 objects that each draw about what a projector with its HUD
// draws (60 lines, 24 filled polygons, 8 textured quads, 6 texts, a handle), in 4 views:
// the draw lists alone, and with the OpenGL backend at 960 x 540.
#include <benchmark/benchmark.h>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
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

}  // namespace
