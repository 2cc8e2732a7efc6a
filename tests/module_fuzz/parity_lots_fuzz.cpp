// The lot files of the module-side lots (L2 to L18) through their real handlers, with the
// module loaded in the host as the parity run has it: the lot's name on the first line, then
// the lot document. Every document the runner takes gives a result document it can write.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "cinema/host_app.h"
#include "module_fuzz_session.h"
#include "parity/calc_parity.h"
#include "parity/lot_runner.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvo::fuzzing::StartModuleOrAbort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) return -1;
  const std::string lot(text.substr(0, line_end));
  text.remove_prefix(line_end + 1);
  // Only the lots of the module's side with the number of a lot file, L1 having a target of its own.
  bool known = false;
  for (const common_drave::LotTableEntry& entry : talvo::LotTable())
    known = known || (lot == entry.name && lot[0] == 'L' && lot != "L1");
  if (!known) return -1;
  try {
    const nlohmann::json document = common_drave::ParseLotDocument(text);
    const nlohmann::json result = talvo::RunParityLot(lot, document, "fuzz.json");
    (void)common_drave::SerializeResultDocument(result);
  } catch (const std::exception&) {
    // A document of the wrong shape: the parity run writes its error document.
  }
  cinema::host::RunMainThreadJobs();
  return 0;
}
