// The benchmark database: 5,000 projectors, 10 lenses each (50,000 relations with 32-point
// image circles and two formulas), 500 lenses and 10,000 accessories, written as a plain SQLite
// file.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench_database {

namespace fs = std::filesystem;

// Fills a new SQLite file with made-up projector data whose values derive from row numbers, so
// each run yields the same rows. Generate lays down the schema, then inserts brands, projectors,
// lenses, relations and accessories inside one transaction; the relations tie projector ids to
// lens ids through arithmetic on the counts below. ScratchDatabase wraps this in a temporary
// folder that lives as long as the object. Check turns a failed step into an exception.
inline constexpr int kProjectors = 5000;
inline constexpr int kLensesPerProjector = 10;
inline constexpr int kLenses = 500;
inline constexpr int kAccessories = 10000;
inline constexpr int kCirclePoints = 32;

// Column order matters here: the inserts into Brands, Lenses, Relations and Accessories name no
// columns, so a column added or moved must be matched in their VALUES lists.
inline constexpr const char* kSchema = R"(
CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT);
CREATE TABLE Series (IdSerie INTEGER PRIMARY KEY, IdBrand INTEGER, Label TEXT);
CREATE TABLE Projectors (IdProjector INTEGER PRIMARY KEY, IdBrand INTEGER, Label TEXT, Ref TEXT, MatrixH INTEGER,
  MatrixV INTEGER, Width REAL, Height REAL, Depth REAL, Model3DName TEXT, StackMaxWNF INTEGER, IdChipTechnology TEXT,
  ChipSizeD REAL, IdLampType TEXT, LumensNormalISO REAL, LumensNormalANSI REAL, LumensEcoISO REAL, LumensEcoANSI REAL,
  ImageRatioH REAL, ImageRatioV REAL, Weight REAL, PowerNormal220 REAL, PowerEco220 REAL, HasQuadPixelDrive INTEGER,
  IdPbrMaterial INTEGER, RefreshRate REAL, ContrastRatio INTEGER, VInclination REAL, HInclination REAL,
  PowerStrike220 REAL, ChipSizeL REAL, StackHeightWNF REAL, IdChassisColor INTEGER, IdLensMounting INTEGER,
  IdSerie INTEGER);
CREATE TABLE Lenses (IdLens INTEGER PRIMARY KEY, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL,
  IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL);
CREATE TABLE Relations (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL, CommercialRatioMin REAL,
  CommercialRatioMax REAL, FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT,
  ImageCirclePolygon TEXT, IsDefault INTEGER NOT NULL DEFAULT 0, CenterLensX REAL, CenterLensY REAL,
  PriorityLensesRange INTEGER NOT NULL DEFAULT 0, LuminosityLossW REAL, LuminosityLossT REAL,
  PRIMARY KEY (IdProjector, IdLens));
CREATE TABLE Accessories (IdAccessory INTEGER PRIMARY KEY, Label TEXT, Ref TEXT, IdAccessoryType INTEGER,
  IdBrand INTEGER, Model3DName TEXT, IdPbrMaterial INTEGER, Weight REAL);
PRAGMA user_version = 1010;
)";

inline void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

inline void Exec(sqlite3* db, const char* sql) {
  Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
}

// Traces an ellipse as a JSON array of x/y objects, without repeating the first point at the end.
// The seed varies the half-axes in steps of 0.001, from 0.7 to 0.796 across and 0.45 to 0.538 up.
// Seed 31 gives 0.731 and 0.481, so the text starts at x 0.7310, y 0.0000 and reaches x 0.0000, y
// 0.4810 at k = 8.
inline std::string CirclePolygon(int seed) {
  std::string text = "[";
  for (int k = 0; k < kCirclePoints; ++k) {
    const double a = 6.283185307179586 * k / kCirclePoints;
    char point[80];
    std::snprintf(point, sizeof point, "%s{\"x\":%.4f,\"y\":%.4f}", k ? "," : "", (0.7 + 0.001 * (seed % 97)) *
                  std::cos(a), (0.45 + 0.001 * (seed % 89)) * std::sin(a));
    text += point;
  }
  return text + "]";
}

// The parent folder must exist, and the file must not already hold these tables, since a plain
// CREATE TABLE fails on an existing one and throws.
inline void Generate(const fs::path& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.string().c_str(), &db) == SQLITE_OK, "cannot create the benchmark database");
  // This has to run before BEGIN, because SQLite does not change these settings inside a
  // transaction. Without a journal there is no rollback, which a throwaway file can do without.
  Exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
  Exec(db, kSchema);
  // Without a single enclosing transaction, every insert would commit on its own and the build
  // would slow down greatly.
  Exec(db, "BEGIN");
  Exec(db, "INSERT INTO Brands VALUES (1, 'Aurora Lumen'), (2, 'Borealis Vision'), (3, 'Cirrus Projection')");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, "
                     "Model3DName, StackMaxWNF, IdChipTechnology, LumensNormalISO, LumensNormalANSI, ImageRatioH, "
                     "ImageRatioV, Weight, HasQuadPixelDrive, ContrastRatio, IdChassisColor, IdLensMounting, IdSerie) "
                     "VALUES (?1, ?2, 'Model ' || ?1, 'REF-' || ?1, 1920, 1200, 0.5, 0.2, 0.6, 'body_' || ?1, 2, '1', "
                     "?3, ?3 * 0.97, 16, 10, 20.5, ?1 % 2, 20000, 1, 1, ?2)",
                     -1, &s, nullptr);
  for (int i = 1; i <= kProjectors; ++i) {
    sqlite3_bind_int(s, 1, i);
    // Brands rotate with the id: projector 3 gets brand 1, projector 4 gets brand 2. The statement
    // reuses this value as the series id.
    sqlite3_bind_int(s, 2, 1 + i % 3);
    sqlite3_bind_double(s, 3, 5000 + i % 35000);
    Check(sqlite3_step(s) == SQLITE_DONE, "projector insert");
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db,
                     "INSERT INTO Lenses VALUES (?1, 'LENS-' || ?1, 'Lens ' || ?1, 'lens_' || ?1, 1 + ?1 % 3, 2.5, 4, "
                     "1, 1.8, 2.4)",
                     -1, &s, nullptr);
  for (int i = 1; i <= kLenses; ++i) {
    sqlite3_bind_int(s, 1, i);
    Check(sqlite3_step(s) == SQLITE_DONE, "lens insert");
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db,
                     "INSERT INTO Relations VALUES (?1, ?2, 1.2, 2.4, '1,2+0,002*SW', NULL, NULL, 'RACINE(4+0,001*L)', "
                     "?3, ?4, 0, 0.1, 0, 0.05, 0.1)",
                     -1, &s, nullptr);
  for (int p = 1; p <= kProjectors; ++p) {
    for (int k = 0; k < kLensesPerProjector; ++k) {
      const std::string polygon = CirclePolygon(p * 31 + k);
      sqlite3_bind_int(s, 1, p);
      // Steps of 50 modulo 500 give ten different lenses per projector: projector 1 gets 8, 58, up
      // to 458. An eleventh would come back to 8 and break the primary key of Relations, so change
      // the counts and this step together.
      sqlite3_bind_int(s, 2, 1 + (p * 7 + k * 50) % kLenses);
      // SQLite must take its own copy, as the string dies at the end of each pass while the
      // statement keeps its binding.
      sqlite3_bind_text(s, 3, polygon.c_str(), -1, SQLITE_TRANSIENT);
      // Marks exactly one relation per projector as the default, the first.
      sqlite3_bind_int(s, 4, k == 0);
      Check(sqlite3_step(s) == SQLITE_DONE, "relation insert");
      sqlite3_reset(s);
    }
  }
  // Each statement is finalized before its pointer is reused; one left open would also make
  // sqlite3_close refuse to close.
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db,
                     "INSERT INTO Accessories VALUES (?1, 'Accessory ' || ?1, 'ACC-' || ?1, 1 + ?1 % 3, 1 + ?1 % 3, "
                     "'acc_' || ?1, 5, 3.5)",
                     -1, &s, nullptr);
  for (int i = 1; i <= kAccessories; ++i) {
    sqlite3_bind_int(s, 1, i);
    Check(sqlite3_step(s) == SQLITE_DONE, "accessory insert");
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

// The benchmark database generated into a private folder, removed with it.
struct ScratchDatabase {
  fs::path folder;
  fs::path file;
  explicit ScratchDatabase(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "_XXXXXX")).string();
    // mkdtemp overwrites the trailing X characters in place, so it needs a writable buffer, and
    // the folder's real name is known only afterwards.
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    folder = pattern;
    file = folder / "projectors.db";
    Generate(file);
  }
  ~ScratchDatabase() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing, which would end the program
    // from inside a destructor.
    fs::remove_all(folder, ec);
  }
  // A copy would name the same folder, and whichever object died first would delete it under the
  // other.
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;
};

}  // namespace bench_database
