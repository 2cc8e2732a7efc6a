// A lot file is outside input: parse it as the parity run does, replay it through a
// handler that echoes each case's input, and serialise the result; the result file's text
// written as the cases run (their outputs streamed) is the tree's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "parity/lot_runner.h"

namespace {

nlohmann::json EchoHandler(const std::string&, const nlohmann::json& input) { return input; }

void Emit(const nlohmann::json& value, common_drave::JsonSink& out) {
  if (value.is_object()) {
    out.BeginObject();
    for (const auto& [key, member] : value.items()) {
      out.Key(key);
      Emit(member, out);
    }
    out.End();
  } else if (value.is_array()) {
    out.BeginArray();
    for (const nlohmann::json& element : value) Emit(element, out);
    out.End();
  } else {
    out.Value(value);
  }
}

bool EchoStream(const std::string&, const nlohmann::json& input, common_drave::JsonSink& out) {
  Emit(input, out);
  return true;
}

constexpr common_drave::LotTableEntry kTable[] = {{"F", EchoHandler}};
constexpr common_drave::LotStreamEntry kStreams[] = {{"F", EchoStream}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const nlohmann::json document = common_drave::ParseLotDocument(text);
    const nlohmann::json result = common_drave::RunParityLot(kTable, "F", document, "fuzz.json");
    const std::string tree = common_drave::SerializeResultDocument(result);
    if (common_drave::WriteParityLot(kTable, kStreams, "F", document, "fuzz.json") != tree) std::abort();
  } catch (const std::exception&) {
    // A refused document becomes the run's error document; nothing else to check here.
  }
  return 0;
}
