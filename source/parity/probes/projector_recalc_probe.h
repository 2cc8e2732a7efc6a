// The projector object's own recalculation driven from a case: a probe projector loaded into a
// scratch projector, FillCalcBlock run on it, and the outcome read from its parameters and its
// calculation block, in metres.
#pragma once

#include <nlohmann/json.hpp>

namespace talvo {

// {"context", "inputs" (with "target_drag")} to the whole outcome of a recalculation: widths,
// distances, ratio range, pixel size, lux, requests, lumens, lens loss and count, status and
// displayed matrix. A second pass from sentinels tells whether the width request and the lens
// count are written.
nlohmann::json RunRecalculateOpticsProbe(const nlohmann::json& input);
// {"context", "inputs"} to {"sw_wanted_m", "lux"} of the calculation block.
nlohmann::json RunCalcBlockLuxProbe(const nlohmann::json& request);

}  // namespace talvo
