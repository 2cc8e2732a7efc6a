// Fuzzes the throw-ratio formula evaluator. The whole input is evaluated as a formula
// with fixed variable sets; an input of 24 bytes or more is also read as sw_m, l_m,
// matrix_h and matrix_v followed by the formula text. Every result, and the result
// through a handle of the text, equals the evaluation through the substituted text,
// bit for bit.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "optics/lens/lens_formula.h"

namespace {

void Check(std::string_view formula, double sw_m, double l_m, int32_t h, int32_t v) {
  const std::optional<double> r = common_drave::EvaluateLensFormula(formula, sw_m, l_m, h, v);
  if (r && !std::isfinite(*r)) std::abort();
  if (formula.empty() && r) std::abort();
  // Pure function: the same input gives the same answer.
  const std::optional<double> again = common_drave::EvaluateLensFormula(formula, sw_m, l_m, h, v);
  if (again.has_value() != r.has_value() || (r && std::memcmp(&*again, &*r, sizeof *r) != 0)) std::abort();
  const std::optional<double> reference = common_drave::EvaluateLensFormulaReference(formula, sw_m, l_m, h, v);
  if (reference.has_value() != r.has_value() || (r && std::memcmp(&*reference, &*r, sizeof *r) != 0)) std::abort();
  // The same through a handle of the text.
  const common_drave::LensFormulaHandle handle(formula);
  double held = 0.0;
  const bool has = handle.Evaluate(sw_m, l_m, common_drave::LensFormulaLengthValue(sw_m),
                                   common_drave::LensFormulaLengthValue(l_m), h, v, held);
  if (has != r.has_value() || (r && std::memcmp(&held, &*r, sizeof held) != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, 2.5, 10.0, 1920, 1080);
  Check(text, -1e-7, 1e300, -2147483647 - 1, 0);
  if (size >= 24) {
    double sw_m;
    double l_m;
    int32_t h;
    int32_t v;
    std::memcpy(&sw_m, data, 8);
    std::memcpy(&l_m, data + 8, 8);
    std::memcpy(&h, data + 16, 4);
    std::memcpy(&v, data + 20, 4);
    Check(text.substr(24), sw_m, l_m, h, v);
  }
  return 0;
}
