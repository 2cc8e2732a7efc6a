// A probe case's records are outside input: any JSON text read as a relation row, a lens
// window, a window list and a mode name, and the same for each member of an object.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "parity/probe_json.h"

namespace {

void ReadAs(const nlohmann::json& value) {
  const auto attempt = [](auto read) {
    try {
      read();
    } catch (const std::exception&) {
      // Refused input fails its case only.
    }
  };
  attempt([&] { (void)common_drave::ProbeRelationRowFromJson(value); });
  attempt([&] { (void)common_drave::LensWindowFromJson(value); });
  attempt([&] { (void)common_drave::LensWindowListFromJson(value); });
  attempt([&] { (void)common_drave::OpticsModeFromJson(value); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  ReadAs(value);
  if (value.is_structured())
    for (const nlohmann::json& member : value) ReadAs(member);
  return 0;
}
