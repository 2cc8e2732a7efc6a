/*
 * Draws rectangles, lines, gradients, text and pictures given in fractional coordinates onto a
 * host surface, rounding them to whole pixels. Drawing happens between Begin and End: Begin makes
 * or reuses the surface, resolves and calibrates the fonts once, and drops old clips; outside that
 * span the drawing calls do nothing, while measuring opens a drawing of its own. Text goes through
 * a style selection that searches for the font size closest to a fixed sample width and caches it.
 * Page items are painted through the same primitives, with each item's clip pushed and popped
 * around it.
 */
#include "report/pages/report_canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "records/ascii.h"
#include "report/pages/report_text.h"

namespace talvo {

namespace {

constexpr int32_t kCalibrationWidth = 3000, kCalibrationHeight = 260;
// Checked with > before an entry is added, so the cache can reach 49 pictures before it is
// emptied.
constexpr std::size_t kMaxCachedPictures = 48;

// The host's fonts, listed once per process.
const std::vector<cinema::BaseContainer>& HostFontList() {
  // The static runs its initialiser once. If the enumeration fails, the empty list stays for the
  // life of the process and later canvases get it too.
  static const std::vector<cinema::BaseContainer> fonts = [] {
    cinema::BaseContainer tree;
    if (!cinema::GeClipMap::EnumerateFonts(&tree)) return std::vector<cinema::BaseContainer>{};
    return RbCollectFonts(tree);
  }();
  return fonts;
}

std::string FontName(const cinema::BaseContainer& font, cinema::Int32 kind) {
  return cinema::GeClipMap::GetFontName(&font, kind).GetUtf8();
}

// Maps 0..1 to 0..255 with rounding: 0.5 gives 128, and 1 gives 255.5, which the clamp cuts to
// 255. NaN and both infinities give 0, because they must not reach the integer conversion.
int32_t Channel(double c) {
  if (!std::isfinite(c)) return 0;
  return int32_t(std::clamp(c * 255 + 0.5, 0.0, 255.0));
}

// Boxes that do not meet give x2 < x1 or y2 < y1, which Empty() reports. Intersecting an empty box
// again keeps it empty, so clips pushed on top of it stay empty too.
RbPixelRect Intersect(const RbPixelRect& a, const RbPixelRect& b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

RbColor Lerp(const RbColor& a, const RbColor& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3. Shapes therefore keep their pixel pattern when they are moved by whole pixels across zero.
int32_t RbRound(double value) {
  // Out-of-range coordinates pin to the ends of int32 instead of overflowing the conversion.
  if (std::isnan(value)) return 0;
  const double r = std::floor(value + 0.5);
  return int32_t(
      std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Rounds the two edges, not the width, so boxes that share an edge neither overlap nor leave a
// gap. A width of 0.2 may give one column or none: from 10.4 the edges round to 10 and 11, from
// 10.2 both round to 10 and the box is empty.
RbPixelRect RbBoxPixels(double x, double y, double w, double h) {
  return {RbRound(x), RbRound(y), RbRound(x + w) - 1, RbRound(y + h) - 1};
}

// These values stay in use when Calibrate gets no surface, or for a style whose ink it does not
// find.
RbCanvas::RbCanvas() {
  style_scale_.fill(1.0);
  ink_ascent_.fill(0.9);
}

// Ends an open drawing first, as EndDraw still needs the surface that is freed last.
RbCanvas::~RbCanvas() {
  End();
  ClearPictureCache();
  cinema::BaseBitmap::Free(bitmap_);
  cinema::GeClipMap::Free(surface_);
}

// An unknown style number counts as Ui, which keeps the lookups in the per-style arrays in range.
std::size_t RbCanvas::Index(int32_t style) {
  return style >= 0 && style < kRbTextStyleCount ? std::size_t(style) : std::size_t(Ui);
}

bool RbCanvas::Begin(int32_t width, int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // A drawing left open is closed before the surface is set up again.
  End();
  if (!surface_) surface_ = cinema::GeClipMap::Alloc();
  if (!surface_) return false;
  // Init runs only for a new size. At the same size the surface keeps its pixels, so a caller that
  // wants a blank one has to fill it.
  if (width != width_ || height != height_) {
    if (surface_->Init(width, height, 32) != cinema::kImageOk) {
      // A size of 0 differs from any requested size, so the next Begin tries Init again.
      width_ = height_ = 0;
      return false;
    }
    width_ = width;
    height_ = height;
  }
  if (!fonts_ready_) ResolveFonts();
  surface_->BeginDraw();
  drawing_ = true;
  // Forgets the selected font. Otherwise SelectStyle could return early, and the first text would
  // be drawn without its font being set on this surface.
  current_style_ = kRbTextStyleCount;
  clips_.clear();
  // Comes after drawing_ is set, since ApplyClip does nothing outside a drawing.
  ApplyClip();
  return true;
}

// May be called any number of times; only the first call after a Begin reaches the host.
void RbCanvas::End() {
  if (!drawing_) return;
  surface_->EndDraw();
  drawing_ = false;
}

const cinema::BaseBitmap* RbCanvas::GetBitmap() {
  // Frees the bitmap handed out before, which is why a caller must not keep the pointer across
  // calls.
  cinema::BaseBitmap::Free(bitmap_);
  if (surface_ && width_ > 0) bitmap_ = surface_->GetBitmap();
  return bitmap_;
}

void RbCanvas::ResolveFonts() {
  // Set before the work, so fonts are resolved once per canvas even if nothing is found or the
  // calibration fails.
  fonts_ready_ = true;
  const std::vector<cinema::BaseContainer>& list = HostFontList();
  const auto& styles = RbTextStyles();
  for (std::size_t i = 0; i < styles.size(); ++i) {
    int32_t found = -1;
    // Searches are in order of preference and the first hit ends the loop. A style without a hit
    // copies its fallback's font, so a fallback has to be an earlier style, already filled in by
    // this loop.
    for (const RbFontSearch& search : styles[i].searches)
      if ((found = RbFindFont(list, search)) >= 0) break;
    if (found >= 0)
      fonts_[i] = list[std::size_t(found)];
    else if (styles[i].fallback >= 0)
      fonts_[i] = fonts_[std::size_t(styles[i].fallback)];
    else
      cinema::GeClipMap::GetDefaultFont(&fonts_[i]);
  }
  // Has to run before the report is built, which prints the scales and ascents it finds.
  Calibrate();

  font_report_.clear();
  for (std::size_t i = 0; i < styles.size(); ++i) {
    font_report_ += "font " + std::string(styles[i].name) + ": family '" +
                    common_drave::ToLowerAscii(FontName(fonts_[i], cinema::kFontNameFamily)) + "' style '" +
                    common_drave::ToLowerAscii(FontName(fonts_[i], cinema::kFontNameStyle)) + "' display '" +
                    common_drave::ToLowerAscii(FontName(fonts_[i], cinema::kFontNameDisplay)) + "' scale " +
                    RbFixed(style_scale_[i], 3) + " ink ascent " + RbFixed(ink_ascent_[i], 3) + "\n";
  }
  // At most 24 entries of the two families tested below are listed, to keep the report short; the
  // count at the end is of all fonts.
  int listed = 0;
  for (const cinema::BaseContainer& font : list) {
    if (listed == 24) break;
    const std::string family = common_drave::ToLowerAscii(FontName(font, cinema::kFontNameFamily));
    if (family.find("segoe ui") == std::string::npos && family != "arial") continue;
    font_report_ += "  listed: '" + FontName(font, cinema::kFontNameFamily) + "' / '" +
                    FontName(font, cinema::kFontNameStyle) + "'\n";
    ++listed;
  }
  font_report_ += "  font list entries: " + std::to_string(list.size());
}

// Works on a surface of its own, so the one being drawn on is not touched. Without it the
// constructor's defaults remain, and SelectStyle still corrects widths by its ratio.
void RbCanvas::Calibrate() {
  cinema::GeClipMap* map = cinema::GeClipMap::Alloc();
  if (!map || map->Init(kCalibrationWidth, kCalibrationHeight, 32) != cinema::kImageOk) {
    cinema::GeClipMap::Free(map);
    return;
  }
  const auto& styles = RbTextStyles();
  for (std::size_t i = 0; i < styles.size(); ++i) {
    map->SetFont(&fonts_[i], 100);
    const double measured = map->GetTextWidth(cinema::String(kRbSampleText));
    // If the sample should be 600 wide at size 100 and measures 500, the scale is 1.2. A width
    // below 1 counts as no measurement, and the clamp limits the effect of an odd font.
    style_scale_[i] = measured < 1 ? 1.0 : std::clamp(styles[i].sample_width / measured, 0.4, 2.5);
    // The ascent is measured with the corrected size, since that is close to what text is drawn
    // with.
    map->SetFont(&fonts_[i], 100 * style_scale_[i]);
    map->BeginDraw();
    map->SetColor(0, 0, 0);
    // Blacks out the 300 columns scanned below; otherwise ink of the previous style's letter could
    // be taken for this one's.
    map->FillRect(0, 0, 299, kCalibrationHeight - 1);
    map->SetColor(255, 255, 255);
    map->TextAt(20, 20, "H");
    map->EndDraw();
    // The lowest row with ink is the baseline's.
    for (int32_t row = kCalibrationHeight - 1; row > 20; --row) {
      bool ink = false;
      for (int32_t x = 0; x < 300 && !ink; ++x) {
        cinema::Int32 red = 0;
        map->GetPixelRGBA(x, row, &red, nullptr, nullptr, nullptr);
        ink = red > 128;
      }
      if (ink) {
        // The text's top is at 20, so the ink down to and including this row is row - 19 high. Row
        // 109 gives 90 / 100 = 0.9 of the font size.
        ink_ascent_[i] = (row - 19) / 100.0;
        break;
      }
    }
  }
  cinema::GeClipMap::Free(map);
}

// Makes the style's font current and sets width_ratio_, by which DrawText and MeasureText multiply
// host widths. The size is the nominal one; the host gets the size whose sample width comes
// nearest to the style's.
void RbCanvas::SelectStyle(int32_t style, double size) {
  const std::size_t i = Index(style);
  if (current_style_ == int32_t(i) && std::abs(size - current_size_) < 0.01) return;
  // Sizes are cached in hundredths: 10 and 10.004 share key 1000, 10.02 has key 1002. The first
  // size to use a key decides the values for the others.
  const int32_t key = RbRound(size * 100);
  double font_size = 0, ratio = 1;
  if (auto it = size_cache_[i].find(key); it != size_cache_[i].end()) {
    font_size = it->second;
    ratio = ratio_cache_[i][key];
  } else {
    const cinema::String sample(kRbSampleText);
    const double target = size * RbTextStyles()[i].sample_width / 100;
    const double start = size * style_scale_[i];
    font_size = start;
    double best_width = 0, best_miss = std::numeric_limits<double>::infinity();
    // Tries 13 sizes, from 1.5 below to 1.5 above the scaled size in steps of 0.25. On a tie the
    // smaller one stays, because only a strictly smaller miss replaces it.
    for (int step = -6; step <= 6; ++step) {
      const double candidate = start + 0.25 * step;
      if (candidate < 1) continue;
      surface_->SetFont(&fonts_[i], candidate);
      const double w = surface_->GetTextWidth(sample);
      if (std::abs(w - target) < best_miss) {
        best_miss = std::abs(w - target);
        best_width = w;
        font_size = candidate;
      }
    }
    // Makes up for what the steps leave over: a target of 60 and a best width of 59.4 give about
    // 1.0101. It changes the reported widths, not the drawn glyphs.
    ratio = best_width > 0 ? target / best_width : 1.0;
    size_cache_[i][key] = font_size;
    ratio_cache_[i][key] = ratio;
  }
  // Needed after a search as well, which leaves the last candidate set on the surface, not the
  // best one.
  surface_->SetFont(&fonts_[i], font_size);
  current_style_ = int32_t(i);
  current_size_ = size;
  width_ratio_ = ratio;
}

void RbCanvas::SetColor(const RbColor& colour) {
  surface_->SetColor(Channel(colour.r), Channel(colour.g), Channel(colour.b), 255);
}

void RbCanvas::Fill(const RbPixelRect& r) {
  if (r.Empty()) return;
  surface_->FillRect(r.x1, r.y1, r.x2, r.y2);
}

void RbCanvas::FillRect(double x, double y, double w, double h, const RbColor& colour) {
  const RbPixelRect r = RbBoxPixels(x, y, w, h);
  if (!drawing_ || r.Empty()) return;
  SetColor(colour);
  Fill(r);
}

// The side bands run between the top and bottom ones, so no corner is covered twice while the box
// is at least two bands high. A line width that rounds to 0 still draws one pixel.
void RbCanvas::StrokeRect(double x, double y, double w, double h, const RbColor& colour, double line_width) {
  const double t = std::max(RbRound(line_width), 1);
  FillRect(x, y, w, t, colour);
  FillRect(x, y + h - t, w, t, colour);
  FillRect(x, y + t, t, h - 2 * t, colour);
  FillRect(x + w - t, y + t, t, h - 2 * t, colour);
}

void RbCanvas::DashedRect(double x, double y, double w, double h, const RbColor& colour, double dash) {
  const RbPixelRect r = RbBoxPixels(x, y, w, h);
  if (!drawing_ || r.Empty()) return;
  // 64 bits, so that stepping past an edge near the end of int32 cannot overflow. A dash of 2 on
  // pixels 0 to 10 covers 0-1, 4-5 and 8-9; a last dash is cut at the edge.
  const int64_t d = std::max(RbRound(dash), 1);
  SetColor(colour);
  for (int64_t a = r.x1; a <= r.x2; a += 2 * d) {
    const int32_t b = int32_t(std::min<int64_t>(a + d - 1, r.x2));
    Fill({int32_t(a), r.y1, b, r.y1});
    Fill({int32_t(a), r.y2, b, r.y2});
  }
  for (int64_t a = r.y1; a <= r.y2; a += 2 * d) {
    const int32_t b = int32_t(std::min<int64_t>(a + d - 1, r.y2));
    Fill({r.x1, int32_t(a), r.x1, b});
    Fill({r.x2, int32_t(a), r.x2, b});
  }
}

void RbCanvas::DrawLine(double x1, double y1, double x2, double y2, const RbColor& colour, double width) {
  if (!drawing_) return;
  if (width < 1.5) {
    SetColor(colour);
    surface_->Line(RbRound(x1), RbRound(y1), RbRound(x2), RbRound(y2));
    return;
  }
  const double side = RbRound(width);
  const double dx = x2 - x1, dy = y2 - y1;
  // One step per pixel of the longer axis, so the squares leave no gaps. At least 1, so that a
  // line of no length draws one square and does not divide by zero.
  const int32_t n = std::max(RbRound(std::max(std::abs(dx), std::abs(dy))), 1);
  for (int32_t i = 0; i <= n; ++i) {
    const double t = double(i) / n;
    FillRect(x1 + dx * t - side / 2, y1 + dy * t - side / 2, side, side, colour);
  }
}

void RbCanvas::FillGradient(double x, double y, double w, double h, const RbColor& top, const RbColor& bottom) {
  const int32_t rows = RbRound(h), y0 = RbRound(y);
  if (rows < 2) {
    FillRect(x, y0, w, 1, top);
    return;
  }
  // Dividing by rows - 1 gives the first row exactly the top colour and the last exactly the
  // bottom one. Starting from the rounded y0 makes each step one whole pixel row.
  for (int32_t i = 0; i < rows; ++i) FillRect(x, double(y0) + i, w, 1, Lerp(top, bottom, double(i) / (rows - 1)));
}

double RbCanvas::DrawText(double x, double baseline, std::string_view text, int32_t style, double size,
                          const RbColor& colour) {
  if (text.empty()) return x;
  if (!drawing_) return x + MeasureText(text, style, size);
  SelectStyle(style, size);
  SetColor(colour);
  const cinema::String host_text(text);
  // The host places text by its top, so the ascent is taken off the baseline: size 20 with an
  // ascent of 0.9 on baseline 50 starts at 32.
  surface_->TextAt(RbRound(x), RbRound(baseline - size * ink_ascent_[Index(style)]), host_text);
  return x + surface_->GetTextWidth(host_text) * width_ratio_;
}

double RbCanvas::MeasureText(std::string_view text, int32_t style, double size) {
  measured_bytes_ += text.size();
  const bool outside = !drawing_;
  // Opens a drawing at the current size, or 1 x 1 before the first Begin, because measuring needs
  // a surface with a font. The pixels stay, but Begin empties the clip stack.
  if (outside && !Begin(width_, height_)) return 0;
  SelectStyle(style, size);
  const double width = surface_->GetTextWidth(cinema::String(text)) * width_ratio_;
  if (outside) End();
  return width;
}

double RbCanvas::BaselineFor(double top, double height, int32_t style, double size) const {
  const RbTextStyleSpec& spec = RbTextStyles()[Index(style)];
  // Centres ascent plus descent, not the ink. With 1.08 and 0.25 at size 10, a box from 10 with
  // height 20 gives 10 + 3.35 + 10.8 = 24.15.
  return top + (height - (spec.ascent + spec.descent) * size) / 2 + spec.ascent * size;
}

void RbCanvas::ApplyClip() {
  if (!drawing_) return;
  if (clips_.empty()) {
    surface_->SetClip(0, 0, width_ - 1, height_ - 1);
    return;
  }
  const RbPixelRect& top = clips_.back();
  // An empty clip lets nothing through: a rectangle beside the surface.
  if (top.Empty())
    surface_->SetClip(-1, -1, -1, -1);
  else
    surface_->SetClip(top.x1, top.y1, top.x2, top.y2);
}

void RbCanvas::PushClip(double x, double y, double w, double h) {
  RbPixelRect r = RbBoxPixels(x, y, w, h);
  // Each entry is already cut by those below it, so the top one alone is the clip in force and a
  // pop needs no recalculation.
  if (!clips_.empty()) r = Intersect(r, clips_.back());
  clips_.push_back(Intersect(r, {0, 0, width_ - 1, height_ - 1}));
  ApplyClip();
}

void RbCanvas::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
  ApplyClip();
}

// Entries are found by the picture's address and the scaled size, not its pixels. The cache has to
// be cleared when a picture changes or is freed. The returned pointer goes into the vector and
// holds until the next entry is added or the cache is cleared.
const RbCanvas::CachedPicture* RbCanvas::ScaledPicture(const cinema::BaseBitmap* picture, int32_t width,
                                                       int32_t height) {
  for (const CachedPicture& cached : pictures_)
    if (cached.source == picture && cached.width == width && cached.height == height) return &cached;
  cinema::BaseBitmap* scaled = cinema::BaseBitmap::Alloc();
  if (!scaled || scaled->Init(width, height, 24) != cinema::kImageOk || !picture->ScaleIt(scaled)) {
    cinema::BaseBitmap::Free(scaled);
    return nullptr;
  }
  // Empties the cache before adding, so the new entry is not freed with the old ones.
  if (pictures_.size() > kMaxCachedPictures) ClearPictureCache();
  pictures_.push_back({picture, width, height, scaled});
  return &pictures_.back();
}

void RbCanvas::DrawPicture(const cinema::BaseBitmap* picture, double x, double y, double w, double h) {
  // Written as !(w >= 1) so that NaN is turned away along with sizes below one pixel.
  if (!drawing_ || !picture || !(w >= 1) || !(h >= 1) || picture->GetBw() <= 0 || picture->GetBh() <= 0) return;
  // The larger ratio covers the box and leaves the excess to be cropped. A 400 x 300 picture in a
  // 100 x 100 box is scaled to 133 x 100 and cut from column (133 - 100) / 2 = 16.
  const double k = std::max(h / picture->GetBh(), w / picture->GetBw());
  const int32_t sw = std::max(RbRound(k * picture->GetBw()), 1);
  const int32_t sh = std::max(RbRound(k * picture->GetBh()), 1);
  const CachedPicture* cached = ScaledPicture(picture, sw, sh);
  if (!cached) return;
  const int32_t box_w = RbRound(w), box_h = RbRound(h);
  const int32_t sx = std::max((sw - box_w) / 2, 0), sy = std::max((sh - box_h) / 2, 0);
  // Limits the cut to the pixels the scaled picture has, in case rounding leaves it smaller than
  // the box.
  const int32_t cut_w = std::min(box_w, sw - sx), cut_h = std::min(box_h, sh - sy);
  surface_->Blit(cached->scaled, RbRound(x), RbRound(y), cut_w, cut_h, sx, sy, cut_w, cut_h);
}

void RbCanvas::ClearPictureCache() {
  for (CachedPicture& cached : pictures_) cinema::BaseBitmap::Free(cached.scaled);
  pictures_.clear();
}

void RbCanvas::PaintItems(const std::vector<RbPageItem>& items, double origin_x, double origin_y, double scale,
                          const RbPictureSource& pictures) {
  const double k = scale;
  for (const RbPageItem& item : items) {
    if (item.clip)
      PushClip(origin_x + k * item.clip_x, origin_y + k * item.clip_y, k * item.clip_w + 1, k * item.clip_h + 1);
    const double x = origin_x + k * item.x, y = origin_y + k * item.y, w = k * item.w, h = k * item.h;
    switch (item.kind) {
      case RbItemKind::FilledRect:
        FillRect(x, y, w, h, item.colour);
        break;
      case RbItemKind::StrokedRect:
        if (item.dashed)
          DashedRect(x, y, w, h, item.colour, k * 3 * 595.276 / 560);
        else
          StrokeRect(x, y, w, h, item.colour, 1);
        break;
      case RbItemKind::Rule:
        // At least one pixel, so thin rules do not vanish at small scales.
        FillRect(x, y, w, std::max(k * item.line_width, 1.0), item.colour);
        break;
      case RbItemKind::TextRun:
        // The item's y is the baseline of its text, unlike the other kinds, where it is the top.
        DrawText(x, y, item.text, item.bold ? PaperBold : Paper, k * item.font_size, item.colour);
        break;
      case RbItemKind::Image:
        // An empty source skips the image, and DrawPicture ignores a null picture, so a missing
        // image leaves its box as it was.
        if (pictures) DrawPicture(pictures(item.block_id, item.frame_index), x, y, w, h);
        break;
    }
    if (item.clip) PopClip();
  }
}

}  // namespace talvo
