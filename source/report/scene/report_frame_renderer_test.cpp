// Report frames rendered on a clone of the document: the cameras the keys name, the top view's
// framing, projector switching in the clone only, and the exact failure texts.
#include "report/scene/report_frame_renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cinema/render.h"
#include "cinema/scene_file.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"
#include "projector/projector_switches.h"
#include "report/scene/report_sample_fixture.h"
#include "report/scene/report_scene_data.h"
#include "scenehook/projector_scenehook.h"

using namespace cinema;
using namespace talvo;

namespace {

// Expected both when the object a key names cannot be found and when the text is not a known kind
// of key.
constexpr const char* kGone = "The camera of this frame is no longer in the scene.";

// FNV-1a over the picture's pixels: equal pictures give equal digests.
uint64_t Digest(const BaseBitmap& bitmap) {
  // Starts at the 64-bit FNV offset basis; each byte is xored in before the multiplication by the
  // FNV prime, so the order of bytes counts and overflow wraps modulo 2^64. Width and height are
  // not hashed, so compare digests only between pictures of one size, as the tests do with 96 x
  // 54.
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : bitmap.RgbInternal()) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

// Owns the picture and frees it through BaseBitmap::Free, the host's own release call, instead of
// delete. The failure text starts empty, as RenderReportFrame demands of its caller.
struct Rendered {
  std::unique_ptr<BaseBitmap, void (*)(BaseBitmap*)> bitmap{nullptr, [](BaseBitmap* b) { BaseBitmap::Free(b); }};
  std::string failure;
};

// Fixes quality at 0 and the engine override at -1 (none), so a test names just what it varies.
// The pattern lists stand in the order on, then off, and a limit of 0 lets the render run without
// a time limit.
Rendered Render(const BaseDocument* doc, const std::string& key, Int32 w = 64, Int32 h = 36,
                const std::string& solo = {}, const std::vector<std::string>& on = {},
                const std::vector<std::string>& off = {}, double limit = 0) {
  Rendered r;
  r.bitmap.reset(RenderReportFrame(doc, key, w, h, 0, on, r.failure, limit, -1, solo, off));
  return r;
}

TEST(ReportFrameRendererTest, NothingToRenderWithoutADocumentASizeOrTheMainThread) {
  cinema::testing::ResetHost();
  BaseDocument* doc = BaseDocument::Alloc();
  struct Case {
    const BaseDocument* doc;
    Int32 w, h;
    bool main;
  };
  // Each case breaks one precondition and keeps the others valid: no document, zero width, zero
  // height, negative width, wrong thread. All five must end in the same text.
  for (const Case c : {Case{nullptr, 64, 36, true}, Case{doc, 0, 36, true}, Case{doc, 64, 0, true},
                       Case{doc, -5, 36, true}, Case{doc, 64, 36, false}}) {
    cinema::testing::SetMainThreadOverride(c.main);
    const Rendered r = Render(c.doc, "top", c.w, c.h);
    EXPECT_EQ(r.bitmap, nullptr);
    EXPECT_EQ(r.failure, "Nothing to render.") << c.w << " x " << c.h;
  }
  // Drops the override so that the thread check works normally again for the code that follows.
  cinema::testing::SetMainThreadOverride(std::nullopt);
  EXPECT_EQ(doc->GetFirstObject(), nullptr);  // nothing was inserted into the user's document
  BaseDocument::Free(doc);
  cinema::testing::ResetHost();
}

#if defined(TALVO_SAMPLE_DATABASE) && defined(TALVO_SAMPLE_SCENE) && defined(TALVO_PLUGIN_DIR)

using FrameRendererTest = ReportSampleTest;

TEST_F(FrameRendererTest, EveryKindOfKeyRendersItsCameraAtTheSizeAsked) {
  // Read before the first render, so the comparison at the end covers every render in this test.
  const UInt32 dirty = sample_->GetDirty();
  const Rendered camera = Render(sample_, CameraKey(), 96, 54);
  ASSERT_NE(camera.bitmap, nullptr) << camera.failure;
  EXPECT_TRUE(camera.failure.empty());
  EXPECT_EQ(camera.bitmap->GetBw(), 96);
  EXPECT_EQ(camera.bitmap->GetBh(), 54);
  const Rendered top = Render(sample_, "top", 96, 54);
  const Rendered lens = Render(sample_, keys_[0], 96, 54);
  ASSERT_NE(top.bitmap, nullptr) << top.failure;
  ASSERT_NE(lens.bitmap, nullptr) << lens.failure;
  EXPECT_NE(Digest(*top.bitmap), Digest(*camera.bitmap));
  EXPECT_NE(Digest(*lens.bitmap), Digest(*camera.bitmap));
  EXPECT_NE(Digest(*lens.bitmap), Digest(*top.bitmap));

  // "view" looks through the active view's scene camera, else its editor camera.
  const Rendered editor = Render(sample_, "view", 96, 54);
  ASSERT_NE(editor.bitmap, nullptr) << editor.failure;
  EXPECT_NE(Digest(*editor.bitmap), Digest(*camera.bitmap));
  // Changes the view, not the object tree. From here "view" must give the same pixels as the
  // camera's own key, whereas the editor camera gave different ones above.
  sample_->GetActiveBaseDraw()->SetSceneCamera(camera_);
  const Rendered view = Render(sample_, "view", 96, 54);
  ASSERT_NE(view.bitmap, nullptr) << view.failure;
  EXPECT_EQ(Digest(*view.bitmap), Digest(*camera.bitmap));

  // The user's document is left as it was: no camera or light added, nothing marked changed.
  EXPECT_EQ(sample_->GetDirty(), dirty);
  // GetNext walks siblings without descending, so 7 is the number of top-level objects in the
  // sample scene.
  int objects = 0;
  for (BaseObject* op = sample_->GetFirstObject(); op; op = op->GetNext()) ++objects;
  EXPECT_EQ(objects, 7);
}

TEST_F(FrameRendererTest, KeysWhoseCameraIsGone) {
  const std::string unbuilt_key = [&] {
    BaseObject* fresh = BaseObject::Alloc(kProjectorGeneratorId);
    sample_->InsertObject(fresh, nullptr, nullptr);  // never evaluated: no generated camera
    return "proj:" + Hex16(HashObjectGuid(fresh));
  }();
  struct Case {
    std::string key, failure;
  };
  // The unbuilt projector is the one case whose object is in the scene, which is why it gets a
  // text of its own that tells the user what to do.
  const Case cases[] = {
      {"cam:0000000000000000", kGone},
      {"proj:0000000000000000", kGone},
      {"camera", kGone},
      {"", kGone},
      {unbuilt_key, "This projector has no camera yet: select it once so it is built."},
  };
  for (const Case& c : cases) {
    const Rendered r = Render(sample_, c.key);
    EXPECT_EQ(r.bitmap, nullptr) << c.key;
    EXPECT_EQ(r.failure, c.failure) << c.key;
  }
  // The same keys once their objects were deleted.
  const std::string camera_key = CameraKey(), projector_key = keys_[0];
  // Both keys were copied beforehand because CameraKey reads camera_, which dangles after this
  // loop. Remove comes before Free so that the document's object list never links to freed memory.
  for (BaseObject* gone : {camera_, sample_->SearchObject(String("Projector 01"))}) {
    gone->Remove();
    BaseObject::Free(gone);
  }
  for (const std::string& key : {camera_key, projector_key}) EXPECT_EQ(Render(sample_, key).failure, kGone) << key;
}

TEST_F(FrameRendererTest, RenderFailuresGiveTheirTexts) {
  struct Case {
    Int32 result;
    UInt32 duration_ms;
    double limit;
    std::string failure;
  };
  // An exceeded limit takes precedence over the result code: out of memory after 121 s of an
  // allowed 120 reports the time, and after 0 s the code. A user break at 119 s is a plain cancel,
  // and with a limit of 0 even 500 s is not too long.
  const Case cases[] = {
      {kRenderResultUserBreak, 121000, 120, "The render took longer than 120 s and was stopped."},
      {kRenderResultUserBreak, 119000, 120, "Render cancelled."},
      {kRenderResultUserBreak, 500000, 0, "Render cancelled."},
      {kRenderResultOutOfMemory, 121000, 120, "The render took longer than 120 s and was stopped."},
      {kRenderResultOutOfMemory, 0, 120, "The render failed (code 1)."},
      {-7, 0, 0, "The render failed (code -7)."},
  };
  // The start lies 4096 ticks below 2^32, so a render of 121000 ms ends at a small tick value.
  // Unsigned 32-bit subtraction of the two still gives 121000, while comparing the raw values
  // would not.
  cinema::testing::UseFakeClock(0xFFFFF000u);  // the limit is measured across the timer's wrap-around
  for (const Case& c : cases) {
    cinema::testing::InjectRenderResult(c.result, c.duration_ms);
    const Rendered r = Render(sample_, CameraKey(), 64, 36, {}, {}, {}, c.limit);
    EXPECT_EQ(r.bitmap, nullptr);
    EXPECT_EQ(r.failure, c.failure) << c.result << " after " << c.duration_ms;
  }
  // Puts the real clock back, since the next test depends on time that truly passes.
  cinema::testing::UseRealClock();
}

TEST_F(FrameRendererTest, ARealRenderOverItsLimitIsStoppedByItsBreakTest) {
  // The picture has 230400 pixels, a hundred times the default 64 x 36, so that the render
  // outlasts half a millisecond. The text gives whole seconds, so 0.0005 appears as 0 s, which
  // does not mean that no limit was set.
  const Rendered r = Render(sample_, CameraKey(), 640, 360, {}, {}, {}, 0.0005);
  EXPECT_EQ(r.bitmap, nullptr);
  EXPECT_EQ(r.failure, "The render took longer than 0 s and was stopped.");
}

TEST_F(FrameRendererTest, TheCloneKeepsTheProjectorsIdentitySoSoloAndPatternsReachIt) {
  BaseDocument* clone = sample_->GetClone();
  ASSERT_NE(clone, nullptr);
  std::vector<std::string> clone_keys;
  for (BaseObject* op : ListProjectorsInDocument(clone)) clone_keys.push_back("proj:" + Hex16(HashObjectGuid(op)));
  BaseDocument::Free(clone);
  // Compares order as well as identity. Solo and pattern keys are made from the user's document
  // but looked up in the clone, so a clone with new identifiers would match none of them.
  EXPECT_EQ(clone_keys, keys_);

  // Each solo frame switches the other projector off in the clone: three different pictures.
  const Rendered both = Render(sample_, CameraKey(), 96, 54);
  const Rendered first = Render(sample_, CameraKey(), 96, 54, keys_[0]);
  const Rendered second = Render(sample_, CameraKey(), 96, 54, keys_[1]);
  // Stops here if a picture is missing, because the digests below dereference all three.
  ASSERT_TRUE(both.bitmap && first.bitmap && second.bitmap);
  EXPECT_NE(Digest(*first.bitmap), Digest(*both.bitmap));
  EXPECT_NE(Digest(*second.bitmap), Digest(*both.bitmap));
  EXPECT_NE(Digest(*first.bitmap), Digest(*second.bitmap));
  // The test pattern switched off gives the flat white slide: another picture again.
  const Rendered plain = Render(sample_, CameraKey(), 96, 54, {}, {}, keys_);
  ASSERT_NE(plain.bitmap, nullptr);
  EXPECT_NE(Digest(*plain.bitmap), Digest(*both.bitmap));
  // The user's projectors keep their switches.
  for (BaseObject* op : ListProjectorsInDocument(sample_)) {
    // The default is true, so a switch that was never stored passes too; the check fails only if a
    // render wrote false into the user's projector.
    EXPECT_TRUE(op->GetDataInstance()->GetBool(kManagerActive, true));
    EXPECT_TRUE(op->GetDataInstance()->GetBool(kManagerSlide, true));
  }
}

class TopViewTest : public ProjectorStateTest {};

// The steps build on one document that is never emptied: nothing, then geometry, then a projector
// as well. Each framing line is read before the next build, because it describes the last framing
// only.
TEST_F(TopViewTest, FramesTheProjectorsOrTheGeometryOrADefaultBox) {
  Matrix m;
  // No projector and no geometry: the default box.
  BaseObject* cam = BuildTopViewCamera(doc_, 1.6, m);
  ASSERT_NE(cam, nullptr);
  // The camera belongs to the caller and is released here. The matrix was written to m separately,
  // so it stays usable without the camera.
  BaseObject::Free(cam);
  EXPECT_NE(TopViewFramingLine().find("bounds (-500, -500, -500) to (500, 500, 500), centre (0, 0, 0)"),
            std::string::npos)
      << TopViewFramingLine();

  // Geometry only: a null is skipped but its cube child is framed, unwidened.
  BaseObject* null = BaseObject::Alloc(kObjectNull);
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  // Half of 200 x 100 x 50 on each side of the centre at x = 1000 gives 900 to 1100, -50 to 50 and
  // -25 to 25, the bounds expected below.
  cube->GetDataInstance()->SetVector(1100, Vector{200, 100, 50});
  doc_->InsertObject(null, nullptr, nullptr);
  doc_->InsertObject(cube, null, nullptr);
  cube->SetMg(Matrix{Vector{1000, 0, 0}});
  cam = BuildTopViewCamera(doc_, 1.6, m);
  BaseObject::Free(cam);
  EXPECT_NE(TopViewFramingLine().find("bounds (900, -50, -25) to (1100, 50, 25), centre (1000, 0, 0)"),
            std::string::npos)
      << TopViewFramingLine();

  // One projector at (0, 300, 0) without a target at 16:9: the projector frames the view.
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  op->GetDataInstance()->SetVector(kProjLensPoint, Vector{0, 300, 0});
  doc_->InsertObject(op, nullptr, nullptr);
  cam = BuildTopViewCamera(doc_, 16.0 / 9.0, m);
  ASSERT_NE(cam, nullptr);
  EXPECT_NEAR(m.off.x, 0, 1e-9);
  // The camera is 2133.333 above the projector's height of 300. From there a 36 mm aperture at 100
  // mm focal length sees 768 across and, at 16:9, 432 in depth: the 400 of the bounds plus 8 %.
  // Depth is the tighter side here. The tolerance allows for the rounded expected value.
  EXPECT_NEAR(m.off.y, 2433.333, 1e-3);
  EXPECT_NEAR(m.off.z, 0, 1e-9);
  EXPECT_NEAR(m.v3.y, -1, 1e-12);  // looking straight down
  EXPECT_EQ(TopViewFramingLine(),
            "bounds (-200, 300, -200) to (200, 300, 200), centre (0, 300, 0), camera at (0, 2433, 0) (2133 cm "
            "back), focal read back 100.0 mm, aperture 36.0 mm, looking along (0, -100, 0)");
  BaseObject::Free(cam);
}

#endif

}  // namespace
