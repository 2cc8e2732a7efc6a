// The projector's display handles placed on the screen and kept apart, and the banking circle.
#include "projector/viewport/hud_handles.h"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "cinema/handle.h"
#include "module_fixture.h"
#include "optics/lens/throw_rules.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace talvo {
namespace {

using namespace cinema;

// A generator whose handles a test sets.
class HandleGenerator : public ProjectorGenerator {
 public:
  std::map<Int32, HandleInfo> handles;
  void GetHandle(BaseObject*, Int32 i, HandleInfo& info) override {
    const auto it = handles.find(i);
    if (it != handles.end()) info = it->second;
  }
};

HandleInfo Handle(Vector position, Vector centre = {}) {
  HandleInfo info;
  info.position = position;
  info.center = centre;
  info.type = kHandleConstraintFree;
  return info;
}

class HudHandlesTest : public ProjectorObjectTest {
 protected:
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    bd_ = std::make_unique<BaseDraw>(doc_);
    bd_->SetFrame(800, 600);
    bc_->SetFloat(kProjImageWidth, 400);
    bc_->SetFloat(kProjThrowRatio, 1.5);
  }
  void TearDown() override {
    bd_.reset();
    ProjectorObjectTest::TearDown();
  }
  // The local point that the view shows at the screen pixel, at the depth of the origin.
  Vector LocalAt(double x, double y) {
    const Vector origin = bd_->WS(op_->GetMg().off);
    return Inverse(op_->GetMg()) * bd_->SW(Vector(x, y, origin.z));
  }
  std::unique_ptr<BaseDraw> bd_;
  HandleGenerator gen_;
  HudProjectionFrame frame_;
};

TEST_F(HudHandlesTest, HandlesSitWhereTheyProjectAndOverlappingOnesMoveApart) {
  gen_.handles[2] = Handle(LocalAt(200, 200));
  gen_.handles[5] = Handle(LocalAt(600, 200));
  gen_.handles[3] = Handle(LocalAt(200, 450));
  gen_.handles[6] = Handle(LocalAt(200, 450));  // on top of the screen-width handle
  const HudHandleLayout layout = LayoutHudHandles(&gen_, op_, bd_.get(), bc_, false, frame_);
  for (int i = 0; i < kHudHandleCount; ++i) EXPECT_TRUE(layout.present[i]) << i;
  EXPECT_NEAR(layout.position[0].x, 200, 1e-6);
  EXPECT_NEAR(layout.position[0].y, 200, 1e-6);
  EXPECT_NEAR(layout.position[1].x, 600, 1e-6);
  EXPECT_FALSE(layout.moved[0]);
  EXPECT_FALSE(layout.moved[1]);
  EXPECT_FALSE(layout.moved[2]);  // the earlier of the two stays
  EXPECT_TRUE(layout.moved[3]);
  const double apart = Length(layout.position[3] - layout.position[2]);
  EXPECT_GE(apart, 28 + 14 - 1e-6);  // icon size 1010 + 14
}

TEST_F(HudHandlesTest, MissingHandlesAndTheAxisCentreInTheCameraViewAreLeftOut) {
  gen_.handles[2] = Handle(LocalAt(100, 100));
  gen_.handles[6] = Handle(LocalAt(300, 100));
  HandleInfo invalid = Handle(LocalAt(500, 100));
  invalid.type = kHandleConstraintInvalid;
  gen_.handles[3] = invalid;
  HudHandleLayout layout = LayoutHudHandles(&gen_, op_, bd_.get(), bc_, false, frame_);
  EXPECT_EQ(std::vector<bool>(layout.present, layout.present + 4), (std::vector<bool>{true, false, false, true}));
  layout = LayoutHudHandles(&gen_, op_, bd_.get(), bc_, true, frame_);
  EXPECT_EQ(std::vector<bool>(layout.present, layout.present + 4), (std::vector<bool>{true, false, false, false}));
  EXPECT_FALSE(LayoutHudHandles(&gen_, op_, nullptr, bc_, false, frame_).present[0]);
}

TEST_F(HudHandlesTest, InTheProjectorCameraViewTheIconsTakeFixedPlacesAndFollowTheLens) {
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  BaseObject* camera = op_->GetCache() ? op_->GetCache()->GetDown() : nullptr;
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->GetName().GetUtf8(), "ProjectorCamera");
  gen_.handles[2] = Handle(Vector(0, 0, 0));
  gen_.handles[3] = Handle(Vector(0, 0, 0));
  const Vector centre(0, 0, -800);
  gen_.handles[5] = Handle(centre, centre);

  Vector p;
  EXPECT_FALSE(CameraViewHandlePosition(op_, bd_.get(), 2, &p));  // the free camera's view
  double angle = 0;
  EXPECT_FALSE(BankingIconThroughCamera(&gen_, op_, bd_.get(), bc_, frame_, 5, &p, &angle));
  bd_->SetSceneCamera(camera);
  Int32 l, t, r, b;
  bd_->GetFrame(&l, &t, &r, &b);
  const Vector view_centre((l + r) / 2.0, (t + b) / 2.0, 0);
  ASSERT_TRUE(CameraViewHandlePosition(op_, bd_.get(), 2, &p));
  EXPECT_EQ(p, view_centre);
  ASSERT_TRUE(CameraViewHandlePosition(op_, bd_.get(), 3, &p));
  EXPECT_EQ(p, view_centre - Vector(0, 110, 0));
  EXPECT_FALSE(CameraViewHandlePosition(op_, bd_.get(), 5, &p));

  // The banking handle at its centre sits at the view centre; off the centre, its distance
  // from the view centre grows with the focal length.
  ASSERT_TRUE(BankingIconThroughCamera(&gen_, op_, bd_.get(), bc_, frame_, 5, &p, &angle));
  EXPECT_NEAR(p.x, view_centre.x, 1e-6);
  EXPECT_NEAR(p.y, view_centre.y, 1e-6);
  gen_.handles[5] = Handle(centre + Vector(50, 0, 0), centre);
  BaseContainer* cam = camera->GetDataInstance();
  cam->SetFloat(kCameraFocalLength, 36);
  cam->SetFloat(kCameraAperture, 36);
  ASSERT_TRUE(BankingIconThroughCamera(&gen_, op_, bd_.get(), bc_, frame_, 5, &p, &angle));
  const double near_offset = Length(p - view_centre);
  EXPECT_GT(near_offset, 1);
  cam->SetFloat(kCameraFocalLength, 72);
  ASSERT_TRUE(BankingIconThroughCamera(&gen_, op_, bd_.get(), bc_, frame_, 5, &p, &angle));
  EXPECT_NEAR(Length(p - view_centre), 2 * near_offset, 1e-6);

  // The icon turns with the banking angle (2013), seen along the beam.
  double a0 = 0, a1 = 0;
  bc_->SetFloat(kProjRotation, 0);
  ASSERT_TRUE(BankingIconThroughCamera(&gen_, op_, bd_.get(), bc_, frame_, 5, &p, &a0));
  bc_->SetFloat(kProjRotation, 0.3);
  ASSERT_TRUE(BankingIconThroughCamera(&gen_, op_, bd_.get(), bc_, frame_, 5, &p, &a1));
  EXPECT_NEAR(std::abs(std::remainder(a1 - a0, 2 * M_PI)), 0.3, 0.05);

  const HudHandleLayout layout = LayoutHudHandles(&gen_, op_, bd_.get(), bc_, true, frame_);
  EXPECT_NEAR(layout.position[0].y - layout.position[2].y, 110, 1e-6);  // lens shift below screen width
}

TEST_F(HudHandlesTest, BankingCircleAroundTheNominalImageOrTheAimTarget) {
  BankingGeometry g;
  ASSERT_TRUE(BankingCircle(&gen_, op_, bc_, frame_, &g));
  const double d = common_drave::NominalThrowDistance(400, 1.5, 100);
  EXPECT_NEAR(g.centre.z, -d, 1e-9);
  EXPECT_EQ(g.u, Vector(1, 0, 0));
  EXPECT_EQ(g.v, Vector(0, 1, 0));
  // A custom projector's 1920 x 1080: half of the smaller half side.
  bc_->SetInt32(kProjCustomMatrixW, 1920);
  bc_->SetInt32(kProjCustomMatrixH, 1080);
  ASSERT_TRUE(BankingCircle(&gen_, op_, bc_, frame_, &g));
  EXPECT_NEAR(g.radius, 0.5 * 400 * 1080.0 / 1920 / 2, 1e-9);
  // The lens's place in the projection does not turn its axes.
  frame_.projection.off = Vector(0, -20, 55);
  ASSERT_TRUE(BankingCircle(&gen_, op_, bc_, frame_, &g));
  EXPECT_EQ(g.u, Vector(1, 0, 0));
  EXPECT_EQ(g.v, Vector(0, 1, 0));
  EXPECT_NEAR(g.centre.z, 55 - d, 1e-9);
  frame_.projection.off = Vector();
  // The apex offset moves the nominal centre; an aim target replaces it.
  frame_.apex_offset = Vector(0, 0, 10);
  ASSERT_TRUE(BankingCircle(&gen_, op_, bc_, frame_, &g));
  EXPECT_NEAR(g.centre.z, -d - 10, 1e-9);
  Matrix mg;
  mg.off = Vector(100, 0, 0);
  op_->SetMg(mg);
  gen_.Aim().has_target = true;
  gen_.Aim().target = Vector(100, 50, -300);
  ASSERT_TRUE(BankingCircle(&gen_, op_, bc_, frame_, &g));
  EXPECT_EQ(g.centre, Vector(0, 50, -300));
  // A projection without its first axis, no object or no container: no circle.
  frame_.projection.v1 = Vector(0, 0, 0);
  EXPECT_FALSE(BankingCircle(&gen_, op_, bc_, frame_, &g));
  frame_.projection = Matrix();
  EXPECT_FALSE(BankingCircle(&gen_, nullptr, bc_, frame_, &g));
  EXPECT_FALSE(BankingCircle(&gen_, op_, nullptr, frame_, &g));
}

}  // namespace
}  // namespace talvo
