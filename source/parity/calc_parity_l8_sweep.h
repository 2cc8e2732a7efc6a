// The "DbScan" case of lot "L8": fixed sweeps of inputs, built here, through the projector
// object's cases, the gadget file's cases and the lot's probes, with every projector and brand
// of the shared database, answered as one object.
#pragma once

#include <nlohmann/json.hpp>

namespace talvo {

// {"db", "pg", "am", "gradient", "lux", "lux_text", "ranges", "solo", "groups"}; "no shared
// database" when none can be loaded. An error of any step ends the sweep with that error.
nlohmann::json RunDbScanSweep();

// count + 1 numbers a (b / a)^(i / count), i = 0 to count.
nlohmann::json GeometricSeriesToJson(double a, double b, int count);

}  // namespace talvo
