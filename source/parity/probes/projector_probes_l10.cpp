/*
 * Answers the L10 cases from the projector database: the function name picks a handler, which
 * reads integer ids from the input, runs the catalogue query and returns its result as JSON; an
 * unknown name throws.
 */
#include <stdexcept>
#include <string>

#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projectordatabase/catalog_queries.h"

namespace talvo {

using common_drave::Int32Member;
using nlohmann::json;

namespace {

json ProjectorCycleCase(const json& in, const common_drave::ProjectorDatabase& db) {
  json out = json::array();
  // Entries keep the order of the query, as [Id, Name] pairs, so a change in the cycle's order
  // shows in the result.
  for (const common_drave::CatalogEntry& entry : common_drave::ProjectorCycle(db, Int32Member(in, "brand"))) {
    out.push_back(json::array({entry.Id, entry.Name}));
  }
  return out;
}

json FrameOfCase(const json& in, const common_drave::ProjectorDatabase& db) {
  const int32_t projector = Int32Member(in, "projector");
  const int32_t accessory = Int32Member(in, "accessory");
  const common_drave::FrameRowPair pair = common_drave::FrameOf(db, projector, accessory);
  // Either half missing gives JSON null instead of an object, and the check has to precede the
  // reads through both pointers.
  if (pair.Accessory == nullptr || pair.Frame == nullptr) return nullptr;
  return {{"accessory", pair.Accessory->IdAccessory},
          {"ref", pair.Accessory->Ref},
          {"label", pair.Accessory->Label},
          {"table", pair.Frame->StackMaxTableMount},
          {"ceiling", pair.Frame->StackMaxCeilingMount}};
}

}  // namespace

json DispatchGeneratorLotL10(const std::string& function, const json& input, const common_drave::ProjectorDatabase& db) {
  if (function == "ProjectorCycle") return ProjectorCycleCase(input, db);
  if (function == "FrameOf") return FrameOfCase(input, db);
  throw std::runtime_error("generator: no L10 function " + function);
}

}  // namespace talvo
