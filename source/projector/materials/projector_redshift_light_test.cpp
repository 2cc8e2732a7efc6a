// The projection light under the Redshift render engine: the render key that rebuilds the
// projector, and the Redshift light with its gobo beside the standard light.
#include "projector/materials/projector_redshift_light.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <filesystem>
#include <numbers>

#include "cinema/bitmap.h"
#include "cinema/in_exclude.h"
#include "cinema/render.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "optics/projection_gate.h"
#include "picture_files.h"
#include "projector/materials/projector_pbr_materials.h"
#include "projector_state_fixture.h"
#include "shader/test_pattern_shader.h"
#include "shader/texture_ram_disk.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;

namespace {

#if defined(TALVO_SAMPLE_DATABASE)

class RedshiftLightTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    RegisterCompanionObjects();
    ASSERT_TRUE(RegisterTestPatternShader());
    ResetGoboCaches();
    op_ = BaseObject::Alloc(kProjectorGeneratorId);
    op_->GetDataInstance()->SetBool(kProjKeepsViewportLight, true);
    op_->GetDataInstance()->SetFloat(kProjThrowRatio, 1.5);
    op_->GetDataInstance()->SetFloat(kProjOpticsResolutionW, 1920);
    op_->GetDataInstance()->SetFloat(kProjOpticsResolutionH, 1080);
    doc_->InsertObject(op_, nullptr, nullptr);
    // The slide's card made small: the gobos are baked from it.
    Build();
    BaseShader* slide = LinkedSlideShader(op_, doc_);
    ASSERT_NE(slide, nullptr);
    slide->GetDataInstance()->SetInt32(1077, 160);
    slide->GetDataInstance()->SetInt32(1078, 90);
  }
  void TearDown() override {
    ResetGoboCaches();
    ReleaseTextureRamDisk();
    ProjectorStateTest::TearDown();
  }
  void UseRedshift(bool on) {
    BaseContainer rs;
    rs.SetInt32(kRenderSettingsEngine, on ? kRenderEngineRedshift : 0);
    SetActiveRenderSettings(doc_, rs);
  }
  void Build(Int32 flags = 0) { ASSERT_TRUE(doc_->ExecutePasses(false, true, true, flags)); }
  static BaseObject* Child(BaseObject* parent, const char* name) {
    for (BaseObject* c = parent ? parent->GetDown() : nullptr; c; c = c->GetNext())
      if (c->GetName() == String(name)) return c;
    return nullptr;
  }
  static Filename GoboFile(BaseObject* rs) {
    return rs->GetDataInstance()->GetContainer(kRedshiftGoboGroup).GetFilename(kRedshiftGoboFile);
  }
  BaseObject* op_ = nullptr;
};

TEST_F(RedshiftLightTest, TheRenderKeyNamesRedshiftTheRenderAndTheSlideShadersChanges) {
  Build();  // the slide material and its shader
  BaseShader* shader = LinkedSlideShader(op_, doc_);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(ComputeRenderKey(op_, nullptr), (RenderKey{0, 0}));
  UseRedshift(true);
  const std::int32_t count = std::int32_t(shader->GetDirty(kDirtyData));
  struct Case {
    Int32 flags;
    std::int32_t mode;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{6, 2}}) {
    const HierarchyHelp hh(doc_, c.flags);
    EXPECT_EQ(ComputeRenderKey(op_, &hh), (RenderKey{c.mode, count})) << c.flags;
  }
  EXPECT_EQ(ComputeRenderKey(op_, nullptr), (RenderKey{1, count}));
  shader->SetDirty(kDirtyData);
  EXPECT_EQ(ComputeRenderKey(op_, nullptr), (RenderKey{1, count + 1}));
  UseRedshift(false);
  EXPECT_EQ(ComputeRenderKey(op_, nullptr), (RenderKey{0, 0}));
  BaseObject* loose = BaseObject::Alloc(kProjectorGeneratorId);
  EXPECT_EQ(ComputeRenderKey(loose, nullptr), (RenderKey{0, 0}));  // no document
  BaseObject::Free(loose);
}

// Switching the engine, a change of the slide shader and the start of a render each rebuild
// the projector once; otherwise its cache stays.
TEST_F(RedshiftLightTest, AChangedRenderKeyRebuildsTheProjectorOnce) {
  Build();
  BaseObject* cache = op_->GetCache();
  Build();
  EXPECT_EQ(op_->GetCache(), cache);
  UseRedshift(true);
  Build();
  EXPECT_NE(op_->GetCache(), cache);
  cache = op_->GetCache();
  Build();
  EXPECT_EQ(op_->GetCache(), cache);
  LinkedSlideShader(op_, doc_)->SetDirty(kDirtyData);
  Build();
  EXPECT_NE(op_->GetCache(), cache);
  cache = op_->GetCache();
  UseRedshift(false);
  Build();
  EXPECT_NE(op_->GetCache(), cache);
  EXPECT_EQ(Child(op_->GetCache(), "ProjectionLight Redshift"), nullptr);
}

TEST_F(RedshiftLightTest, UnderRedshiftTheGoboLightStandsBesideTheViewportLightAndBox) {
  UseRedshift(true);
  Build();
  BaseObject* root = op_->GetCache();
  BaseObject* rs = Child(root, "ProjectionLight Redshift");
  BaseObject* light = Child(root, "ProjectionLight");
  BaseObject* box = Child(root, "Custom_OpenBox");
  ASSERT_NE(rs, nullptr);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(rs->GetType(), kObjectRedshiftLight);
  EXPECT_EQ(root->GetDown(), rs);  // first under the root
  const BaseContainer* bc = rs->GetDataInstance();
  const ProjectionOptics optics = ReadProjectionOptics(op_->GetDataInstance(), 0, 0);
  const common_drave::GoboWindowFit fit = common_drave::UntiltedGoboWindow(1.5, optics.aspect, optics.offset);
  EXPECT_EQ(bc->GetInt32(kRedshiftLightType), 2);
  EXPECT_DOUBLE_EQ(bc->GetFloat(kRedshiftConeAngle), 2 * std::atan(fit.cone_tangent));
  EXPECT_EQ(bc->GetFloat(kRedshiftConeFalloff, -1), 0.0);
  EXPECT_EQ(bc->GetInt32(kRedshiftGoboOn), 1);
  EXPECT_DOUBLE_EQ(bc->GetFloat(kRedshiftGoboTurn), std::numbers::pi);
  // The gobo: the slide's card in the window of the cone, baked once at the edge the width asks
  // for into a file of the texture RAM disk.
  const Filename file = GoboFile(rs);
  EXPECT_TRUE(RamDiskTextureExists(file.GetFile().GetString())) << file.GetString().GetUtf8();
  EXPECT_EQ(file.GetPath().extension(), ".tif");
  EXPECT_TRUE(file.GetFile().GetString().GetUtf8().ends_with("_view_1.tif")) << file.GetString().GetUtf8();
  BaseBitmap* gobo = LoadPicture(file.GetPath());
  ASSERT_NE(gobo, nullptr);
  const Int32 edge = common_drave::mire::GoboEdge(fit.side, 1920, false);
  ASSERT_EQ(gobo->GetBw(), edge);
  ASSERT_EQ(gobo->GetBh(), edge);
  BaseBitmap* card = BaseBitmap::Alloc();
  ASSERT_EQ(card->Init(edge, edge), kImageOk);
  ASSERT_TRUE(TestPatternBakeRegion(LinkedSlideShader(op_, doc_), card, fit.u0, fit.v0, fit.u0 + fit.side,
                                    fit.v0 + fit.side / optics.aspect));
  Int32 differing = 0, r0, g0, b0;
  bool drawn = false;  // not a plain picture
  gobo->GetPixel(0, 0, &r0, &g0, &b0);
  for (Int32 y = 0; y < edge; y += 3)
    for (Int32 x = 0; x < edge; x += 3) {
      Int32 r, g, b, cr, cg, cb;
      gobo->GetPixel(x, y, &r, &g, &b);
      card->GetPixel(x, y, &cr, &cg, &cb);
      differing += r != cr || g != cg || b != cb;
      drawn = drawn || r != r0 || g != g0 || b != b0;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(drawn);
  BaseBitmap::Free(card);
  BaseBitmap::Free(gobo);
  // The standard light's exclusions; its matrix looks along the beam.
  EXPECT_EQ(bc->GetInt32(kRedshiftExclusionMode), 1);
  const auto* list = static_cast<const InExcludeData*>(bc->GetCustomDataType(kRedshiftExclusionList, kCustomDataTypeInExclude));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetObjectCount(), 2);  // body and lens
  const Matrix m = rs->GetMl(), camera = Child(root, "ProjectorCamera")->GetMl();
  EXPECT_LT(Length(m.off - Vector{0, 0, -0.00001}), 1e-12);
  EXPECT_LT(Length(m.v1 - camera.v1) + Length(m.v2 - camera.v2) + Length(m.v3 - camera.v3), 1e-12);
  // The viewport shows the standard light and the box; renders the gobo light alone.
  EXPECT_EQ(rs->GetEditorMode(), kModeOff);
  EXPECT_EQ(light->GetRenderMode(), kModeOff);
  EXPECT_EQ(light->GetEditorMode(), kModeOn);
  EXPECT_EQ(box->GetRenderMode(), kModeOff);
}

TEST_F(RedshiftLightTest, ARenderBakesAFullPngGoboOnce) {
  UseRedshift(true);
  Build(4);
  BaseObject* rs = Child(op_->GetCache(), "ProjectionLight Redshift");
  ASSERT_NE(rs, nullptr);
  const Filename file = GoboFile(rs);
  EXPECT_EQ(file.GetFile().GetString().GetUtf8(), "gobo_render_1.png");
  const ProjectionOptics optics = ReadProjectionOptics(op_->GetDataInstance(), 0, 0);
  EXPECT_EQ(SquareEdgeOfPicture(file.GetPath()),
            common_drave::mire::GoboEdge(common_drave::UntiltedGoboWindow(1.5, optics.aspect, optics.offset).side,
                                         1920, true));
  op_->SetDirty(kDirtyData);
  Build(4);  // rebuilt with the same slide: the render cache serves
  BaseObject* again = Child(op_->GetCache(), "ProjectionLight Redshift");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GoboFile(again).GetFile().GetString().GetUtf8(), "gobo_render_1.png");
}

// Each unit of a stacked rig gets its own Redshift light, baked in the slot of its unit id,
// first under the unit.
TEST_F(RedshiftLightTest, EachStackUnitBakesItsOwnGoboSlot) {
  BaseContainer* bc = op_->GetDataInstance();
  bc->SetBool(kProjStacking, true);
  bc->SetInt32(kProjStackRows, 2);
  bc->SetInt32(kProjStackColumns, 1);
  UseRedshift(true);
  Build();
  BaseObject* root = op_->GetCache();
  EXPECT_EQ(Child(root, "ProjectionLight Redshift"), nullptr);
  std::vector<std::string> files;
  for (const char* name : {"Stack Unit 0.0", "Stack Unit 1.0"}) {
    BaseObject* unit = Child(root, name);
    ASSERT_NE(unit, nullptr) << name;
    std::vector<std::string> order;
    for (BaseObject* c = unit->GetDown(); c; c = c->GetNext()) order.push_back(c->GetName().GetUtf8());
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"ProjectionLight Redshift", "Custom_OpenBox", "ProjectionLight"}))
        << name;
    BaseObject* rs = Child(unit, "ProjectionLight Redshift");
    files.push_back(GoboFile(rs).GetFile().GetString().GetUtf8());
  }
  char id[24];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(op_->GetGUID()));
  EXPECT_EQ(files[0].rfind("gobo_" + std::string(id) + "_33_view_", 0), 0u) << files[0];
  EXPECT_EQ(files[1].rfind("gobo_" + std::string(id) + "_97_view_", 0), 0u) << files[1];
}

// A build on the host's worker threads bakes the gobo as the main thread does and makes no
// material there.
TEST_F(RedshiftLightTest, WorkerThreadBuildsBakeTheGoboToo) {
  Build();  // the slide material, made on the main thread
  UseRedshift(true);
  cinema::testing::SetWorkerThreads(true);
  Build();
  cinema::testing::SetWorkerThreads(false);
  BaseObject* rs = Child(op_->GetCache(), "ProjectionLight Redshift");
  ASSERT_NE(rs, nullptr);
  EXPECT_TRUE(GoboFile(rs).GetFile().GetString().GetUtf8().ends_with("_view_1.tif"));  // baked once
  EXPECT_EQ(cinema::testing::MaterialsMadeOffTheMainThread(), 0);
}

// Without a gobo there is no Redshift light, and the standard light and box render.
TEST_F(RedshiftLightTest, WithoutAGoboTheStandardLightAndBoxStayForRenders) {
  cinema::testing::Failures f;
  f.file_writes = true;  // the gobo cannot be written
  cinema::testing::SetFailures(f);
  UseRedshift(true);
  Build();
  cinema::testing::SetFailures({});
  BaseObject* root = op_->GetCache();
  EXPECT_EQ(Child(root, "ProjectionLight Redshift"), nullptr);
  EXPECT_EQ(Child(root, "ProjectionLight")->GetRenderMode(), kModeOn);
  EXPECT_EQ(Child(root, "Custom_OpenBox")->GetRenderMode(), kModeUndef);
  // Nor without a light to stand beside, or a slide shader.
  GoboRequest context = MakeRenderContext(op_, {1, 0});
  EXPECT_FALSE(BuildRedshiftProjectionLight(Child(root, "Custom_OpenBox"), context, {0, 0, 1}, {}));
  context.document = nullptr;
  EXPECT_FALSE(BuildRedshiftProjectionLight(root, context, {0, 0, 1}, {}));
}

#endif

}  // namespace
