// Relation queries over the database's indices, the cached model geometry,
// and the reads that go to the database file on demand.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "projectordatabase/model3d_mesh.h"
#include "projectordatabase/projector_database.h"
#include "projectordatabase/sqlite_handles.h"

namespace common_drave {
namespace {

// The rows at the positions listed under the key, in list order.
template <typename Index, typename Key, typename Row>
std::vector<const Row*> RowsAt(const Index& index, const Key& key, const std::vector<Row>& rows) {
  // An unknown key gives an empty list, so callers can loop over the result without a presence
  // test.
  std::vector<const Row*> result;
  const auto it = index.find(key);
  if (it == index.end()) return result;
  result.reserve(it->second.size());
  // The result points into the table's own vector instead of copying rows, so it stays valid only
  // as long as that vector is neither reallocated nor destroyed.
  for (const std::size_t i : it->second) result.push_back(&rows[i]);
  return result;
}

// Runs a listing query; nothing when the file does not open or the query
// does not prepare.
template <typename Row, typename Fill>
std::vector<Row> ListRows(const ProjectorDatabase& database, const char* sql, Fill fill) {
  std::vector<Row> rows;
  // The connection is declared before the statement because locals are destroyed in reverse order:
  // the statement goes first, while its connection still exists.
  const sqlite::Connection db(database.OpenConnection());
  if (!db) return rows;
  const sqlite::Statement statement = sqlite::Prepare(db.get(), sql);
  if (!statement) return rows;
  // An empty table also ends with no rows, so the caller cannot tell it from a failed open or
  // prepare.
  sqlite::AppendRows(statement.get(), rows, fill);
  return rows;
}

}  // namespace

// Returns the projector's lenses by ascending PriorityLensesRange. Priorities 2, 0, 1, 0 for
// lenses 10, 11, 12, 13 give 11, 13, 12, 10.
std::vector<const LensRow*> ProjectorDatabase::LensesOfProjector(int32_t id_projector) const {
  std::vector<const LensRow*> lenses;
  const auto it = relations_by_projector_.find(id_projector);
  if (it == relations_by_projector_.end()) return lenses;
  // Sorts a copy of the positions: the method is const, and the index must keep its own order.
  std::vector<std::size_t> positions = it->second;
  // The sort has to be stable so that relations of equal priority keep the order of the index
  // list.
  std::stable_sort(positions.begin(), positions.end(), [this](std::size_t a, std::size_t b) {
    return relations_[a].PriorityLensesRange < relations_[b].PriorityLensesRange;
  });
  lenses.reserve(positions.size());
  for (const std::size_t i : positions) {
    // A relation may name a lens that has no row; it is skipped, so the result can be shorter than
    // the relation list and never holds null.
    if (const LensRow* lens = FindLens(relations_[i].IdLens)) lenses.push_back(lens);
  }
  return lenses;
}

// Unlike LensesOfProjector this applies no priority: projectors come in the order of the index
// list, and relations to a missing projector are dropped.
std::vector<const ProjectorRow*> ProjectorDatabase::ProjectorsOfLens(int32_t id_lens) const {
  std::vector<const ProjectorRow*> projectors;
  const auto it = relations_by_lens_.find(id_lens);
  if (it == relations_by_lens_.end()) return projectors;
  projectors.reserve(it->second.size());
  for (const std::size_t i : it->second) {
    if (const ProjectorRow* projector = FindProjector(relations_[i].IdProjector)) {
      projectors.push_back(projector);
    }
  }
  return projectors;
}

std::vector<const RelationAccessoryRow*> ProjectorDatabase::RelationAccessoriesOf(int32_t id_projector,
                                                                                  int32_t id_lens) const {
  // The projector goes first in the key. The same two numbers swapped ask for a different pair.
  return RowsAt(relation_accessories_by_pair_, MakePairKey(id_projector, id_lens), relation_accessories_);
}

std::vector<const ProjectorAccessoryRow*> ProjectorDatabase::ProjectorAccessoriesOf(int32_t id_projector) const {
  return RowsAt(projector_accessories_by_projector_, id_projector, projector_accessories_);
}

std::vector<const RelationAccessoryConflictRow*> ProjectorDatabase::ConflictsOf(int32_t id_projector,
                                                                                int32_t id_lens) const {
  return RowsAt(conflicts_by_pair_, MakePairKey(id_projector, id_lens), relation_accessory_conflicts_);
}

// Scans the pair's conflict rows and takes the first that names the accessory. Zero means no such
// row, and a row storing type 0 would look the same.
int32_t ProjectorDatabase::ConflictTypeOf(int32_t id_projector, int32_t id_lens, int32_t id_accessory) const {
  for (const RelationAccessoryConflictRow* row : ConflictsOf(id_projector, id_lens)) {
    if (row->IdAccessory == id_accessory) return row->ConflictType;
  }
  return 0;
}

std::vector<const Model3DMaterialRow*> ProjectorDatabase::Model3DMaterialsOf(
    const std::string& model3d_name) const {
  return RowsAt(model3d_materials_by_name_, model3d_name, model3d_materials_);
}

// Returns a pointer owned by the cache, or null when the name is empty or no mesh could be built.
// The file is read only if the cache calls the builder.
const Mesh3D* ProjectorDatabase::GetModel3DGeometry(const std::string& model3d_name) const {
  // Returning here keeps the empty name from getting a cache entry.
  if (model3d_name.empty()) return nullptr;
  return FindOrBuildModel3DGeometry(*geometry_cache_, model3d_name,
                                    [&] { return ReadModel3DMesh(*this, model3d_name); });
}

// Fills blob only once every check has passed, so on false the caller's previous content is still
// there.
bool ProjectorDatabase::ReadTexture(int32_t id_texture, TextureBlob& blob) const {
  if (id_texture <= 0) return false;
  const sqlite::Connection db(OpenConnection());
  if (!db) return false;
  const sqlite::Statement statement =
      sqlite::Prepare(db.get(), "SELECT FileName, MimeType, FileData FROM Texture WHERE IdTexture = ?");
  if (!statement) return false;
  sqlite3_bind_int(statement.get(), 1, id_texture);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return false;
  // This pointer belongs to the statement and does not outlive it, hence the copy into FileData
  // below. The size is asked after the blob, so it describes the form just fetched.
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement.get(), 2));
  const int bytes = sqlite3_column_bytes(statement.get(), 2);
  // SQLite gives a null pointer for NULL and for a zero-length blob alike, so both count as no
  // image.
  if (data == nullptr || bytes <= 0) return false;
  blob.FileName = sqlite::ColumnText(statement.get(), 0);
  blob.MimeType = sqlite::ColumnText(statement.get(), 1);
  blob.FileData.assign(data, data + bytes);
  return true;
}

// True means that the row exists, not that it has content: NULL columns come back as empty
// strings. On false neither output is touched.
bool ProjectorDatabase::ReadModel3DFile(const std::string& model3d_name, std::string& model_file,
                                        std::string& file_format) const {
  if (model3d_name.empty()) return false;
  const sqlite::Connection db(OpenConnection());
  if (!db) return false;
  const sqlite::Statement statement = sqlite::Prepare(
      db.get(),
      "SELECT COALESCE(ModelFile, ''), COALESCE(FileFormat, '') FROM Model3D WHERE Model3DName = ? LIMIT 1");
  if (!statement) return false;
  // With -1 the text is read up to its terminator, and SQLITE_TRANSIENT makes SQLite take its own
  // copy.
  sqlite3_bind_text(statement.get(), 1, model3d_name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return false;
  model_file = sqlite::ColumnText(statement.get(), 0);
  file_format = sqlite::ColumnText(statement.get(), 1);
  return true;
}

// Measures ModelFile inside SQLite, so no model text is copied out. LENGTH counts characters for
// text and bytes for a blob, and COALESCE turns a NULL file into 0.
std::vector<Model3DInfo> ProjectorDatabase::ListModel3D() const {
  return ListRows<Model3DInfo>(
      *this,
      "SELECT Model3DName, FileFormat, COALESCE(LENGTH(ModelFile), 0), COALESCE(CreatedAt, '') "
      "FROM Model3D ORDER BY Model3DName",
      [](sqlite3_stmt* s, Model3DInfo& info) {
        info.Model3DName = sqlite::ColumnText(s, 0);
        info.FileFormat = sqlite::ColumnText(s, 1);
        info.ByteLength = sqlite3_column_int64(s, 2);
        info.CreatedAt = sqlite::ColumnText(s, 3);
      });
}

// Textures without image data are listed too, with ByteLength 0, although ReadTexture returns
// false for them.
std::vector<TextureInfo> ProjectorDatabase::ListTextures() const {
  return ListRows<TextureInfo>(
      *this,
      "SELECT IdTexture, Label, COALESCE(FileName, ''), COALESCE(MimeType, ''), "
      "COALESCE(LENGTH(FileData), 0) FROM Texture ORDER BY Label",
      [](sqlite3_stmt* s, TextureInfo& info) {
        info.IdTexture = sqlite::ColumnInt32(s, 0);  // beyond int32: no identifier
        info.Label = sqlite::ColumnText(s, 1);
        info.FileName = sqlite::ColumnText(s, 2);
        info.MimeType = sqlite::ColumnText(s, 3);
        info.ByteLength = sqlite3_column_int64(s, 4);
      });
}

std::vector<SchemaMetadataRow> ProjectorDatabase::ListSchemaMetadata() const {
  return ListRows<SchemaMetadataRow>(
      *this,
      "SELECT TableName, ColumnName, COALESCE(Description, '') FROM SchemaMetadata "
      "ORDER BY TableName, ColumnName",
      [](sqlite3_stmt* s, SchemaMetadataRow& row) {
        row.TableName = sqlite::ColumnText(s, 0);
        row.ColumnName = sqlite::ColumnText(s, 1);
        row.Description = sqlite::ColumnText(s, 2);
      });
}

}  // namespace common_drave
