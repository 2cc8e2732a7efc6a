// The report editor's state: the links to what it edits, its theme and scale, the view's
// scroll and pointer state, and the hit regions of the last drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/editor/report_editor_theme.h"
#include "report/pages/report_page.h"

namespace cinema {
class BaseBitmap;
class RbEditorHost;
struct RbSceneData;
}  // namespace cinema

namespace talvo {

class RbCanvas;
class RbFrameStore;
struct RbHitMap;
struct RbReport;

enum RbEditorMode : int32_t { Edit = 0, Pages = 1 };

// s from the pixel width of "0" in the interface font: max(w0, 1) / 7, at most 3, and 0.8 when
// it would be 0.8 or less.
double RbEditorScale(double zero_width);

// How the next text field drawn looks; the field takes it and resets it.
struct RbFieldLook {
  bool on_page = false;       // the sheet's look instead of the boxed interface look
  double size = 0;            // font size in editor units
  int32_t style = 0;          // an RbTextStyle
  double line_factor = 1.55;  // line height = round(factor x size x s)
  RbColor colour;
  bool multi_line = false;
};

enum RbRegionKind : int32_t {
  ButtonRegion = 0,
  FieldRegion = 1,
  MenuRegion = 2,
  CheckboxRegion = 3,
  SwatchRegion = 4,
  EditScrollRegion = 5,
  PagesScrollRegion = 6,
};

// A drawn control: where it is and what it stands for.
struct RbHitRegion {
  double x = 0, y = 0, w = 0, h = 0;
  double clip_x0 = 0, clip_y0 = 0, clip_x1 = 1e9, clip_y1 = 1e9;
  RbRegionKind kind = ButtonRegion;
  int32_t action = 0;  // 0: inert
  int32_t section_id = 0, block_id = 0, frame_index = 0, index = 0;
  bool disabled = false;
  int32_t field_id = 0, field_section_id = 0, field_block_id = 0;
  bool multi_line = false;
  RbFieldLook look;  // FieldRegion: the look the field was drawn with
  std::string tooltip_title, tooltip_body;
};

// The text field being edited (field id 0: none).
struct RbFocusedField {
  int32_t field_id = 0, field_section_id = 0, field_block_id = 0;
  std::string starting_text;
  int32_t caret = 0, anchor = 0;  // byte offsets into the UTF-8 text
  bool multi_line = false;
  double box_x = 0, box_y = 0, box_w = 0;
  double scroll_x = 0, scroll_y = 0;
  RbFieldLook look;  // the field's style, size and line factor, for measuring its text
};

// Identity of the hovered control.
struct RbHoverKey {
  int32_t action = 0, section_id = 0, block_id = 0, frame_index = -1, index = 0;
  friend bool operator==(const RbHoverKey&, const RbHoverKey&) = default;
};

struct RbRegionClip {
  double x0 = 0, y0 = 0, x1 = 1e9, y1 = 1e9;  // 0, 0, 1e9, 1e9: unclipped
};

// max(x, x0) <= px < min(x1, x + w), and the same down.
bool RbRegionContains(const RbHitRegion& region, double px, double py);

class RbEditor {
 public:
  RbEditor();
  ~RbEditor();
  RbEditor(const RbEditor&) = delete;
  RbEditor& operator=(const RbEditor&) = delete;

  // The theme for the host's current interface colours (background 1000, text 1003).
  RbTheme BuildTheme() const;
  // The look the next field takes, set back to its defaults.
  RbFieldLook TakeFieldLook();

  RbFieldLook next_field_look;
  // Borrowed links, set when the dialog binds to a document.
  RbReport* report = nullptr;
  cinema::RbSceneData* scene = nullptr;
  RbFrameStore* frames = nullptr;
  cinema::RbEditorHost* host = nullptr;
  std::vector<RbPage>* pages = nullptr;
  RbHitMap* hit_map = nullptr;
  RbTheme theme = RbDarkTheme();
  int32_t mode = Edit;
  int32_t selected_block_id = 0;  // 0: no block selected
  double selected_block_top = 0;  // screen y, written while the sheet is drawn
  RbCanvas* canvas = nullptr;     // of the drawing in progress
  double scale = 1.0;
  double width = 0, height = 0;
  bool measuring = false;  // compute heights only: no painting, no hit regions
  std::vector<RbHitRegion> regions;
  RbRegionClip region_clip;
  double edit_scroll = 0, pages_scroll = 0;
  double edit_content_height = 0, pages_content_height = 0;
  double view_top = 0, view_height = 0;
  RbFocusedField focused;
  bool caret_visible = true;
  int32_t hover_index = -1;
  RbHoverKey hover_key;
  double pointer_x = -1, pointer_y = -1;  // -1: outside the area
  int32_t drag_mode = 0;                  // 0 none, 1 text selection, 2 Edit scroll thumb, 3 Pages scroll thumb
  double drag_grab = 0;                   // pointer offset inside the scroll thumb
  std::vector<cinema::BaseBitmap*> page_pictures;  // owned, one per page of the Pages mode
  std::unique_ptr<RbCanvas> page_canvas;           // made on first use by the Pages mode
  bool page_pictures_stale = false;

  // Appends a region of the kind and pixel rectangle under the current region clip.
  RbHitRegion& AddRegion(RbRegionKind kind, double x, double y, double w, double h);

  // Frees the page pictures.
  void DropPagePictures();
};

}  // namespace talvo
