// The module's description resources, loaded by the host from the built plug-in folder.
#include <map>
#include <optional>
#include <set>

#include "cinema/description.h"
#include "cinema/entry.h"
#include "cinema/object.h"
#include "cinema/plugins.h"
#include "core/plugin_folder.h"
#include "core/plugin_ids.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "module_fixture.h"
#include "openbox/openbox.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "shader/card_parameters.h"

using namespace cinema;
using namespace talvo;

namespace {

// id -> data type of every entry.
std::map<Int32, Int32> TypesOf(const Description& d) {
  // The key is the first level of the id alone, so entries sharing it collapse into one and the
  // later type wins.
  std::map<Int32, Int32> types;
  for (const DescEntry& e : d.Entries()) types[e.id.GetFirstId()] = e.settings.GetInt32(kDescDataType);
  return types;
}

// Starts the whole plug-in from its built folder for each test, then sends the resource message,
// so the tests see the plug-ins and descriptions as the host registers them.
class DescriptionResourcesTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    host::SetPluginFolder(Filename(TALVO_PLUGIN_DIR));
    capture_.emplace();
    ASSERT_TRUE(PluginStart());
    ASSERT_EQ(host::SendPluginMessage(c4d_main, kMessageInitResources), kEntryOk);
    // Capturing begins before start-up, so its messages are dropped here; a test that reads
    // Texts() then sees just what its own body caused.
    capture_->Clear();
  }
  void TearDown() override {
    // The capture is released before the base fixture is torn down, the reverse of the order in
    // SetUp.
    capture_.reset();
    ModuleTest::TearDown();
  }
  std::optional<cinema::testing::ConsoleCapture> capture_;
};

TEST_F(DescriptionResourcesTest, EveryRegisteredDescriptionLoadsWithoutError) {
  std::set<std::string> names;
  for (const PluginInfo& p : ListPlugins()) {
    if (p.description.IsEmpty()) continue;
    names.insert(p.description.GetUtf8());
    Description d;
    EXPECT_TRUE(d.LoadDescription(p.id)) << p.description.GetUtf8();
    EXPECT_FALSE(d.Entries().empty()) << p.description.GetUtf8();
  }
  // Comparing whole sets fails both on a missing description and on a new one, so registering
  // another plug-in with a description means adding its name here. Plug-ins sharing a description
  // count once.
  EXPECT_EQ(names, (std::set<std::string>{"projector", "projectorprefs", "frame", "lens_generator", "oopenbox",
                                          "osonde", "oprojectorbuilder", "vplumamap", "toolluxmeter",
                                          "Xtestpattern", "Xprojectortexture"}));
  // The streamed part runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(capture_->Texts().empty()) << capture_->Texts().front();
}

TEST_F(DescriptionResourcesTest, TheProjectorResourceAndItsParameterTableListTheSameIdsAndTypes) {
  Description projector, card;
  ASSERT_TRUE(projector.LoadDescription(kProjectorGeneratorId));
  ASSERT_TRUE(card.LoadDescription(kTestPatternShaderId));
  std::map<Int32, Int32> resource = TypesOf(projector);

  std::map<Int32, Int32> expected;
  for (const ProjectorParamRow& row : ProjectorParamTable()) {
    // A row covers an inclusive run of ids: first 10 and last 12 would stand for 10, 11 and 12.
    for (Int32 id = row.first; id <= row.last; ++id) {
      if (row.place == ParamPlace::Described) {
        // emplace reports false when the id is already present, which catches overlapping rows.
        EXPECT_TRUE(expected.emplace(id, row.type).second) << "listed twice: " << id;
      } else {
        // Mirrored ids may appear in the resource, since the card loop below supplies their types.
        // An id with any other place must be absent from it.
        EXPECT_FALSE(resource.count(id) && row.place != ParamPlace::Mirrored) << "described: " << id;
      }
    }
  }
  // The card settings: the shader's entries shifted into the mirrored run.
  for (const auto& [id, type] : TypesOf(card)) {
    const Int32 mirrored = id + kProjCardOffset;
    // The shifted id has to land inside the reserved run, otherwise a card setting could collide
    // with a projector parameter.
    EXPECT_TRUE(mirrored >= kProjCardFirst && mirrored <= kProjCardLast) << id;
    expected.emplace(mirrored, type);
  }
  // This direction finds surplus ids and differing types; the loop after it finds ids that the
  // resource lacks. Both are needed for the two lists to be equal, and reporting id by id names
  // each mismatch.
  for (const auto& [id, type] : resource) {
    const auto it = expected.find(id);
    if (it == expected.end()) {
      ADD_FAILURE() << "in the resource, not in the table: " << id;
    } else {
      EXPECT_EQ(type, it->second) << "type of " << id;
    }
  }
  for (const auto& [id, type] : expected) EXPECT_TRUE(resource.count(id)) << "in the table, not in the resource: " << id;
  EXPECT_EQ(projector.GetSettings(DescID(kProjLensLock))->GetInt32(kDescCustomGuiSettings), 300000219);
}

TEST_F(DescriptionResourcesTest, EachCompanionResourceListsItsParameterTableAndTheDefaultsOfANewObject) {
  const std::pair<Int32, const std::vector<ParamRow>*> objects[] = {
      {kFrameId, &FrameParamTable()}, {kLensGeneratorId, &LensGeneratorParamTable()}, {kOpenBoxId, &OpenBoxParamTable()}};
  for (const auto& [type, table] : objects) {
    SCOPED_TRACE(type);
    Description d;
    ASSERT_TRUE(d.LoadDescription(type));
    std::map<Int32, Int32> expected;
    for (const ParamRow& row : *table) EXPECT_TRUE(expected.emplace(row.id, row.type).second) << row.id;
    // Map equality covers ids and types in both directions at once.
    EXPECT_EQ(TypesOf(d), expected);
    // Every value a new object holds is its entry's default.
    BaseObject* op = BaseObject::Alloc(type);
    ASSERT_NE(op, nullptr);
    // The walk goes over the values the object holds, not over the description, so a described
    // entry without a stored value, such as a button, is not asked for a default.
    for (const auto& [id, value] : op->GetDataInstance()->Entries()) {
      const BaseContainer* s = d.GetSettings(DescID(id));
      ASSERT_NE(s, nullptr) << id;
      const GeData* def = s->GetData(kDescDefault);
      ASSERT_NE(def, nullptr) << id;
      EXPECT_TRUE(*def == value) << id;
    }
    BaseObject::Free(op);
  }
}

TEST_F(DescriptionResourcesTest, TheTestPatternResourceDescribesEveryCardSettingWithTheDefaultOfANewShader) {
  Description d;
  ASSERT_TRUE(d.LoadDescription(kTestPatternShaderId));
  BaseShader* shader = BaseShader::Alloc(kTestPatternShaderId);
  ASSERT_NE(shader, nullptr);
  for (const talvo::CardParameter& p : talvo::CardParameters()) {
    // Here the parameter table drives the loop, so a setting missing from either the resource or
    // the new shader's container fails under its own id.
    const BaseContainer* s = d.GetSettings(DescID(p.id));
    ASSERT_NE(s, nullptr) << p.id;
    const GeData* def = s->GetData(kDescDefault);
    const GeData* value = shader->GetDataInstance()->GetData(p.id);
    ASSERT_NE(value, nullptr) << p.id;
    // Texts and file names without a default are empty.
    if (p.type == talvo::CardParameterType::Text && !def) {
      EXPECT_EQ(value->GetString(), String()) << p.id;
    } else if (p.type == talvo::CardParameterType::FileName) {
      // The file name's default is optional, but if the resource gives one its path must be empty
      // too, like the one in the new shader.
      EXPECT_TRUE(value->GetFilename().GetPath().empty() && (!def || def->GetFilename().GetPath().empty())) << p.id;
    } else {
      // What is left, including a text that does have a default, must match the stored value
      // exactly.
      ASSERT_NE(def, nullptr) << p.id;
      EXPECT_TRUE(*def == *value) << p.id;
    }
  }
  BaseShader::Free(shader);
}

TEST_F(DescriptionResourcesTest, ThePreferencesResourceDescribesEveryRowAndNamedEntryOfThePage) {
  Description page;
  ASSERT_TRUE(page.LoadDescription(kPrefsPageId));
  // These entries belong to neither preference table, so they are listed by hand; the rows of both
  // tables are added below.
  std::map<Int32, Int32> expected = {
      {kPrefLumaGradient, 1000481},          {kPrefTestCardImage, Int32(DataType::Filename)},
      {kPrefProxy, Int32(DataType::String)}, {kPrefCompanyCertificate, Int32(DataType::Filename)},
      {kPrefTestConnection, kDescTypeButton}, {kPrefResetPanelPlaces, kDescTypeButton},
  };
  for (const auto* table : {&ProjectorPrefTable(), &ProjectorPrefTable2()}) {
    for (const ProjectorPrefRow& row : *table) {
      // A kind that is neither switch nor integer is expected to be described as a float.
      const Int32 type = row.kind == kPrefSwitch    ? kDescTypeBool
                         : row.kind == kPrefInteger ? Int32(DataType::Int32)
                                                           : Int32(DataType::Float);
      EXPECT_TRUE(expected.emplace(row.id, type).second) << row.id;
      const BaseContainer* s = page.GetSettings(DescID(row.id));
      ASSERT_NE(s, nullptr) << row.id;
      // Switch rows are not checked for limits. For the others, limits and default are compared as
      // floats, whole-number rows included.
      if (row.kind != kPrefSwitch) {
        EXPECT_EQ(s->GetFloat(kDescMin), row.minimum) << row.id;
        EXPECT_EQ(s->GetFloat(kDescMax), row.maximum) << row.id;
      }
      EXPECT_EQ(s->GetFloat(kDescDefault), row.default_value) << row.id;
    }
  }
  std::map<Int32, Int32> described;
  for (const auto& [id, type] : TypesOf(page))
    if (type != kDescTypeGroup) described.emplace(id, type);  // groups are layout only
  // Beyond groups, the page may hold nothing but the tables' rows and the named entries, so a new
  // control must be added to one of them.
  EXPECT_EQ(described, expected);
}

}  // namespace
