/*
 * Builds SQLite files from SQL fixtures in a scratch folder, loads them through ProjectorDatabase
 * and checks the rows, lookups and status that come out. Most tests go through LoadSql, which
 * builds and loads in one step; those about damage, packing or paths write their files themselves
 * and call Load or OpenConnection directly. Fixture names ending in a version number stand for
 * table layouts, with v1 the newest, so a test can swap one table's layout and keep the rest.
 * Failed loads share one check, ExpectFailedAndEmpty, which wants the status and an object without
 * data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "projectordatabase/database_test_support.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;
using testing::BuildSqliteFile;
using testing::Fixtures;
using testing::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::Pair;

// The newest layout of each table, marked as schema 1.10 through user_version 1010. Tests append
// statements of their own, so the text has to end with a semicolon.
std::string NewestSql() {
  return Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql", "relations_v1.sql",
                   "frames_v1.sql"}) +
         "PRAGMA user_version = 1010;";
}

// Each test runs on a new fixture object and thus has its own scratch folder; a folder that could
// not be made stops the test in SetUp.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

  // Builds a file from the SQL and loads it.
  std::unique_ptr<ProjectorDatabase> LoadSql(const std::string& sql, const char* name = "projectors.db") {
    const fs::path path = scratch_ / name;
    const std::string error = BuildSqliteFile(path, sql);
    // EXPECT and not ASSERT, because the fatal macros return without a value and cannot be used in
    // a function that returns one.
    EXPECT_EQ(error, "");
    auto db = std::make_unique<ProjectorDatabase>(path);
    // The result is dropped on purpose of use: some tests load files that must be refused. Each
    // caller checks IsLoaded or the status itself.
    db->Load();
    return db;
  }

  // Looks at one sample of each kind of state: flag, status, rows, lookup and manifest. Brand 1
  // exists in the base fixture, so a lookup left over from an earlier load would be found here.
  static void ExpectFailedAndEmpty(const ProjectorDatabase& db, int32_t status) {
    EXPECT_FALSE(db.IsLoaded());
    EXPECT_EQ(db.Status(), status);
    EXPECT_TRUE(db.Brands().empty());
    EXPECT_TRUE(db.Projectors().empty());
    EXPECT_EQ(db.FindBrand(1), nullptr);
    EXPECT_EQ(db.Manifest(), DatabaseManifest{});
  }

  ScratchFolder scratch_;
};

// Follows the rows field by field, so a column number that is off by one in the reader shows up as
// a wrong value in a named field.
TEST_F(ReaderTest, NewestLayoutReadsEveryTableInItsOrder) {
  const auto db = LoadSql(NewestSql());
  ASSERT_TRUE(db->IsLoaded());
  EXPECT_EQ(db->Status(), 0);
  // user_version 1010 splits into major 1 and minor 10.
  EXPECT_EQ(db->Schema(), (SchemaVersion{1, 10}));

  ASSERT_EQ(db->Brands().size(), 2u);
  EXPECT_EQ(db->Brands()[0].Label, "Aurora Lumen");  // by Label
  EXPECT_EQ(db->Brands()[0].Id, 1);
  ASSERT_EQ(db->Series().size(), 2u);
  EXPECT_EQ(db->Series()[0].Label, "Alpha");
  EXPECT_EQ(db->Series()[1].IdBrand, 2);
  EXPECT_EQ(db->ChassisColors().size(), 2u);
  EXPECT_EQ(db->LensMountings().size(), 2u);
  EXPECT_EQ(db->ChipTechnologies()[0].Label, "3LCD");
  EXPECT_EQ(db->LampTypes().size(), 2u);
  EXPECT_EQ(db->LensTypes().size(), 2u);
  EXPECT_EQ(db->AccessoryTypes().size(), 2u);
  ASSERT_EQ(db->FrameTypes().size(), 2u);
  EXPECT_EQ(db->FrameTypes()[0].Id, 1);  // by IdFrameType

  ASSERT_EQ(db->Projectors().size(), 2u);
  const ProjectorRow& empty = db->Projectors()[0];  // A-100 sorts first; all its measures NULL
  EXPECT_EQ(empty.Ref, "A-100");
  EXPECT_EQ(empty.MatrixH, 3840);
  // From here on the markers for NULL are pinned: 0 for sizes, ratios and ids, -1 for measures
  // where 0 could be a real value, and an empty string for text.
  EXPECT_EQ(empty.Width, 0.0);
  EXPECT_EQ(empty.ImageRatioV, 0.0);
  EXPECT_EQ(empty.Model3DName, "");
  // The two stack fields differ on NULL: the count gives 0, the height in the next line -1.
  EXPECT_EQ(empty.StackMaxWNF, 0);
  EXPECT_EQ(empty.StackHeightWNF, -1.0);
  EXPECT_EQ(empty.ChipSizeD, -1.0);
  EXPECT_EQ(empty.LumensEcoANSI, -1.0);
  EXPECT_EQ(empty.Weight, -1.0);
  EXPECT_EQ(empty.PowerStrike220, -1.0);
  EXPECT_EQ(empty.ContrastRatio, -1);
  EXPECT_FALSE(empty.HasQuadPixelDrive);
  EXPECT_EQ(empty.IdChassisColor, 0);
  EXPECT_EQ(empty.IdLensMounting, 2);
  EXPECT_EQ(empty.IdSerie, 2);

  // The doubles are compared exactly. The reader passes on what SQLite stored without arithmetic,
  // so no tolerance is needed.
  const ProjectorRow& full = db->Projectors()[1];
  EXPECT_EQ(full.IdProjector, 1);
  EXPECT_EQ(full.IdBrand, 1);
  EXPECT_EQ(full.Label, "Beam 200");
  EXPECT_EQ(full.MatrixV, 1080);
  EXPECT_EQ(full.Depth, 0.6);
  EXPECT_EQ(full.Model3DName, "body_a");
  EXPECT_EQ(full.StackMaxWNF, 3);
  // Ids of chip technology and lamp type come back as text, here and in IdLampType below.
  EXPECT_EQ(full.IdChipTechnology, "1");
  EXPECT_EQ(full.ChipSizeD, 0.67);
  EXPECT_EQ(full.IdLampType, "1");
  EXPECT_EQ(full.LumensNormalISO, 7000);
  EXPECT_EQ(full.LumensNormalANSI, 6800);
  EXPECT_EQ(full.LumensEcoISO, 5000);
  EXPECT_EQ(full.LumensEcoANSI, 4900);
  EXPECT_EQ(full.ImageRatioH, 16);
  EXPECT_EQ(full.ImageRatioV, 9);
  EXPECT_EQ(full.Weight, 22.5);
  EXPECT_EQ(full.PowerNormal220, 900);
  EXPECT_EQ(full.PowerEco220, 600);
  EXPECT_TRUE(full.HasQuadPixelDrive);
  EXPECT_EQ(full.IdPbrMaterial, 3);
  EXPECT_EQ(full.RefreshRate, 120);
  EXPECT_EQ(full.ContrastRatio, 20000);
  EXPECT_EQ(full.VInclination, 5.5);
  EXPECT_EQ(full.HInclination, 360);
  EXPECT_EQ(full.PowerStrike220, 1100);
  EXPECT_EQ(full.ChipSizeL, 0.8);
  EXPECT_EQ(full.StackHeightWNF, 0.25);
  EXPECT_EQ(full.IdChassisColor, 2);
  EXPECT_EQ(full.IdLensMounting, 1);
  EXPECT_EQ(full.IdSerie, 1);

  ASSERT_EQ(db->Lenses().size(), 3u);
  EXPECT_EQ(db->Lenses()[0].Label, "Adapter");  // COALESCE(Ref, Label): "Adapter" < "LX-10"
  const LensRow& lens = db->Lenses()[1];
  EXPECT_EQ(lens.IdLens, 10);
  EXPECT_EQ(lens.Ref, "LX-10");
  EXPECT_EQ(lens.Model3DName, "lens_10");
  EXPECT_EQ(lens.Weight, 3.5);
  EXPECT_EQ(lens.IdPbrMaterial, 1);
  EXPECT_EQ(lens.IdLensType, 1);
  EXPECT_EQ(lens.MinFValue, 1.8);
  EXPECT_EQ(lens.MaxFValue, 2.4);
  // This lens has no weight but has the single legacy loss, which is kept on the lens row itself
  // although the newest relations have losses of their own.
  EXPECT_EQ(db->Lenses()[2].Weight, -1.0);
  EXPECT_EQ(db->Lenses()[2].LuminosityLoss, 0.15);

  ASSERT_EQ(db->Relations().size(), 4u);
  const RelationRow& r = db->Relations()[1];  // (1, 11)
  EXPECT_EQ(r.IdProjector, 1);
  EXPECT_EQ(r.IdLens, 11);
  EXPECT_EQ(r.CommercialRatioMin, 0.8);
  EXPECT_EQ(r.CommercialRatioMax, 1.2);
  // Formula text passes through unchanged, with its decimal commas; the reader does not evaluate
  // it.
  EXPECT_EQ(r.FormulaRatioLWSW, "1,1*SW+0,01");
  EXPECT_EQ(r.FormulaRatioLTL, "");
  EXPECT_TRUE(r.IsDefault);
  EXPECT_EQ(r.CenterLensX, 0.1);
  EXPECT_EQ(r.CenterLensY, -0.2);
  EXPECT_THAT(r.ImageCirclePoints, ElementsAre(Pair(-1.0, -0.6), Pair(1.0, -0.6), Pair(1.0, 0.6), Pair(-1.0, 0.6)));
  EXPECT_EQ(db->Relations()[3].CommercialRatioMin, 0.0);  // (2, 12), NULL

  ASSERT_EQ(db->Accessories().size(), 4u);
  const AccessoryRow& accessory = db->Accessories()[2];  // by Label: Blue, Half, Rigging, Stack
  EXPECT_EQ(accessory.IdAccessory, 100);
  EXPECT_EQ(accessory.Ref, "RF-1");
  EXPECT_EQ(accessory.IdAccessoryType, 1);
  EXPECT_EQ(accessory.IdBrand, 1);
  EXPECT_EQ(accessory.Model3DName, "rf1");
  EXPECT_EQ(accessory.IdPbrMaterial, 3);
  EXPECT_EQ(accessory.Weight, 12.5);
  EXPECT_EQ(db->Accessories()[3].Weight, -1.0);

  ASSERT_EQ(db->RelationAccessories().size(), 3u);
  EXPECT_EQ(db->RelationAccessories()[0].IdAccessory, 100);  // (1, 10, 100) first
  ASSERT_EQ(db->ProjectorAccessories().size(), 3u);
  EXPECT_EQ(db->ProjectorAccessories()[2].IdProjector, 2);

  ASSERT_EQ(db->AccessoryFrames().size(), 2u);
  const AccessoryFrameRow& frame = db->AccessoryFrames()[0];
  EXPECT_EQ(frame.IdAccessory, 100);
  EXPECT_EQ(frame.IdFrameType, 1);
  EXPECT_EQ(frame.StackMaxTableMount, 3);
  EXPECT_EQ(frame.StackMaxCeilingMount, 2);
  EXPECT_EQ(frame.StackHeight, 0.25);
  // A NULL stack maximum is -1, so it cannot be mistaken for a limit of 0.
  EXPECT_EQ(db->AccessoryFrames()[1].StackMaxCeilingMount, -1);
  EXPECT_EQ(db->AccessoryFrames()[1].StackHeight, -1.0);

  ASSERT_EQ(db->RelationAccessoryConflicts().size(), 2u);
  EXPECT_EQ(db->RelationAccessoryConflicts()[0].IdAccessory, 100);
  EXPECT_EQ(db->RelationAccessoryConflicts()[0].ConflictType, 1);

  ASSERT_EQ(db->PbrMaterials().size(), 2u);
  const PbrMaterialRow& glass = db->PbrMaterials()[0];
  EXPECT_EQ(glass.Label, "Lens glass");
  EXPECT_EQ(glass.AlbedoTextureId, 0);
  EXPECT_EQ(glass.AlbedoColor, "#203040");
  // Unset roughness and metalness give -1, whereas the unset intensity of the second material
  // further down gives 1.0.
  EXPECT_EQ(glass.RoughnessValue, -1.0);
  EXPECT_EQ(glass.MetalnessValue, -1.0);
  EXPECT_EQ(glass.EmissiveTextureId, 9);
  EXPECT_EQ(glass.EmissiveColor, "#ffffff");
  EXPECT_EQ(glass.EmissiveIntensity, 2.5);
  const PbrMaterialRow& matte = db->PbrMaterials()[1];
  EXPECT_EQ(matte.AlbedoTextureId, 7);
  EXPECT_EQ(matte.NormalTextureId, 8);
  EXPECT_EQ(matte.RoughnessValue, 0.8);
  EXPECT_EQ(matte.MetalnessValue, 0.1);
  EXPECT_EQ(matte.EmissiveIntensity, 1.0);  // NULL

  ASSERT_EQ(db->Model3DMaterials().size(), 3u);
  EXPECT_EQ(db->Model3DMaterials()[0].SlotName, "Chassis");  // (body_a, 0)
  EXPECT_EQ(db->Model3DMaterials()[0].IdPbrMaterialOn, 1);
  EXPECT_EQ(db->Model3DMaterials()[1].IdPbrMaterialOn, 0);
  EXPECT_EQ(db->Model3DMaterials()[2].SlotName, "");

  // The indices are built.
  ASSERT_NE(db->FindProjector(1), nullptr);
  EXPECT_EQ(db->FindProjector(1)->Ref, "B-200");
  // The default relation of projector 1 is the one with lens 11, the row whose IsDefault was
  // checked above; it is not the first relation in the table.
  ASSERT_NE(db->FindDefaultRelation(1), nullptr);
  EXPECT_EQ(db->FindDefaultRelation(1)->IdLens, 11);
}

// Newer files add IdChassisColor, IdLensMounting and IdSerie after the
// common projector columns; each age reads exactly the columns it has.
TEST_F(ReaderTest, ProjectorColumnLayoutsOfEveryAge) {
  struct Case {
    const char* fixture;
    int32_t chassis, mounting, serie;  // of projector 1 ("B-200")
  };
  // Each step drops something: v2 has no IdSerie, v3 has the mounting alone, v4 none of the three,
  // and v5 also uses the oldest column names. In v3 the mounting moves from column 33 to 32, so
  // reading it with the wrong layout would not give 1.
  const Case cases[] = {
      {"projectors_v1.sql", 2, 1, 1}, {"projectors_v2.sql", 2, 1, 0}, {"projectors_v3.sql", 0, 1, 0},
      {"projectors_v4.sql", 0, 0, 0}, {"projectors_v5.sql", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // No user_version is set here; it stays 0, which reads as schema 1.0 and loads.
    const auto db = LoadSql(Fixtures({"base_tables.sql", "series.sql", c.fixture, "lenses_v1.sql",
                                      "relations_v1.sql", "frames_v1.sql"}));
    ASSERT_TRUE(db->IsLoaded());
    ASSERT_EQ(db->Projectors().size(), 2u);
    const ProjectorRow* p = db->FindProjector(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->IdChassisColor, c.chassis);
    EXPECT_EQ(p->IdLensMounting, c.mounting);
    EXPECT_EQ(p->IdSerie, c.serie);
    // The oldest layout's StackMax and HauteurStackSF fill the same fields.
    EXPECT_EQ(p->StackMaxWNF, 3);
    EXPECT_EQ(p->StackHeightWNF, 0.25);
    EXPECT_EQ(p->ChipSizeL, 0.8);
    // Projector 2 has mounting 2 where the column exists. The second row guards against a value
    // carried over from the first.
    EXPECT_EQ(db->FindProjector(2)->IdLensMounting, c.mounting == 0 ? 0 : 2);
  }
}

// Lens layouts, and how their losses reach relations that have no loss
// columns of their own.
TEST_F(ReaderTest, LensLayoutsAndLossCarryOver) {
  using Losses = std::pair<double, double>;
  // One row for each lens layout, with the losses expected on the relations that use lenses 10, 11
  // and 12.
  struct Case {
    const char* fixture;
    int32_t lens_type_of_10;
    double loss_of_11;   // LensRow::LuminosityLoss of lens 11
    Losses relation_10;  // losses of relation (1, 10): lens 10 has W NULL, T 0.2
    Losses relation_11;  // lens 11 has the single loss 0.15
    Losses relation_12;  // lens 12 has the single loss 0
  };
  // What a relation holds when neither it nor its lens gives a loss.
  const Losses none{-1.0, -1.0};
  // Lens 11 shows the choice: v1 has no pair for it but the single loss, giving 0.15 twice; v2
  // lacks the single column, so nothing is left; v3 has only the single column. Lens 10 is the
  // reverse: its pair gives (-1, 0.2) in v1 and v2, and nothing in v3.
  const Case cases[] = {
      {"lenses_v1.sql", 1, 0.15, {-1.0, 0.2}, {0.15, 0.15}, none},
      {"lenses_v2.sql", 1, 0.0, {-1.0, 0.2}, none, none},
      {"lenses_v3.sql", 1, 0.15, none, {0.15, 0.15}, none},
      {"lenses_v4.sql", 1, 0.0, none, none, none},
      {"lenses_v5.sql", 0, 0.0, none, none, none},
  };
  // Both relation layouts lack loss columns, with and without the priority column, so the
  // carry-over from the lenses has to work in either.
  for (const char* relations : {"relations_v2.sql", "relations_v3.sql"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.fixture) + " with " + relations);
      const auto db = LoadSql(
          Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", c.fixture, relations, "frames_v1.sql"}));
      ASSERT_TRUE(db->IsLoaded());
      ASSERT_EQ(db->Lenses().size(), 3u);
      EXPECT_EQ(db->FindLens(10)->IdLensType, c.lens_type_of_10);
      EXPECT_EQ(db->FindLens(10)->Model3DName, "lens_10");
      EXPECT_EQ(db->FindLens(10)->MinFValue, c.lens_type_of_10 ? 1.8 : 0.0);
      EXPECT_EQ(db->FindLens(11)->LuminosityLoss, c.loss_of_11);
      auto losses = [&](int32_t p, int32_t l) {
        const RelationRow* r = db->FindRelation(p, l);
        // A missing relation yields 99 twice, a pair that no case expects, so the check fails with
        // a readable value instead of following a null pointer.
        return r ? Losses{r->LuminosityLossW, r->LuminosityLossT} : Losses{99, 99};
      };
      EXPECT_EQ(losses(1, 10), c.relation_10);
      // The same lens under another projector: the carry-over goes by lens, so both relations get
      // the same pair.
      EXPECT_EQ(losses(2, 10), c.relation_10);
      EXPECT_EQ(losses(1, 11), c.relation_11);
      // A single loss of 0 is not carried over, so this stays at the "no loss" pair and does not
      // become (0, 0).
      EXPECT_EQ(losses(2, 12), c.relation_12);
    }
  }
}

// Goes through the three relation layouts from newest to oldest and checks where the priority and
// the losses come from in each.
TEST_F(ReaderTest, RelationLayoutsPriorityAndOwnLosses) {
  // Newest: own losses win over the lens's; PriorityLensesRange below 1 reads as 0.
  auto db = LoadSql(NewestSql());
  ASSERT_TRUE(db->IsLoaded());
  EXPECT_EQ(db->FindRelation(2, 10)->PriorityLensesRange, 0);  // -2
  EXPECT_EQ(db->FindRelation(1, 11)->PriorityLensesRange, 0);  // 0
  EXPECT_EQ(db->FindRelation(1, 10)->PriorityLensesRange, 3);
  EXPECT_EQ(db->FindRelation(2, 12)->PriorityLensesRange, 1);
  // Lens 10 itself has W NULL and T 0.2, so 0.05 and 0.07 can only come from the relation's own
  // columns.
  EXPECT_EQ(db->FindRelation(1, 10)->LuminosityLossW, 0.05);
  EXPECT_EQ(db->FindRelation(1, 10)->LuminosityLossT, 0.07);
  EXPECT_EQ(db->FindRelation(2, 10)->LuminosityLossT, -1.0);  // NULL of its own; the lens's pair is not used

  db = LoadSql(Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql",
                         "relations_v2.sql", "frames_v1.sql"}));
  // Without loss columns the priority is still read, by the second query, and still folds negative
  // values into 0.
  EXPECT_EQ(db->FindRelation(1, 10)->PriorityLensesRange, 3);
  EXPECT_EQ(db->FindRelation(2, 10)->PriorityLensesRange, 0);

  db = LoadSql(Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql",
                         "relations_v3.sql", "frames_v1.sql"}));
  // No priority column at all: the field stays at 0 although the same relation had 3 in the newer
  // layouts.
  EXPECT_EQ(db->FindRelation(1, 10)->PriorityLensesRange, 0);
  // A column common to all layouts, to show that the shortest query still fills the rest of the
  // row.
  EXPECT_EQ(db->FindRelation(1, 11)->CenterLensX, 0.1);
}

// A polygon that cannot be read costs its own points and nothing else: the load succeeds and the
// other relations keep theirs.
TEST_F(ReaderTest, ImageCirclePolygons) {
  const auto db = LoadSql(NewestSql());
  // The second object has no y: one point.
  EXPECT_THAT(db->FindRelation(1, 10)->ImageCirclePoints, ElementsAre(Pair(-0.5, -0.3)));
  EXPECT_TRUE(db->FindRelation(2, 12)->ImageCirclePoints.empty());  // not JSON
  // The text is kept as it stands in the file even when no point could be read from it.
  EXPECT_EQ(db->FindRelation(2, 12)->ImageCirclePolygon, "not json");
  EXPECT_TRUE(db->FindRelation(2, 10)->ImageCirclePoints.empty());  // NULL
  EXPECT_EQ(db->FindRelation(1, 11)->ImageCirclePoints.size(), 4u);
}

// Checks the three frame layouts, in particular how one StackMax column serves both mounting
// styles and how the old frame codes are translated.
TEST_F(ReaderTest, AccessoryFrameLayouts) {
  struct Frame {
    int32_t id, type, table, ceiling;
    double height;
  };
  struct Case {
    const char* fixture;
    std::vector<Frame> frames;
  };
  // In v1 accessory 100 has separate maxima, 3 on a table and 2 at the ceiling. In v2 and v3 the
  // single StackMax of 3 fills both, and a NULL gives -1 in both.
  const Case cases[] = {
      {"frames_v1.sql", {{100, 1, 3, 2, 0.25}, {101, 2, 2, -1, -1.0}}},
      {"frames_v2.sql", {{100, 1, 3, 3, 0.25}, {101, 2, -1, -1, -1.0}}},
      // Old frame codes 2, 1 and NULL give 1, 2 and 2.
      {"frames_v3.sql", {{100, 1, 3, 3, 0.25}, {101, 2, 4, 4, -1.0}, {102, 2, -1, -1, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto db = LoadSql(Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql",
                                      "relations_v1.sql", c.fixture}));
    ASSERT_TRUE(db->IsLoaded());
    ASSERT_EQ(db->AccessoryFrames().size(), c.frames.size());
    // Compared by position, which also checks the order by IdAccessory.
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const AccessoryFrameRow& row = db->AccessoryFrames()[i];
      EXPECT_EQ(row.IdAccessory, c.frames[i].id);
      EXPECT_EQ(row.IdFrameType, c.frames[i].type) << row.IdAccessory;
      EXPECT_EQ(row.StackMaxTableMount, c.frames[i].table) << row.IdAccessory;
      EXPECT_EQ(row.StackMaxCeilingMount, c.frames[i].ceiling) << row.IdAccessory;
      EXPECT_EQ(row.StackHeight, c.frames[i].height) << row.IdAccessory;
    }
    EXPECT_NE(db->FindAccessoryFrame(100), nullptr);
    // An id that occurs in none of the layouts: the lookup answers with null.
    EXPECT_EQ(db->FindAccessoryFrame(103), nullptr);
  }
}

// Leaving out a table makes its query fail to prepare, which the reader takes as an empty table.
// The projector layout used here has no IdSerie, so it does not depend on the missing one.
TEST_F(ReaderTest, MissingTablesStayEmptyAndTheLoadGoesOn) {
  auto db = LoadSql(Fixtures({"base_tables.sql", "projectors_v3.sql", "lenses_v1.sql", "relations_v1.sql",
                              "frames_v1.sql"}));
  EXPECT_TRUE(db->IsLoaded());
  EXPECT_EQ(db->Status(), 0);
  EXPECT_TRUE(db->Series().empty());
  EXPECT_EQ(db->Projectors().size(), 2u);
  // The lookup over an empty table must answer null too.
  EXPECT_EQ(db->FindSeries(1), nullptr);

  // An empty SQLite file: every table stays empty, the load succeeds.
  db = LoadSql("CREATE TABLE Unrelated (x INTEGER);", "empty.db");
  EXPECT_TRUE(db->IsLoaded());
  EXPECT_TRUE(db->Projectors().empty());
  EXPECT_TRUE(db->Relations().empty());
}

// The major version decides whether a file is loaded; the minor one is only reported.
TEST_F(ReaderTest, SchemaVersionFromUserVersion) {
  struct Case {
    int user_version;
    bool loads;
    SchemaVersion schema;
  };
  // 1005 splits into 1 and 5. An unset 0 and a negative -3 both count as 1.0. 1999 is the last
  // value of major 1, and 2000 is the first one refused.
  const Case cases[] = {
      {0, true, {1, 0}},     {1000, true, {1, 0}}, {1005, true, {1, 5}},
      {-3, true, {1, 0}},    {1999, true, {1, 999}}, {2000, false, {2, 0}},
      {3001, false, {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_version);
    const auto db = LoadSql(Fixtures({"base_tables.sql"}) + "PRAGMA user_version = " +
                            std::to_string(c.user_version) + ";");
    EXPECT_EQ(db->IsLoaded(), c.loads);
    // Checked for refused files as well: the version stays readable after the failure, so a user
    // of the class can tell what kind of file it was.
    EXPECT_EQ(db->Schema(), c.schema);
    if (c.loads) {
      EXPECT_EQ(db->Status(), 0);
      EXPECT_EQ(db->Brands().size(), 2u);
    } else {
      ExpectFailedAndEmpty(*db, ProjectorDatabase::kStatusUnsupportedSchema);
    }
  }
}

TEST_F(ReaderTest, FilesThatHoldNoDatabaseFail) {
  // The explicit length 16 keeps the terminating zero, which belongs to the header that the reader
  // compares; without it the string would stop at 15 characters.
  const std::string sqlite_header("SQLite format 3\0", 16);
  // 16 and 84 bytes fill the 100-byte header of a SQLite file. The first 16 are right, so the file
  // passes as plain and fails later, when SQLite reads the page.
  std::string damaged = sqlite_header + std::string(84, '\xff') + std::string(4000, 'x');

  // Packs without error, so the refusal has to come from SQLite looking at the unpacked bytes and
  // not from the unpacking.
  std::vector<uint8_t> not_sqlite_image(8192, 0x5a);
  std::vector<uint8_t> container;
  ASSERT_TRUE(PackDatabaseImage(not_sqlite_image, &container).ok());
  std::vector<uint8_t> bad_container = container;
  bad_container[20] ^= 0xff;  // damaged zlib stream

  struct Case {
    const char* name;
    std::string bytes;
    int32_t status;
  };
  // The expected status follows the first 16 bytes on disk: the one case with a genuine SQLite
  // header gives "cannot open", the others "not a database".
  const Case cases[] = {
      {"text.db", "just some text\n", ProjectorDatabase::kStatusNotADatabase},
      {"empty.db", "", ProjectorDatabase::kStatusNotADatabase},
      {"image-not-sqlite.enc", std::string(container.begin(), container.end()), ProjectorDatabase::kStatusNotADatabase},
      {"damaged.enc", std::string(bad_container.begin(), bad_container.end()), ProjectorDatabase::kStatusNotADatabase},
      {"damaged-pages.db", damaged, ProjectorDatabase::kStatusCannotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testing::WriteText(scratch_ / c.name, c.bytes));
    ProjectorDatabase db(scratch_ / c.name);
    EXPECT_FALSE(db.Load());
    ExpectFailedAndEmpty(db, c.status);
    // Unlike a refused newer version, these files never got as far as a decoded version, so the
    // schema is still the default.
    EXPECT_EQ(db.Schema(), SchemaVersion{});
  }

  ProjectorDatabase missing(scratch_ / "missing.db");
  EXPECT_FALSE(missing.Load());
  ExpectFailedAndEmpty(missing, ProjectorDatabase::kStatusCannotOpen);
  // Trying to load a missing file must not leave an empty database behind at its path.
  EXPECT_FALSE(fs::exists(scratch_ / "missing.db"));

  // Something exists at the path, but it is no file: not a database.
  ProjectorDatabase folder(scratch_.path());
  EXPECT_FALSE(folder.Load());
  ExpectFailedAndEmpty(folder, ProjectorDatabase::kStatusNotADatabase);

  // A path that the file system cuts at an embedded zero byte opens the file
  // before it, but has no name for SQLite: never an empty temporary database.
  ASSERT_EQ(testing::BuildSqliteFile(scratch_ / "real.db", "CREATE TABLE Brands (IdBrand INTEGER, Label TEXT);"), "");
  // The length 12 covers "real.db", the zero and "tail"; a plain literal would end at the zero and
  // name the real file. The status is "cannot open" because the header check reaches real.db and
  // succeeds, while the name for SQLite is empty.
  ProjectorDatabase cut(scratch_ / std::string("real.db\0tail", 12));
  EXPECT_FALSE(cut.Load());
  ExpectFailedAndEmpty(cut, ProjectorDatabase::kStatusCannotOpen);
}

// A table page that cannot be read fails the load as a file that holds no
// database, plain or packed; an empty table is never reported as loaded.
TEST_F(ReaderTest, DamagedTablePageFailsTheLoad) {
  // Three tables with readers of their own. Other tables are read before each of them, so rows are
  // already in the object when the failure comes.
  for (const char* table : {"Relations", "Projectors", "Lenses"}) {
    SCOPED_TRACE(table);
    const fs::path plain = scratch_ / (std::string(table) + ".db");
    ASSERT_EQ(BuildSqliteFile(plain, NewestSql()), "");
    // The schema stays intact, so the query still prepares; the error appears on stepping, which
    // is the case that must not pass as an empty table.
    ASSERT_EQ(testing::OverwriteTableRootPage(plain, table), "");
    const fs::path packed = scratch_ / (std::string(table) + ".enc");
    // Packed after the damage was done: the container itself unpacks, and the fault lies inside
    // the image.
    ASSERT_EQ(testing::PackFile(plain, packed), "");

    // The same damage gives two codes, because the reader judges by the file on disk: the plain
    // one has the SQLite header, the packed one does not.
    for (const auto& [path, status] : {std::pair{plain, ProjectorDatabase::kStatusCannotOpen},
                                       std::pair{packed, ProjectorDatabase::kStatusNotADatabase}}) {
      ProjectorDatabase db(path);
      EXPECT_FALSE(db.Load()) << path;
      // Brands are read first and without error, so finding them empty shows that the rows read
      // before the failure were cleared.
      ExpectFailedAndEmpty(db, status);
      EXPECT_TRUE(db.Relations().empty());
    }
  }
}

// Reuses one object for both loads, since leftovers of the first could only show up there.
TEST_F(ReaderTest, FailedLoadAfterSuccessLeavesNothingBehind) {
  const fs::path path = scratch_ / "projectors.db";
  ASSERT_EQ(BuildSqliteFile(path, NewestSql()), "");
  ProjectorDatabase db(path);
  ASSERT_TRUE(db.Load());
  ASSERT_TRUE(testing::WriteText(path, "replaced by text"));
  EXPECT_FALSE(db.Load());
  ExpectFailedAndEmpty(db, ProjectorDatabase::kStatusNotADatabase);
  EXPECT_EQ(db.FindProjector(1), nullptr);
  // The path is no loaded data: it stays, so the object can be loaded again once the file is
  // replaced.
  EXPECT_EQ(db.Path(), path);
}

// The same content goes through both ways of opening, a file on disk and an image in memory, and
// must give the same result.
TEST_F(ReaderTest, PackedDatabaseLoadsLikeThePlainFile) {
  const fs::path plain = scratch_ / "plain" / "projectors.db";
  const fs::path packed = scratch_ / "packed" / "projectors.db.enc";
  fs::create_directories(plain.parent_path());
  fs::create_directories(packed.parent_path());
  ASSERT_EQ(BuildSqliteFile(plain, NewestSql()), "");
  ASSERT_EQ(testing::PackFile(plain, packed), "");

  ProjectorDatabase a(plain);
  ProjectorDatabase b(packed);
  ASSERT_TRUE(a.Load());
  ASSERT_TRUE(b.Load());
  EXPECT_FALSE(b.IsPlainSqliteFile());
  EXPECT_TRUE(a.IsPlainSqliteFile());
  EXPECT_EQ(b.Schema(), a.Schema());
  EXPECT_EQ(b.Projectors().size(), a.Projectors().size());
  EXPECT_EQ(b.Relations().size(), a.Relations().size());
  // The polygon points are compared as well, as they come from a further step on the same
  // connection after the relations are read.
  EXPECT_EQ(b.FindRelation(1, 11)->ImageCirclePoints, a.FindRelation(1, 11)->ImageCirclePoints);
  EXPECT_EQ(b.FindProjector(1)->Label, "Beam 200");
  EXPECT_EQ(b.Model3DMaterials().size(), a.Model3DMaterials().size());

  // The connection is read-only.
  sqlite3* db = b.OpenConnection();
  ASSERT_NE(db, nullptr);
  // A packed database is held read-only by the flag given when the image is attached; the plain
  // file below by the flag given when it is opened. Each branch needs its own check.
  EXPECT_NE(sqlite3_exec(db, "DELETE FROM Brands;", nullptr, nullptr, nullptr), SQLITE_OK);
  // A connection from OpenConnection belongs to the caller, and the database object does not close
  // it.
  sqlite3_close(db);
  db = a.OpenConnection();
  ASSERT_NE(db, nullptr);
  EXPECT_NE(sqlite3_exec(db, "DELETE FROM Brands;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// A packed file larger than any container the reader accepts is refused by
// its size, before its bytes are read; under the bound it still loads. The
// oversized file is sparse: a sound container followed by a hole.
TEST_F(ReaderTest, PackedFileBeyondTheSizeBoundIsRefusedUnread) {
  const fs::path plain = scratch_ / "projectors.db";
  ASSERT_EQ(BuildSqliteFile(plain, NewestSql()), "");
  const fs::path packed = scratch_ / "projectors.db.enc";
  ASSERT_EQ(testing::PackFile(plain, packed), "");
  const std::uintmax_t container_size = fs::file_size(packed);

  // Shows that extra bytes behind a sound container do no harm by themselves, so that the refusal
  // below can be put down to the size alone.
  fs::resize_file(packed, container_size + 4096);  // trailing bytes under the bound
  ProjectorDatabase padded(packed);
  EXPECT_TRUE(padded.Load());

  // One byte over the bound, the smallest size that is refused. The new size also changes the
  // cache key, so the image unpacked for the padded file is not used in its place.
  fs::resize_file(packed, kMaxPackedDatabaseFileBytes + 1);
  ProjectorDatabase oversized(packed);
  EXPECT_FALSE(oversized.Load());
  ExpectFailedAndEmpty(oversized, ProjectorDatabase::kStatusNotADatabase);
  // Opening directly is refused as well, not just Load: the bound is checked where the container
  // is read.
  EXPECT_EQ(oversized.OpenConnection(), nullptr);
}

// A connection opened on a packed image keeps its image when the file is
// replaced and the new file is opened (which replaces the shared slot).
TEST_F(ReaderTest, ConnectionKeepsItsPackedImageAfterTheFileIsReplaced) {
  const fs::path plain = scratch_ / "plain.db";
  const fs::path packed = scratch_ / "projectors.db.enc";
  ASSERT_EQ(BuildSqliteFile(plain, NewestSql()), "");
  ASSERT_EQ(testing::PackFile(plain, packed), "");
  // Two fixed stamps make the two versions of the file differ in time, however fast the test runs.
  testing::SetStamp(packed, 1);

  ProjectorDatabase first(packed);
  // Opened without a Load before: a connection does not depend on the loaded state.
  sqlite3* old_connection = first.OpenConnection();
  ASSERT_NE(old_connection, nullptr);
  EXPECT_EQ(testing::QueryInt(old_connection, "SELECT COUNT(*) FROM Projectors"), 2);

  // Replace the file by a database with more projectors.
  std::string sql = NewestSql();
  // 200 rows on top of the 2 in the fixture give the 202 expected below. They also make the new
  // image differ clearly from the old one.
  for (int i = 0; i < 200; ++i) {
    sql += "INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) VALUES (" + std::to_string(100 + i) +
           ", 1, 'Extra', 'X-" + std::to_string(i) + "');";
  }
  ASSERT_EQ(BuildSqliteFile(plain, sql), "");
  ASSERT_EQ(testing::PackFile(plain, scratch_ / "next.enc"), "");
  // The old connection reads from memory and holds no handle on this file, so replacing the file
  // does not disturb it.
  fs::rename(scratch_ / "next.enc", packed);
  testing::SetStamp(packed, 2);

  ProjectorDatabase second(packed);
  // The changed key misses the slot, so the new file is unpacked and takes the place of the old
  // image, which now lives through the old connection alone.
  sqlite3* new_connection = second.OpenConnection();
  ASSERT_NE(new_connection, nullptr);
  EXPECT_EQ(testing::QueryInt(new_connection, "SELECT COUNT(*) FROM Projectors"), 202);
  ASSERT_TRUE(second.Load());
  EXPECT_EQ(second.Projectors().size(), 202u);

  // The old connection still reads its own image, page by page.
  EXPECT_EQ(testing::QueryInt(old_connection, "SELECT COUNT(*) FROM Projectors"), 2);
  // LENGTH makes SQLite go through the contents of another table, so more of the old image is read
  // than one count would need.
  EXPECT_EQ(testing::QueryInt(old_connection, "SELECT SUM(LENGTH(ImageCirclePolygon)) > 0 FROM Relations"), 1);
  sqlite3_close(old_connection);
  sqlite3_close(new_connection);

  // Opening the unchanged file again still works after every connection closed.
  sqlite3* again = second.OpenConnection();
  ASSERT_NE(again, nullptr);
  // The slot keeps a reference of its own, so closing the connections has not freed the image, and
  // the unchanged file can be served from it.
  EXPECT_EQ(testing::QueryInt(again, "SELECT COUNT(*) FROM Projectors"), 202);
  sqlite3_close(again);
}

// Covers accented Latin, Cyrillic and Chinese names. The plain file needs its path as text for
// SQLite, while the packed file is opened by path through the standard library, so the two ways
// are tried separately.
TEST_F(ReaderTest, NonAsciiPath) {
  const fs::path folder = scratch_ / fs::path(u8"Données été");
  fs::create_directories(folder);
  const fs::path plain = folder / fs::path(u8"проекторы.db");
  ASSERT_EQ(BuildSqliteFile(plain, NewestSql()), "");
  ProjectorDatabase db(plain);
  ASSERT_TRUE(db.Load());
  EXPECT_EQ(db.Projectors().size(), 2u);

  const fs::path packed = folder / fs::path(u8"投影機.db.enc");
  ASSERT_EQ(testing::PackFile(plain, packed), "");
  ProjectorDatabase packed_db(packed);
  ASSERT_TRUE(packed_db.Load());
  EXPECT_EQ(packed_db.Relations().size(), 4u);
}

// Loads one object three times, with no manifest, a complete one and an incomplete one, and
// expects success each time.
TEST_F(ReaderTest, ManifestBesideTheFileIsCopied) {
  const fs::path path = scratch_ / "projectors.db";
  ASSERT_EQ(BuildSqliteFile(path, NewestSql()), "");
  ProjectorDatabase db(path);
  ASSERT_TRUE(db.Load());
  EXPECT_EQ(db.Manifest(), DatabaseManifest{});  // none yet

  ASSERT_TRUE(testing::WriteText(scratch_ / "projectors.manifest",
                                 "version=2.3.4\nsha256=ABCDEF\nsize_bytes=1234\nencrypted=0\nschema=1.10\n"
                                 "payload_hash=FF00\npayload_bytes=77\n"));
  // The manifest is read again on each Load, so a file that appears later is picked up without a
  // new object.
  ASSERT_TRUE(db.Load());
  EXPECT_EQ(db.Manifest().version, "2.3.4");
  // Hashes written in capitals come back in lower case, here and in payload_hash.
  EXPECT_EQ(db.Manifest().sha256, "abcdef");
  EXPECT_EQ(db.Manifest().size_bytes, 1234u);
  EXPECT_FALSE(db.Manifest().encrypted);
  // Read as two numbers, major 1 and minor 10, and not as the decimal 1.1.
  EXPECT_EQ(db.Manifest().schema, (SchemaVersion{1, 10}));
  EXPECT_EQ(db.Manifest().payload_hash, "ff00");
  EXPECT_EQ(db.Manifest().payload_bytes, 77u);

  // A manifest that lacks a required key leaves the copy at its defaults.
  ASSERT_TRUE(testing::WriteText(scratch_ / "projectors.manifest", "version=2.3.4\nsha256=ab\n"));
  // The complete manifest of the load before must be gone, not kept in place of the incomplete
  // one.
  ASSERT_TRUE(db.Load());
  EXPECT_EQ(db.Manifest(), DatabaseManifest{});
}

// Integers beyond int32 in the file are no value, not a truncated different one.
TEST_F(ReaderTest, OutOfRangeIntegersReadAsNoValue) {
  // The numbers are chosen so that cutting them to 32 bits would give plausible values: 4294967297
  // is 2^32 + 1 and would turn into 1, as would -4294967295, and 8589934594 would turn into 2.
  const auto db = LoadSql(NewestSql() +
                          "UPDATE Projectors SET IdBrand = 4294967297, MatrixH = -4294967295, "
                          "ContrastRatio = 9999999999, IdSerie = 1e300 WHERE IdProjector = 1;"
                          "UPDATE AccessoryFrame SET StackMaxTableMount = 8589934594 WHERE IdAccessory = 100;");
  ASSERT_TRUE(db->IsLoaded());
  const ProjectorRow* p = db->FindProjector(1);
  ASSERT_NE(p, nullptr);
  // Truncation would give 1 here, the id of an existing brand, and the error would go unnoticed.
  EXPECT_EQ(p->IdBrand, 0);
  EXPECT_EQ(p->MatrixH, 0);
  EXPECT_EQ(p->ContrastRatio, -1);
  EXPECT_EQ(p->IdSerie, 0);
  // Stack maxima use -1 for "no value", as ContrastRatio does, while the ids and the matrix size
  // above use 0.
  EXPECT_EQ(db->FindAccessoryFrame(100)->StackMaxTableMount, -1);
}

// Random rows written to a file read back equal.
TEST_F(ReaderTest, RandomRowsReadBackEqual) {
  // A constant seed, so that a failing round can be repeated.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> real(-1000.0, 1000.0);
  // The upper end lies below the int32 maximum of 2147483647, so no id is turned into "no value"
  // by the range check.
  std::uniform_int_distribution<int32_t> id(1, 2000000000);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // The fixture rows are removed so that the number of relations read back can be compared with
    // the generated ones exactly.
    std::string sql = NewestSql() + "DELETE FROM Relations; DELETE FROM Projectors;";
    struct Expected {
      int32_t projector, lens;
      double ratio_min;
      std::vector<std::pair<double, double>> points;
    };
    std::vector<Expected> expected;
    std::vector<int32_t> used;
    for (int i = 0; i < 60; ++i) {
      int32_t p = id(rng);
      // A repeated projector id is skipped, which keeps one relation and one Ref for each
      // projector; the count below uses expected.size() and not 60 for that reason.
      if (std::find(used.begin(), used.end(), p) != used.end()) continue;
      used.push_back(p);
      Expected e{p, id(rng), real(rng), {}};
      std::string polygon = "[";
      // 0 to 39 points. With 0 the text is "[]", a valid polygon that has to give an empty list.
      const int n = static_cast<int>(rng() % 40);
      for (int k = 0; k < n; ++k) {
        e.points.emplace_back(real(rng), real(rng));
        char buffer[96];
        // 17 significant digits are enough to identify a double, so the text form loses nothing.
        // Two such numbers of at most 24 characters and the 12 around them fit well into 96.
        std::snprintf(buffer, sizeof buffer, "%s{\"x\":%.17g,\"y\":%.17g}", k ? "," : "", e.points.back().first,
                      e.points.back().second);
        polygon += buffer;
      }
      polygon += "]";
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.17g", e.ratio_min);
      sql += "INSERT INTO Projectors (IdProjector, Ref) VALUES (" + std::to_string(p) + ", 'R" + std::to_string(p) +
             "');INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, ImageCirclePolygon) VALUES (" +
             std::to_string(e.projector) + ", " + std::to_string(e.lens) + ", " + buffer + ", '" + polygon + "');";
      // Moved only after its ids have gone into the SQL text above.
      expected.push_back(std::move(e));
    }
    const auto db = LoadSql(sql);
    ASSERT_TRUE(db->IsLoaded());
    ASSERT_EQ(db->Relations().size(), expected.size());
    for (const Expected& e : expected) {
      // Looked up by ids, since the reader sorts by projector and the generated rows come in
      // random order.
      const RelationRow* r = db->FindRelation(e.projector, e.lens);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->CommercialRatioMin, e.ratio_min);
      // Exact equality of all points and their order, which holds only if the JSON text is read
      // without rounding and in sequence.
      EXPECT_EQ(r->ImageCirclePoints, e.points);
      ASSERT_NE(db->FindProjector(e.projector), nullptr);
      EXPECT_EQ(db->FindProjector(e.projector)->Ref, "R" + std::to_string(e.projector));
    }
  }
}

}  // namespace
}  // namespace common_drave
