/*
 * Keeps the editor's shared drawing state: theme colours, the look handed to the next field, the
 * clickable rectangles and the page pictures. AddRegion copies the current region_clip into the
 * new region, and RbRegionContains later tests a point against that copy. The editor owns its page
 * pictures, which DropPagePictures frees, also on destruction.
 */
#include "report/editor/report_editor.h"

#include <algorithm>

#include "cinema/bitmap.h"
#include "cinema/user_area.h"
#include "report/pages/report_canvas.h"

namespace talvo {

namespace {

bool InterfaceColor(cinema::Int32 id, RbColor* colour) {
  cinema::Int32 r = 0, g = 0, b = 0;
  if (!cinema::GetColorRGB(id, &r, &g, &b)) return false;
  *colour = {r / 255.0, g / 255.0, b / 255.0};
  return true;
}

}  // namespace

double RbEditorScale(double zero_width) {
  // A "0" 14 pixels wide gives 2, one of 5 gives 0.71 and so 0.8, and one of 30 gives 3.
  const double s = std::min(std::max(zero_width, 1.0) / 7, 3.0);
  return s <= 0.8 ? 0.8 : s;
}

RbEditor::RbEditor() = default;

RbEditor::~RbEditor() { DropPagePictures(); }

RbTheme RbEditor::BuildTheme() const {
  RbColor background, text;
  // Without the host's colours the editor stays dark.
  if (!InterfaceColor(1000, &background) || !InterfaceColor(1003, &text)) return RbDarkTheme();
  return RbThemeFor(background, text);
}

RbFieldLook RbEditor::TakeFieldLook() {
  RbFieldLook look = next_field_look;
  next_field_look = RbFieldLook{};
  return look;
}

bool RbRegionContains(const RbHitRegion& r, double px, double py) {
  return std::max(r.x, r.clip_x0) <= px && px < std::min(r.clip_x1, r.x + r.w) && std::max(r.y, r.clip_y0) <= py &&
         py < std::min(r.clip_y1, r.y + r.h);
}

RbHitRegion& RbEditor::AddRegion(RbRegionKind kind, double x, double y, double w, double h) {
  // The returned reference points into regions, so the next AddRegion may invalidate it.
  RbHitRegion& r = regions.emplace_back();
  r.kind = kind;
  r.x = x, r.y = y, r.w = w, r.h = h;
  r.clip_x0 = region_clip.x0, r.clip_y0 = region_clip.y0, r.clip_x1 = region_clip.x1, r.clip_y1 = region_clip.y1;
  return r;
}

void RbEditor::DropPagePictures() {
  if (page_pictures.empty()) return;
  for (cinema::BaseBitmap*& picture : page_pictures) cinema::BaseBitmap::Free(picture);
  page_pictures.clear();
  page_pictures_stale = true;
}

}  // namespace talvo
