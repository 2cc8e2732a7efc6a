#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "projectordatabase/database_file_records.h"
#include "projectordatabase/database_manifest.h"
#include "records/database_rows.h"
#include "projectordatabase/model3d_geometry_cache.h"
#include "projectordatabase/schema_version.h"
#include "records/status.h"

struct sqlite3;

namespace common_drave {

// The projector database in memory: every table of the file as a vector of
// rows in load order, hash indices over row positions, the file's schema
// version, a copy of the side manifest and the load status. Filled once by
// one load, then shared read-only; only the geometry cache changes later,
// under its own mutex.
class ProjectorDatabase {
 public:
  // Load status values.
  static constexpr int32_t kStatusOk = 0;
  static constexpr int32_t kStatusCannotOpen = 1;
  static constexpr int32_t kStatusUnsupportedSchema = 2;
  static constexpr int32_t kStatusNotADatabase = 3;

  explicit ProjectorDatabase(std::filesystem::path path);

  ProjectorDatabase(const ProjectorDatabase&) = delete;
  ProjectorDatabase& operator=(const ProjectorDatabase&) = delete;

  // Reads the file at the path (plain SQLite, or a packed database through an
  // in-memory copy): schema check, every table, indices, side manifest.
  bool Load();
  // The table reading of Load; sets the status on failure.
  bool ReadTables();
  // Fills the catalogue tables from a JSON document; the path is emptied.
  // Fails with "not a JSON object", status 1, for a text that is not one
  // JSON object.
  common_drave::Status LoadFromJson(std::string_view document);
  // A read-only connection to the database, or null. The caller closes it
  // with sqlite3_close. A packed database's image stays alive as long as the
  // connection does.
  sqlite3* OpenConnection() const;
  // Whether the file at the path starts with the SQLite header.
  bool IsPlainSqliteFile() const;

  // Empties every table and index; loaded false, status 0, schema 1.0, the
  // manifest copy at its defaults. Path and geometry cache stay.
  void Reset();
  // Fills every index from the tables; called once on empty indices.
  void BuildIndices();

  const std::filesystem::path& Path() const { return path_; }
  bool IsLoaded() const { return loaded_; }
  int32_t Status() const { return status_; }
  SchemaVersion Schema() const { return schema_; }
  const DatabaseManifest& Manifest() const { return manifest_; }
  const std::shared_ptr<Model3DGeometryCache>& GeometryCache() const { return geometry_cache_; }

  const std::vector<LookupRow>& Brands() const { return brands_; }
  const std::vector<SeriesRow>& Series() const { return series_; }
  const std::vector<LookupRow>& ChassisColors() const { return chassis_colors_; }
  const std::vector<LookupRow>& LensMountings() const { return lens_mountings_; }
  const std::vector<LookupRow>& ChipTechnologies() const { return chip_technologies_; }
  const std::vector<LookupRow>& LampTypes() const { return lamp_types_; }
  const std::vector<LookupRow>& LensTypes() const { return lens_types_; }
  const std::vector<LookupRow>& AccessoryTypes() const { return accessory_types_; }
  const std::vector<LookupRow>& FrameTypes() const { return frame_types_; }
  const std::vector<ProjectorRow>& Projectors() const { return projectors_; }
  const std::vector<LensRow>& Lenses() const { return lenses_; }
  const std::vector<RelationRow>& Relations() const { return relations_; }
  const std::vector<AccessoryRow>& Accessories() const { return accessories_; }
  const std::vector<RelationAccessoryRow>& RelationAccessories() const { return relation_accessories_; }
  const std::vector<ProjectorAccessoryRow>& ProjectorAccessories() const { return projector_accessories_; }
  const std::vector<AccessoryFrameRow>& AccessoryFrames() const { return accessory_frames_; }
  const std::vector<RelationAccessoryConflictRow>& RelationAccessoryConflicts() const {
    return relation_accessory_conflicts_;
  }
  const std::vector<PbrMaterialRow>& PbrMaterials() const { return pbr_materials_; }
  const std::vector<Model3DMaterialRow>& Model3DMaterials() const { return model3d_materials_; }

  // Lookups by identifier: the row, or null when there is none. When two
  // rows share a key, the later one is found.
  const LookupRow* FindBrand(int32_t id) const;
  const SeriesRow* FindSeries(int32_t id) const;
  const LookupRow* FindChassisColor(int32_t id) const;
  const LookupRow* FindLensMounting(int32_t id) const;
  const LookupRow* FindChipTechnology(int32_t id) const;
  const LookupRow* FindLampType(int32_t id) const;
  const LookupRow* FindLensType(int32_t id) const;
  const LookupRow* FindAccessoryType(int32_t id) const;
  const LookupRow* FindFrameType(int32_t id) const;
  const ProjectorRow* FindProjector(int32_t id) const;
  const LensRow* FindLens(int32_t id) const;
  const RelationRow* FindRelation(int32_t id_projector, int32_t id_lens) const;
  // The first relation of the projector, in table order, marked as default.
  const RelationRow* FindDefaultRelation(int32_t id_projector) const;
  const AccessoryRow* FindAccessory(int32_t id) const;
  const AccessoryFrameRow* FindAccessoryFrame(int32_t id_accessory) const;
  const PbrMaterialRow* FindPbrMaterial(int32_t id) const;

  // The lens to use for a projector: with a requested id above 0 its relation
  // (status 1), else the default relation's lens (3), else the requested id
  // (4); with none requested the default relation's lens (2), else the given
  // id (5). The status is written when given. Defined with the material
  // resolution.
  int32_t ResolveLensForProjector(int32_t id_projector, int32_t requested_lens_id,
                                  int32_t* status = nullptr) const;
  // The default relation's lens when that lens has a row, else the first lens
  // of LensesOfProjector, else 0. Defined with the catalog queries.
  int32_t DefaultLensOfProjector(int32_t id_projector) const;

  // Relation queries over the indices: pointers into the tables, valid for
  // the database's lifetime; an unknown key gives an empty list.
  // The lenses of the projector's relations by PriorityLensesRange (stable).
  std::vector<const LensRow*> LensesOfProjector(int32_t id_projector) const;
  std::vector<const ProjectorRow*> ProjectorsOfLens(int32_t id_lens) const;
  std::vector<const RelationAccessoryRow*> RelationAccessoriesOf(int32_t id_projector,
                                                                 int32_t id_lens) const;
  std::vector<const ProjectorAccessoryRow*> ProjectorAccessoriesOf(int32_t id_projector) const;
  std::vector<const RelationAccessoryConflictRow*> ConflictsOf(int32_t id_projector,
                                                               int32_t id_lens) const;
  // The ConflictType of the pair's first conflict row for the accessory, or 0.
  int32_t ConflictTypeOf(int32_t id_projector, int32_t id_lens, int32_t id_accessory) const;
  std::vector<const Model3DMaterialRow*> Model3DMaterialsOf(const std::string& model3d_name) const;

  // The model's mesh, built from the file once per name and kept in the
  // geometry cache; null for an empty name or a model that does not build.
  const Mesh3D* GetModel3DGeometry(const std::string& model3d_name) const;

  // Reads from the file, each through a connection of its own. A file that
  // does not open (or a database loaded from JSON) gives false or nothing.
  // True when the texture exists and has image data; `blob` is untouched otherwise.
  bool ReadTexture(int32_t id_texture, TextureBlob& blob) const;
  std::vector<Model3DInfo> ListModel3D() const;
  // True when the model has a row; NULL columns give empty texts.
  bool ReadModel3DFile(const std::string& model3d_name, std::string& model_file,
                       std::string& file_format) const;
  std::vector<TextureInfo> ListTextures() const;
  std::vector<SchemaMetadataRow> ListSchemaMetadata() const;

 private:
  using UniqueIndex = std::unordered_map<int32_t, std::size_t>;
  using ListIndex = std::unordered_map<int32_t, std::vector<std::size_t>>;
  using PairUniqueIndex = std::unordered_map<uint64_t, std::size_t>;
  using PairListIndex = std::unordered_map<uint64_t, std::vector<std::size_t>>;
  using NameListIndex = std::unordered_map<std::string, std::vector<std::size_t>>;

  template <typename Index, typename Row, typename Key>
  static const Row* FindIn(const Index& index, const std::vector<Row>& rows, const Key& key);

  // Every table in reading order over an open connection; false when a query
  // that prepared failed while stepping.
  bool ReadEveryTable(sqlite3* db);

  std::filesystem::path path_;
  DatabaseManifest manifest_;
  bool loaded_ = false;
  int32_t status_ = kStatusOk;
  SchemaVersion schema_;

  std::vector<LookupRow> brands_;
  std::vector<SeriesRow> series_;
  std::vector<LookupRow> chassis_colors_;
  std::vector<LookupRow> lens_mountings_;
  std::vector<LookupRow> chip_technologies_;
  std::vector<LookupRow> lamp_types_;
  std::vector<LookupRow> lens_types_;
  std::vector<LookupRow> accessory_types_;
  std::vector<LookupRow> frame_types_;
  std::vector<ProjectorRow> projectors_;
  std::vector<LensRow> lenses_;
  std::vector<RelationRow> relations_;
  std::vector<AccessoryRow> accessories_;
  std::vector<RelationAccessoryRow> relation_accessories_;
  std::vector<ProjectorAccessoryRow> projector_accessories_;
  std::vector<AccessoryFrameRow> accessory_frames_;
  std::vector<RelationAccessoryConflictRow> relation_accessory_conflicts_;
  std::vector<PbrMaterialRow> pbr_materials_;
  std::vector<Model3DMaterialRow> model3d_materials_;

  UniqueIndex brand_index_;
  UniqueIndex series_index_;
  UniqueIndex chassis_color_index_;
  UniqueIndex lens_mounting_index_;
  UniqueIndex chip_technology_index_;
  UniqueIndex lamp_type_index_;
  UniqueIndex lens_type_index_;
  UniqueIndex accessory_type_index_;
  UniqueIndex frame_type_index_;
  UniqueIndex projector_index_;
  UniqueIndex lens_index_;
  PairUniqueIndex relation_index_;
  ListIndex projectors_by_brand_;
  ListIndex relations_by_projector_;
  ListIndex relations_by_lens_;
  UniqueIndex accessory_index_;
  PairListIndex relation_accessories_by_pair_;
  ListIndex projector_accessories_by_projector_;
  UniqueIndex accessory_frame_index_;
  PairListIndex conflicts_by_pair_;
  UniqueIndex pbr_material_index_;
  NameListIndex model3d_materials_by_name_;

  std::shared_ptr<Model3DGeometryCache> geometry_cache_;
};

// The value of a text made only of the digits 0-9 that fits an int32; 0 for
// an empty text, any other character, or a value beyond 2147483647.
int32_t ParseDecimalDigits(std::string_view text);

// IdProjector in the high 32 bits, IdLens in the low 32 bits.
constexpr uint64_t MakePairKey(int32_t id_projector, int32_t id_lens) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(id_projector)) << 32) |
         static_cast<uint64_t>(static_cast<uint32_t>(id_lens));
}

// The development copy of the sample database and its manifest, as absolute
// paths fixed when the library was configured; empty in builds without
// development paths.
std::filesystem::path DefaultProjectorDatabasePath();
std::filesystem::path DefaultProjectorManifestPath();

}  // namespace common_drave
