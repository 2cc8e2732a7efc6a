// make-packed-database: builds the projector database and writes it twice,
// each with its manifest beside it: as a plain SQLite file and packed into
// the container that the plug-in ships. The base tables come from their SQL
// file; ProjectorDatabaseWriter brings them to the newest layout (adding the
// tables and columns of its upgrades, with their seed rows) and sets the
// schema version; then the data statements fill the tables.
//
//   make-packed-database --base-tables F --sql F --schema S --version V
//                        --packed OUT.enc --plain OUT.db

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "projectordatabase/manifest_writer.h"
#include "projectordatabase/database_manifest.h"
#include "projectordatabase/database_writer.h"
#include "projectordatabase/packed_database.h"
#include "projectordatabase/schema_version.h"

namespace {

namespace fs = std::filesystem;
using namespace common_drave;

// ParseOptions accepts the options only when none of these fields is empty, so the later steps
// don't test them again.
struct Options {
  fs::path base_tables;
  fs::path sql;
  std::string schema;
  std::string version;
  fs::path packed;
  fs::path plain;
};

// Options come in pairs. The argument after a flag is taken as its value even if it looks like a
// flag itself, and a repeated flag keeps its last value.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) {
      *error = "missing value after " + std::string(flag);
      return false;
    }
    const char* value = argv[++i];
    if (flag == "--base-tables") {
      options->base_tables = value;
    } else if (flag == "--sql") {
      options->sql = value;
    } else if (flag == "--schema") {
      options->schema = value;
    } else if (flag == "--version") {
      options->version = value;
    } else if (flag == "--packed") {
      options->packed = value;
    } else if (flag == "--plain") {
      options->plain = value;
    } else {
      *error = "unknown option " + std::string(flag);
      return false;
    }
  }
  if (options->base_tables.empty() || options->sql.empty() || options->schema.empty() ||
      options->version.empty() || options->packed.empty() || options->plain.empty()) {
    *error = "--base-tables, --sql, --schema, --version, --packed and --plain are all required";
    return false;
  }
  // The version must come back from parsing and formatting as the same text, so the schema that
  // gets set is the one that was typed.
  const SchemaVersion schema = ParseSchemaVersion(options->schema);
  if (FormatSchemaVersion(schema) != options->schema) {
    *error = "--schema takes major.minor, e.g. 1.10, not " + options->schema;
    return false;
  }
  return true;
}

// Binary mode keeps line ends and other bytes as they are in the file. An empty file is read as
// empty text and is no error.
bool ReadText(const fs::path& path, std::string* text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path.string();
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read " + path.string();
    return false;
  }
  return true;
}

// Writes to a temporary file beside the target, then renames it over the target.
bool WriteFileReplacing(const fs::path& path, const void* data, std::size_t size, std::string* error) {
  // With no parent folder in the path nothing sets ec, so the check below passes.
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) {
    *error = "cannot create folder " + path.parent_path().string() + ": " + ec.message();
    return false;
  }
  // A name in the target's own folder keeps the rename within one directory, and an interrupted
  // write leaves the old target as it was.
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the test, because buffered bytes may fail to reach the disk only when they are
    // flushed. A failed open shows up here too.
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      *error = "cannot write " + temporary.string();
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    // This call overwrites ec, so the reason for the failed rename is gone when the message is
    // built.
    fs::remove(temporary, ec);
    *error = "cannot rename " + temporary.string() + " to " + path.string();
    return false;
  }
  return true;
}

// Runs SQL text on the database file through a connection of its own.
bool ExecOnFile(const fs::path& path, const std::string& sql, const char* what, std::string* error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(SqlitePathText(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    *error = "cannot open " + path.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite can hand back a connection even when opening fails, and it must still be closed;
    // closing a null one does nothing. The error text belongs to the connection, so it is copied
    // first.
    sqlite3_close(db);
    return false;
  }
  char* message = nullptr;
  // sqlite3_exec stops at the first failing statement; what ran before it outside a transaction
  // stays in the file.
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) *error = std::string(what) + " failed: " + (message ? message : sqlite3_errmsg(db));
  // The message is SQLite's own allocation and needs its free function, which accepts null.
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

// The companion files go too, since SQLite could apply a leftover journal or WAL to a new database
// of the same name. A file that isn't there is no error.
void RemoveDatabaseFiles(const fs::path& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path.string() + suffix, ec);
}

// Builds the database in a file beside the plain output and returns its bytes.
bool BuildDatabase(const Options& options, const std::string& base_tables, const std::string& data,
                   const fs::path& building, std::vector<uint8_t>* image, std::string* error) {
  std::error_code ec;
  if (building.has_parent_path()) fs::create_directories(building.parent_path(), ec);
  // Starts from nothing, so that the base tables don't meet those of an interrupted run. A folder
  // that could not be created shows up when ExecOnFile opens the file.
  RemoveDatabaseFiles(building);
  if (!ExecOnFile(building, base_tables, "the base tables", error)) return false;

  ProjectorDatabaseWriter writer(building);
  const SchemaVersion schema = ParseSchemaVersion(options.schema);
  Status written = writer.Open();
  // The version is set only after a successful Open; otherwise Open's failure is the one reported.
  if (written) written = writer.SetSchemaVersion(schema.major, schema.minor);
  if (!written) {
    *error = "the writer failed: " + written.message();
    return false;
  }
  for (const std::string& note : writer.UpgradeNotes()) std::printf("make-packed-database: %s\n", note.c_str());
  writer.Close();

  // The writer leaves the file in WAL mode; a WAL image opens neither from
  // memory (the packed copy) nor read-only without its companion files.
  if (!ExecOnFile(building, "PRAGMA foreign_keys=ON;" + data + "\nPRAGMA journal_mode=DELETE;", "the data",
                  error)) {
    return false;
  }
  std::ifstream in(building, std::ios::binary);
  image->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that fails to open sets failbit, not badbit; the empty image catches that case.
  if (in.bad() || image->empty()) {
    *error = "cannot read " + building.string();
    return false;
  }
  return true;
}

// The manifest has one fixed name per folder, so each output needs its own folder to keep its own
// manifest.
bool WriteManifestBeside(const fs::path& path, const std::string& version, std::string* error) {
  const fs::path manifest = path.parent_path() / kManifestFileName;
  if (const Status written = WriteManifestFile(path, manifest, version, false); !written) {
    *error = "cannot write " + manifest.string() + ": " + written.message();
    return false;
  }
  return true;
}

}  // namespace

// Returns 2 for wrong arguments, 1 for a failed step and 0 when both outputs and their manifests
// are written. An output finished before a failure stays in place.
int main(int argc, char** argv) {
  Options options;
  std::string error;
  std::string base_tables;
  std::string data;
  std::vector<uint8_t> image;
  std::vector<uint8_t> packed;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "make-packed-database: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: make-packed-database --base-tables F --sql F --schema S --version V "
                 "--packed OUT.enc --plain OUT.db\n");
    return 2;
  }
  // Built beside the plain output, so the previous one stays until the rename below.
  const fs::path building = options.plain.string() + ".building";
  std::error_code ec;
  if (!ReadText(options.base_tables, &base_tables, &error) || !ReadText(options.sql, &data, &error) ||
      !BuildDatabase(options, base_tables, data, building, &image, &error)) {
    std::fprintf(stderr, "make-packed-database: %s\n", error.c_str());
    RemoveDatabaseFiles(building);
    return 1;
  }
  fs::rename(building, options.plain, ec);
  if (ec) {
    std::fprintf(stderr, "make-packed-database: cannot rename %s to %s: %s\n", building.string().c_str(),
                 options.plain.string().c_str(), ec.message().c_str());
    RemoveDatabaseFiles(building);
    return 1;
  }
  // Comes after the rename because it is given the output's final path.
  if (!WriteManifestBeside(options.plain, options.version, &error)) {
    std::fprintf(stderr, "make-packed-database: %s\n", error.c_str());
    return 1;
  }
  // Packs the bytes read back from the finished file, so the packed copy and the plain one hold
  // the same database.
  if (const Status packed_image = PackDatabaseImage(image, &packed); !packed_image) {
    std::fprintf(stderr, "make-packed-database: cannot pack the database: %s\n", packed_image.message().c_str());
    return 1;
  }
  // The manifest is written only once the packed file is in place.
  if (!WriteFileReplacing(options.packed, packed.data(), packed.size(), &error) ||
      !WriteManifestBeside(options.packed, options.version, &error)) {
    std::fprintf(stderr, "make-packed-database: %s\n", error.c_str());
    return 1;
  }
  std::printf("make-packed-database: %zu bytes -> %s, %zu bytes packed -> %s\n", image.size(),
              options.plain.string().c_str(), packed.size(), options.packed.string().c_str());
  return 0;
}
