// make-packed-database: builds the projector database from its SQL source and
// writes it twice, each with its manifest beside it: as a plain SQLite file
// and packed into the container that the plug-in ships.
//
//   make-packed-database --sql F --version V --packed OUT.enc --plain OUT.db

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "networkconfig/manifest_writer.h"
#include "projectordatabase/database_manifest.h"
#include "projectordatabase/packed_database.h"

namespace {

namespace fs = std::filesystem;
using namespace common_drave;

struct Options {
  fs::path sql;
  std::string version;
  fs::path packed;
  fs::path plain;
};

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) {
      *error = "missing value after " + std::string(flag);
      return false;
    }
    const char* value = argv[++i];
    if (flag == "--sql") {
      options->sql = value;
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
  if (options->sql.empty() || options->version.empty() || options->packed.empty() || options->plain.empty()) {
    *error = "--sql, --version, --packed and --plain are all required";
    return false;
  }
  return true;
}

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
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) {
    *error = "cannot create folder " + path.parent_path().string() + ": " + ec.message();
    return false;
  }
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      *error = "cannot write " + temporary.string();
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    *error = "cannot rename " + temporary.string() + " to " + path.string();
    return false;
  }
  return true;
}

// Runs the SQL on an in-memory database and returns its serialized image.
bool BuildImage(const std::string& sql, std::vector<uint8_t>* image, std::string* error) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    *error = "cannot open an in-memory database";
    sqlite3_close(db);
    return false;
  }
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    *error = std::string("the SQL failed: ") + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
    return false;
  }
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  if (!bytes || size <= 0) {
    *error = "cannot serialize the database";
    sqlite3_free(bytes);
    sqlite3_close(db);
    return false;
  }
  image->assign(bytes, bytes + size);
  sqlite3_free(bytes);
  sqlite3_close(db);
  return true;
}

bool WriteWithManifest(const fs::path& path, const std::vector<uint8_t>& bytes, const std::string& version,
                       std::string* error) {
  if (!WriteFileReplacing(path, bytes.data(), bytes.size(), error)) return false;
  const fs::path manifest = path.parent_path() / kManifestFileName;
  std::string manifest_error;
  if (!WriteManifestFile(path, manifest, version, false, &manifest_error)) {
    *error = "cannot write " + manifest.string() + ": " + manifest_error;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  std::string sql;
  std::vector<uint8_t> image;
  std::vector<uint8_t> packed;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "make-packed-database: %s\n", error.c_str());
    std::fprintf(stderr, "usage: make-packed-database --sql F --version V --packed OUT.enc --plain OUT.db\n");
    return 2;
  }
  if (!ReadText(options.sql, &sql, &error) || !BuildImage(sql, &image, &error) ||
      !WriteWithManifest(options.plain, image, options.version, &error)) {
    std::fprintf(stderr, "make-packed-database: %s\n", error.c_str());
    return 1;
  }
  if (!PackDatabaseImage(image, &packed, &error)) {
    std::fprintf(stderr, "make-packed-database: cannot pack the database: %s\n", error.c_str());
    return 1;
  }
  if (!WriteWithManifest(options.packed, packed, options.version, &error)) {
    std::fprintf(stderr, "make-packed-database: %s\n", error.c_str());
    return 1;
  }
  std::printf("make-packed-database: %zu bytes -> %s, %zu bytes packed -> %s\n", image.size(),
              options.plain.string().c_str(), packed.size(), options.packed.string().c_str());
  return 0;
}
