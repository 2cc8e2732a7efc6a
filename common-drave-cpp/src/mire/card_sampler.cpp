#include "mire/card_sampler.h"

#include <algorithm>
#include <cmath>

namespace common_drave::mire {
namespace {

CardPicture HalfSize(const CardPicture& in) {
  CardPicture out;
  out.width = std::max(1, (in.width + 1) / 2);
  out.height = std::max(1, (in.height + 1) / 2);
  out.scale = in.scale / 2;
  out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
  // Each output pixel the rounded mean of its 2 x 2 input pixels, the last row and column
  // repeated where the input has no second one.
  const std::size_t in_row = std::size_t(in.width) * 4;
  const int32_t pairs = in.width / 2;  // output columns with two input columns
  for (int32_t j = 0; j < out.height; ++j) {
    const uint8_t* r0 = &in.rgba[std::size_t(std::min(2 * j, in.height - 1)) * in_row];
    const uint8_t* r1 = &in.rgba[std::size_t(std::min(2 * j + 1, in.height - 1)) * in_row];
    uint8_t* o = &out.rgba[std::size_t(j) * std::size_t(out.width) * 4];
    for (int32_t i = 0; i < pairs; ++i, r0 += 8, r1 += 8, o += 4)
      for (int k = 0; k < 4; ++k) o[k] = uint8_t((r0[k] + r0[k + 4] + r1[k] + r1[k + 4] + 2) >> 2);
    if (pairs < out.width)  // an odd width: the last column alone
      for (int k = 0; k < 4; ++k) o[k] = uint8_t((2 * r0[k] + 2 * r1[k] + 2) >> 2);
  }
  return out;
}

// Levels of the pyramid over a picture of w x h pixels: halved until 1 x 1.
std::size_t LevelCount(int32_t w, int32_t h) {
  std::size_t n = 1;
  for (; w > 1 || h > 1; ++n) w = std::max(1, (w + 1) / 2), h = std::max(1, (h + 1) / 2);
  return n;
}

// The two levels a footprint of f picture pixels (above 1) blends, and the share of the second.
void Levels(double f, std::size_t count, std::size_t* l0, std::size_t* l1, float* t) {
  // log2 of the footprint, piecewise linear between powers of two: exact at each level,
  // monotone between them.
  int e = 0;
  const double m = std::frexp(f, &e);  // f = m 2^e, m in [0.5, 1)
  const double lod = std::min(double(e - 1) + (2.0 * m - 1.0), double(count - 1));
  *l0 = std::size_t(lod);
  *l1 = std::min(*l0 + 1, count - 1);
  *t = float(lod - double(*l0));
}

// The footprint in picture pixels of one of `filter` card pixels.
double PictureFootprint(const CardPicture& base, double filter) {
  return std::isfinite(filter) ? std::abs(filter) * base.scale : 0.0;
}

}  // namespace

std::size_t CardSampleLevel(const CardPicture& base, double filter) {
  const double f = PictureFootprint(base, filter);
  if (f <= 1.0 || base.width <= 0 || base.height <= 0) return 0;
  std::size_t l0, l1;
  float t;
  Levels(f, LevelCount(base.width, base.height), &l0, &l1, &t);
  return l0;
}

CardSampler::CardSampler(CardPicture picture, std::size_t first_level) {
  if (picture.width <= 0 || picture.height <= 0 || !(picture.scale > 0) ||
      picture.rgba.size() < std::size_t(picture.width) * std::size_t(picture.height) * 4) return;
  card_width_ = picture.width / picture.scale;
  card_height_ = picture.height / picture.scale;
  levels_.clear();
  levels_.push_back(std::move(picture));
  while (levels_.back().width > 1 || levels_.back().height > 1) levels_.push_back(HalfSize(levels_.back()));
  first_level_ = std::min(first_level, levels_.size() - 1);
  for (std::size_t l = 0; l < first_level_; ++l) std::vector<uint8_t>().swap(levels_[l].rgba);
}

std::size_t CardSampler::Bytes() const {
  std::size_t n = 0;
  for (const CardPicture& l : levels_) n += l.rgba.size();
  return n;
}

std::array<float, 3> CardSampler::Bilinear(const CardPicture& l, double px, double py) const {
  const double fx = std::clamp(px - 0.5, 0.0, double(l.width - 1)), fy = std::clamp(py - 0.5, 0.0, double(l.height - 1));
  const int32_t x0 = int32_t(fx), y0 = int32_t(fy);
  const std::size_t dx = x0 + 1 < l.width ? 4 : 0;
  const std::size_t dy = y0 + 1 < l.height ? std::size_t(l.width) * 4 : 0;
  const float tx = float(fx - x0), ty = float(fy - y0);
  const float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
  const uint8_t* a = &l.rgba[(std::size_t(y0) * std::size_t(l.width) + std::size_t(x0)) * 4];
  const uint8_t *b = a + dx, *c = a + dy, *d = a + dy + dx;
  constexpr float k = 1.0f / 255.0f;
  return {(a[0] * w00 + b[0] * w10 + c[0] * w01 + d[0] * w11) * k,
          (a[1] * w00 + b[1] * w10 + c[1] * w01 + d[1] * w11) * k,
          (a[2] * w00 + b[2] * w10 + c[2] * w01 + d[2] * w11) * k};
}

CardSampler::Footprint CardSampler::FootprintOf(double filter) const {
  Footprint fp;
  const double f = PictureFootprint(levels_.front(), filter);
  if (f > 1.0) Levels(f, levels_.size(), &fp.l0, &fp.l1, &fp.t);
  if (fp.l0 < first_level_) fp.l0 = fp.l1 = first_level_, fp.t = 0;  // finer than kept
  fp.s0 = 1.0 / double(std::size_t(1) << fp.l0);
  fp.s1 = 1.0 / double(std::size_t(1) << fp.l1);
  return fp;
}

std::array<float, 3> CardSampler::Sample(const Footprint& fp, double x, double y) const {
  const CardPicture& base = levels_.front();
  if (base.width <= 0 || !std::isfinite(x) || !std::isfinite(y) || fp.l0 < first_level_ || fp.l1 >= levels_.size() ||
      fp.l0 > fp.l1)
    return {0, 0, 0};
  const double px = x * base.scale, py = y * base.scale;
  const std::array<float, 3> a = Bilinear(levels_[fp.l0], px * fp.s0, py * fp.s0);
  if (fp.t <= 0 || fp.l1 == fp.l0) return a;
  const std::array<float, 3> b = Bilinear(levels_[fp.l1], px * fp.s1, py * fp.s1);
  const float t = fp.t;
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

std::array<float, 3> CardSampler::Sample(double x, double y, double filter) const {
  if (levels_.front().width <= 0 || !std::isfinite(x) || !std::isfinite(y)) return {0, 0, 0};
  return Sample(FootprintOf(filter), x, y);
}

}  // namespace common_drave::mire
