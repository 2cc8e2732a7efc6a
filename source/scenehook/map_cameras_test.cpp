// Camera mapping inside the host: map cameras follow the projector cameras and the receivers
// in their views carry camera-projection texture tags, kept in step incrementally.
#include "scenehook/map_cameras.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "cinema/host_app.h"
#include "cinema/scene_file.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
#include "module_fixture.h"
#include "projector/projector_description.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "scenehook/projector_scenehook.h"
#include "shader/test_pattern_shader.h"
#include "shader/texture_shaders.h"

namespace talvo {
namespace {

using namespace cinema;

// Fixture whose tests begin with an active document holding one projector, camera mapping on and
// the scene already evaluated, so the map camera exists before the test body runs. Evaluate works
// on doc_, so a test that switches documents has to reassign it.
class MapCamerasTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorSceneHook());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    SetProjectorPref(1050, 1);
    SetProjectorPref(1051, 0);  // every light goes to camera mapping
    projector_ = BaseObject::Alloc(kProjectorGeneratorId);
    doc_->InsertObject(projector_, nullptr, nullptr);
    Evaluate();
  }
  // Alternates scene passes with queued main-thread jobs, so that what a job changes is seen by
  // the following pass. A failed ASSERT in here returns from this helper only, not from the test
  // that called it.
  void Evaluate() {
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
      cinema::host::RunMainThreadJobs();
    }
  }
  // Takes any camera among the direct children, marked or not, in sibling order. Without one the
  // list is empty and the at(0) used by callers throws.
  std::vector<BaseObject*> MapCameras(BaseObject* projector) {
    std::vector<BaseObject*> out;
    for (BaseObject* c = projector->GetDown(); c; c = c->GetNext())
      if (c->GetType() == kObjectCamera) out.push_back(c);
    return out;
  }
  // A 100 cm square facing the map camera, at a distance along its view (negative: behind).
  PolygonObject* AddPanel(double distance, double sideways = 0) {
    // The panel is placed from the map camera, so the projector must have been evaluated with
    // mapping on before this is called.
    const Matrix m = MapCameras(projector_).at(0)->GetMg();
    const Vector x = m.v1 * (1 / Length(m.v1)), y = m.v2 * (1 / Length(m.v2)), z = m.v3 * (1 / Length(m.v3));
    PolygonObject* panel = PolygonObject::Alloc(4, 1);
    Vector* p = panel->GetPointW();
    // The corners are laid out along the camera's axes, so the panel faces it while its own
    // rotation stays untouched.
    p[0] = x * -50.0 + y * -50.0, p[1] = x * -50.0 + y * 50.0, p[2] = x * 50.0 + y * 50.0, p[3] = x * 50.0 + y * -50.0;
    panel->GetPolygonW()[0] = {0, 1, 2, 3};
    // A relative position is a world position here because the panel goes in at the root, without
    // a parent.
    panel->SetRelPos(m.off + z * distance + x * sideways);
    doc_->InsertObject(panel, nullptr, nullptr);
    return panel;
  }
  // The mark is an entry keyed by the generator's id with value 1 in the tag's own container. Tags
  // come back as pointers in list order, so comparing two results tells a kept tag from an equal
  // one.
  static std::vector<BaseTag*> MarkedTags(const BaseObject* op) {
    std::vector<BaseTag*> out;
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
      if (t->GetType() == kTagTexture && t->GetDataInstance()->GetInt32(kProjectorGeneratorId) == 1) out.push_back(t);
    return out;
  }
  BaseDocument* doc_ = nullptr;
  BaseObject* projector_ = nullptr;
};

TEST_F(MapCamerasTest, AProjectorGetsOneMarkedMapCameraFollowingItsCamera) {
  const std::vector<BaseObject*> cameras = MapCameras(projector_);
  ASSERT_EQ(cameras.size(), 1u);
  BaseObject* map = cameras[0];
  EXPECT_EQ(map->GetName(), String("VT_MapCamera"));
  // The default of -1 tells a missing entry from unit 0.
  EXPECT_EQ(map->GetDataInstance()->GetInt32(kProjStackUnitId, -1), 0);
  EXPECT_EQ(map->GetDataInstance()->GetInt32(kProjectorGeneratorId), 1);
  EXPECT_TRUE(map->GetNBit(78) && map->GetNBit(63));
  BaseObject* source = FindProjectorCamera(projector_->GetCache());
  ASSERT_NE(source, nullptr);
  EXPECT_LT(Length(map->GetMg().off - source->GetMg().off), 1e-4);
  EXPECT_EQ(map->GetDataInstance()->GetFloat(500), source->GetDataInstance()->GetFloat(500));
  Evaluate();
  EXPECT_EQ(MapCameras(projector_), cameras) << "an unchanged scene keeps its camera";
}

TEST_F(MapCamerasTest, AMapCameraChangedByHandFollowsItsCameraAgainAtTheNextEvaluation) {
  // Fetched once for all cases. It points into the projector's cache, so it stays usable only
  // while that cache is not rebuilt, which the last assertion of each round checks.
  BaseObject* source = FindProjectorCamera(projector_->GetCache());
  ASSERT_NE(source, nullptr);
  struct Case {
    const char* what;
    void (*edit)(BaseObject* map);
  };
  const Case cases[] = {
      {"moved away",
       [](BaseObject* map) {
         Matrix m = map->GetMg();
         m.off = m.off + Vector{300, -40, 75};
         map->SetMg(m);
       }},
      {"turned",
       [](BaseObject* map) {
         Matrix m = HPBToMatrix({0.4, 0.1, 0});
         m.off = map->GetMg().off;
         map->SetMg(m);
       }},
      {"given another focal length",
       [](BaseObject* map) {
         map->GetDataInstance()->SetFloat(500, 12.5);
         map->SetDirty(kDirtyData);
       }},
      {"deleted",
       [](BaseObject* map) {
         map->Remove();
         BaseObject::Free(map);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Looked up again in each round, since the camera of the previous round may have been freed by
    // its edit.
    c.edit(MapCameras(projector_).at(0));
    Evaluate();
    const std::vector<BaseObject*> cameras = MapCameras(projector_);
    ASSERT_EQ(cameras.size(), 1u);
    const Matrix a = cameras[0]->GetMg(), b = source->GetMg();
    EXPECT_LT(Length(a.off - b.off), 1e-4);
    EXPECT_LT(Length(a.v3 - b.v3), 1e-7);
    EXPECT_LT(Length(a.v1 - b.v1), 1e-7);
    EXPECT_EQ(cameras[0]->GetDataInstance()->GetFloat(500), source->GetDataInstance()->GetFloat(500));
    ASSERT_EQ(FindProjectorCamera(projector_->GetCache()), source) << "the projector was not rebuilt";
  }
}

// One scene goes through adding, moving and removing a receiver. After each step front's tag is
// compared by pointer with the one first made, so rebuilding tags is told apart from keeping them.
TEST_F(MapCamerasTest, ReceiversInTheViewCarryTagsKeptInStepOneByOne) {
  PolygonObject* front = AddPanel(1000);
  PolygonObject* behind = AddPanel(-1000);
  Evaluate();
  BaseObject* map = MapCameras(projector_).at(0);
  ASSERT_EQ(MarkedTags(front).size(), 1u);
  EXPECT_TRUE(MarkedTags(behind).empty()) << "behind the camera";
  BaseTag* tag = MarkedTags(front)[0];
  const BaseContainer* bc = tag->GetDataInstance();
  EXPECT_EQ(bc->GetInt32(1004), 8);
  EXPECT_EQ(bc->GetLink(1017, doc_), map);
  EXPECT_EQ(bc->GetLink(1010, doc_), projector_->GetDataInstance()->GetLink(kProjSlideMaterial, doc_));
  EXPECT_DOUBLE_EQ(bc->GetFloat(1018), 16.0 / 9.0);

  // Adding a receiver tags it alone.
  PolygonObject* second = AddPanel(1500, 20);
  Evaluate();
  ASSERT_EQ(MarkedTags(second).size(), 1u);
  EXPECT_EQ(MarkedTags(front), std::vector<BaseTag*>{tag}) << "the other receiver's tag is the same tag";

  // Moving one out of a still camera's view drops its tag at once, and only its tag.
  second->SetRelPos(second->GetMg().off - map->GetMg().v3 * (5000.0 / Length(map->GetMg().v3)));
  // The panel has gone from 1500 in front of the camera to 3500 behind it while the camera itself
  // has not changed: the tag must go because of the receiver's move alone.
  Evaluate();
  EXPECT_TRUE(MarkedTags(second).empty());
  EXPECT_EQ(MarkedTags(front), std::vector<BaseTag*>{tag});

  // Removing a receiver leaves the others alone.
  second->Remove();
  BaseObject* gone = second;
  BaseObject::Free(gone);
  Evaluate();
  EXPECT_EQ(MarkedTags(front), std::vector<BaseTag*>{tag});
}

TEST_F(MapCamerasTest, TagsAddedToOneReceiverInOnePassFollowItsOwnTagsInTheProjectorsOrder) {
  PolygonObject* front = AddPanel(1000);
  BaseTag* user = front->MakeTag(kTagTexture);
  // Two more projectors where the first stands: the panel is inside all three map cameras.
  BaseObject* second = static_cast<BaseObject*>(projector_->GetClone());
  BaseObject* third = static_cast<BaseObject*>(projector_->GetClone());
  // Each clone is inserted after the one before it, giving the object order projector_, second,
  // third that the tags are checked against.
  doc_->InsertObject(second, nullptr, projector_);
  doc_->InsertObject(third, nullptr, second);
  Evaluate();
  const std::vector<BaseTag*> marked = MarkedTags(front);
  ASSERT_EQ(marked.size(), 3u);
  EXPECT_EQ(front->GetFirstTag(), user) << "the user's tag stays first";
  EXPECT_EQ(user->GetNext(), marked[0]);
  EXPECT_EQ(marked[0]->GetNext(), marked[1]);
  EXPECT_EQ(marked[1]->GetNext(), marked[2]);
  EXPECT_EQ(marked[2]->GetNext(), nullptr);
  BaseObject* projectors[] = {projector_, second, third};
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(marked[i]->GetDataInstance()->GetLink(1017, doc_), MapCameras(projectors[i]).at(0)) << "tag " << i;
}

TEST_F(MapCamerasTest, DuplicateModuleTagsAreDroppedAndUserTagsKept) {
  PolygonObject* front = AddPanel(1000);
  BaseTag* user = front->MakeTag(kTagTexture);
  // Gives the user's tag the same 1004 value as the module's tags, so that this entry cannot tell
  // them apart and the mark has to.
  user->GetDataInstance()->SetInt32(1004, 8);
  Evaluate();
  ASSERT_EQ(MarkedTags(front).size(), 1u);
  BaseTag* copy = MarkedTags(front)[0]->GetClone();
  BaseTag* last = front->GetFirstTag();
  while (last->GetNext()) last = last->GetNext();
  front->InsertTag(copy, last);
  // Pointers do not carry over to the loaded document; the name is how the panel is found there.
  front->SetName("Front");

  // A scene saved with the duplicate: its first pass visits every object.
  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(text, &error);
  ASSERT_NE(loaded, nullptr) << error;
  InsertBaseDocument(loaded);
  SetActiveDocument(loaded);
  // Evaluate works on doc_, so it must be switched first. projector_, front and user still belong
  // to the earlier document and are not used below.
  doc_ = loaded;
  Evaluate();
  BaseObject* panel = loaded->SearchObject("Front");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(MarkedTags(panel).size(), 1u) << "one tag per map camera";
  ASSERT_NE(panel->GetFirstTag(), nullptr);
  EXPECT_NE(panel->GetFirstTag()->GetDataInstance()->GetInt32(kProjectorGeneratorId), 1) << "the user's own tag stays";
}

TEST_F(MapCamerasTest, TurningTheModeOffRemovesWhatItAddedAndNothingElse) {
  PolygonObject* front = AddPanel(1000);
  BaseTag* user = front->MakeTag(kTagTexture);
  BaseObject* own_camera = BaseObject::Alloc(kObjectCamera);
  // Inserted at the root with no predecessor, so it becomes the document's first object, which the
  // check after switching the mode off relies on.
  doc_->InsertObject(own_camera, nullptr, nullptr);
  Evaluate();
  ASSERT_EQ(MarkedTags(front).size(), 1u);
  SetProjectorPref(1050, 0);
  Evaluate();
  EXPECT_TRUE(MarkedTags(front).empty());
  EXPECT_TRUE(MapCameras(projector_).empty());
  EXPECT_EQ(front->GetFirstTag(), user);
  EXPECT_EQ(user->GetNext(), nullptr);
  EXPECT_EQ(doc_->GetFirstObject(), own_camera) << "a camera without the mark stays";

  SetProjectorPref(1050, 1);
  Evaluate();
  EXPECT_EQ(MarkedTags(front).size(), 1u) << "on again: the full pass tags the receivers";
}

// The viewport shows the projector's test card on a receiver by camera projection: seen from
// the map camera's place with twice its field of view, the card fills the middle half of the
// picture, block by block as the card's own picture has it, and the rest of the receiver keeps
// its plain colour.
TEST(MapCamerasPictureTest, TheViewShowsTheProjectorsCardOnAReceiverInsideTheMapCameraOnly) {
  cinema::testing::ResetHost();
  cinema::host::SetPluginFolder(Filename(TALVO_PLUGIN_DIR));  // the card's font
  ASSERT_TRUE(RegisterAmGadgets());
  ASSERT_TRUE(RegisterProjectorGenerator());
  ASSERT_TRUE(RegisterProjectorSceneHook());
  ASSERT_TRUE(RegisterTestPatternShader());
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  SetProjectorPref(1050, 1);
  SetProjectorPref(1051, 0);
  BaseObject* projector = BaseObject::Alloc(kProjectorGeneratorId);
  projector->SetName("Projector 01");  // its card carries the name: the card reads one way only
  doc->InsertObject(projector, nullptr, nullptr);
  auto evaluate = [&] {
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(doc->ExecutePasses(false, true, true));
      cinema::host::RunMainThreadJobs();
    }
  };
  evaluate();
  BaseObject* map = nullptr;
  for (BaseObject* c = projector->GetDown(); c; c = c->GetNext())
    if (c->GetType() == kObjectCamera) map = c;
  ASSERT_NE(map, nullptr);
  const BaseContainer& mc = *map->GetDataInstance();
  // The geometry below has no term for these two entries, so it only holds while both are 0.
  ASSERT_EQ(mc.GetFloat(1118), 0.0);
  ASSERT_EQ(mc.GetFloat(1119), 0.0);
  const double focal = mc.GetFloat(500), aperture = mc.GetFloat(1006);
  // A receiver four picture widths wide, facing the map camera at 10 m.
  const Matrix m = map->GetMg();
  const Vector x = m.v1 * (1 / Length(m.v1)), y = m.v2 * (1 / Length(m.v2)), z = m.v3 * (1 / Length(m.v3));
  // At distance d the camera sees a width of d * aperture / focal, so four widths at 1000 cm give
  // a half size of 2 * 1000 * aperture / focal. With focal and aperture both 36, one picture is
  // 1000 wide and half is 2000.
  const double half = 2 * 1000 * aperture / focal;
  PolygonObject* screen = PolygonObject::Alloc(4, 1);
  Vector* p = screen->GetPointW();
  p[0] = x * -half + y * -half, p[1] = x * -half + y * half, p[2] = x * half + y * half, p[3] = x * half + y * -half;
  screen->GetPolygonW()[0] = {0, 1, 2, 3};
  screen->SetRelPos(m.off + z * 1000.0);
  doc->InsertObject(screen, nullptr, nullptr);
  BaseObject* eye = BaseObject::Alloc(kObjectCamera);
  eye->SetMg(Matrix{m.off, x, y, z});
  // Half the focal length at the same aperture doubles the width seen, to two map pictures. The
  // receiver is four wide, so it still covers the whole view, and the pixels sampled outside the
  // card fall on it.
  eye->GetDataInstance()->SetFloat(500, focal / 2);
  eye->GetDataInstance()->SetFloat(1006, aperture);
  doc->InsertObject(eye, nullptr, nullptr);
  evaluate();
  BaseDraw* bd = doc->GetActiveBaseDraw();
  bd->SetSceneCamera(eye);
  constexpr Int32 kW = 640, kH = 360;
  bd->SetFrame(kW, kH);
  BaseBitmap* view = BaseBitmap::Alloc();
  ASSERT_TRUE(RenderView(doc, bd, view));
  BaseShader* card = FindTestPatternShader(
      static_cast<const BaseMaterial*>(projector->GetDataInstance()->GetLink(kProjSlideMaterial, doc)));
  ASSERT_NE(card, nullptr);
  common_drave::mire::CardSettings settings;
  ASSERT_TRUE(ReadTestPatternSettings(card, settings));
  const double cw = settings.disp_w, ch = settings.disp_h;

  // Blocks of 10 x 10 view pixels over the card's part of the view: x 160..480, y 90..270.
  constexpr Int32 kBlock = 10, kX0 = kW / 4, kY0 = kH / 4;
  std::vector<CardPoint> points;
  // Samples are taken at pixel centres, row by row, each with the card width that one pixel
  // covers. For a card 1920 wide that is 1920 / 320 = 6, and the first sample lies at 3.
  for (Int32 py = kY0; py < kY0 + kH / 2; ++py)
    for (Int32 px = kX0; px < kX0 + kW / 2; ++px)
      points.push_back({(px + 0.5 - kX0) / (kW / 2) * cw, (py + 0.5 - kY0) / (kH / 2) * ch, cw / (kW / 2)});
  std::vector<std::array<double, 3>> colours;
  ASSERT_TRUE(CardSamples(card, points, false, colours));
  double worst = 0, spread = 0, first = -1;
  for (Int32 by = 0; by < kH / 2; by += kBlock)
    for (Int32 bx = 0; bx < kW / 2; bx += kBlock) {
      double seen = 0, expected = 0;
      for (Int32 j = by; j < by + kBlock; ++j)
        for (Int32 i = bx; i < bx + kBlock; ++i) {
          Int32 r = 0, g = 0, b = 0;
          view->GetPixel(kX0 + i, kY0 + j, &r, &g, &b);
          const auto& c = colours[std::size_t(j) * (kW / 2) + std::size_t(i)];
          seen += r + g + b;
          expected += 255 * (c[0] + c[1] + c[2]);
        }
      // Three channels times 100 pixels make 300 values a block, so dividing by this turns the
      // sums into mean levels.
      const double n = 3.0 * kBlock * kBlock;
      worst = std::max(worst, std::abs(seen - expected) / n);
      // The -1 means no block has been seen yet; spread becomes the largest distance from the
      // first block's mean. A card of one flat tone would leave it at 0, and a misplaced card
      // would then match as well.
      if (first < 0) first = expected / n;
      spread = std::max(spread, std::abs(expected / n - first));
    }
  EXPECT_GT(spread, 10) << "the card has features to compare";
  EXPECT_LT(worst, 4) << "block means of the view against the card's picture, in levels";
  // Outside the map camera's picture the receiver shows its own grey (lit head on).
  for (auto [px, py] : {std::pair{40, 180}, std::pair{600, 180}, std::pair{320, 30}, std::pair{320, 330}}) {
    // 40 and 600 lie left and right of the card's 160..480, 30 and 330 above and below its
    // 90..270, so each side is sampled once.
    Int32 r = 0, g = 0, b = 0;
    view->GetPixel(px, py, &r, &g, &b);
    EXPECT_EQ(r, 153) << px << "," << py;
    EXPECT_EQ(g, 153);
    EXPECT_EQ(b, 153);
  }
  BaseBitmap::Free(view);
  cinema::testing::ResetHost();
}

TEST_F(MapCamerasTest, FrustumPlanesBoundTheWindow) {
  const auto planes = BuildFrustumPlanes({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -0.5, 0.5, -0.25, 0.25);
  // A point is inside when its signed value against every plane is at least 0, so the planes face
  // inwards and points on a plane count as inside.
  auto inside = [&](Vector q) {
    for (const auto& p : planes)
      if (p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3] < 0) return false;
    return true;
  };
  // The window is given at distance 1, so at depth 10 it spans -5..5 by -2.5..2.5: 4.9 and 2.4 are
  // in, 5.1 and -2.6 are out. The last case is the apex, where planes through the window's edges
  // give 0 and would let it in, so a further plane has to shut it out.
  struct Case {
    Vector q;
    bool in;
  } cases[] = {{{0, 0, 10}, true}, {{4.9, 2.4, 10}, true}, {{5.1, 0, 10}, false},
               {{0, -2.6, 10}, false}, {{0, 0, -1}, false}, {{0, 0, 0}, false}};
  for (const Case& c : cases) EXPECT_EQ(inside(c.q), c.in) << c.q.x << "," << c.q.y << "," << c.q.z;
}

}  // namespace
}  // namespace talvo
