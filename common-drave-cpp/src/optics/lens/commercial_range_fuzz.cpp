// Fuzzes the strict formula parser. The whole input is evaluated as a lens
// formula with fixed variables and as a width formula; an input of 24 bytes
// or more is also read as sw, l, mh and mv followed by the formula text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "optics/lens/commercial_range.h"

namespace {

void Check(std::string_view formula, double sw, double l, int32_t mh, int32_t mv) {
  const common_drave::FormulaOutcome r = common_drave::EvaluateLensFormulaOrError(formula, sw, l, mh, mv);
  if (const double* v = std::get_if<double>(&r)) {
    if (!std::isfinite(*v) || formula.empty()) std::abort();
  } else if (!std::get<std::string>(r).starts_with("Error: ")) {
    std::abort();
  }
  // Pure function: the same input gives the same answer.
  const common_drave::FormulaOutcome again = common_drave::EvaluateLensFormulaOrError(formula, sw, l, mh, mv);
  if (again.index() != r.index()) std::abort();
  if (r.index() == 0 && std::memcmp(&std::get<0>(r), &std::get<0>(again), sizeof(double)) != 0) std::abort();
  if (r.index() == 1 && std::get<1>(r) != std::get<1>(again)) std::abort();

  const std::optional<double> w = common_drave::EvaluateWidthFormula(formula, sw);
  if (w && !std::isfinite(*w)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, 2.5, 10.0, 16, 9);
  Check(text, -1e-7, 1e300, -2147483647 - 1, 0);
  if (size >= 24) {
    double sw;
    double l;
    int32_t mh;
    int32_t mv;
    std::memcpy(&sw, data, 8);
    std::memcpy(&l, data + 8, 8);
    std::memcpy(&mh, data + 16, 4);
    std::memcpy(&mv, data + 20, 4);
    Check(text.substr(24), sw, l, mh, mv);
  }
  return 0;
}
