#include "projector/projector_projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "cinema/bitmap.h"
#include "cinema/in_exclude.h"
#include "cinema/render.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "optics/projection_gate.h"
#include "projector/projector_hierarchy.h"
#include "projector/projector_prefs.h"
#include "projector_state_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

TEST(OpenBoxChild, ExtentsFollowTheThrowRatio) {
  cinema::testing::ResetHost();
  struct Case {
    double tr, f, depth;
  };
  for (const Case c : {Case{0.5, 10, 5}, Case{2, 10, 20}, Case{0, 10, 0}, Case{0.25, 20, 5}}) {
    BaseObject* box = BaseObject::Alloc(kObjectNull);  // any object holds the parameters
    ConfigureOpenBoxChild(box, c.tr, 0.5, 0.1, -0.2, false);
    const BaseContainer* bc = box->GetDataInstance();
    EXPECT_DOUBLE_EQ(bc->GetFloat(kOpenBoxWidth), c.f) << c.tr;
    EXPECT_DOUBLE_EQ(bc->GetFloat(kOpenBoxHeight), c.f * 0.5) << c.tr;
    EXPECT_DOUBLE_EQ(bc->GetFloat(kOpenBoxDepth), c.depth) << c.tr;
    EXPECT_DOUBLE_EQ(bc->GetFloat(kOpenBoxOffsetX), c.f * 0.1) << c.tr;
    EXPECT_DOUBLE_EQ(bc->GetFloat(kOpenBoxOffsetY), c.f * -0.2) << c.tr;
    EXPECT_EQ(bc->GetInt32(kOpenBoxShowSlide), 0);
    BaseObject::Free(box);
  }
}

TEST(ProjectionOptics, CameraDistanceIsClampedAndTheAspectComesFromTheResolution) {
  BaseContainer bc;
  for (auto [given, expected] :
       {std::pair{40.0, 25.0}, {0.0, 2.0}, {7.0, 7.0}, {std::nan(""), 2.0}, {-HUGE_VAL, 2.0}, {HUGE_VAL, 25.0}}) {
    bc.SetFloat(kProjCameraClearance, given);
    EXPECT_EQ(ReadProjectionOptics(&bc, 0, 0).distance, expected);
  }
  bc.SetFloat(kProjOpticsResolutionW, 1920);
  bc.SetFloat(kProjOpticsResolutionH, 1200);
  bc.SetFloat(kProjScreenOffsetX, 0.05);
  const ProjectionOptics o = ReadProjectionOptics(&bc, 0.1, 0.2);
  EXPECT_DOUBLE_EQ(o.aspect, 0.625);
  EXPECT_DOUBLE_EQ(o.offset.x, 0.15);
  EXPECT_DOUBLE_EQ(o.offset.y, 0.2);
  EXPECT_EQ(o.throw_ratio, 1.0);  // 2008 missing
}

#if defined(TALVO_SAMPLE_DATABASE)

class ProjectionTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    RegisterCompanionObjects();
  }
  BaseObject* NewCustom(bool keeps_light) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    op->GetDataInstance()->SetBool(kProjKeepsViewportLight, keeps_light);
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
  static BaseObject* Child(BaseObject* parent, const char* name) {
    for (BaseObject* c = parent ? parent->GetDown() : nullptr; c; c = c->GetNext())
      if (c->GetName() == String(name)) return c;
    return nullptr;
  }
  void Build() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }
};

// Three projectors whose throw ratio the library's optics solve gives: the camera sees that
// ratio through its lens and the image offset through its film offsets.
TEST_F(ProjectionTest, TheProjectorCameraHasTheLensOfTheSolvedOptics) {
  // The build holds the shift in the custom travel (default 0.5 of the width left and right,
  // 1.0 of the height up and down, half of each): each component into its travel, then the
  // pair divided by the sum of their fractions when that exceeds 1. The display resolution
  // is the custom matrix.
  struct Case {
    double width, distance, shift_x, shift_y;
    int res_w, res_h;
    double held_x, held_y;
  };
  for (const Case c : {Case{400, 600, 0, 0, 1920, 1080, 0, 0},
                       // travel 0.25 and 0.3125: 0.1 / 0.25 + 0.2 / 0.3125 = 1.04
                       Case{250, 300, 0.1, -0.2, 1920, 1200, 0.1 / 1.04, -0.2 / 1.04},
                       // held to -0.25 and 0.375 first, their fractions sum to 2
                       Case{500, 1000, -0.3, 0.4, 1400, 1050, -0.125, 0.1875}}) {
    BaseObject* op = NewCustom(true);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(kProjCustomMatrixW, c.res_w);
    bc->SetInt32(kProjCustomMatrixH, c.res_h);
    ASSERT_TRUE(ApplyRequestedScreenWidth(bc, nullptr, c.width, c.distance));
    const common_drave::OpticsSolution solved = common_drave::SolveOptics(
        BuildProjectorOpticsInput(bc, false, nullptr, 1.0), BuildProjectorOpticsRequest(bc, 0));
    bc->SetFloat(kProjShiftH, c.shift_x);
    bc->SetFloat(kProjShiftV, c.shift_y);
    Build();
    EXPECT_EQ(bc->GetInt32(kProjOpticsResolutionW), c.res_w);
    EXPECT_EQ(bc->GetInt32(kProjOpticsResolutionH), c.res_h);
    EXPECT_NEAR(bc->GetFloat(kProjShiftH), c.held_x, 1e-12);
    EXPECT_NEAR(bc->GetFloat(kProjShiftV), c.held_y, 1e-12);
    const double ratio = bc->GetFloat(kProjThrowRatio);
    EXPECT_NEAR(ratio, solved.ratio, 1e-9) << c.width;
    BaseObject* camera = Child(op->GetCache(), "ProjectorCamera");
    ASSERT_NE(camera, nullptr);
    const BaseContainer* k = camera->GetDataInstance();
    EXPECT_DOUBLE_EQ(k->GetFloat(kCameraAperture), 36.0);
    EXPECT_NEAR(k->GetFloat(kCameraFocalLength), 36.0 * ratio, 1e-9);
    EXPECT_NEAR(k->GetFloat(kCameraFilmOffsetX), c.held_x, 1e-12);
    EXPECT_NEAR(k->GetFloat(kCameraFilmOffsetY), c.held_y / (double(c.res_h) / c.res_w), 1e-12);
    // The camera looks along the beam and is closed by its protection tag.
    EXPECT_EQ(k->GetInt32(kCameraNearClipOn), 1);
    BaseTag* protection = camera->GetTag(kTagProtection);
    ASSERT_NE(protection, nullptr);
    EXPECT_EQ(protection->GetDataInstance()->GetInt32(kProtectionRotationLock), 1);
  }
}

TEST_F(ProjectionTest, TheLightConeCoversTheShiftedImage) {
  BaseObject* op = NewCustom(true);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetFloat(kProjThrowRatio, 1.5);
  bc->SetFloat(kProjShiftV, 0.3);
  Build();
  BaseObject* light = Child(op->GetCache(), "ProjectionLight");
  ASSERT_NE(light, nullptr);
  // The default custom matrix 1920 x 1080 gives the aspect 0.5625 and an upward travel of
  // 1.0 x 0.5625 x 0.5 = 0.28125 image widths, to which the shift of 0.3 is held.
  EXPECT_DOUBLE_EQ(bc->GetFloat(kProjShiftV), 0.28125);
  const common_drave::GateCone cone =
      common_drave::FitTiltedProjectionCone(1.5, 0.5625, {0, 0.28125}, 1.02, 11.43);
  const BaseContainer* l = light->GetDataInstance();
  EXPECT_DOUBLE_EQ(l->GetFloat(kLightOuterAngle), 2 * std::atan(cone.max_u));
  EXPECT_DOUBLE_EQ(l->GetFloat(kLightInnerAngle), l->GetFloat(kLightOuterAngle));
  EXPECT_DOUBLE_EQ(l->GetFloat(kLightAspect), cone.max_v / cone.max_u);
  EXPECT_EQ(l->GetInt32(kLightType), 2);
  EXPECT_EQ(l->GetInt32(kLightShadowType), 2);
  // A cone wider than the unshifted image: it reaches the shifted one.
  EXPECT_GT(l->GetFloat(kLightOuterAngle), 2 * std::atan(0.5 / 1.5));
  EXPECT_DOUBLE_EQ(l->GetFloat(kLightBrightness), 1.0);
  BaseObject* box = Child(op->GetCache(), "Custom_OpenBox");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetDataInstance()->Contains(kOpenBoxCorner1));
}

TEST_F(ProjectionTest, ANotEmittingProjectorKeepsItsBoxButNotItsLight) {
  BaseObject* op = NewCustom(true);
  op->GetDataInstance()->SetBool(kManagerLamp, false);
  Build();
  EXPECT_EQ(Child(op->GetCache(), "ProjectionLight"), nullptr);
  EXPECT_NE(Child(op->GetCache(), "Custom_OpenBox"), nullptr);
}

TEST_F(ProjectionTest, AStackedRigLightsItsUnitsOrItsRootAsTheStackLightSwitchSays) {
  for (bool per_unit : {true, false}) {
    BaseObject* op = NewCustom(true);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(kProjStacking, true);
    bc->SetInt32(kProjStackRows, 2);
    bc->SetInt32(kProjStackColumns, 1);
    bc->SetBool(kProjStackLights, per_unit);
    Build();
    BaseObject* root = op->GetCache();
    EXPECT_EQ(Child(root, "ProjectionLight") == nullptr, per_unit);
    BaseObject* unit = Child(root, "Stack Unit 0.0");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Child(unit, "ProjectionLight") != nullptr, per_unit);
    EXPECT_EQ(Child(unit, "Custom_OpenBox") != nullptr, per_unit);
    EXPECT_EQ(Child(unit, "StackMapCamera"), nullptr);  // 9021 keeps the viewport light
  }
}

TEST_F(ProjectionTest, TheProjectorCameraSurvivesARebuildWithWhatWasPutOnIt) {
  BaseObject* op = NewCustom(false);
  Build();
  BaseObject* camera = Child(op->GetCache(), "ProjectorCamera");
  ASSERT_NE(camera, nullptr);
  const UInt64 id = camera->GetGUID();
  camera->MakeTag(kTagDisplay);
  // Inside the custom range 0.8 to 1.5 (2.0 would be held to 1.5).
  op->GetDataInstance()->SetFloat(kProjThrowRatio, 1.2);
  op->SetDirty(kDirtyData);
  Build();
  camera = Child(op->GetCache(), "ProjectorCamera");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetGUID(), id);
  EXPECT_NE(camera->GetTag(kTagDisplay), nullptr);
  EXPECT_DOUBLE_EQ(camera->GetDataInstance()->GetFloat(kCameraFocalLength), 36.0 * 1.2);
}

// The light's exclusion list names the body and the lens, which live beside it in the cache.
// Rendered with the light drawn back into the body, a screen in the beam is still lit; the same
// light without its list is shadowed by the body around it.
TEST_F(ProjectionTest, TheBodyAroundTheLightNeitherShadowsNorTakesIt) {
  BaseObject* op = NewCustom(true);
  op->GetDataInstance()->SetBool(kProjSlide, false);
  Build();
  BaseObject* light = Child(op->GetCache(), "ProjectionLight");
  ASSERT_NE(light, nullptr);
  BaseContainer* l = light->GetDataInstance();
  EXPECT_EQ(l->GetInt32(kLightExclusionMode), 1);
  const auto* list = static_cast<const InExcludeData*>(l->GetCustomDataType(kLightExclusionList, kCustomDataTypeInExclude));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetObjectCount(), 2);
  BaseList2D* body = list->ObjectFromIndex(doc_, 0);
  BaseList2D* lens = list->ObjectFromIndex(doc_, 1);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(body->GetName(), String("Body (Custom)"));
  EXPECT_EQ(lens->GetName(), String("Lens"));
  EXPECT_EQ(list->GetFlags(0), 15);

  // A screen across the beam and a camera between the projector and the screen.
  const Matrix m = light->GetMg();
  const Vector x = m.v1 * (1.0 / Length(m.v1)), y = m.v2 * (1.0 / Length(m.v2)), z = m.v3 * (1.0 / Length(m.v3));
  const Vector centre = m.off + z * 2000.0;
  PolygonObject* screen = PolygonObject::Alloc(4, 1);
  Vector* p = screen->GetPointW();
  p[0] = centre - x * 3000.0 - y * 3000.0, p[1] = centre - x * 3000.0 + y * 3000.0;
  p[2] = centre + x * 3000.0 + y * 3000.0, p[3] = centre + x * 3000.0 - y * 3000.0;
  screen->GetPolygonW()[0] = {0, 1, 2, 3};
  doc_->InsertObject(screen, nullptr, nullptr);
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  Matrix cm = m;
  cm.off = m.off + z * 1000.0;
  camera->SetMg(cm);
  doc_->InsertObject(camera, nullptr, nullptr);
  SetRenderCamera(doc_, camera);
  Matrix inside = m;
  inside.off = m.off - z * 5.0;
  light->SetMg(inside);
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, 64);
  settings.SetInt32(kRenderSettingsYResolution, 64);
  auto lit_pixels = [&]() {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    EXPECT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, bmp, 3, nullptr), kRenderResultOk);
    int lit = 0;
    for (Int32 py = 0; py < 64; ++py)
      for (Int32 px = 0; px < 64; ++px) {
        Int32 r, g, b;
        bmp->GetPixel(px, py, &r, &g, &b);
        lit += r + g + b > 30;
      }
    BaseBitmap::Free(bmp);
    return lit;
  };
  EXPECT_GT(lit_pixels(), 64 * 64 / 20);
  l->SetInt32(kLightExclusionMode, 0);
  EXPECT_EQ(lit_pixels(), 0);
}

// One projector, a screen across its beam at 600 and an occluder in the beam at 300, seen from
// a camera 30 above the projector's camera with the same axes. The lit rectangle's edges lie
// where the projector camera's lens puts the image; the occluder's shadow falls on the screen.
TEST_F(ProjectionTest, TheLitRectangleIsTheImageOfTheProjectorCameraAndTheOccluderShadowsIt) {
  BaseObject* op = NewCustom(true);
  op->GetDataInstance()->SetBool(kProjSlide, false);
  op->GetDataInstance()->SetFloat(kProjThrowRatio, 1.5);
  op->GetDataInstance()->SetFloat(kProjOpticsResolutionW, 1920);
  op->GetDataInstance()->SetFloat(kProjOpticsResolutionH, 1080);
  Build();
  BaseObject* pc = Child(op->GetCache(), "ProjectorCamera");
  ASSERT_NE(pc, nullptr);
  const BaseContainer* c = pc->GetDataInstance();
  const double k = c->GetFloat(kCameraAperture) / c->GetFloat(kCameraFocalLength);
  const double ox = c->GetFloat(kCameraFilmOffsetX), oy = c->GetFloat(kCameraFilmOffsetY);
  const double aspect = ReadProjectionOptics(op->GetDataInstance(), 0, 0).aspect;
  constexpr Int32 kW = 200;  // the box frames the beam at the image: within a pixel
  const Int32 h = Int32(std::lround(kW * aspect));
  const Matrix m = pc->GetMg();
  const Vector x = m.v1 * (1.0 / Length(m.v1)), y = m.v2 * (1.0 / Length(m.v2)), z = m.v3 * (1.0 / Length(m.v3));
  constexpr double kDepth = 600, kRise = 30;
  auto quad = [&](const char* name, Vector centre, double half) {
    PolygonObject* q = PolygonObject::Alloc(4, 1);
    q->SetName(name);
    Vector* p = q->GetPointW();
    p[0] = centre - x * half - y * half, p[1] = centre - x * half + y * half;
    p[2] = centre + x * half + y * half, p[3] = centre + x * half - y * half;
    q->GetPolygonW()[0] = {0, 1, 2, 3};
    doc_->InsertObject(q, nullptr, nullptr);
  };
  quad("Screen", m.off + z * kDepth, 3000);
  quad("Occluder", m.off + z * 300.0 + x * 20.0 + y * 10.0, 10);
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  Matrix cm = m;
  cm.off = m.off + y * kRise;
  camera->SetMg(cm);
  camera->GetDataInstance()->SetFloat(kCameraFocalLength, 36);
  camera->GetDataInstance()->SetFloat(kCameraAperture, 36);
  camera->GetDataInstance()->SetInt32(kCameraNearClipOn, 1);
  camera->GetDataInstance()->SetFloat(kCameraNearClip, 100);
  doc_->InsertObject(camera, nullptr, nullptr);
  SetRenderCamera(doc_, camera);
  // The projection box stays: its open face frames the beam at the image's edges.
  ASSERT_NE(Child(op->GetCache(), "Custom_OpenBox"), nullptr);
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, kW);
  settings.SetInt32(kRenderSettingsYResolution, h);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, bmp, 3, nullptr), kRenderResultOk);
  auto lit = [&](Int32 px, Int32 py) {
    Int32 r, g, b;
    bmp->GetPixel(px, py, &r, &g, &b);
    return r + g + b > 30;
  };
  // The image's edges on the screen, lateral over depth, and where the camera sees them.
  const double left = (-0.5 + ox) * k, right = (0.5 + ox) * k;
  const double top = (0.5 + oy) * k * aspect, bottom = (-0.5 + oy) * k * aspect;
  auto px = [&](double lateral) { return (lateral + 0.5) * kW; };
  auto py = [&](double lateral) { return (0.5 - (lateral - kRise / kDepth) / aspect) * h; };
  // Scan a row and a column a quarter into the image, away from the shadow.
  const Int32 row = Int32(py(top + (bottom - top) * 0.25)), column = Int32(px(left + (right - left) * 0.25));
  Int32 first_x = -1, last_x = -1, first_y = -1, last_y = -1;
  for (Int32 i = 0; i < kW; ++i)
    if (lit(i, row)) last_x = i, first_x = first_x < 0 ? i : first_x;
  for (Int32 j = 0; j < h; ++j)
    if (lit(column, j)) last_y = j, first_y = first_y < 0 ? j : first_y;
  EXPECT_NEAR(first_x, px(left), 1);
  EXPECT_NEAR(last_x + 1, px(right), 1);
  EXPECT_NEAR(first_y, py(top), 1);
  EXPECT_NEAR(last_y + 1, py(bottom), 1);
  // The occluder's centre seen from the projector, on the screen: in its shadow; beside it, lit.
  const double sx = 20.0 / 300.0, sy = 10.0 / 300.0;
  EXPECT_FALSE(lit(Int32(px(sx)), Int32(py(sy))));
  EXPECT_TRUE(lit(Int32(px(-sx)), Int32(py(sy))));
  BaseBitmap::Free(bmp);
}

// Values the host could not work with (a damaged scene file or a typed value) are floored and
// clamped before they reach the generated camera: its place and lens stay finite and within
// reach, and a render through it traces (before, Embree aborted the process on its rays).
TEST_F(ProjectionTest, ExtremeProjectorValuesGiveACameraTheRendererCanTrace) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    const char* what;
    Int32 id;
    double value;
  };
  for (const Case& c : {Case{"rotation nan", kProjRotation, nan}, Case{"rotation inf", kProjRotation, inf},
                        Case{"throw distance 1e200", kProjDistance, 1e200},
                        Case{"optical centre x 1e308", kProjOpticalCentreX, 1e308},
                        Case{"optical centre y -1e308", kProjOpticalCentreY, -1e308},
                        Case{"rig anchor 1e308", kProjRigAnchorOffset, 1e308}}) {
    SCOPED_TRACE(c.what);
    BaseObject* op = NewCustom(true);
    BaseContainer* bc = op->GetDataInstance();
    Build();
    if (c.id == kProjRigAnchorOffset) {
      bc->SetBool(kProjStacking, true);
      bc->SetVector(kProjRigAnchorOffset, {c.value, c.value, 0});
    } else {
      bc->SetFloat(c.id, c.value);
    }
    op->SetDirty(kDirtyData);
    Build();
    Build();
    BaseObject* camera = Child(op->GetCache(), "ProjectorCamera");
    ASSERT_NE(camera, nullptr);
    const Matrix m = camera->GetMg();
    for (const Vector& v : {m.off, m.v1, m.v2, m.v3}) {
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << v.x << " " << v.y << " " << v.z;
    }
    EXPECT_LE(std::max({std::abs(m.off.x), std::abs(m.off.y), std::abs(m.off.z)}), 2 * kMaxSceneLengthCm);
    const BaseContainer* k = camera->GetDataInstance();
    EXPECT_GT(k->GetFloat(kCameraFocalLength), 0);
    EXPECT_TRUE(std::isfinite(k->GetFloat(kCameraFocalLength)));
    EXPECT_LE(std::abs(k->GetFloat(kCameraFilmOffsetX)), kMaxImageOffset);
    EXPECT_LE(std::abs(k->GetFloat(kCameraFilmOffsetY)), kMaxImageOffset * 32768);
    SetRenderCamera(doc_, camera);
    BaseContainer settings;
    settings.SetInt32(kRenderSettingsXResolution, 32);
    settings.SetInt32(kRenderSettingsYResolution, 18);
    BaseBitmap* bmp = BaseBitmap::Alloc();
    cinema::testing::ConsoleCapture console;
    EXPECT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, bmp, 3, nullptr), kRenderResultOk);
    for (const std::string& line : console.Texts()) EXPECT_EQ(line.find("cannot be traced"), std::string::npos) << line;
    BaseBitmap::Free(bmp);
    SetRenderCamera(doc_, nullptr);
    op->Remove();
    BaseObject::Free(op);
  }
}

#endif

}  // namespace
