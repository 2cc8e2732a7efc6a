// Loads arbitrary text as a catalogue document and checks that every row the
// load kept is found again through the indices and the relation queries.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/projector_database.h"

namespace {

// Aborts in builds with NDEBUG too, where assert would vanish; the fuzzer records the abort as a
// crash.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace common_drave;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The path is a placeholder, as the rows come from the text; the load is expected to leave
  // Path() empty.
  ProjectorDatabase db{std::filesystem::path("unused")};
  const Status load = db.LoadFromJson(text);
  const bool loaded = load.ok();
  const std::string& error = load.message();
  Check(db.Path().empty());
  Check(loaded == db.IsLoaded());
  if (!loaded) {
    // This is the one failure message allowed, and a failed load must leave no rows behind.
    Check(error == "not a JSON object");
    Check(db.Projectors().empty() && db.Lenses().empty() && db.Relations().empty());
    return 0;
  }
  for (const ProjectorRow& p : db.Projectors()) {
    const ProjectorRow* found = db.FindProjector(p.IdProjector);
    Check(found != nullptr && found->IdProjector == p.IdProjector);
    // The result is dropped: the call is made to see that odd digit text does not crash it.
    ParseDecimalDigits(p.IdChipTechnology);
    ParseDecimalDigits(p.IdLampType);
    const double lumens = PublishedLumens(p);
    Check(lumens == 0.0 || lumens == p.LumensNormalISO || lumens == p.LumensNormalANSI);
    for (const LensRow* lens : db.LensesOfProjector(p.IdProjector)) Check(lens != nullptr);
    GetProjectorInfo(db, p.IdProjector, db.DefaultLensOfProjector(p.IdProjector), true);
  }
  for (const RelationRow& r : db.Relations()) {
    // Only presence is checked, so two rows with the same pair of ids may resolve to either one.
    Check(db.FindRelation(r.IdProjector, r.IdLens) != nullptr);
    const RatioWindow w = CommercialThrowWindow(r.CommercialRatioMin, r.CommercialRatioMax);
    // A NaN bound would fail these comparisons, so they also prove that the window holds real
    // numbers.
    Check(w.lo >= 0.01 && w.hi >= w.lo);
  }
  for (const CatalogEntry& brand : Brands(db)) Check(db.FindBrand(brand.Id) != nullptr);
  return 0;
}
