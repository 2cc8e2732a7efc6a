/*
 * Exercises the database writer against real SQLite files in a temporary folder. A typical test
 * builds a file from SQL scripts in some older or damaged layout, lets the writer's Open upgrade
 * it, closes the writer, and then reads the result back through separate connections. Expected
 * rows are written as text, with columns parted by "|", rows ended by a newline and nulls shown as
 * NULL. The later tests cover failed opens, the schema version, transactions, moves of the writer,
 * and the manifest in the presence of a write-ahead log. Helpers that return nothing use ASSERT
 * macros, which leave only the helper and not the calling test.
 */
#include "projectordatabase/database_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "projectordatabase/database_manifest.h"
#include "projectordatabase/database_writer_test_support.h"
#include "projectordatabase/projector_database.h"
#include "records/status_test_support.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;
using testing::BaseTablesAtAge;
using testing::BuildNewestDatabase;
using testing::BuildSqliteFile;
using testing::Fixtures;
using testing::QueryInt;
using testing::QueryRows;
using testing::SchemaDump;
using testing::ScratchFolder;

// Runs SQL on the file through a connection of its own.
void Exec(const fs::path& path, const std::string& sql) {
  // The result and the error text are taken first, and the connection is closed before the last
  // check, so a failing statement still releases both the message and the handle.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // SQLite leaves the message null on success, and a std::string must not be built from a null
  // pointer.
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(result, SQLITE_OK) << text;
}

// Opens a writer on the file and closes it again.
void OpenAndClose(const fs::path& path) {
  // Runs one full upgrade pass. Closing matters because the callers inspect the file afterwards
  // through other connections.
  ProjectorDatabaseWriter writer(path);
  ASSERT_OK(writer.Open());
  writer.Close();
}

// GoogleTest creates a new fixture object for each test, so each one starts with a scratch folder
// of its own and file names may repeat between tests.
class WriterTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works in a folder that
  // could not be made.
  void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

  // Builds a file from SQL and returns its path. An empty error string means success. The check is
  // EXPECT because an ASSERT cannot be used in a function that returns a value, so after a failure
  // the caller still goes on with the path.
  fs::path Build(const std::string& name, const std::string& sql) {
    const fs::path path = scratch_ / name;
    const std::string error = BuildSqliteFile(path, sql);
    EXPECT_EQ(error, "");
    return path;
  }

  // Returns a file already in the newest layout, for tests that need a valid database and not an
  // upgrade. Tests with two files must pass different names.
  fs::path Newest(const std::string& name = "newest.db") {
    const fs::path path = scratch_ / name;
    EXPECT_EQ(BuildNewestDatabase(path), "");
    return path;
  }

  ScratchFolder scratch_;
};

// Opening a path without a file creates the file and runs the upgrade steps on it. The outcome is
// only the tables those steps make, so base tables such as Projectors or Lenses are absent from
// the expected list.
TEST_F(WriterTest, MissingFileBecomesADatabaseOfTheUpgradeTablesInWalMode) {
  const fs::path path = scratch_ / "new.db";
  ProjectorDatabaseWriter writer(path);
  EXPECT_FALSE(writer.IsOpen());
  const Status opened = writer.Open();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened.message(), "");
  EXPECT_TRUE(writer.IsOpen());
  writer.Close();
  EXPECT_FALSE(writer.IsOpen());

  // The name filter drops SQLite's internal tables, such as the one that keeps autoincrement
  // counters.
  EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                            "ORDER BY name"),
            "AccessoryFrame\nChassisColor\nFrameType\nLensMounting\nModel3DMaterial\nRelationAccessoryConflict\n"
            "SchemaMetadata\nSeries\n");
  // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY constraints have a null sql column,
  // so this filter leaves just the ones created by a statement.
  EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
            "idx_Model3DMaterial_IdPbrMaterial\nidx_RelationAccessoryConflict_IdAccessory\n");
  EXPECT_EQ(QueryRows(path, "SELECT IdChassisColor, Label FROM ChassisColor ORDER BY 1"), "1|Black\n2|White\n");
  EXPECT_EQ(QueryRows(path, "SELECT IdLensMounting, Label FROM LensMounting ORDER BY 1"),
            "1|Interchangeable\n2|Built-In\n");
  EXPECT_EQ(QueryRows(path, "SELECT IdFrameType, Label FROM FrameType ORDER BY 1"), "1|Full frame\n2|Half frame\n");
  // WAL mode is stored in the database file, so a new connection still reports it after the writer
  // has closed.
  EXPECT_EQ(QueryRows(path, "PRAGMA journal_mode"), "wal\n");
  // Opening does not stamp a version: a new file keeps SQLite's initial value of 0 until
  // SetSchemaVersion is called.
  EXPECT_EQ(QueryInt(path, "PRAGMA user_version"), 0);
}

TEST_F(WriterTest, SecondOpenOfAnOpenWriterRunsNoUpgrade) {
  const fs::path path = Newest();
  ProjectorDatabaseWriter writer(path);
  ASSERT_TRUE(writer.Open());
  // A seed row removed behind the writer's back stays removed: the seeds do not run again.
  Exec(path, "DELETE FROM ChassisColor WHERE Label = 'White';");
  EXPECT_TRUE(writer.Open());
  writer.Close();
  EXPECT_EQ(QueryRows(path, "SELECT Label FROM ChassisColor"), "Black\n");
  // A new open does run them.
  OpenAndClose(path);
  // The restored 'White' row is a new row with a higher id than 'Black', which fixes the order
  // seen here.
  EXPECT_EQ(QueryRows(path, "SELECT Label FROM ChassisColor ORDER BY IdChassisColor"), "Black\nWhite\n");
}

// Each older age of the file comes out of Open in the newest layout, with
// user_version untouched, and a second open changes nothing.
TEST_F(WriterTest, EveryAgeReachesTheNewestLayoutAndStaysThere) {
  const std::string newest = SchemaDump(Newest());
  // Without this check, an empty dump of the reference file could make the later comparisons pass
  // without proving anything.
  ASSERT_NE(newest.find("table AccessoryFrame"), std::string::npos);

  // Each script is paired with the user_version expected in its file. The values differ, so a step
  // that wrote one fixed version would be caught.
  const struct {
    const char* script;
    int64_t user_version;
  } ages[] = {{"writer_age_1.sql", 1001}, {"writer_age_2.sql", 1005}, {"writer_age_3.sql", 1009}};
  for (const auto& age : ages) {
    SCOPED_TRACE(age.script);
    const fs::path path = Build(std::string(age.script) + ".db", BaseTablesAtAge(age.script));
    // The starting layout must differ from the newest one, otherwise the upgrade would have
    // nothing to do and the case would prove nothing.
    ASSERT_NE(SchemaDump(path), newest);

    OpenAndClose(path);
    EXPECT_EQ(SchemaDump(path), newest);
    EXPECT_EQ(QueryInt(path, "PRAGMA user_version"), age.user_version);
    // In LIKE an underscore matches any single character, so it is escaped to find names that
    // really end in "_19", such as the rebuild's AccessoryFrame_19. None may remain after a
    // successful upgrade.
    EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_master WHERE name LIKE '%\\_19' ESCAPE '\\'"), "");

    // Snapshot of the rows after the first upgrade. The ORDER BY clauses make the text comparable,
    // since SQLite promises no row order without them.
    const std::string rows = QueryRows(path, "SELECT * FROM Relations ORDER BY 1, 2") +
                             QueryRows(path, "SELECT * FROM AccessoryFrame ORDER BY 1") +
                             QueryRows(path, "SELECT * FROM ChassisColor ORDER BY 1") +
                             QueryRows(path, "SELECT * FROM SchemaMetadata ORDER BY 1, 2");
    // The second pass must leave the snapshot as it is, which would fail if, for example, seeds
    // were inserted twice or losses were moved again.
    OpenAndClose(path);
    EXPECT_EQ(SchemaDump(path), newest);
    EXPECT_EQ(QueryInt(path, "PRAGMA user_version"), age.user_version);
    EXPECT_EQ(QueryRows(path, "SELECT * FROM Relations ORDER BY 1, 2") +
                  QueryRows(path, "SELECT * FROM AccessoryFrame ORDER BY 1") +
                  QueryRows(path, "SELECT * FROM ChassisColor ORDER BY 1") +
                  QueryRows(path, "SELECT * FROM SchemaMetadata ORDER BY 1, 2"),
              rows);
  }
}

TEST_F(WriterTest, OldestAgeRenamesColoursMovesTheLegacyLossAndMapsOldFrameCodes) {
  const fs::path path = Build("age1.db", BaseTablesAtAge("writer_age_1.sql"));
  OpenAndClose(path);
  // The ignored 'Black' seed still draws an id from the autoincrement.
  EXPECT_EQ(QueryRows(path, "SELECT IdChassisColor, Label FROM ChassisColor ORDER BY 1"),
            "1|Black\n2|Silver\n4|White\n");
  // The projector still points at colour 2, whose label is now 'Silver'. Renaming changes the
  // label in place, so references by id stay valid.
  EXPECT_EQ(QueryRows(path, "SELECT IdProjector, IdChassisColor, IdLensMounting, IdSerie FROM Projectors"),
            "1|2|NULL|NULL\n");
  // The single loss moves when above 0; a loss of 0 or NULL gives the relation nothing.
  EXPECT_EQ(QueryRows(path, "SELECT IdLens, LuminosityLossW, LuminosityLossT, PriorityLensesRange FROM Relations "
                            "ORDER BY IdLens"),
            "10|0.15|0.15|0\n11|NULL|NULL|0\n12|NULL|NULL|0\n");
  // Old code 2 is a full frame (1), anything else a half frame (2); StackMax feeds both maxima.
  EXPECT_EQ(QueryRows(path, "SELECT * FROM AccessoryFrame ORDER BY IdAccessory"),
            "7|1|3|3|0.25\n8|2|4|4|NULL\n9|2|NULL|NULL|0.5\n");
  // The frame data ends up in AccessoryFrame, while the accessory rows and the links to them in
  // the next two checks keep their ids.
  EXPECT_EQ(QueryRows(path, "SELECT * FROM Accessories ORDER BY IdAccessory"),
            "7|Rigging frame|NULL|NULL|NULL|NULL|NULL|NULL\n8|Stack frame|NULL|NULL|NULL|NULL|NULL|NULL\n"
            "9|Ceiling frame|NULL|NULL|NULL|NULL|NULL|NULL\n");
  EXPECT_EQ(QueryRows(path, "SELECT * FROM RelationAccessories"), "1|10|7\n");
  EXPECT_EQ(QueryRows(path, "SELECT * FROM ProjectorAccessories"), "1|8\n");
}

TEST_F(WriterTest, MiddleAgeMovesTheLossPairAndTheirColumnNotes) {
  // This age stores a wide and a tele loss, unlike the single loss of the oldest age, so the two
  // values must arrive in their own columns.
  const fs::path path = Build("age2.db", BaseTablesAtAge("writer_age_2.sql"));
  OpenAndClose(path);
  // Lens 11 shows that the pair is moved even when only one side has a value: wide stays NULL and
  // tele becomes 0.3. Lens 12 ends with neither.
  EXPECT_EQ(QueryRows(path, "SELECT IdLens, LuminosityLossW, LuminosityLossT, PriorityLensesRange FROM Relations "
                            "ORDER BY IdLens"),
            "10|0.1|0.2|2\n11|NULL|0.3|0\n12|NULL|NULL|1\n");
  // A note of 'relations' that exists already wins over the one of 'lenses'.
  EXPECT_EQ(QueryRows(path, "SELECT * FROM SchemaMetadata ORDER BY TableName, ColumnName"),
            "lenses|Label|Lens name\nrelations|LuminosityLossT|relation tele\nrelations|LuminosityLossW|old wide\n");
  EXPECT_EQ(QueryRows(path, "SELECT * FROM Model3DMaterial"), "body_a|0|Chassis|1|NULL\n");
  EXPECT_EQ(QueryRows(path, "SELECT * FROM AccessoryFrame ORDER BY IdAccessory"),
            "7|1|3|3|0.25\n8|2|NULL|NULL|NULL\n");
  // Seeding matches on the label and not on the id. A new file gets Black as 1 and White as 2, but
  // this file has them the other way round and keeps its own ids.
  EXPECT_EQ(QueryRows(path, "SELECT IdChassisColor, Label FROM ChassisColor ORDER BY 1"), "1|White\n2|Black\n");
}

// The newest layout allows a frame without a stack maximum, so the NOT NULL columns of this age
// must go without altering the stored numbers, including maxima that differ between table and
// ceiling mount.
TEST_F(WriterTest, NotNullStackMaximaAreRebuiltNullableWithEveryValueKept) {
  const fs::path path = Build("age3.db", BaseTablesAtAge("writer_age_3.sql"));
  OpenAndClose(path);
  EXPECT_EQ(QueryRows(path, "SELECT * FROM AccessoryFrame ORDER BY IdAccessory"), "7|2|3|2|0.25\n8|1|1|4|NULL\n");
  EXPECT_EQ(QueryRows(path, "SELECT name FROM pragma_table_info('AccessoryFrame') WHERE \"notnull\" = 1"),
            "IdFrameType\n");
  EXPECT_EQ(QueryRows(path, "SELECT * FROM RelationAccessoryConflict"), "1|10|7|2\n");
  EXPECT_EQ(QueryRows(path, "SELECT LuminosityLossW, LuminosityLossT FROM Relations"), "0.1|NULL\n");
}

// The decision is made per relation and not per column. Lens 10 offers 0.1 and 0.2, but its
// relation already has a wide loss of 0.05, so the missing tele value stays NULL instead of being
// filled with 0.2. The relation of lens 11 has neither value and takes the lens's pair.
TEST_F(WriterTest, RelationWithOneLossOfItsOwnKeepsBothValues) {
  const fs::path path = Build("own_loss.db", BaseTablesAtAge("writer_age_2.sql") +
                                                 "ALTER TABLE Relations ADD COLUMN LuminosityLossW REAL;"
                                                 "ALTER TABLE Relations ADD COLUMN LuminosityLossT REAL;"
                                                 "UPDATE Relations SET LuminosityLossW = 0.05 WHERE IdLens = 10;");
  OpenAndClose(path);
  EXPECT_EQ(QueryRows(path, "SELECT IdLens, LuminosityLossW, LuminosityLossT FROM Relations ORDER BY IdLens"),
            "10|0.05|NULL\n11|NULL|0.3\n12|NULL|NULL\n");
}

TEST_F(WriterTest, FrameRebuildThatCannotCopyRollsBackAndRunsAgainAtTheNextOpen) {
  // This old table lacks StackHeight, so the copy fails.
  const fs::path path = Build("no_height.db", Fixtures({"base_tables.sql"}) +
                                                  "CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, "
                                                  "IdFrameType INTEGER, StackMax INTEGER);"
                                                  "INSERT INTO AccessoryFrame VALUES (100, 1, 3);");
  // Open still reports success here, since a failed frame rebuild does not make the file unusable
  // for the writer.
  OpenAndClose(path);
  // The old three columns, the old row and the absence of AccessoryFrame_19 together show that the
  // rebuild was undone completely, with no half-copied table left behind.
  EXPECT_EQ(QueryRows(path, "SELECT name FROM pragma_table_info('AccessoryFrame')"),
            "IdAccessory\nIdFrameType\nStackMax\n");
  EXPECT_EQ(QueryRows(path, "SELECT * FROM AccessoryFrame"), "100|1|3\n");
  EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_master WHERE name = 'AccessoryFrame_19'"), "");
  // The rest of the sequence ran: the later steps' tables are there.
  EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_master WHERE name = 'SchemaMetadata'"), "SchemaMetadata\n");

  // Supplying the absent column removes the cause of the failure, so the next open can finish the
  // rebuild. StackMax 3 then fills both maxima and the new height stays NULL.
  Exec(path, "ALTER TABLE AccessoryFrame ADD COLUMN StackHeight REAL;");
  OpenAndClose(path);
  EXPECT_EQ(QueryRows(path, "SELECT * FROM AccessoryFrame"), "100|1|3|3|NULL\n");
}

// Rows that foreign keys would refuse do not block the frame rebuild: a row
// of an accessory that does not exist is kept as it is (the rebuild changes
// the layout, not the data), a missing IdFrameType takes the column's default
// 1, and the writer's upgrade notes say how many. Frame edits then work.
TEST_F(WriterTest, FrameRebuildKeepsOrphanRowsAndGivesMissingFrameTypesTheDefault) {
  // The table text is the column list after IdAccessory, and the rebuilt text is sorted by
  // IdAccessory, so it can differ in order from the inserted rows. Accessories 100 and 101 exist
  // in the base tables, while 998 and 999 do not.
  const struct {
    const char* name;
    const char* table;
    const char* rows;
    const char* rebuilt;
    std::vector<std::string> notes;
  } cases[] = {
      {"frame type ids", "IdFrameType INTEGER, StackMax INTEGER, StackHeight REAL",
       "(100, 1, 3, 0.25), (999, 2, 4, NULL), (101, NULL, 2, 0.5)", "100|1|3|3|0.25\n101|1|2|2|0.5\n999|2|4|4|NULL\n",
       {"AccessoryFrame: 1 row of an accessory that does not exist kept",
        "AccessoryFrame: 1 row without IdFrameType given 1 (Full frame)"}},
      {"old frame codes", "FrameType INTEGER, StackMax INTEGER, StackHeight REAL", "(100, 2, 3, 0.25), (998, 1, 1, NULL)",
       "100|1|3|3|0.25\n998|2|1|1|NULL\n", {"AccessoryFrame: 1 row of an accessory that does not exist kept"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Build(std::string(c.name) + ".db",
                                Fixtures({"base_tables.sql"}) + "CREATE TABLE AccessoryFrame (IdAccessory INTEGER "
                                "PRIMARY KEY, " + c.table + "); INSERT INTO AccessoryFrame VALUES " + c.rows + ";");
    ProjectorDatabaseWriter writer(path);
    ASSERT_OK(writer.Open());
    // The notes are compared as a whole vector, so their number, wording and order all count. The
    // second case has no NULL code and therefore expects just the orphan note.
    EXPECT_EQ(writer.UpgradeNotes(), c.notes);
    // In the second case the old codes are translated during the copy: code 2 of accessory 100
    // becomes 1, and code 1 of accessory 998 becomes 2.
    EXPECT_EQ(QueryRows(path, "SELECT * FROM AccessoryFrame ORDER BY IdAccessory"), c.rebuilt);
    // Accessory 101 has a frame row in the first case and none in the second, so this one call
    // covers both replacing and inserting.
    EXPECT_OK(writer.UpsertAccessoryFrame({101, 2, 1, 1, 0.3}));
    EXPECT_OK(writer.DeleteAccessoryFrame(100));
    writer.Close();
    // Nothing is left to rebuild at the next open.
    ASSERT_OK(writer.Open());
    // The notes describe the latest Open. The same writer object is opened again, so notes kept
    // from the first run would show up here.
    EXPECT_EQ(writer.UpgradeNotes(), std::vector<std::string>{});
  }
}

// The move needs both loss columns of Lenses. With the tele column absent it must not go through
// for the wide value alone, since the loss would then be split between two tables.
TEST_F(WriterTest, LossPairWithoutItsTeleColumnRollsTheWholeMoveBack) {
  const fs::path path = Build("half_pair.db", Fixtures({"base_tables.sql", "relations_v3.sql"}) +
                                                  "CREATE TABLE Lenses (IdLens INTEGER PRIMARY KEY, Ref TEXT, "
                                                  "Label TEXT, LuminosityLossW REAL);"
                                                  "INSERT INTO Lenses VALUES (10, 'LX-10', 'Zoom 10', 0.1);");
  OpenAndClose(path);
  EXPECT_EQ(QueryRows(path, "SELECT name FROM pragma_table_info('Lenses') WHERE name LIKE 'Luminosity%'"),
            "LuminosityLossW\n");
  // COUNT of a column skips NULLs, so "4|0|0" means that the four relations are still there and
  // none received a loss.
  EXPECT_EQ(QueryRows(path, "SELECT COUNT(*), COUNT(LuminosityLossW), COUNT(LuminosityLossT) FROM Relations"),
            "4|0|0\n");
}

// The reader's fixtures of every age: after the upgrade the reader sees the
// same rows as before it (losses moved from lenses to relations, frames
// rebuilt, priorities and chassis colours added), and a second open of the
// writer changes neither layout nor rows.
TEST_F(WriterTest, ReaderFixturesReadTheSameAfterTheUpgrade) {
  // Each row combines scripts of different table versions, because the tables did not all change
  // at the same step. The two shared scripts are added when the file is built.
  const struct {
    const char* projectors;
    const char* lenses;
    const char* relations;
    const char* frames;
  } files[] = {
      {"projectors_v1.sql", "lenses_v1.sql", "relations_v3.sql", "frames_v1.sql"},
      {"projectors_v2.sql", "lenses_v2.sql", "relations_v2.sql", "frames_v2.sql"},
      {"projectors_v3.sql", "lenses_v3.sql", "relations_v3.sql", "frames_v3.sql"},
      {"projectors_v4.sql", "lenses_v4.sql", "relations_v2.sql", "frames_v2.sql"},
      {"projectors_v5.sql", "lenses_v5.sql", "relations_v3.sql", "frames_v3.sql"},
  };
  // Turns what the reader loads into one text, so that a whole database can be compared with a
  // single check. It must read files both before and after the upgrade. It uses EXPECT because the
  // lambda returns a value.
  auto read = [](const fs::path& path) {
    ProjectorDatabase db(path);
    EXPECT_TRUE(db.Load());
    std::string text;
    for (const ProjectorRow& p : db.Projectors()) {
      text += "P " + std::to_string(p.IdProjector) + " " + p.Ref + " " + std::to_string(p.StackMaxWNF) + " " +
              std::to_string(p.StackHeightWNF) + " " + std::to_string(p.IdLensMounting) + "\n";
    }
    for (const LensRow& l : db.Lenses()) {
      text += "L " + std::to_string(l.IdLens) + " " + l.Label + " " + std::to_string(l.MinFValue) + "\n";
    }
    // Only the number of image circle points is recorded, not their coordinates. Floating-point
    // values pass through std::to_string, which prints six decimals, so smaller differences would
    // go unnoticed.
    for (const RelationRow& r : db.Relations()) {
      text += "R " + std::to_string(r.IdProjector) + " " + std::to_string(r.IdLens) + " " +
              std::to_string(r.LuminosityLossW) + " " + std::to_string(r.LuminosityLossT) + " " +
              std::to_string(r.PriorityLensesRange) + " " + std::to_string(r.ImageCirclePoints.size()) + "\n";
    }
    for (const AccessoryFrameRow& f : db.AccessoryFrames()) {
      text += "F " + std::to_string(f.IdAccessory) + " " + std::to_string(f.IdFrameType) + " " +
              std::to_string(f.StackMaxTableMount) + " " + std::to_string(f.StackMaxCeilingMount) + " " +
              std::to_string(f.StackHeight) + "\n";
    }
    // Conflicts and accessories are compared by count alone.
    text += "C " + std::to_string(db.RelationAccessoryConflicts().size()) + " A " +
            std::to_string(db.Accessories().size()) + "\n";
    return text;
  };
  int index = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.projectors);
    const fs::path path = Build("reader_" + std::to_string(++index) + ".db",
                                Fixtures({"base_tables.sql", "series.sql", f.projectors, f.lenses, f.relations,
                                          f.frames}));
    // This must be read before the writer touches the file, since the old layout is gone
    // afterwards.
    const std::string before = read(path);
    OpenAndClose(path);
    EXPECT_EQ(read(path), before);
    EXPECT_EQ(QueryRows(path, "SELECT name FROM pragma_table_info('Lenses') WHERE name LIKE 'Luminosity%'"), "");
    // Sorting by cid gives the columns in table order, so the check also fixes their positions, on
    // which inserts without a column list depend.
    EXPECT_EQ(QueryRows(path, "SELECT name FROM pragma_table_info('AccessoryFrame') ORDER BY cid"),
              "IdAccessory\nIdFrameType\nStackMaxTableMount\nStackMaxCeilingMount\nStackHeight\n");

    const std::string layout = SchemaDump(path);
    OpenAndClose(path);
    EXPECT_EQ(SchemaDump(path), layout);
    EXPECT_EQ(read(path), before);
  }
}

// SQLite creates a missing file but not a missing folder, so the absent parent is enough to make
// Open fail.
TEST_F(WriterTest, OpenFailureKeepsTheWriterClosedAndCanBeRetried) {
  const fs::path path = scratch_ / "missing_folder" / "db.sqlite";
  ProjectorDatabaseWriter writer(path);
  const Status failed = writer.Open();
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.message(), "unable to open database file");
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(fs::exists(path));

  // The same writer object is used again, so a failed Open must leave no state behind that blocks
  // the next attempt.
  fs::create_directory(path.parent_path());
  EXPECT_TRUE(writer.Open());
  EXPECT_TRUE(writer.IsOpen());
}

TEST_F(WriterTest, NonAsciiPathIsOpenedAsItsOwnUtf8Name) {
  // SQLite expects file names in UTF-8. A name passed in another encoding would make it create a
  // differently named file, so both the folder and the file carry accented characters, and the
  // folder has Japanese ones too.
  const fs::path folder = scratch_ / fs::path(u8"Projekte \u00e9t\u00e9 \u65e5\u672c");
  fs::create_directory(folder);
  const fs::path path = folder / fs::path(u8"base \u00e9.db");
  ProjectorDatabaseWriter writer(path);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.SetSchemaVersion(1, 7));
  writer.Close();
  ASSERT_TRUE(fs::exists(path));
  // Reading the version back by path shows that the edit landed in the file with this name.
  const Result<SchemaVersion> version = ReadDatabaseSchemaVersion(path);
  ASSERT_TRUE(version);
  EXPECT_EQ(version.value(), (SchemaVersion{1, 7}));
  // Nothing was created under any other name.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.path().filename() == path.filename();
  EXPECT_EQ(files, 1);
}

TEST_F(WriterTest, ReadOnlyFileOpensButEveryWriteFails) {
  // The superuser can write to the file whatever its permission bits say, so the writes below
  // would succeed and the test would fail.
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
  // This file lacks the upgrade's tables, so Open has steps to run that cannot write. It must
  // still succeed and leave the layout alone.
  const fs::path path = Build("read_only.db", Fixtures({"base_tables.sql"}));
  const std::string layout = SchemaDump(path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ProjectorDatabaseWriter writer(path);
  ASSERT_OK(writer.Open());
  const Status version = writer.SetSchemaVersion(1, 10);
  EXPECT_FALSE(version);
  EXPECT_EQ(version.message(), "attempt to write a readonly database");
  const Result<int32_t> brand = writer.InsertBrand("New");
  // value_or turns a failed insert into -1, while the reason stays available through message().
  EXPECT_EQ(brand.value_or(-1), -1);
  EXPECT_EQ(brand.message(), "attempt to write a readonly database");
  writer.Close();
  EXPECT_EQ(SchemaDump(path), layout);
}

TEST_F(WriterTest, SchemaVersionStoredAsMajorTimesThousandPlusMinor) {
  const fs::path path = Newest();
  ProjectorDatabaseWriter writer(path);
  // Before Open the getter answers 1.0, while the setter below refuses to work without a
  // connection.
  EXPECT_EQ(writer.GetSchemaVersion(), (SchemaVersion{1, 0}));
  const Status closed = writer.SetSchemaVersion(1, 10);
  EXPECT_FALSE(closed);
  EXPECT_EQ(closed.message(), "database not open");
  ASSERT_TRUE(writer.Open());

  // The stored number is split by 1000: 1010 gives major 1 and minor 10, and 1999 gives 1 and 999.
  // Zero, as in a file never stamped, and negative numbers read as 1.0.
  const struct {
    int64_t stored;
    SchemaVersion read;
  } stored[] = {{1010, {1, 10}}, {1999, {1, 999}}, {2000, {2, 0}}, {0, {1, 0}}, {-5, {1, 0}}};
  for (const auto& s : stored) {
    // The value is changed through another connection while the writer stays open, so a version
    // cached by the writer would fail this check.
    Exec(path, "PRAGMA user_version = " + std::to_string(s.stored) + ";");
    EXPECT_EQ(writer.GetSchemaVersion(), s.read) << s.stored;
  }

  // Major must be at least 1 and minor must lie in 0 to 999. A version 1.1000 would be stored as
  // 2000 and read back as 2.0. For 2147484.0 the product is 2147484000, which exceeds the 32-bit
  // limit of 2147483647.
  const struct {
    int32_t major;
    int32_t minor;
  } invalid[] = {{1, 1000}, {0, 5}, {-1, 0}, {1, -1}, {2147484, 0}};
  for (const auto& v : invalid) {
    const Status refused = writer.SetSchemaVersion(v.major, v.minor);
    EXPECT_FALSE(refused) << v.major << "." << v.minor;
    EXPECT_EQ(refused.message(), "invalid schema version");
  }
  EXPECT_TRUE(writer.SetSchemaVersion(1, 10));
  EXPECT_EQ(QueryInt(path, "PRAGMA user_version"), 1010);
  // The largest version that fits: 2147483 * 1000 + 647 is exactly 2147483647.
  EXPECT_TRUE(writer.SetSchemaVersion(2147483, 647));
  EXPECT_EQ(writer.GetSchemaVersion(), (SchemaVersion{2147483, 647}));
}

TEST_F(WriterTest, TransactionsCommitRollBackAndFailWithoutAConnection) {
  // Without a connection the transaction calls return a failure, and they must not create the file
  // as a side effect.
  ProjectorDatabaseWriter never_opened(scratch_ / "never.db");
  const Status begun = never_opened.BeginTransaction();
  EXPECT_FALSE(begun);
  EXPECT_EQ(begun.message(), "unknown error");
  EXPECT_FALSE(never_opened.CommitTransaction());
  EXPECT_FALSE(never_opened.RollbackTransaction());
  EXPECT_FALSE(fs::exists(scratch_ / "never.db"));

  const fs::path path = Newest();
  ProjectorDatabaseWriter writer(path);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.BeginTransaction());
  // An insert returns the new row's id, which is positive, so the fallback of -1 makes a failed
  // insert fail this check.
  EXPECT_GT(writer.InsertBrand("Rolled back").value_or(-1), 0);
  ASSERT_TRUE(writer.RollbackTransaction());
  ASSERT_TRUE(writer.BeginTransaction());
  EXPECT_GT(writer.InsertBrand("Committed").value_or(-1), 0);
  ASSERT_TRUE(writer.CommitTransaction());
  // The first commit ended the transaction, so a second one has nothing to act on and SQLite's own
  // message is passed through.
  const Status second_commit = writer.CommitTransaction();
  EXPECT_FALSE(second_commit);
  EXPECT_EQ(second_commit.message(), "cannot commit - no transaction is active");
  // A transaction left open at Close is rolled back.
  ASSERT_TRUE(writer.BeginTransaction());
  EXPECT_GT(writer.InsertBrand("Left open").value_or(-1), 0);
  writer.Close();
  EXPECT_EQ(QueryRows(path, "SELECT Label FROM Brands"), "Committed\n");
}

TEST_F(WriterTest, MovesHandOverTheConnection) {
  const fs::path first_path = Newest("first.db");
  const fs::path second_path = Newest("second.db");
  ProjectorDatabaseWriter first(first_path);
  ASSERT_TRUE(first.Open());

  ProjectorDatabaseWriter moved(std::move(first));
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.Path(), first_path);
  // The moved-from writer must report itself closed. If it kept the handle, two writers would own
  // one connection and both would close it.
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  EXPECT_GT(moved.InsertBrand("Through the moved writer").value_or(-1), 0);

  // Assignment closes the target's own connection first: its open
  // transaction is rolled back.
  ProjectorDatabaseWriter target(second_path);
  ASSERT_TRUE(target.Open());
  ASSERT_TRUE(target.BeginTransaction());
  EXPECT_GT(target.InsertBrand("Never committed").value_or(-1), 0);
  target = std::move(moved);
  EXPECT_TRUE(target.IsOpen());
  EXPECT_EQ(target.Path(), first_path);
  // The target's uncommitted brand is gone from its former file, and the file can be read again by
  // others.
  EXPECT_EQ(QueryRows(second_path, "SELECT COUNT(*) FROM Brands"), "0\n");

  // Moving through a reference keeps the self-move from being plain to the compiler, which may
  // warn about it. Assignment must notice that both sides are the same object, or closing the
  // target first would destroy the connection it is about to take over.
  auto& alias = target;
  target = std::move(alias);
  EXPECT_TRUE(target.IsOpen());
  EXPECT_EQ(target.Path(), first_path);
  EXPECT_GT(target.InsertBrand("After self-assignment").value_or(-1), 0);
  target.Close();
  EXPECT_EQ(QueryRows(first_path, "SELECT Label FROM Brands ORDER BY IdBrand"),
            "Through the moved writer\nAfter self-assignment\n");
}

// The manifest written by an open writer in WAL mode describes the file as
// it stays after Close, although the edits were still in the "-wal" file.
TEST_F(WriterTest, ManifestOfAnOpenWriterVerifiesAgainstTheFileAfterClose) {
  const fs::path path = Newest();
  const fs::path manifest = scratch_ / "projectors.manifest";
  ProjectorDatabaseWriter writer(path);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.SetSchemaVersion(1, 10));
  ASSERT_TRUE(writer.BeginTransaction());
  for (int i = 0; i < 200; ++i) ASSERT_GT(writer.InsertBrand("Brand " + std::to_string(i)).value_or(-1), 0);
  ASSERT_TRUE(writer.CommitTransaction());
  // The += operator appends to the file name itself, whereas / would name an entry inside a folder
  // called like the database.
  fs::path wal = path;
  wal += "-wal";
  ASSERT_GT(fs::file_size(wal), 0u) << "the edits must still be in the WAL for this test to mean anything";

  // The manifest is written while the connection is still open and verified only after Close. If
  // closing then still moved pages from the log into the file, the verification would fail.
  ASSERT_OK(writer.WriteDatabaseManifest(manifest, "2.3.4"));
  writer.Close();

  EXPECT_OK(VerifyDatabaseAgainstManifest(manifest, path));
  DatabaseManifest read;
  ASSERT_TRUE(ReadDatabaseManifest(manifest, read));
  EXPECT_EQ(read.version, "2.3.4");
  EXPECT_FALSE(read.encrypted);
  EXPECT_EQ(read.schema, (SchemaVersion{1, 10}));
  // Loading the file also shows that the 200 brands are in the database itself and not just
  // described correctly.
  ProjectorDatabase db(path);
  ASSERT_TRUE(db.Load());
  EXPECT_EQ(db.Brands().size(), 200u);
}

// A closed writer's manifest also describes the file as it stays once every
// connection is closed: another connection's committed pages still in the
// "-wal" file are checkpointed first. While a reader's snapshot keeps the
// checkpoint from completing, the manifest is refused.
TEST_F(WriterTest, ManifestOfAClosedWriterCheckpointsAnotherConnectionsLog) {
  const fs::path path = Newest();
  const fs::path manifest = scratch_ / "projectors.manifest";
  ProjectorDatabaseWriter other(path);
  ASSERT_TRUE(other.Open());
  sqlite::Connection reader = testing::OpenReadOnly(path);
  // BEGIN alone takes no snapshot; the first read does. The SELECT therefore fixes the reader's
  // view before the brands are added, and the open transaction holds it.
  ASSERT_EQ(sqlite3_exec(reader.get(), "BEGIN; SELECT COUNT(*) FROM Brands;", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_TRUE(other.BeginTransaction());
  for (int i = 0; i < 200; ++i) ASSERT_GT(other.InsertBrand("Brand " + std::to_string(i)).value_or(-1), 0);
  ASSERT_TRUE(other.CommitTransaction());
  fs::path wal = path;
  wal += "-wal";
  ASSERT_GT(fs::file_size(wal), 0u);

  // This writer is never opened. The manifest call has to reach the file by itself and deal with a
  // log left by someone else.
  ProjectorDatabaseWriter closed(path);
  const Status locked = closed.WriteDatabaseManifest(manifest, "1.0.0");
  EXPECT_FALSE(locked);
  EXPECT_EQ(locked.message(), "unable to checkpoint the database: database is locked");
  // A refusal must leave no manifest file behind, since it would describe a database whose newest
  // pages are still in the log.
  EXPECT_FALSE(fs::exists(manifest));

  // Ending the read transaction releases the snapshot, so the checkpoint can now complete even
  // though both other connections are still open.
  ASSERT_EQ(sqlite3_exec(reader.get(), "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_OK(closed.WriteDatabaseManifest(manifest, "1.0.1"));
  // Whatever the call opens for its own use, the writer itself stays closed.
  EXPECT_FALSE(closed.IsOpen());
  // Both connections are closed before verification, because the last close of a WAL database may
  // still touch the file. The manifest must match what remains.
  reader.reset();
  other.Close();

  EXPECT_OK(VerifyDatabaseAgainstManifest(manifest, path));
  ProjectorDatabase db(path);
  ASSERT_TRUE(db.Load());
  EXPECT_EQ(db.Brands().size(), 200u);
}

TEST_F(WriterTest, ManifestIsRefusedInsideATransactionAndWrittenForAClosedWriter) {
  const fs::path path = Newest();
  const fs::path manifest = scratch_ / "projectors.manifest";
  ProjectorDatabaseWriter writer(path);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.BeginTransaction());
  // The pending row may still be rolled back, so a manifest written now could describe content
  // that never becomes permanent.
  ASSERT_GT(writer.InsertBrand("Pending").value_or(-1), 0);
  const Status pending = writer.WriteDatabaseManifest(manifest, "1.0.0");
  EXPECT_FALSE(pending);
  EXPECT_EQ(pending.message(), "cannot write the manifest while a transaction is open");
  EXPECT_FALSE(fs::exists(manifest));
  // The refusal leaves the transaction active, so it can still be committed.
  ASSERT_TRUE(writer.CommitTransaction());
  writer.Close();

  ASSERT_OK(writer.WriteDatabaseManifest(manifest, "1.0.1"));
  EXPECT_OK(VerifyDatabaseAgainstManifest(manifest, path));

  // A closed writer whose file is absent reports an error instead of creating an empty database,
  // as Open would.
  ProjectorDatabaseWriter missing(scratch_ / "absent.db");
  const Status absent = missing.WriteDatabaseManifest(scratch_ / "absent.manifest", "1.0.0");
  EXPECT_FALSE(absent);
  EXPECT_EQ(absent.message(), "database file does not exist");
}

}  // namespace
}  // namespace common_drave
