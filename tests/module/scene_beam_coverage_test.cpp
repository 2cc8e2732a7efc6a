// The lit area of a document: which objects receive the beams, and what shadows them.
#include "projector/scene_beam_coverage.h"

#include <gtest/gtest.h>

#include <functional>

#include "lux_scene_fixture.h"

namespace talvo {
namespace {

using namespace cinema;

class SceneBeamCoverageTest : public LuxSceneTest {
 protected:
  double LitArea() {
    LuxProbeState state;
    const common_drave::BeamCoverageResult r = ComputeSceneBeamCoverage(state, doc_);
    EXPECT_FALSE(r.approximate);
    return r.area;
  }
};

// The image is kWidth wide at the screen, with the aspect 1080 / 1920; in square metres.
constexpr double kImageArea = 2.0 * 2.0 * 1080.0 / 1920.0;

TEST_F(SceneBeamCoverageTest, OnlyVisibleOrdinarySurfacesReceiveTheBeam) {
  BaseObject* op = AddProjector("P", {0, 0, 0});
  const ProjectorLightInfo info = Light(op);
  AddScreen(ImageCentre(op), info, 2000);
  ASSERT_NEAR(LitArea(), kImageArea, 1e-6);
  // A second screen halfway shadows the first wherever it is an occluder.
  const Vector halfway = info.matrix.off + info.matrix.v3 * (info.screen_distance / 2);
  struct Case {
    const char* what;
    std::function<void(PolygonObject*)> make;
    double lit;  // the whole image, a quarter of it on the nearer screen, or nothing
  } cases[] = {
      {"a visible screen", [](PolygonObject*) {}, kImageArea / 4},
      {"a hidden screen", [](PolygonObject* s) { s->SetEditorMode(kModeOff); }, kImageArea},
      {"a control object", [](PolygonObject* s) { s->SetBit(kBitControlObject); }, kImageArea},
      // Not lit itself, but it stands in the beam.
      {"a gate", [](PolygonObject* s) { s->MakeTag(kTagPolygonSelection)->SetName("diapo"); }, 0.0},
      // Under the projector: neither lit nor shadowing its own beam.
      {"a screen under the projector",
       [op](PolygonObject* s) {
         s->Remove();
         s->InsertUnder(op);
       },
       kImageArea},
      {"a screen under a Sonde",
       [this](PolygonObject* s) {
         BaseObject* sonde = BaseObject::Alloc(kSondeId);
         doc_->InsertObject(sonde, nullptr, nullptr);
         s->Remove();
         doc_->InsertObject(s, sonde, nullptr);
       },
       0.0},
  };
  for (const Case& c : cases) {
    PolygonObject* second = AddScreen(halfway, info, 2000);
    c.make(second);
    // A nearer screen takes the whole beam at half the distance: a quarter of the image's area.
    EXPECT_NEAR(LitArea(), c.lit, 0.02 * kImageArea) << c.what;
    BaseObject* top = second->GetUp() && second->GetUp() != op ? second->GetUp() : second;
    top->Remove();
    BaseObject::Free(top);
  }
}

TEST_F(SceneBeamCoverageTest, NoProjectorOrNoReceiverLightsNothing) {
  LuxProbeState state;
  EXPECT_EQ(ComputeSceneBeamCoverage(state, nullptr).area, 0.0);
  BaseObject* op = AddProjector("P", {0, 0, 0});
  EXPECT_EQ(LitArea(), 0.0);  // nothing to land on
  AddScreen(ImageCentre(op), Light(op), 2000);
  op->GetDataInstance()->SetInt32(kManagerActive, 0);
  Evaluate();
  EXPECT_EQ(LitArea(), 0.0);
}

}  // namespace
}  // namespace talvo
