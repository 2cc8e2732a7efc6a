// The lit area of a document: which objects receive the beams, and what shadows them.
#include "lighting/scene_beam_coverage.h"

#include <gtest/gtest.h>

#include <functional>

#include "lighting/lux_scene_fixture.h"

namespace talvo {
namespace {

using namespace cinema;

class SceneBeamCoverageTest : public LuxSceneTest {
 protected:
  // A projector at the origin whose image is 4 m x 3 m on its screen plane.
  BaseObject* AddFourByThreeProjector() {
    BaseObject* op = AddProjector("Projector", {0, 0, 0});
    BaseContainer* bc = op->GetDataInstance();
    bc->SetFloat(kProjImageWidth, 400);
    bc->SetInt32(kProjCustomMatrixW, 1600);
    bc->SetInt32(kProjCustomMatrixH, 1200);
    Evaluate();
    return op;
  }

  // A rectangle of the size in the plane through the point, facing the projector, in the
  // document or under parent.
  PolygonObject* AddRectangle(BaseObject* projector, const Vector& centre, double width, double height,
                              BaseObject* parent = nullptr) {
    const ProjectorLightInfo info = Light(projector);
    const Vector u = info.matrix.v1 * (0.5 * width / Length(info.matrix.v1));
    const Vector v = info.matrix.v2 * (0.5 * height / Length(info.matrix.v2));
    PolygonObject* quad = PolygonObject::Alloc(4, 1);
    const Matrix to_local = parent ? Inverse(parent->GetMg()) : Matrix();
    Vector* p = quad->GetPointW();
    p[0] = to_local * (centre - u - v);
    p[1] = to_local * (centre + u - v);
    p[2] = to_local * (centre + u + v);
    p[3] = to_local * (centre - u + v);
    quad->GetPolygonW()[0] = {0, 1, 2, 3};
    doc_->InsertObject(quad, parent, nullptr);
    return quad;
  }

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

TEST_F(SceneBeamCoverageTest, AFullyLitScreenIsTheImageAreaAndAShadowTakesItsShare) {
  BaseObject* projector = AddFourByThreeProjector();
  const Vector centre = ImageCentre(projector);
  PolygonObject* screen = AddRectangle(projector, centre, 400, 300);
  EXPECT_NEAR(LitArea(), 12.0, 1e-6);
  // A larger screen is lit only where the image falls.
  screen->GetPointW()[0] = screen->GetPointR()[0] - Vector(300, 300, 0);
  screen->Message(kMsgUpdate);
  EXPECT_NEAR(LitArea(), 12.0, 1e-6);

  // A panel halfway covering the left half of the beam: the screen keeps its right half, and
  // the panel's own lit face (half the 2 m x 1.5 m cross-section there) counts too.
  const ProjectorLightInfo info = Light(projector);
  const Vector lens = info.matrix.off;
  const Vector halfway = lens + (centre - lens) * 0.5;
  const Vector left = info.matrix.v1 * (-1.0 / Length(info.matrix.v1));
  AddRectangle(projector, halfway + left * 150, 300, 400);
  EXPECT_NEAR(LitArea(), 6.0 + 1.5, 0.15);
}

TEST_F(SceneBeamCoverageTest, AStateKeptBetweenPassesSeesTheShadowMove) {
  // One probe state for every pass, as the Lux Meter keeps one: what cut the last pass's
  // segments must not decide the next pass's after the panel moves.
  BaseObject* projector = AddFourByThreeProjector();
  const Vector centre = ImageCentre(projector);
  AddRectangle(projector, centre, 400, 300);
  const ProjectorLightInfo info = Light(projector);
  const Vector lens = info.matrix.off;
  const Vector halfway = lens + (centre - lens) * 0.5;
  const Vector left = info.matrix.v1 * (-1.0 / Length(info.matrix.v1));
  PolygonObject* panel = AddRectangle(projector, halfway + left * 150, 300, 400);
  LuxProbeState state;
  const auto lit = [&] { return ComputeSceneBeamCoverage(state, doc_).area; };
  // The panel over the left half of the 2 m x 1.5 m beam there: 6 m² of the 4 m x 3 m screen
  // stay lit, and the panel's own lit face adds 1.5 m².
  EXPECT_NEAR(lit(), 6.0 + 1.5, 0.15);
  // Moved 10 m aside, out of the beam: the whole screen, 12 m².
  Matrix aside = panel->GetMg();
  aside.off = aside.off + left * 1000;
  panel->SetMg(aside);
  EXPECT_NEAR(lit(), 12.0, 1e-6);
  // Back over the right half: 7.5 m² again, the shadow on the other side.
  Matrix right = panel->GetMg();
  right.off = right.off - left * 1300;
  panel->SetMg(right);
  EXPECT_NEAR(lit(), 6.0 + 1.5, 0.15);
  // The same answers as a fresh state gives.
  LuxProbeState fresh;
  EXPECT_EQ(ComputeSceneBeamCoverage(fresh, doc_).area, lit());
}

TEST_F(SceneBeamCoverageTest, TheSignatureFollowsTheBeamsAndTheReceivers) {
  EXPECT_EQ(SceneBeamSignature(nullptr), kBeamSignatureStart);
  BaseObject* projector = AddFourByThreeProjector();
  PolygonObject* screen = AddRectangle(projector, ImageCentre(projector), 400, 300);
  const uint64_t first = SceneBeamSignature(doc_);
  EXPECT_EQ(SceneBeamSignature(doc_), first);

  screen->GetPointW()[0] = screen->GetPointR()[0] + Vector(1, 0, 0);
  screen->Message(kMsgUpdate);
  const uint64_t moved = SceneBeamSignature(doc_);
  EXPECT_NE(moved, first);

  projector->GetDataInstance()->SetFloat(kProjShiftV, 0.1);
  Evaluate();
  const uint64_t shifted = SceneBeamSignature(doc_);
  EXPECT_NE(shifted, moved);

  // An object that receives nothing leaves it as it is.
  BaseObject* sonde = BaseObject::Alloc(kSondeId);
  doc_->InsertObject(sonde, nullptr, nullptr);
  sonde->SetRelPos(Light(projector).matrix.v1 * (-2000.0 / Length(Light(projector).matrix.v1)));
  AddRectangle(projector, ImageCentre(projector), 10, 10, sonde);
  Evaluate();
  EXPECT_EQ(SceneBeamSignature(doc_), shifted);
}

}  // namespace
}  // namespace talvo
