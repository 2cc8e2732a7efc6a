#include "scenehook/projector_material_prune.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cinema/host_app.h"
#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "module_fixture.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"
#include "projectordatabase/database_writer.h"
#include "records/status_test_support.h"
#include "scenehook/projector_scenehook.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;

namespace {

std::vector<std::string> Names(const BaseDocument* doc) {
  std::vector<std::string> names;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) names.push_back(m->GetName().GetUtf8());
  return names;
}

BaseMaterial* AddMaterial(BaseDocument* doc, const char* name, Int32 marker) {
  BaseMaterial* m = BaseMaterial::Alloc(kMaterialStandard);
  m->SetName(name);
  m->GetDataInstance()->SetInt32(kMatProjectorMarker, marker);
  doc->InsertMaterial(m);
  return m;
}

class PruneTest : public ProjectorObjectTest {
 protected:
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    ASSERT_TRUE(RegisterProjectorTextureShader());
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    made_ = Names(doc_);
    ASSERT_FALSE(made_.empty());
  }
  std::vector<std::string> made_;
};

TEST_F(PruneTest, WhatTheProjectorsNeedStaysAndStrayPluginMaterialsGo) {
  AddMaterial(doc_, "Custom Casing 1.0x1.0x1.0 lens 1.0 at 0.0,0.0", 1);
  AddMaterial(doc_, "Retired PBR", 2);
  AddMaterial(doc_, "A designer's own", 0);
  BaseMaterial* lit = AddMaterial(doc_, "LensOn_Gone", 3);
  BaseObject* gone = BaseObject::Alloc(kProjectorGeneratorId);
  doc_->InsertObject(gone, nullptr, nullptr);
  lit->GetDataInstance()->SetLink(kMatProjectorLink, gone);
  BaseMaterial* kept_lit = AddMaterial(doc_, "LensOn_Here", 3);
  kept_lit->GetDataInstance()->SetLink(kMatProjectorLink, op_);
  gone->Remove();
  BaseObject::Free(gone);
  EXPECT_TRUE(PruneUnusedProjectorMaterials(doc_));
  std::vector<std::string> expected = made_;
  expected.push_back("A designer's own");
  expected.push_back("LensOn_Here");
  std::vector<std::string> names = Names(doc_);
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST_F(PruneTest, AMaterialStillOnATextureTagIsKeptUntilTheTagIsGone) {
  BaseMaterial* stray = AddMaterial(doc_, "Retired PBR", 2);
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  doc_->InsertObject(cube, nullptr, nullptr);
  BaseTag* tag = AttachMaterialTag(cube, stray, String(), nullptr);
  ASSERT_NE(tag, nullptr);
  EXPECT_FALSE(PruneUnusedProjectorMaterials(doc_));
  EXPECT_EQ(doc_->SearchMaterial("Retired PBR"), stray);
  tag->Remove();
  BaseTag::Free(tag);
  EXPECT_TRUE(PruneUnusedProjectorMaterials(doc_));
  EXPECT_EQ(doc_->SearchMaterial("Retired PBR"), nullptr);
}

TEST_F(PruneTest, NothingIsRemovedOffTheMainThreadOrWithoutADocument) {
  AddMaterial(doc_, "Retired PBR", 2);
  cinema::testing::SetMainThreadOverride(false);
  EXPECT_FALSE(PruneUnusedProjectorMaterials(doc_));
  cinema::testing::SetMainThreadOverride(std::nullopt);
  EXPECT_NE(doc_->SearchMaterial("Retired PBR"), nullptr);
  EXPECT_FALSE(PruneUnusedProjectorMaterials(nullptr));
}

TEST_F(PruneTest, AGeneratedHierarchyCountsAsAUser) {
  // The projector's own tree wears the casing material: taken out of the needed names by a
  // change of the body, it stays while the old tree still shows it.
  const std::vector<std::string> before = Names(doc_);
  bc_->SetFloat(kProjBodyWidth, 95);
  EXPECT_FALSE(PruneUnusedProjectorMaterials(doc_));
  EXPECT_EQ(Names(doc_), before);
}

TEST_F(PruneTest, AfterAPruneThatFoundNothingTheNextStillSeesWhatChanged) {
  ASSERT_TRUE(PruneUnusedProjectorMaterials(doc_));
  ASSERT_EQ(Names(doc_), made_);
  // Nothing changed: nothing to remove.
  EXPECT_TRUE(PruneUnusedProjectorMaterials(doc_));
  EXPECT_EQ(Names(doc_), made_);
  // A stray material entered the list.
  AddMaterial(doc_, "Retired PBR", 2);
  EXPECT_TRUE(PruneUnusedProjectorMaterials(doc_));
  EXPECT_EQ(doc_->SearchMaterial("Retired PBR"), nullptr);
  EXPECT_TRUE(PruneUnusedProjectorMaterials(doc_));  // again nothing to remove
  EXPECT_EQ(Names(doc_), made_);
  // The projector left the document: its casing material (marker 1) is needed by no one, and
  // its slide material (no marker) is not the prune's to remove.
  op_->Remove();
  BaseObject::Free(op_);
  EXPECT_TRUE(PruneUnusedProjectorMaterials(doc_));
  EXPECT_EQ(Names(doc_), std::vector<std::string>{"Diapositive_"});
}

}  // namespace

#if defined(TALVO_SAMPLE_DATABASE)

namespace {

TEST_F(ProjectorStateTest, EveryMaterialADatabaseProjectorMadeIsNeeded) {
  ASSERT_TRUE(RegisterProjectorTextureShader());
  for (auto [model, lens] : {std::pair{1, 3}, std::pair{5, 8}}) {
    BaseObject* op = NewProjector(model, lens);
    op->GetDataInstance()->SetInt32(kProjAccessoryChoice, 0);
  }
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  const std::vector<std::string> made = Names(doc_);
  ASSERT_GT(made.size(), 2u);
  EXPECT_TRUE(PruneUnusedProjectorMaterials(doc_));
  EXPECT_EQ(Names(doc_), made);
}

}  // namespace

#endif

// The scene hook prunes when the document's hierarchy or the loaded database changed, and
// tries again at its next execution while a stray material is still in use.
TEST_F(PruneTest, TheSceneHookPrunesAndRetriesUntilNothingHoldsTheStrayMaterial) {
  ASSERT_TRUE(RegisterProjectorSceneHook());
  SetActiveDocument(doc_);
  const auto execute = [this] {
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    cinema::host::RunMainThreadJobs();
  };
  BaseMaterial* held = AddMaterial(doc_, "Held PBR", 2);
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  doc_->InsertObject(cube, nullptr, nullptr);
  BaseTag* tag = AttachMaterialTag(cube, held, String(), nullptr);
  ASSERT_NE(tag, nullptr);
  AddMaterial(doc_, "Retired PBR", 2);
  AddMaterial(doc_, "A designer's own", 0);
  execute();
  EXPECT_EQ(doc_->SearchMaterial("Retired PBR"), nullptr);
  EXPECT_NE(doc_->SearchMaterial("Held PBR"), nullptr);
  EXPECT_NE(doc_->SearchMaterial("A designer's own"), nullptr);
  tag->Remove();
  BaseTag::Free(tag);
  execute();
  EXPECT_EQ(doc_->SearchMaterial("Held PBR"), nullptr);
  EXPECT_NE(doc_->SearchMaterial("A designer's own"), nullptr);
}

#if defined(TALVO_SAMPLE_DATABASE)

namespace {

// The sample database with two accessories that wear the "Frame steel" material: one to choose
// on model 1 and one fitted automatically (type "Cap") to model 2.
class AccessoryMaterialTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    ASSERT_TRUE(RegisterProjectorTextureShader());
    ASSERT_TRUE(RegisterProjectorSceneHook());
    const std::filesystem::path plain = dir_ / "accessories.db";
    std::filesystem::copy_file(common_drave::DefaultProjectorDatabasePath(), plain);
    {
      common_drave::ProjectorDatabaseWriter writer(plain);
      ASSERT_OK(writer.Open());
      ASSERT_OK(writer.AddProjectorAccessory({1, 9}));
      const common_drave::Result<int32_t> cap_type = writer.GetOrCreateLookupRow("AccessoryType", "Cap");
      const int32_t cap = cap_type.value_or(-1);
      ASSERT_GE(cap, 1) << cap_type.message();
      common_drave::AccessoryRow lens_cap;
      lens_cap.Label = "Aurora lens cap";
      lens_cap.Ref = "AL-LC1";
      lens_cap.IdAccessoryType = cap;
      lens_cap.IdBrand = 1;
      lens_cap.IdPbrMaterial = 5;
      ASSERT_OK(writer.UpsertAccessory(10, lens_cap));
      ASSERT_OK(writer.AddProjectorAccessory({2, 10}));
    }
    common_drave::GetProjectorDatabaseRegistry().SetLocations({plain});
    SetActiveDocument(doc_);
  }
  void Execute(int times) {
    for (int k = 0; k < times; ++k) {
      ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
      cinema::host::RunMainThreadJobs();
    }
  }
  BaseObject* Projector(int model, Vector colour, Int32 frame_choice, Int32 accessory_choice) {
    BaseObject* op = NewProjector(model, 3);
    op->GetDataInstance()->SetVector(kProjColour, colour);
    op->GetDataInstance()->SetInt32(kProjFrameChoice, frame_choice);
    op->GetDataInstance()->SetInt32(kProjAccessoryChoice, accessory_choice);
    return op;
  }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

// An accessory's material is tinted as its projector's body; the frame's is not. The scene
// hook's pass keeps each material a projector made for as long as the projector asks for it.
TEST_F(AccessoryMaterialTest, TheHooksPassKeepsEveryFrameAndAccessoryMaterialAProjectorMade) {
  struct Row {
    int model;
    Vector colour;
    Int32 frame_choice, accessory_choice;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {1, {1, 1, 1}, 0, 1009, {"Frame steel"}},                              // chosen, white
      {1, {1, 0.25, 0}, 0, 1009, {"Frame steel #FF4000"}},                   // chosen, tinted
      {2, {0.2, 0.1, 0.1}, 0, 0, {"Frame steel #804040"}},                   // automatic, brightened tint
      {1, {0, 0, 1}, 1001, 1009, {"Frame steel", "Frame steel #0000FF"}},  // frame untinted beside it
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected.back());
    BaseObject* op = Projector(row.model, row.colour, row.frame_choice, row.accessory_choice);
    ASSERT_NO_FATAL_FAILURE(Execute(1));
    const std::vector<std::string> made = Names(doc_);
    for (const std::string& name : row.expected) ASSERT_TRUE(Has(made, name)) << name;
    ASSERT_NO_FATAL_FAILURE(Execute(3));
    EXPECT_EQ(Names(doc_), made);
    EXPECT_TRUE(SyncMarkedFrameAccessoryObjects(doc_));
    EXPECT_EQ(Names(doc_), made);
    op->Remove();
    BaseObject::Free(op);
  }
}

// The names kept for a projector follow each change of its data, also after prunes that found
// it unchanged.
TEST_F(AccessoryMaterialTest, AfterUnchangedPassesAChangedProjectorsNewNamesAreTheOnesKept) {
  BaseObject* op = Projector(1, {1, 0.25, 0}, 0, 1009);
  BaseObject* other = Projector(2, {0.2, 0.1, 0.1}, 0, 0);
  ASSERT_NO_FATAL_FAILURE(Execute(3));
  ASSERT_TRUE(SyncMarkedFrameAccessoryObjects(doc_));
  ASSERT_NE(doc_->SearchMaterial("Frame steel #FF4000"), nullptr);
  // 0.25 x 255 = 63.75, rounded 64 = 0x40; then 0.5 x 255 = 127.5, rounded 128 = 0x80.
  op->GetDataInstance()->SetVector(kProjColour, Vector{1, 0.5, 0});
  op->SetDirty(kDirtyData);
  // Before the next pass: no material of the old tint is needed any more; the old frame's goes,
  // while the old build still wears the old body's.
  EXPECT_FALSE(SyncMarkedFrameAccessoryObjects(doc_));
  EXPECT_EQ(doc_->SearchMaterial("Frame steel #FF4000"), nullptr);
  EXPECT_NE(doc_->SearchMaterial("Chassis black #FF4000"), nullptr);
  ASSERT_NO_FATAL_FAILURE(Execute(3));
  EXPECT_TRUE(SyncMarkedFrameAccessoryObjects(doc_));
  EXPECT_EQ(doc_->SearchMaterial("Frame steel #FF4000"), nullptr);
  EXPECT_NE(doc_->SearchMaterial("Frame steel #FF8000"), nullptr);
  // The projector that did not change keeps what it made.
  EXPECT_NE(doc_->SearchMaterial("Frame steel #804040"), nullptr);
  (void)other;
}

TEST_F(AccessoryMaterialTest, ARecolouredProjectorsOldAccessoryMaterialGoesAndTheNewOneStays) {
  BaseObject* op = Projector(1, {1, 0.25, 0}, 0, 1009);
  ASSERT_NO_FATAL_FAILURE(Execute(2));
  ASSERT_NE(doc_->SearchMaterial("Frame steel #FF4000"), nullptr);
  op->GetDataInstance()->SetVector(kProjColour, Vector{0, 0, 1});
  op->SetDirty(kDirtyData);
  ASSERT_NO_FATAL_FAILURE(Execute(3));
  EXPECT_EQ(doc_->SearchMaterial("Frame steel #FF4000"), nullptr);
  EXPECT_EQ(doc_->SearchMaterial("Chassis black #FF4000"), nullptr);
  EXPECT_NE(doc_->SearchMaterial("Frame steel #0000FF"), nullptr);
  EXPECT_NE(doc_->SearchMaterial("Chassis black #0000FF"), nullptr);
  EXPECT_TRUE(SyncMarkedFrameAccessoryObjects(doc_));
}

}  // namespace

#endif
