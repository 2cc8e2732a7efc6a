// The editor's drawing surface: a host clip map with the editor's primitives in pixel
// coordinates, a clip stack, five text styles calibrated to fixed widths, the page painter and
// a cache of scaled pictures.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cinema/container.h"
#include "report/pages/report_page.h"
#include "report/pages/report_pdf.h"
#include "report/pages/report_text_styles.h"

namespace cinema {
class BaseBitmap;
class GeClipMap;
}  // namespace cinema

namespace talvo {

// A pixel rectangle, corners included; empty when x2 < x1 or y2 < y1.
struct RbPixelRect {
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < x1 || y2 < y1; }
  friend bool operator==(const RbPixelRect&, const RbPixelRect&) = default;
};

// floor(value + 0.5).
int32_t RbRound(double value);
// The pixels of the box: (round(x), round(y)) to (round(x + w) - 1, round(y + h) - 1).
RbPixelRect RbBoxPixels(double x, double y, double w, double h);

class RbCanvas {
 public:
  RbCanvas();
  ~RbCanvas();
  RbCanvas(const RbCanvas&) = delete;
  RbCanvas& operator=(const RbCanvas&) = delete;

  // Starts drawing on a surface of the size (at least 1 x 1), made or re-made when needed,
  // clipped to the whole; resolves the fonts on the first call. False when the host refuses
  // the surface.
  bool Begin(int32_t width, int32_t height);
  void End();
  // The surface, or null before the first Begin.
  cinema::GeClipMap* GetSurface() const { return surface_; }
  // The surface's pixels as a bitmap that the canvas owns (valid until the next call, Begin or
  // the canvas's end), or null.
  const cinema::BaseBitmap* GetBitmap();
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  void FillRect(double x, double y, double w, double h, const RbColor& colour);
  void StrokeRect(double x, double y, double w, double h, const RbColor& colour, double line_width);
  void DashedRect(double x, double y, double w, double h, const RbColor& colour, double dash);
  void DrawLine(double x1, double y1, double x2, double y2, const RbColor& colour, double width);
  void FillGradient(double x, double y, double w, double h, const RbColor& top, const RbColor& bottom);

  // Draws the text with its baseline at y; returns x plus its width.
  double DrawText(double x, double baseline, std::string_view text, int32_t style, double size, const RbColor& colour);
  double MeasureText(std::string_view text, int32_t style, double size);
  // The bytes of text measured since the canvas was made (what measuring has cost).
  std::size_t MeasuredBytes() const { return measured_bytes_; }
  // The baseline that centres the style's text in the box of the top and height.
  double BaselineFor(double top, double height, int32_t style, double size) const;
  double InkAscent(int32_t style) const { return ink_ascent_[Index(style)]; }

  void PushClip(double x, double y, double w, double h);
  void PopClip();
  const std::vector<RbPixelRect>& ClipStack() const { return clips_; }

  // Fills the box with the picture scaled to cover it, centred and cropped.
  void DrawPicture(const cinema::BaseBitmap* picture, double x, double y, double w, double h);
  void ClearPictureCache();
  std::size_t PictureCacheSize() const { return pictures_.size(); }

  // Draws the items of a page at the origin, their coordinates multiplied by the scale.
  void PaintItems(const std::vector<RbPageItem>& items, double origin_x, double origin_y, double scale,
                  const RbPictureSource& pictures);

  const std::string& FontReport() const { return font_report_; }
  // Entries of the style's size cache.
  std::size_t SizeCacheSize(int32_t style) const { return size_cache_[Index(style)].size(); }

 private:
  struct CachedPicture {
    const cinema::BaseBitmap* source;
    int32_t width, height;
    cinema::BaseBitmap* scaled;  // owned
  };

  static std::size_t Index(int32_t style);
  void SelectStyle(int32_t style, double size);
  void ResolveFonts();
  void Calibrate();
  void ApplyClip();
  void SetColor(const RbColor& colour);
  void Fill(const RbPixelRect& r);
  const CachedPicture* ScaledPicture(const cinema::BaseBitmap* picture, int32_t width, int32_t height);

  cinema::GeClipMap* surface_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  bool drawing_ = false;
  std::vector<RbPixelRect> clips_;
  bool fonts_ready_ = false;
  std::array<cinema::BaseContainer, kRbTextStyleCount> fonts_;
  std::array<double, kRbTextStyleCount> style_scale_;
  std::array<double, kRbTextStyleCount> ink_ascent_;
  int32_t current_style_ = kRbTextStyleCount;  // none
  double current_size_ = 0;
  std::array<std::map<int32_t, double>, kRbTextStyleCount> size_cache_;
  std::array<std::map<int32_t, double>, kRbTextStyleCount> ratio_cache_;
  double width_ratio_ = 1.0;
  std::string font_report_;
  std::size_t measured_bytes_ = 0;
  std::vector<CachedPicture> pictures_;
  cinema::BaseBitmap* bitmap_ = nullptr;  // of GetBitmap
};

}  // namespace talvo
