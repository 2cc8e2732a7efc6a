/*
 * Exercises ProjectorDatabaseWriter's edits against a real SQLite file and checks both the
 * returned status and the rows that end up stored. The fixture builds a small linked data set,
 * then each test edits it through the writer and reads it back by path with SQL, so the checks do
 * not rest on the writer's own view of the data. The covered rules are updates in place, cascading
 * deletes, error messages, markers stored as NULL, reuse of keyed rows and ids beyond 32 bits. The
 * last test closes the writer and compares random rows with what ProjectorDatabase loads. Ids 1
 * and 2 are hard-coded in many tests and hold only because the fixture inserts in a fixed order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "projectordatabase/database_writer.h"
#include "projectordatabase/database_writer_test_support.h"
#include "projectordatabase/projector_database.h"
#include "records/status_test_support.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;
using testing::BuildNewestDatabase;
using testing::QueryRows;
using testing::ScratchFolder;

// A newest-layout database with one brand, projector, lens, relation and
// two accessories (one a frame), both linked and in conflict with the lens.
class EditTest : public ::testing::Test {
 protected:
  // Parents go in before children, because foreign keys are enforced: the relation needs projector
  // 1 and lens 1, and the links need the accessories. Each returned id is asserted since the tests
  // name these rows by literal id. A fatal failure here makes GoogleTest skip the test body, so no
  // test runs on a half-built database.
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    path_ = scratch_ / "edit.db";
    ASSERT_EQ(BuildNewestDatabase(path_), "");
    // The path is known only once the scratch folder exists, so the writer made with an empty path
    // is replaced here before it is opened.
    writer_ = ProjectorDatabaseWriter(path_);
    ASSERT_TRUE(writer_.Open());
    ASSERT_EQ(writer_.InsertBrand("Aurora Lumen").value_or(-1), 1);
    ProjectorRow projector;
    projector.IdBrand = 1;
    projector.Label = "Beam 200";
    ASSERT_EQ(writer_.InsertProjector(projector).value_or(-1), 1);
    LensRow lens;
    lens.Label = "Zoom 10";
    ASSERT_EQ(writer_.InsertLens(lens).value_or(-1), 1);
    RelationRow relation;
    relation.IdProjector = 1;
    relation.IdLens = 1;
    ASSERT_TRUE(writer_.UpsertRelation(relation));
    AccessoryRow frame;
    frame.Label = "Rigging frame";
    ASSERT_EQ(writer_.InsertAccessory(frame).value_or(-1), 1);
    AccessoryRow filter;
    filter.Label = "Filter";
    ASSERT_EQ(writer_.InsertAccessory(filter).value_or(-1), 2);
    // The values are accessory, frame type, table mount limit and ceiling mount limit, then a
    // measure. Only accessory 1 gets a frame row; accessory 2 stays without one so later tests can
    // add it.
    ASSERT_TRUE(writer_.UpsertAccessoryFrame({1, 1, 2, 3, 0.25}));
    // The accessory id doubles as the ConflictType, so accessory 1 gets type 1 (shadow) and
    // accessory 2 gets type 2 (body). Both valid types are thus present and the two conflict rows
    // can be told apart.
    for (int32_t accessory : {1, 2}) {
      ASSERT_TRUE(writer_.UpsertRelationAccessoryConflict({1, 1, accessory, accessory}));
      ASSERT_TRUE(writer_.AddRelationAccessory({1, 1, accessory}));
      ASSERT_TRUE(writer_.AddProjectorAccessory({1, accessory}));
    }
  }

  // Columns come back joined by '|' and each row ends in a newline, with NULL printed as NULL.
  // Tests wrap a column in quote() where an empty text must be told from other values, since it
  // then prints as ''.
  std::string Rows(const std::string& sql) { return QueryRows(path_, sql); }

  // Takes a text snapshot of the four dependent tables, so two states can be compared as strings.
  // The literal tag says which table a row came from and counts as column 1, which is why the sort
  // positions start at 2. The fixed sort order keeps equal contents from comparing as different.
  std::string Children() {
    return Rows("SELECT 'frame', * FROM AccessoryFrame ORDER BY 2") +
           Rows("SELECT 'conflict', * FROM RelationAccessoryConflict ORDER BY 2, 3, 4") +
           Rows("SELECT 'link', * FROM RelationAccessories ORDER BY 2, 3, 4") +
           Rows("SELECT 'projector link', * FROM ProjectorAccessories ORDER BY 2, 3");
  }

  // Members are destroyed in reverse order, so the writer goes away before the scratch folder that
  // holds its database file. Keep the folder declared first.
  ScratchFolder scratch_;
  fs::path path_;
  ProjectorDatabaseWriter writer_{fs::path()};
};

// An upsert done as a replace would delete the old row first and could cascade into its children.
// Comparing the dependent rows before and after catches that, even when the parent row itself
// looks right.
TEST_F(EditTest, UpsertingAnExistingRelationOrAccessoryKeepsItsDependentRows) {
  const std::string children = Children();
  // Guards the final comparison: two empty snapshots would also be equal and would prove nothing.
  ASSERT_NE(children.find("conflict|1|1|2|2"), std::string::npos);

  // The key (1, 1) is the fixture's relation, so this must update it. LuminosityLossT is left at
  // its default and is expected back as NULL, while the fields set here carry their new values.
  RelationRow relation;
  relation.IdProjector = 1;
  relation.IdLens = 1;
  relation.CommercialRatioMin = 1.2;
  relation.CommercialRatioMax = 2.4;
  relation.IsDefault = true;
  relation.LuminosityLossW = 0.1;
  ASSERT_OK(writer_.UpsertRelation(relation));
  EXPECT_EQ(Rows("SELECT CommercialRatioMin, CommercialRatioMax, IsDefault, LuminosityLossW, LuminosityLossT "
                 "FROM Relations"),
            "1.2|2.4|1|0.1|NULL\n");

  AccessoryRow frame;
  frame.Label = "Rigging frame II";
  frame.Weight = 12.5;
  // Accessory 1 has a row in each of the four dependent tables, so losing any of them would change
  // the snapshot.
  ASSERT_OK(writer_.UpsertAccessory(1, frame));
  EXPECT_EQ(Rows("SELECT Label, Weight FROM Accessories WHERE IdAccessory = 1"), "Rigging frame II|12.5\n");

  // Brands and lookup rows referenced by the projector are updated in place too.
  ASSERT_OK(writer_.UpsertBrand(1, "Aurora"));
  // Frame type 1 is the one named by accessory 1's frame row, which is part of the snapshot
  // compared below.
  ASSERT_OK(writer_.UpsertLookupRow("FrameType", 1, "Full"));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Projectors WHERE IdBrand = 1"), "1\n");
  EXPECT_EQ(Children(), children);
}

// Deletes step by step so that each cascade shows on its own. Accessory 1 takes its frame,
// conflict and both links; the relation then takes accessory 2's conflict and relation link but
// must leave the projector link, which goes only with the projector.
TEST_F(EditTest, ExplicitDeletesCascadeToDependentRows) {
  ASSERT_TRUE(writer_.DeleteAccessory(1));
  EXPECT_EQ(Children(),
            "conflict|1|1|2|2\n"
            "link|1|1|2\n"
            "projector link|1|2\n");
  ASSERT_TRUE(writer_.DeleteRelation(1, 1));
  EXPECT_EQ(Children(), "projector link|1|2\n");
  ASSERT_TRUE(writer_.DeleteProjector(1));
  EXPECT_EQ(Children(), "");
}

// Many of the arguments are invalid on purpose, such as frame type 0, conflict type 9 or "Brands"
// as a lookup table. Each has its own message on an open writer, so getting "database not open"
// shows that the open check comes first.
TEST_F(EditTest, ClosedWriterFailsEveryEditBeforeAnyOtherCheck) {
  writer_.Close();
  // Edits that return a Result are reduced to their status, so one list can hold them all. The
  // lambdas delay each call until the loop, where it is made twice.
  const std::vector<std::pair<const char*, std::function<Status()>>> edits = {
      {"InsertBrand", [&] { return writer_.InsertBrand("x").status(); }},
      {"UpsertBrand", [&] { return writer_.UpsertBrand(1, "x"); }},
      {"UpdateBrand", [&] { return writer_.UpdateBrand(1, "x"); }},
      {"DeleteBrand", [&] { return writer_.DeleteBrand(1); }},
      {"GetOrCreateSeries", [&] { return writer_.GetOrCreateSeries(0, "").status(); }},
      {"UpsertSeries", [&] { return writer_.UpsertSeries(1, 1, "x"); }},
      {"InsertProjector", [&] { return writer_.InsertProjector({}).status(); }},
      {"UpdateLens", [&] { return writer_.UpdateLens(1, {}); }},
      {"UpsertRelation", [&] { return writer_.UpsertRelation({}); }},
      {"UpsertAccessory", [&] { return writer_.UpsertAccessory(1, {}); }},
      {"AddProjectorAccessory", [&] { return writer_.AddProjectorAccessory({}); }},
      {"UpsertAccessoryFrame", [&] { return writer_.UpsertAccessoryFrame({1, 0, 0, 0, 0}); }},
      {"UpsertRelationAccessoryConflict", [&] { return writer_.UpsertRelationAccessoryConflict({1, 1, 1, 9}); }},
      {"UpsertPbrMaterial", [&] { return writer_.UpsertPbrMaterial({}).status(); }},
      {"UpdatePbrMaterial", [&] { return writer_.UpdatePbrMaterial(1, {}); }},
      {"UpsertTexture", [&] { return writer_.UpsertTexture("", "", {}, "").status(); }},
      {"UpsertModel3D", [&] { return writer_.UpsertModel3D("", "", ""); }},
      {"DeleteAllModel3D", [&] { return writer_.DeleteAllModel3D(); }},
      {"GetOrCreateLookupRow", [&] { return writer_.GetOrCreateLookupRow("Brands", "").status(); }},
      {"DeleteLookupRow", [&] { return writer_.DeleteLookupRow("Brands", 1); }},
      {"ClearSchemaMetadata", [&] { return writer_.ClearSchemaMetadata(); }},
      {"UpsertModel3DMaterial", [&] { return writer_.UpsertModel3DMaterial("", -1, "", 0, 0); }},
  };
  for (const auto& [name, edit] : edits) {
    const Status failed = edit();
    EXPECT_FALSE(failed) << name;
    EXPECT_EQ(failed.message(), "database not open") << name;
    EXPECT_FALSE(edit()) << name;  // and again: the failure opened nothing
  }
}

// Every check of the edits with its message; a failed edit writes nothing.
TEST_F(EditTest, ChecksFailWithTheirMessagesAndWriteNothing) {
  // Two materials with known ids are needed for the duplicate label case, which tries to give
  // material 1 the label of material 2. Upserts match on Label, so changing it makes the second
  // call create a new row.
  PbrMaterialRow material;
  material.Label = "Matte black";
  ASSERT_EQ(writer_.UpsertPbrMaterial(material).value_or(-1), 1);
  material.Label = "Gloss white";
  ASSERT_EQ(writer_.UpsertPbrMaterial(material).value_or(-1), 2);
  PbrMaterialRow unlabelled;
  PbrMaterialRow taken;
  taken.Label = "Gloss white";
  PbrMaterialRow fresh;
  fresh.Label = "Unused";
  ProjectorRow orphan;
  orphan.IdBrand = 99;
  orphan.Label = "Orphan";

  // The cases run on one database without a reset, which works because none of them may write.
  // Where several values are bad, the message shows the order of checks: with both mounts 0, the
  // table mount is reported. Frame type 3 passes the range check but names no row, so there the
  // text comes from SQLite's foreign key check instead of the writer.
  const struct {
    const char* name;
    std::function<Status()> edit;
    std::string message;
  } cases[] = {
      {"frame type 0", [&] { return writer_.UpsertAccessoryFrame({2, 0, 1, 1, -1}); },
       "IdFrameType must name a FrameType row, got 0"},
      {"frame type -3", [&] { return writer_.UpsertAccessoryFrame({2, -3, 1, 1, -1}); },
       "IdFrameType must name a FrameType row, got -3"},
      {"table mount 0", [&] { return writer_.UpsertAccessoryFrame({2, 1, 0, 0, -1}); },
       "StackMaxTableMount must be at least 1, or -1 when unknown, got 0"},
      {"ceiling mount 0", [&] { return writer_.UpsertAccessoryFrame({2, 1, 2, 0, -1}); },
       "StackMaxCeilingMount must be at least 1, or -1 when unknown, got 0"},
      {"missing frame type", [&] { return writer_.UpsertAccessoryFrame({2, 3, 1, 1, -1}); },
       "FOREIGN KEY constraint failed"},
      {"conflict type 3", [&] { return writer_.UpsertRelationAccessoryConflict({1, 1, 1, 3}); },
       "ConflictType must be 1 (shadow) or 2 (body), got 3"},
      {"conflict type 0", [&] { return writer_.UpsertRelationAccessoryConflict({1, 1, 1, 0}); },
       "ConflictType must be 1 (shadow) or 2 (body), got 0"},
      {"series without brand", [&] { return writer_.GetOrCreateSeries(0, "Nova").status(); },
       "GetOrCreateSeries: idBrand and label are required"},
      {"series without label", [&] { return writer_.GetOrCreateSeries(1, "").status(); },
       "GetOrCreateSeries: idBrand and label are required"},
      {"upsert material without label", [&] { return writer_.UpsertPbrMaterial(unlabelled).status(); },
       "a PBR material needs a Label"},
      {"update material without label", [&] { return writer_.UpdatePbrMaterial(1, unlabelled); },
       "a PBR material needs a Label"},
      {"label of another material", [&] { return writer_.UpdatePbrMaterial(1, taken); },
       "another material is already labelled 'Gloss white'"},
      {"missing material", [&] { return writer_.UpdatePbrMaterial(99, fresh); },
       "no PbrMaterial with id 99"},
      {"texture without label", [&] { return writer_.UpsertTexture("", "a.png", {1}, "").status(); },
       "a texture needs a Label"},
      {"model without name", [&] { return writer_.UpsertModel3D("", "{}", "json"); },
       "a 3D model needs a Model3DName"},
      {"ensure model without name", [&] { return writer_.EnsureModel3D(""); },
       "a 3D model needs a Model3DName"},
      {"brands as lookup", [&] { return writer_.GetOrCreateLookupRow("Brands", "x").status(); },
       "not a lookup table: Brands"},
      {"lower-case lookup", [&] { return writer_.GetOrCreateLookupRow("frametype", "x").status(); },
       "not a lookup table: frametype"},
      {"lookup without label", [&] { return writer_.GetOrCreateLookupRow("FrameType", "").status(); },
       "a lookup row needs a Label"},
      {"upsert into non-lookup",
       [&] { return writer_.UpsertLookupRow("Brands (IdBrand, Label) VALUES (9, 'x');--", 1, "x"); },
       "not a lookup table: Brands (IdBrand, Label) VALUES (9, 'x');--"},
      {"delete from non-lookup", [&] { return writer_.DeleteLookupRow("Projectors", 1); },
       "not a lookup table: Projectors"},
      {"slot without model", [&] { return writer_.UpsertModel3DMaterial("", 0, "", 0, 0); },
       "Model3DName is empty"},
      {"negative slot", [&] { return writer_.UpsertModel3DMaterial("body", -1, "", 0, 0); },
       "SlotIndex must not be negative"},
      {"projector of a missing brand", [&] { return writer_.InsertProjector(orphan).status(); },
       "FOREIGN KEY constraint failed"},
      {"relation of a missing lens",
       [&] {
         // Projector 1 exists and lens 7 does not, so the lens is the only reference that can
         // fail.
         RelationRow relation;
         relation.IdProjector = 1;
         relation.IdLens = 7;
         return writer_.UpsertRelation(relation);
       },
       "FOREIGN KEY constraint failed"},
  };
  // Packs the state into one row. Frames and materials are listed with their contents, because a
  // wrong update would leave their counts unchanged; the fixture's single frame shows as "1:1".
  // The other tables are only counted, which reveals added or removed rows but not changed values.
  const char* everything =
      "SELECT (SELECT group_concat(IdAccessory || ':' || IdFrameType) FROM AccessoryFrame), "
      "(SELECT COUNT(*) FROM RelationAccessoryConflict), (SELECT COUNT(*) FROM Series), "
      "(SELECT group_concat(IdPbrMaterial || Label) FROM PbrMaterial), (SELECT COUNT(*) FROM Texture), "
      "(SELECT COUNT(*) FROM Model3D), (SELECT COUNT(*) FROM FrameType), (SELECT COUNT(*) FROM Brands), "
      "(SELECT COUNT(*) FROM Model3DMaterial), (SELECT COUNT(*) FROM Projectors), (SELECT COUNT(*) FROM Relations)";
  const std::string before = Rows(everything);
  for (const auto& c : cases) {
    // Case names are streamed into the expectations because the loop shares the same lines for all
    // cases. The checks are non-fatal, so one wrong message does not hide the cases after it.
    const Status failed = c.edit();
    EXPECT_FALSE(failed) << c.name;
    EXPECT_EQ(failed.message(), c.message) << c.name;
  }
  // Compared once after all cases, so a difference tells that some case wrote, not which one.
  EXPECT_EQ(Rows(everything), before);
  // One case passes SQL text as a table name; the Brands table must still be there exactly once.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Brands'"), "1\n");
}

// Updating or deleting a key that matches no row counts as success with an empty message. Callers
// therefore cannot learn from the status whether a row was touched. UpdatePbrMaterial differs: it
// reports a missing id, as the checks test shows.
TEST_F(EditTest, SuccessLeavesTheErrorTextAloneAndMissingKeysAreNotAnError) {
  const Status successes[] = {
      writer_.UpdateBrand(42, "Nobody"),
      writer_.UpdateProjector(42, {}),
      writer_.DeleteBrand(42),
      writer_.DeleteLens(42),
      writer_.DeleteRelationAccessoryConflict(4, 4, 4),
      writer_.DeleteLookupRow("LensType", 42),
      writer_.DeleteModel3D("nothing"),
  };
  for (const Status& success : successes) {
    EXPECT_TRUE(success);
    EXPECT_EQ(success.message(), "");
  }

  // A brand may have an empty label, unlike a lookup row or a material. It takes id 2, the next
  // after the fixture's brand, and is stored as empty text, not NULL.
  const Result<int32_t> empty = writer_.InsertBrand("");
  EXPECT_EQ(empty.value_or(-1), 2);
  EXPECT_EQ(Rows("SELECT quote(Label) FROM Brands WHERE IdBrand = 2"), "''\n");
}

// Pins which values mean "unknown" for each field, since they differ. For a projector, -1 stands
// for no ChipSizeD, ContrastRatio or Weight while 0 is a real value for the first two, and 0
// stands for no IdSerie. An empty Model3DName becomes NULL, yet an empty Ref stays an empty text.
TEST_F(EditTest, NoValueMarkersAreWrittenAsNull) {
  ProjectorRow row;
  row.IdProjector = 42;
  row.IdBrand = 1;
  row.Label = "Marker";
  row.ChipSizeD = 0;
  row.ContrastRatio = 0;
  row.HasQuadPixelDrive = true;
  row.IdSerie = 0;
  row.Weight = -1;
  const int32_t first = writer_.InsertProjector(row).value_or(-1);
  EXPECT_EQ(first, 2);  // the table's next id, not the row's 42
  // Only these two fields change between the inserts, so the stored rows must differ just there:
  // 0.0 and 0 in the first, NULL and NULL in the second.
  row.ChipSizeD = -1;
  row.ContrastRatio = -1;
  const int32_t second = writer_.InsertProjector(row).value_or(-1);
  EXPECT_EQ(Rows("SELECT IdProjector, quote(ChipSizeD), quote(ContrastRatio), HasQuadPixelDrive, quote(IdSerie), "
                 "quote(Weight), quote(Model3DName), quote(Ref) FROM Projectors WHERE IdProjector >= 2 ORDER BY 1"),
            "2|0.0|0|1|NULL|NULL|NULL|''\n" + std::to_string(second) + "|NULL|NULL|1|NULL|NULL|NULL|''\n");

  // The text ids are read as a leading integer: blanks and a plus sign are dropped and trailing
  // characters ignored, so " 7x" gives 7. Text with no leading number gives NULL, as does
  // 2147483648, which is one past the largest 32-bit value, while 2147483647 is kept.
  const struct {
    const char* text;
    const char* stored;
  } chips[] = {{"12", "12"}, {" 7x", "7"}, {"+5", "5"}, {"-3", "-3"}, {"x1", "NULL"},
               {"", "NULL"}, {"2147483648", "NULL"}, {"2147483647", "2147483647"}};
  for (const auto& chip : chips) {
    // The same row is updated in every round, so an old value must also be cleared: "x1" follows
    // "-3" and has to turn the stored -3 into NULL.
    row.IdChipTechnology = chip.text;
    row.IdLampType = chip.text;
    ASSERT_TRUE(writer_.UpdateProjector(second, row));
    // The columns' TEXT affinity keeps the bound number as its decimal text.
    EXPECT_EQ(Rows("SELECT IdChipTechnology, IdLampType FROM Projectors WHERE IdProjector = " +
                   std::to_string(second)),
              std::string(chip.stored) + "|" + chip.stored + "\n")
        << "'" << chip.text << "'";
  }

  // Accessory 2 has no frame yet, so this inserts one. Mount limits of -5 and -1 both become NULL,
  // so any negative seen here means unknown, whereas 0 is refused as shown in the checks test.
  ASSERT_TRUE(writer_.UpsertAccessoryFrame({2, 2, -5, -1, -1}));
  EXPECT_EQ(Rows("SELECT * FROM AccessoryFrame WHERE IdAccessory = 2"), "2|2|NULL|NULL|NULL\n");
  // Slot 0 is a real index and must be stored as 0, although the zeros in the last two arguments
  // mean "none" and become NULL.
  ASSERT_TRUE(writer_.UpsertModel3DMaterial("body", 0, "", 0, 0));
  EXPECT_EQ(Rows("SELECT * FROM Model3DMaterial"), "body|0|NULL|NULL|NULL\n");
  RelationRow relation;
  relation.IdProjector = first;
  relation.IdLens = 1;
  ASSERT_TRUE(writer_.UpsertRelation(relation));
  // Unset formula and polygon texts are stored as empty strings, not NULL as with a projector's
  // Model3DName, while the unset loss becomes NULL.
  EXPECT_EQ(Rows("SELECT quote(FormulaRatioLWSW), quote(ImageCirclePolygon), quote(LuminosityLossW) FROM Relations "
                 "WHERE IdProjector = " + std::to_string(first)),
            "''|''|NULL\n");
}

// Lookup tables are named only by the whitelist's constants; labels are
// always bound, so quotes and SQL text are stored as they are.
TEST_F(EditTest, LookupRowsTakeAnyLabelVerbatim) {
  // The fixture's frame already refers to frame type 1, so that row exists and getting 1 back
  // means the label was found, not inserted.
  EXPECT_EQ(writer_.GetOrCreateLookupRow("FrameType", "Full frame").value_or(-1), 1);
  // Mixes a single quote, a statement end, a comment marker, double quotes, a backslash and a
  // percent sign, so a label pasted into the SQL text would break the statement or change its
  // meaning.
  const std::string hostile = "Robert'); DROP TABLE Brands; -- \"quoted\" \\ %";
  const Result<int32_t> created = writer_.GetOrCreateLookupRow("ChassisColor", hostile);
  const int32_t id = created.value_or(-1);
  // The id must lie past 2, so a new row was added instead of an existing colour being returned.
  ASSERT_GT(id, 2) << created.message();
  // The search by label has to treat the text the same way as the insert did; otherwise this would
  // add a second row with another id.
  EXPECT_EQ(writer_.GetOrCreateLookupRow("ChassisColor", hostile).value_or(-1), id);
  EXPECT_EQ(Rows("SELECT Label FROM ChassisColor WHERE IdChassisColor = " + std::to_string(id)), hostile + "\n");
  ASSERT_OK(writer_.UpsertLookupRow("LensMounting", 7, hostile));
  EXPECT_EQ(Rows("SELECT Label FROM LensMounting WHERE IdLensMounting = 7"), hostile + "\n");
  ASSERT_TRUE(writer_.UpsertBrand(5, hostile));
  EXPECT_EQ(Rows("SELECT Label FROM Brands WHERE IdBrand = 5"), hostile + "\n");
  ASSERT_TRUE(writer_.DeleteLookupRow("LensMounting", 7));
  // Only row 7 may go; the two mountings that the new database came with remain.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM LensMounting"), "2\n");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Brands'"), "1\n");
  for (const char* table : {"ChipTechnology", "LampType", "LensType", "AccessoryType", "ChassisColor", "LensMounting",
                            "FrameType"}) {
    EXPECT_TRUE(IsLookupTable(table)) << table;
  }
  // Names match exactly: a different case, a space at either end, a trailing semicolon or an empty
  // name is refused, and so are real tables that are not lookups.
  for (const char* table : {"Brands", "Series", "frametype", "FrameType ", " FrameType", "FrameType;", ""}) {
    EXPECT_FALSE(IsLookupTable(table)) << table;
  }
}

// Repeating a call with the same key must return or change the same row. The key is brand plus
// label for series, Label for materials and textures, the name for 3D models, and table plus
// column for schema metadata.
TEST_F(EditTest, KeyedUpsertsReuseTheirRow) {
  const int32_t serie = writer_.GetOrCreateSeries(1, "Nova").value_or(-1);
  EXPECT_GT(serie, 0);
  EXPECT_EQ(writer_.GetOrCreateSeries(1, "Nova").value_or(-1), serie);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Series"), "1\n");

  PbrMaterialRow material;
  material.Label = "Chassis";
  const int32_t id = writer_.UpsertPbrMaterial(material).value_or(-1);
  // The id 77 must be ignored, as the row is found by its Label and keeps its first id. Texture id
  // 3 is stored although the Texture table is still empty here, so that reference is not enforced,
  // and the -1 intensity ends up as NULL.
  material.IdPbrMaterial = 77;
  material.AlbedoColor = "#101010";
  material.RoughnessValue = 0.5;
  material.EmissiveIntensity = -1;
  material.NormalTextureId = 3;
  EXPECT_EQ(writer_.UpsertPbrMaterial(material).value_or(-1), id);
  EXPECT_EQ(Rows("SELECT * FROM PbrMaterial"),
            std::to_string(id) + "|Chassis|NULL|#101010|3|NULL|0.5|NULL|NULL|NULL|NULL|NULL|NULL\n");
  EXPECT_TRUE(writer_.UpdatePbrMaterial(id, material));  // its own Label passes

  // Empty file data is stored as NULL, not as a blob of length zero.
  const int32_t texture = writer_.UpsertTexture("Grain", "grain.png", {}, "image/png").value_or(-1);
  ASSERT_GT(texture, 0);
  EXPECT_EQ(Rows("SELECT quote(FileData) FROM Texture"), "NULL\n");
  // The zero byte sits in the middle on purpose: hex must show all four bytes, 89500047, which
  // fails if the data were handled as a zero-terminated string.
  EXPECT_EQ(writer_.UpsertTexture("Grain", "grain2.png", {0x89, 0x50, 0x00, 0x47}, "image/png").value_or(-1), texture);
  EXPECT_EQ(Rows("SELECT FileName, hex(FileData), COUNT(*) FROM Texture"), "grain2.png|89500047|1\n");

  ASSERT_TRUE(writer_.UpsertModel3D("body", "{}", "json"));
  ASSERT_EQ(Rows("SELECT COUNT(*) FROM Model3D WHERE CreatedAt IS NOT NULL"), "1\n");
  // Sets a known old creation time through a separate connection. Without it, an upsert that
  // wrongly renewed CreatedAt could go unnoticed, because both writes may fall within the same
  // second.
  sqlite3* db = nullptr;
  sqlite3_open(path_.string().c_str(), &db);
  sqlite3_exec(db, "UPDATE Model3D SET CreatedAt = '2001-01-01 00:00:00';", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_TRUE(writer_.UpsertModel3D("body", "{\"v\":2}", "json2"));
  // Ensuring "body" must leave its content and time alone, while ensuring the unknown "lens" adds
  // a row with nothing but its name; even CreatedAt stays NULL.
  ASSERT_TRUE(writer_.EnsureModel3D("body"));
  ASSERT_TRUE(writer_.EnsureModel3D("lens"));
  EXPECT_EQ(Rows("SELECT * FROM Model3D ORDER BY 1"),
            "body|{\"v\":2}|json2|2001-01-01 00:00:00\nlens|NULL|NULL|NULL\n");
  ASSERT_TRUE(writer_.DeleteAllModel3D());
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Model3D"), "0\n");

  // The second call has the same table and column, so it replaces the text "first" with "second"
  // instead of adding a row. The "lenses" entry has another key and stays separate.
  ASSERT_TRUE(writer_.UpsertSchemaMetadata("relations", "IsDefault", "first"));
  ASSERT_TRUE(writer_.UpsertSchemaMetadata("relations", "IsDefault", "second"));
  ASSERT_TRUE(writer_.UpsertSchemaMetadata("lenses", "Label", "name"));
  EXPECT_EQ(Rows("SELECT * FROM SchemaMetadata ORDER BY 1"), "lenses|Label|name\nrelations|IsDefault|second\n");
  ASSERT_TRUE(writer_.DeleteSchemaMetadata("lenses", "Label"));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM SchemaMetadata"), "1\n");
  ASSERT_TRUE(writer_.ClearSchemaMetadata());
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM SchemaMetadata"), "0\n");
}

// A new row whose id does not fit in 32 bits is reported, not returned as
// a different, truncated id.
TEST_F(EditTest, NewRowIdBeyondInt32IsAnError) {
  // Series, materials and textures are empty in the fixture, and each needs one row whose id can
  // be raised. The other tables already have theirs.
  ASSERT_GT(writer_.GetOrCreateSeries(1, "Nova").value_or(-1), 0);
  PbrMaterialRow material;
  material.Label = "Seed";
  ASSERT_GT(writer_.UpsertPbrMaterial(material).value_or(-1), 0);
  ASSERT_GT(writer_.UpsertTexture("Seed", "seed.png", {}, "image/png").value_or(-1), 0);
  // The highest id of each table becomes 2^31 - 1, so the next row gets 2^31.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.string().c_str(), &db), SQLITE_OK);
  // SQLite normally numbers a new row one above the highest id. A plain connection has foreign
  // keys off by default, so parent ids can be changed without updating the rows that refer to
  // them. Accessories holds two rows and needs the WHERE clause, since both cannot take the same
  // id; the other tables hold one row each.
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE Brands SET IdBrand = 2147483647;"
                         "UPDATE Series SET IdSerie = 2147483647;"
                         "UPDATE Projectors SET IdProjector = 2147483647;"
                         "UPDATE Lenses SET IdLens = 2147483647;"
                         "UPDATE Accessories SET IdAccessory = 2147483647 WHERE IdAccessory = 2;"
                         "UPDATE PbrMaterial SET IdPbrMaterial = 2147483647;"
                         "UPDATE Texture SET IdTexture = 2147483647;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  ProjectorRow projector;
  // The brand was just renumbered, so the new projector must name its new id; the old id 1 would
  // fail the foreign key check before any row id was assigned.
  projector.IdBrand = 2147483647;
  LensRow lens;
  AccessoryRow accessory;
  PbrMaterialRow other_material;
  other_material.Label = "Other";
  const struct {
    const char* name;
    const char* count;
    std::function<Result<int32_t>()> insert;
  } cases[] = {
      {"brand", "SELECT COUNT(*) FROM Brands WHERE IdBrand = 2147483648",
       [&] { return writer_.InsertBrand("Next"); }},
      {"series", "SELECT COUNT(*) FROM Series WHERE IdSerie = 2147483648",
       [&] { return writer_.GetOrCreateSeries(2147483647, "Next"); }},
      {"projector", "SELECT COUNT(*) FROM Projectors WHERE IdProjector = 2147483648",
       [&] { return writer_.InsertProjector(projector); }},
      {"lens", "SELECT COUNT(*) FROM Lenses WHERE IdLens = 2147483648",
       [&] { return writer_.InsertLens(lens); }},
      {"accessory", "SELECT COUNT(*) FROM Accessories WHERE IdAccessory = 2147483648",
       [&] { return writer_.InsertAccessory(accessory); }},
      {"material", "SELECT COUNT(*) FROM PbrMaterial WHERE IdPbrMaterial = 2147483648",
       [&] { return writer_.UpsertPbrMaterial(other_material); }},
      {"texture", "SELECT COUNT(*) FROM Texture WHERE IdTexture = 2147483648",
       [&] { return writer_.UpsertTexture("Other", "other.png", {}, "image/png"); }},
  };
  for (const auto& c : cases) {
    // A fallback of -1 shows that the Result holds no value. Cut to 32 bits, 2147483648 would turn
    // into -2147483648, which is the kind of wrong id this test rules out.
    const Result<int32_t> inserted = c.insert();
    EXPECT_EQ(inserted.value_or(-1), -1) << c.name;
    EXPECT_EQ(inserted.message(), "the new row's id 2147483648 is beyond the 32-bit range") << c.name;
    // The row itself stays committed; only its id cannot be handed back.
    EXPECT_EQ(Rows(c.count), "1\n") << c.name;
  }
}

// Rows written through the edits read back equal through the loader.
TEST_F(EditTest, RandomRowsReadBackEqual) {
  // The fixed seed makes a failure repeatable with the same standard library. Adding, removing or
  // moving a draw shifts all the values after it.
  std::mt19937 random(20240611);
  // The upper bound is included: pick(1) is a coin toss, and pick(3) == 0 is true one time in
  // four.
  auto pick = [&](int n) { return static_cast<int32_t>(std::uniform_int_distribution<int>(0, n)(random)); };
  // Gives the "unknown" marker -1 a quarter of the time and otherwise a value from 0 up, so a real
  // measure never looks like the marker. Fields for which negative numbers are real data use the
  // signed generator below instead.
  auto measure = [&] { return pick(3) == 0 ? -1.0 : std::uniform_real_distribution<double>(0, 1e4)(random); };
  auto real = [&] { return std::uniform_real_distribution<double>(-1e3, 1e3)(random); };
  auto text = [&](bool may_be_empty) {
    // Contains the two bytes of one UTF-8 letter, and they are picked separately. Strings can
    // therefore hold half a character, which must still come back byte for byte.
    static const std::string alphabet = "ab' \"%;-_\\\xc3\xa9";
    std::string s;
    const int length = pick(8) + (may_be_empty ? 0 : 1);
    for (int i = 0; i < length; ++i) s += alphabet[pick(static_cast<int>(alphabet.size()) - 1)];
    return s;
  };
  // IdSerie is drawn as 0 or 1 below, so series 1 has to exist; 0 means no series.
  ASSERT_EQ(writer_.GetOrCreateSeries(1, "Nova").value_or(-1), 1);
  // One transaction covers all the inserts, sparing a commit per row. It must be committed before
  // the writer closes, or the loader would find none of these rows.
  ASSERT_TRUE(writer_.BeginTransaction());
  std::vector<ProjectorRow> written;
  std::vector<RelationRow> relations;
  for (int i = 0; i < 200; ++i) {
    ProjectorRow row;
    row.IdBrand = 1;
    row.Label = text(true);
    row.Ref = "R" + std::to_string(1000 + i);  // the loader orders by Ref
    // The range is -100 to 7900, so negative sizes are covered and must return unchanged.
    row.MatrixH = pick(8000) - 100;
    row.MatrixV = pick(5000);
    row.Width = real();
    row.Height = real();
    row.Depth = real();
    row.Model3DName = text(true);
    // Runs from -2 to 8. Here negative counts are kept as they are, unlike the mount limits of an
    // accessory frame, which become NULL.
    row.StackMaxWNF = pick(10) - 2;
    row.StackHeightWNF = measure();
    // Only an empty text or a plain decimal number is used, as other spellings do not survive: "
    // 7x" would come back as "7".
    row.IdChipTechnology = pick(1) ? std::to_string(pick(50)) : "";
    row.ChipSizeD = measure();
    row.ChipSizeL = measure();
    row.IdLampType = pick(1) ? std::to_string(pick(50)) : "";
    row.LumensNormalISO = measure();
    row.LumensNormalANSI = measure();
    row.LumensEcoISO = measure();
    row.LumensEcoANSI = measure();
    row.ImageRatioH = real();
    row.ImageRatioV = real();
    row.Weight = measure();
    row.PowerNormal220 = measure();
    row.PowerEco220 = measure();
    row.HasQuadPixelDrive = pick(1) == 1;
    row.RefreshRate = measure();
    row.ContrastRatio = pick(3) == 0 ? -1 : pick(100000);
    row.VInclination = measure();
    row.HInclination = measure();
    row.PowerStrike220 = measure();
    // Only 0, 1 and 2 are drawn: 0 for no colour or mounting, and ids within the rows a new
    // database already has.
    row.IdChassisColor = pick(2);
    row.IdLensMounting = pick(2);
    row.IdSerie = pick(1);
    const Result<int32_t> inserted = writer_.InsertProjector(row);
    // The insert chooses the id, so it is copied into the expected row; the lookups after loading
    // depend on it.
    row.IdProjector = inserted.value_or(-1);
    ASSERT_GT(row.IdProjector, 0) << inserted.message();
    written.push_back(row);
    // Every second projector gets a relation to lens 1, the only lens, which makes 100 relations
    // with distinct keys.
    if (i % 2 == 0) {
      RelationRow relation;
      relation.IdProjector = row.IdProjector;
      relation.IdLens = 1;
      relation.CommercialRatioMin = real();
      relation.CommercialRatioMax = real();
      relation.FormulaRatioLWSW = text(true);
      relation.FormulaRatioLTL = text(true);
      relation.IsDefault = pick(1) == 1;
      relation.CenterLensX = real();
      relation.CenterLensY = real();
      relation.PriorityLensesRange = pick(5);
      relation.LuminosityLossW = measure();
      relation.LuminosityLossT = measure();
      ASSERT_OK(writer_.UpsertRelation(relation));
      relations.push_back(relation);
    }
  }
  ASSERT_TRUE(writer_.CommitTransaction());
  // The writer is closed first, so the loader has to get everything from the file and not from a
  // connection still open here.
  writer_.Close();

  ProjectorDatabase db(path_);
  ASSERT_TRUE(db.Load());
  // Doubles are compared for exact equality. That holds because SQLite stores a real as the same
  // 8-byte value, with no trip through decimal text.
  for (const ProjectorRow& expected : written) {
    const ProjectorRow* p = db.FindProjector(expected.IdProjector);
    ASSERT_NE(p, nullptr);
    // Adds the projector's id to the message of a failing check in this round, which the shared
    // expectation lines could not show.
    SCOPED_TRACE(expected.IdProjector);
    EXPECT_EQ(p->Label, expected.Label);
    EXPECT_EQ(p->Model3DName, expected.Model3DName);
    EXPECT_EQ(p->MatrixH, expected.MatrixH);
    EXPECT_EQ(p->MatrixV, expected.MatrixV);
    EXPECT_EQ(p->Width, expected.Width);
    EXPECT_EQ(p->ImageRatioV, expected.ImageRatioV);
    EXPECT_EQ(p->StackMaxWNF, expected.StackMaxWNF);
    EXPECT_EQ(p->StackHeightWNF, expected.StackHeightWNF);
    EXPECT_EQ(p->IdChipTechnology, expected.IdChipTechnology);
    EXPECT_EQ(p->IdLampType, expected.IdLampType);
    EXPECT_EQ(p->ChipSizeD, expected.ChipSizeD);
    EXPECT_EQ(p->ChipSizeL, expected.ChipSizeL);
    EXPECT_EQ(p->LumensNormalISO, expected.LumensNormalISO);
    EXPECT_EQ(p->LumensEcoANSI, expected.LumensEcoANSI);
    EXPECT_EQ(p->Weight, expected.Weight);
    EXPECT_EQ(p->PowerEco220, expected.PowerEco220);
    EXPECT_EQ(p->HasQuadPixelDrive, expected.HasQuadPixelDrive);
    EXPECT_EQ(p->ContrastRatio, expected.ContrastRatio);
    EXPECT_EQ(p->HInclination, expected.HInclination);
    EXPECT_EQ(p->PowerStrike220, expected.PowerStrike220);
    EXPECT_EQ(p->IdChassisColor, expected.IdChassisColor);
    EXPECT_EQ(p->IdLensMounting, expected.IdLensMounting);
    EXPECT_EQ(p->IdSerie, expected.IdSerie);
  }
  // The extra one is the fixture's own relation between projector 1 and lens 1, so 101 are
  // expected in all.
  EXPECT_EQ(db.Relations().size(), relations.size() + 1);
  for (const RelationRow& expected : relations) {
    const RelationRow* r = db.FindRelation(expected.IdProjector, expected.IdLens);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CommercialRatioMin, expected.CommercialRatioMin);
    EXPECT_EQ(r->CommercialRatioMax, expected.CommercialRatioMax);
    EXPECT_EQ(r->FormulaRatioLWSW, expected.FormulaRatioLWSW);
    EXPECT_EQ(r->FormulaRatioLTL, expected.FormulaRatioLTL);
    EXPECT_EQ(r->IsDefault, expected.IsDefault);
    EXPECT_EQ(r->CenterLensY, expected.CenterLensY);
    EXPECT_EQ(r->PriorityLensesRange, expected.PriorityLensesRange);
    EXPECT_EQ(r->LuminosityLossW, expected.LuminosityLossW);
    EXPECT_EQ(r->LuminosityLossT, expected.LuminosityLossT);
  }
}

}  // namespace
}  // namespace common_drave
