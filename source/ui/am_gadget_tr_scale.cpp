#include "ui/am_gadget_tr_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cinema {

using talvo::kTrScaleMaxBands;
using talvo::TrScaleBand;
using talvo::TrScaleData;

namespace {

bool IsSeparator(char c) { return c == '.' || c == ','; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool HasSeparator(const std::string& s) { return s.find_first_of(".,") != std::string::npos; }

}  // namespace

Int32 CompareTrScaleData(const TrScaleData* a, const TrScaleData* b) {
  if (!a || !b) return 0;
  bool equal = a->ratio == b->ratio && a->scale_min == b->scale_min && a->scale_max == b->scale_max &&
               a->editable == b->editable && a->band_count == b->band_count && a->lens_name == b->lens_name;
  const Int32 bands = std::clamp(a->band_count, 0, kTrScaleMaxBands);
  for (Int32 i = 0; equal && i < bands; ++i) equal = a->bands[std::size_t(i)] == b->bands[std::size_t(i)];
  if (equal) return 0;
  return b->ratio > a->ratio ? -1 : 1;
}

TrScaleAxis MakeTrScaleAxis(const TrScaleData& data, Int32 width) {
  TrScaleAxis axis;
  axis.lowLog = std::log(std::max(data.scale_min, 1e-6));
  axis.highLog = std::log(std::max(data.scale_max, data.scale_min * 1.0001));
  if (!(axis.highLog > axis.lowLog)) axis.highLog = axis.lowLog + 0.001;
  axis.span = width - 10 > 11 ? width - 20.0 : 1.0;
  return axis;
}

double TrScaleRatioToX(const TrScaleAxis& axis, double ratio) {
  const double t = (std::log(std::max(ratio, 1e-6)) - axis.lowLog) / (axis.highLog - axis.lowLog);
  return 10.0 + axis.span * (std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0));
}

double TrScaleXToRatio(const TrScaleAxis& axis, const TrScaleData& data, double x) {
  const double t = std::clamp((x - 10.0) / axis.span, 0.0, 1.0);
  double r = std::exp(axis.lowLog + t * (axis.highLog - axis.lowLog));
  if (r < data.scale_min) r = data.scale_min;
  if (r > data.scale_max) r = data.scale_max;
  return r;
}

std::string TrScaleTypedText(const std::string& textWithoutSelection, const std::string& typed) {
  if (typed.empty()) return {};
  const char c = typed[0];
  if (IsDigit(c) || (IsSeparator(c) && !HasSeparator(textWithoutSelection))) return std::string(1, c);
  return {};
}

std::string TrScalePastedText(const std::string& textWithoutSelection, const std::string& clipboard) {
  bool separator = HasSeparator(textWithoutSelection);
  std::string taken;
  for (const char c : clipboard) {
    if (taken.size() >= 16) break;
    if (IsDigit(c)) {
      taken += c;
    } else if (IsSeparator(c) && !separator) {
      taken += c;
      separator = true;
    }
  }
  return taken;
}

}  // namespace cinema
