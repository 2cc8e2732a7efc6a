/*
 * Checks the placeholder commands through the host's plug-in registry and recorded dialogs, and
 * the catalog lookups against a sample database. The lookup tests are compiled only when
 * TALVO_SAMPLE_DATABASE is defined, and their expected ids and ratios are tied to the contents of
 * that database.
 */
#include "catalog/catalog_lookups.h"

#include <string>
#include <vector>

#include "catalog/catalog_commands.h"
#include "cinema/dialogs.h"
#include "cinema/plugins.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "projectordatabase/database_registry.h"
#include "scenehook/projector_scenehook.h"

using namespace cinema;
using namespace talvo;

namespace {

using CatalogCommandTest = ModuleTest;

TEST_F(CatalogCommandTest, BothCommandsSayTheyAreNotInThisBuildAndSucceed) {
  ASSERT_TRUE(RegisterCatalogCommand());
  ASSERT_TRUE(RegisterProjectorSearchCommand());
  cinema::testing::ConsoleCapture console;  // the dialog also prints its text
  BaseDocument* doc = BaseDocument::Alloc();
  struct Case {
    Int32 id;
    const char* text;
  };
  for (const Case c : {Case{kCatalogCommandId, "Projector Catalog is not available in this build."},
                       Case{kSearchCommandId, "Projector Search is not available in this build."}}) {
    CommandData* command = FindCommandPlugin(c.id);
    ASSERT_NE(command, nullptr) << c.id;
    EXPECT_TRUE(command->Execute(doc));
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(cinema::testing::MessageDialogCalls().empty());
    EXPECT_EQ(cinema::testing::MessageDialogCalls().back(),
              (cinema::testing::MessageDialogCall{c.text, kMessageDialogStyleDefault}));
  }
  // Recorded calls add up over the loop, so a total of two shows that each command opened exactly
  // one dialog.
  EXPECT_EQ(cinema::testing::MessageDialogCalls().size(), 2u);
  BaseDocument::Free(doc);
}

#if defined(TALVO_SAMPLE_DATABASE)

class CatalogLookupTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // The location has to be set before the shared database is requested on the next line.
    common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
    db_ = GetSharedProjectorDatabase();
    ASSERT_NE(db_, nullptr);
  }
  void TearDown() override {
    // The fixture drops its reference before the registry's locations are cleared and the base
    // fixture is torn down.
    db_.reset();
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    ModuleTest::TearDown();
  }
  std::shared_ptr<const common_drave::ProjectorDatabase> db_;
};

TEST_F(CatalogLookupTest, TheDefaultLensIsTheDefaultRelationsWithItsLowestRatio) {
  struct Case {
    int32_t projector;
    int32_t lens;
    double ratio;
  };
  // Projectors 1 and 5 mark lenses 3 and 8 as default; 999 does not exist.
  for (const Case c : {Case{1, 3, 1.2}, Case{5, 8, 1.3}, Case{999, 0, 0.0}, Case{0, 0, 0.0}}) {
    // Starting at -1, a value no case expects, shows that both outputs are written even for the
    // unknown projector 999, where the answer is 0.
    int32_t lens = -1;
    double ratio = -1;
    DefaultLensForProjector(*db_, c.projector, &lens, &ratio);
    EXPECT_EQ(lens, c.lens) << c.projector;
    EXPECT_DOUBLE_EQ(ratio, c.ratio) << c.projector;
  }
}

TEST_F(CatalogLookupTest, AccessoriesCarryTheirConflictWithTheLensThenTheRelationsFollow) {
  struct Case {
    int32_t projector, lens;
    std::vector<std::pair<int32_t, std::string>> list;
  };
  // Order matters in the comparison. For projector 1 with lens 1, accessories 1 and 2 belong to
  // the projector and carry conflicts, while 7 comes from the relation and so stands last with an
  // empty text.
  const std::vector<Case> cases = {
      {1, 1, {{1, "Collides"}, {2, "Shadow"}, {7, ""}}},  // lens 1 collides and shadows, and has its own
      {1, 3, {{1, ""}, {2, ""}}},
      {1, 0, {{1, ""}, {2, ""}}},  // without a lens no conflicts
      {5, 6, {{3, ""}, {4, ""}, {8, "Shadow"}}},
      {0, 1, {}},
      {-4, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int32_t, std::string>> got;
    for (const AccessoryConflict& a : ListAccessoriesWithConflicts(*db_, c.projector, c.lens))
      got.emplace_back(a.IdAccessory, a.conflict);
    EXPECT_EQ(got, c.list) << c.projector << " " << c.lens;
  }
}

#endif

}  // namespace
