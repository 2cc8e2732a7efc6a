// Loading the catalogue tables (brands, series, lookups, projectors, lenses,
// relations) from a JSON document, leniently: every key optional, rows kept
// in array order.

#include <string>
#include <utility>
#include <vector>

#include "projectordatabase/lenient_json.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

using lenient_json::BoolOf;
using lenient_json::Int32Of;
using lenient_json::Json;
using lenient_json::NumberOf;
using lenient_json::TextOf;

// Appends one row per object element of the member's array; other elements
// and a member that is no array give nothing.
template <typename Row, typename Fill>
void ReadRows(const Json& document, const char* member, std::vector<Row>& rows, Fill fill) {
  // The two failure cases collapse into one: a missing member and a member of another kind both
  // leave `rows` as it was, so a document may leave out a table without failing the load.
  const Json* array = lenient_json::Member(document, member);
  if (array == nullptr || !array->is_array()) return;
  // An upper bound, since elements that are not objects count here but add no row.
  rows.reserve(array->size());
  for (const Json& element : *array) {
    // Skipped elements leave no gap: an object, a 3 and another object become rows 0 and 1. Row
    // positions therefore need not equal array positions.
    if (!element.is_object()) continue;
    // A fresh row for each element, so a field that `fill` leaves alone has the row type's own
    // default and never a value from the element before.
    Row row;
    fill(element, row);
    rows.push_back(std::move(row));
  }
}

// Lookup tables differ only in the name of their identifier key; the text is read from "label" in
// each of them.
void ReadLookups(const Json& document, const char* member, const char* id_key,
                 std::vector<LookupRow>& rows) {
  ReadRows(document, member, rows, [id_key](const Json& o, LookupRow& row) {
    row.Id = Int32Of(o, id_key, 0);
    row.Label = TextOf(o, "label");
  });
}

// The last argument of a reader is the value for an absent key. Measurements where 0 could be a
// real value use -1 for unknown, while identifiers, matrix and body sizes use 0.
void FillProjector(const Json& o, ProjectorRow& row) {
  row.IdProjector = Int32Of(o, "id_projector", 0);
  row.IdBrand = Int32Of(o, "id_brand", 0);
  row.Label = TextOf(o, "label");
  row.Ref = TextOf(o, "ref");
  row.MatrixH = Int32Of(o, "matrix_h", 0);
  row.MatrixV = Int32Of(o, "matrix_v", 0);
  row.Width = NumberOf(o, "width", 0.0);
  row.Height = NumberOf(o, "height", 0.0);
  row.Depth = NumberOf(o, "depth", 0.0);
  row.Model3DName = TextOf(o, "model_name");
  row.StackMaxWNF = Int32Of(o, "stack_max", 0);
  row.StackHeightWNF = NumberOf(o, "hauteur_stack_sf", -1.0);
  // Kept as text although it names an identifier: a JSON number 4 is stored as "4". The lamp type
  // below works the same way.
  row.IdChipTechnology = TextOf(o, "chip_technology");
  row.ChipSizeD = NumberOf(o, "chip_size_d", -1.0);
  row.ChipSizeL = NumberOf(o, "chip_size_l", -1.0);
  row.IdLampType = TextOf(o, "lamp_type");
  row.LumensNormalISO = NumberOf(o, "lumens_normal_iso", -1.0);
  row.LumensNormalANSI = NumberOf(o, "lumens_normal_ansi", -1.0);
  row.LumensEcoISO = NumberOf(o, "lumens_eco_iso", -1.0);
  row.LumensEcoANSI = NumberOf(o, "lumens_eco_ansi", -1.0);
  row.ImageRatioH = NumberOf(o, "image_ratio_h", 0.0);
  row.ImageRatioV = NumberOf(o, "image_ratio_v", 0.0);
  row.Weight = NumberOf(o, "weight", -1.0);
  row.PowerNormal220 = NumberOf(o, "power_normal_220", -1.0);
  row.PowerEco220 = NumberOf(o, "power_eco_220", -1.0);
  row.HasQuadPixelDrive = BoolOf(o, "has_quad_pixel_drive");
  row.IdPbrMaterial = Int32Of(o, "id_pbr_material", 0);
  row.RefreshRate = NumberOf(o, "refresh_rate", -1.0);
  row.ContrastRatio = Int32Of(o, "contrast_ratio", -1);
  row.VInclination = NumberOf(o, "v_inclination", -1.0);
  row.HInclination = NumberOf(o, "h_inclination", -1.0);
  row.PowerStrike220 = NumberOf(o, "power_strike_220", -1.0);
  row.IdChassisColor = Int32Of(o, "id_chassis_color", 0);
  row.IdLensMounting = Int32Of(o, "id_lens_mounting", 0);
  row.IdSerie = Int32Of(o, "id_serie", 0);
}

void FillLens(const Json& o, LensRow& row) {
  row.IdLens = Int32Of(o, "id_lens", 0);
  row.Ref = TextOf(o, "ref");
  row.Label = TextOf(o, "label");
  row.Model3DName = TextOf(o, "model_name");
  // The lens key is "brand", unlike "id_brand" in projectors and series.
  row.IdBrand = Int32Of(o, "brand", 0);
  row.Weight = NumberOf(o, "weight", -1.0);
  row.IdPbrMaterial = Int32Of(o, "id_pbr_material", 0);
  row.IdLensType = Int32Of(o, "id_lens_type", 0);
  row.MinFValue = NumberOf(o, "min_f_value", 0.0);
  row.MaxFValue = NumberOf(o, "max_f_value", 0.0);
}

void FillRelation(const Json& o, RelationRow& row) {
  // Relations name their projector "id_projo"; an "id_projector" key in a relation is ignored.
  row.IdProjector = Int32Of(o, "id_projo", 0);
  row.IdLens = Int32Of(o, "id_lens", 0);
  row.CommercialRatioMin = NumberOf(o, "commercial_ratio_min", 0.0);
  row.CommercialRatioMax = NumberOf(o, "commercial_ratio_max", 0.0);
  row.FormulaRatioLWSW = TextOf(o, "formula_ratio_lw_sw");
  row.FormulaRatioLTSW = TextOf(o, "formula_ratio_lt_sw");
  row.FormulaRatioLWL = TextOf(o, "formula_ratio_lw_l");
  row.FormulaRatioLTL = TextOf(o, "formula_ratio_lt_l");
  row.IsDefault = BoolOf(o, "is_default");
  row.CenterLensX = NumberOf(o, "center_lens_x", 0.0);
  row.CenterLensY = NumberOf(o, "center_lens_y", 0.0);
  row.PriorityLensesRange = Int32Of(o, "priority_lenses_range", 0);
  row.LuminosityLossW = NumberOf(o, "luminosity_loss_w", -1.0);
  row.LuminosityLossT = NumberOf(o, "luminosity_loss_t", -1.0);
}

}  // namespace

// Clears first and parses second, so a failed load leaves an empty database rather than the rows
// of an earlier load.
common_drave::Status ProjectorDatabase::LoadFromJson(std::string_view document) {
  Reset();
  status_ = kStatusOk;
  // Reset keeps the path, so it is emptied here, before parsing, and is gone after a failed load
  // too.
  path_.clear();

  const Json json = lenient_json::Parse(document);
  if (!json.is_object()) {
    // No other state needs undoing here: Reset has already set `loaded_` to false and emptied the
    // tables.
    status_ = kStatusCannotOpen;
    return common_drave::Status::Error("not a JSON object");
  }

  ReadLookups(json, "brands", "id_brand", brands_);
  ReadRows(json, "series", series_, [](const Json& o, SeriesRow& row) {
    row.IdSerie = Int32Of(o, "id_serie", 0);
    row.IdBrand = Int32Of(o, "id_brand", 0);
    row.Label = TextOf(o, "label");
  });
  ReadLookups(json, "chassis_colors", "id_chassis_color", chassis_colors_);
  ReadLookups(json, "lens_mountings", "id_lens_mounting", lens_mountings_);
  ReadLookups(json, "chip_technologies", "id_chip_technology", chip_technologies_);
  ReadLookups(json, "lamp_types", "id_lamp_type", lamp_types_);
  ReadLookups(json, "lens_types", "id_lens_type", lens_types_);
  ReadRows(json, "projectors", projectors_, FillProjector);
  ReadRows(json, "lenses", lenses_, FillLens);
  ReadRows(json, "relations", relations_, FillRelation);

  // Runs after the last table is read, because the indices store row positions, and it relies on
  // the Reset above for empty indices.
  BuildIndices();
  // Set last, so a database reports itself loaded only once tables and indices agree.
  loaded_ = true;
  return {};
}

}  // namespace common_drave
