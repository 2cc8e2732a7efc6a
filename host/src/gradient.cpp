/*
 * Stores a list of colour knots and blends them into a colour for a position between 0 and 1. The
 * knots stay in insertion order; InitRender makes a second copy sorted by position, and
 * CalcGradientPixel samples that copy alone. InsertKnot and a successful Read drop the prepared
 * flag, so InitRender has to run again before sampling.
 */
#include "cinema/gradient.h"

#include <algorithm>
#include <cmath>

#include "cinema/hyperfile.h"

namespace cinema {

bool Gradient::Equals(const CustomDataType& other) const {
  // The cast is unchecked, so other must be a Gradient. Knots are compared in stored order: the
  // same knots inserted in another order count as different.
  const auto& o = static_cast<const Gradient&>(other);
  if (o.knots_.size() != knots_.size() || !(o.settings_ == settings_)) return false;
  for (std::size_t i = 0; i < knots_.size(); ++i) {
    const GradientKnot &a = knots_[i], &b = o.knots_[i];
    if (!(a.col == b.col) || a.brightness != b.brightness || a.pos != b.pos || a.bias != b.bias ||
        a.index != b.index || a.interpolation != b.interpolation)
      return false;
  }
  return true;
}

bool Gradient::Write(HyperFile& f) const {
  bool ok = f.WriteContainer(settings_) && f.WriteInt32(Int32(knots_.size()));
  for (const GradientKnot& k : knots_)
    ok = ok && f.WriteVector(k.col) && f.WriteFloat(k.brightness) && f.WriteFloat(k.pos) && f.WriteFloat(k.bias) &&
         f.WriteInt32(k.index) && f.WriteInt32(k.interpolation);
  return ok;
}

bool Gradient::Read(HyperFile& f, Int32) {
  Int32 n = 0;
  if (!f.ReadContainer(&settings_) || !f.ReadInt32(&n) || n < 0 || n > 4096) return false;
  knots_.clear();
  for (Int32 i = 0; i < n; ++i) {
    GradientKnot k;
    if (!f.ReadVector(&k.col) || !f.ReadFloat(&k.brightness) || !f.ReadFloat(&k.pos) || !f.ReadFloat(&k.bias) ||
        !f.ReadInt32(&k.index) || !f.ReadInt32(&k.interpolation))
      return false;
    knots_.push_back(k);
  }
  prepared_ = false;
  return true;
}

Int32 Gradient::InsertKnot(const GradientKnot& knot) {
  knots_.push_back(knot);
  prepared_ = false;
  return Int32(knots_.size()) - 1;
}

bool Gradient::InitRender() {
  sorted_ = knots_;
  // Stable, so knots at equal positions keep their insertion order; the last of them then starts
  // the next segment, which gives a hard colour edge.
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.pos < b.pos; });
  prepared_ = !sorted_.empty();
  return prepared_;
}

Vector Gradient::CalcGradientPixel(Float t) const {
  if (!prepared_) return {};
  // clamp would let NaN through, and NaN fails the comparisons below, so it is mapped to the end
  // of the gradient.
  t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
  auto value = [](const GradientKnot& k) { return k.col * k.brightness; };
  if (t <= sorted_.front().pos) return value(sorted_.front());
  if (t >= sorted_.back().pos) return value(sorted_.back());
  // The two returns above leave t strictly between the first and last knot, so the search stops
  // before the last one and i + 1 is valid.
  std::size_t i = 0;
  while (i + 1 < sorted_.size() && sorted_[i + 1].pos <= t) ++i;
  const GradientKnot &a = sorted_[i], &b = sorted_[i + 1];
  const Float span = b.pos - a.pos;
  Float f = span > 0 ? (t - a.pos) / span : 0;
  // The bias is the place in the span where the blend reaches one half: with 0.25 the exponent is
  // 0.5, so f = 0.25 becomes 0.5. The clamp keeps the logarithm finite and away from zero.
  const Float bias = std::clamp(a.bias, 1e-4, 1 - 1e-4);
  if (bias != 0.5) f = std::pow(f, std::log(0.5) / std::log(bias));
  switch (a.interpolation) {
    case kGradientInterpolationStep: f = 0; break;
    case kGradientInterpolationLinear: break;
    case kGradientInterpolationSmooth: f = f * f * (3 - 2 * f); break;
    default: f = f * f * f * (f * (f * 6 - 15) + 10); break;
  }
  return value(a) * (1 - f) + value(b) * f;
}

}  // namespace cinema
