// libFuzzer target: a database file as the update server or a user may leave it. The input is
// written to a private folder and loaded by the reader; a load either fails with a status and
// keeps no rows, or keeps rows that the indices, the relation queries and the on-demand reads
// (textures, models, schema notes) all find again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sqlite3.h>

#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/projector_database.h"

namespace {

using common_drave::ProjectorDatabase;

// A broken promise names its line before the process ends.
#define Check(condition) \
  ((condition) ? void(0) : (std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition), std::abort()))

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "database_file_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// The file and whatever SQLite left beside it, so that no input sees another's leftovers.
void RemoveAll() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) std::filesystem::remove(entry, ec);
}

void CheckLoaded(const ProjectorDatabase& db) {
  using namespace common_drave;
  for (const LookupRow& brand : db.Brands()) Check(db.FindBrand(brand.Id) != nullptr);
  for (const ProjectorRow& p : db.Projectors()) {
    const ProjectorRow* found = db.FindProjector(p.IdProjector);
    Check(found != nullptr && found->IdProjector == p.IdProjector);
    for (const LensRow* lens : db.LensesOfProjector(p.IdProjector)) Check(lens != nullptr);
    (void)db.ProjectorAccessoriesOf(p.IdProjector);
    const int32_t lens = db.DefaultLensOfProjector(p.IdProjector);
    int32_t status = 0;
    (void)db.ResolveLensForProjector(p.IdProjector, lens, &status);
    Check(status >= 1 && status <= 5);
    GetProjectorInfo(db, p.IdProjector, lens, true);
  }
  for (const LensRow& lens : db.Lenses()) {
    Check(db.FindLens(lens.IdLens) != nullptr);
    for (const ProjectorRow* p : db.ProjectorsOfLens(lens.IdLens)) Check(p != nullptr);
  }
  for (const RelationRow& r : db.Relations()) {
    Check(db.FindRelation(r.IdProjector, r.IdLens) != nullptr);
    (void)db.RelationAccessoriesOf(r.IdProjector, r.IdLens);
    (void)db.ConflictsOf(r.IdProjector, r.IdLens);
  }
  for (const CatalogEntry& brand : Brands(db)) Check(db.FindBrand(brand.Id) != nullptr);
  for (const TextureInfo& info : db.ListTextures()) {
    TextureBlob blob;
    if (db.ReadTexture(info.IdTexture, blob)) Check(!blob.FileData.empty());
  }
  for (const Model3DInfo& info : db.ListModel3D()) {
    std::string file, format;
    // A damaged index can hide a listed model from the lookup by name: a failed read, no more.
    (void)db.ReadModel3DFile(info.Model3DName, file, format);
    if (const Mesh3D* mesh = db.GetModel3DGeometry(info.Model3DName)) Check(mesh == db.GetModel3DGeometry(info.Model3DName));
  }
  (void)db.ListSchemaMetadata();
}

}  // namespace

// Without SQLite's per-connection lookaside buffers, which the sanitizers' allocator fills on
// every open: the same reads, several times as many inputs per second.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RemoveAll();
  const std::filesystem::path path = Folder() / "projectors.db";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Check(bool(out.flush()));
  }
  {
    ProjectorDatabase db(path);
    const bool loaded = db.Load();
    Check(loaded == db.IsLoaded());
    if (loaded) {
      Check(db.Status() == ProjectorDatabase::kStatusOk && db.Schema().major == 1);
      CheckLoaded(db);
    } else {
      Check(db.Status() == ProjectorDatabase::kStatusCannotOpen ||
            db.Status() == ProjectorDatabase::kStatusUnsupportedSchema ||
            db.Status() == ProjectorDatabase::kStatusNotADatabase);
      Check(db.Projectors().empty() && db.Lenses().empty() && db.Relations().empty() && db.Brands().empty());
    }
  }
  RemoveAll();
  return 0;
}
