/*
 * Exercises the projector builder object through its host interface: default parameters,
 * description visibility, the preview it builds, its casing material, its two kinds of saved
 * preset, and a picture rendered by a separate process. Fixture tests start from a new document
 * holding one builder and a new temporary folder. A typical test writes parameters into the
 * builder's container, triggers a document pass, a message, a button or a save call, and then
 * reads back the cache, files, status strings or dialog log. Failure switches and the thread
 * override live in the host rather than in the fixture, so a test that sets one puts it back
 * straight after the call concerned.
 */
#include "config/projector_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>

#include "cinema/bitmap.h"
#include "cinema/description.h"
#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "cinema/resource.h"
#include "geometry/procedural_preset_format.h"
#include "lens/lens_generator.h"
#include "module_fixture.h"
#include "projector/builders/projector_builders.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/builders/projector_presets.h"

using namespace cinema;
using namespace talvo;
namespace fs = std::filesystem;

namespace {

// Binary mode compares bytes as they were written. A file that cannot be opened gives an empty
// string, not an exception.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lists one level only, folders included. The set makes comparisons independent of directory
// order, and comparing the whole set also catches leftover temporary files. A folder that does not
// exist makes the iterator throw.
std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// TearDown frees doc_ alone, since op_ was inserted into it; a test must not free op_ itself. bc_
// points into op_, so writes through it change the builder directly and it is valid only as long
// as op_ lives.
class BuilderTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));
    // The preview contains a lens generator and one test allocates a projector generator, so all
    // three types have to be registered before such objects are allocated.
    ASSERT_TRUE(RegisterLensGeneratorObject());
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorBuilder());
    doc_ = BaseDocument::Alloc();
    op_ = BaseObject::Alloc(kProjectorBuilderId);
    ASSERT_NE(op_, nullptr);
    doc_->InsertObject(op_, nullptr, nullptr);
    bc_ = op_->GetDataInstance();
    // A folder of its own: concurrent runs of the suite must not share it.
    std::string pattern = (fs::temp_directory_path() / "builder_presets_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer, and
    // dir_ can be set only after it has returned.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    fs::remove_all(dir_, ec);
    ModuleTest::TearDown();
  }
  // A failed assertion here returns from this helper only, not from the calling test. Callers
  // therefore still check GetCache() for null before they follow it.
  void Evaluate() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }
  // Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
  Description Build() const {
    Description d;
    EXPECT_TRUE(BuildNodeDescription(op_, &d));
    return d;
  }
  std::string Status(Int32 id) const { return bc_->GetString(id).GetUtf8(); }

  BaseDocument* doc_ = nullptr;
  BaseObject* op_ = nullptr;
  BaseContainer* bc_ = nullptr;
  fs::path dir_;
};

TEST_F(BuilderTest, ANewBuilderHoldsTheDefaultBodyAndAStraightLens) {
  EXPECT_EQ(bc_->GetString(kBuilderProjectorName).GetUtf8(), "Custom Projector");
  EXPECT_EQ(bc_->GetString(kBuilderLensName).GetUtf8(), "Custom Lens");
  // Lengths are in centimetres, as the save tests show: a width of 62 is written to a preset as
  // 0.62.
  const std::pair<Int32, double> lengths[] = {{kBuilderBodyWidth, 80}, {kBuilderBodyHeight, 40},
                                              {kBuilderBodyDepth, 110}, {kBuilderMountX, 0},
                                              {kBuilderMountY, 0}, {kBuilderLensDiameter, 16},
                                              {kBuilderLensL1, 15}, {kBuilderLensL2, 20},
                                              {kBuilderLensL3, 15}, {kBuilderLensRotation, 0}};
  // The fallback of -1 matches none of the expected values, so a parameter missing from the
  // container fails instead of passing by accident.
  for (const auto& [id, value] : lengths) EXPECT_DOUBLE_EQ(bc_->GetFloat(id, -1), value) << id;
  EXPECT_EQ(bc_->GetInt32(kBuilderLensType, -1), 0);
}

TEST_F(BuilderTest, TheLensTypeShowsTheLengthsAndRotationItUses) {
  struct Case {
    Int32 type;
    bool l2Hidden, l3Hidden, rotationHidden;
  };
  // Type 0 uses diameter and L1 only, type 1 adds L2 and the rotation, and type 2 adds L3 as well.
  // The description is built again for each type because the hide flags are set while it is built.
  for (const Case& c : {Case{0, true, true, true}, Case{1, false, true, false}, Case{2, false, false, false}}) {
    bc_->SetInt32(kBuilderLensType, c.type);
    const Description d = Build();
    // A parameter without settings counts as shown, the same as one whose hide flag is unset.
    const auto hidden = [&d](Int32 id) {
      const BaseContainer* s = d.GetSettings(DescID(id));
      return s && s->GetBool(kDescHide);
    };
    EXPECT_EQ(hidden(kBuilderLensL2), c.l2Hidden) << c.type;
    EXPECT_EQ(hidden(kBuilderLensL3), c.l3Hidden) << c.type;
    EXPECT_EQ(hidden(kBuilderLensRotation), c.rotationHidden) << c.type;
    EXPECT_FALSE(hidden(kBuilderLensDiameter));
    EXPECT_FALSE(hidden(kBuilderLensL1));
  }
}

TEST_F(BuilderTest, SettingsReadAbsentValuesAtTheirDefaultsAndAreConstrained) {
  // An empty container does not read like a new builder: absent diameter and L1 give 10 and 5
  // here, while a new builder has 16 and 15 stored. The two sets of defaults are separate, so
  // changing one does not change the other.
  const ProjectorBuilderSettings none = ReadBuilderSettings(BaseContainer());
  EXPECT_EQ(none.body_width, 80);
  EXPECT_EQ(none.body_depth, 110);
  EXPECT_EQ(none.diameter, 10);
  EXPECT_EQ(none.l1, 5);
  EXPECT_EQ(none.l2, 20);
  EXPECT_EQ(none.l3, 15);

  BaseContainer bc;
  // The container holds the rotation in radians and the settings give it in degrees, so pi / 2 has
  // to read as 90.
  bc.SetFloat(kBuilderLensRotation, std::numbers::pi / 2);
  bc.SetFloat(kBuilderLensDiameter, 90);  // wider than the body is high
  bc.SetFloat(kBuilderMountX, 500);       // off the front face
  bc.SetInt32(kBuilderLensType, 1);
  const ProjectorBuilderSettings s = ReadBuilderSettings(bc);
  EXPECT_DOUBLE_EQ(s.rotation, 90);
  EXPECT_LE(s.diameter, 40);
  // The lens must stay within the front face. The width is absent here and reads as 80, so a
  // diameter held at 40 leaves the mount at most (80 - 40) / 2 = 20 from the centre, and the 500
  // has to be pulled in. The 1e-9 allows for rounding.
  EXPECT_LE(ResolveModelPlacementCm(s).mount_x, (80 - s.diameter) / 2 + 1e-9);
  EXPECT_EQ(s.lens_type, 1);
}

TEST_F(BuilderTest, ThePreviewIsANullWithTheBodyAndTheLensAroundTheLightExit) {
  Evaluate();
  const BaseObject* root = op_->GetCache();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetType(), kObjectNull);
  EXPECT_EQ(root->GetName().GetUtf8(), "Custom Projector");
  EXPECT_EQ(root->GetDataInstance()->GetInt32(kNullDisplay), 14);
  // The order of the children is part of the check: the body comes first, the lens is its next
  // sibling, and nothing follows the lens.
  const BaseObject* body = root->GetDown();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetName().GetUtf8(), "Body");
  EXPECT_EQ(body->GetType(), kObjectPolygon);
  const BaseObject* lens = body->GetNext();
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(lens->GetName().GetUtf8(), "Custom Lens");
  EXPECT_EQ(lens->GetType(), kLensGeneratorId);
  EXPECT_EQ(lens->GetNext(), nullptr);
  // The root's origin is the point where the light leaves the lens. The body is moved by the
  // negated exit point to bring that point to zero; an exit at z = 60 would put the body at z =
  // -60.
  const LensPose pose = ResolveModelPlacementCm(ReadBuilderSettings(*bc_));
  const Vector at = body->GetRelPos();
  EXPECT_NEAR(at.x, -pose.exit_point.x, 1e-9);
  EXPECT_NEAR(at.y, -pose.exit_point.y, 1e-9);
  EXPECT_NEAR(at.z, -pose.exit_point.z, 1e-9);
  // No casing material yet: the body shows white.
  EXPECT_EQ(body->GetTag(kTagTexture), nullptr);
  EXPECT_EQ(body->GetDataInstance()->GetInt32(kObjectDisplayColourMode), 2);

  // The build keeps its cache until a parameter changes.
  Evaluate();
  // Comparing pointers shows that the second pass kept the same cache object and did not build an
  // equal one.
  EXPECT_EQ(op_->GetCache(), root);
  bc_->SetString(kBuilderProjectorName, String("Rig A"));
  // The name was written straight into the container, so the object is marked dirty by hand to
  // make the next pass rebuild.
  op_->SetDirty(kDirtyData);
  Evaluate();
  ASSERT_NE(op_->GetCache(), nullptr);
  // The name is read through a new GetCache() call because the rebuild may have replaced the tree
  // that root points to.
  EXPECT_EQ(op_->GetCache()->GetName().GetUtf8(), "Rig A");
}

TEST_F(BuilderTest, WithoutItsMeshTheBodyIsACubeAndWithoutTheNullThereIsNoPreview) {
  ProjectorBuilder* builder = op_->GetNodeData<ProjectorBuilder>();
  ASSERT_NE(builder, nullptr);
  // The first host allocation is the null, the second the casing mesh.
  cinema::testing::SetFailures({.allocation_countdown = 2});
  // Called directly, not through a pass, so the returned tree belongs to the test, which frees it
  // below. The countdown fails a single allocation: the cube that stands in for the mesh and the
  // lens are still allocated later in this same call.
  BaseObject* root = builder->GetVirtualObjects(op_, nullptr);
  // Cleared before the first assertion, because a fatal one leaves the test at once and would
  // carry the failure setting into whatever runs next.
  cinema::testing::SetFailures({});
  ASSERT_NE(root, nullptr);
  const BaseObject* body = root->GetDown();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetName().GetUtf8(), "Body");
  EXPECT_EQ(body->GetType(), kObjectCube);
  const Vector size = body->GetDataInstance()->GetVector(kCubeSize);
  EXPECT_EQ(size, Vector(80, 40, 110));
  EXPECT_EQ(body->GetTag(kTagTexture), nullptr);
  // The mesh body carries a display colour mode, while the cube must leave that parameter unset.
  EXPECT_FALSE(body->GetDataInstance()->Contains(kObjectDisplayColourMode));
  ASSERT_NE(body->GetNext(), nullptr);
  EXPECT_EQ(body->GetNext()->GetName().GetUtf8(), "Custom Lens");
  BaseObject::Free(root);

  cinema::testing::SetFailures({.allocation_countdown = 1});
  // With a countdown of 1 the null itself fails. The build then has to return null, not a body or
  // lens without a parent.
  EXPECT_EQ(builder->GetVirtualObjects(op_, nullptr), nullptr);
  cinema::testing::SetFailures({});
}

TEST_F(BuilderTest, TheCasingMaterialIsMadeOnTheMainThreadAndOnlyFoundByTheBuild) {
  String name;
  ASSERT_TRUE(ProjectorBuilderCasingName(op_, &name));
  const ProjectorBuilderSettings s = ReadBuilderSettings(*bc_);
  const LensPose pose = ResolveModelPlacementCm(s);
  // The name is composed from the settings together with the resolved mount position, not the
  // typed one. The material is looked up by this name, so a builder and its material have to
  // arrive at the same string.
  EXPECT_EQ(name, ComposeCustomCasingName(s, {pose.mount_x, pose.mount_y}));

  // Off the main thread a parameter change makes nothing; building never makes it either.
  cinema::testing::SetMainThreadOverride(false);
  op_->Message(kMsgDescriptionPostSetParameter, nullptr);
  // An empty optional ends the override, so the messages further down run with the host's own
  // thread check.
  cinema::testing::SetMainThreadOverride(std::nullopt);
  Evaluate();
  EXPECT_EQ(doc_->SearchMaterial(name), nullptr);
  // The counter covers what the name search cannot: a material made off the main thread under
  // another name, or removed again.
  EXPECT_EQ(cinema::testing::MaterialsMadeOffTheMainThread(), 0);

  // A new object from the menu: the material goes into the document the message names.
  BaseDocument* other = BaseDocument::Alloc();
  // The builder sits in doc_ while the message names another document. Falling back on the
  // builder's own document would therefore be caught by the second search below.
  op_->Message(kMsgMenuPrepare, other);
  EXPECT_NE(other->SearchMaterial(name), nullptr);
  EXPECT_EQ(doc_->SearchMaterial(name), nullptr);
  BaseDocument::Free(other);

  // The same message as before, now on the main thread and without a document in its data, so the
  // material goes into the document that holds the builder.
  op_->Message(kMsgDescriptionPostSetParameter, nullptr);
  BaseMaterial* casing = doc_->SearchMaterial(name);
  ASSERT_NE(casing, nullptr);
  // The cached body dates from before the material existed. Marking the builder dirty makes the
  // next pass build again and find the material by name, which gives the body its texture tag.
  op_->SetDirty(kDirtyData);
  Evaluate();
  const BaseObject* body = op_->GetCache()->GetDown();
  ASSERT_NE(body->GetTag(kTagTexture), nullptr);

  // Only a Projector Builder names a casing.
  BaseObject* other_object = BaseObject::Alloc(kObjectNull);
  String kept("kept");
  // A refusal must leave the output string alone, which is why it holds a known text beforehand.
  EXPECT_FALSE(ProjectorBuilderCasingName(other_object, &kept));
  EXPECT_EQ(kept.GetUtf8(), "kept");
  BaseObject::Free(other_object);
}

TEST_F(BuilderTest, AProjectorSaveWritesTheDocumentAndItsTexture) {
  bc_->SetFilename(kBuilderSaveFolder, Filename(dir_));
  // A slash cannot be part of a file name, so the files are called "Hall_Left 1", while the name
  // inside the preset stays as typed.
  bc_->SetString(kBuilderProjectorName, String("Hall/Left 1"));
  bc_->SetFloat(kBuilderBodyWidth, 62);
  bc_->SetFloat(kBuilderMountX, 7.5);
  // Read before the press, so that the comparison below shows the save marking the description as
  // changed along with the status text.
  const UInt32 changes = op_->GetDirty(kDirtyDescription);
  EXPECT_TRUE(PressDescriptionButton(op_, kBuilderSaveProjector));
  EXPECT_TRUE(cinema::testing::MessageDialogTexts().empty());
  EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"Hall_Left 1.json", "Hall_Left 1.png"}));
  // The expected path is joined with the host's own Filename operator, so its separators match
  // those in the status text.
  const std::string json = (Filename(dir_) + Filename(fs::path("Hall_Left 1.json"))).GetString().GetUtf8();
  const std::string status = "Saved " + json + " and Hall_Left 1.png";
  EXPECT_EQ(Status(kBuilderProjectorStatus), status);
  // The status bar gets the same sentence as the status field, and exactly once.
  EXPECT_EQ(cinema::testing::StatusTexts(), (std::vector<std::string>{status}));
  EXPECT_GT(op_->GetDirty(kDirtyDescription), changes);

  const common_drave::Result<common_drave::ProceduralPreset> parsed =
      common_drave::ParseProceduralPreset(ReadFile(dir_ / "Hall_Left 1.json"));
  ASSERT_TRUE(parsed);
  const common_drave::ProceduralPreset& preset = parsed.value();
  const ProjectorBuilderSettings s = ReadBuilderSettings(*bc_);
  const LensPose pose = ResolveModelPlacementCm(s);
  // Kind 0 is a body preset and kind 1, in the next test, a lens preset. Each carries its own half
  // of the values and leaves the other half at the format's defaults.
  EXPECT_EQ(preset.kind, 0);
  EXPECT_EQ(preset.name, "Hall/Left 1");  // as typed
  // Presets store metres and the builder centimetres: 62 / 100 = 0.62. The mount is compared with
  // the resolved pose because that position is what is saved, even when the typed one was moved.
  EXPECT_DOUBLE_EQ(preset.body_width, 0.62);
  EXPECT_DOUBLE_EQ(preset.body_height, s.body_height / 100);
  EXPECT_DOUBLE_EQ(preset.body_depth, s.body_depth / 100);
  EXPECT_DOUBLE_EQ(preset.lens_mount_offset_x, pose.mount_x / 100);
  EXPECT_DOUBLE_EQ(preset.lens_mount_offset_y, pose.mount_y / 100);
  EXPECT_EQ(preset.lens_l1, common_drave::ProceduralPreset{}.lens_l1);  // the lens keeps its defaults

  BaseBitmap* texture = BaseBitmap::Alloc();
  ASSERT_EQ(texture->Init(Filename(dir_ / "Hall_Left 1.png")), kImageOk);
  // The longer side of the texture is fixed at 2048 pixels; the shorter one is left open here
  // because it depends on the body.
  EXPECT_EQ(std::max(texture->GetBw(), texture->GetBh()), 2048);
  BaseBitmap::Free(texture);
}

TEST_F(BuilderTest, ALensSaveWritesOnlyTheDocumentWithTheRotationInDegrees) {
  bc_->SetFilename(kBuilderSaveFolder, Filename(dir_));
  bc_->SetInt32(kBuilderLensType, 1);
  bc_->SetFloat(kBuilderLensRotation, std::numbers::pi / 2);
  EXPECT_TRUE(PressDescriptionButton(op_, kBuilderSaveLens));
  // The exact listing shows that a lens save writes no picture beside its document.
  EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"Custom Lens.json"}));
  EXPECT_EQ(Status(kBuilderLensStatus),
            "Saved " + (Filename(dir_) + Filename(fs::path("Custom Lens.json"))).GetString().GetUtf8());
  // Each save button writes its own status field, so the projector's stays empty after a lens
  // save.
  EXPECT_EQ(Status(kBuilderProjectorStatus), "");
  const common_drave::Result<common_drave::ProceduralPreset> parsed =
      common_drave::ParseProceduralPreset(ReadFile(dir_ / "Custom Lens.json"));
  ASSERT_TRUE(parsed);
  const common_drave::ProceduralPreset& preset = parsed.value();
  const ProjectorBuilderSettings s = ReadBuilderSettings(*bc_);
  EXPECT_EQ(preset.kind, 1);
  EXPECT_EQ(preset.name, "Custom Lens");
  EXPECT_EQ(preset.lens_type, 1);
  // The stored pi / 2 has to leave the builder as 90, since the preset keeps degrees.
  EXPECT_DOUBLE_EQ(preset.lens_rotation_deg, 90);
  EXPECT_DOUBLE_EQ(preset.lens_diameter, s.diameter / 100);
  EXPECT_DOUBLE_EQ(preset.lens_l1, s.l1 / 100);
  EXPECT_DOUBLE_EQ(preset.lens_l2, s.l2 / 100);
  EXPECT_EQ(preset.body_width, common_drave::ProceduralPreset{}.body_width);  // the body keeps its defaults
}

// The presets carry the body and lens a Custom Projector is built from: with their values as
// its custom fields it holds the builder's body, mount and lens. (Its own preset loader takes
// only custom projector presets, and refuses these as such.)
TEST_F(BuilderTest, SavedPresetsGiveACustomProjectorTheSameBodyAndLens) {
  bc_->SetFilename(kBuilderSaveFolder, Filename(dir_));
  bc_->SetFloat(kBuilderBodyWidth, 70);
  bc_->SetFloat(kBuilderBodyHeight, 35);
  bc_->SetFloat(kBuilderMountY, -4);
  bc_->SetInt32(kBuilderLensType, 2);
  bc_->SetFloat(kBuilderLensDiameter, 12);
  bc_->SetFloat(kBuilderLensRotation, std::numbers::pi);
  // Both saves are needed: the first document holds the body and mount, the second the lens, and
  // the projector below is put together from the two.
  ASSERT_TRUE(PressDescriptionButton(op_, kBuilderSaveProjector));
  ASSERT_TRUE(PressDescriptionButton(op_, kBuilderSaveLens));
  const common_drave::Result<common_drave::ProceduralPreset> body_read =
      common_drave::ParseProceduralPreset(ReadFile(dir_ / "Custom Projector.json"));
  const common_drave::Result<common_drave::ProceduralPreset> lens_read =
      common_drave::ParseProceduralPreset(ReadFile(dir_ / "Custom Lens.json"));
  ASSERT_TRUE(body_read);
  ASSERT_TRUE(lens_read);
  const common_drave::ProceduralPreset& body = body_read.value();
  const common_drave::ProceduralPreset& lens = lens_read.value();

  // Starts from the projector's default fields and replaces just those a preset supplies, so any
  // other field keeps a valid value.
  common_drave::CustomProjectorFields f = common_drave::InitCustomProjectorFields();
  f.body_width = body.body_width;
  f.body_height = body.body_height;
  f.body_depth = body.body_depth;
  f.lens_mount_x = body.lens_mount_offset_x;
  f.lens_mount_y = body.lens_mount_offset_y;
  f.lens_type = lens.lens_type;
  f.lens_diameter = lens.lens_diameter;
  f.lens_l1 = lens.lens_l1;
  f.lens_l2 = lens.lens_l2;
  f.lens_l3 = lens.lens_l3;
  f.lens_rotation_deg = lens.lens_rotation_deg;
  BaseObject* projector = BaseObject::Alloc(kProjectorGeneratorId);
  ASSERT_NE(projector, nullptr);
  doc_->InsertObject(projector, nullptr, nullptr);
  WriteCustomFieldsToParams(projector->GetDataInstance(), f, true);
  // Reading back from the parameters, not from f, takes the comparison through the projector's own
  // storage and its unit conversions as well.
  const common_drave::CustomProjectorFields read = ReadCustomProjectorFields(*projector->GetDataInstance());
  const ProjectorBuilderSettings s = ReadBuilderSettings(*bc_);
  const LensPose pose = ResolveModelPlacementCm(s);
  // Projector fields are in metres and builder settings in centimetres, hence the factor of 100.
  // Rotation is in degrees on both sides and takes no factor.
  const std::pair<double, double> same[] = {
      {read.body_width * 100, s.body_width},    {read.body_height * 100, s.body_height},
      {read.body_depth * 100, s.body_depth},    {read.lens_mount_x * 100, pose.mount_x},
      {read.lens_mount_y * 100, pose.mount_y},  {read.lens_diameter * 100, s.diameter},
      {read.lens_l1 * 100, s.l1},               {read.lens_l2 * 100, s.l2},
      {read.lens_l3 * 100, s.l3},               {read.lens_rotation_deg, s.rotation}};
  // The values have been through text and several unit conversions, so they are compared within
  // 1e-6 and not exactly.
  for (const auto& [got, want] : same) EXPECT_NEAR(got, want, 1e-6);
  EXPECT_EQ(read.lens_type, 2);
  EXPECT_DOUBLE_EQ(s.rotation, 180);

  // The projector's Load Preset refuses the document, naming what it is, and keeps its fields.
  cinema::testing::ScriptFileSelect(Filename(dir_ / "Custom Projector.json"));
  LoadProjectorPreset(projector->GetNodeData<ProjectorGenerator>(), projector);
  const std::vector<std::string> texts = cinema::testing::MessageDialogTexts();
  ASSERT_EQ(texts.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the dialog text open.
  EXPECT_EQ(texts[0].rfind("The preset was not loaded: this is a procedural 3D preset for the database (a body or "
                           "a lens alone), not a custom projector preset.",
                           0),
            0u)
      << texts[0];
  // Comparing the whole structure shows that the refused load changed no field, not even one this
  // test never set.
  EXPECT_EQ(ReadCustomProjectorFields(*projector->GetDataInstance()), read);
}

TEST_F(BuilderTest, ASaveThatCannotBeMadeSaysWhyAndChangesNothing) {
  fs::create_directories(dir_ / "kept");
  {
    // This file has the very name a default projector save would use, so a failed save that
    // truncated, replaced or deleted it would show. The temporary stream closes at the end of the
    // statement, so the text is on disk before the first case.
    std::ofstream(dir_ / "kept" / "Custom Projector.json") << "earlier preset";
  }
  struct Case {
    const char* what;
    fs::path folder;
    const char* name;
    bool lens;
    bool refuseWrites;
    std::string text;
  };
  const std::string missing = (dir_ / "missing").generic_string();
  const std::string kept_json = (dir_ / "kept" / "Custom Projector.json").generic_string();
  // The cases fail at successive points: no folder, a folder that does not exist, a name with
  // nothing usable in it, and finally the write itself. The name " . .. " counts as empty because
  // its file stem is empty.
  const std::vector<Case> cases = {
      {"no folder", fs::path(), "Custom Projector", false, false,
       "The projector preset was not saved: no save folder is set.\n\nChoose a folder in \"Save Folder\" at the "
       "top of the Projector Builder, then press Save again."},
      {"missing folder", dir_ / "missing", "Custom Lens", true, false,
       "The lens preset was not saved: the save folder does not exist.\n\n" + missing +
           "\n\nCreate it, or choose another folder in \"Save Folder\"."},
      {"blank name", dir_ / "kept", " . .. ", false, false,
       "The projector preset was not saved: \"Projector Name\" is empty.\n\nThe file is named after it. Fill it "
       "in, then press Save again."},
      {"folder refuses writes", dir_ / "kept", "Custom Projector", false, true,
       "The projector preset was not saved: the file could not be written.\n\n" + kept_json +
           "\n\nCheck that you are allowed to write in this folder and that the file is not open elsewhere."},
  };
  for (const Case& c : cases) {
    // The dialog log keeps growing over the loop, so each case checks that exactly one entry was
    // added and reads the last one.
    const std::size_t shown = cinema::testing::MessageDialogTexts().size();
    bc_->SetFilename(kBuilderSaveFolder, Filename(c.folder));
    bc_->SetString(c.lens ? kBuilderLensName : kBuilderProjectorName, String(c.name));
    // Both status fields get a known text first, so that a failed save is caught whether it writes
    // a new status or clears the old one.
    bc_->SetString(kBuilderProjectorStatus, String("earlier status"));
    bc_->SetString(kBuilderLensStatus, String("earlier status"));
    if (c.refuseWrites) cinema::testing::SetFailures({.file_writes = true});
    SaveBuilderPreset(op_, c.lens);
    // Cleared after every case, whether or not it was set, so that the file checks below and the
    // next case run without it.
    cinema::testing::SetFailures({});
    const std::vector<std::string> texts = cinema::testing::MessageDialogTexts();
    ASSERT_EQ(texts.size(), shown + 1) << c.what;
    EXPECT_EQ(texts.back(), c.text) << c.what;
    EXPECT_EQ(Status(kBuilderProjectorStatus), "earlier status") << c.what;
    EXPECT_EQ(Status(kBuilderLensStatus), "earlier status") << c.what;
    EXPECT_TRUE(cinema::testing::StatusTexts().empty()) << c.what;
    // Also shows that the save does not create the missing folder by itself.
    EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"kept"})) << c.what;
    EXPECT_EQ(FilesIn(dir_ / "kept"), (std::set<std::string>{"Custom Projector.json"})) << c.what;
    EXPECT_EQ(ReadFile(dir_ / "kept" / "Custom Projector.json"), "earlier preset") << c.what;
  }
}

// A name too long for a file says so; a path too long for the system is named shortened, so
// a 10,000-character path never fills the dialog.
TEST_F(BuilderTest, ASaveWithAnOverlongNameOrPathSaysSo) {
  struct Case {
    const char* what;
    fs::path folder;
    std::string name;
    const char* start;
  };
  // The name limit counts bytes. Each 'n' is one byte, so 300 of them exceed the 250 allowed. The
  // long folder name has to be reported like any other missing folder.
  const Case cases[] = {
      {"300-character name", dir_, std::string(300, 'n'),
       "The projector preset was not saved: \"Projector Name\" is too long for a file name (300 bytes, at most 250)."},
      {"10,000-character path", dir_ / std::string(10000, 'p'), "Custom Projector",
       "The projector preset was not saved: the save folder does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bc_->SetFilename(kBuilderSaveFolder, Filename(c.folder));
    bc_->SetString(kBuilderProjectorName, String(c.name));
    const std::size_t shown = cinema::testing::MessageDialogTexts().size();
    SaveBuilderPreset(op_, false);
    const std::vector<std::string> texts = cinema::testing::MessageDialogTexts();
    ASSERT_EQ(texts.size(), shown + 1);
    EXPECT_EQ(texts.back().rfind(c.start, 0), 0u) << texts.back();
    // Neither case is a matter of permissions, so the hint used for failed writes must not appear.
    EXPECT_EQ(texts.back().find("allowed to write"), std::string::npos);
    EXPECT_LT(texts.back().size(), 600u);
    EXPECT_TRUE(FilesIn(dir_).empty());
  }
}

TEST_F(BuilderTest, ATextureThatCannotBeWrittenKeepsTheDocumentAndGivesNoStatus) {
  bc_->SetFilename(kBuilderSaveFolder, Filename(dir_));
  fs::create_directories(dir_ / "Custom Projector.png");  // the texture's name is taken by a folder
  // The document is written before the texture, so a failure at the texture leaves a complete
  // document behind. The dialog has to say that one part was saved, and the status stays empty
  // because the save did not fully succeed.
  SaveBuilderPreset(op_, false);
  const std::string png = (dir_ / "Custom Projector.png").generic_string();
  EXPECT_EQ(cinema::testing::MessageDialogTexts(),
            (std::vector<std::string>{"The projector preset was saved, but its texture could not be written.\n\n" + png +
                                      "\n\nCheck that you are allowed to write in this folder and that the file is "
                                      "not open elsewhere."}));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "Custom Projector.json"));
  EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"Custom Projector.json", "Custom Projector.png"}));
  EXPECT_TRUE(fs::is_directory(dir_ / "Custom Projector.png"));
  EXPECT_EQ(Status(kBuilderProjectorStatus), "");
}

// The builder's preview rendered as the user renders it, from the command line: under the
// scene's key and fill lights the body shows its casing, not a surface clipped to white, and
// each of its three faces in sight takes its own share of the light.
TEST_F(BuilderTest, TheRenderedPreviewShowsTheBodyShadedAndNotClippedToWhite) {
  const fs::path picture = dir_ / "builder.png";
  // The single quotes keep paths with spaces together in the shell. The program's output is
  // discarded, so its exit code and the picture are all there is to judge by.
  const std::string command = std::string("'") + HEADLESS_HOST_PROGRAM + "' --plugins '" + TALVO_PLUGIN_DIR +
                              "' --set 'Projector Builder' 3102=1 --render Camera '" + picture.string() +
                              "' --size 480x270 '" + TALVO_DATA_DIR + "/builder.scene.json' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(Filename(picture)), kImageOk);
  const Int32 w = bmp->GetBw(), h = bmp->GetBh();
  const auto grey = [&](Int32 x, Int32 y) {
    Int32 r, g, b;
    bmp->GetPixel(x, y, &r, &g, &b);
    return std::array<Int32, 3>{r, g, b};
  };
  Int32 lit = 0, white = 0;
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      const auto p = grey(x, y);
      // A pixel is background only if its brightest channel is at most 8, and white only if its
      // darkest is at least 254, so a strongly coloured pixel counts as neither.
      if (std::max({p[0], p[1], p[2]}) <= 8) continue;  // the black background
      ++lit;
      if (std::min({p[0], p[1], p[2]}) >= 254) ++white;
    }
  // At 480 x 270 this asks for more than 6480 lit pixels. Being fatal, it also keeps the division
  // below from having a zero divisor.
  ASSERT_GT(lit, w * h / 20) << "the preview fills a good part of the picture";
  EXPECT_LT(double(white) / lit, 0.01) << white << " of " << lit << " pixels pure white";
  // The faces where the scene's camera shows them: the top, the side with the vents and the
  // front with the lens; the median grey of a small patch of each.
  const auto face = [&](double fx, double fy) {
    std::vector<Int32> values;
    // The centre is given as fractions of the picture: 0.49 x 480 gives column 235 and 0.34 x 270
    // gives row 91. The patch reaches 3 pixels each way, which makes 49 values.
    const Int32 cx = Int32(fx * w), cy = Int32(fy * h);
    for (Int32 y = cy - 3; y <= cy + 3; ++y)
      for (Int32 x = cx - 3; x <= cx + 3; ++x) {
        const auto p = grey(x, y);
        values.push_back((p[0] + p[1] + p[2]) / 3);
      }
    // nth_element puts the median in its sorted place without a full sort. A few pixels of an edge
    // or a vent in the patch hardly move it, as they would an average.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  // These positions belong to the scene file's camera and the builder's default body. Changing
  // either means finding the three faces again.
  const Int32 top = face(0.49, 0.34), side = face(0.40, 0.40), front = face(0.51, 0.54);
  for (Int32 v : {top, side, front}) {
    EXPECT_LT(v, 240) << "top " << top << ", side " << side << ", front " << front;
    EXPECT_GT(v, 40) << "top " << top << ", side " << side << ", front " << front;
  }
  // All three pairs are compared, so flat shading fails even when every face lies inside the
  // brightness limits above.
  EXPECT_GE(std::abs(top - side), 15) << "top " << top << ", side " << side;
  EXPECT_GE(std::abs(top - front), 15) << "top " << top << ", front " << front;
  EXPECT_GE(std::abs(side - front), 10) << "side " << side << ", front " << front;
  BaseBitmap::Free(bmp);
}

// Each character that a file name cannot hold becomes one underscore, inner spaces stay, and a
// name of dots and spaces alone gives an empty stem. The save relies on that empty result to
// report a blank name.
TEST(SafeFileStemOfString, StemsOfTypedNames) {
  EXPECT_EQ(SafeFileStemOfString("Hall/Left 1"), "Hall_Left 1");
  EXPECT_EQ(SafeFileStemOfString(" . .. "), "");
  EXPECT_EQ(SafeFileStemOfString("Lens: A?"), "Lens_ A_");
}

}  // namespace
