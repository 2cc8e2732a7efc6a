// The writable database: opening, the schema upgrade sequence, transactions,
// the schema version and the manifest of the writer's own file.

#include "projectordatabase/database_writer.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "projectordatabase/manifest_writer.h"
#include "projectordatabase/sqlite_handles.h"
#include "projectordatabase/wal_checkpoint.h"

namespace common_drave {
namespace {

// The AccessoryFrame columns, used both to create the table and to rebuild
// an older one.
constexpr const char* kAccessoryFrameColumns =
    "IdAccessory INTEGER PRIMARY KEY REFERENCES Accessories(IdAccessory) ON DELETE CASCADE, "
    "IdFrameType INTEGER NOT NULL DEFAULT 1 REFERENCES FrameType(IdFrameType), "
    "StackMaxTableMount INTEGER, "
    "StackMaxCeilingMount INTEGER, "
    "StackHeight REAL";

// Takes the column name as its one bound parameter and yields a row when the table has that
// column. A missing table gives no rows rather than an error, so both cases read as absent. The
// comparison is case-sensitive, unlike SQLite's own column lookup.
constexpr const char* kProbeAccessoryFrame =
    "SELECT 1 FROM pragma_table_info('AccessoryFrame') WHERE name = ?;";
// The quotes around notnull are needed because NOTNULL is an SQL operator. A nullable column gives
// no row, exactly as a missing one does.
constexpr const char* kProbeAccessoryFrameNotNull =
    "SELECT 1 FROM pragma_table_info('AccessoryFrame') WHERE name = ? AND \"notnull\" = 1;";
constexpr const char* kProbeLenses = "SELECT 1 FROM pragma_table_info('Lenses') WHERE name = ?;";

}  // namespace

ProjectorDatabaseWriter::ProjectorDatabaseWriter(std::filesystem::path path) : path_(std::move(path)) {}

ProjectorDatabaseWriter::~ProjectorDatabaseWriter() { Close(); }

// Emptying the source's handle leaves one owner, so the moved-from object's destructor closes
// nothing.
ProjectorDatabaseWriter::ProjectorDatabaseWriter(ProjectorDatabaseWriter&& other) noexcept
    : path_(std::move(other.path_)), connection_(std::exchange(other.connection_, nullptr)) {}

// The handle already held is closed before it is overwritten, and the self-assignment test keeps
// an object from closing its own connection.
ProjectorDatabaseWriter& ProjectorDatabaseWriter::operator=(ProjectorDatabaseWriter&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    connection_ = std::exchange(other.connection_, nullptr);
  }
  return *this;
}

// A second call on an open writer returns success without running the upgrades again. An upgrade
// step that fails does not fail the open, so success means only that SQLite opened the file.
Status ProjectorDatabaseWriter::Open() {
  if (connection_) return {};
  // UTF-8, as SQLite's open call takes it; empty when the path has no such
  // form (an empty name would open a private temporary database instead).
  const std::string name = SqlitePathText(path_);
  if (name.empty()) return Status::Error("unable to open database: the path has no UTF-8 form");

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails. Its error text lives in that handle,
    // so it is copied before the close, and closing a null handle does nothing.
    std::string message = db ? sqlite3_errmsg(db) : "unable to open database";
    sqlite3_close(db);
    return Status::Error(std::move(message));
  }
  // The upgrade steps run through this member, so it has to be set before them. The notes are
  // cleared so that they describe this open alone.
  connection_ = db;
  upgrade_notes_.clear();

  ExecQuietly("PRAGMA journal_mode=WAL;");
  // SQLite keeps the journal mode in the file, but foreign key enforcement belongs to the
  // connection and has to be switched on at each open.
  ExecQuietly("PRAGMA foreign_keys=ON;");
  UpgradeChassisColor();
  UpgradeLensMounting();
  UpgradeSeries();
  UpgradePriorityLensesRange();
  UpgradeModel3DMaterial();
  UpgradeAccessoryFrames();
  // This must run before the lens losses step, whose batch edits SchemaMetadata: without the table
  // that batch would fail and roll back the whole move.
  UpgradeSchemaMetadata();
  UpgradeLensLosses();
  return {};
}

// Statements prepared on the connection must be finalized before this call, since sqlite3_close
// refuses a connection that still has some.
void ProjectorDatabaseWriter::Close() {
  if (!connection_) return;
  sqlite3_close(connection_);
  connection_ = nullptr;
}

// ---------------------------------------------------------------------------
// Upgrade steps. Each statement either applies wholly or fails harmlessly
// (an existing column, a missing table); results are ignored.

void ProjectorDatabaseWriter::ExecQuietly(const char* sql) {
  sqlite3_exec(connection_, sql, nullptr, nullptr, nullptr);
}

// A query that cannot be prepared, for example over a missing column, counts as 0, so callers
// cannot tell it from an empty result.
int64_t ProjectorDatabaseWriter::CountRows(const char* sql) {
  sqlite::Statement statement = sqlite::Prepare(connection_, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
  return sqlite3_column_int64(statement.get(), 0);
}

bool ProjectorDatabaseWriter::ProbeColumn(const char* probe_sql, const char* column) {
  sqlite::Statement statement = sqlite::Prepare(connection_, probe_sql);
  if (!statement) return false;
  sqlite3_bind_text(statement.get(), 1, column, -1, SQLITE_TRANSIENT);
  return sqlite3_step(statement.get()) == SQLITE_ROW;
}

// The renames come before the CREATE so that an old ProjectorColor table keeps its rows; were an
// empty ChassisColor created first, the rename would fail on the taken name. On a database that is
// already current the renames and the ADD COLUMN fail and change nothing.
void ProjectorDatabaseWriter::UpgradeChassisColor() {
  ExecQuietly("ALTER TABLE ProjectorColor RENAME TO ChassisColor;");
  ExecQuietly("ALTER TABLE ChassisColor RENAME COLUMN IdProjectorColor TO IdChassisColor;");
  ExecQuietly("ALTER TABLE Projectors RENAME COLUMN IdProjectorColor TO IdChassisColor;");
  ExecQuietly(
      "CREATE TABLE IF NOT EXISTS ChassisColor ("
      "IdChassisColor INTEGER PRIMARY KEY AUTOINCREMENT, "
      "Label TEXT NOT NULL UNIQUE);");
  // With foreign keys on, SQLite accepts an added REFERENCES column only when its default is NULL,
  // so existing projectors start without a colour.
  ExecQuietly("ALTER TABLE Projectors ADD COLUMN IdChassisColor INTEGER REFERENCES ChassisColor(IdChassisColor);");
  ExecQuietly("INSERT OR IGNORE INTO ChassisColor (Label) VALUES ('Black'), ('White');");
}

void ProjectorDatabaseWriter::UpgradeLensMounting() {
  ExecQuietly(
      "CREATE TABLE IF NOT EXISTS LensMounting ("
      "IdLensMounting INTEGER PRIMARY KEY AUTOINCREMENT, "
      "Label TEXT NOT NULL UNIQUE);");
  ExecQuietly("ALTER TABLE Projectors ADD COLUMN IdLensMounting INTEGER REFERENCES LensMounting(IdLensMounting);");
  // The UNIQUE label makes this repeatable: later opens skip the labels already present.
  ExecQuietly("INSERT OR IGNORE INTO LensMounting (Label) VALUES ('Interchangeable'), ('Built-In');");
}

// The unique pair lets two brands use the same series label, while one brand cannot have it twice.
void ProjectorDatabaseWriter::UpgradeSeries() {
  ExecQuietly(
      "CREATE TABLE IF NOT EXISTS Series ("
      "IdSerie INTEGER PRIMARY KEY AUTOINCREMENT, "
      "IdBrand INTEGER NOT NULL REFERENCES Brands(IdBrand), "
      "Label TEXT NOT NULL, "
      "UNIQUE(IdBrand, Label));");
  ExecQuietly("ALTER TABLE Projectors ADD COLUMN IdSerie INTEGER REFERENCES Series(IdSerie);");
}

void ProjectorDatabaseWriter::UpgradePriorityLensesRange() {
  // SQLite adds a NOT NULL column only with a non-null default; existing relations therefore read
  // 0.
  ExecQuietly("ALTER TABLE Relations ADD COLUMN PriorityLensesRange INTEGER NOT NULL DEFAULT 0;");
}

void ProjectorDatabaseWriter::UpgradeModel3DMaterial() {
  ExecQuietly(
      "CREATE TABLE IF NOT EXISTS Model3DMaterial ("
      "Model3DName TEXT NOT NULL, "
      "SlotIndex INTEGER NOT NULL, "
      "SlotName TEXT, "
      "IdPbrMaterial INTEGER, "
      "IdPbrMaterialOn INTEGER, "
      "PRIMARY KEY (Model3DName, SlotIndex));");
  // This serves tables created before the column existed. After the CREATE above has made the
  // table, it fails as a duplicate.
  ExecQuietly("ALTER TABLE Model3DMaterial ADD COLUMN IdPbrMaterialOn INTEGER;");
  ExecQuietly("CREATE INDEX IF NOT EXISTS idx_Model3DMaterial_IdPbrMaterial ON Model3DMaterial(IdPbrMaterial);");
}

void ProjectorDatabaseWriter::UpgradeAccessoryFrames() {
  ExecQuietly(
      "CREATE TABLE IF NOT EXISTS FrameType ("
      "IdFrameType INTEGER PRIMARY KEY AUTOINCREMENT, "
      "Label TEXT NOT NULL UNIQUE);");
  // The identifiers are fixed, not left to AUTOINCREMENT, because the column default of
  // AccessoryFrame and the rebuild below write 1 and 2 literally.
  ExecQuietly("INSERT OR IGNORE INTO FrameType (IdFrameType, Label) VALUES (1, 'Full frame'), (2, 'Half frame');");
  // An existing table is left as it is, whatever its layout, so the probes that follow still see
  // the old columns. A table created here matches none of them and is not rebuilt.
  ExecQuietly((std::string("CREATE TABLE IF NOT EXISTS AccessoryFrame (") + kAccessoryFrameColumns + ");").c_str());

  // An older table (one stack maximum, or NOT NULL maxima) is rebuilt into
  // the nullable layout inside a savepoint of its own.
  const bool legacy = ProbeColumn(kProbeAccessoryFrame, "StackMax");
  const bool rebuild = legacy || ProbeColumn(kProbeAccessoryFrameNotNull, "StackMaxTableMount") ||
                       ProbeColumn(kProbeAccessoryFrameNotNull, "StackMaxCeilingMount");
  if (rebuild) {
    // An old frame code 2 was a full frame (IdFrameType 1); anything else a
    // half frame. A missing IdFrameType takes the column's default, 1.
    const bool old_frame_code = ProbeColumn(kProbeAccessoryFrame, "FrameType");
    // For example, an old code 2 becomes 1, while 0 or NULL falls to the ELSE branch and becomes
    // 2.
    const char* frame_type = old_frame_code ? "CASE FrameType WHEN 2 THEN 1 ELSE 2 END" : "COALESCE(IdFrameType, 1)";
    // Both counts are taken now because the rebuild changes what they look for: it replaces the
    // table and fills in the missing types.
    const int64_t orphans = CountRows(
        "SELECT COUNT(*) FROM AccessoryFrame WHERE IdAccessory NOT IN (SELECT IdAccessory FROM Accessories);");
    const int64_t without_type =
        old_frame_code ? 0 : CountRows("SELECT COUNT(*) FROM AccessoryFrame WHERE IdFrameType IS NULL;");
    // A single old maximum is used for both mounts: StackMax 3 becomes 3 for table and 3 for
    // ceiling.
    const char* stack_maxima = legacy ? "StackMax, StackMax" : "StackMaxTableMount, StackMaxCeilingMount";
    // The rows are copied before the old table is dropped, and the rename comes last because the
    // name must be free. sqlite3_exec stops at the first error, leaving the savepoint open for the
    // rollback below.
    const std::string sql =
        std::string("SAVEPOINT frame_stack_19;CREATE TABLE AccessoryFrame_19 (") + kAccessoryFrameColumns +
        ");INSERT INTO AccessoryFrame_19 (IdAccessory, IdFrameType, StackMaxTableMount, "
        "StackMaxCeilingMount, StackHeight) SELECT IdAccessory, " +
        frame_type + ", " + stack_maxima +
        ", StackHeight FROM AccessoryFrame;DROP TABLE AccessoryFrame;"
        "ALTER TABLE AccessoryFrame_19 RENAME TO AccessoryFrame;RELEASE frame_stack_19;";
    // The copy moves the rows as they are: with foreign keys on, one row of
    // an accessory that no longer exists would roll the rebuild back at every
    // open and leave the old layout, which the frame edits cannot write.
    ExecQuietly("PRAGMA foreign_keys=OFF;");
    const bool rebuilt = sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!rebuilt) ExecQuietly("ROLLBACK TO frame_stack_19; RELEASE frame_stack_19;");
    // Switching enforcement back on does not check rows already stored, so the orphans copied
    // above stay in place.
    ExecQuietly("PRAGMA foreign_keys=ON;");
    // Notes are added only after a successful rebuild, since a rollback leaves the rows unchanged.
    if (rebuilt && orphans > 0) {
      upgrade_notes_.push_back("AccessoryFrame: " + std::to_string(orphans) + (orphans == 1 ? " row" : " rows") +
                               " of an accessory that does not exist kept");
    }
    if (rebuilt && without_type > 0) {
      upgrade_notes_.push_back("AccessoryFrame: " + std::to_string(without_type) +
                               (without_type == 1 ? " row" : " rows") + " without IdFrameType given 1 (Full frame)");
    }
  }

  ExecQuietly(
      "CREATE TABLE IF NOT EXISTS RelationAccessoryConflict ("
      "IdProjector INTEGER NOT NULL, "
      "IdLens INTEGER NOT NULL, "
      "IdAccessory INTEGER NOT NULL REFERENCES Accessories(IdAccessory) ON DELETE CASCADE, "
      "ConflictType INTEGER NOT NULL, "
      "PRIMARY KEY (IdProjector, IdLens, IdAccessory), "
      "FOREIGN KEY (IdProjector, IdLens) REFERENCES Relations(IdProjector, IdLens) ON DELETE CASCADE);");
  // The primary key starts with IdProjector, so it cannot serve a lookup by accessory alone, which
  // the cascade from Accessories needs.
  ExecQuietly(
      "CREATE INDEX IF NOT EXISTS idx_RelationAccessoryConflict_IdAccessory "
      "ON RelationAccessoryConflict(IdAccessory);");

  // Each column is dropped by a call of its own because one missing column would stop the rest of
  // a joined batch. The values in these columns are discarded.
  ExecQuietly("ALTER TABLE Accessories DROP COLUMN Width;");
  ExecQuietly("ALTER TABLE Accessories DROP COLUMN Height;");
  ExecQuietly("ALTER TABLE Accessories DROP COLUMN Depth;");
  ExecQuietly("ALTER TABLE RelationAccessories DROP COLUMN IsRequired;");
  ExecQuietly("ALTER TABLE RelationAccessories DROP COLUMN IsDefault;");
  ExecQuietly("ALTER TABLE ProjectorAccessories DROP COLUMN IsDefault;");
}

void ProjectorDatabaseWriter::UpgradeSchemaMetadata() {
  ExecQuietly(
      "CREATE TABLE IF NOT EXISTS SchemaMetadata ("
      "TableName TEXT NOT NULL, "
      "ColumnName TEXT NOT NULL, "
      "Description TEXT, "
      "PRIMARY KEY (TableName, ColumnName));");
}

void ProjectorDatabaseWriter::UpgradeLensLosses() {
  // These two stay even when the move below rolls back.
  ExecQuietly("ALTER TABLE Relations ADD COLUMN LuminosityLossW REAL;");
  ExecQuietly("ALTER TABLE Relations ADD COLUMN LuminosityLossT REAL;");

  const bool pair = ProbeColumn(kProbeLenses, "LuminosityLossW") || ProbeColumn(kProbeLenses, "LuminosityLossT");
  const bool single = ProbeColumn(kProbeLenses, "LuminosityLoss");
  // Once the move has succeeded the old columns are gone, so later opens stop here.
  if (!pair && !single) return;

  // A relation without losses of its own takes its lens's pair, then (still
  // without) the lens's single legacy loss when above 0.
  std::string sql = "SAVEPOINT lens_loss_110;";
  if (pair) {
    // Both losses must be NULL for the copy: a relation with only one of them set keeps what it
    // has.
    sql +=
        "UPDATE Relations SET "
        "LuminosityLossW = (SELECT l.LuminosityLossW FROM Lenses l WHERE l.IdLens = Relations.IdLens), "
        "LuminosityLossT = (SELECT l.LuminosityLossT FROM Lenses l WHERE l.IdLens = Relations.IdLens) "
        "WHERE LuminosityLossW IS NULL AND LuminosityLossT IS NULL;";
  }
  if (single) {
    // This runs after the pair so that the pair wins. A relation still without losses whose lens
    // has a single loss of 12 gets 12 and 12; a lens value of 0 or NULL leaves it NULL.
    sql +=
        "UPDATE Relations SET "
        "LuminosityLossW = (SELECT l.LuminosityLoss FROM Lenses l WHERE l.IdLens = Relations.IdLens), "
        "LuminosityLossT = (SELECT l.LuminosityLoss FROM Lenses l WHERE l.IdLens = Relations.IdLens) "
        "WHERE LuminosityLossW IS NULL AND LuminosityLossT IS NULL "
        "AND (SELECT l.LuminosityLoss FROM Lenses l WHERE l.IdLens = Relations.IdLens) > 0;";
  }
  if (ProbeColumn(kProbeLenses, "LuminosityLossW")) sql += "ALTER TABLE Lenses DROP COLUMN LuminosityLossW;";
  if (ProbeColumn(kProbeLenses, "LuminosityLossT")) sql += "ALTER TABLE Lenses DROP COLUMN LuminosityLossT;";
  if (single) sql += "ALTER TABLE Lenses DROP COLUMN LuminosityLoss;";
  // The table and column names form the primary key, so a description already stored for relations
  // makes the UPDATE skip that row. The DELETE then removes the leftover lenses entry.
  sql +=
      "UPDATE OR IGNORE SchemaMetadata SET TableName = 'relations' "
      "WHERE TableName = 'lenses' AND ColumnName IN ('LuminosityLossW', 'LuminosityLossT');"
      "DELETE FROM SchemaMetadata WHERE TableName = 'lenses' "
      "AND ColumnName IN ('LuminosityLossW', 'LuminosityLossT');"
      "RELEASE lens_loss_110;";
  if (sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    // The rollback also restores the lens columns, so the next open finds them and tries the move
    // again.
    ExecQuietly("ROLLBACK TO lens_loss_110; RELEASE lens_loss_110;");
  }
}

// ---------------------------------------------------------------------------
// Statements and transactions.

Status ProjectorDatabaseWriter::ExecSql(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(connection_, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  // SQLite allocates the message, so it is copied before being freed.
  std::string text = message ? message : "unknown error";
  sqlite3_free(message);
  return Status::Error(std::move(text));
}

// Takes over the statement and finalizes it whatever the result, so the caller must not use it
// again. Only SQLITE_DONE is success: a statement that returns a row is reported as an error.
Status ProjectorDatabaseWriter::StepToDone(sqlite3_stmt* statement) {
  const int step = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (step == SQLITE_DONE) return {};
  return Status::Error(sqlite3_errmsg(connection_));
}

// SQLite does not nest BEGIN, so a second call before a commit or rollback returns an error. This
// form takes no lock until the first read or write, so a busy database shows up in a later
// statement.
Status ProjectorDatabaseWriter::BeginTransaction() { return ExecSql("BEGIN TRANSACTION;"); }

Status ProjectorDatabaseWriter::CommitTransaction() { return ExecSql("COMMIT;"); }

Status ProjectorDatabaseWriter::RollbackTransaction() { return ExecSql("ROLLBACK;"); }

// ---------------------------------------------------------------------------
// Schema version and manifest.

SchemaVersion ProjectorDatabaseWriter::GetSchemaVersion() const {
  // A closed or unreadable database gives a default-constructed version, not an error.
  if (!connection_) return {};
  sqlite::Statement statement = sqlite::Prepare(connection_, "PRAGMA user_version;");
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return {};
  return DecodeSchemaUserVersion(sqlite3_column_int64(statement.get(), 0));
}

Status ProjectorDatabaseWriter::SetSchemaVersion(int32_t major, int32_t minor) {
  if (!connection_) return Status::Error("database not open");
  // The sum is made in 64 bits so that a large major cannot overflow before the range check.
  // Version 2.15 is stored as 2015. Minor stops at 999 because 1.1000 would give 2000, the same as
  // 2.0; the largest accepted pair is 2147483.647.
  const int64_t stored = int64_t{major} * 1000 + minor;
  // user_version is a signed 32-bit field.
  if (major <= 0 || minor < 0 || minor > 999 || stored > std::numeric_limits<int32_t>::max()) {
    return Status::Error("invalid schema version");
  }
  return ExecSql(("PRAGMA user_version = " + std::to_string(stored) + ";").c_str());
}

Status ProjectorDatabaseWriter::WriteDatabaseManifest(const std::filesystem::path& manifest_path,
                                                      std::string_view version) {
  // Committed pages may still sit in the "-wal" file, this writer's or another
  // connection's; they are moved into the database file first, or the digest
  // would not match the file once every connection is closed.
  if (connection_ && !sqlite3_get_autocommit(connection_)) {
    // Autocommit is off while a transaction is open, and its uncommitted changes would be missing
    // from the file being described.
    return Status::Error("cannot write the manifest while a transaction is open");
  }
  // An open writer checkpoints through its own connection; otherwise the path alone is enough, so
  // this method also works before Open or after Close.
  const Status checkpoint = connection_ ? CheckpointWal(connection_, path_) : CheckpointDatabaseFile(path_);
  // A failed checkpoint ends the call before any manifest is written, because the database file
  // might still lack committed pages.
  if (!checkpoint) return Status::Error("unable to checkpoint the database: " + checkpoint.message());
  return WriteManifestFile(path_, manifest_path, version, false);
}

}  // namespace common_drave
