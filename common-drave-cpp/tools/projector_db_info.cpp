// projector-db-info: opens the projector database the way the plug-in does,
// through the registry, and prints what it found.
//
//   projector-db-info [--plugins DIR]     (default: build/plugin)

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "projectordatabase/database_registry.h"
#include "projectordatabase/projector_database.h"
#include "projectordatabase/schema_version.h"

namespace {

namespace fs = std::filesystem;
using namespace common_drave;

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
  sqlite3* db = database.OpenConnection();
  if (!db) {
    std::printf("SQLite schema: cannot open a connection\n");
    return;
  }
  std::printf("SQLite schema:\n");
  std::vector<std::string> tables;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &statement,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
  }
  sqlite3_finalize(statement);
  for (const std::string& table : tables) {
    std::string columns;
    statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &statement, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!columns.empty()) columns += ", ";
        columns += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      }
    }
    sqlite3_finalize(statement);
    std::printf("  %s (%s)\n", table.c_str(), columns.c_str());
  }
  sqlite3_close(db);
}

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
  for (const auto& [table, count] : counts) std::printf("  %-26s %zu\n", table, count);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path plugins = "build/plugin";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--plugins" && i + 1 < argc) {
      plugins = argv[++i];
    } else {
      std::fprintf(stderr, "usage: projector-db-info [--plugins DIR]\n");
      return 2;
    }
  }

  std::vector<fs::path> locations;
  std::error_code ec;
  locations.push_back(fs::absolute(plugins, ec) / "modules" / "common_drave" / "data" / "db" / "projectors.db.enc");
  const fs::path development = DefaultProjectorDatabasePath();
  if (!development.empty() && fs::exists(development, ec)) locations.push_back(development);

  ProjectorDatabaseRegistry& registry = GetProjectorDatabaseRegistry();
  registry.SetLocations(locations);
  std::printf("Candidates:\n");
  for (const fs::path& location : registry.Locations()) std::printf("  %s\n", location.string().c_str());

  const auto database = registry.Acquire();
  std::printf("Registry status: %d (%s)\n", registry.Status(), RegistryStatusText(registry.Status()));
  std::printf("Database status: %d (%s)\n", registry.DatabaseStatus(), DatabaseStatusText(registry.DatabaseStatus()));
  std::printf("Registry schema: %s\n", FormatSchemaVersion(registry.Schema()).c_str());
  std::printf("Generation: %llu\n", static_cast<unsigned long long>(registry.Generation()));
  std::printf("Path: %s\n", registry.Path().string().c_str());
  if (!database) return 1;

  std::printf("File schema: %s\n", FormatSchemaVersion(database->Schema()).c_str());
  const DatabaseManifest& manifest = database->Manifest();
  std::printf("Manifest: version=%s sha256=%s size_bytes=%llu encrypted=%d schema=%s\n", manifest.version.c_str(),
              manifest.sha256.c_str(), static_cast<unsigned long long>(manifest.size_bytes),
              manifest.encrypted ? 1 : 0, FormatSchemaVersion(manifest.schema).c_str());
  PrintSqliteSchema(*database);
  PrintRowCounts(*database);
  return 0;
}
