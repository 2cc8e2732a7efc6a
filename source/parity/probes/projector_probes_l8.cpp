// The projector object's side of lot "L8": the throw-ratio colour and window middle, log ticks,
// the gauge's ratio text, the generator's image-ratio label, automatic names and renames, the
// brand catalogue, and the bulk cases over a whole database ("DbScanPg") and over fixed sweeps
// ("GridPg").
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/projector_config_dialog.h"
#include "lenses/brand_catalogue.h"
#include "lenses/compose_auto_name.h"
#include "mire/card_texts.h"
#include "formatting/auto_name.h"
#include "optics/lens/axis_ticks.h"
#include "formatting/number_format.h"
#include "optics/lens/throw_ratio_colour.h"
#include "parity/shared/calc_parity_image_report.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/projector_interaction.h"
#include "projector/projector_texts.h"
#include "ui/am_gadget_info_sheet.h"

namespace talvo {

using common_drave::AutoName;
using common_drave::BrandCatalogue;
using common_drave::FiniteFromJson;
using common_drave::FiniteMember;
using common_drave::Int32FromJson;
using common_drave::Int32Member;
using nlohmann::json;

namespace {

// Lens and brand ids that every database scan tries before the real ones.
constexpr int32_t kProbeIds[] = {0, -1, 999999};

// The formatted number goes through the host's string type and back, so the text is one that has
// passed the host's own conversion. The single case "FormatThrowRatio" and the "gauge" column of
// GridSweeps both come through here and cannot differ in format.
std::string FormatGaugeRatioText(double value) {
  return MaxonStringToStdString(
      cinema::HostStringFromUtf8(common_drave::FormatDecimal(value, common_drave::kNumberStyleDefault, 2, false)));
}

json AutoNamePartsToJson(const AutoName& name) {
  return {{"head", name.head}, {"model", name.model}, {"lens", name.lens}, {"full", name.Full()}};
}

// An invalid rename gives JSON null and a valid one the pair [name, remember]. GridSweeps stores
// either as it is, so a refused rename still holds its place in the list; DispatchGeneratorLotL8
// turns the pair into an object by position, so the order of the two matters.
json AutoNameRenameToJson(const std::string& current, const std::string& remembered, const AutoName& fresh) {
  const common_drave::AutoRenameResult r = common_drave::RenameWithAutoName(current, remembered, fresh);
  return r.valid ? json::array({r.name, r.remember}) : json();
}

// Flattens a catalogue together with the answers of its lookups, so one comparison covers the
// stored groups and the functions that read them.
json BrandCatalogueToJson(const BrandCatalogue& c) {
  json refs = json::array(), groups = json::array(), group_of = json::array(), visible = json::array();
  for (const auto& item : c.items) {
    refs.push_back(item.ref);
    // A negative group number is written as 0, here and for "group_of_ref_3", which is asked
    // whether or not the catalogue holds a ref 3.
    group_of.push_back(json::array({item.ref, std::max(c.GroupOfModel(item.ref), 0)}));
  }
  for (const auto& g : c.groups) {
    groups.push_back({{"label", g.label},
                      {"short_label", g.short_label},
                      {"from_series", g.from_series},
                      {"lumens", g.lumens},
                      {"items", g.items}});
  }
  // The index runs one past the number of groups: two groups are asked for 0, 1 and 2, and a
  // catalogue without groups is still asked for 0.
  for (size_t i = 0; i <= c.groups.size(); ++i) visible.push_back(c.ItemRefsOfGroup(int32_t(i)));
  return {{"item_refs", std::move(refs)},
          {"has_all", c.has_all},
          {"groups", std::move(groups)},
          {"family_count", c.FamilyCount()},
          {"group_of_ref_3", std::max(c.GroupOfModel(3), 0)},
          {"group_of", std::move(group_of)},
          {"visible", std::move(visible)},
          {"first_model", c.FirstModelId()}};
}

// "ref" and "name" must be present, and a missing name throws. "series" and "lumens" fall back to
// an empty text and 0.0, so an item may leave them out.
common_drave::BrandCatalogueItem CatalogueItemFromJson(const json& item) {
  return {Int32Member(item, "ref"), item.at("name").get<std::string>(), item.value("series", std::string()),
          item.value("lumens", 0.0)};
}

// The Info Sheet's ratio text of the four values.
std::string SheetRatio(double rh, double rv, int32_t mh, int32_t mv) {
  // The text is asked of the other dispatcher of lot "L8" by function name, so the scan and the
  // sweep compare what that side really answers. Any error it raises passes through and fails the
  // whole case.
  return RunAmGadgetsLotL8("InfoSheetRatio", {{"ratio_h", rh}, {"ratio_v", rv}, {"matrix_h", mh}, {"matrix_v", mv}})
      .at("text")
      .get<std::string>();
}

// A ratio side as a whole number: rounded or truncated, 0 for a side not above 0, saturated at
// the largest 32-bit value (a stored ratio may be any real).
int32_t CardRatioSide(double side, bool round) {
  // Written as a negated comparison so that NaN, which compares false with everything, also gives
  // 0.
  if (!(side > 0)) return 0;
  const double whole = round ? std::round(side) : std::trunc(side);
  // The limit is tested before the cast, because converting a double beyond the 32-bit range is
  // undefined. So 1.6 gives 2 rounded and 1 truncated, 0.4 gives 0 either way, and 3e9 gives
  // 2147483647.
  return whole >= double(INT32_MAX) ? INT32_MAX : int32_t(whole);
}

// One entry per projector: its names with the probe ids and then with its own lenses, followed by
// its image ratio as three different texts. A projector with two lenses gives five names, and one
// without lenses still gives three.
json ProjectorScanEntry(const common_drave::ProjectorDatabase& db, const common_drave::ProjectorRow& p) {
  std::vector<int32_t> lenses(std::begin(kProbeIds), std::end(kProbeIds));
  for (const common_drave::LensRow* lens : db.LensesOfProjector(p.IdProjector)) lenses.push_back(lens->IdLens);
  json names = json::array();
  for (const int32_t lens : lenses) {
    json parts = AutoNamePartsToJson(common_drave::ComposeAutoName(db, p.IdProjector, lens));
    // The lens id is added beside the name parts because the probe ids need not belong to a lens,
    // and the entry must still say which id was tried.
    parts["lens_id"] = lens;
    names.push_back(std::move(parts));
  }
  return {{"id", p.IdProjector},
          {"brand", p.IdBrand},
          {"names", std::move(names)},
          {"info_ratio", FormatImageRatio(p.ImageRatioH, p.ImageRatioV, p.MatrixH, p.MatrixV)},
          {"card_ratio", CardRatioTextOfSides(p.ImageRatioH, p.ImageRatioV, p.MatrixH, p.MatrixV, true)},
          {"sheet_ratio", SheetRatio(p.ImageRatioH, p.ImageRatioV, p.MatrixH, p.MatrixV)}};
}

// Projectors follow the order of db, and catalogues follow the probe ids and then the brands of
// db, so the output order depends on the row order db hands out.
json DatabaseScan(const common_drave::ProjectorDatabase& db) {
  json projectors = json::array(), catalogues = json::array();
  for (const common_drave::ProjectorRow& p : db.Projectors()) projectors.push_back(ProjectorScanEntry(db, p));
  std::vector<int32_t> brands(std::begin(kProbeIds), std::end(kProbeIds));
  for (const common_drave::LookupRow& brand : db.Brands()) brands.push_back(brand.Id);
  for (const int32_t brand : brands) {
    BrandCatalogue catalogue;
    // Each brand loads into a new catalogue, so nothing of the brand before can remain in it. Only
    // the brand id is passed here, not db.
    LoadBrandCatalogue(catalogue, brand, 0);
    json entry = BrandCatalogueToJson(catalogue);
    entry["brand"] = brand;
    catalogues.push_back(std::move(entry));
  }
  return {{"projectors", std::move(projectors)}, {"catalogues", std::move(catalogues)}};
}

// Runs fixed lists through the same functions as the single cases. Results are stored by position
// without their inputs, so each output list has the length and order of its input list.
json GridSweeps(const json& in) {
  // All four lists are looked up before anything is computed, so a missing key fails the case at
  // once; an empty list is valid and gives an empty result.
  const json& trs = in.at("trs");
  const json& spans = in.at("spans");
  const json& ratios = in.at("ratios");
  const json& renames = in.at("renames");
  json colours = json::array(), gauge = json::array(), mids = json::array(), log_ticks = json::array();
  for (const json& tr : trs) {
    colours.push_back(ColourToJson(common_drave::ThrowRatioSpectralColor(tr.get<double>())));
    gauge.push_back(FormatGaugeRatioText(tr.get<double>()));
  }
  // Checked positional reads: a short element is the library's out-of-range error.
  for (const json& s : spans) {
    const double a = s.at(0), b = s.at(1);
    mids.push_back(common_drave::LensWindowMidTr(a, b));
  }
  for (const json& s : spans) {
    const double a = s.at(0), b = s.at(1);
    log_ticks.push_back(common_drave::LogAxisTicks(a, b));
  }
  json ratio_texts = json::array();
  for (const json& r : ratios) {
    const double rh = r.at(0), rv = r.at(1);
    // The matrix sides go through the 32-bit check, while the ratio sides above are taken as plain
    // doubles and only limited later, in CardRatioSide.
    const int32_t mh = Int32FromJson(r.at(2), "matrix_h"), mv = Int32FromJson(r.at(3), "matrix_v");
    // The card text truncates its sides here, whereas ProjectorScanEntry rounds them: a 1.6 : 1
    // ratio enters the card as 1 : 1 in the sweep and as 2 : 1 in the scan.
    ratio_texts.push_back(json::array({FormatImageRatio(rh, rv, mh, mv), CardRatioTextOfSides(rh, rv, mh, mv, false),
                                       SheetRatio(rh, rv, mh, mv)}));
  }
  json rename_results = json::array(), splits = json::array();
  for (const json& q : renames) {
    // An element is [current, remembered, head, lens]. The model part of the fresh name stays
    // empty, as it does in the single "RenameWithAutoName" case.
    const std::string current = q.at(0).get<std::string>(), remembered = q.at(1).get<std::string>();
    const AutoName fresh{q.at(2).get<std::string>(), "", q.at(3).get<std::string>()};
    rename_results.push_back(AutoNameRenameToJson(current, remembered, fresh));
  }
  // Only the remembered name is split. A second pass over the same list is enough, since the loop
  // above has already thrown for an element that is too short.
  for (const json& q : renames) splits.push_back(AutoNamePartsToJson(common_drave::SplitAutoName(q.at(1).get<std::string>())));
  return {{"colours", std::move(colours)}, {"gauge", std::move(gauge)},     {"mids", std::move(mids)},
          {"log_ticks", std::move(log_ticks)}, {"ratios", std::move(ratio_texts)}, {"renames", std::move(rename_results)},
          {"splits", std::move(splits)}};
}

}  // namespace

// Ratio sides may reach the card as 0, but matrix sides are raised to at least 1, so a stored
// matrix of 0 x -5 is passed on as 1 x 1.
std::string CardRatioTextOfSides(double ratio_h, double ratio_v, int32_t matrix_h, int32_t matrix_v, bool round) {
  return common_drave::mire::CardRatioText(CardRatioSide(ratio_h, round), CardRatioSide(ratio_v, round),
                                           std::max(matrix_h, 1), std::max(matrix_v, 1));
}

// db may be null: only "ComposeAutoName" and "DbScanPg" need it and they refuse without it. Every
// other function works from its input alone.
json DispatchGeneratorLotL8(const std::string& function, const json& in, const common_drave::ProjectorDatabase* db) {
  if (function == "ThrowRatioSpectralColor")
    return {{"rgb", ColourToJson(common_drave::ThrowRatioSpectralColor(FiniteMember(in, "tr")))}};
  // Keys are read one statement at a time, so a missing key is reported in the table's order.
  if (function == "LensWindowMidTr") {
    const double lo = FiniteMember(in, "tr_min"), hi = FiniteMember(in, "tr_max");
    return {{"value", common_drave::LensWindowMidTr(lo, hi)}};
  }
  if (function == "LogAxisTicks") {
    const double lo = FiniteMember(in, "lo"), hi = FiniteMember(in, "hi");
    return {{"ticks", common_drave::LogAxisTicks(lo, hi)}};
  }
  if (function == "FormatThrowRatio") return {{"text", FormatGaugeRatioText(FiniteMember(in, "tr"))}};
  if (function == "FormatImageRatio") {
    const double rh = FiniteMember(in, "ratio_h"), rv = FiniteMember(in, "ratio_v");
    const int32_t mh = Int32Member(in, "matrix_h"), mv = Int32Member(in, "matrix_v");
    const std::string label = FormatImageRatio(rh, rv, mh, mv);
    // The dash label becomes an empty text under "text" and stays a dash under "info", so both
    // ways of showing a missing ratio come from one call.
    return {{"text", label == "-" ? std::string() : label}, {"info", label}};
  }
  if (function == "ComposeAutoName") {
    // The ids are read before db is tested, so a case lacking both a key and a database reports
    // the key.
    const int32_t projector = Int32Member(in, "projector_id"), lens = Int32Member(in, "lens_id");
    if (!db) throw std::runtime_error("ComposeAutoName needs a database");
    return AutoNamePartsToJson(common_drave::ComposeAutoName(*db, projector, lens));
  }
  if (function == "SplitAutoName") return AutoNamePartsToJson(common_drave::SplitAutoName(in.at("name").get<std::string>()));
  if (function == "RenameWithAutoName") {
    const json& fresh = in.at("fresh");
    const AutoName parts{fresh.value("head", std::string()), "", fresh.value("lens", std::string())};
    // "remembered" is read before "current", the reverse of the argument order below, and this
    // decides which missing key is reported first.
    const std::string remembered = in.at("remembered").get<std::string>();
    const std::string current = in.at("current").get<std::string>();
    const json r = AutoNameRenameToJson(current, remembered, parts);
    return r.is_null() ? r : json{{"name", r[0]}, {"remember", r[1]}};
  }
  if (function == "BuildBrandCatalogue") {
    std::vector<common_drave::BrandCatalogueItem> items;
    // Items keep their input order on the way into the catalogue, and one bad item fails the whole
    // case.
    for (const json& item : in.at("items")) items.push_back(CatalogueItemFromJson(item));
    return BrandCatalogueToJson(common_drave::BuildBrandCatalogue(std::move(items)));
  }
  if (function == "DbScanPg") {
    if (!db) throw std::runtime_error("DbScanPg needs a database");
    return DatabaseScan(*db);
  }
  if (function == "GridPg") return GridSweeps(in);
  throw std::runtime_error("generator: no L8 function " + function);
}

}  // namespace talvo
