// Where a projector's beam starts: at the glass of its lens, for custom and database models.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/plugin_ids.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"

#if defined(TALVO_SAMPLE_DATABASE)

using namespace cinema;
using namespace talvo;

namespace {

const BaseObject* Child(const BaseObject* op, const char* name) {
  for (const BaseObject* c = op ? op->GetDown() : nullptr; c; c = c->GetNext())
    if (c->GetName() == String(name)) return c;
  return nullptr;
}

const PolygonObject* PolygonCache(const BaseObject* op) {
  const BaseObject* cache = op ? op->GetCache() : nullptr;
  return cache && cache->GetType() == kObjectPolygon ? static_cast<const PolygonObject*>(cache) : nullptr;
}

void ExpectNear(const Vector& got, const Vector& want, double tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// The lens frame by rotation, worked from the casing frame's axes with theta = -r pi / 180 - pi / 2:
// x (cos theta, -sin theta, 0) and y (-sin theta, -cos theta, 0), in host axes unchanged; the tube,
// the lens mesh's host +z, turned to -z.
struct LensAxes {
  double rotation;
  Vector x, y;
};
constexpr LensAxes kAxes[] = {
    {0, {0, 1, 0}, {1, 0, 0}},      // theta = -pi/2: cos 0, sin -1
    {90, {-1, 0, 0}, {0, 1, 0}},    // theta = -pi: cos -1, sin 0
    {180, {0, -1, 0}, {-1, 0, 0}},  // theta = -3pi/2: cos 0, sin 1
    {270, {1, 0, 0}, {0, -1, 0}},   // theta = -2pi: cos 1, sin 0
};

class LensBeamTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    RegisterCompanionObjects();
  }

  // The glass apex of the evaluated lens, the last point of its mesh: in the root's frame and in
  // the world, beside the beam's apex (the projection box's origin) in the world.
  struct Glass {
    Vector apex_root, apex_world, beam_root, beam_world, beam_axis;
  };
  static Glass ReadGlass(const BaseObject* root, const char* box_name) {
    Glass g;
    const BaseObject* lens = Child(root, "Lens");
    const PolygonObject* mesh = PolygonCache(lens);
    const BaseObject* box = Child(root, box_name);
    EXPECT_NE(mesh, nullptr);
    EXPECT_NE(box, nullptr);
    if (!mesh || !box || mesh->GetPointCount() == 0) return g;
    const Vector apex = mesh->GetPointR()[mesh->GetPointCount() - 1];
    g.apex_root = lens->GetMl() * (mesh->GetMl() * apex);
    g.apex_world = root->GetMg() * g.apex_root;
    g.beam_root = box->GetMl().off;
    g.beam_world = box->GetMg().off;
    const Vector z = box->GetMg().v3;
    g.beam_axis = z * (1.0 / Length(z));
    return g;
  }
  // In the world too, the apex lies on the beam's axis, that far from where the beam starts.
  static void ExpectBehindTheBeamsApex(const Glass& g, double behind) {
    const Vector d = g.apex_world - g.beam_world;
    EXPECT_NEAR(Length(d), behind, 1e-9);
    EXPECT_NEAR(Length(Cross(d, g.beam_axis)), 0.0, 1e-9);
  }
};

TEST_F(LensBeamTest, TheGlassOfACustomLensIsWhereTheBeamStartsAtEveryRotation) {
  // A lens of diameter 10, L1 5, L2 20, L3 15 cm on an 80 x 40 x 110 body, mount centred.
  // Exit in host axes (the casing's third component negated), c = cos theta, s = sin theta:
  //   straight: (0, 0, -L1), beam (0, 0, -1);
  //   bent 90:  l1_eff = L1 + D/2 = 10, ((D + L2) c, -(D + L2) s, -l1_eff) = (30c, -30s, -10), beam (c, -s, 0);
  //   bent 180: (L2 c, -L2 s, -(L1 - L3)) = (20c, -20s, 10), beam (0, 0, 1).
  // The body's front face stands at minus the exit, so the exit lies at the root's origin. Every
  // front here is 5 cm (straight), 20 cm (bent 90) or 10 cm (bent 180, the mitred L3 - R) long,
  // so its recess t = min(0.4 x length, 0.1 D) = 1 cm and the apex lies 0.2 t = 0.2 cm behind the exit.
  for (int32_t type : {0, 1, 2}) {
    for (const LensAxes& axes : kAxes) {
      const std::string what = "type " + std::to_string(type) + " at " + std::to_string(int(axes.rotation));
      SCOPED_TRACE(what);
      const double c = std::cos(-axes.rotation * M_PI / 180 - M_PI / 2);
      const double s = std::sin(-axes.rotation * M_PI / 180 - M_PI / 2);
      const Vector exit = type == 0 ? Vector{0, 0, -5} : type == 1 ? Vector{30 * c, -30 * s, -10} : Vector{20 * c, -20 * s, 10};
      const Vector beam = type == 0 ? Vector{0, 0, -1} : type == 1 ? Vector{c, -s, 0} : Vector{0, 0, 1};

      BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
      doc_->InsertObject(op, nullptr, nullptr);
      ASSERT_TRUE(doc_->ExecutePasses(false, true, true));  // its first build, then the edits
      BaseContainer* bc = op->GetDataInstance();
      bc->SetInt32(kProjSource, 1);
      bc->SetInt32(kProjLensType, type);
      bc->SetFloat(kProjBodyWidth, 80);
      bc->SetFloat(kProjBodyHeight, 40);
      bc->SetFloat(kProjBodyDepth, 110);
      bc->SetFloat(kProjLensDiameter, 10);
      bc->SetFloat(kProjLensL1, 5);
      bc->SetFloat(kProjLensL2, 20);
      bc->SetFloat(kProjLensL3, 15);
      bc->SetFloat(kProjLensRotation, axes.rotation);
      bc->SetBool(kProjKeepsViewportLight, true);
      op->SetDirty(kDirtyData);
      ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
      const BaseObject* root = op->GetCache();
      ASSERT_NE(root, nullptr);

      const BaseObject* body = Child(root, "Body (Custom)");
      ASSERT_NE(body, nullptr);
      ExpectNear(body->GetMl().off, -exit, 1e-9, "body front face");
      const BaseObject* lens = Child(root, "Lens");
      ASSERT_NE(lens, nullptr);
      ExpectNear(lens->GetMl().off, -exit, 1e-9, "lens mount");
      ExpectNear(lens->GetMl().v1, axes.x, 1e-12, "lens x axis");
      ExpectNear(lens->GetMl().v2, axes.y, 1e-12, "lens y axis");
      ExpectNear(lens->GetMl().v3, Vector{0, 0, -1}, 1e-12, "lens tube");

      const Glass g = ReadGlass(root, "Custom_OpenBox");
      ExpectNear(g.beam_root, Vector{}, 1e-9, "beam's apex in the root");
      ExpectNear(g.apex_root, beam * -0.2, 1e-9, "glass apex in the root");
      ExpectBehindTheBeamsApex(g, 0.2);
      op->Remove();
      BaseObject::Free(op);
    }
  }
}

TEST_F(LensBeamTest, TheGlassOfADatabaseModelIsWhereTheBeamStarts) {
  // Worked from the sample database's records (metres; host centimetres with z negated):
  // - al_n5_body, al_n8_body, al_np12_body: procedural bodies 0.48 x 0.17 x 0.42, 0.52 x 0.19 x
  //   0.5 and 0.62 x 0.27 x 0.72 with the mount centred. Their lenses 2 to 5 have no model, so the
  //   casing builds its default straight lens (diameter 0.1, below every body's height; L1 0.05):
  //   exit (0, 0, 0.05), model shift -(0, 0, 0.05) -> host (0, 0, 5). Front face and mount at
  //   (0, 0, 5); apex 0.2 cm behind the exit (recess t = min(0.4 x 5, 1) = 1 cm): (0, 0, 0.2).
  // - al_l01_lens (lens 1): procedural bent 90, diameter 0.12, L1 0.08, L2 0.22, rotation 0
  //   (c = 0, s = -1): l1_eff = 0.14, exit (0, 0.12 + 0.22, 0.14) = (0, 0.34, 0.14), beam (0, 1, 0);
  //   host shift (0, -34, 14). Front 22 cm long: t = min(8.8, 1.2) = 1.2 cm, apex 0.24 cm behind.
  // - model 4 has no body model: a cube of the default 80 x 40 x 110 cm, front face on the mount,
  //   centre 55 cm behind it; without lens model the fallback straight lens (10 cm, L1 5 cm)
  //   exits at (0, 0, -5): shift (0, 0, 5).
  struct Case {
    int model, lens;
    Vector front;   // front face centre, also the lens mount, in the root's frame
    Vector half;    // half the body's size
    Vector apex;    // the glass apex in the root's frame
    bool cube;
  };
  const Case cases[] = {
      {1, 3, {0, 0, 5}, {24, 8.5, 21}, {0, 0, 0.2}, false},
      {2, 4, {0, 0, 5}, {26, 9.5, 25}, {0, 0, 0.2}, false},
      {3, 5, {0, 0, 5}, {31, 13.5, 36}, {0, 0, 0.2}, false},
      {1, 1, {0, -34, 14}, {24, 8.5, 21}, {0, -0.24, 0}, false},
      {4, 3, {0, 0, 5}, {40, 20, 55}, {0, 0, 0.2}, true},
      {4, 1, {0, -34, 14}, {40, 20, 55}, {0, -0.24, 0}, true},
  };
  for (const Case& c : cases) {
    const std::string what = "model " + std::to_string(c.model) + " lens " + std::to_string(c.lens);
    SCOPED_TRACE(what);
    BaseObject* op = NewProjector(c.model, c.lens);
    op->GetDataInstance()->SetBool(kProjLensLock, true);
    op->GetDataInstance()->SetBool(kProjKeepsViewportLight, true);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    const BaseObject* root = op->GetCache();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(op->GetDataInstance()->GetInt32(kProjLens), c.lens);

    const BaseObject* body = Child(root, "Body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->GetType(), c.cube ? kObjectCube : kObjectPolygon);
    if (c.cube) {
      ExpectNear(body->GetDataInstance()->GetVector(kCubeSize), c.half * 2.0, 1e-9, "cube size");
      ExpectNear(body->GetMl().off, c.front + Vector{0, 0, c.half.z}, 1e-9, "cube centre");
    } else {
      const auto* mesh = static_cast<const PolygonObject*>(body);
      Vector lo = mesh->GetPointR()[0], hi = lo;
      for (Int32 i = 0; i < mesh->GetPointCount(); ++i) {
        const Vector p = mesh->GetPointR()[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
      const Vector at = body->GetMl().off;
      ExpectNear(at + (lo + hi) * 0.5, c.front + Vector{0, 0, c.half.z}, 1e-9, "body centre");
      ExpectNear((hi - lo) * 0.5, c.half, 1e-9, "body half size");
    }
    const BaseObject* lens = Child(root, "Lens");
    ASSERT_NE(lens, nullptr);
    ExpectNear(lens->GetMl().off, c.front, 1e-9, "lens mount");
    // The base pivot, in the model's frame: the bottom centre of a body whose front face lies at
    // the model's origin, (0, -h/2, -d/2) -> host (0, -h/2, d/2); a body base only for a body
    // that is modelled (here the procedural ones).
    const auto state = Resolve(op);
    ASSERT_TRUE(state && state->loaded);
    ExpectNear(state->base_pivot, Vector{0, -c.half.y, c.half.z}, 1e-9, "base pivot");
    EXPECT_EQ(state->has_model_origin, !c.cube);

    const Glass g = ReadGlass(root, "Projection");
    ExpectNear(g.beam_root, Vector{}, 1e-9, "beam's apex in the root");
    ExpectNear(g.apex_root, c.apex, 1e-9, "glass apex in the root");
    ExpectBehindTheBeamsApex(g, Length(c.apex));
    op->Remove();
    BaseObject::Free(op);
  }
}

}  // namespace

#endif
