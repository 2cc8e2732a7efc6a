/*
 * Turns lens windows and a view rectangle into the pixel geometry of the ratio scale; nothing is
 * drawn here. BuildTrScale settles the ratio range, measures the texts, places the panel, then the
 * bar inside it, then the bands and last the marker. Each stage reads layout fields written by the
 * ones before, so their order matters. ScaleValueToPixel in particular needs the range, the
 * direction and the bar box, and it serves both the bands and PlaceTrScaleMarker, which keeps them
 * on one scale.
 */
#include "projector/viewport/gauge_layout.h"

#include <algorithm>
#include <cmath>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "optics/lens/axis_ticks.h"
#include "formatting/number_format.h"
#include "optics/lens/throw_ratio_gauge.h"
#include "projector/projector_prefs.h"

namespace talvo {

using namespace cinema;

GaugeLayout::GaugeLayout() = default;

namespace {

constexpr double kMinViewSide = 120;
constexpr double kMargin = 3;
constexpr double kGripSize = 9;
// Keeps the logarithm's argument above zero when a ratio is zero or negative.
constexpr double kRatioFloor = 1e-6;

// Text metrics of the view's font from a 1 x 1 clip map; without one, 13 pixels high and 7
// pixels a character.
class TextMetrics {
 public:
  TextMetrics() {
    map_ = GeClipMap::Alloc();
    // Height and Width use their fallback when map_ is null, so a map that cannot be initialised
    // is released here.
    if (map_ && map_->Init(1, 1, 32) != kImageOk) GeClipMap::Free(map_);
  }
  ~TextMetrics() { GeClipMap::Free(map_); }
  TextMetrics(const TextMetrics&) = delete;
  TextMetrics& operator=(const TextMetrics&) = delete;

  double Height() const { return map_ ? std::max<double>(map_->GetTextHeight(), 10) : 13; }
  double Width(const String& text) const {
    return map_ ? map_->GetTextWidth(text) : 7.0 * double(text.GetUtf8().size());
  }

 private:
  GeClipMap* map_ = nullptr;
};

// A fixed-ratio lens gets a thicker band, never below 16 pixels: a thickness of 4 gives 2 x (3 +
// 5) = 16, and 10 gives 2 x (3 + 8) = 22.
double SingleRatioThickness(double t) { return 2 * (3 + std::max(5.0, t / 2 + 3)); }

}  // namespace

double ScaleValueToPixel(const GaugeLayout& layout, double value) {
  const double lo = std::log(std::max(kRatioFloor, layout.range_min));
  const double hi = std::log(std::max(kRatioFloor, layout.range_max));
  // Equal factors take equal lengths: on a range of 1 to 4 the ratio 2 lies at t = 0.5, halfway
  // along the bar.
  const double t = hi > lo ? (std::log(std::max(kRatioFloor, value)) - lo) / (hi - lo) : 0;
  if (layout.along_x) return layout.bar_box.left + t * (layout.bar_box.right - layout.bar_box.left);
  return layout.bar_box.bottom + t * (layout.bar_box.top - layout.bar_box.bottom);
}

void BuildTrScale(const std::vector<common_drave::LensThrowWindow>& windows, double current_ratio,
                  bool ratio_editable, double view_left, double view_top, double view_right, double view_bottom,
                  double range_min, double range_max, GaugeLayout& layout) {
  // Cleared first, so every early return leaves an invalid layout without old bands. The windows
  // passed in must not be the layout's own vector, which this empties.
  layout = GaugeLayout();
  layout.ratio_editable = ratio_editable;
  if (windows.size() < 2) return;
  layout.windows = windows;

  double lo = 0, hi = 0;
  if (!common_drave::ThrowRatioEnvelope(windows, lo, hi)) lo = hi = 0;
  if (range_min > 0 && range_max > range_min) {
    lo = range_min;
    hi = range_max;
  }
  // Written as a negation so that a range that is not a number is rejected as well.
  if (!(lo > 0 && hi > lo)) return;
  const double view_w = view_right - view_left, view_h = view_bottom - view_top;
  if (view_w < kMinViewSide || view_h < kMinViewSide) return;
  layout.range_min = lo;
  layout.range_max = hi;

  layout.along_x = GetProjectorPref1020();
  const double t = std::max(GetProjectorPref1021(), 2.0);
  layout.band_thickness = t;
  layout.band_gap = t >= 6 ? 2 : 1;

  const TextMetrics metrics;
  layout.label_height = metrics.Height();
  const double cw = metrics.Width(kGaugeCaption);
  // Upright, the caption and the tick labels share one column, so it must fit the widest of them.
  double mw = cw;
  layout.tick_values = common_drave::LogAxisTicks(lo, hi);
  for (double v : layout.tick_values) {
    String label(common_drave::FormatDecimal(v, common_drave::kNumberStyleDefault, 2, false));
    const double w = metrics.Width(label);
    layout.tick_labels.push_back(std::move(label));
    layout.tick_label_widths.push_back(w);
    mw = std::max(mw, w);
  }

  const std::vector<int32_t> order = common_drave::GaugeBarOrder(windows);
  double stack = 0;
  std::vector<double> thickness;
  for (int32_t index : order) {
    thickness.push_back(windows[size_t(index)].IsSingleValue() ? SingleRatioThickness(t) : t);
    stack += thickness.back();
  }
  // The size is unsigned, so subtracting 1 from an empty order would wrap around.
  if (!order.empty()) stack += double(order.size() - 1) * layout.band_gap;

  const double span = layout.along_x ? view_w : view_h;
  // The preferred share of the view leaves 30 pixels free but never goes below 60: with a span of
  // 120, a share of 0.9 asks for 108 and gets 90.
  const double length = std::max(60.0, std::min(std::max(span - 30, 60.0), span * GetProjectorPref1022()));

  const double lh = layout.label_height;
  const double width = layout.along_x ? length + cw + 18 : stack + mw + 16;
  const double height = layout.along_x ? stack + lh + 16 : length + lh + 12;
  double x = 0, y = 0, fx = 0, fy = 0;
  if (GetGaugePanelPlace(&fx, &fy)) {
    x = view_left + fx * view_w;
    y = view_top + fy * view_h;
  } else if (layout.along_x) {
    x = view_left + (view_w - width) / 2;
    y = view_bottom - 12 - height;
  } else {
    x = view_right - 12 - width;
    y = view_top + (view_h - height) / 2;
  }
  // The inner maximum keeps the upper limit from falling below the lower one when the panel is
  // larger than the view, which std::clamp does not allow.
  x = std::clamp(x, view_left + 2, std::max(view_right - width - 2, view_left + 2));
  y = std::clamp(y, view_top + 2, std::max(view_bottom - height - 2, view_top + 2));
  layout.panel_box = {x, y, x + width, y + height};
  layout.grip_box = {x + width - kGripSize, y + height - kGripSize, x + width, y + height};

  if (layout.along_x) {
    // These offsets belong to the width and height sums above: 3 + cw + 12 + length and a right
    // margin of 3 make length + cw + 18. Change both together.
    const double left = x + kMargin + cw + 12;
    layout.bar_box = {left, y + kMargin, left + length, y + kMargin + stack};
    layout.label_line = y + kMargin + stack + 10;
    layout.caption_x = x + kMargin;
    layout.caption_y = std::max(y + 1, y + kMargin + (stack - lh) / 2);
  } else {
    const double left = x + kMargin + mw + 10;
    const double top = y + kMargin + lh + 6;
    layout.bar_box = {left, top, left + stack, top + length};
    layout.label_line = x + kMargin;
    layout.caption_x = x + kMargin;
    layout.caption_y = y + kMargin;
  }

  double start = layout.along_x ? layout.bar_box.top : layout.bar_box.left;
  for (size_t i = 0; i < order.size(); ++i) {
    const common_drave::LensThrowWindow& window = windows[size_t(order[i])];
    const double band_start = start;
    // Advanced before the window can be skipped, so a window without a span leaves its place empty
    // and the others keep theirs.
    start += thickness[i] + layout.band_gap;
    double wlo = 0, whi = 0;
    if (!common_drave::GaugeBarSpan(window, wlo, whi)) continue;
    double p1 = ScaleValueToPixel(layout, wlo), p2 = ScaleValueToPixel(layout, whi);
    // A fixed ratio would have no length at all. Short bands grow about their centre to 3 pixels:
    // 100 to 101 becomes 99 to 102.
    if (std::abs(p2 - p1) < 3) {
      const double centre = (p1 + p2) / 2;
      p1 = centre - 1.5;
      p2 = centre + 1.5;
    }
    // Upright, higher ratios have smaller y, so the ends are sorted to keep each box's first
    // corner at the upper left.
    const double a = std::min(p1, p2), b = std::max(p1, p2);
    GaugeBand band;
    band.lens_id = window.lens_id;
    band.window_min = window.tr_min;
    band.window_max = window.tr_max;
    band.single_ratio = window.IsSingleValue();
    if (layout.along_x) {
      band.x1 = a, band.y1 = band_start, band.x2 = b, band.y2 = band_start + thickness[i];
    } else {
      band.x1 = band_start, band.y1 = a, band.x2 = band_start + thickness[i], band.y2 = b;
    }
    layout.bands.push_back(band);
  }
  if (layout.bands.empty()) return;
  // Has to be set before the marker is placed, since PlaceTrScaleMarker returns at once on an
  // invalid layout.
  layout.valid = true;
  PlaceTrScaleMarker(layout, current_ratio);
}

void PlaceTrScaleMarker(GaugeLayout& layout, double current_ratio) {
  if (!layout.valid) return;
  const double axis_a = layout.along_x ? layout.bar_box.left : layout.bar_box.bottom;
  const double axis_b = layout.along_x ? layout.bar_box.right : layout.bar_box.top;
  // Upright, the axis starts at the larger y, so the ends are ordered before clamping.
  layout.marker_position =
      std::clamp(ScaleValueToPixel(layout, current_ratio), std::min(axis_a, axis_b), std::max(axis_a, axis_b));
}

}  // namespace talvo
