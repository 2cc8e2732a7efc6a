#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/database_rows.h"
#include "projectordatabase/schema_version.h"

struct sqlite3;
struct sqlite3_stmt;

namespace common_drave {

// The writable connection to one projector database file. Open creates a
// missing file and brings any older layout to the newest one with upgrade
// steps that are safe to run at every open. The checked edits turn the "no
// value" markers of the rows (-1, 0 ids, empty texts) into SQL NULL and
// report failure by their result and an optional error text, which is
// written only on failure. One thread at a time; no lock of its own.
class ProjectorDatabaseWriter {
 public:
  explicit ProjectorDatabaseWriter(std::filesystem::path path);
  ~ProjectorDatabaseWriter();

  ProjectorDatabaseWriter(ProjectorDatabaseWriter&& other) noexcept;
  ProjectorDatabaseWriter& operator=(ProjectorDatabaseWriter&& other) noexcept;
  ProjectorDatabaseWriter(const ProjectorDatabaseWriter&) = delete;
  ProjectorDatabaseWriter& operator=(const ProjectorDatabaseWriter&) = delete;

  // Opens the file read-write (creating it) and runs the upgrade sequence,
  // whose own failures are ignored. True at once when already open.
  bool Open(std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return connection_ != nullptr; }
  // What the last Open's upgrade did to rows beyond the layout change, one
  // line each (for the caller's log); empty when it changed no row's values.
  const std::vector<std::string>& UpgradeNotes() const { return upgrade_notes_; }
  const std::filesystem::path& Path() const { return path_; }

  bool BeginTransaction(std::string* error = nullptr);
  bool CommitTransaction(std::string* error = nullptr);
  bool RollbackTransaction(std::string* error = nullptr);

  // user_version as major * 1000 + minor; 1.0 when closed or unreadable.
  SchemaVersion GetSchemaVersion() const;
  bool SetSchemaVersion(int32_t major, int32_t minor, std::string* error = nullptr);

  // Writes the manifest of the writer's own file (encrypted 0), open or
  // closed. Committed pages still in the WAL (this writer's or another
  // connection's) are first checkpointed into the file, so the digest and
  // size describe the file as it stays once every connection is closed;
  // when the checkpoint cannot complete, nothing is written and the error
  // gives the checkpoint's message.
  bool WriteDatabaseManifest(const std::filesystem::path& manifest_path, std::string_view version,
                             std::string* error = nullptr);

  // Checked edits. Operations that create a row return its id, or -1 (also
  // when the new id does not fit in 32 bits; the row then stays).

  int32_t InsertBrand(const std::string& label, std::string* error = nullptr);
  bool UpsertBrand(int32_t id_brand, const std::string& label, std::string* error = nullptr);
  bool UpdateBrand(int32_t id_brand, const std::string& label, std::string* error = nullptr);
  bool DeleteBrand(int32_t id_brand, std::string* error = nullptr);

  int32_t GetOrCreateSeries(int32_t id_brand, const std::string& label, std::string* error = nullptr);
  bool UpsertSeries(int32_t id_serie, int32_t id_brand, const std::string& label,
                    std::string* error = nullptr);
  bool UpdateSeries(int32_t id_serie, int32_t id_brand, const std::string& label,
                    std::string* error = nullptr);
  bool DeleteSeries(int32_t id_serie, std::string* error = nullptr);

  // The row's own IdProjector is not written; the table gives the new id.
  int32_t InsertProjector(const ProjectorRow& row, std::string* error = nullptr);
  bool UpdateProjector(int32_t id_projector, const ProjectorRow& row, std::string* error = nullptr);
  bool DeleteProjector(int32_t id_projector, std::string* error = nullptr);

  int32_t InsertLens(const LensRow& row, std::string* error = nullptr);
  bool UpdateLens(int32_t id_lens, const LensRow& row, std::string* error = nullptr);
  bool DeleteLens(int32_t id_lens, std::string* error = nullptr);

  // Inserts the relation or updates every column of an existing one in
  // place, so its accessory links and conflicts stay.
  bool UpsertRelation(const RelationRow& row, std::string* error = nullptr);
  bool UpdateRelation(int32_t id_projector, int32_t id_lens, const RelationRow& row,
                      std::string* error = nullptr);
  bool DeleteRelation(int32_t id_projector, int32_t id_lens, std::string* error = nullptr);

  int32_t InsertAccessory(const AccessoryRow& row, std::string* error = nullptr);
  // Inserts or updates in place, so the accessory's frame row, links and
  // conflicts stay.
  bool UpsertAccessory(int32_t id_accessory, const AccessoryRow& row, std::string* error = nullptr);
  bool UpdateAccessory(int32_t id_accessory, const AccessoryRow& row, std::string* error = nullptr);
  bool DeleteAccessory(int32_t id_accessory, std::string* error = nullptr);

  bool AddRelationAccessory(const RelationAccessoryRow& row, std::string* error = nullptr);
  bool DeleteRelationAccessory(int32_t id_projector, int32_t id_lens, int32_t id_accessory,
                               std::string* error = nullptr);
  bool AddProjectorAccessory(const ProjectorAccessoryRow& row, std::string* error = nullptr);
  bool DeleteProjectorAccessory(int32_t id_projector, int32_t id_accessory, std::string* error = nullptr);

  bool UpsertAccessoryFrame(const AccessoryFrameRow& row, std::string* error = nullptr);
  bool DeleteAccessoryFrame(int32_t id_accessory, std::string* error = nullptr);

  bool UpsertRelationAccessoryConflict(const RelationAccessoryConflictRow& row,
                                       std::string* error = nullptr);
  bool DeleteRelationAccessoryConflict(int32_t id_projector, int32_t id_lens, int32_t id_accessory,
                                       std::string* error = nullptr);
  // Every conflict of the accessory with any lens of the projector.
  bool DeleteProjectorAccessoryConflicts(int32_t id_projector, int32_t id_accessory,
                                         std::string* error = nullptr);

  // Materials are keyed by Label; the row's own IdPbrMaterial is not used.
  int32_t UpsertPbrMaterial(const PbrMaterialRow& row, std::string* error = nullptr);
  bool UpdatePbrMaterial(int32_t id_pbr_material, const PbrMaterialRow& row, std::string* error = nullptr);
  bool DeletePbrMaterial(int32_t id_pbr_material, std::string* error = nullptr);

  // Textures are keyed by Label; empty bytes are written as NULL.
  int32_t UpsertTexture(const std::string& label, const std::string& file_name,
                        const std::vector<uint8_t>& file_data, const std::string& mime_type,
                        std::string* error = nullptr);
  bool DeleteTexture(int32_t id_texture, std::string* error = nullptr);

  // A new model gets CreatedAt = now (UTC); an existing one keeps it.
  bool UpsertModel3D(const std::string& model3d_name, const std::string& model_file,
                     const std::string& file_format, std::string* error = nullptr);
  bool EnsureModel3D(const std::string& model3d_name, std::string* error = nullptr);
  bool DeleteModel3D(const std::string& model3d_name, std::string* error = nullptr);
  bool DeleteAllModel3D(std::string* error = nullptr);

  // Lookup rows by table name; the table must pass IsLookupTable.
  int32_t GetOrCreateLookupRow(std::string_view table, const std::string& label,
                               std::string* error = nullptr);
  bool UpsertLookupRow(std::string_view table, int32_t id, const std::string& label,
                       std::string* error = nullptr);
  bool DeleteLookupRow(std::string_view table, int32_t id, std::string* error = nullptr);

  bool UpsertSchemaMetadata(const std::string& table_name, const std::string& column_name,
                            const std::string& description, std::string* error = nullptr);
  bool DeleteSchemaMetadata(const std::string& table_name, const std::string& column_name,
                            std::string* error = nullptr);
  bool ClearSchemaMetadata(std::string* error = nullptr);

  bool UpsertModel3DMaterial(const std::string& model3d_name, int32_t slot_index,
                             const std::string& slot_name, int32_t id_pbr_material,
                             int32_t id_pbr_material_on, std::string* error = nullptr);
  bool DeleteModel3DMaterial(const std::string& model3d_name, int32_t slot_index,
                             std::string* error = nullptr);
  bool DeleteModel3DMaterials(const std::string& model3d_name, std::string* error = nullptr);

 private:
  // Runs one or more statements; SQLite's message, or "unknown error".
  bool ExecSql(const char* sql, std::string* error = nullptr);
  // Steps once and finalizes; success only on SQLITE_DONE.
  bool StepToDone(sqlite3_stmt* statement, std::string* error = nullptr);
  // Prepares the statement, binds it with `bind` and steps it to done;
  // "database not open" first. Defined where the edits use it.
  template <typename Bind>
  bool RunStatement(const char* sql, Bind bind, std::string* error);
  template <typename Bind>
  int32_t RunInsert(const char* sql, Bind bind, std::string* error);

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
