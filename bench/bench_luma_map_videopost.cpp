// The Luma Map video post over a 3840 x 2160 frame of 4 fragments per pixel on a screen lit
// by 16 custom projectors, with the automatic range and the depth maps of a box and the
// screen (occlusion on), as the renderer calls it after a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_projector_grid.h"
#include "cinema/document.h"
#include "cinema/render.h"
#include "cinema/video_post.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "lighting/luma_map_videopost.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"

namespace {

using namespace cinema;
using namespace talvo;

// Times the video post's Execute on a frame put together by hand instead of rendered. Frame sets
// up the document, then writes the fragment chains straight into the volume data, and the
// benchmark passes both to the node's implementation through a VideoPostStruct. The frame is built
// once and handed over again in each iteration.
constexpr Int32 kWidth = 3840, kHeight = 2160, kFragments = 4;

struct Frame {
  BaseDocument* doc = nullptr;
  BaseList2D* vp = nullptr;
  VolumeData volume;
  Render render;
  std::vector<RenderFragment> extra;

  Frame() {
    testing::ResetHost();
    RegisterAmGadgets();
    RegisterProjectorGenerator();
    RegisterLumaMapVideoPost();
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    const bench_projectors::ProjectorGrid grid = bench_projectors::AddProjectorGrid(doc, 40.0, 25.0);
    const ProjectorLightInfo& first = grid.first;
    const Vector centre = grid.centre;
    const Vector u = first.matrix.v1, v = first.matrix.v2;
    PolygonObject* screen = PolygonObject::Alloc(4, 1);
    Vector* p = screen->GetPointW();
    // The corners go round the quad in order. It reaches 300 up and down along v while the pixels
    // cover only 225, so every fragment lies inside it.
    p[0] = centre - u * 400 - v * 300, p[1] = centre + u * 400 - v * 300;
    p[2] = centre + u * 400 + v * 300, p[3] = centre - u * 400 + v * 300;
    screen->GetPolygonW()[0] = {0, 1, 2, 3};
    doc->InsertObject(screen, nullptr, nullptr);
    PolygonObject* box = PolygonObject::Alloc(8, 6);
    // The bits of i pick the signs of x, y and z: corner 5 is (10, -10, 10). The face table below
    // relies on this numbering.
    for (int i = 0; i < 8; ++i) box->GetPointW()[i] = {(i & 1) ? 10.0 : -10.0, (i & 2) ? 10.0 : -10.0, (i & 4) ? 10.0 : -10.0};
    const CPolygon faces[6] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int i = 0; i < 6; ++i) box->GetPolygonW()[i] = faces[i];
    Matrix m;
    // Halfway between the first projector and the screen's centre, so that the box stands in the
    // way of light.
    m.off = (first.matrix.off + centre) * 0.5;
    box->SetMl(m);
    doc->InsertObject(box, nullptr, nullptr);
    // Runs once both objects are in the document and before anything is timed.
    doc->ExecutePasses(false, true, true);
    vp = BaseList2D::Alloc(kLumaMapVideoPostId);
    doc->InsertVideoPostLast(vp);

    // Every pixel sees four points of the screen (a quarter of the pixel each).
    volume.ResetInternal(kWidth, kHeight);
    render.ImageInternal().InitInternal(kWidth, kHeight, 4);
    // Sized once, three entries per pixel, because the chains hold pointers into it; a later
    // resize could move the entries and leave those pointers dangling.
    extra.resize(std::size_t(kWidth) * kHeight * (kFragments - 1));
    for (Int32 y = 0; y < kHeight; ++y) {
      for (Int32 x = 0; x < kWidth; ++x) {
        RenderFragment* f = volume.SlotInternal(x, y);
        // Pixels are square on the screen, as 800 / 3840 and 450 / 2160 are both about 0.208. The
        // 0.25 puts the first fragment in the middle of the pixel's first quarter.
        const Vector at = centre + u * (800.0 * (x + 0.25) / kWidth - 400) + v * (450.0 * (y + 0.25) / kHeight - 225);
        f->p = at;
        f->op = screen;
        // Integer division gives 16383, so a pixel's four weights add up to 65532.
        f->weight = 65535 / kFragments;
        for (int k = 1; k < kFragments; ++k) {
          RenderFragment& e = extra[(std::size_t(y) * kWidth + x) * (kFragments - 1) + (k - 1)];
          // Copies object and weight from the head, so both must be set before this loop.
          e = *f;
          // k = 1 moves half a pixel along u, 2 along v and 3 along both, which completes a 2 x 2
          // pattern.
          e.p = at + u * (0.5 * 800.0 / kWidth * (k & 1)) + v * (0.5 * 450.0 / kHeight * (k >> 1));
          // Inserted right behind the head, so the chain runs head, 3, 2, 1.
          e.next = f->next;
          f->next = &e;
        }
      }
    }
  }
  ~Frame() { testing::ResetHost(); }
};

void BM_LumaMapVideoPost4K(benchmark::State& state) {
  Frame frame;
  VideoPostStruct vps;
  vps.vp = kVideoPostCallRender;
  vps.render = &frame.render;
  vps.vd = &frame.volume;
  vps.doc = frame.doc;
  auto* data = frame.vp->GetNodeData<LumaMapVideoPost>();
  for (auto _ : state) benchmark::DoNotOptimize(data->Execute(frame.vp, &vps));
  // Items are fragments, 33,177,600 per iteration. The 64-bit iteration count comes first and
  // keeps the whole product in 64 bits.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight * kFragments);
}
BENCHMARK(BM_LumaMapVideoPost4K)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
