#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/database_rows.h"
#include "records/status.h"
#include "projectordatabase/schema_version.h"

struct sqlite3;
struct sqlite3_stmt;

namespace common_drave {

// The writable connection to one projector database file. Open creates a
// missing file and brings any older layout to the newest one with upgrade
// steps that are safe to run at every open. The checked edits turn the "no
// value" markers of the rows (-1, 0 ids, empty texts) into SQL NULL and
// report failure as a Status with SQLite's or the check's text. One thread
// at a time; no lock of its own.
class ProjectorDatabaseWriter {
 public:
  explicit ProjectorDatabaseWriter(std::filesystem::path path);
  ~ProjectorDatabaseWriter();

  ProjectorDatabaseWriter(ProjectorDatabaseWriter&& other) noexcept;
  ProjectorDatabaseWriter& operator=(ProjectorDatabaseWriter&& other) noexcept;
  ProjectorDatabaseWriter(const ProjectorDatabaseWriter&) = delete;
  ProjectorDatabaseWriter& operator=(const ProjectorDatabaseWriter&) = delete;

  // Opens the file read-write (creating it) and runs the upgrade sequence,
  // whose own failures are ignored. Succeeds at once when already open.
  Status Open();
  void Close();
  bool IsOpen() const { return connection_ != nullptr; }
  // What the last Open's upgrade did to rows beyond the layout change, one
  // line each (for the caller's log); empty when it changed no row's values.
  const std::vector<std::string>& UpgradeNotes() const { return upgrade_notes_; }
  const std::filesystem::path& Path() const { return path_; }

  Status BeginTransaction();
  Status CommitTransaction();
  Status RollbackTransaction();

  // user_version as major * 1000 + minor; 1.0 when closed or unreadable.
  SchemaVersion GetSchemaVersion() const;
  Status SetSchemaVersion(int32_t major, int32_t minor);

  // Writes the manifest of the writer's own file (encrypted 0), open or
  // closed. Committed pages still in the WAL (this writer's or another
  // connection's) are first checkpointed into the file, so the digest and
  // size describe the file as it stays once every connection is closed;
  // when the checkpoint cannot complete, nothing is written and the error
  // gives the checkpoint's message.
  Status WriteDatabaseManifest(const std::filesystem::path& manifest_path, std::string_view version);

  // Checked edits. Operations that create a row return its id, or a failure
  // (also when the new id does not fit in 32 bits; the row then stays).

  Result<int32_t> InsertBrand(const std::string& label);
  Status UpsertBrand(int32_t id_brand, const std::string& label);
  Status UpdateBrand(int32_t id_brand, const std::string& label);
  Status DeleteBrand(int32_t id_brand);

  Result<int32_t> GetOrCreateSeries(int32_t id_brand, const std::string& label);
  Status UpsertSeries(int32_t id_serie, int32_t id_brand, const std::string& label);
  Status UpdateSeries(int32_t id_serie, int32_t id_brand, const std::string& label);
  Status DeleteSeries(int32_t id_serie);

  // The row's own IdProjector is not written; the table gives the new id.
  Result<int32_t> InsertProjector(const ProjectorRow& row);
  Status UpdateProjector(int32_t id_projector, const ProjectorRow& row);
  Status DeleteProjector(int32_t id_projector);

  Result<int32_t> InsertLens(const LensRow& row);
  Status UpdateLens(int32_t id_lens, const LensRow& row);
  Status DeleteLens(int32_t id_lens);

  // Inserts the relation or updates every column of an existing one in
  // place, so its accessory links and conflicts stay.
  Status UpsertRelation(const RelationRow& row);
  Status UpdateRelation(int32_t id_projector, int32_t id_lens, const RelationRow& row);
  Status DeleteRelation(int32_t id_projector, int32_t id_lens);

  Result<int32_t> InsertAccessory(const AccessoryRow& row);
  // Inserts or updates in place, so the accessory's frame row, links and
  // conflicts stay.
  Status UpsertAccessory(int32_t id_accessory, const AccessoryRow& row);
  Status UpdateAccessory(int32_t id_accessory, const AccessoryRow& row);
  Status DeleteAccessory(int32_t id_accessory);

  Status AddRelationAccessory(const RelationAccessoryRow& row);
  Status DeleteRelationAccessory(int32_t id_projector, int32_t id_lens, int32_t id_accessory);
  Status AddProjectorAccessory(const ProjectorAccessoryRow& row);
  Status DeleteProjectorAccessory(int32_t id_projector, int32_t id_accessory);

  Status UpsertAccessoryFrame(const AccessoryFrameRow& row);
  Status DeleteAccessoryFrame(int32_t id_accessory);

  Status UpsertRelationAccessoryConflict(const RelationAccessoryConflictRow& row);
  Status DeleteRelationAccessoryConflict(int32_t id_projector, int32_t id_lens, int32_t id_accessory);
  // Every conflict of the accessory with any lens of the projector.
  Status DeleteProjectorAccessoryConflicts(int32_t id_projector, int32_t id_accessory);

  // Materials are keyed by Label; the row's own IdPbrMaterial is not used.
  Result<int32_t> UpsertPbrMaterial(const PbrMaterialRow& row);
  Status UpdatePbrMaterial(int32_t id_pbr_material, const PbrMaterialRow& row);
  Status DeletePbrMaterial(int32_t id_pbr_material);

  // Textures are keyed by Label; empty bytes are written as NULL.
  Result<int32_t> UpsertTexture(const std::string& label, const std::string& file_name,
                                const std::vector<uint8_t>& file_data, const std::string& mime_type);
  Status DeleteTexture(int32_t id_texture);

  // A new model gets CreatedAt = now (UTC); an existing one keeps it.
  Status UpsertModel3D(const std::string& model3d_name, const std::string& model_file, const std::string& file_format);
  Status EnsureModel3D(const std::string& model3d_name);
  Status DeleteModel3D(const std::string& model3d_name);
  Status DeleteAllModel3D();

  // Lookup rows by table name; the table must pass IsLookupTable.
  Result<int32_t> GetOrCreateLookupRow(std::string_view table, const std::string& label);
  Status UpsertLookupRow(std::string_view table, int32_t id, const std::string& label);
  Status DeleteLookupRow(std::string_view table, int32_t id);

  Status UpsertSchemaMetadata(const std::string& table_name, const std::string& column_name,
                              const std::string& description);
  Status DeleteSchemaMetadata(const std::string& table_name, const std::string& column_name);
  Status ClearSchemaMetadata();

  Status UpsertModel3DMaterial(const std::string& model3d_name, int32_t slot_index, const std::string& slot_name,
                               int32_t id_pbr_material, int32_t id_pbr_material_on);
  Status DeleteModel3DMaterial(const std::string& model3d_name, int32_t slot_index);
  Status DeleteModel3DMaterials(const std::string& model3d_name);

 private:
  // Runs one or more statements; SQLite's message, or "unknown error".
  Status ExecSql(const char* sql);
  // Steps once and finalizes; success only on SQLITE_DONE.
  Status StepToDone(sqlite3_stmt* statement);
  // Prepares the statement, binds it with `bind` and steps it to done;
  // "database not open" first. Defined where the edits use it.
  template <typename Bind>
  Status RunStatement(const char* sql, Bind bind);
  // RunStatement, then the new row's id.
  template <typename Bind>
  Result<int32_t> RunInsert(const char* sql, Bind bind);

  // Upgrade steps, in the order Open runs them.
  void UpgradeChassisColor();
  void UpgradeLensMounting();
  void UpgradeSeries();
  void UpgradePriorityLensesRange();
  void UpgradeModel3DMaterial();
  void UpgradeAccessoryFrames();
  void UpgradeSchemaMetadata();
  void UpgradeLensLosses();
  void ExecQuietly(const char* sql);
  // Whether the column probe statement (one parameter) returns a row.
  bool ProbeColumn(const char* probe_sql, const char* column);
  // The first column of the query's first row, or 0.
  int64_t CountRows(const char* sql);

  std::filesystem::path path_;
  sqlite3* connection_ = nullptr;
  std::vector<std::string> upgrade_notes_;
};

// The lookup tables that the by-name operations accept, compared exactly
// (case-sensitive): ChipTechnology, LampType, LensType, AccessoryType,
// ChassisColor, LensMounting, FrameType.
bool IsLookupTable(std::string_view table);

}  // namespace common_drave
