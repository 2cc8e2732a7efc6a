/*
 * Replays the lot cases about the projector database: its update feed, its forced download, its
 * spec rules and a snapshot of its tables. HandleCaseSetL10 chooses the case by name, and the
 * helpers gather values from the database services into JSON. The "Env" snapshot takes one shared
 * database pointer and hands it down, so its table reports describe the same loaded database.
 * Unlike the calculation cases, "Env" and "ForceUpdate" depend on what is installed and on the
 * update service, so their results can differ between machines.
 */
#include "parity/calc_parity_l10.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "catalog/catalog_lookups.h"
#include "database/database_update.h"
#include "geometry/mesh3d.h"
#include "networkconfig/network_settings.h"
#include "networkconfig/url.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/database_registry.h"
#include "projectordatabase/database_service.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using nlohmann::json;

namespace {

// Paths go into the result as UTF-8, whatever the system's code page.
std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  // u8string yields char8_t, which does not convert to std::string directly, so the bytes are
  // copied one by one through the iterators.
  return {text.begin(), text.end()};
}

// Addresses and network errors without user-info or query credentials.
std::string FeedUrl(int32_t channel) {
  return common_drave::RedactUrl(common_drave::BuildDatabaseFeedUrl(common_drave::ResolveServerBaseUrl(), channel));
}

// Finding a file and having a database loaded are reported separately, since db comes from the
// caller while the scan looks at the registry's locations. A null db gives "loaded" false and zero
// counts, and the schema is tested only when the scan found a file.
json DatabaseEntry(const std::shared_ptr<const common_drave::ProjectorDatabase>& db) {
  const common_drave::DatabaseScanResult scan =
      common_drave::FindUsableDatabase(common_drave::GetProjectorDatabaseRegistry().Locations());
  const bool found = scan.status == 0;
  const std::filesystem::path shared_path = PathFromWide(GetProjectorDatabasePath());
  return {{"found", found},
          {"resolved", found ? PathText(scan.path) : std::string()},
          {"shared_path", PathText(shared_path)},
          {"loaded", db != nullptr},
          {"version", common_drave::ReadInstalledDatabaseVersion(shared_path)},
          {"schema_supported", found && common_drave::IsSupportedDatabaseFile(scan.path)},
          {"projectors", db ? db->Projectors().size() : 0},
          {"brands", db ? db->Brands().size() : 0}};
}

json VersionCheckEntry() {
  const DatabaseStatus status = CheckDatabaseStatus();
  // The error text may quote an address inside a longer message, so it goes through the text form
  // of the redaction.
  return {{"ok", status.ok},
          {"has_update", status.has_update},
          {"requires_plugin_update", status.needs_newer_plugin},
          {"local", status.local_version},
          {"remote", status.remote_version},
          {"error", common_drave::RedactUrlsInText(status.error)}};
}

json CyclesEntry(const common_drave::ProjectorDatabase& db) {
  // The three fixed ids come first to record what the lookup gives for ids outside the usual
  // brands, followed by the brands in table order.
  std::vector<int32_t> brands = {0, -1, 999999};
  for (const common_drave::LookupRow& brand : db.Brands()) brands.push_back(brand.Id);
  json cycles = json::array();
  for (const int32_t brand : brands) {
    cycles.push_back({{"brand", brand}, {"items", DispatchGeneratorLotL10("ProjectorCycle", {{"brand", brand}}, db)}});
  }
  return cycles;
}

json ModelEntry(const common_drave::ProjectorDatabase& db, int32_t projector) {
  // An accessory that is in both the projector's own list and the full table is queried twice, so
  // its frame can appear twice in "frames".
  std::vector<int32_t> accessories = {0, -1, 999999};
  for (const auto* row : db.ProjectorAccessoriesOf(projector)) accessories.push_back(row->IdAccessory);
  for (const common_drave::AccessoryRow& row : db.Accessories()) accessories.push_back(row.IdAccessory);
  json frames = json::array();
  for (const int32_t accessory : accessories) {
    json frame = DispatchGeneratorLotL10("FrameOf", {{"projector", projector}, {"accessory", accessory}}, db);
    // Null frames are dropped, so positions in "frames" do not match positions in the list of ids
    // tried.
    if (!frame.is_null()) frames.push_back(std::move(frame));
  }
  // Lens 0 is tried first, so a projector without lenses still gets one entry in "accessories".
  std::vector<int32_t> lenses = {0};
  for (const auto* lens : db.LensesOfProjector(projector)) lenses.push_back(lens->IdLens);
  json by_lens = json::array();
  for (const int32_t lens : lenses) {
    json rows = json::array();
    for (const AccessoryConflict& entry : ListAccessoriesWithConflicts(db, projector, lens)) {
      rows.push_back(json::array({entry.IdAccessory, entry.conflict}));
    }
    by_lens.push_back({{"lens", lens}, {"rows", std::move(rows)}});
  }
  return {{"id", projector}, {"frames", std::move(frames)}, {"accessories", std::move(by_lens)}};
}

// Waits for a running download before forcing its own, but for no longer than 120 seconds; after
// that it goes ahead anyway. The steady clock keeps the limit unaffected by changes to the system
// time.
json ForceUpdateCase() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int64_t waited_ms = 0;
  while (common_drave::IsDatabaseDownloadRunning() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    // Counts nominal sleeps, not measured time: three polls report 300 even if the system woke the
    // thread late.
    waited_ms += 100;
  }
  std::string version, error;
  bool needs_newer_plugin = false;
  const bool ok = ForceUpdate(&version, &error, &needs_newer_plugin);
  // Fetched after the update, so "loaded" and "projectors" describe the state the update left,
  // whether or not it succeeded.
  const auto db = GetSharedProjectorDatabase();
  return {{"ok", ok},
          {"version", ok ? version : std::string()},
          {"error", ok ? std::string() : common_drave::RedactUrlsInText(error)},
          {"waited_ms", waited_ms},
          {"requires_plugin_update", needs_newer_plugin},
          {"on_disk", common_drave::ReadInstalledDatabaseVersion(PathFromWide(GetProjectorDatabasePath()))},
          {"loaded", db != nullptr},
          {"projectors", db ? db->Projectors().size() : 0}};
}

json ModelExtentsCase(const json& input) {
  common_drave::Mesh3D mesh = common_drave::MakeMesh3D();
  for (const json& vertex : input.at("vertices")) {
    mesh.vertices.push_back(common_drave::DravePointFromJson(vertex));
  }
  const common_drave::ModelExtents extents = common_drave::ComputeModelExtents(mesh);
  // The corners are written even when "valid" is false, so a reader must check that flag first.
  return {{"valid", extents.Valid},
          {"min", common_drave::DravePointToJson(extents.Min)},
          {"max", common_drave::DravePointToJson(extents.Max)}};
}

}  // namespace

// The match is exact and case-sensitive: "beta" raises "unknown channel beta".
int32_t ParseDatabaseChannel(const json& input) {
  const std::string text = input.at("channel").get<std::string>();
  if (text == "Beta") return common_drave::kDatabaseChannelBeta;
  if (text == "Production") return common_drave::kDatabaseChannelProduction;
  throw std::runtime_error("unknown channel " + text);
}

json BuildEnvironmentSnapshot() {
  // Holding the shared pointer for the whole function keeps the tables alive while the cycles and
  // models are read from them.
  const auto db = GetSharedProjectorDatabase();
  json out = {{"db", DatabaseEntry(db)},
              {"feed",
               {{"prod", FeedUrl(common_drave::kDatabaseChannelProduction)},
                {"beta", FeedUrl(common_drave::kDatabaseChannelBeta)}}},
              {"version_check", VersionCheckEntry()}};
  // Without a database the "cycles" and "models" keys are absent, not empty arrays; the feed and
  // version check are still reported.
  if (!db) return out;
  out["cycles"] = CyclesEntry(*db);
  json models = json::array();
  for (const common_drave::ProjectorRow& row : db->Projectors()) models.push_back(ModelEntry(*db, row.IdProjector));
  out["models"] = std::move(models);
  return out;
}

json HandleCaseSetL10(const std::string& function, const json& input) {
  if (function == "Env") return BuildEnvironmentSnapshot();
  if (function == "ForceUpdate") return ForceUpdateCase();
  if (function == "DatabaseFeedUrl") return {{"value", FeedUrl(ParseDatabaseChannel(input))}};
  if (function == "DatabaseChannelPath") {
    return {{"value", std::string(common_drave::DatabaseChannelName(ParseDatabaseChannel(input)))}};
  }
  if (function == "IsUnknownSpec") {
    return {{"value", common_drave::IsUnknownSpec(input.at("value").get<double>(), input.at("zero_too").get<bool>())}};
  }
  if (function == "SpecValue") {
    return {{"value", common_drave::SpecValue(input.at("value").get<double>(), input.at("missing").get<double>(),
                                              input.at("zero_too").get<bool>())}};
  }
  if (function == "ComputeModelExtents") return ModelExtentsCase(input);
  throw std::runtime_error("no L10 function " + function);
}

}  // namespace talvo
