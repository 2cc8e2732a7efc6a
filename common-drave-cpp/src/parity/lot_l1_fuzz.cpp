// libFuzzer target: a lot file replayed through the library's own case readers (lot "L1": lens
// formulas, throw windows, lens choice, light loss), as the parity run replays it. Every case
// either gives its output or fails alone; the result document counts every case once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "parity/lot_l1.h"
#include "parity/lot_runner.h"

namespace {

constexpr common_drave::LotTableEntry kTable[] = {{"L1", common_drave::LotL1Handler}};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json document;
  try {
    document = common_drave::ParseLotDocument(text);
  } catch (const std::exception&) {
    return 0;  // not a lot file: the run writes its error document
  }
  nlohmann::json result;
  try {
    result = common_drave::RunParityLot(kTable, "L1", document, "fuzz.json");
  } catch (const std::exception&) {
    return 0;  // a document of the wrong shape
  }
  Check(result.is_object() && result.value("lot", "") == "L1" && !result.contains("error"));
  const auto& cases = result.at("cases");
  Check(cases.is_array());
  Check(result.at("passed").get<int64_t>() + result.at("failed").get<int64_t>() +
            result.at("recorded").get<int64_t>() ==
        static_cast<int64_t>(cases.size()));
  Check(cases.size() == document.value("cases", nlohmann::json::array()).size());
  Check(common_drave::SerializeResultDocument(result).ends_with('\n'));
  return 0;
}
