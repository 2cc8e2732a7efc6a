// Camera mapping inside the host: map cameras follow the projector cameras and the receivers
// in their views carry camera-projection texture tags, kept in step incrementally.
#include "projector/map_cameras.h"

#include <gtest/gtest.h>

#include <vector>

#include "cinema/host_app.h"
#include "cinema/scene_file.h"
#include "module_fixture.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_scenehook.h"
#include "projector/projector_services.h"

namespace talvo {
namespace {

using namespace cinema;

// Gives each test an active document holding one projector, with camera mapping on and a first
// evaluation done, so its map camera exists before a panel is placed.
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
    // Preference 1050 switches the mapping on and off. Both preferences are set before the
    // projector is inserted, so the first evaluation already runs with them.
    SetProjectorPref(1050, 1);
    SetProjectorPref(1051, 0);  // every light goes to camera mapping
    projector_ = BaseObject::Alloc(kProjectorGeneratorId);
    doc_->InsertObject(projector_, nullptr, nullptr);
    Evaluate();
  }
  void Evaluate() {
    // Work queued by a pass runs in RunMainThreadJobs, and its changes to the scene are seen only
    // by the next pass. Several rounds let that exchange settle before a test looks at the result.
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
      cinema::host::RunMainThreadJobs();
    }
  }
  std::vector<BaseObject*> MapCameras(BaseObject* projector) {
    std::vector<BaseObject*> out;
    // Only direct children are visited, in sibling order; a camera deeper in the hierarchy is not
    // found.
    for (BaseObject* c = projector->GetDown(); c; c = c->GetNext())
      if (c->GetType() == kObjectCamera) out.push_back(c);
    return out;
  }
  // A 100 cm square facing the map camera, at a distance along its view (negative: behind).
  PolygonObject* AddPanel(double distance, double sideways = 0) {
    // Needs an existing map camera: at(0) throws when there is none.
    const Matrix m = MapCameras(projector_).at(0)->GetMg();
    // Dividing by the length strips any scale from the camera's axes, so distance and sideways
    // stay in scene units.
    const Vector x = m.v1 * (1 / Length(m.v1)), y = m.v2 * (1 / Length(m.v2)), z = m.v3 * (1 / Length(m.v3));
    PolygonObject* panel = PolygonObject::Alloc(4, 1);
    Vector* p = panel->GetPointW();
    // The corners lie along the camera's own axes while the panel keeps its default rotation,
    // which makes the square parallel to the image plane however the camera is turned.
    p[0] = x * -50.0 + y * -50.0, p[1] = x * -50.0 + y * 50.0, p[2] = x * 50.0 + y * 50.0, p[3] = x * 50.0 + y * -50.0;
    panel->GetPolygonW()[0] = {0, 1, 2, 3};
    // The panel goes in at the top level, so its relative position is also its global one.
    panel->SetRelPos(m.off + z * distance + x * sideways);
    doc_->InsertObject(panel, nullptr, nullptr);
    return panel;
  }
  // A tag counts as the module's when its container holds 1 under kProjectorGeneratorId; a texture
  // tag made by hand lacks that entry and is left out.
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
  // The fallback of -1 keeps a missing entry from passing as unit 0.
  EXPECT_EQ(map->GetDataInstance()->GetInt32(kProjStackUnitId, -1), 0);
  EXPECT_EQ(map->GetDataInstance()->GetInt32(kProjectorGeneratorId), 1);
  EXPECT_TRUE(map->GetNBit(78) && map->GetNBit(63));
  // The projector's own camera is looked up in its generated cache, whereas the map camera is a
  // real child in the scene.
  BaseObject* source = FindProjectorCamera(projector_->GetCache());
  ASSERT_NE(source, nullptr);
  EXPECT_LT(Length(map->GetMg().off - source->GetMg().off), 1e-4);
  EXPECT_EQ(map->GetDataInstance()->GetFloat(500), source->GetDataInstance()->GetFloat(500));
  Evaluate();
  // The vectors hold pointers, so equality means the same object survived, not an equal
  // replacement.
  EXPECT_EQ(MapCameras(projector_), cameras) << "an unchanged scene keeps its camera";
}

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
  // Comparing pointers shows that the tag was not removed and made again.
  EXPECT_EQ(MarkedTags(front), std::vector<BaseTag*>{tag}) << "the other receiver's tag is the same tag";

  // Moving one out of a still camera's view drops its tag at once, and only its tag.
  second->SetRelPos(second->GetMg().off - map->GetMg().v3 * (5000.0 / Length(map->GetMg().v3)));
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

TEST_F(MapCamerasTest, DuplicateModuleTagsAreDroppedAndUserTagsKept) {
  PolygonObject* front = AddPanel(1000);
  BaseTag* user = front->MakeTag(kTagTexture);
  // The user's tag gets the same value under 1004 as a module tag has, which leaves the mark as
  // the thing that tells them apart.
  user->GetDataInstance()->SetInt32(1004, 8);
  Evaluate();
  ASSERT_EQ(MarkedTags(front).size(), 1u);
  // The clone takes over the container and with it the mark, so it looks like a second module tag.
  // It is inserted behind the last tag to keep the user's tag first.
  BaseTag* copy = MarkedTags(front)[0]->GetClone();
  BaseTag* last = front->GetFirstTag();
  while (last->GetNext()) last = last->GetNext();
  front->InsertTag(copy, last);
  front->SetName("Front");

  // A scene saved with the duplicate: its first pass visits every object.
  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(text, &error);
  ASSERT_NE(loaded, nullptr) << error;
  InsertBaseDocument(loaded);
  SetActiveDocument(loaded);
  // Evaluate works on doc_, so it must point at the loaded scene. projector_ still belongs to the
  // first document and is not used from here on.
  doc_ = loaded;
  Evaluate();
  // Loading creates new objects, so the panel is found by name and not through the old pointer.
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
  doc_->InsertObject(own_camera, nullptr, nullptr);
  Evaluate();
  ASSERT_EQ(MarkedTags(front).size(), 1u);
  SetProjectorPref(1050, 0);
  Evaluate();
  EXPECT_TRUE(MarkedTags(front).empty());
  EXPECT_TRUE(MapCameras(projector_).empty());
  // Together with the next check this proves that the user's tag is the only one left.
  EXPECT_EQ(front->GetFirstTag(), user);
  EXPECT_EQ(user->GetNext(), nullptr);
  EXPECT_EQ(doc_->GetFirstObject(), own_camera) << "a camera without the mark stays";

  SetProjectorPref(1050, 1);
  Evaluate();
  EXPECT_EQ(MarkedTags(front).size(), 1u) << "on again: the full pass tags the receivers";
}

TEST_F(MapCamerasTest, FrustumPlanesBoundTheWindow) {
  // The eye sits at the origin looking along z, with the window given at distance 1. At z = 10 the
  // bounds grow to 5 sideways and 2.5 up or down, so x = 4.9 is inside while x = 5.1 and y = -2.6
  // are outside.
  const auto planes = BuildFrustumPlanes({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -0.5, 0.5, -0.25, 0.25);
  auto inside = [&](Vector q) {
    // Each plane is a normal plus an offset, and a point is inside when no plane gives a negative
    // value. Zero counts as inside, so for the eye itself to be rejected at least one plane must
    // be strictly negative there.
    for (const auto& p : planes)
      if (p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3] < 0) return false;
    return true;
  };
  struct Case {
    Vector q;
    bool in;
  } cases[] = {{{0, 0, 10}, true}, {{4.9, 2.4, 10}, true}, {{5.1, 0, 10}, false},
               {{0, -2.6, 10}, false}, {{0, 0, -1}, false}, {{0, 0, 0}, false}};
  for (const Case& c : cases) EXPECT_EQ(inside(c.q), c.in) << c.q.x << "," << c.q.y << "," << c.q.z;
}

}  // namespace
}  // namespace talvo
