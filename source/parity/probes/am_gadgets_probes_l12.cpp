// The Info Sheet's side of lot "L12": the reading of a foreign key stored as text and the
// sheet's display model, built on a drawn area that is never shown.
#include <stdexcept>
#include <string>

#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_stack_probes.h"
#include "ui/am_gadget_info_sheet.h"

namespace talvo {

using nlohmann::json;

namespace {

json InfoSheetCase(const json& in, const common_drave::ProjectorDatabase* db) {
  const int32_t lens = Int32MemberOr(in, "id_lens", 0);
  const int32_t frame_ref = Int32MemberOr(in, "frame_ref", 0);
  const bool loss_shown = BoolMemberOr(in, "loss_shown", false);
  const double live_tr = FiniteMemberOr(in, "live_tr", 0.0);
  const bool live_several = BoolMemberOr(in, "live_several", false);
  const bool quad_pixel = BoolMemberOr(in, "quad_pixel", false);
  const int32_t projector = common_drave::Int32Member(in, "id_projector");
  cinema::InfoSheetArea area;
  return cinema::InfoSheet(&area, db, projector, lens, frame_ref, loss_shown, live_tr, live_several, quad_pixel);
}

}  // namespace

json RunAmGadgetsLotL12(const std::string& function, const json& input, const common_drave::ProjectorDatabase* db) {
  if (function == "ParseId") return common_drave::ParseDecimalDigits(input.at("text").get<std::string>());
  if (function == "InfoSheet") return InfoSheetCase(input, db);
  throw std::runtime_error("am_gadgets: no L12 function " + function);
}

}  // namespace talvo
