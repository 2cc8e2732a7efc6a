// A lot file is outside input: parse it as the parity run does, replay it through a
// handler that echoes each case's input, and serialise the result.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "parity/lot_runner.h"

namespace {

nlohmann::json EchoHandler(const std::string&, const nlohmann::json& input) { return input; }

constexpr common_drave::LotTableEntry kTable[] = {{"F", EchoHandler}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const nlohmann::json document = common_drave::ParseLotDocument(text);
    const nlohmann::json result = common_drave::RunParityLot(kTable, "F", document, "fuzz.json");
    (void)common_drave::SerializeResultDocument(result);
  } catch (const std::exception&) {
    // A refused document becomes the run's error document; nothing else to check here.
  }
  return 0;
}
