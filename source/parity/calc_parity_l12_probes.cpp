/*
 * Builds the larger results by running the lot dispatchers and merging what they return. A
 * specification probe runs three views of one model and parses the information tab's display texts
 * back into typed fields. The scan repeats picks and specifications for each projector row, over
 * its related lenses, one unrelated lens and its accessories, then adds the brands and a model id
 * meant to match nothing. The order of the array entries is part of the result, since entries are
 * told apart by position.
 */
#include "parity/calc_parity_l12_probes.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/catalog_lookups.h"
#include "optics/shift/stack_layout.h"
#include "parity/probes/projector_probe_lots.h"
#include "projectordatabase/catalog_queries.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using nlohmann::json;

namespace {

// The scan's unknown-model entries show the no-model outcome only while no projector row has this
// id.
constexpr int32_t kUnknownModel = 999999;

// Null, {} and [] all count as no sections; any other value, even a scalar, counts as content.
bool IsEmptySections(const json& sections) {
  return sections.is_null() || (sections.is_object() && sections.empty()) || (sections.is_array() && sections.empty());
}

// Turns a frame reference into the card's frame choice: -1 gives 1, while 0 and anything below -1
// give 0. Only references from 1 up reach the library's conversion.
int32_t FrameChoiceOfReference(int32_t frame_ref) {
  if (frame_ref == -1) return 1;
  if (frame_ref < 1) return 0;
  return common_drave::FrameChoiceFromFrameId(frame_ref);
}

}  // namespace

namespace {

// Reads what sscanf's " %d" would, without its undefined behaviour outside the int range:
// spaces, an optional sign and digits; false (and nothing read) when none or out of range.
bool ReadInt(std::string_view text, std::size_t& at, int32_t* value) {
  // Works on a copy of the position, so that a failed read leaves the caller's position where it
  // was.
  std::size_t i = at;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // from_chars accepts a minus sign but neither a plus sign nor leading spaces, so both are
  // stepped over by hand.
  if (i < text.size() && text[i] == '+') ++i;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), *value);
  // Covers both no digits and a value out of range; from_chars leaves *value unchanged in either
  // case.
  if (error != std::errc()) return false;
  at = std::size_t(end - text.data());
  return true;
}

// Skips spaces, then the literal; false when it is not there.
bool ReadLiteral(std::string_view text, std::size_t& at, std::string_view literal) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // The position never passes the end of the text, so substr cannot throw; a remainder shorter
  // than the literal simply compares unequal.
  if (text.substr(at, literal.size()) != literal) return false;
  at += literal.size();
  return true;
}

}  // namespace

// Reads the two pairs in turn, each kept only when complete. "1920 x 1200 -> 3840 x 2400 (XPR)"
// gives 1920, 1200, 3840, 2400, and the trailing "(XPR)" is never looked at. "1280 x 800" gives
// 1280, 800, 0, 0, and a text such as "1920 x" gives four zeros.
MatrixNumbers ReadMatrixText(const std::string& text) {
  int32_t h = 0, v = 0, xh = 0, xv = 0;
  std::size_t at = 0;
  MatrixNumbers m;
  if (!ReadInt(text, at, &h) || !ReadLiteral(text, at, "x") || !ReadInt(text, at, &v)) return m;
  m.h = h, m.v = v;
  // The second pair goes through locals, so an arrow followed by a single number leaves both XPR
  // fields at zero.
  if (ReadLiteral(text, at, "->") && ReadInt(text, at, &xh) && ReadLiteral(text, at, "x") && ReadInt(text, at, &xv))
    m.xpr_h = xh, m.xpr_v = xv;
  return m;
}

json ProbeProjectorPick(const common_drave::ProjectorDatabase& db, int32_t projector, int32_t lens) {
  return DispatchGeneratorLotL12("Pick", {{"id_projector", projector}, {"current_lens_id", lens}}, &db);
}

std::string InfoTabText(const json& info_tab, int32_t id) {
  // Throws when the tab lacks the id or holds something other than a string there, so a changed
  // tab layout fails loudly instead of reading as empty.
  std::string text = info_tab.at(std::to_string(id)).get<std::string>();
  return text == "-" ? std::string() : text;
}

json ProbeSpecSheet(const common_drave::ProjectorDatabase& db, int32_t projector, int32_t lens, bool quad_pixel,
                    int32_t frame_ref) {
  json info_tab = DispatchGeneratorLotL12(
      "InfoTab", {{"id_projector", projector}, {"id_lens", lens}, {"quad_pixel", quad_pixel}}, &db);
  // Fixed values for the loss flag and the live throw ratio keep the sheet dependent on this
  // function's arguments alone.
  json sheet = RunAmGadgetsLotL12("InfoSheet",
                                  {{"id_projector", projector},
                                   {"id_lens", lens},
                                   {"frame_ref", frame_ref},
                                   {"loss_shown", true},
                                   {"live_tr", 1.5},
                                   {"quad_pixel", quad_pixel}},
                                  &db);
  json card = DispatchGeneratorLotL12(
      "SpecCard", {{"id_projector", projector}, {"frame", FrameChoiceOfReference(frame_ref)}}, &db);

  const MatrixNumbers matrix = ReadMatrixText(InfoTabText(info_tab, 6022));
  const std::string lens_name = InfoTabText(info_tab, 6051);
  // Whether the model exists is judged by the sheet's sections, because the information tab keeps
  // its entries even for an unknown model. A lens counts as present when either its name or
  // parameter 6050 has text.
  json out = {{"has_projector", !IsEmptySections(sheet.at("sections"))},
              {"brand", InfoTabText(info_tab, 6010)},
              {"model", InfoTabText(info_tab, 6011)},
              {"ref", InfoTabText(info_tab, 6012)},
              {"chip_technology", InfoTabText(info_tab, 6020)},
              {"lamp_type", InfoTabText(info_tab, 6021)},
              {"has_quad_pixel_drive", InfoTabText(info_tab, 6024) == "Yes"},
              {"matrix_h", matrix.h},
              {"matrix_v", matrix.v},
              {"xpr_matrix_h", matrix.xpr_h},
              {"xpr_matrix_v", matrix.xpr_v},
              {"chassis_color", InfoTabText(info_tab, 6042)},
              {"lens_mounting", InfoTabText(info_tab, 6043)},
              {"has_lens", !lens_name.empty() || !InfoTabText(info_tab, 6050).empty()},
              {"lens_name", lens_name},
              {"lens_type", InfoTabText(info_tab, 6052)}};
  // The moves must come last: the fields above still read from the tab and the sheet, which are
  // emptied here.
  out["info_tab"] = std::move(info_tab);
  out["sheet"] = std::move(sheet);
  out["card"] = std::move(card);
  return out;
}

json DbScanModelEntry(const common_drave::ProjectorDatabase& db, const common_drave::ProjectorRow& p) {
  const int32_t id = p.IdProjector;
  const json lumens = DispatchGeneratorLotL12("PublishedLumens",
                                              {{"lumens_normal_iso", p.LumensNormalISO},
                                               {"lumens_normal_ansi", p.LumensNormalANSI},
                                               {"lumens_eco_iso", p.LumensEcoISO},
                                               {"lumens_eco_ansi", p.LumensEcoANSI}},
                                              &db);
  // The key columns hold text, so each goes through both parsers. The four results stand in the
  // order chip, lamp by the first parser, then chip, lamp by the second.
  const json chip = {{"text", p.IdChipTechnology}};
  const json lamp = {{"text", p.IdLampType}};
  const json fk = json::array({RunAmGadgetsLotL12("ParseId", chip, &db), RunAmGadgetsLotL12("ParseId", lamp, &db),
                               DispatchGeneratorLotL12("SpecParseId", chip, &db),
                               DispatchGeneratorLotL12("SpecParseId", lamp, &db)});
  // Zeros are what the entry shows for a model without a default lens.
  int32_t catalog_lens = 0;
  double catalog_tr = 0.0;
  DefaultLensForProjector(db, id, &catalog_lens, &catalog_tr);

  std::vector<int32_t> related;
  // The order of this list carries over to the windows, picks and sheets below.
  for (const common_drave::LensRow* lens : db.LensesOfProjector(id)) related.push_back(lens->IdLens);

  json windows = json::array();
  for (const int32_t lens : related) {
    const common_drave::RelationRow* r = db.FindRelation(id, lens);
    if (!r) continue;
    // The stored bounds stand beside the computed window, so a pair stored in reverse stays
    // visible: 2.0 and 1.2 come with lo 1.2 and hi 2.0.
    windows.push_back(json::array(
        {lens, r->CommercialRatioMin, r->CommercialRatioMax,
         DispatchGeneratorLotL12("CommercialWindow",
                                 {{"commercial_ratio_min", r->CommercialRatioMin},
                                  {"commercial_ratio_max", r->CommercialRatioMax}},
                                 &db)}));
  }

  // The pick with lens 0 comes first and is present for every model, even one without lenses.
  json picks = json::array({ProbeProjectorPick(db, id, 0)});
  for (const int32_t lens : related) picks.push_back(ProbeProjectorPick(db, id, lens));
  for (const common_drave::LensRow& lens : db.Lenses()) {
    if (db.FindRelation(id, lens.IdLens)) continue;
    if (lens.IdLens >= 1) picks.push_back(ProbeProjectorPick(db, id, lens.IdLens));
    // Only the first unrelated lens is considered, whether or not it produced a pick. With lens
    // rows 12, 10, 11 and relations to 10 and 11, that is 12; if its id were below 1, no later
    // lens would be tried.
    break;
  }

  // Lens 0 stands in when the model has no lenses, so the custom-frame and accessory sheets are
  // still built.
  const int32_t first = related.empty() ? 0 : related.front();
  // Sheets go in a fixed order: lens 0, each related lens with quad pixels on, the custom frame,
  // then one per accessory. A model with two lenses and no accessories has 1 + 2 + 1 = 4.
  json sheets = json::array({ProbeSpecSheet(db, id, 0, false, 0)});
  for (const int32_t lens : related) sheets.push_back(ProbeSpecSheet(db, id, lens, true, 0));
  sheets.push_back(ProbeSpecSheet(db, id, first, false, -1));
  for (const common_drave::ProjectorAccessoryRow* row : db.ProjectorAccessoriesOf(id)) {
    if (row) sheets.push_back(ProbeSpecSheet(db, id, first, false, row->IdAccessory));
  }

  return {{"id", id},
          {"chip_text", p.IdChipTechnology},
          {"lamp_text", p.IdLampType},
          {"lumens", lumens},
          {"report_lumens", common_drave::PublishedLumens(p)},
          {"fk", fk},
          {"catalog", json::array({catalog_lens, catalog_tr})},
          {"windows", std::move(windows)},
          {"picks", std::move(picks)},
          {"sheets", std::move(sheets)}};
}

json BuildDbScanSnapshot() {
  // This handle is held for the whole scan, since the rows and the raw pointers passed on below
  // all come from it.
  const auto db = GetSharedProjectorDatabase();
  if (!db) throw std::runtime_error("the shared database is not loaded");
  json models = json::array();
  for (const common_drave::ProjectorRow& row : db->Projectors()) models.push_back(DbScanModelEntry(*db, row));
  return {{"brands", DispatchGeneratorLotL12("Brands", json::object(), db.get())},
          {"models", std::move(models)},
          {"unknown_model", json::array({ProbeSpecSheet(*db, kUnknownModel, 0, false, 0),
                                         ProbeProjectorPick(*db, kUnknownModel, 0)})}};
}

}  // namespace talvo
