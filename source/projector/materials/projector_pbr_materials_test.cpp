/*
 * Checks the hex colour parser and the life of projector materials: creation per row and tint,
 * reuse by name, ownership links, clones for copies, preview size codes and queued refreshes. The
 * fixture makes its document the active one, which queued jobs need to find their projector. Some
 * tests change what counts as the main thread or build on worker threads, and pump the job queue
 * by hand to play the round trip from a build to the main thread and back.
 */
#include "projector/materials/projector_pbr_materials.h"

#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "database/shared_database.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"
#include "projectordatabase/database_writer.h"
#include "projectordatabase/projector_database.h"
#include "projectordatabase/material_resolution.h"
#include "records/status_test_support.h"

using namespace cinema;
using namespace talvo;

namespace {

TEST(ParseHexColour, AcceptsSixOrEightHexDigitsWithAnOptionalHash) {
  struct Case {
    const char* text;
    bool ok;
    Vector colour;
  };
  // The accepted cases cover the hash, letter case and a dropped fourth pair. Four and seven
  // digits fail on length, GG on its digits, and the empty text on length too.
  for (const Case& c : {Case{"#ff8000", true, {1, 128 / 255.0, 0}}, Case{"FF8000", true, {1, 128 / 255.0, 0}},
                        Case{"FF8000cc", true, {1, 128 / 255.0, 0}}, Case{"FF80", false, {}},
                        Case{"#GG8000", false, {}}, Case{"", false, {}}, Case{"#ff80001", false, {}}}) {
    // No parse can give -1, so an accepted case that did not write the colour would fail the
    // comparison.
    Vector out{-1, -1, -1};
    EXPECT_EQ(ParseHexColour(c.text, &out), c.ok) << c.text;
    if (c.ok) { EXPECT_EQ(out, c.colour) << c.text; }
  }
}

#if defined(TALVO_SAMPLE_DATABASE)

std::vector<std::string> MaterialNames(const BaseDocument* doc) {
  std::vector<std::string> names;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) names.push_back(m->GetName().GetUtf8());
  return names;
}

// The first PBR row of the sample database with a label.
const common_drave::PbrMaterialRow* FirstPbrRow(int32_t* id) {
  const auto db = AcquireSharedProjectorDatabase().database;
  // Ids may have gaps or rows without a label, so 1 to 999 are tried in turn. The id is handed out
  // as well, because the tests ask for materials by id.
  for (int32_t i = 1; db && i < 1000; ++i)
    if (const auto* row = db->FindPbrMaterial(i); row && !row->Label.empty()) {
      *id = i;
      return row;
    }
  return nullptr;
}

class PbrMaterialTest : public ProjectorStateTest {
 protected:
  // The document comes from the base fixture, so its SetUp runs first. Making the document active
  // matters for jobs from QueueEnsureProjectorMaterials, which look only there.
  void SetUp() override {
    ProjectorStateTest::SetUp();
    RegisterCompanionObjects();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  // The document stops being the active one before the base fixture tears down.
  void TearDown() override {
    SetActiveDocument(nullptr);
    ProjectorStateTest::TearDown();
  }
};

TEST_F(PbrMaterialTest, ARowGivesOneMaterialPerTintFoundAgainByName) {
  int32_t id = 0;
  const common_drave::PbrMaterialRow* row = FirstPbrRow(&id);
  ASSERT_NE(row, nullptr);
  BaseMaterial* white = GetOrCreatePbrMaterial(doc_, id, false, {1, 1, 1});
  BaseMaterial* tinted = GetOrCreatePbrMaterial(doc_, id, false, {0.5, 1, 1});
  ASSERT_NE(white, nullptr);
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(white->GetName(), String(row->Label));
  EXPECT_EQ(tinted->GetName(), String(row->Label + " #80FFFF"));
  // 0.9995 counts as white, so the name has no suffix and the first material is found again. The
  // count of two that follows shows that no third one was made.
  EXPECT_EQ(GetOrCreatePbrMaterial(doc_, id, false, {0.9995, 1, 1}), white);
  EXPECT_EQ(MaterialNames(doc_).size(), 2u);
  EXPECT_EQ(white->GetDataInstance()->GetInt32(kMatProjectorMarker), 2);
  EXPECT_TRUE(white->GetNBit(kProjectorMaterialNodeBit));
  // An id below 1 and a null document are both turned away before the database is asked.
  EXPECT_EQ(GetOrCreatePbrMaterial(doc_, 0, false, {1, 1, 1}), nullptr);
  EXPECT_EQ(GetOrCreatePbrMaterial(nullptr, id, false, {1, 1, 1}), nullptr);
}

TEST_F(PbrMaterialTest, OffTheMainThreadAMissingMaterialIsNotMade) {
  int32_t id = 0;
  ASSERT_NE(FirstPbrRow(&id), nullptr);
  // The same request is made three times: off the main thread with nothing there, on it, and off
  // it again. The last must return the material made in between, which shows that lookup works on
  // any thread while creation does not.
  cinema::testing::SetMainThreadOverride(false);
  EXPECT_EQ(GetOrCreatePbrMaterial(doc_, id, true, {1, 1, 1}), nullptr);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  BaseMaterial* made = GetOrCreatePbrMaterial(doc_, id, true, {1, 1, 1});
  ASSERT_NE(made, nullptr);
  cinema::testing::SetMainThreadOverride(false);
  EXPECT_EQ(GetOrCreatePbrMaterial(doc_, id, true, {1, 1, 1}), made);
  EXPECT_EQ(cinema::testing::MaterialsMadeOffTheMainThread(), 0);
}

// Every texture tag of the tree names a material of the document.
int TextureTags(const BaseObject* op, const BaseDocument* doc) {
  int n = 0;
  // Siblings are walked in the loop and children by recursion. The count lets the caller compare
  // two trees, since a tag that was left out would not fail the link check.
  for (; op; op = op->GetNext()) {
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
      if (t->GetType() == kTagTexture) {
        EXPECT_NE(t->GetDataInstance()->GetLink(kTexTagMaterial, doc), nullptr);
        ++n;
      }
    n += TextureTags(op->GetDown(), doc);
  }
  return n;
}

// Runs the same scene twice, first built on the main thread and then on worker threads, and
// expects the same number of texture tags from both.
TEST_F(PbrMaterialTest, ProjectorMaterialsAreMadeOnTheMainThreadAndFoundAgainOnEveryBuild) {
  // Carries the first run's count into the second; -1 can never equal a real count.
  int main_thread_tags = -1;
  for (bool workers : {false, true}) {
    SCOPED_TRACE(workers ? "worker threads" : "main thread");
    // Empties the document so that the worker run cannot find the first run's materials. The loop
    // starts from the first material each time because the current one has just been freed.
    for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = doc_->GetFirstMaterial()) {
      m->Remove();
      BaseMaterial::Free(m);
    }
    cinema::testing::SetWorkerThreads(workers);
    BaseObject* op = NewProjector(1, 1);
    op->GetDataInstance()->SetBool(kProjLensLock, true);
    // A second projector left at its defaults, so that the run covers a custom casing beside the
    // database projector.
    BaseObject* custom = BaseObject::Alloc(kProjectorGeneratorId);
    doc_->InsertObject(custom, nullptr, nullptr);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    if (workers) {
      // Worker builds cannot make materials, so the first pass leaves the document without any and
      // their requests wait as jobs. Pumping makes the materials, and the second pass finds them
      // by name.
      EXPECT_TRUE(MaterialNames(doc_).empty());
      cinema::testing::PumpJobs();  // the main thread makes what the builds asked for
      ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    }
    const std::vector<std::string> names = MaterialNames(doc_);
    ASSERT_FALSE(names.empty());
    const int tags = TextureTags(op->GetCache(), doc_) + TextureTags(custom->GetCache(), doc_);
    EXPECT_GT(tags, 0);
    // Built on worker threads, the trees end up dressed as on the main thread.
    if (workers) { EXPECT_EQ(tags, main_thread_tags); }
    main_thread_tags = tags;
    // A new image width makes both projectors build again. The list of names must stay the same
    // afterwards, so the rebuild has to find its materials and not add to them.
    for (BaseObject* o : {op, custom}) {
      o->GetDataInstance()->SetFloat(kProjImageWidth, 420);
      o->SetDirty(kDirtyData);
    }
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    cinema::testing::PumpJobs();
    EXPECT_EQ(MaterialNames(doc_), names);
    EXPECT_EQ(cinema::testing::MaterialsMadeOffTheMainThread(), 0);
    cinema::testing::SetWorkerThreads(false);
    for (BaseObject* o : {op, custom}) {
      o->Remove();
      BaseObject::Free(o);
    }
  }
}

TEST_F(PbrMaterialTest, TheDatabaseBodyAndLensWearTheirRowsMaterialsTintedByTheBodyColour) {
  BaseObject* op = NewProjector(1, 1);
  op->GetDataInstance()->SetBool(kProjLensLock, true);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  const auto state = Resolve(op);
  ASSERT_TRUE(state && state->loaded);
  const auto db = AcquireSharedProjectorDatabase().database;
  struct Part {
    const char* name;
    int32_t row;
    Vector tint;
  };
  // The expected name comes from MaterialNameWithTint itself, so this checks which row and tint
  // reach each part and not the format of the suffix. The body uses the body colour and the lens
  // white.
  for (const Part& part : {Part{"Body", state->body_material_id, state->body_colour},
                           Part{"Lens", state->lens_material_id, Vector{1, 1, 1}}}) {
    const common_drave::PbrMaterialRow* row = db->FindPbrMaterial(part.row);
    ASSERT_NE(row, nullptr) << part.name;
    BaseObject* child = nullptr;
    // The parts are looked for among the children of the built cache, since the generator object
    // itself does not carry them.
    for (BaseObject* c = op->GetCache()->GetDown(); c; c = c->GetNext())
      if (c->GetName() == String(part.name)) child = c;
    ASSERT_NE(child, nullptr) << part.name;
    BaseTag* tag = child->GetTag(kTagTexture);
    ASSERT_NE(tag, nullptr) << part.name;
    BaseList2D* mat = tag->GetDataInstance()->GetLink(kTexTagMaterial, doc_);
    ASSERT_NE(mat, nullptr) << part.name;
    EXPECT_EQ(mat->GetName(), MaterialNameWithTint(String(row->Label), part.tint)) << part.name;
  }
}

TEST_F(PbrMaterialTest, TheSlideMaterialIsLinkedBothWaysShownOnTheBoxAndClonedForACopy) {
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  op->SetName("P1");
  op->GetDataInstance()->SetBool(kProjKeepsViewportLight, true);
  doc_->InsertObject(op, nullptr, nullptr);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  // The name is built from the projector's name, which shows that the slide was newly made and not
  // adopted from a template.
  BaseMaterial* slide = doc_->SearchMaterial("Diapositive_P1");
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(op->GetDataInstance()->GetLink(kProjSlideMaterial, doc_), slide);
  EXPECT_EQ(slide->GetDataInstance()->GetLink(kMatProjectorLink, doc_), op);
  BaseObject* box = nullptr;
  for (BaseObject* c = op->GetCache()->GetDown(); c; c = c->GetNext())
    if (c->GetName() == String("Custom_OpenBox")) box = c;
  ASSERT_NE(box, nullptr);
  BaseTag* tag = box->GetTag(kTagTexture);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetDataInstance()->GetString(kTexTagRestriction), String("diapo"));
  EXPECT_EQ(tag->GetDataInstance()->GetLink(kTexTagMaterial, doc_), slide);

  // A copy that still links the first projector's slide gets a clone of its own.
  BaseObject* copy = static_cast<BaseObject*>(op->GetClone(0));
  ASSERT_NE(copy, nullptr);
  copy->SetName("P2");
  doc_->InsertObject(copy, nullptr, nullptr);
  const std::size_t before = MaterialNames(doc_).size();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  BaseMaterial* own = static_cast<BaseMaterial*>(copy->GetDataInstance()->GetLink(kProjSlideMaterial, doc_));
  ASSERT_NE(own, nullptr);
  // The copy's data still linked P1's slide, whose back link names P1. That mismatch leads to the
  // clone, and the count may grow by exactly one.
  EXPECT_NE(own, slide);
  EXPECT_EQ(own->GetDataInstance()->GetLink(kMatProjectorLink, doc_), copy);
  EXPECT_EQ(MaterialNames(doc_).size(), before + 1);
  // Both links of the copy now agree, so another pass returns its slide at once and adds nothing.
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  EXPECT_EQ(MaterialNames(doc_).size(), before + 1);
}

TEST_F(PbrMaterialTest, TheProjectorsOwnLitLensMaterialIsACloneInItsColourFollowingItsName) {
  int32_t id = 0;
  ASSERT_NE(FirstPbrRow(&id), nullptr);
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  op->SetName("P1");
  op->GetDataInstance()->SetVector(kProjColour, Vector{0.2, 0.4, 0.6});
  doc_->InsertObject(op, nullptr, nullptr);
  cinema::testing::SetMainThreadOverride(false);
  // Nothing is linked yet, and off the main thread no clone can be made, so null is the only
  // answer.
  EXPECT_EQ(GetOrCreateLensOnMaterial(op, doc_, id), nullptr);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  BaseMaterial* lens_on = GetOrCreateLensOnMaterial(op, doc_, id);
  ASSERT_NE(lens_on, nullptr);
  EXPECT_EQ(lens_on->GetName(), String("LensOn_P1"));
  EXPECT_EQ(LinkedLensOnMaterial(op, doc_), lens_on);
  EXPECT_EQ(lens_on->GetDataInstance()->GetInt32(kMatProjectorMarker), 3);
  // 2100 and 2301 are the values of kMatColour and kMatLuminanceValue; written as numbers, they
  // make the test fail if either constant changes.
  EXPECT_EQ(lens_on->GetDataInstance()->GetVector(2100), (Vector{0.2, 0.4, 0.6}));
  EXPECT_EQ(lens_on->GetDataInstance()->GetFloat(2301), 1.0);
  // The clone's texture link is cleared, so a row with a texture also shows the projector's plain
  // colour.
  EXPECT_EQ(lens_on->GetDataInstance()->GetLink(kMatColourTexture, doc_), nullptr);
  const std::size_t count = MaterialNames(doc_).size();
  // After the rename, the call off the main thread still returns the linked material, and the next
  // one on the main thread gives it the new name. The unchanged count shows that the material is
  // renamed and not made again.
  op->SetName("P9");
  cinema::testing::SetMainThreadOverride(false);
  EXPECT_EQ(GetOrCreateLensOnMaterial(op, doc_, id), lens_on);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  EXPECT_EQ(GetOrCreateLensOnMaterial(op, doc_, id), lens_on);
  EXPECT_EQ(lens_on->GetName(), String("LensOn_P9"));
  EXPECT_EQ(MaterialNames(doc_).size(), count);
  EXPECT_EQ(cinema::testing::MaterialsMadeOffTheMainThread(), 0);
}

#endif

// A PNG picture of the size.
std::vector<uint8_t> PngOfSize(Int32 w, Int32 h) {
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  std::string bytes;
  // A bitmap that cannot be allocated or initialised leaves the bytes empty.
  if (bitmap && bitmap->Init(w, h, 24) == kImageOk) bitmap->EncodePng(&bytes, false);
  BaseBitmap::Free(bitmap);
  return {bytes.begin(), bytes.end()};
}

TEST_F(PbrMaterialTest, ThePreviewSizeCodeFollowsTheTexturesLargerSide) {
  struct Row {
    Int32 w, h, code;
  };
  // Sizes lie on both sides of the limits: 64 keeps code 6 and 65 moves to 7; 4096 is 64 doubled
  // six times, hence 12, and 4097 gives 13. The larger side is sometimes the width and sometimes
  // the height.
  const Row rows[] = {{300, 200, 9}, {64, 64, 6},  {65, 1, 7},    {200, 256, 8},
                      {1024, 8, 10}, {8, 1025, 11}, {4096, 2, 12}, {4097, 1, 13}};
  std::vector<int32_t> ids;
  int32_t damaged = 0, body = 0;
  // A plain copy of the sample database with the textures, read in place of the packed one.
  const std::filesystem::path plain = dir_ / "textured.db";
  std::filesystem::copy_file(common_drave::DefaultProjectorDatabasePath(), plain);
  {
    // The inner block destroys the writer before the registry is pointed at the file.
    common_drave::ProjectorDatabaseWriter writer(plain);
    ASSERT_OK(writer.Open());
    for (const Row& r : rows) {
      const std::string label = "size " + std::to_string(r.w) + "x" + std::to_string(r.h);
      const common_drave::Result<int32_t> texture =
          writer.UpsertTexture(label, label + ".png", PngOfSize(r.w, r.h), "image/png");
      // A failed write becomes -1, which the assertion on the next line reports with the writer's
      // message.
      ids.push_back(texture.value_or(-1));
      ASSERT_GE(ids.back(), 1) << texture.message();
    }
    // The data begins like a PNG but stops after a few bytes, so the texture can be read from the
    // database but not decoded.
    const common_drave::Result<int32_t> damaged_texture =
        writer.UpsertTexture("damaged", "damaged.png", {0x89, 'P', 'N', 'G', 1, 2, 3}, "image/png");
    damaged = damaged_texture.value_or(-1);
    ASSERT_GE(damaged, 1) << damaged_texture.message();
    common_drave::PbrMaterialRow row;
    row.Label = "Textured chassis";
    row.AlbedoTextureId = ids[0];
    const common_drave::Result<int32_t> material = writer.UpsertPbrMaterial(row);
    body = material.value_or(-1);
    ASSERT_GE(body, 1) << material.message();
  }
  common_drave::GetProjectorDatabaseRegistry().SetLocations({plain});
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(TexturePreviewSizeCode(ids[i]), rows[i].code) << rows[i].w << " x " << rows[i].h;
  // Four different causes share the code 10: no id, a negative id, a picture that does not decode,
  // and an id that is not in the database.
  for (const int32_t unknown : {0, -3, damaged, ids.back() + 100}) EXPECT_EQ(TexturePreviewSizeCode(unknown), 10);
  // A textured body material takes its texture's code.
  BaseMaterial* mat = GetOrCreatePbrMaterial(doc_, body, true, {1, 1, 1});
  ASSERT_NE(mat, nullptr);
  // 500 is kMatPreviewSize. The row uses the first texture, 300 x 200, and a side of 300 is above
  // 256 but not above 512, hence 9.
  EXPECT_EQ(mat->GetDataInstance()->GetInt32(500), 9);
}

TEST_F(PbrMaterialTest, EnsuringMaterialsThatAddSomeMarksTheProjectorAndQueuesOneRefresh) {
  BaseObject* op = NewProjector(1, 1);
  const UInt32 before = op->GetDirty(kDirtyData);
  // The queue must start empty, so that the one job counted below can only come from this call.
  ASSERT_EQ(cinema::testing::PendingJobCount(), 0);
  EXPECT_TRUE(EnsureProjectorMaterials(op, doc_));
  EXPECT_GT(op->GetDirty(kDirtyData), before);
  EXPECT_EQ(cinema::testing::PendingJobCount(), 1);
  // Running the refresh here empties the queue again, so the zero at the end belongs to the second
  // call alone.
  cinema::testing::PumpJobs();
  // Nothing new: neither mark nor refresh.
  const UInt32 after = op->GetDirty(kDirtyData);
  EXPECT_FALSE(EnsureProjectorMaterials(op, doc_));
  EXPECT_EQ(op->GetDirty(kDirtyData), after);
  EXPECT_EQ(cinema::testing::PendingJobCount(), 0);
}

// Covers two separate results of changed fields: a casing name that no longer matches the recorded
// casing starts the refresh timer, and a frame that had to be refitted marks the description
// dirty.
TEST_F(PbrMaterialTest, AStaleCustomCasingSchedulesItsRefreshAndARefitFrameMarksTheProjector) {
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  doc_->InsertObject(op, nullptr, nullptr);
  BaseContainer* bc = op->GetDataInstance();
  ASSERT_TRUE(EnsureProjectorMaterials(op, doc_));  // records the casing of the fields
  cinema::testing::PumpJobs();
  auto* gen = op->GetNodeData<ProjectorGenerator>();
  // The first call recorded the casing from the fields themselves, so the two names agree and no
  // refresh is scheduled.
  EXPECT_EQ(gen->BuildMemory().casing_timer_time, 0u);
  EXPECT_FALSE(EnsureProjectorMaterials(op, doc_));
  EXPECT_EQ(gen->BuildMemory().casing_timer_time, 0u);  // the recorded casing is the fields' casing

  bc->SetInt32(kProjFrameChoice, 1);
  // The recorded body width of 80 differs from the new width of 120, which makes the frame refit.
  // The refit then stores 120 as its new reference, as checked at the end.
  bc->SetVector(kProjCasingBodyAtRefit, Vector{80, 40, 110});
  bc->SetFloat(kProjBodyWidth, 120);
  const UInt32 description = op->GetDirty(kDirtyDescription);
  // The result is not checked, because it reports only added materials, and a scheduled casing
  // refresh or a refit adds none by itself.
  EnsureProjectorMaterials(op, doc_);
  EXPECT_NE(gen->BuildMemory().casing_timer_time, 0u);
  EXPECT_GT(op->GetDirty(kDirtyDescription), description);
  EXPECT_EQ(bc->GetVector(kProjCasingBodyAtRefit).x, 120);
  cinema::testing::PumpJobs();
}

}  // namespace
