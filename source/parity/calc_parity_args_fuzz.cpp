// libFuzzer target: the parity run's scan of the host's command line. The input is the
// arguments separated by NUL bytes (an argument of the single byte 0x01 stands for a null
// pointer). A run is pending exactly when the first "-vt_calc_parity" with three arguments after
// it names a lot; the scan never runs one before the host has started.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parity/calc_parity.h"
#include "parity/calc_parity_l10.h"
#include "parity/calc_parity_l12.h"
#include "parity/calc_parity_l8.h"
#include "parity/calc_parity_lots.h"
#include "parity/probes/projector_probe_lots.h"

// The lots' handlers live in the whole module, which a fuzz build leaves out; the scan never
// calls them.
namespace talvo {
#define TALVO_UNREACHED_LOT(name)                                  \
  nlohmann::json name(const std::string&, const nlohmann::json&) { \
    throw std::logic_error(#name " is not in this program");       \
  }
TALVO_UNREACHED_LOT(LotAdapterHandler)
TALVO_UNREACHED_LOT(DispatchGeneratorLotL2)
TALVO_UNREACHED_LOT(LotL3Handler)
TALVO_UNREACHED_LOT(DispatchGeneratorLotL4)
TALVO_UNREACHED_LOT(DispatchGeneratorLotL5)
TALVO_UNREACHED_LOT(LotL6Handler)
TALVO_UNREACHED_LOT(LotL7Handler)
TALVO_UNREACHED_LOT(HandleCaseSetL8)
TALVO_UNREACHED_LOT(HandleCaseSetL10)
TALVO_UNREACHED_LOT(HandleCaseSetL11)
TALVO_UNREACHED_LOT(HandleCaseSetL12)
TALVO_UNREACHED_LOT(HandleCaseSetL13)
TALVO_UNREACHED_LOT(DispatchGeneratorLotL14)
TALVO_UNREACHED_LOT(HandleCaseSetL15)
TALVO_UNREACHED_LOT(HandleCaseSetL16)
TALVO_UNREACHED_LOT(DispatchGeneratorLotL17)
TALVO_UNREACHED_LOT(DispatchGeneratorLotL18)
#undef TALVO_UNREACHED_LOT
bool StreamGeneratorLotL14(const std::string&, const nlohmann::json&, common_drave::JsonSink&) {
  throw std::logic_error("StreamGeneratorLotL14 is not in this program");
}
}  // namespace talvo

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"headless-host"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && words.size() < 64) {
    const std::size_t end = rest.find('\0');
    words.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w == "\x01" ? nullptr : w.data());
  const int argc = int(argv.size());
  argv.push_back(nullptr);

  // The first "-vt_calc_parity" with three arguments after it names the run; an empty lot
  // name leaves none pending.
  bool expected = false;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], "-vt_calc_parity") == 0 && i + 3 < argc && argv[i + 1] && argv[i + 2] &&
        argv[i + 3]) {
      expected = *argv[i + 1] != '\0';
      break;
    }
  }
  talvo::ResetCalcParityForTesting();
  Check(talvo::ParseCalcParityArgs(argc, argv.data()) == expected);
  Check(talvo::ParseCalcParityArgs(0, nullptr) == expected);  // a pending run stays pending
  talvo::ResetCalcParityForTesting();
  return 0;
}
