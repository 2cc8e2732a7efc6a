// The report's snapshot of a scene: projectors in hierarchy order with their database facts,
// rigs with their units, groups and the camera choices with their keys and labels.
#include "report/scene/report_scene_data.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "cinema/scene_file.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

struct Choice {
  std::string key, label, shortLabel;
  int32_t width, height;
};

// Compares the choices place by place, so their order is checked too. A wrong size ends this
// helper before the loop can index past the shorter list, but the calling test goes on.
void ExpectCameras(const RbSceneData& data, const std::vector<Choice>& expected) {
  ASSERT_EQ(data.cameras.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const RbCameraChoice& c = data.cameras[i];
    EXPECT_EQ(c.key, expected[i].key) << i;
    EXPECT_EQ(c.label, expected[i].label) << i;
    EXPECT_EQ(c.shortLabel, expected[i].shortLabel) << i;
    EXPECT_EQ(c.width, expected[i].width) << i;
    EXPECT_EQ(c.height, expected[i].height) << i;
  }
}

// BuildSceneData returns before it adds the fixed top and viewport choices, so a null document has
// no camera at all, not even one under the key "top".
TEST(ReportSceneDataTest, ANullDocumentGivesAnEmptySnapshot) {
  const std::unique_ptr<RbSceneData> data = BuildSceneData(nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->documentName.empty());
  EXPECT_TRUE(data->databaseLabel.empty());
  EXPECT_TRUE(data->projectors.empty());
  EXPECT_TRUE(data->cameras.empty());
  EXPECT_EQ(data->FindCamera("top"), nullptr);
}

TEST(ReportSceneDataTest, AnglesAreMovedIntoTheHalfOpenTurnAroundZero) {
  struct Case {
    double in, out;
  };
  // The cases sit on and around the two bounds: 180 stays, -180 moves up to 180, and 540 leaves
  // 180 after fmod. -190 passes fmod unchanged and then gains a turn to 170. -360 gives a negative
  // zero, which compares equal to 0.
  for (const Case c : {Case{270, -90}, Case{-180, 180}, Case{180, 180}, Case{540, 180}, Case{-190, 170},
                       Case{725, 5}, Case{0, 0}, Case{-360, 0}})
    EXPECT_DOUBLE_EQ(WrapDegrees180(c.in), c.out) << c.in;
}

#if defined(TALVO_SAMPLE_DATABASE) && defined(TALVO_SAMPLE_SCENE)

class SceneDataTest : public ProjectorStateTest {};

TEST_F(SceneDataTest, TheSampleSceneGivesItsTwoCustomProjectorsAndItsCamera) {
  std::string error;
  BaseDocument* doc = LoadDocument(Filename(TALVO_SAMPLE_SCENE), &error);
  ASSERT_NE(doc, nullptr) << error;
  // The passes run before the snapshot because MakeProjectorInfo reads the image size and the
  // distance as they are stored in the container.
  ASSERT_TRUE(doc->ExecutePasses(false, true, true));
  const std::unique_ptr<RbSceneData> data = BuildSceneData(doc);
  EXPECT_EQ(data->documentName, doc->GetDocumentName().GetUtf8());
  EXPECT_TRUE(data->databaseLabel.empty());  // no manifest beside the test's database
  ASSERT_EQ(data->projectors.size(), 2u);
  // Projector 01 at the top level, then Projector 02 inside the rig null; FNV-1a 64 of the
  // identifiers' bytes, least significant first.
  struct Expect {
    const char *id, *name, *key;
    double width;
    bool stacked;
  };
  // Projector 01: 400 cm at 600 cm, ratio 1.5. Projector 02: 281.6 cm at a new projector's
  // ratio 0.8 in the ratio mode: 281.6 / 0.8 = 352 cm wide.
  const Expect expect[] = {{"P1", "Projector 01", "proj:281b768d371fe916", 400, false},
                           {"P2", "Projector 02", "proj:84d5aba857c001a9", 352, true}};
  for (int i = 0; i < 2; ++i) {
    const RbProjectorInfo& p = data->projectors[i];
    EXPECT_EQ(p.id, expect[i].id);
    EXPECT_EQ(p.name, expect[i].name);
    EXPECT_EQ(p.key, expect[i].key);
    EXPECT_TRUE(p.custom);
    EXPECT_EQ(p.model, "Custom projector");
    // The custom branch sets neither brand, lens nor power, so these keep their defaults: two
    // empty texts and -1 for the power.
    EXPECT_TRUE(p.brand.empty());
    EXPECT_TRUE(p.lens.empty());
    EXPECT_EQ(p.lumens, 5000);
    EXPECT_EQ(p.power, -1);
    EXPECT_EQ(p.resolutionWidth, 1920);
    EXPECT_EQ(p.resolutionHeight, 1080);
    EXPECT_DOUBLE_EQ(p.imageWidth, expect[i].width);
    EXPECT_DOUBLE_EQ(p.imageHeight, expect[i].width * 1080 / 1920);
    EXPECT_EQ(p.rigRows * p.rigColumns > 1, expect[i].stacked) << p.id;
    // A single machine also has its entry in units, so the list is as long as rows times columns
    // with or without stacking.
    EXPECT_EQ(p.units.size(), size_t(p.rigRows * p.rigColumns)) << p.id;
    EXPECT_TRUE(p.group.empty());
  }
  // Projector 01 looks along -Z from its lens, level.
  EXPECT_TRUE(data->projectors[0].hasAim);
  EXPECT_NEAR(data->projectors[0].tilt, 0, 1e-9);
  EXPECT_DOUBLE_EQ(data->projectors[0].distance, 600);
  ExpectCameras(*data, {{"top", "Camera: top view", "Top view", 0, 0},
                        {"view", "Camera: current viewport", "Viewport", 0, 0},
                        {"cam:7a1c0000000000c5", "Camera: Camera", "Camera", 0, 0},
                        {"proj:281b768d371fe916", "Camera: from P1 \u00b7 Projector 01", "From P1", 1920, 1080},
                        {"proj:84d5aba857c001a9", "Camera: from P2 \u00b7 Projector 02", "From P2", 1920, 1080}});
  // The result points into the snapshot's own list, so it lasts no longer than data. Place 2 is
  // the first after the two fixed choices, and a key that differs only in its last digit finds
  // nothing.
  EXPECT_EQ(data->FindCamera("cam:7a1c0000000000c5"), &data->cameras[2]);
  EXPECT_EQ(data->FindCamera("cam:7a1c0000000000c4"), nullptr);
  // The test frees the loaded document itself. The snapshot is still alive here, but it holds
  // copies and does not need the document.
  BaseDocument::Free(doc);
}

// Modes 3 and 4 keep the request in 2004 or 2005; the report gives the image's illuminance.
// Projector 01 throws 600 cm at ratio 1.5 onto its screen, so a request of 2000 lux or a 1 mm
// pixel (ratios above 1.5) leaves it 400 cm wide: 5000 lm / (4 m x 2.25 m) = 555.6 lux.
TEST_F(SceneDataTest, TheReportGivesTheImagesIlluminanceNotTheRequest) {
  struct Case {
    int32_t mode;
    Int32 id;
    double request;
  };
  for (const Case c : {Case{4, kProjIlluminance, 2000}, Case{3, kProjPixelSize, 1}}) {
    SCOPED_TRACE(c.mode);
    std::string error;
    BaseDocument* doc = LoadDocument(Filename(TALVO_SAMPLE_SCENE), &error);
    ASSERT_NE(doc, nullptr) << error;
    ASSERT_TRUE(doc->ExecutePasses(false, true, true));
    BaseObject* op = doc->SearchObject(String("Projector 01"));
    ASSERT_NE(op, nullptr);
    op->GetDataInstance()->SetInt32(kProjOpticsMode, c.mode);
    op->GetDataInstance()->SetFloat(c.id, c.request);
    // The first passes settled the scene as loaded. After the two writes the object is marked as
    // changed and the passes run again, so that the snapshot reads results that belong to the new
    // mode.
    op->SetDirty(kDirtyData);
    ASSERT_TRUE(doc->ExecutePasses(false, true, true));
    const std::unique_ptr<RbSceneData> data = BuildSceneData(doc);
    ASSERT_EQ(data->projectors.size(), 2u);
    const RbProjectorInfo& p = data->projectors[0];
    EXPECT_DOUBLE_EQ(p.imageWidth, 400);
    EXPECT_NEAR(p.lux, 5000.0 / (4 * 2.25), 1e-9);
    // The request is still stored as written. In mode 4 that is 2000 in the illuminance field
    // itself, so the 555.6 lux above can only have come from the Calculation Block.
    EXPECT_EQ(op->GetDataInstance()->GetFloat(c.id), c.request);
    BaseDocument::Free(doc);
  }
}

TEST_F(SceneDataTest, ARigSceneGivesDatabaseFactsUnitsGroupsAndNestedCameras) {
  // The temporary stream is closed at the end of this statement, so the manifest is complete on
  // disk before BuildSceneData reads the version.
  std::ofstream(dir_ / "projectors.manifest") << "version=4.2.1\nsha256=00\nsize_bytes=1\nencrypted=1\nschema=1.10\n";
  // Hierarchy: outer camera > inner camera, then a database projector stacked 2 x 3 with a
  // manager group, then a plain database projector with an unknown lens, then one of an
  // unknown model.
  BaseObject* outer = BaseObject::Alloc(kObjectCamera);
  outer->SetName("Wide");
  doc_->InsertObject(outer, nullptr, nullptr);
  BaseObject* inner = BaseObject::Alloc(kObjectCamera);
  inner->SetName("Close");
  // The second argument is the parent and the third the object to follow, so inner becomes a child
  // of outer, while the projectors below become siblings of outer.
  doc_->InsertObject(inner, outer, nullptr);
  // The arguments are a model id and a lens id: the sample database has model 1 and lens 3, while
  // 999 below matches no lens and 4242 no model.
  BaseObject* rig = NewProjector(1, 3);
  doc_->InsertObject(rig, nullptr, outer);
  rig->SetName("Stack");
  BaseContainer* bc = rig->GetDataInstance();
  bc->SetBool(kProjStacking, true);
  bc->SetInt32(kProjStackRows, 2);
  bc->SetInt32(kProjStackColumns, 3);
  bc->SetString(kManagerGroup, "Stage left");
  BaseObject* plain = NewProjector(6, 999);
  doc_->InsertObject(plain, nullptr, rig);
  plain->SetName("Plain");
  // Lens 3 exists, yet this record must show no lens, because the lens is looked up only after the
  // model is found.
  BaseObject* unknown = NewProjector(4242, 3);
  doc_->InsertObject(unknown, nullptr, plain);
  unknown->SetName("Unknown");
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));

  const std::unique_ptr<RbSceneData> data = BuildSceneData(doc_);
  EXPECT_EQ(data->databaseLabel, "4.2.1");
  ASSERT_EQ(data->projectors.size(), 3u);
  struct Expect {
    const char *name, *brand, *model, *lens, *group;
    double lumens, power;
    int32_t w, h, rows, columns;
  };
  const Expect expect[] = {
      {"Stack", "Aurora Lumen", "Nova 5K", "Aurora Zoom 1.20-1.50", "Stage left", 5000, 495, 1920, 1200, 2, 3},
      {"Plain", "Borealis Vision", "Fjord 9000", "", "", 9000, 795, 1920, 1200, 1, 1},
      // The calculation falls back to the matrix fields (1920 x 1080 of a new projector).
      {"Unknown", "", "", "", "", -1, -1, 1920, 1080, 1, 1},
  };
  for (int i = 0; i < 3; ++i) {
    const RbProjectorInfo& p = data->projectors[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.id, "P" + std::to_string(i + 1));
    EXPECT_EQ(p.name, expect[i].name);
    EXPECT_FALSE(p.custom);
    EXPECT_EQ(p.brand, expect[i].brand);
    EXPECT_EQ(p.model, expect[i].model);
    EXPECT_EQ(p.lens, expect[i].lens);
    EXPECT_EQ(p.group, expect[i].group);
    EXPECT_EQ(p.lumens, expect[i].lumens);
    EXPECT_EQ(p.power, expect[i].power);
    EXPECT_EQ(p.resolutionWidth, expect[i].w);
    EXPECT_EQ(p.resolutionHeight, expect[i].h);
    EXPECT_EQ(p.rigRows, expect[i].rows);
    EXPECT_EQ(p.rigColumns, expect[i].columns);
    // Five characters of prefix and sixteen digits. The search for other characters starts at 5,
    // just after the prefix, and would also catch upper-case digits.
    EXPECT_EQ(p.key.size(), 5u + 16u);
    EXPECT_EQ(p.key.rfind("proj:", 0), 0u);
    EXPECT_EQ(p.key.find_first_not_of("0123456789abcdef", 5), std::string::npos);
  }
  // One unit per machine, numbered in order, each on a row and column of the 2 x 3 grid.
  const std::vector<RbRigUnit>& units = data->projectors[0].units;
  ASSERT_EQ(units.size(), 6u);
  // A tally by grid cell, numbered row * 3 + column, so row 1 and column 2 is cell 5. The range
  // checks come before the count because they keep the index within the six entries. Six ones at
  // the end mean that no cell is missing or taken twice.
  std::vector<int> seen(6, 0);
  for (size_t k = 0; k < units.size(); ++k) {
    EXPECT_EQ(units[k].index, int32_t(k));
    ASSERT_GE(units[k].row, 0);
    ASSERT_LT(units[k].row, 2);
    ASSERT_GE(units[k].column, 0);
    ASSERT_LT(units[k].column, 3);
    ++seen[units[k].row * 3 + units[k].column];
  }
  EXPECT_EQ(seen, std::vector<int>(6, 1));
  // Distinct keys for the projectors.
  EXPECT_NE(data->projectors[0].key, data->projectors[1].key);

  ExpectCameras(*data, {{"top", "Camera: top view", "Top view", 0, 0},
                        {"view", "Camera: current viewport", "Viewport", 0, 0},
                        {"cam:" + Hex16(outer->GetGUID()), "Camera: Wide", "Wide", 0, 0},
                        {"cam:" + Hex16(inner->GetGUID()), "Camera: Close", "Close", 0, 0},
                        {data->projectors[0].key, "Camera: from P1 \u00b7 Stack", "From P1", 1920, 1200},
                        {data->projectors[1].key, "Camera: from P2 \u00b7 Plain", "From P2", 1920, 1200},
                        {data->projectors[2].key, "Camera: from P3 \u00b7 Unknown", "From P3", 1920, 1080}});
}

TEST_F(SceneDataTest, TheOpticsResolutionReplacesTheModelsOnlyWhenBothAreSet) {
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  doc_->InsertObject(op, nullptr, nullptr);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjSource, 1);
  bc->SetInt32(kProjCustomMatrixW, 1280);
  bc->SetInt32(kProjCustomMatrixH, 800);
  struct Case {
    int32_t w60010, h60011, w, h;
  };
  // With one side at 0 the pair is dropped as a whole, so 3840 x 0 gives 1280 x 800 and not 3840 x
  // 800.
  for (const Case c : {Case{3840, 2160, 3840, 2160}, Case{3840, 0, 1280, 800}, Case{0, 2160, 1280, 800}}) {
    bc->SetInt32(kProjOpticsResolutionW, c.w60010);
    bc->SetInt32(kProjOpticsResolutionH, c.h60011);
    // Called directly, with a null database and without running the passes: a custom projector
    // needs no database row, and the container is read just as it was set.
    const RbProjectorInfo p = MakeProjectorInfo(op, 0, nullptr);
    EXPECT_EQ(p.resolutionWidth, c.w) << c.w60010 << " " << c.h60011;
    EXPECT_EQ(p.resolutionHeight, c.h) << c.w60010 << " " << c.h60011;
  }
}

TEST_F(SceneDataTest, ImageHeightThrowRatiosAndPlacementOfAProjectorThatDoesNotEmit) {
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  doc_->InsertObject(op, nullptr, nullptr);
  op->SetRelPos({10, 20, 30});
  // The rotation is set in radians, hence the division. The record turns it back into 270 degrees
  // and wraps that to -90.
  op->SetRelRot({270.0 / 57.29577951308232, 0, 0});
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjSource, 1);
  bc->SetInt32(kProjCustomMatrixW, 1920);
  bc->SetInt32(kProjCustomMatrixH, 1200);
  bc->SetFloat(kProjImageWidth, 400);
  bc->SetFloat(kProjImageHeight, 0);
  bc->SetFloat(kProjDistanceAtMinRatio, 480);
  bc->SetFloat(kProjDistanceAtMaxRatio, 600);
  // Switched off, the projector does not emit, so MakeProjectorInfo passes over the light and
  // looks at the stored lens point. That point is zero here, which leads on to the object's own
  // position of 10, 20, 30.
  bc->SetBool(kManagerActive, false);
  bc->SetVector(kProjLensPoint, {0, 0, 0});
  bc->SetBool(kProjTargetInForce, false);
  // Index 1 gives P2 whatever the scene holds, since the number comes from the argument alone.
  const RbProjectorInfo p = MakeProjectorInfo(op, 1, nullptr);
  EXPECT_EQ(p.id, "P2");
  EXPECT_DOUBLE_EQ(p.imageHeight, 250);
  EXPECT_DOUBLE_EQ(p.throwRatioMin, 1.2);
  EXPECT_DOUBLE_EQ(p.throwRatioMax, 1.5);
  EXPECT_FALSE(p.active);
  EXPECT_FALSE(p.emits);
  // The inner parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(p.position, (RbVec3{10, 20, 30}));
  EXPECT_FALSE(p.hasAim);
  EXPECT_EQ(p.tilt, 0);
  EXPECT_NEAR(p.rotation.x, -90, 1e-9);
  // A target in force aims from the lens position at it: 45 degrees up.
  bc->SetBool(kProjTargetInForce, true);
  bc->SetVector(kProjLensPoint, {0, 100, 0});
  // The aim is (0, 200, -100) - (0, 100, 0) = (0, 100, -100). Its Y part over its length is
  // 0.7071, the sine of 45 degrees.
  bc->SetVector(kProjLastTarget, {0, 200, -100});
  const RbProjectorInfo aimed = MakeProjectorInfo(op, 1, nullptr);
  EXPECT_EQ(aimed.position, (RbVec3{0, 100, 0}));
  EXPECT_TRUE(aimed.hasAim);
  EXPECT_NEAR(aimed.tilt, 45, 1e-9);
  // Without a width no throw ratios.
  bc->SetFloat(kProjImageWidth, 0);
  const RbProjectorInfo narrow = MakeProjectorInfo(op, 1, nullptr);
  EXPECT_EQ(narrow.throwRatioMin, 0);
  EXPECT_EQ(narrow.throwRatioMax, 0);
}

#endif

}  // namespace
