// The lit area of a document's surfaces under its projectors' beams, and its signature.
#include "projector/scene_beam_coverage.h"

#include <gtest/gtest.h>

#include "lux_scene_fixture.h"

namespace {

using namespace cinema;
using talvo::ComputeSceneBeamCoverage;

class SceneBeamCoverageTest : public LuxSceneTest {
 protected:
  // A projector at the origin whose image is 4 m x 3 m on its screen plane.
  BaseObject* AddFourByThreeProjector() {
    BaseObject* op = AddProjector("Projector", {0, 0, 0});
    BaseContainer* bc = op->GetDataInstance();
    bc->SetFloat(talvo::kProjImageWidth, 400);
    bc->SetInt32(talvo::kProjCustomMatrixW, 1600);
    bc->SetInt32(talvo::kProjCustomMatrixH, 1200);
    Evaluate();
    return op;
  }

  // A rectangle of the size in the plane through the point, facing the projector, in the
  // document or under parent.
  PolygonObject* AddRectangle(BaseObject* projector, const Vector& centre, double width, double height,
                              BaseObject* parent = nullptr) {
    const talvo::ProjectorLightInfo info = Light(projector);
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
    talvo::LuxProbeState state;
    const common_drave::BeamCoverageResult r = ComputeSceneBeamCoverage(state, doc_);
    EXPECT_FALSE(r.approximate);
    return r.lit_area;
  }
};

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
  const talvo::ProjectorLightInfo info = Light(projector);
  const Vector lens = info.matrix.off;
  const Vector halfway = lens + (centre - lens) * 0.5;
  const Vector left = info.matrix.v1 * (-1.0 / Length(info.matrix.v1));
  AddRectangle(projector, halfway + left * 150, 300, 400);
  EXPECT_NEAR(LitArea(), 6.0 + 1.5, 0.15);
}

TEST_F(SceneBeamCoverageTest, OnlyVisibleReceiversOutsideProjectorsAndSondesCount) {
  BaseObject* projector = AddFourByThreeProjector();
  const Vector centre = ImageCentre(projector);
  EXPECT_EQ(LitArea(), 0.0);  // its own body and lens never receive

  // Under a Sonde (itself out of the beam), under the projector, hidden, a control object, a
  // gate: none counts.
  BaseObject* sonde = BaseObject::Alloc(talvo::kSondeId);
  doc_->InsertObject(sonde, nullptr, nullptr);
  sonde->SetRelPos(Light(projector).matrix.v1 * (-2000.0 / Length(Light(projector).matrix.v1)));
  AddRectangle(projector, centre, 400, 300, sonde);
  AddRectangle(projector, centre, 400, 300, projector);
  PolygonObject* hidden = AddRectangle(projector, centre, 400, 300);
  hidden->SetEditorMode(kModeOff);
  PolygonObject* control = AddRectangle(projector, centre, 400, 300);
  control->SetBit(kBitControlObject);
  PolygonObject* gate = AddRectangle(projector, centre, 400, 300);
  gate->MakeTag(kTagPolygonSelection)->SetName("diapo");
  Evaluate();
  EXPECT_EQ(LitArea(), 0.0);

  // A hidden group's visible child counts; switching the projector off lights nothing.
  BaseObject* group = BaseObject::Alloc(kObjectNull);
  doc_->InsertObject(group, nullptr, nullptr);
  group->SetEditorMode(kModeOff);
  PolygonObject* child = AddRectangle(projector, centre, 400, 300, group);
  EXPECT_EQ(LitArea(), 0.0);
  child->SetEditorMode(kModeOn);
  EXPECT_NEAR(LitArea(), 12.0, 1e-6);
  projector->SetDeformMode(false);
  EXPECT_EQ(LitArea(), 0.0);

  talvo::LuxProbeState state;
  const common_drave::BeamCoverageResult none = ComputeSceneBeamCoverage(state, nullptr);
  EXPECT_EQ(none.lit_area, 0.0);
  EXPECT_FALSE(none.approximate);
}

TEST_F(SceneBeamCoverageTest, TheSignatureFollowsTheBeamsAndTheReceivers) {
  EXPECT_EQ(talvo::SceneBeamSignature(nullptr), talvo::kBeamSignatureStart);
  BaseObject* projector = AddFourByThreeProjector();
  PolygonObject* screen = AddRectangle(projector, ImageCentre(projector), 400, 300);
  const uint64_t first = talvo::SceneBeamSignature(doc_);
  EXPECT_EQ(talvo::SceneBeamSignature(doc_), first);

  screen->GetPointW()[0] = screen->GetPointR()[0] + Vector(1, 0, 0);
  screen->Message(kMsgUpdate);
  const uint64_t moved = talvo::SceneBeamSignature(doc_);
  EXPECT_NE(moved, first);

  projector->GetDataInstance()->SetFloat(talvo::kProjShiftV, 0.1);
  Evaluate();
  const uint64_t shifted = talvo::SceneBeamSignature(doc_);
  EXPECT_NE(shifted, moved);

  // An object that receives nothing leaves it as it is.
  BaseObject* sonde = BaseObject::Alloc(talvo::kSondeId);
  doc_->InsertObject(sonde, nullptr, nullptr);
  sonde->SetRelPos(Light(projector).matrix.v1 * (-2000.0 / Length(Light(projector).matrix.v1)));
  AddRectangle(projector, ImageCentre(projector), 10, 10, sonde);
  Evaluate();
  EXPECT_EQ(talvo::SceneBeamSignature(doc_), shifted);
}

}  // namespace
