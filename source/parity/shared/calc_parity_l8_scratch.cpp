/*
 * Builds a private copy of the default database and writes one case's rows into it. Three objects
 * use the copy in turn: a scoped reader looks up the brand, a writer inserts the rows, and a fresh
 * reader loads the finished file for the caller. The order matters because the brand id must be
 * known before the projector and lens rows that carry it are inserted. Checked steps go through
 * RequireScratchStep, with the step's name and a detail text.
 */
#include "parity/shared/calc_parity_l8_scratch.h"

#include <string>
#include <system_error>

#include "parity/shared/calc_parity_l7_scratch.h"
#include "parity/shared/calc_parity_scratch_folder.h"
#include "projectordatabase/database_writer.h"

namespace talvo {

using nlohmann::json;

namespace {

// Process-wide, main thread only; not shared with lot L7's counter.
int32_t g_scratch_counter = 0;

// SQLite keeps "-wal" and "-shm" files next to a database in WAL mode, and stale ones beside a new
// copy could be taken for its own. Errors land in ec and are ignored here; if the main file could
// not be removed, the copy that follows reports it.
void RemoveScratchFiles(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(std::filesystem::path(path.string() + "-wal"), ec);
  std::filesystem::remove(std::filesystem::path(path.string() + "-shm"), ec);
}

// The id of the last brand of the label in label order; 0 when none has it.
int32_t FindBrand(const common_drave::ProjectorDatabase& db, const std::string& label) {
  int32_t id = 0;
  for (const common_drave::LookupRow& brand : db.Brands()) {
    if (brand.Label == label) id = brand.Id;
  }
  return id;
}

}  // namespace

L8ScratchDatabase BuildL8ScratchDatabase(const json& input) {
  ++g_scratch_counter;
  L8ScratchDatabase out;
  out.path = ParityScratchFolder() / ("talvo_parity_l8_" + std::to_string(g_scratch_counter) + ".db");
  RemoveScratchFiles(out.path);
  const std::filesystem::path source = common_drave::DefaultProjectorDatabasePath();
  std::error_code ec;
  // With copy_options::none an existing target is an error, so an old database is never silently
  // reused.
  std::filesystem::copy_file(source, out.path, std::filesystem::copy_options::none, ec);
  RequireScratchStep(!ec, "copy of " + source.string(), ec.message());

  const std::string brand_label = input.value("brand_label", std::string());
  int32_t brand = 0;
  {
    // The scope ends this reader before the writer opens the same file; only the brand id outlives
    // it.
    common_drave::ProjectorDatabase copy(out.path);
    RequireScratchStep(copy.Load(), "load", std::to_string(copy.Status()));
    if (!brand_label.empty()) brand = FindBrand(copy, brand_label);
  }

  common_drave::ProjectorDatabaseWriter writer(out.path);
  const common_drave::Status opened = writer.Open();
  RequireScratchStep(opened.ok(), "open", opened.message());
  // With an empty label brand stays 0, and the rows below are inserted with that 0.
  if (!brand_label.empty() && brand == 0) {
    const common_drave::Result<int32_t> new_brand = writer.InsertBrand(brand_label);
    // A failed insert becomes -1, which the check for ids from 1 up rejects; the projector and the
    // lens use the same pattern.
    brand = new_brand.value_or(-1);
    RequireScratchStep(brand >= 1, "brand", new_brand.message());
  }
  common_drave::ProjectorRow projector;
  projector.IdBrand = brand;
  projector.Label = input.value("projector_label", std::string());
  projector.Ref = input.value("projector_ref", std::string());
  const common_drave::Result<int32_t> new_projector = writer.InsertProjector(projector);
  out.projector_id = new_projector.value_or(-1);
  RequireScratchStep(out.projector_id >= 1, "projector", new_projector.message());
  if (input.value("has_lens", false)) {
    common_drave::LensRow lens;
    lens.IdBrand = brand;
    lens.Label = input.value("lens_label", std::string());
    lens.Ref = input.value("lens_ref", std::string());
    const common_drave::Result<int32_t> new_lens = writer.InsertLens(lens);
    out.lens_id = new_lens.value_or(-1);
    RequireScratchStep(out.lens_id >= 1, "lens", new_lens.message());
  }
  writer.Close();

  out.database = std::make_shared<common_drave::ProjectorDatabase>(out.path);
  const bool loaded = out.database->Load();
  RequireScratchStep(loaded, "load", std::to_string(out.database->Status()));
  return out;
}

}  // namespace talvo
