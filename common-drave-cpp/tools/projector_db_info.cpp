// projector-db-info: opens the projector database the way the plug-in does,
// through the registry, and prints what it found.
//
//   projector-db-info [--plugins DIR | --only DIR] [--json]
//
// --plugins DIR: the plug-in folder's database, then the development copy
//   of the sample database as a further candidate (default: build/plugin).
// --only DIR: the plug-in folder's database alone, so that a missing or
//   unsupported file there shows as such.
// --json: one JSON document instead of the text: the candidates, the
//   registry block, the database's status and schema, its manifest, and
//   every row of the tables in the order the loader reads them.

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "projectordatabase/database_registry.h"
#include "projectordatabase/projector_database.h"
#include "projectordatabase/schema_version.h"

namespace {

namespace fs = std::filesystem;
using namespace common_drave;

// Turns the registry's code into text for both output forms. A new code needs a case here, or it
// prints as "unknown" beside its number.
const char* RegistryStatusText(int32_t status) {
  switch (status) {
    case 0: return "no database asked for yet";
    case 1: return "the database loaded";
    case 2: return "no candidate is a usable file";
    case 3: return "only files of an unsupported schema were found";
    case 4: return "the file is neither a plain SQLite database nor a packed database that opens";
    case 5: return "the load failed";
    default: return "unknown";
  }
}

// These codes are numbered apart from the registry's: success is 0 here but 1 there, and 1 here
// means the file could not be opened. Passing one kind to the other function gives a plausible but
// false text.
const char* DatabaseStatusText(int32_t status) {
  switch (status) {
    case 0: return "ok";
    case 1: return "could not be opened";
    case 2: return "unsupported schema";
    case 3: return "not a database";
    default: return "unknown";
  }
}

// Table names and their columns, through a read-only connection of the database.
void PrintSqliteSchema(const ProjectorDatabase& database) {
  // The connection is this function's to close, and null means that none could be opened. Row
  // counts can still be printed then, as they come from memory.
  sqlite3* db = database.OpenConnection();
  if (!db) {
    std::printf("SQLite schema: cannot open a connection\n");
    return;
  }
  std::printf("SQLite schema:\n");
  // The names are collected first, so the first statement is finished before the column queries
  // reuse its pointer.
  std::vector<std::string> tables;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &statement,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      // SQLite's text pointer lasts only until the next step or finalize, so the name is copied
      // into a string at once.
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
  }
  // Also reached when the prepare failed; finalizing a null statement does nothing, and the list
  // of tables is then empty.
  sqlite3_finalize(statement);
  for (const std::string& table : tables) {
    std::string columns;
    statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &statement, nullptr) == SQLITE_OK) {
      // Parameters count from 1, columns from 0. The length -1 reads up to the NUL, and
      // SQLITE_TRANSIENT makes SQLite keep its own copy.
      sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!columns.empty()) columns += ", ";
        columns += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      }
    }
    sqlite3_finalize(statement);
    // If the column query could not be prepared, the table is still listed, with empty brackets.
    std::printf("  %s (%s)\n", table.c_str(), columns.c_str());
  }
  // Comes after the last finalize, because sqlite3_close refuses a connection that still has open
  // statements.
  sqlite3_close(db);
}

// Counts the rows held in memory and runs no SQL, so the numbers show what the loader kept,
// whereas PrintSqliteSchema shows what the file declares.
void PrintRowCounts(const ProjectorDatabase& db) {
  const std::pair<const char*, std::size_t> counts[] = {
      {"Brands", db.Brands().size()},
      {"Series", db.Series().size()},
      {"ChassisColor", db.ChassisColors().size()},
      {"LensMounting", db.LensMountings().size()},
      {"ChipTechnology", db.ChipTechnologies().size()},
      {"LampType", db.LampTypes().size()},
      {"LensType", db.LensTypes().size()},
      {"AccessoryType", db.AccessoryTypes().size()},
      {"FrameType", db.FrameTypes().size()},
      {"Projectors", db.Projectors().size()},
      {"Lenses", db.Lenses().size()},
      {"Relations", db.Relations().size()},
      {"Accessories", db.Accessories().size()},
      {"RelationAccessories", db.RelationAccessories().size()},
      {"ProjectorAccessories", db.ProjectorAccessories().size()},
      {"AccessoryFrame", db.AccessoryFrames().size()},
      {"RelationAccessoryConflict", db.RelationAccessoryConflicts().size()},
      {"PbrMaterial", db.PbrMaterials().size()},
      {"Model3DMaterial", db.Model3DMaterials().size()},
  };
  std::printf("Rows loaded:\n");
  // The longest name, RelationAccessoryConflict, has 25 characters, so a width of 26 keeps the
  // counts in one column.
  for (const auto& [table, count] : counts) std::printf("  %-26s %zu\n", table, count);
}

using Json = nlohmann::ordered_json;

// Starting from an explicit array makes an empty table print as [] and not as null. The same holds
// for the tables that TableRows fills itself. A braced list of pairs that start with a string
// becomes a JSON object.
Json LookupRows(const std::vector<LookupRow>& rows) {
  Json out = Json::array();
  for (const LookupRow& r : rows) out.push_back({{"Id", r.Id}, {"Label", r.Label}});
  return out;
}

// The ordered JSON type keeps keys as they are inserted, so the order of the statements below is
// the order of the output. Moving a block changes the document for whoever compares two of them.
Json TableRows(const ProjectorDatabase& db) {
  Json tables;
  tables["Brands"] = LookupRows(db.Brands());
  tables["ChassisColor"] = LookupRows(db.ChassisColors());
  tables["LensMounting"] = LookupRows(db.LensMountings());
  // The ordered type stores its members in a vector, so adding another key to tables may move them
  // and leave this reference dangling. Each such reference is therefore filled before the next
  // table is added; keep to that when adding one.
  Json& series = tables["Series"] = Json::array();
  for (const SeriesRow& r : db.Series()) {
    series.push_back({{"IdSerie", r.IdSerie}, {"IdBrand", r.IdBrand}, {"Label", r.Label}});
  }
  tables["ChipTechnology"] = LookupRows(db.ChipTechnologies());
  tables["LampType"] = LookupRows(db.LampTypes());
  tables["LensType"] = LookupRows(db.LensTypes());
  tables["AccessoryType"] = LookupRows(db.AccessoryTypes());
  Json& projectors = tables["Projectors"] = Json::array();
  // The keys follow the order written here, which differs from the struct: ChipSizeL and
  // StackHeightWNF come late. IdChipTechnology and IdLampType print as strings because the row
  // keeps the column's text, while the other identifiers print as numbers.
  for (const ProjectorRow& r : db.Projectors()) {
    projectors.push_back({{"IdProjector", r.IdProjector},
                          {"IdBrand", r.IdBrand},
                          {"Label", r.Label},
                          {"Ref", r.Ref},
                          {"MatrixH", r.MatrixH},
                          {"MatrixV", r.MatrixV},
                          {"Width", r.Width},
                          {"Height", r.Height},
                          {"Depth", r.Depth},
                          {"Model3DName", r.Model3DName},
                          {"StackMaxWNF", r.StackMaxWNF},
                          {"IdChipTechnology", r.IdChipTechnology},
                          {"ChipSizeD", r.ChipSizeD},
                          {"IdLampType", r.IdLampType},
                          {"LumensNormalISO", r.LumensNormalISO},
                          {"LumensNormalANSI", r.LumensNormalANSI},
                          {"LumensEcoISO", r.LumensEcoISO},
                          {"LumensEcoANSI", r.LumensEcoANSI},
                          {"ImageRatioH", r.ImageRatioH},
                          {"ImageRatioV", r.ImageRatioV},
                          {"Weight", r.Weight},
                          {"PowerNormal220", r.PowerNormal220},
                          {"PowerEco220", r.PowerEco220},
                          {"HasQuadPixelDrive", r.HasQuadPixelDrive},
                          {"IdPbrMaterial", r.IdPbrMaterial},
                          {"RefreshRate", r.RefreshRate},
                          {"ContrastRatio", r.ContrastRatio},
                          {"VInclination", r.VInclination},
                          {"HInclination", r.HInclination},
                          {"PowerStrike220", r.PowerStrike220},
                          {"ChipSizeL", r.ChipSizeL},
                          {"StackHeightWNF", r.StackHeightWNF},
                          {"IdChassisColor", r.IdChassisColor},
                          {"IdLensMounting", r.IdLensMounting},
                          {"IdSerie", r.IdSerie}});
  }
  Json& lenses = tables["Lenses"] = Json::array();
  // Missing values aren't turned into null: a lens without a weight prints -1.0, the row's
  // default, and one without a material prints 0.
  for (const LensRow& r : db.Lenses()) {
    lenses.push_back({{"IdLens", r.IdLens},
                      {"Ref", r.Ref},
                      {"Label", r.Label},
                      {"Model3DName", r.Model3DName},
                      {"IdBrand", r.IdBrand},
                      {"Weight", r.Weight},
                      {"IdPbrMaterial", r.IdPbrMaterial},
                      {"IdLensType", r.IdLensType},
                      {"MinFValue", r.MinFValue},
                      {"MaxFValue", r.MaxFValue},
                      {"LuminosityLoss", r.LuminosityLoss}});
  }
  Json& relations = tables["Relations"] = Json::array();
  for (const RelationRow& r : db.Relations()) {
    // The polygon goes out twice, as the column's text and as the parsed points, so a text that
    // gave no points shows up beside an empty array. The array is made anew for each relation,
    // which is why it can be moved into the row.
    Json points = Json::array();
    for (const auto& [x, y] : r.ImageCirclePoints) points.push_back({{"x", x}, {"y", y}});
    relations.push_back({{"IdProjector", r.IdProjector},
                         {"IdLens", r.IdLens},
                         {"CommercialRatioMin", r.CommercialRatioMin},
                         {"CommercialRatioMax", r.CommercialRatioMax},
                         {"FormulaRatioLWSW", r.FormulaRatioLWSW},
                         {"FormulaRatioLTSW", r.FormulaRatioLTSW},
                         {"FormulaRatioLWL", r.FormulaRatioLWL},
                         {"FormulaRatioLTL", r.FormulaRatioLTL},
                         {"ImageCirclePolygon", r.ImageCirclePolygon},
                         {"ImageCirclePoints", std::move(points)},
                         {"IsDefault", r.IsDefault},
                         {"CenterLensX", r.CenterLensX},
                         {"CenterLensY", r.CenterLensY},
                         {"PriorityLensesRange", r.PriorityLensesRange},
                         {"LuminosityLossW", r.LuminosityLossW},
                         {"LuminosityLossT", r.LuminosityLossT}});
  }
  Json& accessories = tables["Accessories"] = Json::array();
  for (const AccessoryRow& r : db.Accessories()) {
    accessories.push_back({{"IdAccessory", r.IdAccessory},
                           {"Label", r.Label},
                           {"Ref", r.Ref},
                           {"IdAccessoryType", r.IdAccessoryType},
                           {"IdBrand", r.IdBrand},
                           {"Model3DName", r.Model3DName},
                           {"IdPbrMaterial", r.IdPbrMaterial},
                           {"Weight", r.Weight}});
  }
  Json& relation_accessories = tables["RelationAccessories"] = Json::array();
  // These rows have no identifier of their own; the projector, lens and accessory together name
  // the entry.
  for (const RelationAccessoryRow& r : db.RelationAccessories()) {
    relation_accessories.push_back(
        {{"IdProjector", r.IdProjector}, {"IdLens", r.IdLens}, {"IdAccessory", r.IdAccessory}});
  }
  Json& projector_accessories = tables["ProjectorAccessories"] = Json::array();
  for (const ProjectorAccessoryRow& r : db.ProjectorAccessories()) {
    projector_accessories.push_back({{"IdProjector", r.IdProjector}, {"IdAccessory", r.IdAccessory}});
  }
  // FrameType stands here, apart from the other lookup tables, to keep its place in the loading
  // order, just before the frames that refer to it.
  tables["FrameType"] = LookupRows(db.FrameTypes());
  Json& frames = tables["AccessoryFrame"] = Json::array();
  for (const AccessoryFrameRow& r : db.AccessoryFrames()) {
    frames.push_back({{"IdAccessory", r.IdAccessory},
                      {"IdFrameType", r.IdFrameType},
                      {"StackMaxTableMount", r.StackMaxTableMount},
                      {"StackMaxCeilingMount", r.StackMaxCeilingMount},
                      {"StackHeight", r.StackHeight}});
  }
  Json& conflicts = tables["RelationAccessoryConflict"] = Json::array();
  // ConflictType goes out as its bare number, 1 or 2 as explained at the row's struct.
  for (const RelationAccessoryConflictRow& r : db.RelationAccessoryConflicts()) {
    conflicts.push_back({{"IdProjector", r.IdProjector},
                         {"IdLens", r.IdLens},
                         {"IdAccessory", r.IdAccessory},
                         {"ConflictType", r.ConflictType}});
  }
  Json& materials = tables["PbrMaterial"] = Json::array();
  // A texture id of 0 means no texture, and -1.0 in roughness or metalness means no value;
  // EmissiveIntensity differs, with 1.0 as its default.
  for (const PbrMaterialRow& r : db.PbrMaterials()) {
    materials.push_back({{"IdPbrMaterial", r.IdPbrMaterial},
                         {"Label", r.Label},
                         {"AlbedoTextureId", r.AlbedoTextureId},
                         {"AlbedoColor", r.AlbedoColor},
                         {"NormalTextureId", r.NormalTextureId},
                         {"RoughnessTextureId", r.RoughnessTextureId},
                         {"RoughnessValue", r.RoughnessValue},
                         {"MetalnessTextureId", r.MetalnessTextureId},
                         {"MetalnessValue", r.MetalnessValue},
                         {"OcclusionTextureId", r.OcclusionTextureId},
                         {"EmissiveTextureId", r.EmissiveTextureId},
                         {"EmissiveColor", r.EmissiveColor},
                         {"EmissiveIntensity", r.EmissiveIntensity}});
  }
  Json& slots = tables["Model3DMaterial"] = Json::array();
  // An IdPbrMaterialOn of 0 means that the slot names no separate material for the lit state.
  for (const Model3DMaterialRow& r : db.Model3DMaterials()) {
    slots.push_back({{"Model3DName", r.Model3DName},
                     {"SlotIndex", r.SlotIndex},
                     {"SlotName", r.SlotName},
                     {"IdPbrMaterial", r.IdPbrMaterial},
                     {"IdPbrMaterialOn", r.IdPbrMaterialOn}});
  }
  return tables;
}

// The registry block, and for a database that loaded its status, schema,
// manifest and rows; "database" is null when none loaded.
Json Report(const ProjectorDatabaseRegistry& registry, const ProjectorDatabase* database) {
  Json report;
  // This reference must be finished with before "registry" is added below, for the same reason as
  // those in TableRows.
  Json& candidates = report["candidates"] = Json::array();
  for (const fs::path& location : registry.Locations()) candidates.push_back(location.string());
  // Written whether or not a database loaded, with codes beside their texts, so a failed load
  // still tells its cause.
  report["registry"] = {{"status", registry.Status()},
                        {"status_text", RegistryStatusText(registry.Status())},
                        {"database_status", registry.DatabaseStatus()},
                        {"database_status_text", DatabaseStatusText(registry.DatabaseStatus())},
                        {"schema", FormatSchemaVersion(registry.Schema())},
                        {"generation", registry.Generation()},
                        {"path", registry.Path().string()}};
  if (!database) {
    // The key stays present as null, so a reader can test it without checking whether it exists.
    report["database"] = nullptr;
    return report;
  }
  // A reference into the database object, which the caller keeps alive during the call.
  const DatabaseManifest& manifest = database->Manifest();
  // The schema appears both from the database and from its manifest, so a disagreement between the
  // two can be seen.
  report["database"] = {{"status", database->Status()},
                        {"schema", FormatSchemaVersion(database->Schema())},
                        {"manifest",
                         {{"version", manifest.version},
                          {"sha256", manifest.sha256},
                          {"size_bytes", manifest.size_bytes},
                          {"encrypted", manifest.encrypted},
                          {"schema", FormatSchemaVersion(manifest.schema)},
                          {"payload_hash", manifest.payload_hash},
                          {"payload_bytes", manifest.payload_bytes}}},
                        {"tables", TableRows(*database)}};
  return report;
}

const char* const kUsage = "usage: projector-db-info [--plugins DIR | --only DIR] [--json]\n";

}  // namespace

// Returns 0 when a database loaded, 1 when none did and 2 for wrong arguments, the same in text
// and JSON mode.
int main(int argc, char** argv) {
  fs::path plugins = "build/plugin";
  bool only = false;
  bool json = false;
  bool folder_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Only one folder option is accepted. A second one, or one without a value after it, falls
    // through to the usage text.
    if ((arg == "--plugins" || arg == "--only") && i + 1 < argc && !folder_given) {
      plugins = argv[++i];
      // arg still views the flag, although i has moved on to the folder.
      only = arg == "--only";
      folder_given = true;
    } else if (arg == "--json") {
      json = true;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }

  std::vector<fs::path> locations;
  std::error_code ec;
  // Added without a check that the file exists, so a missing one is still listed among the
  // candidates.
  locations.push_back(fs::absolute(plugins, ec) / "modules" / "common_drave" / "data" / "db" / "projectors.db.enc");
  const fs::path development = DefaultProjectorDatabasePath();
  // The development copy comes second and is listed only if it exists. With --only it is left out,
  // so it can't stand in for the plug-in folder's file.
  if (!only && !development.empty() && fs::exists(development, ec)) locations.push_back(development);

  ProjectorDatabaseRegistry& registry = GetProjectorDatabaseRegistry();
  // The locations must be set before Acquire, which works from them. The status, schema and path
  // are read after it, because until then the registry has only its initial state to report.
  registry.SetLocations(locations);
  // Kept until main returns, since the manifest reference and the row vectors used below belong to
  // this object.
  const auto database = registry.Acquire();
  if (json) {
    // Texts that are not UTF-8 are shown with replacement characters.
    const std::string text = Report(registry, database.get()).dump(2, ' ', false, Json::error_handler_t::replace);
    // Invalid UTF-8 would make the default dump throw, and the report would be lost over one bad
    // text.
    std::printf("%s\n", text.c_str());
    return database ? 0 : 1;
  }

  // The registry's side is printed before the test for a database, so a failed load still shows
  // where it looked and why it failed.
  std::printf("Candidates:\n");
  for (const fs::path& location : registry.Locations()) std::printf("  %s\n", location.string().c_str());
  std::printf("Registry status: %d (%s)\n", registry.Status(), RegistryStatusText(registry.Status()));
  std::printf("Database status: %d (%s)\n", registry.DatabaseStatus(), DatabaseStatusText(registry.DatabaseStatus()));
  std::printf("Registry schema: %s\n", FormatSchemaVersion(registry.Schema()).c_str());
  // The cast makes the argument match %llu whatever integer type the registry uses.
  std::printf("Generation: %llu\n", static_cast<unsigned long long>(registry.Generation()));
  std::printf("Path: %s\n", registry.Path().string().c_str());
  if (!database) return 1;

  std::printf("File schema: %s\n", FormatSchemaVersion(database->Schema()).c_str());
  const DatabaseManifest& manifest = database->Manifest();
  std::printf("Manifest: version=%s sha256=%s size_bytes=%llu encrypted=%d schema=%s\n", manifest.version.c_str(),
              manifest.sha256.c_str(), static_cast<unsigned long long>(manifest.size_bytes),
              manifest.encrypted ? 1 : 0, FormatSchemaVersion(manifest.schema).c_str());
  // Reads the file's tables through a new connection, so a table that the loader doesn't read
  // appears here but not in the counts that follow.
  PrintSqliteSchema(*database);
  PrintRowCounts(*database);
  return 0;
}
