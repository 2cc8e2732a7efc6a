/*
 * Routes a case by its function name to a probe and hands back that probe's JSON. Names that need
 * no case database are answered first; the others share one in-memory database, built from the
 * case's own document and reused while consecutive cases carry the same one. Failures leave as
 * exceptions whose text names the function or the database.
 */
#include "parity/calc_parity_l12.h"

#include <memory>
#include <stdexcept>

#include "catalog/catalog_lookups.h"
#include "parity/calc_parity_l12_probes.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_stack_probes.h"
#include "projectordatabase/catalog_queries.h"

namespace talvo {

using common_drave::Int32Member;
using nlohmann::json;

namespace {

// Touched only on the thread that runs the lot.
struct CaseDatabaseCache {
  std::string text;
  std::unique_ptr<common_drave::ProjectorDatabase> database;
};

CaseDatabaseCache& Cache() {
  static CaseDatabaseCache cache;
  return cache;
}

json PublishedLumensOf(const json& input) {
  // The same figure by two routes, the generator's and the library's, so that a difference between
  // them shows in one result.
  return {{"lumens", DispatchGeneratorLotL12("PublishedLumens", input, nullptr)},
          {"report_lumens", common_drave::PublishedLumens(LumensRowFromJson(input))}};
}

json ParseForeignKey(const json& input) {
  return {{"id", RunAmGadgetsLotL12("ParseId", input, nullptr)},
          {"id_spec_card", DispatchGeneratorLotL12("SpecParseId", input, nullptr)}};
}

json DefaultLensOf(const common_drave::ProjectorDatabase& db, const json& input) {
  int32_t lens = 0;
  double tr_min = 0.0;
  DefaultLensForProjector(db, Int32Member(input, "id_projector"), &lens, &tr_min);
  return {{"id_lens", lens}, {"tr_min", tr_min}};
}

}  // namespace

const common_drave::ProjectorDatabase* LoadCaseDatabase(const json& input) {
  if (!input.is_object() || !input.contains("database")) return nullptr;
  const std::string text = common_drave::CompactJson(input["database"]);
  CaseDatabaseCache& cache = Cache();
  // The pointer test covers the first call, when nothing has been loaded yet.
  if (cache.database && cache.text == text) return cache.database.get();
  auto database = std::make_unique<common_drave::ProjectorDatabase>(std::filesystem::path());
  // Loading into a local means that a throw here leaves both cache fields untouched.
  if (const common_drave::Status loaded = database->LoadFromJson(text); !loaded)
    throw std::runtime_error("database: " + loaded.message());
  // This destroys the previous database, so pointers returned for an earlier document dangle from
  // here on.
  cache.database = std::move(database);
  cache.text = text;
  return cache.database.get();
}

json HandleCaseSetL12(const std::string& function, const json& input) {
  if (function == "PublishedLumens") return PublishedLumensOf(input);
  if (function == "CommercialWindowOf") return DispatchGeneratorLotL12("CommercialWindow", input, nullptr);
  if (function == "ParseForeignKey") return ParseForeignKey(input);
  if (function == "DbScan") return BuildDbScanSnapshot();
  // Runs before the remaining names are checked, so an unknown name without a database is reported
  // as a missing database.
  const common_drave::ProjectorDatabase* db = LoadCaseDatabase(input);
  if (!db) throw std::runtime_error(function + ": the case carries no database");
  if (function == "BrandsForMenu") return DispatchGeneratorLotL12("Brands", input, db);
  if (function == "DefaultLensForProjector") return DefaultLensOf(*db, input);
  if (function == "OnProjectorPicked") {
    return ProbeProjectorPick(*db, Int32Member(input, "id_projector"), Int32MemberOr(input, "current_lens_id", 0));
  }
  if (function == "SpecSheetOf") {
    return ProbeSpecSheet(*db, Int32Member(input, "id_projector"), Int32MemberOr(input, "id_lens", 0),
                          BoolMemberOr(input, "quad_pixel", false), 0);
  }
  throw std::runtime_error("unknown or Blender-only function: " + function);
}

}  // namespace talvo
