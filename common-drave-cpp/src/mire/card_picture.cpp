#include "mire/card_picture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "mire/card_canvas.h"
#include "mire/card_layout.h"
#include "mire/card_texts.h"
#include "mire/text_raster.h"

namespace common_drave::mire {
namespace {

// The layer colours of CardLayout::colours.
enum { kBg, kFrame, kAxes, kGrid, kArrowFill, kArrowBorder, kGridArrowFill, kDiag, kCircle1 };
// The layer switches of CardLayout::shows.
enum { kShowFrame, kShowAxes, kShowAxisArrows, kShowGrid, kShowGridArrows, kShowDiagonals, kShowDiagArrows,
       kShowCircles };

// Grids and circles closer than this many picture pixels (of a card drawn much smaller than
// its size) are left out.
constexpr double kFinestStep = 2.0;

// Draws in picture pixels; lengths given in card pixels are multiplied by k.
class CardPainter {
 public:
  CardPainter(CardCanvas& canvas, const CardLayout& layout, double k)
      : c_(canvas), l_(layout), k_(k), w_(canvas.width), h_(canvas.height) {}

  void Layers() {
    const double lw = l_.line_width * k_;
    if (l_.shows[kShowGrid]) Grid(lw);
    if (l_.shows[kShowCircles]) Circles(2 * lw);
    if (l_.shows[kShowDiagonals]) {
      c_.Line(0, 0, w_, h_, 2 * lw, l_.colours[kDiag]);
      c_.Line(w_, 0, 0, h_, 2 * lw, l_.colours[kDiag]);
    }
    if (l_.shows[kShowAxes]) {
      c_.FillRect(0, h_ / 2 - lw, w_, h_ / 2 + lw, l_.colours[kAxes]);
      c_.FillRect(w_ / 2 - lw, 0, w_ / 2 + lw, h_, l_.colours[kAxes]);
    }
    if (l_.shows[kShowFrame]) {
      const double f = 4 * lw;
      c_.FillRect(0, 0, w_, f, l_.colours[kFrame]);
      c_.FillRect(0, h_ - f, w_, h_, l_.colours[kFrame]);
      c_.FillRect(0, f, f, h_ - f, l_.colours[kFrame]);
      c_.FillRect(w_ - f, f, w_, h_ - f, l_.colours[kFrame]);
    }
    const double ah = l_.arrow_height * k_;
    if (l_.shows[kShowGridArrows]) GridArrows(ah / 2, l_.shows[kShowDiagArrows] ? ah : 0.0);
    if (l_.shows[kShowAxisArrows]) {
      const double cx = w_ / 2, cy = h_ / 2;
      Arrow(cx, 0, 0, -1, ah, l_.colours[kArrowFill]);
      Arrow(cx, h_, 0, 1, ah, l_.colours[kArrowFill]);
      Arrow(0, cy, -1, 0, ah, l_.colours[kArrowFill]);
      Arrow(w_, cy, 1, 0, ah, l_.colours[kArrowFill]);
    }
    if (l_.shows[kShowDiagArrows]) {
      const double d = std::hypot(w_, h_), ux = w_ / d, uy = h_ / d;
      Arrow(0, 0, -ux, -uy, ah, l_.colours[kArrowFill]);
      Arrow(w_, 0, ux, -uy, ah, l_.colours[kArrowFill]);
      Arrow(0, h_, -ux, uy, ah, l_.colours[kArrowFill]);
      Arrow(w_, h_, ux, uy, ah, l_.colours[kArrowFill]);
    }
  }

 private:
  // Lines every grid step from the centre out.
  void Grid(double lw) {
    const double step = l_.grid_step * k_;
    if (step < kFinestStep) return;
    const double cx = w_ / 2, cy = h_ / 2;
    // A line of an odd number of pixels lies on whole pixels: half a pixel after its place.
    const double o = std::fmod(std::round(lw), 2.0) == 1.0 ? 0.5 : 0.0;
    for (double x = std::fmod(cx, step); x <= w_; x += step)
      c_.FillRect(x + o - lw / 2, 0, x + o + lw / 2, h_, l_.colours[kGrid]);
    for (double y = std::fmod(cy, step); y <= h_; y += step)
      c_.FillRect(0, y + o - lw / 2, w_, y + o + lw / 2, l_.colours[kGrid]);
  }

  // Rings about the centre, every (circle skip + 1) grid steps out to the corners, cycling
  // through the three circle colours.
  void Circles(double lw) {
    const double spacing = l_.grid_step * k_ * (double(l_.circle_skip) + 1);
    if (spacing < kFinestStep) return;
    const double reach = std::hypot(w_, h_) / 2;
    int n = 0;
    for (double r = spacing; r <= reach; r += spacing, ++n) c_.Ring(w_ / 2, h_ / 2, r, lw, l_.colours[kCircle1 + n % 3]);
  }

  // Arrows with their tips on the edges at the grid lines, pointing out of the card; none on
  // the axes, which have their own, nor within `corner` of a corner.
  void GridArrows(double ah, double corner) {
    const double step = l_.grid_step * k_, cx = w_ / 2, cy = h_ / 2;
    if (step < kFinestStep) return;
    const CanvasColour& fill = l_.colours[kGridArrowFill];
    const double keep = corner * 1.25 + ah / 2;
    for (double x = std::fmod(cx, step); x <= w_; x += step) {
      if (std::abs(x - cx) < step / 2 || x < keep || x > w_ - keep) continue;
      Arrow(x, 0, 0, -1, ah, fill);
      Arrow(x, h_, 0, 1, ah, fill);
    }
    for (double y = std::fmod(cy, step); y <= h_; y += step) {
      if (std::abs(y - cy) < step / 2 || y < keep || y > h_ - keep) continue;
      Arrow(0, y, -1, 0, ah, fill);
      Arrow(w_, y, 1, 0, ah, fill);
    }
  }

  // A triangle with its tip at (tx, ty) pointing along (dx, dy), of height and base ah, with
  // the arrow border around it.
  void Arrow(double tx, double ty, double dx, double dy, double ah, const CanvasColour& fill) {
    const double bx = tx - dx * ah, by = ty - dy * ah;  // base centre
    const double px = -dy * ah / 2, py = dx * ah / 2;
    const std::array<double, 6> t{tx, ty, bx + px, by + py, bx - px, by - py};
    c_.Triangle(t, fill);
    const double border = l_.arrow_border * k_;
    if (border > 0)
      for (int e = 0; e < 3; ++e)
        c_.Line(t[2 * e], t[2 * e + 1], t[(2 * e + 2) % 6], t[(2 * e + 3) % 6], border, l_.colours[kArrowBorder]);
  }

  CardCanvas& c_;
  const CardLayout& l_;
  double k_;
  double w_, h_;
};

// Where a label or picture anchored at fraction x lies: left of 1/3 by its left edge, right
// of 2/3 by its right edge, else by its middle.
double AnchorAlign(double x) { return x < 1.0 / 3 ? 0.0 : x > 2.0 / 3 ? 1.0 : 0.5; }

double Unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

void DrawLabel(CardCanvas& canvas, const CardSettings& s, const std::string& text, const CardLabel& label,
               double font_height, std::span<const uint8_t> font, LabelRasters* rasters) {
  if (!label.show || text.empty() || font.empty() || !(font_height >= 1) || !std::isfinite(font_height)) return;
  const double W = canvas.width, H = canvas.height;
  font_height = std::min(font_height, 2 * H);  // the text shrinks to its box anyway
  const double x = Unit(label.x) * W, y = Unit(label.y) * H;
  const double align = AnchorAlign(Unit(label.x));
  // The box reaches from the anchor to the card's edge on the side the text runs to.
  double x0 = 0, x1 = W;
  if (align == 0.0) x0 = x;
  else if (align == 1.0) x1 = x;
  else {
    const double half = std::min(x, W - x);
    x0 = x - half;
    x1 = x + half;
  }
  const double box_h = std::ceil(font_height * 1.5);
  const int32_t bx = int32_t(std::floor(x0)), by = int32_t(std::floor(y - box_h / 2));
  const int32_t bw = int32_t(std::ceil(x1)) - bx, bh = int32_t(box_h);
  if (bw <= 0 || bh <= 0) return;
  TextStyle style;
  style.text = text;
  style.size = font_height / bw;
  style.align_x = align;
  style.align_y = 0.5;
  const double border = std::isfinite(s.text_border) ? std::max(0.0, s.text_border) * H / 1080.0 : 0.0;
  style.outline = border / font_height;
  style.opacity = Unit(s.text_alpha) * Unit(label.alpha);
  style.color = s.text_color;
  style.outline_color = s.text_border_color;
  if (rasters) {
    const std::optional<TextRaster>& kept = rasters->Get(style, bw, bh, font);
    if (kept) BlendTextRasterIntoRgba(*kept, bx, by, canvas.rgba, canvas.width, canvas.height);
    return;
  }
  std::optional<TextRaster> raster = RasterizeTextInBox(style, bw, bh, font);
  if (!raster) return;
  BlendTextRasterIntoRgba(*raster, bx, by, canvas.rgba, canvas.width, canvas.height);
}

// The picture scaled to the slot's height, anchored as a label is (top above 1/3, bottom
// below 2/3), blended with its alpha and the slot's.
void DrawImage(CardCanvas& canvas, const CardImageSlot& slot, const CardImage& image) {
  if (!slot.show || image.Empty() || !std::isfinite(slot.size) || !(slot.size > 0)) return;
  const double W = canvas.width, H = canvas.height;
  const double h = std::min(slot.size, 1.0) * H, w = h * image.width / image.height;
  const double x = Unit(slot.x) * W - AnchorAlign(Unit(slot.x)) * w;
  const double y = Unit(slot.y) * H - AnchorAlign(Unit(slot.y)) * h;
  const double alpha = Unit(slot.alpha);
  const auto i0 = int32_t(std::clamp(std::floor(x), 0.0, W)), i1 = int32_t(std::clamp(std::ceil(x + w), 0.0, W));
  const auto j0 = int32_t(std::clamp(std::floor(y), 0.0, H)), j1 = int32_t(std::clamp(std::ceil(y + h), 0.0, H));
  for (int32_t j = j0; j < j1; ++j)
    for (int32_t i = i0; i < i1; ++i) {
      const double u = (i + 0.5 - x) / w, v = (j + 0.5 - y) / h;
      if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
      const int32_t si = std::min(image.width - 1, int32_t(u * image.width));
      const int32_t sj = std::min(image.height - 1, int32_t(v * image.height));
      const uint8_t* p = &image.rgba[(std::size_t(sj) * std::size_t(image.width) + std::size_t(si)) * 4];
      canvas.Blend(i, j, {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0}, p[3] / 255.0 * alpha);
    }
}

void Finish(CardCanvas& canvas, bool monochrome, bool invert) {
  if (!monochrome && !invert) return;
  for (std::size_t k = 0; k < canvas.rgba.size(); k += 4) {
    uint8_t* p = &canvas.rgba[k];
    if (monochrome) {
      const auto y = uint8_t(std::lround(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]));
      p[0] = p[1] = p[2] = y;
    }
    if (invert)
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(255 - p[c]);
  }
}

}  // namespace

std::string CardModelText(const CardSettings& s) { return TextUnlessContained(s.name.text, s.model.text); }

std::string CardResolutionText(const CardSettings& s) {
  return std::to_string(std::max(s.disp_w, 1)) + " x " + std::to_string(std::max(s.disp_h, 1));
}

namespace {

CardPicture PictureSize(const CardLayout& layout, double scale) {
  const double pixels = layout.width * layout.height;
  const double capped = pixels > double(kMaxCardPicturePixels) ? std::sqrt(double(kMaxCardPicturePixels) / pixels) : 1.0;
  const double k = scale > 0 && scale < 1 ? std::min(capped, scale) : capped;
  CardPicture picture;
  picture.width = std::max(1, int32_t(std::floor(layout.width * k)));
  picture.height = std::max(1, int32_t(std::floor(layout.height * k)));
  picture.scale = k;
  return picture;
}

}  // namespace

CardPicture CardPictureSize(const CardSettings& settings, double scale) {
  return PictureSize(MakeCardLayout(settings), scale);
}

CardPicture DrawCardLayers(const CardSettings& s, std::span<const CardImage> images, double scale) {
  const CardLayout layout = MakeCardLayout(s);
  CardPicture picture = PictureSize(layout, scale);
  CardCanvas canvas(picture.width, picture.height, layout.colours[kBg]);
  CardPainter(canvas, layout, picture.scale).Layers();
  for (std::size_t i = 0; i < images.size() && i < s.images.size(); ++i) DrawImage(canvas, s.images[i], images[i]);
  picture.rgba = std::move(canvas.rgba);
  return picture;
}

CardPicture FinishCardPicture(CardPicture layers, const CardSettings& s, std::span<const uint8_t> font,
                              LabelRasters* rasters) {
  CardCanvas canvas(0, 0, {});
  canvas.width = layers.width;
  canvas.height = layers.height;
  canvas.rgba = std::move(layers.rgba);
  const double H = canvas.height;
  const double ts = std::isfinite(s.text_scale) ? std::max(0.0, s.text_scale) : 0.0;
  auto size = [&](double v) { return std::isfinite(v) ? std::max(0.0, v) * H * ts : 0.0; };
  DrawLabel(canvas, s, CardModelText(s), s.model, size(s.model.size), font, rasters);
  DrawLabel(canvas, s, s.name.text, s.name, size(s.name.size) * 0.25, font, rasters);
  DrawLabel(canvas, s, s.lens.text, s.lens, size(s.lens.size), font, rasters);
  DrawLabel(canvas, s, CardResolutionText(s), s.res, size(s.res.size), font, rasters);
  DrawLabel(canvas, s, CardRatioText(s.ratio_w, s.ratio_h, s.disp_w, s.disp_h), s.ratio, size(s.ratio.size), font, rasters);
  for (const CardLabel& t : s.custom_texts) DrawLabel(canvas, s, t.text, t, size(t.size), font, rasters);
  Finish(canvas, s.monochrome, s.invert);
  layers.rgba = std::move(canvas.rgba);
  return layers;
}

CardPicture RenderCardPicture(const CardSettings& s, std::span<const uint8_t> font, std::span<const CardImage> images,
                              double scale) {
  return FinishCardPicture(DrawCardLayers(s, images, scale), s, font);
}

}  // namespace common_drave::mire

namespace common_drave::mire {

namespace {

// Every field of the style and the box, bit for bit.
std::string LabelKey(const TextStyle& style, int32_t box_width, int32_t box_height) {
  std::string key;
  auto add = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(box_width), add(box_height), add(style.size), add(style.align_x), add(style.align_y), add(style.offset_x);
  add(style.offset_y), add(style.outline), add(style.opacity), add(style.color), add(style.outline_color);
  key += style.text;
  return key;
}

}  // namespace

const std::optional<TextRaster>& LabelRasters::Get(const TextStyle& style, int32_t box_width, int32_t box_height,
                                                   std::span<const uint8_t> font) {
  std::string key = LabelKey(style, box_width, box_height);
  for (std::size_t k = 0; k < entries_.size(); ++k)
    if (entries_[k].key == key) {
      std::rotate(entries_.begin(), entries_.begin() + std::ptrdiff_t(k), entries_.begin() + std::ptrdiff_t(k) + 1);
      return entries_.front().raster;
    }
  Entry entry;
  entry.raster = RasterizeTextInBox(style, box_width, box_height, font);
  entry.bytes = key.size() + (entry.raster ? entry.raster->coverage.size() + entry.raster->outline.size() : 0);
  entry.key = std::move(key);
  // The new raster is kept even when it alone is above the bound, until the next one comes.
  while (!entries_.empty() && bytes_ + entry.bytes > kMaxLabelRasterBytes) {
    bytes_ -= entries_.back().bytes;
    entries_.pop_back();
  }
  bytes_ += entry.bytes;
  entries_.insert(entries_.begin(), std::move(entry));
  return entries_.front().raster;
}

void LabelRasters::Clear() {
  entries_.clear();
  bytes_ = 0;
}

}  // namespace common_drave::mire
