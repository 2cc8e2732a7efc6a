/*
 * Holds the projector tables as vectors of rows and finds rows through hash indices that map a key
 * to a position in its vector. Reset empties rows and indices together, BuildIndices fills the
 * indices once the rows are in place, and the Find methods then turn a key into a pointer to a
 * row. Because the indices store positions, adding, removing or reordering rows after BuildIndices
 * makes them wrong, and the returned pointers last no longer than the vectors stay unchanged. A
 * strict digit parser and the default paths for development builds complete the code.
 */
#include "projectordatabase/projector_database.h"

#include <utility>

namespace common_drave {
namespace {

// Reset swaps in new index objects, which start with their own default, so the factor is set again
// after each swap. It has to precede reserve, which derives the bucket count from it.
template <typename Index>
void SetLoadFactor(Index& index) {
  index.max_load_factor(1.0f);
}

// On a duplicate key the last row wins: ids 5, 7, 5 leave 5 at position 2 and 7 at position 1. The
// earlier row stays in the vector but cannot be found by key.
template <typename Index, typename Row, typename KeyOf>
void FillUnique(Index& index, const std::vector<Row>& rows, KeyOf key_of) {
  index.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) index[key_of(rows[i])] = i;
}

// Keeps duplicates, in row order: keys 3, 4, 3 give 3 the positions 0 and 2, and 4 the position 1.
// It appends, so filling twice without a Reset between would list each row twice.
template <typename Index, typename Row, typename KeyOf>
void FillList(Index& index, const std::vector<Row>& rows, KeyOf key_of) {
  for (std::size_t i = 0; i < rows.size(); ++i) index[key_of(rows[i])].push_back(i);
}

}  // namespace

// The geometry cache is created once here; Reset touches neither it nor the path, so both outlast
// a reload of the rows.
ProjectorDatabase::ProjectorDatabase(std::filesystem::path path)
    : path_(std::move(path)), geometry_cache_(std::make_shared<Model3DGeometryCache>()) {
  Reset();
}

// Back to the state of a new object. Row pointers handed out earlier are invalid afterwards.
void ProjectorDatabase::Reset() {
  manifest_ = DatabaseManifest{};
  loaded_ = false;
  status_ = kStatusOk;
  schema_ = SchemaVersion{};

  brands_.clear();
  series_.clear();
  chassis_colors_.clear();
  lens_mountings_.clear();
  chip_technologies_.clear();
  lamp_types_.clear();
  lens_types_.clear();
  accessory_types_.clear();
  frame_types_.clear();
  projectors_.clear();
  lenses_.clear();
  relations_.clear();
  accessories_.clear();
  relation_accessories_.clear();
  projector_accessories_.clear();
  accessory_frames_.clear();
  relation_accessory_conflicts_.clear();
  pbr_materials_.clear();
  model3d_materials_.clear();

  // Assigns a fresh object and then sets the load factor, in that order, because the assignment
  // would overwrite the factor.
  auto reset = [](auto&... indices) {
    ((indices = std::remove_reference_t<decltype(indices)>{}, SetLoadFactor(indices)), ...);
  };
  // The same indices that BuildIndices fills. One added there but missing here would keep
  // positions into vectors that have been emptied.
  reset(brand_index_, series_index_, chassis_color_index_, lens_mounting_index_,
        chip_technology_index_, lamp_type_index_, lens_type_index_, accessory_type_index_,
        frame_type_index_, projector_index_, lens_index_, relation_index_, projectors_by_brand_,
        relations_by_projector_, relations_by_lens_, accessory_index_,
        relation_accessories_by_pair_, projector_accessories_by_projector_,
        accessory_frame_index_, conflicts_by_pair_, pbr_material_index_,
        model3d_materials_by_name_);
}

// Expects filled row vectors and indices fresh from Reset. The order of the tables does not
// matter, as no index is derived from another.
void ProjectorDatabase::BuildIndices() {
  auto lookup_id = [](const LookupRow& row) { return row.Id; };
  FillUnique(brand_index_, brands_, lookup_id);
  FillUnique(chassis_color_index_, chassis_colors_, lookup_id);
  FillUnique(lens_mounting_index_, lens_mountings_, lookup_id);
  FillUnique(series_index_, series_, [](const SeriesRow& row) { return row.IdSerie; });
  FillUnique(chip_technology_index_, chip_technologies_, lookup_id);
  FillUnique(lamp_type_index_, lamp_types_, lookup_id);
  FillUnique(lens_type_index_, lens_types_, lookup_id);
  FillUnique(accessory_type_index_, accessory_types_, lookup_id);
  FillUnique(frame_type_index_, frame_types_, lookup_id);

  // One pass serves two indices: the projector by its own id, and the list of projectors for each
  // brand.
  projector_index_.reserve(projectors_.size());
  for (std::size_t i = 0; i < projectors_.size(); ++i) {
    projector_index_[projectors_[i].IdProjector] = i;
    projectors_by_brand_[projectors_[i].IdBrand].push_back(i);
  }

  FillUnique(lens_index_, lenses_, [](const LensRow& row) { return row.IdLens; });

  relation_index_.reserve(relations_.size());
  for (std::size_t i = 0; i < relations_.size(); ++i) {
    const RelationRow& row = relations_[i];
    // The key is built from projector, then lens, and FindRelation has to use the same order. If a
    // pair occurs twice, this index keeps the later row, while the two lists below keep both.
    relation_index_[MakePairKey(row.IdProjector, row.IdLens)] = i;
    relations_by_projector_[row.IdProjector].push_back(i);
    relations_by_lens_[row.IdLens].push_back(i);
  }

  FillUnique(accessory_index_, accessories_, [](const AccessoryRow& row) { return row.IdAccessory; });
  FillList(relation_accessories_by_pair_, relation_accessories_,
           [](const RelationAccessoryRow& row) { return MakePairKey(row.IdProjector, row.IdLens); });
  FillList(projector_accessories_by_projector_, projector_accessories_,
           [](const ProjectorAccessoryRow& row) { return row.IdProjector; });
  // Keyed by accessory, so one frame row per accessory can be found; with several, the last.
  FillUnique(accessory_frame_index_, accessory_frames_,
             [](const AccessoryFrameRow& row) { return row.IdAccessory; });
  FillList(conflicts_by_pair_, relation_accessory_conflicts_,
           [](const RelationAccessoryConflictRow& row) { return MakePairKey(row.IdProjector, row.IdLens); });
  FillUnique(pbr_material_index_, pbr_materials_,
             [](const PbrMaterialRow& row) { return row.IdPbrMaterial; });
  FillList(model3d_materials_by_name_, model3d_materials_,
           [](const Model3DMaterialRow& row) { return row.Model3DName; });
}

template <typename Index, typename Row, typename Key>
const Row* ProjectorDatabase::FindIn(const Index& index, const std::vector<Row>& rows, const Key& key) {
  // Uses find rather than the subscript operator, which would insert an entry for an unknown key
  // and does not work on a const index.
  const auto it = index.find(key);
  return it == index.end() ? nullptr : &rows[it->second];
}

// These wrappers pair an index with its own vector. Several tables share LookupRow, so a
// mismatched pair would compile and return a row from the wrong table.
const LookupRow* ProjectorDatabase::FindBrand(int32_t id) const { return FindIn(brand_index_, brands_, id); }
const SeriesRow* ProjectorDatabase::FindSeries(int32_t id) const { return FindIn(series_index_, series_, id); }
const LookupRow* ProjectorDatabase::FindChassisColor(int32_t id) const {
  return FindIn(chassis_color_index_, chassis_colors_, id);
}
const LookupRow* ProjectorDatabase::FindLensMounting(int32_t id) const {
  return FindIn(lens_mounting_index_, lens_mountings_, id);
}
const LookupRow* ProjectorDatabase::FindChipTechnology(int32_t id) const {
  return FindIn(chip_technology_index_, chip_technologies_, id);
}
const LookupRow* ProjectorDatabase::FindLampType(int32_t id) const {
  return FindIn(lamp_type_index_, lamp_types_, id);
}
const LookupRow* ProjectorDatabase::FindLensType(int32_t id) const {
  return FindIn(lens_type_index_, lens_types_, id);
}
const LookupRow* ProjectorDatabase::FindAccessoryType(int32_t id) const {
  return FindIn(accessory_type_index_, accessory_types_, id);
}
const LookupRow* ProjectorDatabase::FindFrameType(int32_t id) const {
  return FindIn(frame_type_index_, frame_types_, id);
}
const ProjectorRow* ProjectorDatabase::FindProjector(int32_t id) const {
  return FindIn(projector_index_, projectors_, id);
}
const LensRow* ProjectorDatabase::FindLens(int32_t id) const { return FindIn(lens_index_, lenses_, id); }
const RelationRow* ProjectorDatabase::FindRelation(int32_t id_projector, int32_t id_lens) const {
  return FindIn(relation_index_, relations_, MakePairKey(id_projector, id_lens));
}
const AccessoryRow* ProjectorDatabase::FindAccessory(int32_t id) const {
  return FindIn(accessory_index_, accessories_, id);
}
const AccessoryFrameRow* ProjectorDatabase::FindAccessoryFrame(int32_t id_accessory) const {
  return FindIn(accessory_frame_index_, accessory_frames_, id_accessory);
}
const PbrMaterialRow* ProjectorDatabase::FindPbrMaterial(int32_t id) const {
  return FindIn(pbr_material_index_, pbr_materials_, id);
}

// Returns the first default in row order: with positions 2, 5, 9 and defaults at 5 and 9, the row
// at 5. A null result covers both an unknown projector and one without a default.
const RelationRow* ProjectorDatabase::FindDefaultRelation(int32_t id_projector) const {
  const auto it = relations_by_projector_.find(id_projector);
  if (it == relations_by_projector_.end()) return nullptr;
  for (const std::size_t i : it->second) {
    if (relations_[i].IsDefault) return &relations_[i];
  }
  return nullptr;
}

// Gives 0 for empty text, for a sign, space or other non-digit, and for values above the int32_t
// range, so a caller cannot tell these from a real 0. Leading zeros are accepted.
int32_t ParseDecimalDigits(std::string_view text) {
  constexpr int32_t kMax = 2147483647;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    const int32_t digit = c - '0';
    // Tested before multiplying, since signed overflow is undefined. After 214748364, a 7 passes
    // because (2147483647 - 7) / 10 is 214748364, and gives the maximum; an 8 lowers the limit to
    // 214748363 and is refused.
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

namespace {

// Development builds name the library's binary folder at configure time;
// a relative root would resolve against the working folder, so none is used.
std::filesystem::path DevelopmentDataFile(std::string_view file_name) {
#ifdef TALVO_DEVELOPMENT_ROOT
  const std::filesystem::path root(TALVO_DEVELOPMENT_ROOT);
  if (root.is_absolute()) return root / "data" / "db" / file_name;
#endif
  (void)file_name;
  // An empty path tells the caller that there is no default location.
  return {};
}

}  // namespace

std::filesystem::path DefaultProjectorDatabasePath() { return DevelopmentDataFile("projectors.db"); }

std::filesystem::path DefaultProjectorManifestPath() { return DevelopmentDataFile("projectors.manifest"); }

}  // namespace common_drave
