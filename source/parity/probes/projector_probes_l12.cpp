/*
 * Runs the L12 cases on catalogue data and projector choices. Handlers turn the input into a
 * database row, a parameter container or plain arguments, call the projector's own routine and
 * return the outcome as JSON. Cases that need no database are dispatched first; the rest share one
 * null check and then take the database by reference. PickCase depends on order, as the lens is
 * resolved before the state is loaded.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "config/projector_config_areas.h"
#include "optics/shift/stack_layout.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_stack_probes.h"
#include "projector/projector_interaction.h"
#include "projector/projector_messages.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"
#include "projectordatabase/catalog_queries.h"

namespace talvo {

using common_drave::Int32Member;
using nlohmann::json;

namespace {

// Frame 7 and accessory 8 of the database, as a projector stores its choices.
constexpr int32_t kPickFrameDefault = 1007;
// Ratio a pick starts from when the case gives none, so tr_after equals 1.234 if nothing changed
// it.
constexpr double kPickThrowRatioDefault = 1.234;

json PublishedLumensCase(const json& in) {
  return common_drave::PublishedLumens(LumensRowFromJson(in));
}

json CommercialWindowCase(const json& in) {
  const common_drave::RatioWindow w = common_drave::CommercialThrowWindow(
      common_drave::FiniteMember(in, "commercial_ratio_min"), common_drave::FiniteMember(in, "commercial_ratio_max"));
  return {{"lo", w.lo}, {"hi", w.hi}};
}

json BrandsCase(const common_drave::ProjectorDatabase& db) {
  // Two parallel arrays: ids[i] and labels[i] describe the same brand, so both must be filled in
  // the same pass.
  json ids = json::array();
  json labels = json::array();
  for (const common_drave::CatalogEntry& brand : common_drave::Brands(db)) {
    ids.push_back(brand.Id);
    labels.push_back(brand.Name);
  }
  return {{"ids", std::move(ids)}, {"labels", std::move(labels)}};
}

json PickCase(const json& in, const common_drave::ProjectorDatabase& db) {
  cinema::BaseContainer bc;
  bc.SetInt32(kProjSource, 0);
  bc.SetInt32(kProjModel, Int32Member(in, "id_projector"));
  bc.SetInt32(kProjLens, Int32MemberOr(in, "current_lens_id", 0));
  bc.SetFloat(kProjThrowRatio, FiniteMemberOr(in, "current_tr", kPickThrowRatioDefault));
  bc.SetInt32(kProjFrameChoice, Int32MemberOr(in, "frame", kPickFrameDefault));
  // Accessory and quad pixel start at non-zero values, so reset_accessory and quad_pixel_off
  // become true only if the routines below clear them.
  bc.SetInt32(kProjAccessoryChoice, common_drave::FrameChoiceFromFrameId(8));
  bc.SetBool(kProjQuadPixel, true);
  const bool has_relation = ResolveLensForModel(&bc, &db, true);
  ProjectorState state;
  // Works on the container that the lens resolution has just handled; swapping the two calls would
  // hand it the lens id from before the pick.
  const bool has_projector = LoadProjectorStateFromDatabase(&bc, &state, &db);
  const double tr_after = bc.GetFloat(kProjThrowRatio);
  const int32_t frame_after = bc.GetInt32(kProjFrameChoice);
  // throw_ratio is 0 without a relation, while tr_after reports the parameter whatever happened. A
  // frame kept at 1007 decodes to 7, so reset_frame is then false.
  return {{"has_projector", has_projector},
          {"has_relation", has_relation},
          {"lens_id", bc.GetInt32(kProjLens)},
          {"throw_ratio", has_relation ? tr_after : 0.0},
          {"tr_after", tr_after},
          {"frame_after", frame_after},
          {"reset_frame", common_drave::FrameIdFromFrameChoice(frame_after) < 1},
          {"reset_accessory", bc.GetInt32(kProjAccessoryChoice) == 0},
          {"quad_pixel_off", !bc.GetBool(kProjQuadPixel)}};
}

json InfoTabCase(const json& in, const common_drave::ProjectorDatabase& db) {
  cinema::BaseContainer bc;
  bc.SetInt32(kProjSource, BoolMemberOr(in, "custom", false) ? 1 : 0);
  bc.SetInt32(kProjModel, Int32Member(in, "id_projector"));
  bc.SetInt32(kProjLens, Int32MemberOr(in, "id_lens", 0));
  bc.SetBool(kProjQuadPixel, BoolMemberOr(in, "quad_pixel", false));
  BuildProjectorSpecTexts(&bc, &db);
  json out = json::object();
  // Texts are read back from the container by parameter id, and the decimal id becomes the key.
  for (const cinema::Int32 id : SpecTextIds()) out[std::to_string(id)] = MaxonStringToStdString(bc.GetString(id));
  return out;
}

json SpecCardCase(const json& in, const common_drave::ProjectorDatabase& db) {
  std::vector<cinema::SpecSheetRow> rows;
  // Whether the sheet was found is reported beside the rows, so a failed lookup differs from a
  // sheet without rows.
  const bool found =
      cinema::BuildSpecSheetRows(&db, Int32Member(in, "id_projector"), Int32MemberOr(in, "frame", 0), &rows);
  json cells = json::array();
  for (const cinema::SpecSheetRow& row : rows) {
    cells.push_back(json::array({MaxonStringToStdString(row.label), MaxonStringToStdString(row.value)}));
  }
  return {{"found", found}, {"cells", std::move(cells)}};
}

}  // namespace

common_drave::ProjectorRow LumensRowFromJson(const json& input) {
  if (!input.is_object()) (void)input.at("lumens_normal_iso");  // the library's error for a non-object
  common_drave::ProjectorRow row;
  // -1 stands for an unknown figure, also in the lumens fields below, so that a missing value is
  // not taken for a real 0.
  for (double* unknown : {&row.Width, &row.Height, &row.Depth, &row.ImageRatioH, &row.ImageRatioV}) *unknown = -1.0;
  row.LumensNormalISO = FiniteMemberOr(input, "lumens_normal_iso", -1.0);
  row.LumensNormalANSI = FiniteMemberOr(input, "lumens_normal_ansi", -1.0);
  row.LumensEcoISO = FiniteMemberOr(input, "lumens_eco_iso", -1.0);
  row.LumensEcoANSI = FiniteMemberOr(input, "lumens_eco_ansi", -1.0);
  return row;
}

json DispatchGeneratorLotL12(const std::string& function, const json& input, const common_drave::ProjectorDatabase* db) {
  if (function == "PublishedLumens") return PublishedLumensCase(input);
  if (function == "CommercialWindow") return CommercialWindowCase(input);
  if (function == "SpecParseId") return common_drave::ParseDecimalDigits(input.at("text").get<std::string>());
  // From here each handler dereferences db; an unknown name without a database also ends here
  // rather than at the last throw.
  if (!db) throw std::runtime_error("generator: L12 " + function + " needs a database");
  if (function == "Brands") return BrandsCase(*db);
  if (function == "Pick") return PickCase(input, *db);
  if (function == "InfoTab") return InfoTabCase(input, *db);
  if (function == "SpecCard") return SpecCardCase(input, *db);
  throw std::runtime_error("generator: no L12 function " + function);
}

}  // namespace talvo
