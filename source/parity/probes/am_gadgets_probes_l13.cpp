// The Calculation Block's side of lot "L13": typed values floored as the gadget floors them,
// the floor of a typed throw ratio, and the preview of a typed request.
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/host_units.h"
#include "optics/lens/throw_rules.h"
#include "parity/parity_json.h"
#include "parity/probe_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "ui/am_gadget_calc_block.h"

namespace talvo {

using common_drave::FiniteMember;
using common_drave::OpticsMode;
using nlohmann::json;

// An unknown function name passes every test below and ends in the throw at the bottom, while a
// missing "mode" key already throws at its own read.
json RunAmGadgetsLotL13(const std::string& function, const json& in) {
  if (function == "FloorCalcBlockInput") {
    const OpticsMode mode = common_drave::OpticsModeFromJson(in.at("mode"));
    const cinema::Int32 kind = cinema::CalcBlockInputKind(mode);
    const double value = FiniteMember(in, "value");
    // Screen width and distance arrive in metres, so they are scaled to centimetres before
    // flooring and back afterwards. Every other mode passes its value unscaled. The scaling has to
    // match on both sides, or the floor is taken in one unit and reported in another.
    return mode == OpticsMode::SW || mode == OpticsMode::L ? cinema::FloorCalcBlockInput(kind, value * kCmPerM) / kCmPerM
                                                           : cinema::FloorCalcBlockInput(kind, value);
  }
  if (function == "FloorThrowRatioInput") return common_drave::FloorThrowRatioInput(FiniteMember(in, "tr"));
  if (function == "HonourRequest") {
    const OpticsMode mode = common_drave::OpticsModeFromJson(in.at("mode"));
    // The four lengths are converted from metres to centimetres here and the two in the answer are
    // divided back. Pixel sizes and lux pass through unchanged.
    const double width = FiniteMember(in, "sw_m") * kCmPerM;
    const double distance = FiniteMember(in, "l_m") * kCmPerM;
    const double pixel = FiniteMember(in, "pixel_mm");
    const double lux = FiniteMember(in, "lux");
    const double width_in = FiniteMember(in, "sw_in_m") * kCmPerM;
    const double pixel_in = FiniteMember(in, "pixel_in_mm");
    const double lux_in = FiniteMember(in, "lux_in");
    const common_drave::HonourRequestResult r =
        common_drave::HonourRequest(mode, width, distance, pixel, lux, width_in, pixel_in, lux_in, kCmPerM);
    // One NaN among the four numbers replaces the whole answer with null, "applies" included, so a
    // caller must accept null as well as an object.
    if (std::isnan(r.width) || std::isnan(r.distance) || std::isnan(r.pixel_size) || std::isnan(r.lux))
      return nullptr;
    return {{"applies", r.applies},
            {"request_width_m", r.width / kCmPerM},
            {"distance_m", r.distance / kCmPerM},
            {"pixel_mm", r.pixel_size},
            {"lux", r.lux}};
  }
  throw std::runtime_error("am_gadgets: no L13 function " + function);
}

}  // namespace talvo
